#include "gui/ScreenPlacement.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/event.h>
#include <wx/window.h>

namespace {

// Room for the title bar and borders that the window manager adds around a
// window's own rectangle.
constexpr int kFrameMargin = 40;

int KeepInsideAxis(int start, int length, int wanted)
{
    const int end = start + length;
    return std::max(start, std::min(wanted, end));
}

}  // namespace

wxPoint KeepInside(const wxRect& area, const wxSize& size, const wxPoint& wanted)
{
    // The last start that still ends inside; never before the area's start.
    const int x = KeepInsideAxis(area.x, std::max(area.width - size.x, 0), wanted.x);
    const int y = KeepInsideAxis(area.y, std::max(area.height - size.y, 0), wanted.y);
    return {x, y};
}

wxRect DisplayAreaAt(const wxPoint& point)
{
    const int index = wxDisplay::GetFromPoint(point);
    const unsigned display = index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index);
    if (display >= wxDisplay::GetCount())
        return {0, 0, 0, 0};
    return wxDisplay(display).GetClientArea();
}

void MoveOnScreen(wxWindow& window, const wxPoint& wanted)
{
    // A window filled after it was fitted (a list given its rows) grows to
    // its best size when it is shown.
    wxSize size = window.GetSize();
    size.IncTo(window.GetBestSize());
    window.Move(KeepInside(DisplayAreaAt(wanted), size, wanted));
    // The toolkit may still grow it to its own minimum when it shows it: a
    // window that grows over an edge moves back.
    window.Bind(wxEVT_SIZE, [&window](wxSizeEvent& event) {
        event.Skip();
        const wxPoint at = window.GetPosition();
        const wxPoint inside = KeepInside(DisplayAreaAt(at), event.GetSize(), at);
        if (inside != at)
            window.Move(inside);
    });
}

int UsableHeightAt(const wxPoint& point) { return std::max(DisplayAreaAt(point).height - kFrameMargin, 100); }
