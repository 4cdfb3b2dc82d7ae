#pragma once

#include <wx/window.h>

class ImageView;

// OverviewWindow: the whole source, small, in the top-right corner of an
// image view, with the visible part of the canvas outlined in blue and the
// previous-view frame in red. Clicking or dragging in it centres the view's
// set on that point, keeping the zoom.
class OverviewWindow : public wxWindow {
public:
    explicit OverviewWindow(ImageView& owner);

    // Width 0.2 x sqrt(client area) of the canvas (or the alternative
    // window), height by the source's aspect ratio, at the canvas's top-right.
    void UpdateSize();
    // A canvas rectangle (client coordinates) in overview coordinates.
    wxRect MapRect(const wxRect& rect) const;
    // Redraws the previous-view frame (canvas coordinates); null removes it.
    void DrawViewFrame(const wxRect* frame);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    ImageView& owner_;
    wxRect frame_;
};
