// The journaled quantification and normalization steps.

#include "core/operation/OperationManager.h"

#include "core/settings/CoreSettings.h"
#include "core/experiment/Experiment.h"
#include "core/spot/SpotDetectionService.h"
#include "core/spot/SpotNormalizationService.h"

bool OperationManager::MfaQuantify(Experiment& experiment)
{
    // The quantification happens when the results are shown; the operation
    // records that the user took the step.
    return RunOperation(experiment, OperationCode::MFA_QUANTIFY, [](int) { return true; });
}

bool OperationManager::NormalizeSpots(Experiment& experiment, bool flag)
{
    return RunOperation(experiment, OperationCode::NORMALIZE_SPOTS, [&](int operation) {
        spotnormalization::NormalizeGelPairWithPrompt(operation, experiment, flag);
        return true;
    });
}

bool OperationManager::NormalizeMfaGels(Experiment& experiment)
{
    return RunOperation(experiment, OperationCode::NORMALIZE_MFA_GELS, [&](int operation) {
        spotnormalization::RunSpotNormalization(operation, experiment);
        return true;
    });
}

int OperationManager::RenormalizeGels(Experiment& experiment, const std::vector<Gel*>& gels)
{
    return RunOperationForId(experiment, OperationCode::APPLY_SD_PARAM_WIZ, [&](int operation) {
        CoreSettings& settings = experiment.Settings();
        settings.EnsureLoaded();
        settings.CommitValue(operation, &settings.Live().NormalizationPoint);
        settings.CommitValue(operation, &settings.Live().PreMatchNormalizationFactor);
        settings.CommitValue(operation, &settings.Live().FinalIntensityLimit);
        for (Gel* gel : gels)
            spotdetection::RenormalizeSpots(operation, *gel);
        return true;
    });
}
