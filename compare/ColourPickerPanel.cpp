/*
 * Shows a colour field, a hue strip and a brightness strip, and sends what the user picks to the
 * ColourTarget. LayOut places the areas and the markers, Paint draws them from that state, and
 * OnMouse moves a marker, repaints and sends the result. SetColour and ResetBrightness only move
 * markers and never call the target. The area being dragged is kept in drag_, which all panels
 * share.
 */
#include "compare/ColourPickerPanel.h"

#include "compare/BufferedPaint.h"
#include "compare/ColourTarget.h"
#include "core/helpers/ColourModels.h"
#include "viewer/DcDrawing.h"

#include <algorithm>
#include <cmath>

#include <wx/dc.h>

ColourPickerPanel::Drag ColourPickerPanel::drag_ = ColourPickerPanel::Drag::None;

namespace {

wxColour ToColour(const RgbColour& c)
{
    return wxColour(c.red, c.green, c.blue);
}

int Scaled(double value, int oldSize, int newSize)
{
    // With an old size of zero there is no ratio to scale by, so the value is kept.
    return oldSize > 0 ? static_cast<int>(std::lround(value * newSize / oldSize)) : static_cast<int>(value);
}

}  // namespace

ColourPickerPanel::ColourPickerPanel(wxWindow* parent, const wxPoint& position, const wxSize& size)
    : wxPanel(parent, wxID_ANY, position, size, wxBORDER_SUNKEN, "panel"),
      field_(1, 1)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    LayOut(GetClientSize(), false);
    // The middle of the strip stands for a factor of 0.5: at a width of 102 the marker is 50, and
    // SendBrightness divides it by 100.
    brightnessMarker_ = layout_.brightness.Width() / 2 - 1;
    Bind(wxEVT_PAINT, &ColourPickerPanel::OnPaint, this);
    Bind(wxEVT_SIZE, &ColourPickerPanel::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &ColourPickerPanel::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &ColourPickerPanel::OnMouse, this);
    Bind(wxEVT_MOTION, &ColourPickerPanel::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) { drag_ = Drag::None; });
}

void ColourPickerPanel::LayOut(const wxSize& size, bool rescale)
{
    const ColourPickerLayout old = layout_;
    layout_ = LayOutColourPicker(size.x, size.y);
    if (rescale) {
        // A negative column or row means that no colour has been marked in the field yet, and it
        // must stay negative.
        if (markerColumn_ >= 0)
            markerColumn_ = Scaled(markerColumn_, old.field.Width(), layout_.field.Width());
        if (markerRow_ >= 0)
            markerRow_ = Scaled(markerRow_, old.field.Height(), layout_.field.Height());
        hueMarker_ = Scaled(hueMarker_, old.hue.Width(), layout_.hue.Width());
        brightnessMarker_ = Scaled(brightnessMarker_, old.brightness.Width(), layout_.brightness.Width());
    }
    // The table is made anew at the field's size, at least 1 x 1 for tiny panels, and so needs its
    // base colour again.
    field_ = GradientTable(std::max(layout_.field.Width(), 1), std::max(layout_.field.Height(), 1));
    field_.SetBaseColour(current_.IsOk() ? current_ : wxColour(0, 0, 255));
    offscreen_ = wxBitmap();
}

void ColourPickerPanel::SetColour(PackedColour colour)
{
    const HsvColour hsv = RgbToHsv(RedOf(colour), GreenOf(colour), BlueOf(colour));
    const HslColour hsl = RgbToHsl(RedOf(colour), GreenOf(colour), BlueOf(colour));
    const int width = layout_.field.Width();
    const int height = layout_.field.Height();
    // Full saturation is the left column and full value the top row. At a width of 100, saturation
    // 0.25 gives column 75, while saturation 0 would give 100 and is held at 99.
    markerColumn_ = std::min(static_cast<int>(std::floor((1 - hsv.saturation) * width + 0.5)), width - 1);
    markerRow_ = std::min(static_cast<int>(std::floor((1 - hsv.value) * height)), height - 1);
    // The frame takes one column at each end, hence the 2: hue 120 on a strip 182 wide puts the
    // marker at 60.
    hueMarker_ = (layout_.hue.Width() - 2) * hsl.hue / 360.0;
    // Only the hue is carried over, as the field's base colour; saturation and value live in the
    // marker position.
    current_ = ToColour(HslToColour(hsl.hue, 0.5, 1.0));
    field_.SetBaseColour(current_);
    Refresh(false);
}

void ColourPickerPanel::ResetBrightness()
{
    brightnessMarker_ = layout_.brightness.Width() / 2 - 1;
    Refresh(false);
}

void ColourPickerPanel::SendColour(bool notify)
{
    if (target_ == nullptr)
        return;
    target_->SetColour(current_.IsOk() ? PackColour(current_.Red(), current_.Green(), current_.Blue()) : kUnsetColour,
                       notify);
}

void ColourPickerPanel::SendBrightness(bool notify)
{
    if (target_ != nullptr)
        target_->AdjustBrightness(brightnessMarker_ / (layout_.brightness.Width() - 2), notify);
}

void ColourPickerPanel::OnPaint(wxPaintEvent&)
{
    PaintBuffered(*this, offscreen_, [this](wxDC& dc) { Paint(dc); });
}

void ColourPickerPanel::Paint(wxDC& dc)
{
    const PickerRect& field = layout_.field;
    dc.DrawBitmap(field_.GetBitmap(), field.left, field.top);

    const PickerRect& hue = layout_.hue;
    for (int i = 1; i < hue.Width(); ++i) {
        const double degrees = (i - 1) * 360.0 / std::max(hue.Width() - 2, 1) + 0.5;
        dc.SetPen(wxPen(ToColour(HslToColour(degrees, 0.5, 1.0))));
        dc.DrawLine(hue.left + i, hue.top + 1, hue.left + i, hue.bottom);
    }
    const PickerRect& bright = layout_.brightness;
    for (int j = 1; j < bright.Width(); ++j) {
        // The last column reaches 256, which the mask turns into 0, but the black frame is drawn
        // over that column.
        const int grey = static_cast<int>(std::lround((j - 1) * 256.0 / std::max(bright.Width() - 2, 1))) & 0xFF;
        dc.SetPen(wxPen(wxColour(grey, grey, grey)));
        dc.DrawLine(bright.left + j, bright.top + 1, bright.left + j, bright.bottom);
    }

    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    for (const PickerRect* strip : {&hue, &bright})
        dc.DrawRectangle(strip->left, strip->top, strip->Width(), strip->Height());
    dc.DrawRectangle(field.left - 1, field.top - 1, field.Width() + 2, field.Height() + 2);
    const struct {
        const PickerRect& strip;
        double marker;
    } markers[] = {{hue, hueMarker_}, {bright, brightnessMarker_}};
    dc.SetBrush(*wxBLACK_BRUSH);
    for (const auto& m : markers) {
        // Markers count from the first column inside the frame.
        const int x = m.strip.left + 1 + static_cast<int>(m.marker);
        dc.DrawLine(x, m.strip.top, x, m.strip.bottom + 1);
        // The arrow starts 13 pixels above the strip, and low panels have too little room there.
        if (layout_.c >= 10)
            DrawArrow(dc, x, m.strip.top - 5 - 8, x, m.strip.top);
    }
    if (markerColumn_ >= 0 && markerRow_ >= 0) {
        const int x = field.left + markerColumn_;
        const int y = field.top + markerRow_;
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(*wxWHITE_PEN);
        // A white ring inside a black one shows up on light and dark colours alike.
        dc.DrawCircle(x, y, 4);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawCircle(x, y, 5);
    }
}

void ColourPickerPanel::OnSize(wxSizeEvent& event)
{
    LayOut(GetClientSize(), true);
    Refresh(false);
    event.Skip();
}

void ColourPickerPanel::OnMouse(wxMouseEvent& event)
{
    const int x = event.GetX();
    const int y = event.GetY();
    const bool dragging = event.Dragging() && event.LeftIsDown();
    if (!dragging) {
        SetCursor(wxNullCursor);
        if (event.Moving()) {
            // The resize cursor appears a few pixels around a marker line: for a line at 100, from
            // 96 to 105.
            for (const auto& [strip, marker] :
                 {std::pair{layout_.hue, hueMarker_}, std::pair{layout_.brightness, brightnessMarker_}}) {
                const int line = strip.left + 1 + static_cast<int>(marker);
                if (strip.Contains(x, y) && x >= line - 4 && x <= line + 5)
                    SetCursor(wxCursor(wxCURSOR_SIZEWE));
            }
        }
    }
    const PickerRect& field = layout_.field;
    const PickerRect& hue = layout_.hue;
    const PickerRect& bright = layout_.brightness;
    // A drag stays with the area where it began, even when the pointer leaves it; the clamps then
    // hold the marker at the edge.
    if ((event.LeftDown() && field.Contains(x, y)) || (dragging && drag_ == Drag::Field)) {
        drag_ = Drag::Field;
        markerColumn_ = std::clamp(x - field.left, 0, field.Width() - 1);
        markerRow_ = std::clamp(y - field.top, 0, field.Height() - 1);
        current_ = field_.GetColour(markerColumn_, markerRow_);
        // A new colour starts from neutral brightness, so the marker goes back to the middle.
        brightnessMarker_ = bright.Width() / 2 - 1;
        Refresh(false);
        SendColour(notify_);
    } else if ((event.LeftDown() && hue.Contains(x, y)) || (dragging && drag_ == Drag::Hue)) {
        drag_ = Drag::Hue;
        hueMarker_ = std::clamp(x - (hue.left + 1), 0, std::max(hue.Width() - 3, 0));
        const double degrees = hueMarker_ * 360.0 / std::max(hue.Width() - 2, 1);
        field_.SetBaseColour(ToColour(HslToColour(degrees, 0.5, 1.0)));
        // The field marker stays put and picks up the colour now under it. Without a marker
        // current_ does not change.
        if (markerColumn_ >= 0 && markerRow_ >= 0)
            current_ = field_.GetColour(markerColumn_, markerRow_);
        brightnessMarker_ = bright.Width() / 2 - 1;
        Refresh(false);
        SendColour(notify_);
    } else if ((event.LeftDown() && bright.Contains(x, y)) || (dragging && drag_ == Drag::Brightness)) {
        drag_ = Drag::Brightness;
        brightnessMarker_ = std::clamp(x - bright.left, 0, std::max(bright.Width() - 3, 0));
        Refresh(false);
        SendBrightness(notify_);
    } else if (event.LeftUp()) {
        // During the drag notify_ decides whether the target notifies; the release sends the final
        // value once more, always with notification. A release with no drag under way sends
        // nothing.
        if (drag_ == Drag::Field || drag_ == Drag::Hue)
            SendColour(true);
        else if (drag_ == Drag::Brightness)
            SendBrightness(true);
        drag_ = Drag::None;
    }
    // Checked after the branches above, since they set drag_: only a press inside one of the areas
    // captures the mouse, which keeps moves and the release coming from outside the panel.
    if (event.LeftDown() && drag_ != Drag::None && !HasCapture())
        CaptureMouse();
    if (event.LeftUp() && HasCapture())
        ReleaseMouse();
}
