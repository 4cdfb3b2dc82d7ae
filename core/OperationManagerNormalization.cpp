// The journaled quantification and normalization steps.

#include "core/OperationManager.h"

#include "core/Experiment.h"
#include "core/SpotNormalizationService.h"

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
