#pragma once

#include <wx/bmpbuttn.h>

// HoverBitmapButton: a bitmap button that shows a raised picture while the
// mouse pointer is over it and its normal picture again when the pointer
// leaves or the button is released. The button still sends its command on
// a click.
class HoverBitmapButton : public wxBitmapButton {
public:
    HoverBitmapButton(wxWindow* parent, wxWindowID id, const wxBitmap& normal, const wxBitmap& raised,
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxBU_AUTODRAW);

    bool IsHighlighted() const { return highlighted_; }
    void SetRaisedBitmap(const wxBitmap& raised) { raised_ = raised; }

private:
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    // Back to the saved normal picture.
    void Lower();

    bool highlighted_ = false;
    bool hoverEntered_ = false;
    bool pressed_ = false;
    wxBitmap raised_;
    wxBitmap saved_;
};
