#pragma once

#include <wx/panel.h>

class RangeSliderCtrl;
class RangeValueField;

// A range slider with a value field and two step buttons for each handle:
// [<] low [>] ====slider==== [<] high [>]. Its change events carry the
// panel's id (see RangeSliderCtrl).
class RangeSliderPanel : public wxPanel {
public:
    static constexpr int kLowFieldId = 500;
    static constexpr int kLowDownId = 501;
    static constexpr int kLowUpId = 502;
    static constexpr int kHighFieldId = 503;
    static constexpr int kHighDownId = 504;
    static constexpr int kHighUpId = 505;

    // Selects the whole range [lower, upper] and shows it in both fields.
    RangeSliderPanel(wxWindow* parent, wxWindowID id, double lower, double upper, const wxPoint& position,
                     const wxSize& size, bool logarithmic, int steps);

    RangeSliderCtrl* GetSlider() const { return slider_; }
    RangeValueField* GetLowField() const { return lowField_; }
    RangeValueField* GetHighField() const { return highField_; }

    // The slider takes the colour first (its foreground colour is the
    // colour of the chosen range), then the panel.
    bool SetForegroundColour(const wxColour& colour) override;
    bool SetBackgroundColour(const wxColour& colour) override;

private:
    void OnTextEnter(wxCommandEvent& event);
    void OnStep(wxCommandEvent& event);

    RangeSliderCtrl* slider_ = nullptr;
    RangeValueField* lowField_ = nullptr;
    RangeValueField* highField_ = nullptr;
};
