#pragma once

class Workflow;

// What the step runner needs from the window around it: the operation of a
// work-flow step, and the status dialog's Cancel. The main frame runs the
// real operations; tests script passes, failures and Cancel.
class StepOperations {
public:
    virtual ~StepOperations() = default;

    // Runs the operation of the step with this id (101..111); true on
    // success. Steps without an operation succeed at once.
    virtual bool RunStep(int stepId) = 0;
    // Whether RunStep ran an operation for this id (then the window is
    // refreshed after the pass).
    virtual bool StepRunsOperation(int stepId) const = 0;
    // After a pass: the id of the operation the step began, 0 when none.
    virtual int CurrentOperationId() = 0;
    virtual void ClearCurrentOperationId() = 0;
    // Records that the step of operation `operationId` is completed.
    virtual void SaveStepCompleted(int operationId) = 0;
    // Records the step reached after the step `stepId`, whose operation
    // stored nothing and so left no operation to record it under.
    virtual void StoreReachedStep(int /*stepId*/) {}
    // Repaints after a pass that ran an operation.
    virtual void RefreshAfterCommand() = 0;
    // Yields once to the event loop; true when Cancel was pressed.
    virtual bool YieldAndCheckCancel() = 0;
    // Busy flag of the step bar: the bar keeps the previous texts meanwhile.
    virtual void SetBarBusy(bool busy) = 0;
    virtual void RepaintBar() = 0;
};

// What a run of the step runner did.
struct StepRunResult {
    int passes = 0;        // step operations that were run
    bool succeeded = true; // every pass succeeded and none was cancelled
};

// Takes the experiment from its reached step towards the viewed one, which
// the step bar has just set: each pass runs the operation of the current
// step and, on success, moves the reached and current steps one on. The
// chosen step's own operation is not run. Stops after a failed pass or when
// Cancel was pressed between two passes. The caller checks beforehand that
// the viewed step lies beyond the reached one.
StepRunResult RunWorkflowSteps(Workflow& workflow, StepOperations& operations);

// Moves the viewed step to `index` (clamped to the list) one step at a time,
// so that the current step follows exactly as the work-flow's own moves let
// it: up to the reached step, never beyond.
void MoveViewedStep(Workflow& workflow, int index);
