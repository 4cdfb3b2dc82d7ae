#pragma once

#include "core/spot/DetailedSpot.h"

#include <wx/dialog.h>

#include <array>
#include <string>

class Gel;
class MarkerSliderCtrl;
class wxCloseEvent;
class wxScrollEvent;
struct Spot;

// What the wizard needs of the gel views that show its gel (the experiment
// window's view set): their wizard mode, in which they draw the spots of
// interest with their numbered arrows and a click adds to the selection, a
// redraw, the status line and the settings page to refresh after OK.
class SpotDetectionWizardViews {
public:
    virtual ~SpotDetectionWizardViews() = default;

    // The gel the wizard works on: the first selected one, or null.
    virtual Gel* SelectedGel() = 0;
    virtual void SetWizardMode(bool on) = 0;
    virtual void RedrawViews() = 0;
    virtual void ShowStatusText(const std::string& /*text*/) {}
    // The stored settings changed under the settings page.
    virtual void RefreshSettings() {}
};

// The "Spot Detection Parameter Wizard": one detection of a gel keeps every
// spot it found, active or not, as a candidate and shows them as the gel's
// spots; the intensity, contrast and radius limits on three sliders are
// applied to the candidates at every move, so spots appear and disappear at
// once. Up to nine spots of interest selected in the views show their own
// values as numbered markers on the sliders. OK stores the three limits and
// detects the gel again as the APPLY_SD_PARAM_WIZ operation; Cancel and the
// close box give the gel its stored spots back.
//
// Modeless; at most one exists (Current()). Limits are in units of the
// noise estimate that the detection reports (1 when it reports none; OK is
// then disabled).
class SpotDetectionWizardDialog : public wxDialog {
public:
    static constexpr int kWindowId = 27636;

    // Builds the dialog and detects the candidates. When the detection fails
    // or is cancelled the gel is restored and the dialog closes itself
    // (IsClosing()).
    SpotDetectionWizardDialog(wxWindow* parent, wxWindowID id, SpotDetectionWizardViews& views, Gel& gel);
    ~SpotDetectionWizardDialog() override;

    // The open wizard, or null.
    static SpotDetectionWizardDialog* Current();

    // The spot selection of a view changed (`spot` on `gel`, extend set); or,
    // without a spot, the selection was cleared (extend set) or a slider's
    // maximum was typed (extend clear): the markers follow. Another gel's
    // spots are ignored.
    void OnSpotSelection(Spot* spot, Gel* gel, bool extend);

    // Restores the gel's stored spots and closes the wizard.
    void Cancel();
    // The gel goes: the wizard closes without touching it again.
    void Abandon();

    Gel& GetGel() { return gel_; }
    const DetailedSpotList& Candidates() const { return candidates_; }
    float NoiseEstimate() const { return noise_; }
    MarkerSliderCtrl& IntensitySlider() { return *intensity_; }
    MarkerSliderCtrl& ContrastSlider() { return *contrast_; }
    MarkerSliderCtrl& RadiusSlider() { return *radius_; }
    // The candidates in the markers' slots (null where a slot is empty), for
    // the views that draw them in the marker colours.
    std::array<const Spot*, 9> SpotsOfInterest() const;
    // True once OK, Cancel or a failed detection asked the dialog to go.
    bool IsClosing() const { return closing_; }

private:
    bool DetectCandidates();
    void AddNote(wxSizer& sizer);
    void OnScroll(wxScrollEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    // Applies the three limits to the candidates and shows their flags on
    // the gel's spots.
    void ApplyLimits();
    void CopyFlagsToGel();
    // The candidate's intensity, contrast and radius on the three sliders.
    void PlaceMarkers(DetailedSpot& candidate, bool extend);
    void ClearMarkers();
    // Hides the wizard and ends it with a close request.
    void Finish();

    // Null once the views went before the wizard (CancelSpotDetectionWizard).
    SpotDetectionWizardViews* views_;
    Gel& gel_;
    DetailedSpotList candidates_;
    float noise_ = 1.0f;
    MarkerSliderCtrl* intensity_ = nullptr;
    MarkerSliderCtrl* contrast_ = nullptr;
    MarkerSliderCtrl* radius_ = nullptr;
    bool noiseKnown_ = true;
    bool closing_ = false;
    bool restored_ = false;

    friend void CancelSpotDetectionWizard();
};

// cmd::kParameterWizard: opens the wizard on the views' selected gel when
// `allowed` (one view and one gel that is not a channel gel of an MFA set),
// does nothing while one is open, and otherwise tells the user where to use
// it.
// The wizard, or null.
SpotDetectionWizardDialog* OpenSpotDetectionWizard(wxWindow* parent, SpotDetectionWizardViews* views, bool allowed);

// Called when the experiment window of the open wizard goes: the gel gets its
// stored spots back.
void CancelSpotDetectionWizard();
