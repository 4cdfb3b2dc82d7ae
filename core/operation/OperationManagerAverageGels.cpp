// The journaled creation of the groups' average gels.

#include "core/operation/OperationManager.h"

#include "core/experiment/AverageGel.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/base/ProgressScope.h"

bool OperationManager::CreateAverageGels(Experiment& experiment)
{
    experiment.EnsureLoaded();
    // The operation runs also when no group wants or holds an average gel:
    // it is the step's operation, and the step bar stores the step reached
    // after it under its id. Without it, an experiment taken on to
    // "Analysis" opened again at "Average Gels".
    return RunOperation(experiment, OperationCode::CREATE_AVERAGE_GELS, [&](int operation) {
        SetProgressText("Create Average Gels");
        // Events that reach the windows in the middle of a group would find
        // its average gel half made; Cancel is still seen between groups.
        const YieldBlock noYield;
        for (int i = 0; i < experiment.GetCount(); ++i) {
            CreateAverageGel(*experiment.Item(i), operation);
            YieldForProgress();
            if (!ProgressShouldContinue())
                return false;
        }
        return true;
    });
}
