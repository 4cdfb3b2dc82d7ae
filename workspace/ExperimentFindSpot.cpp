/*
 * Answers the find dialog's questions from the frame's state at the time of each call, so a dialog
 * kept open follows later changes of selection or view.
 */
#include "workspace/ExperimentFindSpot.h"

#include "viewer/GelViewSet.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/OverviewPage.h"

void ExperimentFindSpot::Show()
{
    if (dialog_ == nullptr)
        dialog_ = new FindSpotDialog(&frame_, *this);
    // Done on every call, as a kept dialog may show older values.
    dialog_->UpdateCalibratedFields();
    dialog_->Show();
    dialog_->Raise();
}

Experiment* ExperimentFindSpot::GetExperiment() { return &frame_.GetExperiment(); }

Gel* ExperimentFindSpot::GetSelectedGel()
{
    const std::vector<Gel*> gels = frame_.SelectedGels();
    // With several gels selected, none is preferred: two give null, like none.
    return gels.size() == 1 ? gels.front() : nullptr;
}

bool ExperimentFindSpot::CenterOnSuperSpot(SuperSpot* superSpot, Gel* gel)
{
    GelViewSet* viewSet = frame_.GetActiveViewSet();
    if (viewSet == nullptr)
        return false;
    viewSet->CenterOnSuperSpot(superSpot, gel);
    return true;
}

SpotChangeListener* ExperimentFindSpot::GetListener() { return frame_.GetOverviewPage(); }
