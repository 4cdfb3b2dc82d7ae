#pragma once

#include <string>

class JournaledExperiment;

// The refusals of user operations, as the user reads them.
inline constexpr const char* kReadOnlyRefusal = "This operation is not allowed in read-only mode.";
inline constexpr const char* kNotInExperimentRefusal = "This operation is not allowed in this experiment.";
inline constexpr const char* kOtherStepsRefusal = "This operation is available in following steps:";

// Whether the user operation `code` may run on the experiment now. When not,
// the user is told why (an information message through the core): the
// experiment is read-only, no step of its work-flow allows the code, or which
// steps do ("This operation is available in following steps:" and a line
// "\n- <title>" per step).
[[nodiscard]] bool CheckOperationAllowed(JournaledExperiment& experiment, int code);

// The refusal CheckOperationAllowed shows, or the empty text when the code
// is allowed.
std::string OperationRefusal(const JournaledExperiment& experiment, int code);

// Stores the experiment's reached work-flow step as its STEP_COMPLETED value
// under `operation` and commits, unless exactly that value is stored already.
void SaveStepCompleted(JournaledExperiment& experiment, int operation);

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
    // failed (reported): the operation's work is then not stored. Later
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

private:
    JournaledExperiment& experiment_;
    int operationId_ = 0;
    // What Begin changed in memory, for Discard.
    int previousOperationId_ = 0;
    int previousReachedIndex_ = -1;
    bool ended_ = false;
    bool closed_ = true;
};
