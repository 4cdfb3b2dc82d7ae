#pragma once

// What the gel view tests share: a recording change listener and host,
// letting GTK paint, and mouse events at image points of a view.
#include "viewer/GelView.h"
#include "viewer/GelViewHost.h"
#include "core/spot/Spot.h"
#include "viewer/ImageCanvas.h"
#include "viewer/SpotChangeListener.h"

#include "tests/support/GuiTestSupport.h"

#include <string>
#include <vector>

#include <wx/app.h>

namespace gelviewtest {

class RecordingListener : public SpotChangeListener {
public:
    void OnCurrentGelChanged(Gel*) override {}
    void OnSpotEvent(SuperSpot*, Spot*, Gel*, int reason) override { reasons.push_back(reason); }
    void RefreshCharts() override { ++refreshes; }
    void SetTableFlag(bool) override {}

    std::vector<int> reasons;
    int refreshes = 0;
};

// A view's window as far as the status line goes: the texts the views show
// there, in order.
class RecordingHost : public GelViewHost {
public:
    void SetStatusText(const wxString& text) override { texts.push_back(text.utf8_string()); }
    void OnViewClicked(ImageView&, wxMouseEvent&) override {}
    void UpdateExaggerationControls() override {}
    void ShowExaggeration() override {}
    std::vector<std::string> texts;
};

// An active spot `id` at (x, y) with radius r and a square outline around
// it, as the generated gels of the view tests carry them.
inline Spot SquareOutlineSpot(int id, float x, float y, float r)
{
    Spot spot;
    spot.id = id;
    spot.x = x;
    spot.y = y;
    spot.r = r;
    spot.UpdateActive();
    SpotOutline outline;
    const auto c = [](float v) { return static_cast<int16_t>(v); };
    outline.points = {{c(x - r), c(y - r)}, {c(x + r), c(y - r)}, {c(x + r), c(y + r)}, {c(x - r), c(y + r)},
                      {c(x - r), c(y - r)}};
    spot.SetOwnedOutline(outline);
    return spot;
}

// Lets pending events and GTK run.
inline void Settle()
{
    for (int i = 0; i < 5; ++i) {
        testgui::ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
}

// Renders the view's picture anew and shows it.
inline void Paint(GelView& view)
{
    view.Redraw();
    view.GetCanvas().PaintNow();
    Settle();
}

// The client point where the view shows the image point.
inline wxPoint ClientOf(GelView& view, float x, float y)
{
    ImageCanvas& canvas = view.GetCanvas();
    const double zoom = canvas.GetZoom();
    return {static_cast<int>((x + 0.5) * zoom) - canvas.GetLastOriginX(),
            static_cast<int>((y + 0.5) * zoom) - canvas.GetLastOriginY()};
}

struct Keys {
    bool left = false;
    bool right = false;
    bool shift = false;
    bool control = false;
};

// A mouse event of `type` at the client point, to the view's canvas.
inline void SendMouse(GelView& view, wxEventType type, wxPoint at, Keys keys = {})
{
    wxMouseEvent event(type);
    event.m_x = at.x;
    event.m_y = at.y;
    event.m_leftDown = keys.left;
    event.m_rightDown = keys.right;
    event.m_shiftDown = keys.shift;
    event.m_controlDown = keys.control;
    event.SetEventObject(&view.GetCanvas());
    view.GetCanvas().GetEventHandler()->ProcessEvent(event);
}

}  // namespace gelviewtest
