#pragma once

#include "gui/settings/MarkerSliderModel.h"

#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <array>

class wxColour;

// The nine marker colours, shared with the gel views that draw the same
// markers. Markers 1 and 9 share a colour.
const std::array<wxColour, MarkerSliderModel::kSlots>& MarkerColours();

// The track of a wizard slider: a groove, the numbered markers of the spots
// of interest and the thumb. Dragging or clicking moves the value and sends a
// thumb-track scroll event with the slider control's id up to the wizard.
class MarkerSliderTrack : public wxWindow {
public:
    MarkerSliderTrack(wxWindow* parent, double minimum, double maximum);

    MarkerSliderModel& Model() { return model_; }
    const MarkerSliderModel& Model() const { return model_; }

    // Clamps, shows the value in the control's text and optionally repaints.
    void SetValue(double value, bool repaint);
    void ClearMarkers();

    // Draws the track into a 32-bit image of the window's size (also what
    // the paint handler shows).
    wxBitmap Render();

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    MarkerSliderModel model_;
};

// A number field of a wizard slider; leaving it acts as pressing Enter.
class SliderTextCtrl : public wxTextCtrl {
public:
    SliderTextCtrl(wxWindow* parent, wxWindowID id, const wxString& text);

private:
    void OnKillFocus(wxFocusEvent& event);
};

// One slider of the wizard in a box titled with its label: step buttons, the
// value field, the minimum, the track and the maximum field.
class MarkerSliderCtrl : public wxPanel {
public:
    static constexpr int kValueTextId = 9345;
    static constexpr int kMaximumTextId = 9346;
    static constexpr int kStepLeftId = 9347;
    static constexpr int kStepRightId = 9348;

    MarkerSliderCtrl(wxWindow* parent, wxWindowID id, const wxString& label, double minimum, double maximum);

    MarkerSliderTrack& Track() { return *track_; }
    double Value() const { return track_->Model().Value(); }

    // Places a spot's marker (see MarkerSliderModel::PlaceMarker) and shows
    // a raised maximum.
    void PlaceMarker(Spot* spot, double value, bool extend);

    // Told when a maximum was typed, so that the owner places the markers
    // again on the new scale.
    void SetMaximumChanged(std::function<void()> callback) { maximumChanged_ = std::move(callback); }

    // Sends the thumb-track event with this control's id.
    void SendScroll();
    // Shows the value in the value field.
    void ShowValue();

private:
    void OnTextEnter(wxCommandEvent& event);
    void OnStepButton(wxCommandEvent& event);
    void ShowMaximum();

    MarkerSliderTrack* track_ = nullptr;
    SliderTextCtrl* valueText_ = nullptr;
    SliderTextCtrl* maximumText_ = nullptr;
    std::function<void()> maximumChanged_;
};
