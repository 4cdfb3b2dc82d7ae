// Restoring an experiment to the state after an earlier operation, and the
// operation history's undo built on it, on both engines.
#include "core/experiment/Experiment.h"
#include "core/journal/ExperimentHistoryRows.h"
#include "core/database/DatabaseSchema.h"
#include "core/experiment/Folders.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/journal/HistoryPurge.h"
#include "core/journal/HistoryPurgeMarks.h"
#include "core/journal/HistoryRestore.h"
#include "core/operation/OperationManager.h"
#include "tests/core/journal/HistoryTestFixture.h"

#include <functional>
#include <map>

namespace {

using Strings = std::vector<std::string>;

// Builds a known history of five operations, keeps a text snapshot of the experiment after each,
// then restores or undoes and compares fresh snapshots with the kept ones. Undoing an operation
// means restoring the state after the one before it, so RunFiveOperations insists on consecutive
// ids in ops_. Tests that use this history run it first and stop on HasFatalFailure, because ops_
// and after_ are incomplete if it breaks off. Refused restores are recognised by the recorded user
// messages, an unchanged snapshot and, where it is checked, an unchanged number of operations.
class HistoryRestoreTest : public HistoryFixture {
protected:
    // Five operations on an experiment with one group of two gels: spots,
    // a match, a second group, superspots with annotations and analysis
    // sets together with edits of spots and vectors, and the second gel
    // removed. The state after each is kept in after_[operation].
    void RunFiveOperations(Experiment& experiment)
    {
        const int e = experiment.DatabaseId();
        GelGroup& group = GroupWithGels(experiment, 2);
        g1_ = group.Item(0)->DatabaseId();
        g2_ = group.Item(1)->DatabaseId();
        // Index 0 holds the state before the first operation, so that the loop at the end can also
        // prove that operation 1 changed something.
        after_[0] = Snapshot(e);

        ops_[1] = Begin("DETECT_SPOTS", e);
        for (int spot = 1; spot <= 3; ++spot)
            AddSpot(ops_[1], e, g1_, spot, 10.0 * spot);
        for (int spot = 1; spot <= 2; ++spot)
            AddSpot(ops_[1], e, g2_, spot, 11.0 * spot);
        EXPECT_TRUE(Db().Commit());
        after_[1] = Snapshot(e);

        ops_[2] = Begin("PAIRMATCH_GELS", e);
        match_ = AddMatch(ops_[2], e, g1_, g2_);
        AddVector(ops_[2], match_, 1, 1, "P");
        AddVector(ops_[2], match_, 2, 2, "P");
        Exec("INSERT INTO tqt_mesh_coords (valid_from,match_id,row_id,col_id,inverse,x0,y0,x1,y1) VALUES "
             "(?,?,0,0,0,1.5,2.5,3.5,4.5)",
             {SqlParam::Int(ops_[2]), SqlParam::Int(match_)});
        EXPECT_TRUE(Db().Commit());
        after_[2] = Snapshot(e);

        ASSERT_TRUE(OperationManager::CreateGroup(experiment, 0, 0, false));
        // CreateGroup begins its operation itself and does not hand back the id, so the newest row
        // of the operations table is taken. This works only while nothing else begins an operation
        // in between; the check for consecutive ids below would catch that.
        ops_[3] = std::stoi(Column("SELECT MAX(id) FROM tqt_operations").front());
        after_[3] = Snapshot(e);

        ops_[4] = Begin("MULTIMATCH_SPOTS", e);
        const int s1 = AddSuperspot(ops_[4]);
        const int s2 = AddSuperspot(ops_[4]);
        for (const auto& [id, ss] : {std::pair{1, s1}, std::pair{2, s2}})
            Exec("INSERT INTO tqt_superspot_sets (valid_from,exper_id,ss_set_id,id,ss_id) VALUES (?,?,1,?,?)",
                 {SqlParam::Int(ops_[4]), SqlParam::Int(e), SqlParam::Int(id), SqlParam::Int(ss)});
        for (const int gel : {g1_, g2_})
            Exec("INSERT INTO tqt_spot_superspots (valid_from,exper_id,gel_id,spot_id,ss_id) VALUES (?,?,?,1,?)",
                 {SqlParam::Int(ops_[4]), SqlParam::Int(e), SqlParam::Int(gel), SqlParam::Int(s1)});
        Exec("INSERT INTO tqt_analysis_sets (valid_from,exper_id,anset_id,ss_id,removed) VALUES (?,?,1,?,0)",
             {SqlParam::Int(ops_[4]), SqlParam::Int(e), SqlParam::Int(s2)});
        const std::string kinase = "kinase";
        const int note = Store().InsertObjectInfo(ops_[4], 0, 0, "SUPER_SPOT", s1, "MD_VALUE", 0, &kinase, false);
        // Passing the id of the note as parent makes this row a child of it, which gives a restore
        // a parent link to rebuild.
        Store().InsertObjectInfo(ops_[4], note, 0, "SUPER_SPOT", s1, "CONFIDENCE", 0.75, nullptr, false);
        // Edits: spot 2 of the first gel moves, a vector is replaced.
        EndRows(ops_[4], "tqt_spots", "exper_id = " + std::to_string(e) + " AND gel_id = " + std::to_string(g1_) +
                                          " AND id = 2");
        // The new version has to be inserted after EndRows. That call ends every open row matching
        // its condition, so in the opposite order the row at 99.0 would be ended by the very
        // operation that wrote it and would appear in no snapshot.
        AddSpot(ops_[4], e, g1_, 2, 99.0);
        EndRows(ops_[4], "tqt_vectors", "match_id = " + std::to_string(match_) + " AND spot0_id = 2");
        // The pair changes from (2,2) to (2,1) and the type from P to H, so a restore that brought
        // back only one of these columns would show up in the snapshot.
        AddVector(ops_[4], match_, 2, 1, "H");
        EXPECT_TRUE(Db().Commit());
        after_[4] = Snapshot(e);

        ASSERT_TRUE(OperationManager::DeleteGels(experiment, {group.Item(1)}));
        ops_[5] = std::stoi(Column("SELECT MAX(id) FROM tqt_operations").front());
        after_[5] = Snapshot(e);

        // Undoing ops_[3] is expected to give after_[2]. That holds only if no foreign operation
        // lies between the two.
        for (int i = 2; i <= 5; ++i)
            ASSERT_EQ(ops_[i], ops_[i - 1] + 1) << "operation " << i << " is not the next one";
        // If two neighbouring states were equal, a restore that stopped one operation too early or
        // too late would still pass.
        for (int i = 1; i <= 5; ++i)
            ASSERT_NE(after_[i], after_[i - 1]) << "operation " << i << " changed nothing";
        ASSERT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
    }

    // Takes the last id listed for the restore type and gives 0 if there is none, which the
    // read-only test uses to prove that no restore was begun.
    int LastRestore()
    {
        const Strings ids = OperationsOfType("RESTORE_DATA");
        return ids.empty() ? 0 : std::stoi(ids.back());
    }

    // The change counts and source kept for an operation, as "KEY=value".
    Strings OperationInfo(int operation)
    {
        // SQLite joins strings with ||, which MySQL reads as a logical OR by default, hence CONCAT
        // there. Sorting by the joined text makes the expected lists alphabetical: DEL_ before
        // INS_ before SOURCE_.
        return Column("SELECT " + std::string(IsSqlite() ? "info_type || '=' || value_int" :
                                                          "CONCAT(info_type, '=', value_int)") +
                          " FROM tqt_object_info WHERE object_type = 'OPERATION' AND object_id = ? ORDER BY 1",
                      {SqlParam::Int(operation)});
    }

    int g1_ = 0;
    int g2_ = 0;
    int match_ = 0;
    // Operation ids by step, 1 to 5. The steps are positions in the history and not database ids.
    std::map<int, int> ops_;
    // Snapshots by step, with 0 for the state before the first operation.
    std::map<int, Strings> after_;
};

TEST_P(HistoryRestoreTest, EveryVersionedTableHoldsRowsOfTheExperimentAndCopiesEveryValueColumn)
{
    // Only the selections built for an experiment are looked at, never their rows, so experiment 7
    // need not exist.
    const ExperimentHistoryRows rows(Db(), 7);
    const std::vector<const SchemaTable*> tables = ExperimentHistoryRows::VersionedTables();
    EXPECT_EQ(tables.size(), 7u);
    for (const SchemaTable* table : tables) {
        SCOPED_TRACE(table->name);
        EXPECT_FALSE(rows.SelectionsOf(*table).empty());
        const Strings copied = ExperimentHistoryRows::CopiedColumns(*table);
        // A copy leaves out the two validity columns, valid_from and valid_to, and the identity
        // column where the table has one. Every other column must be copied, so a table with ten
        // columns and an identity must list 7. A column added to the schema but forgotten in the
        // copy breaks this sum.
        EXPECT_EQ(copied.size() + 2 + (ExperimentHistoryRows::IdentityColumn(*table).empty() ? 0 : 1),
                  table->columns.size());
    }
    EXPECT_EQ(ExperimentHistoryRows::ParentColumn(SchemaTableNamed("tqt_object_info")), "object_info_id");
    EXPECT_EQ(ExperimentHistoryRows::ParentColumn(SchemaTableNamed("tqt_spots")), "");
}

TEST_P(HistoryRestoreTest, UndoingAnOperationGivesTheStateBeforeItAndUndoingTheUndoGivesItBack)
{
    Experiment& experiment = Create("E1");
    const int e = experiment.DatabaseId();
    RunFiveOperations(experiment);
    // An ASSERT inside RunFiveOperations leaves only that helper. Without this check the test
    // would go on with missing ids and empty snapshots.
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(OperationManager::UndoOperation(experiment, ops_[3]));
    const int undo = LastRestore();
    // An undo is recorded as a further operation after the fifth; it does not take operations 3 to
    // 5 out of the history.
    EXPECT_EQ(undo, ops_[5] + 1);
    EXPECT_EQ(Snapshot(e), after_[2]);
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
    // The experiment reads the restored state: one group, both gels again.
    ASSERT_EQ(experiment.GetCount(), 1);
    EXPECT_EQ(experiment.Item(0)->GetCount(), 2);
    // The history still shows every state before.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(Snapshot(e, ops_[i]), after_[i]) << "after operation " << i;

    // The restore keeps its source and counts what it ended and wrote.
    const Strings info = OperationInfo(undo);
    // Spots: the moved spot 2 ends, the first version and the removed gel's
    // two come back; the superspot sets end; the removed gel's match had its
    // vectors ended already, its two first ones come back.
    EXPECT_EQ(OperationInfo(undo), (Strings{"DEL_SPOTS=1", "DEL_SS_TABLE_ROWS=2", "INS_SPOTS=3", "INS_VECTORS=2",
                                            "SOURCE_TIMESTAMP=" + std::to_string(ops_[2])}));

    // The undo can itself be undone like any operation: the state before it is the one after
    // ops_[5], with two groups and the second gel gone again.
    ASSERT_TRUE(OperationManager::UndoOperation(experiment, undo));
    EXPECT_EQ(Snapshot(e), after_[5]);
    EXPECT_EQ(Snapshot(e, undo), after_[2]);
    ASSERT_EQ(experiment.GetCount(), 2);
    EXPECT_EQ(experiment.Item(0)->GetCount(), 1);
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

TEST_P(HistoryRestoreTest, RestoredObjectInfoKeepsEveryValueAndHangsBelowTheCopyOfItsParent)
{
    Experiment& experiment = Create("E1");
    const int e = experiment.DatabaseId();
    const int op1 = Begin("TEST", e);
    const int ss = AddSuperspot(op1);
    // The annotations below are inserted without an experiment id. This membership row is what
    // makes the snapshot count them as belonging to the experiment.
    Exec("INSERT INTO tqt_superspot_sets (valid_from,exper_id,ss_set_id,id,ss_id) VALUES (?,?,1,1,?)",
         {SqlParam::Int(op1), SqlParam::Int(e), SqlParam::Int(ss)});
    // A row with all three values, which the program itself never writes.
    Exec("INSERT INTO tqt_object_info (valid_from,exper_id,object_type,object_id,info_type,value_str,value_int,"
         "value_real) VALUES (?,?,'GEL',3,'ODD','text',42,0.25)",
         {SqlParam::Int(op1), SqlParam::Int(e)});
    const std::string text = "note";
    const int parent = Store().InsertObjectInfo(op1, 0, 0, "SUPER_SPOT", ss, "MD_VALUE", 0, &text, false);
    Store().InsertObjectInfo(op1, parent, 0, "SUPER_SPOT", ss, "CONFIDENCE", 0.5, nullptr, false);
    EXPECT_TRUE(Db().Commit());
    const Strings before = Snapshot(e);

    const int op2 = Begin("TEST", e);
    // Two calls are needed because the GEL row carries the experiment id while the superspot rows
    // do not.
    ASSERT_TRUE(Store().InvalidateObjectInfo(op2, -1, e, std::string("GEL"), 3, std::nullopt, -1, 0));
    ASSERT_TRUE(Store().InvalidateObjectInfo(op2, -1, 0, std::string("SUPER_SPOT"), ss, std::nullopt, -1, 0));
    EXPECT_TRUE(Db().Commit());
    // Proves that the rows really ended; otherwise the comparison after the restore would pass
    // without any work done.
    ASSERT_NE(Snapshot(e), before);

    const int r = HistoryRestore(Db()).RestoreExperimentState(e, op1);
    ASSERT_GT(r, 0);
    EXPECT_EQ(Snapshot(e), before);
    // The snapshot shows only the info_type of a parent, which is the same for the ended note and
    // its copy. So the link is checked here: the parent of the open CONFIDENCE row must have been
    // written by the restore r, not be the old ended row.
    EXPECT_EQ(Column("SELECT p.valid_from FROM tqt_object_info c, tqt_object_info p WHERE c.object_info_id = p.id "
                     "AND c.valid_to IS NULL AND c.info_type = 'CONFIDENCE'"),
              Strings{std::to_string(r)});
    EXPECT_EQ(Column("SELECT value_str FROM tqt_object_info WHERE info_type = 'ODD' AND valid_from = ? AND "
                     "value_int = 42 AND value_real = 0.25",
                     {SqlParam::Int(r)}),
              Strings{"text"});
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

TEST_P(HistoryRestoreTest, ARestoreThatFailsMidwayIsReportedAndASecondRunCompletesIt)
{
    Experiment& experiment = Create("E1");
    const int e = experiment.DatabaseId();
    RunFiveOperations(experiment);
    if (HasFatalFailure())
        return;

    // The match vectors come after the spots and superspots: the first run
    // has restored those when it fails.
    Exec(IsSqlite() ? "CREATE TRIGGER tq_fail BEFORE INSERT ON tqt_vectors BEGIN SELECT RAISE(ABORT, 'injected'); END"
                    : "CREATE TRIGGER tq_fail BEFORE INSERT ON tqt_vectors FOR EACH ROW SIGNAL SQLSTATE '45000' SET "
                      "MESSAGE_TEXT = 'injected'");
    EXPECT_TRUE(Db().Commit());
    // The result 0 means failure; a successful restore returns the id of its operation, which is
    // greater than 0.
    EXPECT_EQ(HistoryRestore(Db()).RestoreExperimentState(e, ops_[2]), 0);
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_NE(ui_.errors[0].details.find("injected"), std::string::npos) << ui_.errors[0].details;
    EXPECT_NE(Snapshot(e), after_[2]);
    Exec("DROP TRIGGER tq_fail");
    ui_.errors.clear();

    // The second run starts from whatever the failed one left behind. Snapshots keep duplicate
    // lines, so a spot brought back twice would make the comparison fail.
    ASSERT_GT(HistoryRestore(Db()).RestoreExperimentState(e, ops_[2]), 0);
    EXPECT_EQ(Snapshot(e), after_[2]);
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

TEST_P(HistoryRestoreTest, ARestoreTouchesNoOtherExperiment)
{
    Experiment& first = Create("E1");
    Experiment& second = Create("E2");
    const int e2 = second.DatabaseId();
    GroupWithGels(second, 1);
    const int gel = second.Item(0)->Item(0)->DatabaseId();
    const int other1 = Begin("DETECT_SPOTS", e2);
    AddSpot(other1, e2, gel, 1, 5);
    // Matching the gel with itself is enough here, since vectors belong to an experiment only
    // through their match.
    const int match = AddMatch(other1, e2, gel, gel);
    AddVector(other1, match, 1, 1, "P");
    EXPECT_TRUE(Db().Commit());

    RunFiveOperations(first);
    if (HasFatalFailure())
        return;
    // Ends the rows of the second experiment after ops_[1], the state restored below. They were
    // valid at that point, so a restore that forgot to filter by experiment would bring them back.
    const int other2 = Begin("DELETE_SPOTS", e2);
    EndRows(other2, "tqt_spots", "exper_id = " + std::to_string(e2));
    EndRows(other2, "tqt_vectors", "match_id = " + std::to_string(match));
    EXPECT_TRUE(Db().Commit());
    const Strings secondRows = Snapshot(e2);

    ASSERT_GT(HistoryRestore(Db()).RestoreExperimentState(first.DatabaseId(), ops_[1]), 0);
    EXPECT_EQ(Snapshot(first.DatabaseId()), after_[1]);
    EXPECT_EQ(Snapshot(e2), secondRows);
}

TEST_P(HistoryRestoreTest, RestoringOutsideExperimentsBringsBackFoldersAndLeavesTheOperationOpen)
{
    FolderStore folders(Db());
    const int folder = folders.CreateFolder("Before", 0);
    ASSERT_GT(folder, 0);
    EXPECT_TRUE(Db().Commit());
    folders.MoveFolder(folder, "After", 0);
    EXPECT_TRUE(Db().Commit());
    std::vector<std::string> names;
    std::vector<int> ids;
    folders.ListFolders(names, ids, 0, nullptr);
    ASSERT_EQ(names, Strings{"After"});

    // Experiment id 0 selects the rows outside experiments. The id of the folder serves as the
    // operation to return to, which lies before the move and so before the new name.
    const int r = HistoryRestore(Db()).RestoreExperimentState(0, folder);
    ASSERT_GT(r, 0);
    names.clear();
    ids.clear();
    folders.ListFolders(names, ids, 0, nullptr);
    EXPECT_EQ(names, Strings{"Before"});
    // Open: only its source is kept, no change counts.
    EXPECT_EQ(OperationInfo(r), Strings{"SOURCE_TIMESTAMP=" + std::to_string(folder)});
}

TEST_P(HistoryRestoreTest, AnExperimentLockedByAnotherConnectionIsNotRestored)
{
    if (IsSqlite())
        GTEST_SKIP() << "the file database has one connection and no experiment locks";
    Experiment& experiment = Create("E1");
    const int e = experiment.DatabaseId();
    RunFiveOperations(experiment);
    if (HasFatalFailure())
        return;
    core_.Experiments().Remove(&experiment, true);  // releases this connection's lock
    auto holder = DatabaseManager::Create();
    EXPECT_TRUE(holder->Open(core_, true));
    ASSERT_TRUE(holder->IsOpen());
    ASSERT_TRUE(holder->LockExperiment(e));
    core_.askCalls.clear();
    // Counted before the attempt, to show that a refused restore does not even begin an operation.
    const int operations = Count("SELECT COUNT(*) FROM tqt_operations");

    EXPECT_EQ(HistoryRestore(Db()).RestoreExperimentState(e, ops_[2]), 0);
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Another user locks this experiment!");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), operations);
    EXPECT_EQ(Snapshot(e), after_[5]);

    // A free lock is taken for the restore and given back afterwards.
    holder->UnlockExperiment(e);
    ASSERT_GT(HistoryRestore(Db()).RestoreExperimentState(e, ops_[2]), 0);
    EXPECT_EQ(Snapshot(e), after_[2]);
    // The restore took the lock itself, so it must also release it; a lock left behind would keep
    // other users out.
    EXPECT_FALSE(Db().IsExperimentLocked(e));
}

TEST_P(HistoryRestoreTest, UndoLeavesHistoryModeAndIsRefusedForAReadOnlyExperiment)
{
    Experiment& experiment = Create("E1");
    const int e = experiment.DatabaseId();
    RunFiveOperations(experiment);
    if (HasFatalFailure())
        return;

    experiment.SetReadOnly(true);
    core_.askCalls.clear();
    EXPECT_FALSE(OperationManager::UndoOperation(experiment, ops_[5]));
    EXPECT_EQ(OperationManager::PurgeHistoryBefore(experiment, ops_[5]), 0);
    // One message from the undo and one from the purge, since both check for read-only mode.
    ASSERT_EQ(core_.askCalls.size(), 2u);
    EXPECT_EQ(core_.askCalls[0].text, "This operation is not allowed in read-only mode.");
    EXPECT_EQ(Snapshot(e), after_[5]);
    EXPECT_EQ(LastRestore(), 0);

    experiment.SetReadOnly(false);
    // Puts the connection into the view of an old state. The undo has to leave it, or the program
    // would go on showing the state after ops_[2] instead of the result.
    Db().SetHistoryOperation(ops_[2]);
    ASSERT_TRUE(OperationManager::UndoOperation(experiment, ops_[5]));
    EXPECT_EQ(Db().HistoryOperation(), 0);
    EXPECT_EQ(Snapshot(e), after_[4]);
}

// Regression: after a purge the undo restored a state some of whose rows
// the purge had deleted (the step mark among them), as if it were whole.
TEST_P(HistoryRestoreTest, UndoToAStateAPurgeTookAwayIsRefusedAndChangesNothing)
{
    Experiment& experiment = Create("E1");
    const int e = experiment.DatabaseId();
    RunFiveOperations(experiment);
    if (HasFatalFailure())
        return;
    // Operation 4 ended a spot and a vector; those versions go.
    ASSERT_GT(HistoryPurge(Db()).PurgeAllHistory(ops_[5], {}), 0);
    // The mark names the operation before which the state is still whole. Versions ended by
    // ops_[4] are gone, so the state after ops_[3] is lost, while the one after ops_[4] can still
    // be restored by undoing ops_[5].
    EXPECT_EQ(HistoryPurgeMarks(Db()).OldestWholeState(e), ops_[5]);
    core_.askCalls.clear();
    const int operations = Count("SELECT COUNT(*) FROM tqt_operations");

    const struct {
        const char* name;
        std::function<bool()> undo;
        // A restore names its target by the operation after which it holds, the message by the one
        // before which it holds. Restoring after ops_[2] is therefore reported with ops_[3], and
        // undoing ops_[4] with ops_[4] itself.
        int stateBefore;  // the operation whose earlier state is asked for
    } refused[] = {
        {"undo of operation 4", [&] { return OperationManager::UndoOperation(experiment, ops_[4]); }, ops_[4]},
        {"restore after operation 2", [&] { return HistoryRestore(Db()).RestoreExperimentState(e, ops_[2]) > 0; },
         ops_[3]},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        // Cleared for each case, so that exactly one message must come from the call that follows.
        core_.askCalls.clear();
        EXPECT_FALSE(row.undo());
        ASSERT_EQ(core_.askCalls.size(), 1u);
        EXPECT_EQ(core_.askCalls[0].text, PurgedStateText(row.stateBefore));
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), operations) << "an operation was begun";
        EXPECT_EQ(Snapshot(e), after_[5]);
    }

    // The oldest whole state still comes back, and the mark outlives an undo
    // of the global objects that ends it: the purged rows stay gone.
    ASSERT_TRUE(OperationManager::UndoOperation(experiment, ops_[5]));
    EXPECT_EQ(Snapshot(e), after_[4]);
    EXPECT_GT(HistoryRestore(Db()).RestoreExperimentState(0, ops_[5]), 0);
    EXPECT_EQ(HistoryPurgeMarks(Db()).OldestWholeState(e), ops_[5]);
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

// The TEST_P bodies run only once they are instantiated with a parameter, here the engine that
// IsSqlite() tells apart.
TQ_INSTANTIATE_ENGINES(HistoryRestoreTest);

}  // namespace
