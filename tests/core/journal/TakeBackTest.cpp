// What a failure leaves behind, on both engines: held work stops at its
// first failure and tells it once; a change outside the user operations is
// stored whole or not at all, its journal row included; a take-back that the
// database refuses until the program ends is done by the next start before
// anything else, and never adopted as work that was cut off; an operation
// that stored nothing leaves no journal row.
#include "core/database/PendingTakeBackRecord.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationJournal.h"
#include "core/journal/OperationScope.h"
#include "core/journal/StoredChange.h"
#include "core/operation/OperationManager.h"
#include "core/base/ProgressScope.h"
#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const odbc::Diagnostic kFull{"HY000", 13, "database or disk is full"};

// The record folder of pending take-backs for the life of a test.
class RecordFolder {
public:
    RecordFolder() { PendingTakeBackRecord::SetFolder(folder_.Path()); }
    ~RecordFolder() { PendingTakeBackRecord::SetFolder({}); }
    RecordFolder(const RecordFolder&) = delete;
    RecordFolder& operator=(const RecordFolder&) = delete;

    // The record files it holds.
    std::vector<std::filesystem::path> Records() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
            files.push_back(entry.path());
        return files;
    }

private:
    testenv::TempDir folder_;
};

class TakeBackTest : public ExperimentFixture {
protected:
    // One top-level value of the experiment under the operation.
    bool Mark(int operation, int experimentId, const std::string& key)
    {
        return Store().InsertObjectInfo(operation, 0, experimentId, "EXPERIMENT", 0, key, 1, nullptr, true) > 0;
    }

    // Only what is committed counts: the open transaction goes first.
    int Stored(const std::string& sql, const SqlParams& params = {})
    {
        EXPECT_TRUE(Db().Rollback());
        return Count(sql, params);
    }
    int StoredValues(const std::string& key)
    {
        return Stored("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = ?", {SqlParam::Text(key)});
    }
    int JournalRows(int operation)
    {
        return Stored("SELECT COUNT(*) FROM tqt_operations WHERE id = ?", {SqlParam::Int(operation)});
    }
    int OperationsOf(int experimentId, const std::string& type)
    {
        return Stored("SELECT COUNT(*) FROM tqt_operations WHERE exper_id = ? AND oper_type = ?",
                      {SqlParam::Int(experimentId), SqlParam::Text(type)});
    }
    int SpotRowsOf(int operation)
    {
        return Stored("SELECT COUNT(*) FROM tqt_spots WHERE valid_from = ?", {SqlParam::Int(operation)});
    }

    bool InsertSpot(int operation, const Gel& gel)
    {
        const char record[] = {0};
        return Db().ExecuteBound("INSERT INTO tqt_spots (valid_from, exper_id, gel_id, id, actv, x, y, r, intn, "
                                 "flags, data) VALUES (?, ?, ?, 1, 1, 0, 0, 0, 0, 0, ?)",
                                 {SqlParam::Int(operation), SqlParam::Int(gel.GetExperimentId()),
                                  SqlParam::Int(gel.DatabaseId()), SqlParam::Blob(record, 1)});
    }

    // A detection whose commit is refused and whose take-back is refused
    // `takeBackRefusals` times after that; its id.
    int RefusedDetection(Experiment& experiment, fakeodbc::Script& faults, int takeBackRefusals)
    {
        GelGroup& group = *experiment.Item(0);
        experiment.GetWorkflow().SetStepById(102);
        int operation = 0;
        EXPECT_FALSE(OperationManager::RunOperation(experiment, OperationCode::DETECT_SPOTS, [&](int op) {
            operation = op;
            if (!InsertSpot(op, *group.Item(0)) || !Db().Commit())
                return false;
            faults.FailCommitEndingTransaction(1);
            RefuseTakeBacks(faults, takeBackRefusals);
            return InsertSpot(op, *group.Item(1)) && Db().Commit();
        }));
        return operation;
    }

    // The next value written is refused, however the engine sends it (the
    // embedded engine tries an insert a second way when its first one fails).
    static void RefuseNextValue(fakeodbc::Script& faults)
    {
        // A fault that fired passes its turn to the next one.
        faults.FailNth("INSERT INTO tqt_object_info", 1, kFull);
        faults.FailNth("INSERT INTO tqt_object_info", 1, kFull);
    }

    // The next `count` take-backs meet a full disk at their commit.
    static void RefuseTakeBacks(fakeodbc::Script& faults, int count)
    {
        faults.FailCommitsOfTransactionsWith("DELETE FROM tqt_operations", count);
    }

    // The next start of the program on the same database: a new manager,
    // opened as the program opens it, with the experiments of the run gone.
    void Restart()
    {
        core_.Experiments().Clear();
        core_.SetDatabase(nullptr);
        ASSERT_TRUE(core_.OpenDatabase(true));
        ASSERT_TRUE(Db().IsOpen());
    }
};

// After the first failure of held work (a statement the database refused,
// or a refused commit in the middle of it), nothing more of it reaches the
// database and nothing of it is committed, whatever the work goes on to do;
// the user hears of the first failure only.
TEST_P(TakeBackTest, HeldWorkStopsAtItsFirstFailureAndTellsItOnce)
{
    fakeodbc::Script& faults = ReopenWithFaults();
    const int experimentId = InsertExperimentRow();
    ASSERT_TRUE(Db().Commit());
    struct Row {
        const char* name;
        std::function<void(fakeodbc::Script&)> arm;
        bool commitInBetween;  // the failure is the commit's, after the first value
    };
    const Row rows[] = {
        {"a statement refused", [](fakeodbc::Script& s) { RefuseNextValue(s); }, false},
        {"a commit refused after the engine ended the transaction",
         [](fakeodbc::Script& s) { s.FailCommitEndingTransaction(1); }, true},
        {"a commit refused in the middle", [](fakeodbc::Script& s) { s.FailCommit(1); }, true},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string suffix = std::to_string(++number);
        ui_.errors.clear();
        const int failures = Db().WorkFailureCount();
        {
            const DatabaseManager::WorkHold hold(&Db());
            const int operation = Begin("MD_KEY_CREATION", experimentId);
            ASSERT_TRUE(Mark(operation, experimentId, "FIRST" + suffix));
            row.arm(faults);
            if (row.commitInBetween) {
                EXPECT_FALSE(Db().Commit());
            } else {
                EXPECT_FALSE(Mark(operation, experimentId, "SECOND" + suffix));
                faults.faults.clear();
            }
            EXPECT_TRUE(Db().WritesStopped());
            EXPECT_EQ(Db().WorkFailureCount(), failures + 1);
            // The work goes on as if nothing had happened.
            EXPECT_FALSE(Mark(operation, experimentId, "THIRD" + suffix));
            EXPECT_FALSE(Db().Commit());
            EXPECT_FALSE(Mark(operation, experimentId, "FOURTH" + suffix));
        }
        EXPECT_FALSE(Db().WritesStopped()) << "the end of the hold lifts the stop";
        EXPECT_EQ(ui_.errors.size(), 1u) << "one failure, one message";
        for (const char* key : {"FIRST", "THIRD", "FOURTH"})
            EXPECT_EQ(StoredValues(key + suffix), 0) << key;
        // The next work stores whole.
        {
            const DatabaseManager::WorkHold hold(&Db());
            ASSERT_TRUE(Mark(Begin("MD_KEY_CREATION", experimentId), experimentId, "NEXT" + suffix));
            EXPECT_TRUE(Db().Commit()) << Db().ErrorDetails();
        }
        EXPECT_EQ(StoredValues("NEXT" + suffix), 1);
    }
}

// A change outside the user operations stores its journal row and its rows
// together or not at all: a refused statement, a refused commit, or an end
// without Commit leave neither. A change inside running work belongs to it.
TEST_P(TakeBackTest, AStoredChangeIsStoredWholeOrNotAtAll)
{
    fakeodbc::Script& faults = ReopenWithFaults();
    const int experimentId = InsertExperimentRow();
    ASSERT_TRUE(Db().Commit());
    enum class Way { Clean, StatementRefused, CommitRefused, NoCommit };
    struct Row {
        const char* name;
        Way way;
        bool stored;
        std::size_t messages;
    };
    const Row rows[] = {
        {"clean", Way::Clean, true, 0},
        {"the second value refused", Way::StatementRefused, false, 1},
        {"the commit refused", Way::CommitRefused, false, 1},
        {"ended without its commit", Way::NoCommit, false, 0},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string suffix = std::to_string(++number);
        ui_.errors.clear();
        int operation = 0;
        bool committed = false;
        {
            StoredChange change(&Db(), "MODIFY_EXPER_ANNOT", experimentId);
            ASSERT_TRUE(change.Begun());
            operation = change.Operation();
            ASSERT_TRUE(Mark(operation, experimentId, "ONE" + suffix));
            if (row.way == Way::StatementRefused)
                RefuseNextValue(faults);
            if (row.way == Way::CommitRefused)
                faults.FailCommit(1);
            static_cast<void>(Mark(operation, experimentId, "TWO" + suffix));
            faults.faults.clear();
            if (row.way != Way::NoCommit)
                committed = change.Commit();
        }
        faults.commitFaults.clear();
        EXPECT_EQ(committed, row.stored);
        EXPECT_EQ(ui_.errors.size(), row.messages);
        EXPECT_EQ(StoredValues("ONE" + suffix), row.stored ? 1 : 0);
        EXPECT_EQ(JournalRows(operation), row.stored ? 1 : 0) << "the journal row goes with the change";
        EXPECT_FALSE(Db().WorkHeld());
    }

    // Inside a user operation the change is the operation's: it commits
    // nothing itself, and its failure takes the operation back.
    Experiment& experiment = Create("inside");
    experiment.GetWorkflow().SetStepById(101);
    ui_.errors.clear();
    int outer = 0;
    int inner = 0;
    EXPECT_FALSE(OperationManager::RunOperation(experiment, OperationCode::CREATE_GROUP, [&](int op) {
        outer = op;
        StoredChange change(&Db(), "MODIFY_GROUP_NAME", experiment.DatabaseId());
        inner = change.Operation();
        RefuseNextValue(faults);
        static_cast<void>(Mark(inner, experiment.DatabaseId(), "INNER"));
        return change.Commit();
    }));
    faults.faults.clear();
    EXPECT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(JournalRows(outer), 0);
    EXPECT_EQ(JournalRows(inner), 0);
}

// A group name the database refuses (longer than its column) is not
// stored, and the group keeps its old name in memory as in the database;
// the next start reads the old name. The same for its annotation.
TEST_P(TakeBackTest, AGroupAttributeTheDatabaseRefusesKeepsTheOldValue)
{
    Experiment& experiment = Create("refused name");
    GelGroup& group = GroupWithGels(experiment, 1);
    ASSERT_TRUE(group.SetName("Group 1", true));
    const int experimentId = experiment.DatabaseId();
    const int groupId = group.Id();
    const int changesBefore = OperationsOf(experimentId, "MODIFY_GROUP_NAME");
    ui_.errors.clear();

    struct Row {
        const char* name;
        std::function<bool()> change;
        std::function<std::string()> read;
        const char* key;
        std::string before;
    };
    const std::string tooLong(4010, 'n');
    const std::string annotationBefore = group.Annotation();
    const Row rows[] = {
        {"the name", [&] { return group.SetName(tooLong, true); }, [&] { return group.Name(); }, "NAME", "Group 1"},
        {"the annotation", [&] { return group.SetAnnotation(tooLong); }, [&] { return group.Annotation(); }, "ANNOT",
         annotationBefore},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ui_.errors.clear();
        EXPECT_FALSE(row.change());
        EXPECT_EQ(ui_.errors.size(), 1u);
        EXPECT_EQ(row.read(), row.before) << "in memory";
        const std::vector<std::string> stored = Values(experimentId, "GEL_GROUP", groupId, row.key);
        if (row.before.empty()) {
            EXPECT_TRUE(stored.empty() || stored == std::vector<std::string>{""} ||
                        stored == std::vector<std::string>{"<null>"});
        } else {
            EXPECT_EQ(stored, std::vector<std::string>{row.before}) << "in the database";
        }
    }
    EXPECT_EQ(OperationsOf(experimentId, "MODIFY_GROUP_NAME"), changesBefore) << "no journal row of the refusal";

    Restart();
    Experiment* reopened = core_.OpenExperiment(experimentId);
    ASSERT_NE(reopened, nullptr);
    reopened->EnsureLoaded();
    ASSERT_EQ(reopened->GetCount(), 1);
    reopened->Item(0)->EnsureLoaded();
    EXPECT_EQ(reopened->Item(0)->Name(), "Group 1");
    // The next rename is stored as usual.
    EXPECT_TRUE(reopened->Item(0)->SetName("Control", true));
    EXPECT_EQ(Values(experimentId, "GEL_GROUP", groupId, "NAME"), std::vector<std::string>{"Control"});
}

// The database refuses every write until the program ends: the take-back of
// the refused operation is recorded beside the settings. The next start,
// with room again, takes it back before anything else: the operation is gone
// and nothing of it is adopted as work that was cut off. A start whose
// database still refuses leaves it waiting, and an open then neither adopts
// it nor builds on what it shows.
TEST_P(TakeBackTest, ATakeBackRefusedUntilTheRunEndsIsDoneByTheNextStart)
{
    const RecordFolder records;
    fakeodbc::Script& faults = ReopenWithFaults();
    struct Row {
        const char* name;
        int startsStillRefused;  // starts whose take-back is refused too
    };
    const Row rows[] = {{"room at the next start", 0}, {"room one start later", 1}};
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Experiment& experiment = Create("refused till the end " + std::to_string(++number));
        GroupWithGels(experiment, 2);
        const int experimentId = experiment.DatabaseId();
        ui_.errors.clear();
        const int operation = RefusedDetection(experiment, faults, 1);
        ASSERT_GT(operation, 0);
        ASSERT_TRUE(Db().HasPendingDiscards());
        ASSERT_EQ(records.Records().size(), 1u) << "recorded where the next start finds it";
        EXPECT_EQ(SpotRowsOf(operation), 1);

        for (int start = 0; start < row.startsStillRefused; ++start) {
            // The take-back at the start and the one at the open meet the
            // full disk.
            faults.commitFaults.clear();
            faults.repeatedCommitFaults.clear();
            RefuseTakeBacks(faults, 2);
            Restart();
            EXPECT_TRUE(Db().HasPendingDiscards());
            EXPECT_FALSE(core_.askCalls.empty()) << "the start says that the take-back waits";
            Experiment* opened = core_.OpenExperiment(experimentId);
            ASSERT_NE(opened, nullptr);
            EXPECT_TRUE(opened->NeedsReload()) << "nothing builds on the rows of the refused operation";
            EXPECT_EQ(Stored("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'OPERATION' AND object_id = ?",
                             {SqlParam::Int(operation)}),
                      0)
                << "not adopted as cut off";
            OperationScope scope(*opened);
            EXPECT_FALSE(scope.Begin(OperationCode::DETECT_SPOTS)) << "no operation before the take-back";
        }
        faults.commitFaults.clear();
        faults.repeatedCommitFaults.clear();
        core_.askCalls.clear();
        Restart();
        EXPECT_FALSE(Db().HasPendingDiscards());
        EXPECT_TRUE(records.Records().empty());
        EXPECT_TRUE(core_.askCalls.empty());
        EXPECT_EQ(JournalRows(operation), 0);
        EXPECT_EQ(SpotRowsOf(operation), 0);
        Experiment* opened = core_.OpenExperiment(experimentId);
        ASSERT_NE(opened, nullptr);
        EXPECT_FALSE(opened->NeedsReload());
        EXPECT_EQ(OperationsOf(experimentId, "DETECT_SPOTS"), 0);
        core_.Experiments().Clear();
    }
}

// The commit of an operation's begin is refused (the disk full just as
// its journal row was written): the operation does not begin, and neither
// its journal row nor its step mark is stored; the next one begins as usual.
TEST_P(TakeBackTest, AnOperationWhoseBeginIsRefusedLeavesNoJournalRow)
{
    fakeodbc::Script& faults = ReopenWithFaults();
    Experiment& experiment = Create("refused begin");
    const int experimentId = experiment.DatabaseId();
    experiment.GetWorkflow().SetStepById(104);
    const int before = Stored("SELECT COUNT(*) FROM tqt_operations");
    for (const bool engineEnds : {false, true}) {
        SCOPED_TRACE(engineEnds ? "the engine ended the transaction" : "the transaction kept open");
        ui_.errors.clear();
        if (engineEnds)
            faults.FailCommitEndingTransaction(1);
        else
            faults.FailCommit(1);
        {
            OperationScope scope(experiment);
            EXPECT_FALSE(scope.Begin(OperationCode::PAIRMATCH_GELS));
        }
        EXPECT_EQ(ui_.errors.size(), 1u);
        EXPECT_EQ(Stored("SELECT COUNT(*) FROM tqt_operations"), before);
        EXPECT_EQ(OperationsOf(experimentId, "PAIRMATCH_GELS"), 0);
    }
}

// A record that does not match its journal row (the database was put back
// from a copy, and the id now belongs to finished work) takes nothing back.
TEST_P(TakeBackTest, ARecordOfAnotherOperationUnderTheSameIdTakesNothingBack)
{
    const RecordFolder records;
    Experiment& experiment = Create("finished work");
    GroupWithGels(experiment, 1);
    const int experimentId = experiment.DatabaseId();
    const std::vector<std::string> groups = OperationsOfType("CREATE_GROUP");
    ASSERT_FALSE(groups.empty());
    const int finished = std::stoi(groups.back());
    std::string error;
    ASSERT_TRUE(PendingTakeBackRecord(Db().StoreIdentity()).Write({{finished, experimentId, "DETECT_SPOTS"}}, error))
        << error;
    Restart();
    EXPECT_FALSE(Db().HasPendingDiscards());
    EXPECT_EQ(JournalRows(finished), 1);
    EXPECT_TRUE(records.Records().empty());
}

// An operation whose work found nothing to do leaves no journal row; one
// that reached its step keeps it; one stopped before it stored anything
// leaves nothing, not even its step mark. Work that stored something is
// closed as always.
TEST_P(TakeBackTest, AnOperationThatStoredNothingLeavesNoJournalRow)
{
    Experiment& experiment = Create("nothing to do");
    GelGroup& group = GroupWithGels(experiment, 1);
    const int experimentId = experiment.DatabaseId();
    Workflow& flow = experiment.GetWorkflow();
    struct Row {
        const char* name;
        int step;
        bool stop;
        bool writeSpot;
        bool kept;
    };
    // The steps rise, so that each operation but the repeated one reaches a
    // new step.
    const Row rows[] = {
        {"a new step reached with nothing else to store", 104, false, false, true},
        {"the same step again, nothing to store", 104, false, false, false},
        {"stopped before anything was stored", 105, true, false, false},
        {"stopped after a whole unit was stored", 105, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        flow.SetStepById(row.step);
        const int code = row.step == 104 ? OperationCode::PAIRMATCH_GELS : OperationCode::MATCH_TWO_GELS;
        int operation = 0;
        {
            const ProgressScope progress;
            const bool done = OperationManager::RunOperation(experiment, code, [&](int op) {
                operation = op;
                if (row.writeSpot && !InsertSpot(op, *group.Item(0)))
                    return false;
                if (row.stop)
                    ProgressScope::Current()->Cancel();
                return true;
            });
            EXPECT_TRUE(done);
        }
        ASSERT_GT(operation, 0);
        EXPECT_EQ(JournalRows(operation), row.kept ? 1 : 0);
        if (!row.kept) {
            EXPECT_EQ(Stored("SELECT COUNT(*) FROM tqt_object_info WHERE valid_from = ? OR valid_to = ?",
                             {SqlParam::Int(operation), SqlParam::Int(operation)}),
                      0);
        }
    }
    EXPECT_EQ(OperationsOf(experimentId, "PAIRMATCH_GELS"), 1);
}

// The program ended (killed) after an operation began and before it stored
// anything: the next open takes it out of the history, as its end would
// have; one that stored rows is closed with its counts.
TEST_P(TakeBackTest, AnEmptyOperationCutOffBeforeItsEndIsTakenOutAtTheNextOpen)
{
    Experiment& experiment = Create("cut off");
    const int experimentId = experiment.DatabaseId();
    // What a scope's begin commits: the journal row and, here, no step mark
    // (the step was reached before).
    const int operation = Begin("MULTIMATCH_SPOTS", experimentId);
    ASSERT_TRUE(Db().Commit());
    core_.Experiments().Clear();
    Experiment* opened = core_.OpenExperiment(experimentId);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(JournalRows(operation), 0);
}

// MariaDB gives up a statement that waited too long for a lock another
// session holds: the operation it belonged to stops there and is taken back
// whole (its rows of earlier gels and its journal row), with one message;
// once the lock is free, the next operation stores as usual.
TEST_P(TakeBackTest, AStatementThatWaitedTooLongForALockTakesItsOperationBackWhole)
{
    if (IsSqlite())
        GTEST_SKIP() << "a lock wait of a server";
    Experiment& experiment = Create("lock wait");
    GelGroup& group = GroupWithGels(experiment, 2);
    experiment.GetWorkflow().SetStepById(102);
    ASSERT_TRUE(Db().ExecuteSql("SET SESSION innodb_lock_wait_timeout = 1"));
    ASSERT_TRUE(Db().Commit());
    // Another session holds the row of the second gel.
    const Gel& held = *group.Item(1);
    const std::unique_ptr<odbc::Connection> other = odbc::SystemDriverManager().NewConnection();
    ASSERT_TRUE(other->Open(scratch_->ConnectionString()));
    ASSERT_TRUE(odbc::Succeeded(other->ExecDirect("START TRANSACTION")));
    ASSERT_TRUE(odbc::Succeeded(other->ExecDirect("SELECT id FROM tqt_gels WHERE exper_id = " +
                                                  std::to_string(held.GetExperimentId()) +
                                                  " AND id = " + std::to_string(held.DatabaseId()) + " FOR UPDATE")));
    other->ResetStatement();
    ui_.errors.clear();
    int operation = 0;
    bool firstStored = false;
    EXPECT_FALSE(OperationManager::RunOperation(experiment, OperationCode::DETECT_SPOTS, [&](int op) {
        operation = op;
        if (!InsertSpot(op, *group.Item(0)) || !Db().Commit())
            return false;
        firstStored = true;
        // The work then changes the second gel, as a detection stores its
        // notes, and waits for the other session's lock until MariaDB gives
        // up; the failure is reported as every writer reports it.
        if (Db().ExecuteBound("UPDATE tqt_gels SET valid_from = valid_from WHERE exper_id = ? AND id = ?",
                              {SqlParam::Int(held.GetExperimentId()), SqlParam::Int(held.DatabaseId())}))
            return InsertSpot(op, held);
        Db().ReportError("", true);
        return false;
    }));
    ASSERT_GT(operation, 0);
    EXPECT_TRUE(firstStored) << Db().ErrorDetails();
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_NE(ui_.errors[0].details.find("Lock wait timeout"), std::string::npos) << ui_.errors[0].details;
    EXPECT_TRUE(other->Rollback());
    other->Close();
    EXPECT_EQ(JournalRows(operation), 0);
    EXPECT_EQ(SpotRowsOf(operation), 0);

    experiment.ReloadStoredState();
    const std::vector<Gel*> gels = CollectExperimentGels(experiment);
    ASSERT_EQ(gels.size(), 2u);
    experiment.GetWorkflow().SetStepById(102);
    int again = 0;
    EXPECT_TRUE(OperationManager::RunOperation(experiment, OperationCode::DETECT_SPOTS, [&](int op) {
        again = op;
        return InsertSpot(op, *gels[0]) && InsertSpot(op, *gels[1]);
    }));
    EXPECT_EQ(SpotRowsOf(again), 2);
    EXPECT_EQ(ui_.errors.size(), 1u);
}

TQ_INSTANTIATE_ENGINES(TakeBackTest);

}  // namespace
