#include "viewer/ViewPanel.h"

#include <wx/bookctrl.h>

ViewPanel::ViewPanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style, "panel")
{
}

void ViewPanel::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    // A parked panel keeps its real placement for when it comes back.
    if (x != kParkedPosition || y != kParkedPosition) {
        x_ = x;
        y_ = y;
        width_ = width;
        height_ = height;
    }
    wxPanel::DoSetSize(x, y, width, height, sizeFlags);
}

bool ViewPanel::IsBookPage() const
{
    const auto* book = dynamic_cast<const wxBookCtrlBase*>(GetParent());
    return book != nullptr && book->FindPage(this) != wxNOT_FOUND;
}

bool ViewPanel::Show(bool show)
{
    if (keepAlive_ && IsBookPage()) {
        // The book places its pages itself and hides those not selected; a
        // page whose native window is hidden makes GTK select another page.
        const bool changed = show != IsShown();
        m_isShown = show;
        if (show)
            Redraw();
        return changed;
    }
    if (!keepAlive_ || width_ <= 0)
        return wxPanel::Show(show);
    const bool changed = show != IsShown();
    if (show) {
        Move(x_, y_);
        wxPanel::DoSetSize(x_, y_, width_, height_, wxSIZE_ALLOW_MINUS_ONE);
        Redraw();
    } else {
        const wxPoint at = GetPosition();
        if (at.x < 10000 && at.y < 10000) {
            x_ = at.x;
            y_ = at.y;
            wxPanel::DoSetSize(kParkedPosition, kParkedPosition, width_, height_, wxSIZE_ALLOW_MINUS_ONE);
        }
    }
    // The shown state follows as for a normal show, without hiding the
    // native window.
    m_isShown = show;
    return changed;
}
