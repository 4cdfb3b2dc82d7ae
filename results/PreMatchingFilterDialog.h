#pragma once

#include <wx/dialog.h>

#include <functional>
#include <utility>
#include <vector>

class Experiment;
class Gel;
class RangeSliderPanel;
class wxRadioBox;

// PreMatchingFilterDialog: the intensity clip of gels, the range of
// normalized spot intensity kept before matching. Each movement of the
// slider stores the range at once (one SET_INTN_CLIP operation) on the gel
// of the view, its group or the whole experiment; "Reset" removes the clip.
// A refused operation (wrong work-flow step, read-only experiment) changes
// neither the gels nor the views. Modeless; J closes it. Its window name
// "autohide_dialog" makes the experiment window close it when its page
// changes.
class PreMatchingFilterDialog : public wxDialog {
public:
    static constexpr int kSlider = 600;
    static constexpr int kScope = 601;
    static constexpr int kReset = 602;
    static constexpr int kClose = 14567;

    // `redraw` repaints the views of the gel's view set.
    PreMatchingFilterDialog(wxWindow* parent, std::function<void()> redraw, Gel& gel);

    float MaxIntensity() const { return maxIntensity_; }
    const std::vector<Gel*>& ScopeGels() const { return scopeGels_; }
    RangeSliderPanel* Slider() const { return slider_; }
    wxRadioBox* ScopeBox() const { return scopeBox_; }

    // 0 the gel, 1 its group, 2 the experiment; the handles move to the
    // scope's extremes, nothing is stored.
    void SetScope(int scope);
    // Stores the slider's range on the scope's gels.
    void ApplySlider();
    void Reset();

    // The largest normalized intensity of any spot of the experiment.
    static float ComputeMaxIntensity(Experiment& experiment);
    // (lowest, highest) normalized intensity of the gels' active spots;
    // (maxIntensity, 0) without any.
    static std::pair<float, float> ActiveIntensityRange(const std::vector<Gel*>& gels, float maxIntensity);

private:
    void ResetSliderToScope();

    Gel& gel_;
    std::function<void()> redraw_;
    std::vector<Gel*> scopeGels_;
    float maxIntensity_ = 0.0f;
    RangeSliderPanel* slider_ = nullptr;
    wxRadioBox* scopeBox_ = nullptr;
};
