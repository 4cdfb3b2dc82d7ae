#pragma once

#include "results/FindSpotDialog.h"

class ExperimentFrame;

// ExperimentFindSpot: the experiment window's side of "Find Spot...": one
// dialog per window, made on first use and kept (hidden or shown) until the
// window closes; the search runs on the window's experiment, its single
// selected gel and its active gel views.
class ExperimentFindSpot : public FindSpotHost {
public:
    explicit ExperimentFindSpot(ExperimentFrame& frame) : frame_(frame) {}

    // Makes the dialog when there is none, updates its calibrated fields
    // and shows it.
    void Show();
    FindSpotDialog* Dialog() const { return dialog_; }

    Experiment* GetExperiment() override;
    Gel* GetSelectedGel() override;
    bool CenterOnSuperSpot(SuperSpot* superSpot, Gel* gel) override;
    SpotChangeListener* GetListener() override;

private:
    ExperimentFrame& frame_;
    FindSpotDialog* dialog_ = nullptr;  // a child of the frame, which destroys it
};
