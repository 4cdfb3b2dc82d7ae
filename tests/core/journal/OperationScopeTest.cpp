// User operations on both engines: the refusals and their texts, the journal
// row, the work-flow moved back to an earlier step, the stored step, and the
// close that happens on every way out of a scope.
#include "core/experiment/Experiment.h"
#include "core/journal/ObjectInfoRecord.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationScope.h"
#include "core/operation/OperationManager.h"
#include "tests/core/journal/JournalTestFixture.h"

#include <stdexcept>
#include <string>

namespace {

// The tests put an experiment at a work-flow step, begin an operation by its code and check what
// the scope did to four places: the journal tables, the work-flow, the experiment's current
// operation id and the messages asked of the core. Begin either refuses with one message and
// writes nothing, or adds the journal row and stores the reached step. After that the operation
// ends through End, through Discard or by leaving the scope. The experiment outlives the scope, so
// its work-flow and current id can still be checked afterwards.
class OperationScopeTest : public JournalFixture {
protected:
    int OperationRows() { return Count("SELECT COUNT(*) FROM tqt_operations"); }

    // The one message the core was asked to show, or "<none>".
    std::string TheMessage()
    {
        if (core_.askCalls.empty())
            return "<none>";
        // More than one message is reported as a failure, but the first is still returned, so that
        // the caller's comparison runs too.
        EXPECT_EQ(core_.askCalls.size(), 1u);
        EXPECT_FALSE(core_.askCalls[0].warning);
        EXPECT_FALSE(core_.askCalls[0].question);
        return core_.askCalls[0].text;
    }

    // Stores one spot under the scope's operation and leaves the way `how`
    // says.
    void WorkThenLeave(Experiment& experiment, const std::string& how)
    {
        // Local to this function, so the scope's destructor runs at the return and also while an
        // exception unwinds, before the caller looks at the database.
        OperationScope scope(experiment);
        if (!scope.Begin(OperationCode::DETECT_SPOTS))
            return;
        const char record[] = {0};
        ASSERT_TRUE(Db().ExecuteBound("INSERT INTO tqt_spots (valid_from, exper_id, gel_id, id, actv, x, y, r, intn, flags, data) "
                          "VALUES (?, ?, 1, 1, 1, 0, 0, 0, 0, 0, ?)",
                          {SqlParam::Int(scope.OperationId()), SqlParam::Int(experiment.DatabaseId()),
                           SqlParam::Blob(record, 1)}));
        // Thrown after the insert, so that the close has a row to count. For "early return"
        // neither branch applies and the function simply ends without calling End.
        if (how == "exception")
            throw std::runtime_error("work failed");
        if (how == "end") {
            EXPECT_TRUE(scope.End());
        }
    }

    // Runs an operation of step 104, then goes back to step 102 (current and
    // viewed); the operation's id, 0 when a step of that failed.
    int ReachStep104AndGoBackTo102(Experiment& experiment)
    {
        Workflow& flow = experiment.GetWorkflow();
        // Sets both the viewed and the reached step to 104; the operation begun next stores 104
        // under its own id.
        flow.SetStepById(104);
        OperationScope scope(experiment);
        if (!scope.Begin(OperationCode::PAIRMATCH_GELS) || !scope.End())
            return 0;
        // Going back moves the viewed step only; 104 remains the reached one. The last line checks
        // that two moves really arrive at 102 instead of relying on how the steps are numbered.
        flow.GoBack();
        flow.GoBack();
        return flow.GetCurrentStep().id == 102 ? scope.OperationId() : 0;
    }

    // Gives each stored step as "step@operation", for example "104@7", so one comparison covers
    // both the step and the operation that wrote it. The operation is looked up in the table by
    // the row's id.
    std::vector<std::string> StoredSteps(Experiment& experiment)
    {
        std::vector<std::string> steps;
        for (const ObjectInfoRow& row : ExperimentObjectInfo(experiment).ReadValues("STEP_COMPLETED", 1, 0))
            steps.push_back(std::to_string(static_cast<int>(row.number)) + "@" +
                            Column("SELECT valid_from FROM tqt_object_info WHERE id = ?", {SqlParam::Int(row.id)})[0]);
        return steps;
    }
};

TEST_P(OperationScopeTest, RefusalsExplainThemselvesAndWriteNoJournalRow)
{
    // One refusal: the step to stand at, the kind of experiment, the code asked for and the exact
    // text expected.
    struct Row {
        const char* name;
        int step;
        bool fromOthers;
        bool mfa;
        bool readOnly;
        int code;
        std::string message;
    };
    // The two MFA rows ask for the same code at the same step 105 and differ only in the kind of
    // experiment. A code that belongs to no step of the work-flow gets the general refusal; one
    // that has steps gets them listed by name.
    const Row rows[] = {
        {"detection asked in pair matching", 104, false, false, false, OperationCode::DETECT_SPOTS,
         "This operation is available in following steps:\n- Spot Detection"},
        {"a crop polygon edit lists three steps", 107, false, false, false, OperationCode::MODIFY_CROP_POLYGON,
         "This operation is available in following steps:\n- Experiment Building\n- Spot Detection\n- Spot Editing"},
        {"MFA quantification has no step in a standard experiment", 105, false, false, false,
         OperationCode::MFA_QUANTIFY, "This operation is not allowed in this experiment."},
        {"MFA quantification in an MFA experiment names its step", 105, false, true, false,
         OperationCode::MFA_QUANTIFY, "This operation is available in following steps:\n- MFA Quantification"},
        {"a code without a name", 101, false, false, false, 12406, "This operation is not allowed in this experiment."},
        {"creating a group in an experiment built from others", 101, true, false, false, OperationCode::CREATE_GROUP,
         "This operation is not allowed in this experiment."},
        {"read-only refuses everything", 101, false, false, true, OperationCode::ADD_GROUP,
         "This operation is not allowed in read-only mode."},
        {"read-only refuses the settings operations too", 101, false, false, true, OperationCode::CHANGE_CORE_PARAM,
         "This operation is not allowed in read-only mode."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // TheMessage expects a single message, so those of the row before must go first.
        core_.askCalls.clear();
        Experiment& experiment = NewStoredExperiment();
        experiment.SetBuiltFromOthers(row.fromOthers);
        experiment.SetMfaMode(row.mfa);
        // The steps are rebuilt before SetStepById, so that the id is looked up in the list the
        // experiment will really use.
        if (row.fromOthers)
            experiment.GetWorkflow().BuildFromOthersSteps();
        else if (row.mfa)
            experiment.GetWorkflow().BuildMfaSteps();
        // Stops the test when a row names a step its work-flow lacks; otherwise the refusal would
        // be checked from some other step.
        ASSERT_LT(experiment.GetWorkflow().SetStepById(row.step), experiment.GetWorkflow().StepCount());
        experiment.SetReadOnly(row.readOnly);
        const int before = OperationRows();
        {
            // The block makes the scope's destructor run before the checks below: leaving a
            // refused scope must not write or close anything either.
            OperationScope scope(experiment);
            EXPECT_FALSE(scope.Begin(row.code));
            EXPECT_EQ(scope.OperationId(), 0);
        }
        EXPECT_EQ(TheMessage(), row.message);
        EXPECT_EQ(OperationRows(), before);
        EXPECT_EQ(experiment.CurrentOperationId(), 0);
    }
}

TEST_P(OperationScopeTest, AHistoryStateMakesEveryExperimentReadOnly)
{
    // Stored before the switch to history mode, which refuses to begin operations.
    Experiment& experiment = NewStoredExperiment();
    Db().SetHistoryOperation(1);
    OperationScope scope(experiment);
    // The experiment itself was never set read-only, and a new experiment otherwise allows this
    // code, so the refusal comes from the history mode alone.
    EXPECT_FALSE(scope.Begin(OperationCode::CHANGE_CORE_PARAM));
    EXPECT_EQ(TheMessage(), "This operation is not allowed in read-only mode.");
    Db().SetHistoryOperation(0);
}

TEST_P(OperationScopeTest, AnAllowedOperationIsJournaledAndBecomesTheCurrentOne)
{
    Experiment& experiment = NewStoredExperiment();
    experiment.GetWorkflow().SetStepById(102);
    // Kept outside the block, because the journal is queried after the scope has closed the
    // operation.
    int op = 0;
    {
        OperationScope scope(experiment);
        ASSERT_TRUE(scope.Begin(OperationCode::DETECT_SPOTS));
        op = scope.OperationId();
        EXPECT_GT(op, 0);
        EXPECT_EQ(experiment.CurrentOperationId(), op);
    }
    EXPECT_EQ(TheMessage(), "<none>");
    EXPECT_EQ(Column("SELECT oper_type FROM tqt_operations WHERE id = ?", {SqlParam::Int(op)}),
              std::vector<std::string>{"DETECT_SPOTS"});
    EXPECT_EQ(Column("SELECT exper_id FROM tqt_operations WHERE id = ?", {SqlParam::Int(op)}),
              std::vector<std::string>{std::to_string(experiment.DatabaseId())});
    // Begin stored the step by itself; the test made no call for it.
    EXPECT_EQ(StoredSteps(experiment), std::vector<std::string>{"102@" + std::to_string(op)});
    // The reached step did not move back, so there is nothing to redraw. Compare the next test,
    // where it does move and the count is 1.
    EXPECT_EQ(core_.stepBarRefreshes, 0);
    // The scope keeps the id after it ended; the experiment too.
    EXPECT_EQ(experiment.CurrentOperationId(), op);
}

TEST_P(OperationScopeTest, AnOperationOfAnEarlierStepMakesThatStepTheReachedOne)
{
    Experiment& experiment = NewStoredExperiment();
    Workflow& flow = experiment.GetWorkflow();
    // Leaves the experiment viewing step 102 with 104 reached and stored.
    ASSERT_GT(ReachStep104AndGoBackTo102(experiment), 0);
    int op = 0;
    {
        OperationScope scope(experiment);
        ASSERT_TRUE(scope.Begin(OperationCode::DETECT_SPOTS));
        op = scope.OperationId();
    }
    // Detection belongs to step 102, so beginning it takes the reached step back from 104 to 102,
    // in memory and, as checked below, in the store, where 102 replaces 104.
    EXPECT_EQ(flow.GetReachedStep().id, 102);
    EXPECT_EQ(flow.GetCurrentStep().id, 102);
    EXPECT_EQ(core_.stepBarRefreshes, 1);
    EXPECT_EQ(StoredSteps(experiment), std::vector<std::string>{"102@" + std::to_string(op)});
}

// An operation of an earlier step that did none of its work is taken back:
// the experiment is at the step it had reached before, in memory and in
// the store, its current operation is the one before, and the journal has
// no row of it.
TEST_P(OperationScopeTest, ADiscardedOperationOfAnEarlierStepLeavesTheReachedStepAsItWas)
{
    Experiment& experiment = NewStoredExperiment();
    Workflow& flow = experiment.GetWorkflow();
    // The operation that stored step 104. Its id is what the experiment and the stored step must
    // show again after the discard.
    const int first = ReachStep104AndGoBackTo102(experiment);
    ASSERT_GT(first, 0);
    int op = 0;
    {
        OperationScope scope(experiment);
        ASSERT_TRUE(scope.Begin(OperationCode::DETECT_SPOTS));
        op = scope.OperationId();
        // Makes sure Begin did move the reached step back; without that the check for 104 after
        // the discard would prove nothing.
        ASSERT_EQ(flow.GetReachedStep().id, 102);
        EXPECT_TRUE(scope.Discard());
        // After a discard End answers false, whereas a second End after a normal one answers true.
        EXPECT_FALSE(scope.End()) << "nothing is left to close";
    }
    EXPECT_EQ(flow.GetReachedStep().id, 104);
    // One refresh when Begin moved the step back to 102 and one when the discard put it back to
    // 104.
    EXPECT_EQ(core_.stepBarRefreshes, 2);
    EXPECT_EQ(experiment.CurrentOperationId(), first);
    // The old version is current again, not written anew: it still carries the id of the first
    // operation.
    EXPECT_EQ(StoredSteps(experiment), std::vector<std::string>{"104@" + std::to_string(first)});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations WHERE id = ?", {SqlParam::Int(op)}), 0);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(OperationScopeTest, TheSameReachedStepIsStoredOnlyOnce)
{
    Experiment& experiment = NewStoredExperiment();
    experiment.GetWorkflow().SetStepById(104);
    int firstOp = 0;
    // Two operations at the same reached step, each closed by its scope. The second must find 104
    // already stored and leave it alone.
    for (int i = 0; i < 2; ++i) {
        OperationScope scope(experiment);
        ASSERT_TRUE(scope.Begin(OperationCode::CLEAR_MATRIX));
        if (i == 0)
            firstOp = scope.OperationId();
    }
    EXPECT_EQ(StoredSteps(experiment), std::vector<std::string>{"104@" + std::to_string(firstOp)});
    // Counts versions whether current or ended, so it would also catch a second operation that
    // ended the value and wrote the same one again.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'STEP_COMPLETED'"), 1);
}

TEST_P(OperationScopeTest, EveryWayOutOfAScopeClosesTheOperationWithItsCounts)
{
    for (const std::string how : {"end", "early return", "exception"}) {
        SCOPED_TRACE(how);
        Experiment& experiment = NewStoredExperiment();
        // Gives the spot its gel 1. It is begun outside a scope and committed apart, so it is no
        // part of the operation whose counts are checked.
        const int op = Begin("ADD_GEL", experiment.DatabaseId());
        ASSERT_TRUE(Db().ExecuteBound("INSERT INTO tqt_gels (valid_from, exper_id, id) VALUES (?, ?, 1)",
                                      {SqlParam::Int(op), SqlParam::Int(experiment.DatabaseId())}));
        EXPECT_TRUE(Db().Commit());
        experiment.GetWorkflow().SetStepById(102);
        try {
            // The exception serves only to leave the scope by unwinding, which is why the handler
            // does nothing with it.
            WorkThenLeave(experiment, how);
        } catch (const std::runtime_error&) {
        }
        // The scope is gone by now, but the experiment keeps its operation's id. An id above the
        // gel's shows that Begin was not refused.
        const int scopeOp = experiment.CurrentOperationId();
        ASSERT_GT(scopeOp, op);
        // Closed and committed: the counts are there and survive a rollback.
        ASSERT_TRUE(Db().Rollback());
        EXPECT_EQ(Column("SELECT value_int FROM tqt_object_info WHERE object_type = 'OPERATION' AND object_id = ? "
                         "AND info_type = 'INS_SPOTS'",
                         {SqlParam::Int(scopeOp)}),
                  std::vector<std::string>{"1"});
    }
}

// The close's commit is where a journaled operation's rows are written; a
// full disk that refuses it leaves the operation undone: it answers false,
// the user sees the database error, and neither its work nor its counts are
// stored (no later commit brings them in).
TEST_P(OperationScopeTest, ARefusedCommitOfTheCloseFailsTheOperationAndStoresNoneOfItsWork)
{
    // Done before the experiment is stored, so that everything after it runs on the connection
    // that can be made to fail.
    fakeodbc::Script& faults = ReopenWithFaults();
    Experiment& experiment = NewStoredExperiment();
    experiment.GetWorkflow().SetStepById(102);
    // Leaves only the errors of the close to be counted below.
    ui_.errors.clear();
    // Tied to the spot insert, so the commits made before the work still go through and the first
    // one after it fails.
    faults.FailCommitAfter("INSERT INTO tqt_spots");
    int operation = 0;
    // The work itself succeeds and returns true, so the false that RunOperation answers can only
    // come from the close.
    const bool done = OperationManager::RunOperation(experiment, OperationCode::DETECT_SPOTS, [&](int op) {
        operation = op;
        const char record[] = {0};
        return Db().ExecuteBound("INSERT INTO tqt_spots (valid_from, exper_id, gel_id, id, actv, x, y, r, intn, "
                                 "flags, data) VALUES (?, ?, 1, 1, 1, 0, 0, 0, 0, 0, ?)",
                                 {SqlParam::Int(op), SqlParam::Int(experiment.DatabaseId()), SqlParam::Blob(record, 1)});
    });
    EXPECT_FALSE(done);
    // Shows that the work was really run and the operation not refused at the start.
    ASSERT_GT(operation, 0);
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_NE(ui_.errors[0].details.find("database or disk is full"), std::string::npos) << ui_.errors[0].details;
    EXPECT_NE(ui_.errors[0].details.find("COMMIT"), std::string::npos) << ui_.errors[0].details;
    // This commit goes through. Had the failed close left its rows pending in the transaction,
    // they would be stored now and the two counts below would not be 0.
    EXPECT_TRUE(Db().Commit());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_spots"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'OPERATION' AND object_id = ?",
                    {SqlParam::Int(operation)}),
              0);
}

TEST_P(OperationScopeTest, EndingTwiceClosesOnce)
{
    Experiment& experiment = NewStoredExperiment();
    OperationScope scope(experiment);
    ASSERT_TRUE(scope.Begin(OperationCode::CHANGE_CORE_PARAM));
    EXPECT_TRUE(scope.End());
    // The second call repeats the answer without closing again, and the destructor afterwards has
    // nothing left to do. A caller may therefore End early and still leave the scope normally.
    EXPECT_TRUE(scope.End());
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(OperationScopeTest, AllOperationsAllowedLetsABatchRunAnyNamedCode)
{
    Experiment& experiment = NewStoredExperiment();
    experiment.SetAllOperationsAllowed(true);
    EXPECT_TRUE(experiment.IsOperationAllowed(OperationCode::NORMALIZE_SPOTS));
    {
        OperationScope unnamed(experiment);
        // The permission lifts the tie to a step, not the need for a name: a code without one is
        // refused as before.
        EXPECT_FALSE(unnamed.Begin(12406));
    }
    OperationScope scope(experiment);
    EXPECT_TRUE(scope.Begin(OperationCode::NORMALIZE_SPOTS));
    // Read-only outranks the permission for all operations, and it takes effect at once, even
    // while a scope begun earlier is still open.
    experiment.SetReadOnly(true);
    EXPECT_FALSE(experiment.IsOperationAllowed(OperationCode::NORMALIZE_SPOTS));
}

TQ_INSTANTIATE_ENGINES(OperationScopeTest);

}  // namespace
