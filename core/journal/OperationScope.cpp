#include "core/journal/OperationScope.h"

#include "core/base/CoreServices.h"
#include "core/base/Log.h"
#include "core/base/ProgressScope.h"
#include "core/database/DatabaseManager.h"
#include "core/journal/JournaledExperiment.h"
#include "core/journal/ObjectInfoRecord.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationJournal.h"
#include "core/journal/StoredChange.h"
#include "core/journal/Workflow.h"

#include <string>
#include <vector>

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

std::string PendingTakeBackNote(int operation, const std::string& typeName)
{
    return "Operation " + std::to_string(operation) + " (" + typeName +
           ") could not be stored and could not be taken back yet either: the database refuses to write. It is "
           "taken back before any other operation begins, at the latest when the database is opened next.";
}

std::string PendingTakeBackRefusal(const DatabaseManager& db)
{
    std::string operations;
    for (const PendingTakeBack& pending : db.PendingDiscards())
        operations += (operations.empty() ? "" : ", ") + std::to_string(pending.operation) + " (" +
                      pending.typeName + ")";
    return "The database still refuses to write: operation " + operations +
           ", which could not be stored, is not taken back yet.\nNo other operation begins before it is; please "
           "try again when the database takes writes again.";
}

namespace {

// Writes the reached step as STEP_COMPLETED under the operation unless
// exactly that is stored; no commit. False when a write failed (reported).
bool WriteStepCompleted(JournaledExperiment& experiment, int operation)
{
    const Workflow& workflow = experiment.GetWorkflow();
    if (workflow.StepCount() == 0)
        return true;
    const int reached = workflow.GetReachedStep().id;
    ExperimentObjectInfo record(experiment);
    const std::vector<ObjectInfoRow> stored = record.ReadValues("STEP_COMPLETED", 1, 0);
    if (stored.size() == 1 && stored.front().number == reached)
        return true;
    return record.DeleteKey(operation, 0, "STEP_COMPLETED") &&
           record.WriteValue(operation, 0, "STEP_COMPLETED", reached, true, nullptr) > 0;
}

}  // namespace

void SaveStepCompleted(JournaledExperiment& experiment, int operation)
{
    // A refusal is reported and fails a batch line.
    if (WriteStepCompleted(experiment, operation))
        (void)ExperimentObjectInfo(experiment).EndChange();  // a refused commit was reported
}

bool StoreReachedStep(JournaledExperiment& experiment, int code)
{
    const Workflow& workflow = experiment.GetWorkflow();
    if (workflow.StepCount() == 0 || experiment.IsReadOnly())
        return true;
    ExperimentObjectInfo record(experiment);
    const std::vector<ObjectInfoRow> stored = record.ReadValues("STEP_COMPLETED", 1, 0);
    if (stored.size() == 1 && stored.front().number == workflow.GetReachedStep().id)
        return true;
    const char* name = OperationCodeName(code);
    StoredChange change(OpenDatabaseOf(experiment), name != nullptr ? name : "", experiment.DatabaseId());
    return change.Begun() && WriteStepCompleted(experiment, change.Operation()) && change.Commit();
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
    // An operation taken back earlier whose own take-back was refused goes
    // first: nothing may build on its rows. The database's listener tells
    // the experiments it belonged to.
    if (db->HasPendingDiscards() && !OperationJournal(*db).DiscardPendingOperations()) {
        // Still refused: no operation begins before it is done.
        if (CoreServices* core = CoreOf(experiment_))
            core->Ask(PendingTakeBackRefusal(*db), true, false);
        operationId_ = -1;
        return false;
    }
    // What is loaded still shows work that is not stored: an operation on it
    // would store rows that build on nothing.
    if (experiment_.NeedsReload()) {
        if (CoreServices* core = CoreOf(experiment_))
            core->Ask(kNotReloadedRefusal, false, false);
        operationId_ = -1;
        return false;
    }
    previousOperationId_ = experiment_.CurrentOperationId();
    previousReachedIndex_ = experiment_.GetWorkflow().ReachedIndex();
    db->HoldWork();
    heldDb_ = db;
    failuresAtBegin_ = db->WorkFailureCount();
    const char* name = OperationCodeName(code);
    typeName_ = name != nullptr ? name : "";
    operationId_ = db->BeginOperation(typeName_, experiment_.DatabaseId());
    if (operationId_ < 1) {
        ReleaseHold();
        return false;
    }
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
    // The step mark goes with the journal row in one commit: the journal row
    // is permanent from here on, so that a failed write of the operation can
    // be rolled back without losing the operation its other rows refer to.
    // A refused commit (reported) took the journal row and the step mark
    // with it: there is nothing to work under or to close.
    if (!WriteStepCompleted(experiment_, operationId_) || !db->Commit()) {
        static_cast<void>(db->Rollback());  // the begin fails either way
        RestoreMemory();
        operationId_ = -1;
        ReleaseHold();
        return false;
    }
    return true;
}

bool OperationScope::End()
{
    if (ended_)
        return closed_;
    ended_ = true;
    if (operationId_ < 1) {
        ReleaseHold();
        return closed_;
    }
    DatabaseManager* db = OpenDatabaseOf(experiment_);
    if (db == nullptr) {
        closed_ = false;
        ReleaseHold();
        return closed_;
    }
    // A refused commit or a failed statement on the way lost rows of the
    // work, or stopped it in the middle; closing the rest would store a part
    // as if it were the whole.
    if (db->WorkFailureCount() != failuresAtBegin_) {
        closed_ = false;
        TakeBack(*db);
        ReleaseHold();
        return closed_;
    }
    OperationJournal journal(*db);
    // An operation that stored nothing (its work found nothing to do) would
    // only stand in the history as a step that did nothing. One that did its
    // work keeps the step it reached (its step mark), even with nothing else
    // to store; one that was stopped (Cancel, a stop request) before its
    // first whole unit reached nothing.
    const bool stopped = !ProgressShouldContinue();
    const OperationJournal::CloseResult closing =
        journal.CloseOperationUnlessEmpty(operationId_, experiment_.DatabaseId(), !stopped);
    if (closing == OperationJournal::CloseResult::Empty && journal.DiscardOperation(operationId_, false)) {
        closed_ = true;
        emptied_ = true;
        RestoreMemory();
        ReleaseHold();
        return closed_;
    }
    // An empty operation whose take-back was refused is closed as any other.
    closed_ = closing == OperationJournal::CloseResult::Closed ||
              (closing == OperationJournal::CloseResult::Empty &&
               journal.CloseOperation(operationId_, experiment_.DatabaseId()));
    if (!closed_)
        TakeBack(*db);
    ReleaseHold();
    return closed_;
}

void OperationScope::TakeBack(DatabaseManager& db)
{
    takenBack_ = true;
    // The refusal that brought the operation here was reported; one that
    // meets the take-back too is only logged, and the take-back is tried
    // again before the next operation begins.
    if (OperationJournal(db).DiscardOperation(operationId_, false)) {
        experiment_.RemoveFilesOfOperation(operationId_);
    } else {
        // Kept where the next start finds it too: the disk may stay full
        // until the program ends.
        std::string error;
        const bool recorded = db.AddPendingDiscard({operationId_, experiment_.DatabaseId(), typeName_}, error);
        LogWarning(PendingTakeBackNote(operationId_, typeName_) +
                   (recorded ? std::string() : "\nIt could not be recorded for the next start either: " + error));
    }
    RestoreMemory();
    // The work changed what is loaded as well; none of that is stored.
    experiment_.NoteStoredStateChanged();
}

bool OperationScope::Discard()
{
    if (ended_ || operationId_ < 1)
        return false;
    DatabaseManager* db = OpenDatabaseOf(experiment_);
    // A refused commit on the way: End takes the operation back, quietly,
    // since the refusal was told.
    if (db != nullptr && db->WorkFailureCount() != failuresAtBegin_) {
        static_cast<void>(End());  // false: the operation is not stored
        return takenBack_;
    }
    if (db == nullptr || !OperationJournal(*db).DiscardOperation(operationId_)) {
        // Kept as it was committed: close it like any other.
        (void)End();  // a refused close was reported as well
        return false;
    }
    ended_ = true;
    closed_ = false;
    RestoreMemory();
    ReleaseHold();
    return true;
}

void OperationScope::RestoreMemory()
{
    if (experiment_.CurrentOperationId() == operationId_)
        experiment_.SetCurrentOperationId(previousOperationId_);
    Workflow& workflow = experiment_.GetWorkflow();
    if (previousReachedIndex_ >= 0 && workflow.ReachedIndex() != previousReachedIndex_) {
        workflow.SetReachedIndex(previousReachedIndex_, false);
        if (CoreServices* core = CoreOf(experiment_))
            core->RefreshStepBar();
    }
}

void OperationScope::ReleaseHold()
{
    if (heldDb_ != nullptr)
        heldDb_->ReleaseWork();
    heldDb_ = nullptr;
}
