#pragma once

#include <string>

class DatabaseManager;
class JournaledExperiment;

// The refusals of user operations, as the user reads them.
inline constexpr const char* kReadOnlyRefusal = "This operation is not allowed in read-only mode.";
inline constexpr const char* kNotInExperimentRefusal = "This operation is not allowed in this experiment.";
inline constexpr const char* kOtherStepsRefusal = "This operation is available in following steps:";
// An operation asked for before the experiment was read again after a
// change that could not be stored.
inline constexpr const char* kNotReloadedRefusal =
    "The last change could not be stored and was taken back.\nThe experiment is read again from the database "
    "first; please repeat the command then.";

// Whether the user operation `code` may run on the experiment now. When not,
// the user is told why (an information message through the core): the
// experiment is read-only, no step of its work-flow allows the code, or which
// steps do ("This operation is available in following steps:" and a line
// "\n- <title>" per step).
[[nodiscard]] bool CheckOperationAllowed(JournaledExperiment& experiment, int code);

// The refusal CheckOperationAllowed shows, or the empty text when the code
// is allowed.
std::string OperationRefusal(const JournaledExperiment& experiment, int code);

// What the log and a batch protocol say of an operation whose take-back
// the database refused too.
std::string PendingTakeBackNote(int operation, const std::string& typeName);
// The refusal of an operation asked for while such a take-back still waits.
std::string PendingTakeBackRefusal(const DatabaseManager& db);

// Stores the experiment's reached work-flow step as its STEP_COMPLETED value
// under `operation` and commits, unless exactly that value is stored already.
void SaveStepCompleted(JournaledExperiment& experiment, int operation);

// The step a work-flow run reached after a step whose operation stored
// nothing (and so left no operation to store it under): stored under a
// journaled change of its own, named after the step's operation (the
// code's name), unless exactly that step is stored already. False when it
// could not be stored (reported).
[[nodiscard]] bool StoreReachedStep(JournaledExperiment& experiment, int code);

// OperationScope: one running user operation, from its check to its journal
// row's close.
//
// Begin checks the code against the experiment (read-only, work-flow step),
// writes the journal row, makes its id the experiment's current operation and,
// when the user runs an operation of a step before the reached one, makes
// that step the reached one and tells the user interface. End closes the
// journal row with the operation's change counts and commits. A scope that
// was begun ends in its destructor unless End ran, so an early return or an
// exception closes the operation too. Scopes live on the stack of one
// operation method and do not nest.
//
// An operation is stored whole or not at all: when any commit of the
// session was refused while it ran (a full disk), a statement of it failed
// (reported; its later writes were stopped then), or its close failed, End
// takes it back (its journal row, step mark and every row it wrote go, the
// rows it ended are current again) and tells the experiment that what it
// has loaded is no longer what is stored. A take-back the database refuses
// too waits in the database's pending list (and its record for the next
// start); until it is done no operation begins. An operation that stored
// nothing is taken out of the history at its end. While the scope runs, the
// periodic commit leaves the transaction alone.
class OperationScope {
public:
    explicit OperationScope(JournaledExperiment& experiment) : experiment_(experiment) {}
    ~OperationScope();

    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

    // False when the operation is refused (the user was told) or the journal
    // row could not be written (the database layer reported it).
    [[nodiscard]] bool Begin(int code);

    // Closes the journal row with its counts and commits, once; nothing when
    // Begin did not get an operation id. False when the close or its commit
    // failed or a commit was refused while the operation ran (reported): the
    // operation is then taken back, and nothing of its work is stored. Later
    // calls give the first answer.
    [[nodiscard]] bool End();

    // Instead of End, for an operation that did none of its work: the
    // operation is taken back (OperationJournal::DiscardOperation), with the
    // step-completed mark Begin stored, and the experiment's current
    // operation and reached step are again what they were before Begin.
    // False when nothing was begun or the journal refused (reported; the
    // operation then stays, closed as by End). Later End calls answer false.
    [[nodiscard]] bool Discard();

    // 0 before Begin and after a refusal; the journal's answer otherwise.
    int OperationId() const { return operationId_; }
    JournaledExperiment& GetExperiment() const { return experiment_; }

    // Whether End took the operation back (a refused commit, a failed
    // statement or a failed close): nothing of it is stored.
    bool TakenBack() const { return takenBack_; }
    // Whether End found that the operation stored nothing and took it out
    // of the history: its work had nothing to do.
    bool Emptied() const { return emptied_; }

private:
    // The database the scope holds the transaction of, released once.
    void ReleaseHold();
    // Puts back what Begin changed in memory: the current operation and
    // the reached step.
    void RestoreMemory();
    // End's way out for an operation that cannot be stored whole.
    void TakeBack(DatabaseManager& db);

    JournaledExperiment& experiment_;
    DatabaseManager* heldDb_ = nullptr;
    int failuresAtBegin_ = 0;
    std::string typeName_;
    bool takenBack_ = false;
    bool emptied_ = false;
    int operationId_ = 0;
    // What Begin changed in memory, for Discard.
    int previousOperationId_ = 0;
    int previousReachedIndex_ = -1;
    bool ended_ = false;
    bool closed_ = true;
};
