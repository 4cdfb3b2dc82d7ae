/*
 * Draws a slider with numbered markers and turns mouse, keyboard and button input into changes of
 * its model. Each input goes to the model, which limits the value; the control then shows the
 * stored value in its field and sends a scroll event to its parents. The model converts between
 * pixels and values with a track length that only the window knows, so painting, mouse and step
 * handling each set it from the current client width first. The track lies inside a static box and
 * finds its control by walking up the parents.
 */
#include "gui/settings/MarkerSlider.h"

#include "gui/WindowHelpers.h"

#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "resources/bitmaps/slider_left.xpm"
#include "resources/bitmaps/slider_right.xpm"
#include "resources/bitmaps/slider_thumb.xpm"

#include <cstdio>

namespace {

constexpr int kTrackHeight = 14;
// Must equal the 8 that MarkerSliderModel::ValueAtPixel subtracts. A window 208 pixels wide then
// has a track length of 200, and one pixel of mouse movement is one track step.
constexpr int kTrackMargin = 8;

wxBitmap Masked(const char* const* xpm)
{
    wxBitmap bitmap(xpm);
    SetGreyMask(bitmap);
    return bitmap;
}

// Whole numbers only: a limit of 12.6 is shown as "13", while the model keeps 12.6.
wxString LimitText(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}

// Returns null for a track that is not inside such a control; the callers then skip the text field
// and the event.
MarkerSliderCtrl* OwningControl(wxWindow* window)
{
    for (wxWindow* w = window; w != nullptr; w = w->GetParent()) {
        if (auto* control = dynamic_cast<MarkerSliderCtrl*>(w))
            return control;
    }
    return nullptr;
}

}  // namespace

const std::array<wxColour, MarkerSliderModel::kSlots>& MarkerColours()
{
    static const std::array<wxColour, MarkerSliderModel::kSlots> colours = {
        wxColour(128, 64, 64), wxColour(255, 128, 0),  wxColour(0, 128, 0),
        wxColour(128, 128, 0), wxColour(0, 0, 128),    wxColour(64, 128, 128),
        wxColour(64, 0, 64),   wxColour(128, 128, 192), wxColour(128, 64, 64),
    };
    return colours;
}

MarkerSliderTrack::MarkerSliderTrack(wxWindow* parent, double minimum, double maximum)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, kTrackHeight)), model_(minimum, maximum)
{
    // Tells wxWidgets not to erase the background, since OnPaint covers the whole client area;
    // erasing first would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &MarkerSliderTrack::OnPaint, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                            wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                            wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
        Bind(type, &MarkerSliderTrack::OnMouse, this);
    // wxWidgets requires a window that captures the mouse to handle losing it. Nothing needs
    // resetting, because OnMouse asks HasCapture each time.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {});
}

void MarkerSliderTrack::SetValue(double value, bool repaint)
{
    model_.SetValue(value);
    // Runs after the model has clamped, so the field shows the stored value: 500 typed on a scale
    // of 0 to 100 appears as 100.
    if (MarkerSliderCtrl* control = OwningControl(GetParent()))
        control->ShowValue();
    if (repaint)
        Refresh(false);
}

// Does not repaint; the old markers stay on screen until the track is next drawn.
void MarkerSliderTrack::ClearMarkers()
{
    model_.ClearMarkers();
}

wxBitmap MarkerSliderTrack::Render()
{
    const wxSize size = GetClientSize();
    // A bitmap needs at least one pixel each way, but the window may still have no size.
    const int width = std::max(size.x, 1);
    const int height = std::max(size.y, 1);
    model_.SetTrackLength(width - kTrackMargin);
    const double length = model_.TrackLength();
    // Maps a value to a pixel offset within `span`, the width left after the drawn item's own
    // size. At width 208 on a scale of 0 to 100, the value 50 has position 100 of 200; the thumb,
    // with span 200, goes to x = 100. A window too narrow for a track puts everything at 0.
    const auto at = [&](int span, double value) {
        return length > 0 ? static_cast<int>(span * model_.Position(value) / static_cast<long long>(length)) : 0;
    };

    wxBitmap bitmap(width, height, 32);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // The groove is three rows around the middle: at height 14, black on row 6, grey on 7 and
    // white on 8, which looks sunken.
    const int m = height / 2;
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(0, m + 1, 0, m - 1);
    dc.DrawLine(0, m - 1, width - 1, m - 1);
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawLine(width - 1, m - 1, width - 1, m + 1);
    dc.DrawLine(width - 1, m + 1, 0, m + 1);
    dc.SetPen(*wxGREY_PEN);
    dc.DrawLine(1, m, width - 1, m);

    // Set before the loop, because the markers are sized by the extent of their number in this
    // font.
    dc.SetFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
    dc.SetTextForeground(*wxBLACK);
    for (int k = 0; k < MarkerSliderModel::kSlots; ++k) {
        const MarkerSliderModel::Marker& marker = model_.Markers()[static_cast<std::size_t>(k)];
        if (marker.spot == nullptr)
            continue;
        const wxString number = wxString::Format("%d", k + 1);
        const wxSize extent = dc.GetTextExtent(number);
        const int x = at(width - extent.x, marker.value);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(MarkerColours()[static_cast<std::size_t>(k)]));
        dc.DrawRectangle(x, m - extent.y / 2, extent.x + 2, extent.y);
        dc.DrawText(number, x + 1, m - extent.y / 2);
    }
    // Drawn last so that the thumb lies over the markers.
    dc.DrawBitmap(Masked(slider_thumb_xpm), at(width - kTrackMargin, model_.Value()), m - 7, true);
    // The bitmap must be released from the memory DC before the caller can draw it or select it
    // elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void MarkerSliderTrack::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.DrawBitmap(Render(), 0, 0);
}

void MarkerSliderTrack::OnMouse(wxMouseEvent& event)
{
    // With the mouse captured, a drag goes on beyond the window's edges; SetValue clamps the
    // values that result. Only the left button captures, though dragging with any button moves the
    // value.
    if (event.LeftDown() && !HasCapture())
        CaptureMouse();
    if (event.LeftDown() || (event.Dragging() && event.ButtonIsDown(wxMOUSE_BTN_ANY))) {
        model_.SetTrackLength(GetClientSize().x - kTrackMargin);
        SetValue(model_.ValueAtPixel(event.GetX(), GetClientSize().x), true);
        if (MarkerSliderCtrl* control = OwningControl(GetParent()))
            control->SendScroll();
    }
    // Releasing a mouse that is not captured is an error in wxWidgets, hence the check.
    if (event.LeftUp() && HasCapture())
        ReleaseMouse();
}

SliderTextCtrl::SliderTextCtrl(wxWindow* parent, wxWindowID id, const wxString& text)
    : wxTextCtrl(parent, id, text, wxDefaultPosition, wxSize(55, -1), wxTE_PROCESS_ENTER)
{
    Bind(wxEVT_KILL_FOCUS, &SliderTextCtrl::OnKillFocus, this);
}

// Makes up the Enter event with this field's id and text, which are what OnTextEnter reads. It is
// sent even if the text did not change. Skip lets the native control finish its own focus
// handling.
void SliderTextCtrl::OnKillFocus(wxFocusEvent& event)
{
    wxCommandEvent enter(wxEVT_TEXT_ENTER, GetId());
    enter.SetEventObject(this);
    enter.SetString(GetValue());
    ProcessWindowEvent(enter);
    event.Skip();
}

MarkerSliderCtrl::MarkerSliderCtrl(wxWindow* parent, wxWindowID id, const wxString& label, double minimum,
                                   double maximum)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(350, -1), wxNO_BORDER | wxTAB_TRAVERSAL)
{
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, label);
    wxWindow* inner = box->GetStaticBox();
    // Made first, because the maximum field below reads its limit from the model, which replaces a
    // maximum not above the minimum by minimum + 1.
    track_ = new MarkerSliderTrack(inner, minimum, maximum);
    valueText_ = new SliderTextCtrl(inner, kValueTextId, wxEmptyString);
    maximumText_ = new SliderTextCtrl(inner, kMaximumTextId, LimitText(track_->Model().Maximum()));
    // A spacer 7 pixels wide and 1 high, not a proportion; the track alone takes up spare width.
    box->Add(7, 1);
    box->Add(new wxBitmapButton(inner, kStepLeftId, Masked(slider_left_xpm), wxDefaultPosition, wxSize(11, 14),
                                wxBORDER_NONE),
             0, wxALIGN_CENTER_VERTICAL);
    box->Add(valueText_, 0, wxALIGN_CENTER_VERTICAL);
    box->Add(new wxBitmapButton(inner, kStepRightId, Masked(slider_right_xpm), wxDefaultPosition, wxSize(11, 14),
                                wxBORDER_NONE),
             0, wxALIGN_CENTER_VERTICAL);
    box->Add(new wxStaticText(inner, wxID_ANY, LimitText(minimum)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    box->Add(track_, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    box->Add(maximumText_, 0, wxALIGN_CENTER_VERTICAL);
    SetSizerAndFit(box);
    // Must follow the fit, which computes the height read here and sets a minimum size of its own.
    SetMinSize(wxSize(350, GetSize().y));

    Bind(wxEVT_TEXT_ENTER, &MarkerSliderCtrl::OnTextEnter, this, kValueTextId);
    Bind(wxEVT_TEXT_ENTER, &MarkerSliderCtrl::OnTextEnter, this, kMaximumTextId);
    Bind(wxEVT_BUTTON, &MarkerSliderCtrl::OnStepButton, this, kStepLeftId);
    Bind(wxEVT_BUTTON, &MarkerSliderCtrl::OnStepButton, this, kStepRightId);
    ShowValue();
}

// The maximum is shown again in case it was raised. maximumChanged_ is not called, as it reports
// typed maximums only.
void MarkerSliderCtrl::PlaceMarker(Spot* spot, double value, bool extend)
{
    track_->Model().PlaceMarker(spot, value, extend);
    ShowMaximum();
}

void MarkerSliderCtrl::SendScroll()
{
    // The event carries a whole number, so 12.7 arrives as 12; a handler that needs the fraction
    // has to call Value().
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, GetId(), static_cast<int>(Value()));
    scroll.SetEventObject(this);
    ProcessWindowEvent(scroll);
}

void MarkerSliderCtrl::ShowValue()
{
    if (valueText_ != nullptr)
        valueText_->ChangeValue(MarkerSliderModel::ValueText(Value()));
}

void MarkerSliderCtrl::ShowMaximum()
{
    maximumText_->ChangeValue(LimitText(track_->Model().Maximum()));
}

void MarkerSliderCtrl::OnTextEnter(wxCommandEvent& event)
{
    double number = 0;
    // ToCDouble expects a decimal point in every locale and fails unless the whole text is a
    // number. On failure the model stays as it was and the field goes back to the stored value.
    const bool parsed = event.GetString().ToCDouble(&number);
    if (event.GetId() == kValueTextId) {
        if (parsed)
            track_->SetValue(number, true);
        ShowValue();
    } else {
        if (parsed && track_->Model().SetMaximum(number)) {
            // SetMaximum may have clamped the value, so its field is refreshed before the callback
            // runs. The repaint waits until the callback has had its chance to move the markers.
            track_->SetValue(Value(), false);
            if (maximumChanged_)
                maximumChanged_();
        }
        ShowMaximum();
        track_->Refresh(false);
    }
    SendScroll();
}

void MarkerSliderCtrl::OnStepButton(wxCommandEvent& event)
{
    MarkerSliderModel& model = track_->Model();
    model.SetTrackLength(track_->GetClientSize().x - kTrackMargin);
    // One step is one track pixel: on a scale of 0 to 100 over 200 pixels, 50 becomes 50.5.
    // SetValue stops it at either end.
    track_->SetValue(model.StepValue(event.GetId() == kStepLeftId ? -1 : +1), true);
    SendScroll();
}
