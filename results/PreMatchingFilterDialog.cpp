/*
 * Lets the user choose an intensity range and apply it to a gel, its group or the experiment.
 * SetScope fills scopeGels_, which ApplySlider and Reset then pass to the operation manager, and
 * places the slider handles at the extremes of the active spots. The views are redrawn only after
 * an operation that succeeded. The dialog keeps references to the gel, so the gel must outlive it.
 */
#include "results/PreMatchingFilterDialog.h"

#include "compare/RangeSliderCtrl.h"
#include "compare/RangeSliderPanel.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/operation/OperationManager.h"
#include "core/spot/Spot.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

PreMatchingFilterDialog::PreMatchingFilterDialog(wxWindow* parent, std::function<void()> redraw, Gel& gel)
    : wxDialog(parent, wxID_ANY, "Pre-Matching Filter", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "autohide_dialog"),
      gel_(gel), redraw_(std::move(redraw))
{
    // This comes before the slider is built, because the value is its upper end. Without an
    // experiment it stays 0.
    if (Experiment* experiment = gel.GetExperiment())
        maxIntensity_ = ComputeMaxIntensity(*experiment);

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* intensity = new wxStaticBoxSizer(wxVERTICAL, this, "Intensity");
    slider_ = new RangeSliderPanel(intensity->GetStaticBox(), kSlider, 0.0, maxIntensity_, wxDefaultPosition,
                                   wxSize(310, -1), false, -1);
    intensity->Add(slider_, 0, wxEXPAND);
    column->Add(intensity, 0, wxEXPAND | wxALL, 5);

    const std::string groupName = gel.Group() != nullptr ? gel.Group()->Name() : std::string();
    const wxString choices[] = {wxString::Format("Gel: %s", wxString::FromUTF8(gel.GetName())),
                                wxString::Format("Group: %s", wxString::FromUTF8(groupName)),
                                "The entire experiment"};
    scopeBox_ = new wxRadioBox(this, kScope, "Apply to", wxDefaultPosition, wxDefaultSize, 3, choices, 1,
                               wxRA_SPECIFY_COLS);
    column->Add(scopeBox_, 0, wxEXPAND | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* reset = new wxButton(this, kReset, "Reset");
    reset->SetToolTip("Remove filtering");
    row->Add(reset);
    row->Add(new wxPanel(this), 1, wxEXPAND);
    row->Add(new wxPanel(this), 1, wxEXPAND);
    column->Add(row, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(column);

    wxAcceleratorEntry close(wxACCEL_NORMAL, 'J', kClose);
    SetAcceleratorTable(wxAcceleratorTable(1, &close));

    // All the scroll events of the slider lead to ApplySlider, thumb tracking included, so the
    // clip follows the handle while it is being dragged and not just on release.
    for (const auto& type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
          wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        Bind(type, [this](wxScrollEvent&) { ApplySlider(); }, kSlider);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Reset(); }, kReset);
    Bind(wxEVT_RADIOBOX, [this](wxCommandEvent& event) { SetScope(event.GetInt()); }, kScope);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, kClose);
    // The dialog is modeless, so closing has to destroy it. Hide takes it off the screen at once;
    // Destroy may delete it later, after pending events have been handled.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        Hide();
        Destroy();
    });

    // This call has to stay last: it uses both scopeBox_ and slider_, and gives the handles their
    // first positions.
    SetScope(0);
}

// Inactive spots count too, unlike in ActiveIntensityRange, so the slider's upper end does not
// depend on which spots are active at the moment. An experiment without spots gives 0.
float PreMatchingFilterDialog::ComputeMaxIntensity(Experiment& experiment)
{
    float largest = 0.0f;
    for (Gel* gel : CollectExperimentGels(experiment)) {
        for (const Spot& spot : gel->Spots().Spots())
            largest = std::max(largest, spot.GetNormalizedIntensity());
    }
    return largest;
}

std::pair<float, float> PreMatchingFilterDialog::ActiveIntensityRange(const std::vector<Gel*>& gels,
                                                                        float maxIntensity)
{
    // Both ends start at the opposite extreme and move towards the data. With maxIntensity 12 and
    // active spots of 3 and 7, low goes from 12 to 3 and high from 0 to 7; an inactive spot of 12
    // leaves both alone.
    float low = maxIntensity;
    float high = 0.0f;
    for (Gel* gel : gels) {
        for (const Spot& spot : gel->Spots().Spots()) {
            if (!spot.active)
                continue;
            const float intensity = spot.GetNormalizedIntensity();
            high = std::max(high, intensity);
            low = std::min(low, intensity);
        }
    }
    return {low, high};
}

void PreMatchingFilterDialog::SetScope(int scope)
{
    scopeGels_.clear();
    Experiment* experiment = gel_.GetExperiment();
    // Scope 1 without a group and scope 2 without an experiment fall through to the last branch,
    // so scopeGels_ then holds just the dialog's own gel and is not left empty.
    if (scope == 1 && gel_.Group() != nullptr) {
        GelGroup& group = *gel_.Group();
        for (int i = 0; i < group.GetGelCount(); ++i)
            scopeGels_.push_back(group.Item(i));
    } else if (scope == 2 && experiment != nullptr) {
        scopeGels_ = CollectExperimentGels(*experiment);
    } else {
        scopeGels_.push_back(&gel_);
    }
    // The radio box is brought in line when the scope was set by code. SetSelection sends no radio
    // box event, so this does not call SetScope again.
    if (scopeBox_->GetSelection() != scope && scope >= 0 && scope < 3)
        scopeBox_->SetSelection(scope);
    ResetSliderToScope();
}

void PreMatchingFilterDialog::ResetSliderToScope()
{
    const auto [low, high] = ActiveIntensityRange(scopeGels_, maxIntensity_);
    RangeSliderCtrl* slider = slider_->GetSlider();
    slider->SetLowValue(low, true);
    slider->SetHighValue(high, true);
}

void PreMatchingFilterDialog::ApplySlider()
{
    Experiment* experiment = gel_.GetExperiment();
    if (experiment == nullptr)
        return;
    const RangeSliderCtrl* slider = slider_->GetSlider();
    if (OperationManager::SetIntensityClip(*experiment, scopeGels_, static_cast<float>(slider->GetLowValue()),
                                           static_cast<float>(slider->GetHighValue())) &&
        redraw_)
        redraw_();
}

void PreMatchingFilterDialog::Reset()
{
    Experiment* experiment = gel_.GetExperiment();
    if (experiment == nullptr)
        return;
    // A range of -1 to -1 removes the clip instead of setting one.
    if (!OperationManager::SetIntensityClip(*experiment, scopeGels_, -1.0f, -1.0f))
        return;  // refused: the slider stays where it is
    if (redraw_)
        redraw_();
    // The handles move last, so that they show the active spots as the operation left them.
    ResetSliderToScope();
}
