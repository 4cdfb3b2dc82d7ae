// The journaled operation of the spot detection wizard: its three limits
// become the experiment's settings and the gel is detected again with them.

#include "core/operation/OperationManager.h"

#include "core/settings/CoreSettings.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationScope.h"
#include "core/spot/SpotDetectionService.h"

int OperationManager::ApplySpotDetectionWizard(Gel& gel)
{
    Experiment* experiment = gel.GetExperiment();
    if (experiment == nullptr)
        return -1;
    OperationScope scope(*experiment);
    if (!scope.Begin(OperationCode::APPLY_SD_PARAM_WIZ))
        return -1;
    const int operation = scope.OperationId();

    CoreSettings& settings = experiment->Settings();
    settings.EnsureLoaded();
    if (!settings.CommitValue(operation, &settings.Live().IntensityLimit) ||
        !settings.CommitValue(operation, &settings.Live().ContrastLimit) ||
        !settings.CommitValue(operation, &settings.Live().RadiusLimit))
        return -1;  // the user was told; the gel keeps its spots

    // The gel's old spots, their superspot links and its matches end with
    // this operation; the detection then sees a gel without spots.
    gel.DetachFromExperiment();
    if (DatabaseManager* db = experiment->GetOpenDatabase(); db != nullptr && gel.DatabaseId() > 0)
        ExperimentStore(*db).DeleteGelData(operation, gel.GetExperimentId(), gel.DatabaseId());
    const bool detected = spotdetection::DetectSpotsOnGels(operation, gel);
    experiment->GetMatchMatrix().InvalidateMatchesOfGel(operation, &gel, true);
    if (!detected || !scope.End())
        return -1;
    return operation;
}
