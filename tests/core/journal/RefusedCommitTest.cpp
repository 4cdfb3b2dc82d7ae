// A commit the database refuses (a disk full for a moment) leaves the
// session whole, on both engines: nothing of the refused transaction is
// stored, the connection is back in a known state before anything else runs
// (what follows is inside a transaction the program began, whatever the
// engine or its driver did), and the next operation stores all of its rows.
// An operation whose commit was refused is taken back as a whole, also the
// parts it committed on its way.
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/journal/ObjectInfoRecord.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationJournal.h"
#include "core/journal/OperationScope.h"
#include "core/operation/OperationManager.h"
#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/support/FullDisk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kNoTransaction = "no transaction is active";

// How a refusal comes: the ways an engine answers a commit it cannot write.
struct Refusal {
    const char* name;
    std::function<void(fakeodbc::Script&)> arm;
};

const Refusal kRefusals[] = {
    {"the commit refused, the transaction kept open (the next try may work)",
     [](fakeodbc::Script& s) { s.FailCommit(1); }},
    {"the commit refused after the engine ended the transaction itself (SQLite on a full disk)",
     [](fakeodbc::Script& s) { s.FailCommitEndingTransaction(1); }},
};

class RefusedCommitTest : public ExperimentFixture {
protected:
    // One top-level value of the experiment under the operation, not
    // committed.
    void Mark(int operation, int experimentId, const std::string& key)
    {
        ASSERT_GT(Store().InsertObjectInfo(operation, 0, experimentId, "EXPERIMENT", 0, key, 1, nullptr, true), 0)
            << Db().ErrorDetails();
    }

    // How many values of the key are stored: what the open transaction holds
    // is taken back first, so only committed rows count.
    int Stored(const std::string& key)
    {
        EXPECT_TRUE(Db().Rollback());
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = ?", {SqlParam::Text(key)});
    }

    int StoredOperation(int operation)
    {
        EXPECT_TRUE(Db().Rollback());
        return Count("SELECT COUNT(*) FROM tqt_operations WHERE id = ?", {SqlParam::Int(operation)});
    }

    // After the refusal: a statement runs inside a transaction of the
    // program's own (a rollback takes it back), and the next operation
    // stores whole.
    void ExpectTheSessionWhole(int experimentId, const std::string& suffix)
    {
        const int aside = Begin("MD_KEY_CREATION", experimentId);
        Mark(aside, experimentId, "ASIDE" + suffix);
        EXPECT_TRUE(Db().Rollback());
        EXPECT_EQ(Stored("ASIDE" + suffix), 0) << "a statement was committed by itself";
        EXPECT_EQ(StoredOperation(aside), 0);

        const int next = Begin("MD_KEY_CREATION", experimentId);
        Mark(next, experimentId, "NEXT" + suffix);
        EXPECT_TRUE(Db().Commit()) << Db().ErrorDetails();
        EXPECT_EQ(Stored("NEXT" + suffix), 1);
        EXPECT_EQ(StoredOperation(next), 1);
    }

    void ExpectNoTransactionConfusion()
    {
        for (const RecordingDatabaseUi::ErrorDialog& error : ui_.errors)
            EXPECT_EQ(error.details.find(kNoTransaction), std::string::npos) << error.details;
    }

    // The spot rows of the operation that are stored.
    int SpotRowsOf(int operation)
    {
        EXPECT_TRUE(Db().Rollback());
        return Count("SELECT COUNT(*) FROM tqt_spots WHERE valid_from = ?", {SqlParam::Int(operation)});
    }

    // One spot row of the gel under the operation, with a data record of
    // `bytes` bytes.
    bool InsertSpot(int operation, const Gel& gel, std::size_t bytes = 1)
    {
        const std::string record(bytes, '\0');
        const bool ok = Db().ExecuteBound("INSERT INTO tqt_spots (valid_from, exper_id, gel_id, id, actv, x, y, r, intn, "
                                 "flags, data) VALUES (?, ?, ?, 1, 1, 0, 0, 0, 0, 0, ?)",
                                 {SqlParam::Int(operation), SqlParam::Int(gel.GetExperimentId()),
                                  SqlParam::Int(gel.DatabaseId()), SqlParam::Blob(record.data(), record.size())});
        EXPECT_TRUE(ok) << Db().ErrorDetails();
        return ok;
    }

    // Every row the operation wrote or ended, and its journal row.
    int RowsOfOperation(int operation)
    {
        EXPECT_TRUE(Db().Rollback());
        return Count("SELECT COUNT(*) FROM tqt_operations WHERE id = ?", {SqlParam::Int(operation)}) +
               Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_from = ? OR valid_to = ?",
                     {SqlParam::Int(operation), SqlParam::Int(operation)}) +
               Count("SELECT COUNT(*) FROM tqt_spots WHERE valid_from = ?", {SqlParam::Int(operation)});
    }
};

TEST_P(RefusedCommitTest, NothingOfARefusedCommitIsStoredAndTheNextTransactionIsWhole)
{
    fakeodbc::Script& faults = ReopenWithFaults();
    const int experimentId = InsertExperimentRow();
    int row = 0;
    for (const Refusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.name);
        const std::string suffix = std::to_string(++row);
        ui_.errors.clear();
        const int reported = Db().ReportedErrorCount();
        const int refusedBefore = Db().RefusedCommitCount();

        const int refused = Begin("MD_KEY_CREATION", experimentId);
        Mark(refused, experimentId, "REFUSED" + suffix);
        refusal.arm(faults);
        EXPECT_FALSE(Db().Commit());
        ASSERT_EQ(ui_.errors.size(), 1u);
        EXPECT_NE(ui_.errors[0].details.find("SQL command: COMMIT"), std::string::npos) << ui_.errors[0].details;
        EXPECT_EQ(Db().ReportedErrorCount(), reported + 1) << "a batch line fails by it";
        EXPECT_EQ(Db().RefusedCommitCount(), refusedBefore + 1);
        EXPECT_EQ(Db().LastStatement(), "") << "the periodic commit does not try it again";
        EXPECT_EQ(Stored("REFUSED" + suffix), 0);
        EXPECT_EQ(StoredOperation(refused), 0);

        ExpectTheSessionWhole(experimentId, suffix);
        EXPECT_EQ(ui_.errors.size(), 1u) << "one refusal, one message";
        ExpectNoTransactionConfusion();
    }
}

// SQLite ends the whole transaction when a write meets the end of its room
// (here the page limit, lowered on the same connection, stands for the
// disk), while its ODBC driver goes on counting the transaction open: the
// rollback the caller then asks for must still leave one transaction that
// both agree on, and what came before the refused write is not stored.
TEST_P(RefusedCommitTest, AWriteTheEngineRefusesForWantOfRoomLeavesTheSessionWhole)
{
    if (!IsSqlite())
        GTEST_SKIP() << "the page limit is SQLite's";
    Experiment& experiment = Create("no room");
    Gel& gel = *GroupWithGels(experiment, 1).Item(0);
    const int experimentId = experiment.DatabaseId();
    ui_.errors.clear();
    int pages = 0;
    ASSERT_TRUE(Db().QueryValue("PRAGMA page_count", pages));
    ASSERT_GT(pages, 0);

    const int refused = Begin("MD_KEY_CREATION", experimentId);
    Mark(refused, experimentId, "BEFORE");
    ASSERT_TRUE(Db().ExecuteSql("PRAGMA max_page_count = " + std::to_string(pages)));
    EXPECT_FALSE(Db().ExecuteBound("INSERT INTO tqt_spots (valid_from, exper_id, gel_id, id, actv, x, y, r, intn, "
                                   "flags, data) VALUES (?, ?, ?, 1, 1, 0, 0, 0, 0, 0, ?)",
                                   {SqlParam::Int(refused), SqlParam::Int(experimentId),
                                    SqlParam::Int(gel.DatabaseId()), SqlParam::Blob(std::string(300000, 'x').data(),
                                                                                     300000)}));
    EXPECT_NE(Db().ErrorDetails().find("full"), std::string::npos) << Db().ErrorDetails();
    // The engine took back what came before the refused write: the commit of
    // what follows is refused too, so that no part is stored as the whole.
    EXPECT_EQ(Db().RefusedCommitCount(), 1);
    Db().ReportError("", true);
    ASSERT_TRUE(Db().ExecuteSql("PRAGMA max_page_count = 1073741823"));
    // Work that goes on regardless writes the tail of what it was doing.
    Mark(Begin("MD_KEY_CREATION", experimentId), experimentId, "AFTER");
    EXPECT_FALSE(Db().Commit());
    EXPECT_EQ(ui_.errors.size(), 1u) << "the refused write was told; its commit is not told again";
    EXPECT_EQ(Stored("BEFORE"), 0);
    EXPECT_EQ(Stored("AFTER"), 0);

    ExpectTheSessionWhole(experimentId, "");
    ExpectNoTransactionConfusion();
}

// A file system that is full when the commit writes: SQLite refuses the
// COMMIT and ends the transaction itself. Room again, the session goes on.
TEST_P(RefusedCommitTest, AFileSystemFullAtTheCommitLeavesTheSessionWholeOnceThereIsRoom)
{
    if (!IsSqlite())
        GTEST_SKIP() << "the database file of a server is not ours to put on a small disk";
    testenv::SmallTmpfs disk(16 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason() << " (the engine-ending refusal of the fake driver covers this)";
    core_.Experiments().Clear();
    core_.SetDatabase(nullptr);
    config_.WriteString("Access file path", (disk.Path() / "tq_data.db").string());
    ASSERT_TRUE(core_.OpenDatabase(true));
    ASSERT_TRUE(Db().IsOpen());
    const int experimentId = InsertExperimentRow();
    ui_.errors.clear();

    const int refused = Begin("MD_KEY_CREATION", experimentId);
    Mark(refused, experimentId, "REFUSED");
    // Enough rows that the commit has pages to write.
    const std::string text(3000, 'y');
    for (int i = 0; i < 200; ++i)
        ASSERT_GT(Store().InsertObjectInfo(refused, 0, experimentId, "EXPERIMENT", 0, "FILL", 0, &text, false), 0);
    const std::filesystem::path filler = disk.Path() / "filler";
    {
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const std::string block(1 << 16, '\0');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    EXPECT_FALSE(Db().Commit());
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_NE(ui_.errors[0].details.find("full"), std::string::npos) << ui_.errors[0].details;
    std::filesystem::remove(filler);

    EXPECT_EQ(Stored("REFUSED"), 0);
    EXPECT_EQ(StoredOperation(refused), 0);
    ExpectTheSessionWhole(experimentId, "");
    EXPECT_EQ(ui_.errors.size(), 1u);
    ExpectNoTransactionConfusion();
    core_.Experiments().Clear();
    core_.SetDatabase(nullptr);
}

// A user operation stores in steps (the journal row and its step mark
// first, then a gel's spots at a time): one whose later commit is refused
// is taken back whole, the gels stored before included. What the
// experiment has loaded then shows work that is not stored: no operation
// begins on it until it is read again, and then one stores whole.
TEST_P(RefusedCommitTest, AnOperationWhoseCommitWasRefusedIsTakenBackWithWhatItStoredOnItsWay)
{
    fakeodbc::Script& faults = ReopenWithFaults();
    int row = 0;
    for (const Refusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.name);
        Experiment& experiment = Create("taken back " + std::to_string(++row));
        GelGroup& group = GroupWithGels(experiment, 2);
        Gel& first = *group.Item(0);
        Gel& second = *group.Item(1);
        experiment.GetWorkflow().SetStepById(102);
        ui_.errors.clear();
        core_.askCalls.clear();
        int operation = 0;
        const bool done = OperationManager::RunOperation(experiment, OperationCode::DETECT_SPOTS, [&](int op) {
            operation = op;
            if (!InsertSpot(op, first) || !Db().Commit())
                return false;
            if (!InsertSpot(op, second))
                return false;
            refusal.arm(faults);
            return Db().Commit();
        });
        EXPECT_FALSE(done);
        ASSERT_GT(operation, 0);
        EXPECT_EQ(ui_.errors.size(), 1u);
        EXPECT_EQ(RowsOfOperation(operation), 0) << "journal row, step mark, spots of both gels";
        EXPECT_TRUE(experiment.NeedsReload());

        OperationScope early(experiment);
        EXPECT_FALSE(early.Begin(OperationCode::DETECT_SPOTS));
        ASSERT_EQ(core_.askCalls.size(), 1u);
        EXPECT_EQ(core_.askCalls[0].text, kNotReloadedRefusal);

        experiment.ReloadStoredState();
        EXPECT_FALSE(experiment.NeedsReload());
        // Read again (the gels with it), then at the detection step.
        const std::vector<Gel*> gels = CollectExperimentGels(experiment);
        ASSERT_EQ(gels.size(), 2u);
        experiment.GetWorkflow().SetStepById(102);
        int again = 0;
        core_.askCalls.clear();
        EXPECT_TRUE(OperationManager::RunOperation(experiment, OperationCode::DETECT_SPOTS, [&](int op) {
            again = op;
            return InsertSpot(op, *gels[0]) && Db().Commit() && InsertSpot(op, *gels[1]);
        }));
        for (const RecordingCore::AskCall& call : core_.askCalls)
            ADD_FAILURE() << "asked: " << call.text;
        EXPECT_EQ(SpotRowsOf(again), 2);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'OPERATION' AND object_id = ? AND "
                        "info_type = 'INS_SPOTS'",
                        {SqlParam::Int(again)}),
                  1);
        EXPECT_EQ(ui_.errors.size(), 1u);
        ExpectNoTransactionConfusion();
    }
}

// The take-back meets the refusal too (the disk still full): the operation
// stays noted and is taken back once the database takes writes again,
// before anything builds on its rows.
TEST_P(RefusedCommitTest, ATakeBackThatIsRefusedTooIsDoneOnceTheDatabaseTakesWritesAgain)
{
    fakeodbc::Script& faults = ReopenWithFaults();
    Experiment& experiment = Create("still full");
    GelGroup& group = GroupWithGels(experiment, 2);
    experiment.GetWorkflow().SetStepById(102);
    ui_.errors.clear();
    int operation = 0;
    EXPECT_FALSE(OperationManager::RunOperation(experiment, OperationCode::DETECT_SPOTS, [&](int op) {
        operation = op;
        if (!InsertSpot(op, *group.Item(0)) || !Db().Commit())
            return false;
        // The work's commit and the take-back's after it.
        faults.FailCommitEndingTransaction(1);
        faults.FailCommit(1);
        return InsertSpot(op, *group.Item(1)) && Db().Commit();
    }));
    ASSERT_GT(operation, 0);
    EXPECT_EQ(ui_.errors.size(), 1u) << "the take-back's own refusal is not told again";
    EXPECT_TRUE(Db().HasPendingDiscards());
    EXPECT_EQ(SpotRowsOf(operation), 1) << "still there until the take-back succeeds";

    EXPECT_TRUE(core_.TakeBackPendingOperations());
    EXPECT_FALSE(Db().HasPendingDiscards());
    EXPECT_EQ(RowsOfOperation(operation), 0);
    EXPECT_TRUE(experiment.NeedsReload());
    ExpectNoTransactionConfusion();
}

// The periodic commit stores only statements that ran outside any work:
// while an operation (or other work) holds the transaction, it waits.
TEST_P(RefusedCommitTest, ThePeriodicCommitLeavesTheTransactionOfRunningWorkAlone)
{
    Experiment& experiment = Create("held");
    Gel& gel = *GroupWithGels(experiment, 1).Item(0);
    experiment.GetWorkflow().SetStepById(102);
    {
        OperationScope scope(experiment);
        ASSERT_TRUE(scope.Begin(OperationCode::DETECT_SPOTS));
        ASSERT_TRUE(InsertSpot(scope.OperationId(), gel));
        EXPECT_TRUE(Db().WorkHeld());
        EXPECT_FALSE(Db().CommitIfPending());
        EXPECT_EQ(SpotRowsOf(scope.OperationId()), 0) << "the spot went with the rollback, not with a commit";
        EXPECT_TRUE(scope.End());
    }
    EXPECT_FALSE(Db().WorkHeld());
    {
        const DatabaseManager::WorkHold hold(&Db());
        Mark(Begin("MD_KEY_CREATION", experiment.DatabaseId()), experiment.DatabaseId(), "HELD");
        EXPECT_FALSE(Db().CommitIfPending());
    }
    EXPECT_TRUE(Db().CommitIfPending());
    EXPECT_EQ(Stored("HELD"), 1);
}

// An experiment whose name the database refuses is not created at all:
// no row, no journal row, nothing left in the core's list.
TEST_P(RefusedCommitTest, ANewExperimentWhoseNameIsRefusedLeavesNothing)
{
    fakeodbc::Script& faults = ReopenWithFaults();
    const int experiments = Count("SELECT COUNT(*) FROM tqt_experiments");
    const int operations = Count("SELECT COUNT(*) FROM tqt_operations");
    const int listed = core_.Experiments().GetCount();
    ui_.errors.clear();
    faults.FailNth("INSERT INTO tqt_object_info", 1, {"22007", 1366, "Incorrect string value"});
    EXPECT_EQ(core_.CreateExperiment("refused name", 0, 0, false), nullptr);
    EXPECT_EQ(ui_.errors.size(), 1u);
    faults.faults.clear();
    EXPECT_TRUE(Db().Rollback());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_experiments"), experiments);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), operations);
    EXPECT_EQ(core_.Experiments().GetCount(), listed);
    // A name longer than the column takes is refused by the engine the
    // same way.
    EXPECT_EQ(core_.CreateExperiment(std::string(5000, 'n'), 0, 0, false), nullptr);
    EXPECT_EQ(ui_.errors.size(), 2u);
    EXPECT_TRUE(Db().Rollback());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_experiments"), experiments);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), operations);
    EXPECT_EQ(core_.Experiments().GetCount(), listed);
    // The next creation works and is whole.
    Experiment* made = core_.CreateExperiment("next", 0, 0, false);
    ASSERT_NE(made, nullptr);
    const std::string name = "next";
    EXPECT_EQ(ExperimentStore(Db()).FindExperimentByName(&name, 0), made->DatabaseId());
}

TQ_INSTANTIATE_ENGINES(RefusedCommitTest);

}  // namespace
