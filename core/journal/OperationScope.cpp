#include "core/journal/OperationScope.h"

#include "core/base/CoreServices.h"
#include "core/database/DatabaseManager.h"
#include "core/journal/JournaledExperiment.h"
#include "core/journal/ObjectInfoRecord.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationJournal.h"
#include "core/journal/Workflow.h"

namespace {

CoreServices* CoreOf(const JournaledExperiment& experiment)
{
    return experiment.OwnerServices() != nullptr ? experiment.OwnerServices() : GetCoreServices();
}

DatabaseManager* OpenDatabaseOf(const JournaledExperiment& experiment)
{
    DatabaseManager* db = experiment.GetDatabase();
    return db != nullptr && db->IsOpen() ? db : nullptr;
}

}  // namespace

std::string OperationRefusal(const JournaledExperiment& experiment, int code)
{
    if (experiment.IsReadOnly())
        return kReadOnlyRefusal;
    if (OperationCodeName(code) != nullptr && experiment.IsOperationAllowed(code))
        return "";
    std::string steps;
    for (const WorkflowStep& step : experiment.GetWorkflow().Steps()) {
        if (IsOperationCodeAllowedInStep(code, step.id, !experiment.IsBuiltFromOthers()))
            steps += "\n- " + step.title;
    }
    if (steps.empty())
        return kNotInExperimentRefusal;
    return kOtherStepsRefusal + steps;
}

bool CheckOperationAllowed(JournaledExperiment& experiment, int code)
{
    const std::string refusal = OperationRefusal(experiment, code);
    if (refusal.empty())
        return true;
    if (CoreServices* core = CoreOf(experiment))
        core->Ask(refusal, false, false);
    return false;
}

void SaveStepCompleted(JournaledExperiment& experiment, int operation)
{
    const Workflow& workflow = experiment.GetWorkflow();
    if (workflow.StepCount() == 0)
        return;
    const int reached = workflow.GetReachedStep().id;
    ExperimentObjectInfo record(experiment);
    const std::vector<ObjectInfoRow> stored = record.ReadValues("STEP_COMPLETED", 1, 0);
    if (stored.size() == 1 && stored.front().number == reached)
        return;
    // A refusal is reported and fails a batch line.
    static_cast<void>(record.DeleteKey(operation, 0, "STEP_COMPLETED"));
    record.WriteValue(operation, 0, "STEP_COMPLETED", reached, true, nullptr);
    (void)record.EndChange();  // a refused commit was reported
}

OperationScope::~OperationScope()
{
    // Only after an early return or an exception: the failure that left
    // the operation is what its caller answers, and a refused close was
    // reported.
    (void)End();
}

bool OperationScope::Begin(int code)
{
    if (!CheckOperationAllowed(experiment_, code))
        return false;
    DatabaseManager* db = OpenDatabaseOf(experiment_);
    if (db == nullptr) {
        operationId_ = -1;
        return false;
    }
    previousOperationId_ = experiment_.CurrentOperationId();
    previousReachedIndex_ = experiment_.GetWorkflow().ReachedIndex();
    const char* name = OperationCodeName(code);
    operationId_ = db->BeginOperation(name != nullptr ? name : "", experiment_.DatabaseId());
    if (operationId_ < 1)
        return false;
    experiment_.SetCurrentOperationId(operationId_);

    // The user went back and runs an operation of an earlier step: the work
    // of the later steps builds on what this changes, so the experiment is
    // back at this step.
    Workflow& workflow = experiment_.GetWorkflow();
    if (workflow.CurrentIndex() < workflow.ReachedIndex()) {
        workflow.SetReachedIndex(workflow.CurrentIndex(), true);
        if (CoreServices* core = CoreOf(experiment_))
            core->RefreshStepBar();
    }
    SaveStepCompleted(experiment_, operationId_);
    // The journal row is permanent from here on, so that a failed write of
    // the operation can be rolled back without losing the operation its
    // other rows refer to. A refused commit (reported) leaves no journal
    // row to work under or to close.
    if (!db->Commit()) {
        experiment_.SetCurrentOperationId(0);
        operationId_ = -1;
        return false;
    }
    return true;
}

bool OperationScope::End()
{
    if (ended_)
        return closed_;
    ended_ = true;
    if (operationId_ < 1)
        return closed_;
    DatabaseManager* db = OpenDatabaseOf(experiment_);
    closed_ = db != nullptr && OperationJournal(*db).CloseOperation(operationId_, experiment_.DatabaseId());
    return closed_;
}

bool OperationScope::Discard()
{
    if (ended_ || operationId_ < 1)
        return false;
    DatabaseManager* db = OpenDatabaseOf(experiment_);
    if (db == nullptr || !OperationJournal(*db).DiscardOperation(operationId_)) {
        // Kept as it was committed: close it like any other.
        (void)End();  // a refused close was reported as well
        return false;
    }
    ended_ = true;
    closed_ = false;
    if (experiment_.CurrentOperationId() == operationId_)
        experiment_.SetCurrentOperationId(previousOperationId_);
    Workflow& workflow = experiment_.GetWorkflow();
    if (previousReachedIndex_ >= 0 && workflow.ReachedIndex() != previousReachedIndex_) {
        workflow.SetReachedIndex(previousReachedIndex_, false);
        if (CoreServices* core = CoreOf(experiment_))
            core->RefreshStepBar();
    }
    return true;
}
