/*
 * Lets the user tune three detection limits on a gel and see the result at once. The constructor
 * detects candidates and appends each to the gel's spot list; a slider move then runs ApplyLimits,
 * which judges the candidates and copies their flags to the gel. OK puts the limits into the live
 * settings and runs the stored detection, Cancel reads the stored spots again, and Abandon leaves
 * the gel's spots alone. All three end in Finish, whose delayed close request reaches OnClose,
 * where the window is destroyed.
 */
#include "gui/settings/SpotDetectionWizardDialog.h"

#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"
#include "gui/settings/MarkerSlider.h"
#include "gui/settings/WizardLimits.h"

#include "analysis/DerivedDetectionParameters.h"
#include "analysis/IntensityCalibration.h"
#include "analysis/SpotDetectionDriver.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/operation/OperationManager.h"
#include "core/base/ProgressScope.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Holds the one open wizard: set by the constructor, cleared by OnClose or the destructor,
// whichever comes first.
SpotDetectionWizardDialog* g_openWizard = nullptr;

// The sliders' ranges; a marker beyond a maximum raises it.
constexpr double kIntensityRange[] = {0.0, 5000.0};
constexpr double kContrastRange[] = {0.0, 50.0};
constexpr double kRadiusRange[] = {2.0, 10.0};

}  // namespace

SpotDetectionWizardDialog::SpotDetectionWizardDialog(wxWindow* parent, wxWindowID id,
                                                     SpotDetectionWizardViews& views, Gel& gel)
    : wxDialog(parent, id, "Spot Detection Parameter Wizard", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      views_(&views),
      gel_(gel)
{
    // Registered before the detection, so that Current() already finds this wizard if events are
    // handled meanwhile.
    g_openWizard = this;
    // Every scroll event of any slider re-applies the limits.
    for (const auto& type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                             wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                             wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        Bind(type, &SpotDetectionWizardDialog::OnScroll, this);
    Bind(wxEVT_CLOSE_WINDOW, &SpotDetectionWizardDialog::OnClose, this);
    Bind(wxEVT_BUTTON, &SpotDetectionWizardDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &SpotDetectionWizardDialog::OnCancel, this, wxID_CANCEL);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    intensity_ = new MarkerSliderCtrl(this, wxID_ANY, "Intensity limit", kIntensityRange[0], kIntensityRange[1]);
    contrast_ = new MarkerSliderCtrl(this, wxID_ANY, "Contrast limit", kContrastRange[0], kContrastRange[1]);
    radius_ = new MarkerSliderCtrl(this, wxID_ANY, "Radius limit", kRadiusRange[0], kRadiusRange[1]);
    for (MarkerSliderCtrl* slider : {intensity_, contrast_, radius_}) {
        sizer->Add(slider, 0, wxEXPAND | wxALL, 4);
        // When a slider's range grows, the call without a spot sets the markers again from the
        // candidates, or clears them if no spot is selected.
        slider->SetMaximumChanged([this] { OnSpotSelection(nullptr, nullptr, false); });
    }
    const DetectionParameters& parameters = GelProcessor::GetGelDetectionParameters(gel_);
    // ApplyLimits reads the sliders and not the parameters, so they must hold the gel's limits
    // before it runs.
    intensity_->Track().SetValue(parameters.IntensityLimit, true);
    contrast_->Track().SetValue(parameters.ContrastLimit, true);
    radius_->Track().SetValue(parameters.RadiusLimit, true);

    // The order is fixed: the detection sets noise_, AddNote derives noiseKnown_ from it, and the
    // OK button depends on both.
    const bool detected = DetectCandidates();
    AddNote(*sizer);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    sizer->Add(buttons, 0, wxALIGN_CENTER);
    ok->Enable(detected && noiseKnown_);
    SetSizerAndFit(sizer);

    if (!detected) {
        // Only asks for the close. The object stays valid after the constructor, so that the
        // caller can look at IsClosing().
        Cancel();
        return;
    }
    ApplyLimits();
    views_->SetWizardMode(true);
    views_->RedrawViews();
}

SpotDetectionWizardDialog::~SpotDetectionWizardDialog()
{
    // The window is deleted some time after OnClose, when a newer wizard may be registered
    // already; the test keeps this one from clearing that entry.
    if (g_openWizard == this)
        g_openWizard = nullptr;
}

SpotDetectionWizardDialog* SpotDetectionWizardDialog::Current()
{
    return g_openWizard;
}

bool SpotDetectionWizardDialog::DetectCandidates()
{
    StatusDialogScope scope(this);
    candidates_.clear();
    GelProcessor processor;
    Image16 source;
    std::string notes;
    if (!processor.DetectAndQuantifySpots(gel_, source, candidates_, notes))
        return false;
    // Must come before the spots are appended, so that a candidate and its gel spot share the same
    // position; OnSpotSelection finds a candidate by exact x and y.
    processor.ShiftSpotsByBorder(gel_, candidates_, source);
    YieldForProgress();
    // A stop at this point leaves before any candidate has entered the gel's list.
    if (!ProgressShouldContinue())
        return false;
    DerivedDetectionParameters derived;
    derived.Parse(notes);
    // The noise is taken from the notes of the detection; AddNote treats 0 as unknown.
    noise_ = derived.Noise;
    // Candidate i and spot i of the gel describe the same spot for the
    // wizard's life. The detection emptied the gel's list and detached it
    // from superspots and matches, so nothing is rebased.
    SpotList& spots = gel_.Spots();
    for (size_t i = 0; i < candidates_.size(); ++i) {
        // Ids count from 1: candidate 0 gets id 1.
        candidates_[i]->id = static_cast<int32_t>(i + 1);
        // The gel gets only the Spot part. The further measurements stay in candidates_, where
        // PlaceMarkers needs them for the contrast.
        spots.AppendSpot(static_cast<const Spot&>(*candidates_[i]), true);
    }
    return true;
}

void SpotDetectionWizardDialog::AddNote(wxSizer& sizer)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Note");
    wxStaticBox* parent = box->GetStaticBox();
    // Without a noise estimate the limits mean nothing: the sliders still
    // move (in grey values), but nothing may be stored.
    noiseKnown_ = noise_ != 0.0f;
    if (noiseKnown_) {
        box->Add(new wxStaticText(parent, wxID_ANY, "Select from 1 to 9 spots of interest to show their values on "
                                                     "the sliders."));
        box->Add(new wxStaticText(parent, wxID_ANY, "To remove the markers, click on the gel and press ESC."));
    } else {
        // noise_ is a divisor for the markers. With 1 an intensity of 300 is shown as 300, where 0
        // would give no finite value; noiseKnown_ was set before and keeps OK disabled.
        noise_ = 1.0f;
        box->Add(new wxStaticText(parent, wxID_ANY, "Automatic noise estimation failed!"));
        box->Add(new wxStaticText(parent, wxID_ANY,
                                  "Please use manual noise estimation in the spot detection settings and retry."));
    }
    sizer.Add(box, 0, wxEXPAND | wxALL, 4);
}

std::array<const Spot*, 9> SpotDetectionWizardDialog::SpotsOfInterest() const
{
    std::array<const Spot*, 9> spots{};
    // PlaceMarkers gives all three sliders the same spots, so one of them is enough to ask. With
    // three markers, entries 3 to 8 stay null.
    const auto& markers = intensity_->Track().Model().Markers();
    for (size_t k = 0; k < spots.size() && k < markers.size(); ++k)
        spots[k] = markers[k].spot;
    return spots;
}

void SpotDetectionWizardDialog::OnScroll(wxScrollEvent&)
{
    ApplyLimits();
    // views_ becomes null once CancelSpotDetectionWizard has run, while this window may live a
    // little longer.
    if (views_ != nullptr)
        views_->RedrawViews();
}

void SpotDetectionWizardDialog::ApplyLimits()
{
    WizardLimits limits;
    limits.intensity = intensity_->Value();
    limits.contrast = contrast_->Value();
    limits.radius = radius_->Value();
    // The noise goes along with the limits because the intensity and contrast sliders count in
    // multiples of it.
    limits.noise = noise_;
    const std::unique_ptr<IntensityCalibration> scaling = GelIntensityScaling(gel_);
    ApplyWizardLimits(SpotPointers(candidates_), limits, scaling.get());
    CopyFlagsToGel();
}

void SpotDetectionWizardDialog::CopyFlagsToGel()
{
    SpotList& spots = gel_.Spots();
    // The shorter list sets the count, so neither is overrun: with 120 candidates and 100 gel
    // spots, the first 100 are copied.
    const int count = std::min(spots.GetCount(), static_cast<int>(candidates_.size()));
    for (int i = 0; i < count; ++i) {
        spots[i].flags = candidates_[static_cast<size_t>(i)]->flags;
        spots[i].active = candidates_[static_cast<size_t>(i)]->active;
    }
    if (views_ != nullptr)
        views_->ShowStatusText(gel_.GetDescription());
}

void SpotDetectionWizardDialog::PlaceMarkers(DetailedSpot& candidate, bool extend)
{
    const std::unique_ptr<IntensityCalibration> scaling = GelIntensityScaling(gel_);
    // Intensity and contrast are shown as multiples of the noise, the radius as it is: with a
    // noise of 20, an intensity of 900 sits at 45. All three calls take the same candidate and the
    // same `extend`, so that marker k means the same spot on every slider.
    intensity_->PlaceMarker(&candidate, candidate.intensity / noise_, extend);
    contrast_->PlaceMarker(&candidate, SpotContrast(candidate, scaling.get()) / noise_, extend);
    radius_->PlaceMarker(&candidate, candidate.r, extend);
}

void SpotDetectionWizardDialog::OnSpotSelection(Spot* spot, Gel* gel, bool extend)
{
    // Selections in other gels are ignored; a null gel stands for no particular one and passes.
    if (gel != nullptr && gel != &gel_)
        return;
    if (spot != nullptr) {
        for (const auto& candidate : candidates_) {
            if (candidate->x == spot->x && candidate->y == spot->y) {
                // The user may have switched the spot on or off by hand.
                candidate->flags = spot->flags;
                // The reverse of CopyFlagsToGel. Without it the next copy would write the
                // candidate's old state over the user's choice.
                candidate->active = spot->active;
                PlaceMarkers(*candidate, extend);
                break;
            }
        }
    } else if (gel_.CountSelectedSpots() > 0) {
        // Markers follow a new scale at the values computed, not clamped.
        const std::unique_ptr<IntensityCalibration> scaling = GelIntensityScaling(gel_);
        const auto& markers = intensity_->Track().Model().Markers();
        for (int k = 0; k < static_cast<int>(markers.size()); ++k) {
            // The cast down holds because PlaceMarkers hands the sliders nothing but DetailedSpot
            // candidates.
            const auto* candidate = static_cast<const DetailedSpot*>(markers[static_cast<size_t>(k)].spot);
            if (candidate == nullptr)
                continue;
            intensity_->Track().Model().SetMarkerValue(k, candidate->intensity / noise_);
            contrast_->Track().Model().SetMarkerValue(k, SpotContrast(*candidate, scaling.get()) / noise_);
            radius_->Track().Model().SetMarkerValue(k, candidate->r);
        }
    } else {
        // No spot given and none selected: the selection was cleared, and the markers go with it.
        ClearMarkers();
    }
    for (MarkerSliderCtrl* slider : {intensity_, contrast_, radius_})
        slider->Track().Refresh(false);
}

void SpotDetectionWizardDialog::ClearMarkers()
{
    for (MarkerSliderCtrl* slider : {intensity_, contrast_, radius_})
        slider->Track().ClearMarkers();
}

void SpotDetectionWizardDialog::OnOK(wxCommandEvent&)
{
    // A second click while the close request is still waiting must not store again.
    if (closing_)
        return;
    if (Experiment* experiment = gel_.GetExperiment()) {
        // ApplySpotDetectionWizard is given the gel alone, so the limits must be in the
        // experiment's live settings before it runs.
        DetectionParameters& parameters = experiment->Settings().Live();
        parameters.IntensityLimit = static_cast<float>(intensity_->Value());
        parameters.ContrastLimit = static_cast<float>(contrast_->Value());
        parameters.RadiusLimit = static_cast<float>(radius_->Value());
    }
    ClearMarkers();
    wxBusyCursor busy;
    Hide();
    {
        // Belongs to the parent window, because the wizard itself is hidden by now.
        StatusDialogScope scope(GetParent());
        // The candidates go; the stored detection takes their place. A
        // refused operation leaves the gel without spots until it is read
        // again.
        gel_.Spots().Reset(0);
        OperationManager::ApplySpotDetectionWizard(gel_);
        if (views_ != nullptr)
            views_->RefreshSettings();
    }
    // Tells OnClose that the gel is settled; otherwise it would treat the close as a cancel and
    // read the spots again.
    restored_ = true;
    Finish();
}

void SpotDetectionWizardDialog::OnCancel(wxCommandEvent&)
{
    Cancel();
}

void SpotDetectionWizardDialog::Cancel()
{
    // The restoring happens once, however often Cancel is called. The flag is set before the work,
    // so that a nested call skips it too.
    if (!restored_) {
        restored_ = true;
        ClearMarkers();
        wxBusyCursor busy;
        Hide();
        // Drops the candidates from the gel's list first, then reads the stored spots.
        gel_.Spots().Reset(0);
        gel_.Spots().Reload(true);
        // Matches and superspots point at the spots that went; they read
        // again with the restored ones.
        if (Experiment* experiment = gel_.GetExperiment()) {
            experiment->GetMatchMatrix().Unload();
            experiment->GetMultiMatch().Unload();
        }
    }
    Finish();
}

// Ends the wizard without touching the gel's spots: with restored_ set, OnClose does not reload
// them either.
void SpotDetectionWizardDialog::Abandon()
{
    restored_ = true;
    ClearMarkers();
    Finish();
}

void SpotDetectionWizardDialog::Finish()
{
    // One close request is enough; later calls find closing_ set and return.
    if (closing_)
        return;
    closing_ = true;
    Hide();
    // The close request runs from the event loop, after the handler that
    // asked for it returned.
    CallAfter([this] { Close(true); });
}

void SpotDetectionWizardDialog::OnClose(wxCloseEvent&)
{
    // The close box restores the gel as Cancel does: the candidates are not
    // the gel's spots, and nothing was stored.
    if (!restored_) {
        // Set before Cancel, so that Finish returns at once and queues no second close for a
        // window about to be destroyed.
        closing_ = true;
        Cancel();
    }
    if (g_openWizard == this)
        g_openWizard = nullptr;
    Hide();
    if (views_ != nullptr) {
        // Done on every close while the views are there, even if the detection failed and the mode
        // was never switched on.
        views_->SetWizardMode(false);
        views_->RedrawViews();
    }
    // A dialog is deleted later, from the event loop, so this handler can still return through the
    // object.
    Destroy();
}

SpotDetectionWizardDialog* OpenSpotDetectionWizard(wxWindow* parent, SpotDetectionWizardViews* views, bool allowed)
{
    Gel* gel = views != nullptr ? views->SelectedGel() : nullptr;
    if (!allowed || gel == nullptr) {
        ShowMessageBox("Please use the spot detection wizard in Experiment Tab View on a selected gel!");
        return nullptr;
    }
    // Only one wizard at a time; a second request opens nothing and shows no message.
    if (SpotDetectionWizardDialog::Current() != nullptr)
        return nullptr;
    auto* wizard = new SpotDetectionWizardDialog(parent, SpotDetectionWizardDialog::kWindowId, *views, *gel);
    // The detection failed or was stopped, and the constructor has already asked for the close.
    // The wizard destroys itself, so it is neither shown nor deleted here.
    if (wizard->IsClosing())
        return nullptr;
    wizard->Show();
    return wizard;
}

// Restores the gel before returning, while the window itself goes later. OnClose then finds no
// views and leaves out their redraw.
void CancelSpotDetectionWizard()
{
    SpotDetectionWizardDialog* wizard = SpotDetectionWizardDialog::Current();
    if (wizard == nullptr)
        return;
    // The views go with their window; the wizard must not reach them when
    // its close request runs later.
    wizard->Cancel();
    wizard->views_ = nullptr;
}
