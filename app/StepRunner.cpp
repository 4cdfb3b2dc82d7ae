/*
 * Runs the pending work-flow steps pass by pass and moves the viewed step. Each pass clears the
 * operation id first, so an id found afterwards was set during that pass. A failure or Cancel ends
 * the run.
 */
#include "app/StepRunner.h"

#include "core/journal/Workflow.h"

#include <algorithm>

StepRunResult RunWorkflowSteps(Workflow& workflow, StepOperations& operations)
{
    StepRunResult result;
    // The passes stop one step before the chosen one.
    const int last = workflow.ViewedIndex() - 1;
    // With index 2 reached and index 5 viewed, passes 2, 3 and 4 run, and the last one sets index
    // 5 as reached.
    for (int i = workflow.ReachedIndex(); i <= last; ++i) {
        operations.RepaintBar();
        operations.ClearCurrentOperationId();
        const int stepId = workflow.GetCurrentStep().id;
        const bool ok = operations.RunStep(stepId);
        ++result.passes;

        operations.SetBarBusy(true);
        if (ok) {
            if (i + 1 < workflow.StepCount())
                workflow.SetReachedIndex(i + 1, true);
            if (const int id = operations.CurrentOperationId(); id != 0)
                operations.SaveStepCompleted(id);
            else if (operations.StepRunsOperation(stepId))
                operations.StoreReachedStep(stepId);
        }
        if (operations.StepRunsOperation(stepId))
            operations.RefreshAfterCommand();
        // A cancelled pass is already recorded, so its step stays reached; a failed one skips the
        // yield.
        const bool cancelled = ok && operations.YieldAndCheckCancel();
        operations.SetBarBusy(false);
        if (!ok || cancelled) {
            result.succeeded = false;
            break;
        }
    }
    return result;
}

void MoveViewedStep(Workflow& workflow, int index)
{
    if (workflow.StepCount() == 0)
        return;
    index = std::clamp(index, 0, workflow.StepCount() - 1);
    // The guard ends the loop after StepCount() moves even if the work-flow refuses to go further.
    for (int guard = workflow.StepCount(); guard > 0 && workflow.ViewedIndex() < index; --guard)
        workflow.GoForward();
    for (int guard = workflow.StepCount(); guard > 0 && workflow.ViewedIndex() > index; --guard)
        workflow.GoBack();
}
