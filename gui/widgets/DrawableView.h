#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;

// What a chart panel of the comparison views offers to the fold panel that
// stacks it. The panel is a child window of the fold panel; positions are in
// the fold panel's client coordinates, sizes in pixels. The names differ
// from wxWindow's so that a chart can derive from both.
class DrawableView {
public:
    virtual ~DrawableView() = default;

    virtual void MoveView(const wxPoint& position) = 0;
    virtual wxPoint ViewPosition() const = 0;
    virtual wxString ViewTitle() const = 0;
    virtual wxSize ViewSize() const = 0;
    // Hides the view (true) or shows it (false); the view then asks its
    // parent to repaint.
    virtual void HideView(bool hide) = 0;
    // Draws the view onto `dc` with its top-left corner at `origin`; false
    // when it had nothing to draw.
    virtual bool DrawView(wxDC& dc, const wxPoint& origin) = 0;
};
