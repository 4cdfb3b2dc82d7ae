/*
 * Draws a two-handled slider and turns mouse gestures, step commands and typed values into a low
 * and a high value. Every change goes through SetLowValue or SetHighValue, which keep the two in
 * order and can write the linked text field. The handles are stored as values, not positions;
 * RangeSliderScale converts them to pixels for painting and converts mouse positions back.
 * Listeners learn of a finished gesture through SendChange.
 */
#include "compare/RangeSliderCtrl.h"

#include "compare/RangeValueField.h"
#include "gui/WindowHelpers.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "resources/bitmaps/slider_thumb.xpm"

namespace {

constexpr int kHeight = 14;

}  // namespace

RangeSliderCtrl::RangeSliderCtrl(wxWindow* parent, double lower, double upper, bool logarithmic, int steps)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, kHeight), wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE,
               "panel"),
      scale_{lower, upper, logarithmic, steps}, low_(lower), high_(upper)
{
    SetMinSize(wxSize(20, kHeight));
    // wxAutoBufferedPaintDC requires this background style; OnPaint therefore has to clear the
    // whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &RangeSliderCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &RangeSliderCtrl::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &RangeSliderCtrl::OnMouse, this);
    Bind(wxEVT_MOTION, &RangeSliderCtrl::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &RangeSliderCtrl::OnCaptureLost, this);
}

void RangeSliderCtrl::SetFields(RangeValueField* lowField, RangeValueField* highField)
{
    lowField_ = lowField;
    highField_ = highField;
}

void RangeSliderCtrl::WriteField(RangeValueField* field, double value)
{
    // ChangeValue, unlike SetValue, sends no text event, so writing the field cannot trigger a
    // handler that sets the value again.
    if (field != nullptr)
        field->ChangeValue(wxString::Format("%.4g", value));
    Refresh(false);
}

void RangeSliderCtrl::SetLowValue(double value, bool updateText)
{
    // The other handle limits the value first: with bounds 0 to 10 and high at 4, a request for 7
    // stores 4 and a request for -3 stores 0.
    value = std::min(value, high_);
    value = std::max(value, scale_.lower);
    value = std::min(value, scale_.upper);
    low_ = value;
    if (updateText)
        WriteField(lowField_, low_);
}

void RangeSliderCtrl::SetHighValue(double value, bool updateText)
{
    value = std::max(value, low_);
    value = std::max(value, scale_.lower);
    value = std::min(value, scale_.upper);
    high_ = value;
    if (updateText)
        WriteField(highField_, high_);
}

void RangeSliderCtrl::Step(int buttonId)
{
    switch (buttonId) {
    // PositionOf rounds to the nearest position before the step. On a linear scale from 0 to 1
    // with 100 steps, a low of 0.254 is at position 25 and steps up to 0.26. A step past either
    // end gives a value outside the bounds, which the setter clamps.
    case 501: SetLowValue(scale_.ValueAt(scale_.PositionOf(low_) - 1), true); break;
    case 502: SetLowValue(scale_.ValueAt(scale_.PositionOf(low_) + 1), true); break;
    case 504: SetHighValue(scale_.ValueAt(scale_.PositionOf(high_) - 1), true); break;
    case 505: SetHighValue(scale_.ValueAt(scale_.PositionOf(high_) + 1), true); break;
    default: break;
    }
    SendChange();
}

void RangeSliderCtrl::SendChange()
{
    const wxWindowID id = GetParent() != nullptr ? GetParent()->GetId() : GetId();
    // QueueEvent takes ownership, so the event must be on the heap. Its handler runs later from
    // the event loop, after the current mouse or button handler has returned.
    auto* event = new wxScrollEvent(wxEVT_SCROLL_THUMBTRACK, id);
    event->SetEventObject(this);
    GetEventHandler()->QueueEvent(event);
}

void RangeSliderCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const int w = size.x;
    const int m = size.y / 2 - 1;
    dc.SetBackground(wxBrush(GetParent() != nullptr ? GetParent()->GetBackgroundColour()
                                                    : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    // This has to come before the pixel calculations below, which depend on the step count.
    FixSteps();
    if (!defaultPenTaken_) {
        defaultPen_ = *wxBLACK_PEN;
        defaultPenTaken_ = true;
    }
    const int xLow = scale_.PixelOf(scale_.PositionOf(low_), w);
    const int xHigh = scale_.PixelOf(scale_.PositionOf(high_), w);

    dc.SetPen(defaultPen_);
    dc.DrawLine(0, m + 2, 0, m);
    dc.DrawLine(0, m, xLow, m);
    dc.DrawLine(xHigh, m, w - 1, m);
    dc.SetPen(wxPen(GetForegroundColour()));
    dc.DrawLine(xLow, m, xHigh, m);
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawLine(w - 1, m, w - 1, m + 2);
    dc.DrawLine(w - 1, m + 2, 0, m + 2);
    dc.SetPen(*wxGREY_PEN);
    dc.DrawLine(1, m + 1, w - 1, m + 1);

    wxBitmap handle(slider_thumb_xpm);
    SetGreyMask(handle);
    dc.DrawBitmap(handle, xLow, m - 6, true);
    dc.DrawBitmap(handle, xHigh, m - 6, true);
}

void RangeSliderCtrl::FixSteps()
{
    // A client width of 200 gives 192 positions, one for each pixel of handle travel. The count is
    // then no longer negative, so a later resize keeps it.
    if (scale_.steps < 0)
        scale_.steps = GetClientSize().x - 8;
}

void RangeSliderCtrl::OnMouse(wxMouseEvent& event)
{
    // The first paint fixes the step count; a press that comes first (only
    // a program can press an unpainted control) fixes it the same way.
    FixSteps();
    const int width = GetClientSize().x;
    int p = 0;
    const bool onScale = scale_.PositionAtPixel(event.GetX(), width, p);

    // The release is handled before the scale check, so the capture and the drag flags are dropped
    // even when the pixel has no position.
    if (event.LeftUp()) {
        draggingLow_ = draggingHigh_ = false;
        if (HasCapture())
            ReleaseMouse();
        SendChange();
        return;
    }
    // A track of 8 pixels or less, or equal bounds, has no positions to
    // move a handle to.
    if (!onScale)
        return;
    const bool press = event.LeftDown();
    if (!press && !(event.Dragging()))
        return;
    if (press) {
        draggingLow_ = draggingHigh_ = false;
        const int lowAt = scale_.PositionOf(low_);
        const int highAt = scale_.PositionOf(high_);
        // When both handles share a position, the press alone cannot tell which one is meant, so
        // the choice waits for the first movement.
        if (lowAt != highAt) {
            // The nearer handle is taken, and a tie goes to the high one: with handles at 20 and
            // 40, a press at 29 takes low and a press at 30 takes high. Presses outside the pair
            // take the handle on that side.
            if (p - lowAt < highAt - p)
                draggingLow_ = true;
            else
                draggingHigh_ = true;
        }
        pressPosition_ = p;
        if (!HasCapture())
            CaptureMouse();
    }
    if (!draggingLow_ && !draggingHigh_ && p != pressPosition_) {
        if (p < pressPosition_)
            draggingLow_ = true;
        else
            draggingHigh_ = true;
    }
    // While the mouse is captured, p can lie beyond the track or past the other handle. The setter
    // stops the dragged handle there, so the two never cross.
    if (draggingLow_)
        SetLowValue(scale_.ValueAt(p), true);
    else if (draggingHigh_)
        SetHighValue(scale_.ValueAt(p), true);
}

// wxWidgets expects any window that captures the mouse to handle this event. The capture is
// already gone here, so only the drag state is reset.
void RangeSliderCtrl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    draggingLow_ = draggingHigh_ = false;
}
