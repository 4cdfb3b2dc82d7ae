/*
 * Swaps a button's label and focus bitmaps as the pointer enters, leaves and clicks. Motion saves
 * the current label and shows the raised one; Lower puts the saved one back and clears the hover
 * flags. While the left button is down, pressed_ keeps the raised picture up until the release.
 */
#include "metadata/HoverBitmapButton.h"

HoverBitmapButton::HoverBitmapButton(wxWindow* parent, wxWindowID id, const wxBitmap& normal, const wxBitmap& raised,
                                     const wxPoint& position, const wxSize& size, long style)
    : wxBitmapButton(parent, id, normal, position, size, style), raised_(raised)
{
    Bind(wxEVT_MOTION, &HoverBitmapButton::OnMotion, this);
    // GTK sends no motion once the pointer is outside the button (nothing
    // holds the mouse), so leaving it lowers the picture too.
    Bind(wxEVT_LEAVE_WINDOW, &HoverBitmapButton::OnLeave, this);
    Bind(wxEVT_LEFT_DOWN, &HoverBitmapButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &HoverBitmapButton::OnLeftUp, this);
}

void HoverBitmapButton::OnMotion(wxMouseEvent& event)
{
    const bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
    if (IsEnabled() && !highlighted_ && inside) {
        // Saved at each raise, so a label set while the button was lowered is the one that comes
        // back.
        saved_ = GetBitmapLabel();
        if (raised_.IsOk()) {
            SetBitmapLabel(raised_);
            SetBitmapFocus(raised_);
        }
        Refresh();
        highlighted_ = true;
        hoverEntered_ = true;
    } else if (!inside && !pressed_) {
        Lower();
    }
    event.Skip();
}

void HoverBitmapButton::OnLeave(wxMouseEvent& event)
{
    if (!pressed_)
        Lower();
    event.Skip();
}

void HoverBitmapButton::OnLeftDown(wxMouseEvent& event)
{
    pressed_ = true;
    // With this cleared, Lower on release does not give up a capture taken for the press itself.
    hoverEntered_ = false;
    if (HasCapture())
        ReleaseMouse();
    event.Skip();
}

void HoverBitmapButton::OnLeftUp(wxMouseEvent& event)
{
    pressed_ = false;
    Lower();
    event.Skip();
}

void HoverBitmapButton::Lower()
{
    if (highlighted_ && saved_.IsOk()) {
        SetBitmapLabel(saved_);
        SetBitmapFocus(saved_);
        Refresh();
    }
    highlighted_ = false;
    if (hoverEntered_ && HasCapture())
        ReleaseMouse();
    hoverEntered_ = false;
}
