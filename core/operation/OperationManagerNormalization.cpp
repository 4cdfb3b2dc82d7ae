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
        return spotnormalization::NormalizeGelPairWithPrompt(operation, experiment, flag);
    });
}

bool OperationManager::NormalizeMfaGels(Experiment& experiment)
{
    return RunOperation(experiment, OperationCode::NORMALIZE_MFA_GELS, [&](int operation) {
        return spotnormalization::RunSpotNormalization(operation, experiment);
    });
}

int OperationManager::RenormalizeGels(Experiment& experiment, const std::vector<Gel*>& gels)
{
    return RunOperationForId(experiment, OperationCode::APPLY_SD_PARAM_WIZ, [&](int operation) {
        CoreSettings& settings = experiment.Settings();
        settings.EnsureLoaded();
        bool stored = settings.CommitValue(operation, &settings.Live().NormalizationPoint);
        stored = settings.CommitValue(operation, &settings.Live().PreMatchNormalizationFactor) && stored;
        stored = settings.CommitValue(operation, &settings.Live().FinalIntensityLimit) && stored;
        for (Gel* gel : gels) {
            // A gel without spots has no factor to renormalize: nothing failed.
            if (!spotdetection::RenormalizeSpots(operation, *gel) && gel->HasSpots())
                stored = false;
        }
        return stored;
    });
}
