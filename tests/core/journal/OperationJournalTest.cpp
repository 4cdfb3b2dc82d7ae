// The operation journal on both engines: journal rows, the change counts kept
// when an operation closes, listing, loading and describing operations.
#include "core/journal/OperationJournal.h"
#include "tests/core/journal/JournalTestFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The helpers write versioned rows straight into the tables under an operation id. The tests then
// close, repair, describe or discard that operation through OperationJournal and read the tables
// back. Each journal object is a temporary over Db(), so one call hands its results to the next
// through the database alone. In the versioned rows valid_from names the operation that wrote a
// version and valid_to the one that ended it; a version is current while valid_to is NULL. A
// Rollback() before the checks separates what was committed from what was only sent.
class OperationJournalTest : public JournalFixture {
protected:
    // Begins an ADD_GEL operation of its own and leaves it unclosed, so the gel never appears in
    // the counts of the operation under test. It does add a row to tqt_operations, which matters
    // to a test that counts or lists operations.
    void InsertGel(int experiment, int gel)
    {
        const int op = Begin("ADD_GEL", experiment);
        ASSERT_TRUE(Db().ExecuteBound("INSERT INTO tqt_gels (valid_from, exper_id, id) VALUES (?, ?, ?)",
                                      {SqlParam::Int(op), SqlParam::Int(experiment), SqlParam::Int(gel)}))
            << Db().ErrorDetails();
    }

    // Writes a version with valid_to left out, which makes it the current one. The position and
    // intensity are fixed, because the tests here look only at ids and numbers of rows.
    void InsertSpot(int op, int experiment, int gel, int id)
    {
        const char record[] = {1, 0, 2, 0};
        ASSERT_TRUE(Db().ExecuteBound("INSERT INTO tqt_spots (valid_from, exper_id, gel_id, id, actv, x, y, r, intn, "
                                      "flags, data) VALUES (?, ?, ?, ?, 1, 1, 2, 3, 4, 0, ?)",
                                      {SqlParam::Int(op), SqlParam::Int(experiment), SqlParam::Int(gel),
                                       SqlParam::Int(id), SqlParam::Blob(record, sizeof record)}))
            << Db().ErrorDetails();
    }

    // Ends whatever version is current. When one operation changes a spot, this must therefore run
    // before InsertSpot for the same id; the other way round it would end the new version as well.
    void EndSpot(int op, int experiment, int gel, int id)
    {
        ASSERT_TRUE(Db().ExecuteBound("UPDATE tqt_spots SET valid_to = ? WHERE valid_to IS NULL AND exper_id = ? AND "
                                      "gel_id = ? AND id = ?",
                                      {SqlParam::Int(op), SqlParam::Int(experiment), SqlParam::Int(gel),
                                       SqlParam::Int(id)}))
            << Db().ErrorDetails();
    }

    // "NAME=count" of the OPERATION rows of an operation, sorted (engines
    // return the counts of the one statement in their own order).
    std::vector<std::string> CountsOf(int op)
    {
        std::vector<std::string> counts;
        ObjectInfoQuery q;
        // The counts belong to no experiment; they hang on the operation, whose id serves as their
        // object id.
        q.experiment = 0;
        q.objectType = "OPERATION";
        q.objectId = op;
        for (const ObjectInfoRow& row : Store().ReadObjectInfo(q)) {
            EXPECT_EQ(row.kind, ObjectInfoRow::Integer);
            // The cast keeps the text to "INS_SPOTS=4"; std::to_string of a floating-point 4 would
            // give "4.000000".
            counts.push_back(row.infoType + "=" + std::to_string(static_cast<int>(row.number)));
        }
        std::sort(counts.begin(), counts.end());
        return counts;
    }
};

TEST_P(OperationJournalTest, AnOperationWithoutExperimentHasNoExperimentId)
{
    // Experiment 0 stands for none: it is stored as NULL, which Column() shows as "<null>", and
    // LoadOperation gives it back as 0.
    const int op = Begin("CREATE_FOLDER", 0);
    EXPECT_EQ(Column("SELECT exper_id FROM tqt_operations WHERE id = ?", {SqlParam::Int(op)}),
              std::vector<std::string>{"<null>"});
    OperationRecord record;
    ASSERT_TRUE(OperationJournal(Db()).LoadOperation(op, record));
    EXPECT_EQ(record.typeName, "CREATE_FOLDER");
    EXPECT_EQ(record.experimentId, 0);
    EXPECT_FALSE(record.userName.empty());
    // "YYYY.MM.DD HH:MM:SS"
    ASSERT_EQ(record.dateTime.size(), 19u) << record.dateTime;
    // Index 4 follows the year and index 13 the hour. The length is asserted before, so that a
    // shorter text stops the test instead of being read past its end.
    EXPECT_EQ(record.dateTime[4], '.');
    EXPECT_EQ(record.dateTime[13], ':');
}

TEST_P(OperationJournalTest, HistoryModeRefusesToBeginAnOperation)
{
    const int first = Begin("FIRST");
    EXPECT_TRUE(Db().Commit());
    // An operation id switches the connection to history mode and 0 switches it back. FIRST is
    // committed before the switch, so it is the one row counted at the end, and SECOND must have
    // left none.
    Db().SetHistoryOperation(first);
    EXPECT_EQ(Db().BeginOperation("SECOND", 0), 0);
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(ui_.errors[0].message, "Cannot create database operation in read-only mode!");
    Db().SetHistoryOperation(0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), 1);
}

TEST_P(OperationJournalTest, ClosingKeepsTheCountsThatAreNotZeroAndCommits)
{
    const int exp = InsertExperimentRow();
    InsertGel(exp, 3);
    const int create = Begin("DETECT_SPOTS", exp);
    for (int id = 1; id <= 4; ++id)
        InsertSpot(create, exp, 3, id);
    EXPECT_TRUE(OperationJournal(Db()).CloseOperation(create, exp));
    // Only the spots show up: the gel was written by its own ADD_GEL operation, and a count of
    // ended spots would be 0, which is not kept.
    EXPECT_EQ(CountsOf(create), std::vector<std::string>{"INS_SPOTS=4"});

    // A changed spot counts once as ended and once as written.
    const int change = Begin("STRETCH_SPOT", exp);
    EndSpot(change, exp, 3, 2);
    InsertSpot(change, exp, 3, 2);
    // Spot 4 is ended without a new version. With spot 2 ended and rewritten, that makes two ends
    // and one insert, hence DEL_SPOTS=2 and INS_SPOTS=1.
    EndSpot(change, exp, 3, 4);
    EXPECT_TRUE(OperationJournal(Db()).CloseOperation(change, exp));
    EXPECT_EQ(CountsOf(change), (std::vector<std::string>{"DEL_SPOTS=2", "INS_SPOTS=1"}));

    // Committed: a rollback keeps everything.
    ASSERT_TRUE(Db().Rollback());
    EXPECT_EQ(CountsOf(change), (std::vector<std::string>{"DEL_SPOTS=2", "INS_SPOTS=1"}));
    // Four spots written, two of them ended and one written anew: 4 - 2 + 1 = 3 current versions.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_spots WHERE valid_to IS NULL"), 3);
}

TEST_P(OperationJournalTest, AnOperationThatChangedNothingKeepsNoCountsButStillCommits)
{
    const int exp = InsertExperimentRow();
    const int op = Begin("CLEAR_MATRIX", exp);
    const std::string text = "kept";
    // The annotation is the probe for the commit. Rows of tqt_object_info earn no count, so the
    // close has no count to write, yet the annotation must survive the rollback below.
    ASSERT_GT(Store().InsertObjectInfo(op, 0, exp, "EXPERIMENT", 0, "ANNOT", 0, &text, false), 0);
    EXPECT_TRUE(OperationJournal(Db()).CloseOperation(op, exp));
    EXPECT_TRUE(CountsOf(op).empty());
    ASSERT_TRUE(Db().Rollback());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'ANNOT'"), 1);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(OperationJournalTest, SuperspotSetRowsCountOnlyForTheOperationsExperiment)
{
    const int exp = InsertExperimentRow();
    const int op = Begin("MULTIMATCH_SPOTS", exp);
    int superspot = -1;
    // The superspot comes first because the set rows below refer to its id.
    ASSERT_TRUE(Db().InsertReturningId("superspots", "valid_from", "?", {SqlParam::Int(op)}, superspot));
    for (int id = 1; id <= 2; ++id)
        ASSERT_TRUE(Db().ExecuteBound("INSERT INTO tqt_superspot_sets (valid_from, exper_id, ss_set_id, id, ss_id) "
                                      "VALUES (?, ?, 0, ?, ?)",
                                      {SqlParam::Int(op), SqlParam::Int(exp), SqlParam::Int(id),
                                       SqlParam::Int(superspot)}))
            << Db().ErrorDetails();
    EXPECT_TRUE(OperationJournal(Db()).CloseOperation(op, exp));
    // Rows are counted, not superspots: both rows point to the same superspot and still give 2.
    // The superspot row itself, written by the same operation, adds no count of its own.
    EXPECT_EQ(CountsOf(op), std::vector<std::string>{"INS_SS_TABLE_ROWS=2"});

    // Closed without its experiment (id 0), the same rows count nothing.
    const int other = Begin("MULTIMATCH_SPOTS", exp);
    ASSERT_TRUE(Db().ExecuteBound("UPDATE tqt_superspot_sets SET valid_to = ? WHERE id = 1", {SqlParam::Int(other)}));
    // The journal row of this operation names the experiment, but the count goes by the id handed
    // to CloseOperation. With 0 the row ended just above matches no experiment.
    EXPECT_TRUE(OperationJournal(Db()).CloseOperation(other, 0));
    EXPECT_TRUE(CountsOf(other).empty());
}

// The server went away while DETECT_SPOTS stored gel after gel: the gels
// committed so far stay, the counts were never written. Repairing finds that
// operation and gives it the counts its rows show, once. The experiment's
// last operation, cut off before it stored anything, goes from the history,
// as its end would have taken it out.
TEST_P(OperationJournalTest, AnOperationCutOffBeforeItClosedGetsTheCountsItsRowsShow)
{
    const int exp = InsertExperimentRow();
    InsertGel(exp, 3);
    const int closed = Begin("DETECT_SPOTS", exp);
    InsertSpot(closed, exp, 3, 1);
    EXPECT_TRUE(OperationJournal(Db()).CloseOperation(closed, exp));
    const int cutOff = Begin("DETECT_SPOTS", exp);
    for (int id = 2; id <= 4; ++id)
        InsertSpot(cutOff, exp, 3, id);
    const int restore = Begin("RESTORE_DATA", exp);  // the database layer's own, closed by a commit alone
    // This operation has a row to show, but its type is not in the list given to the repair, and
    // that alone keeps it without counts.
    EndSpot(restore, exp, 3, 1);
    const int empty = Begin("CLEAR_MATRIX", exp);  // wrote nothing at all
    const int otherExperiment = InsertExperimentRow();
    const int elsewhere = Begin("DELETE_SPOTS", otherExperiment);
    // The spot belongs to the repaired experiment while the operation belongs to the other one.
    // DELETE_SPOTS is in the list of types, so only the operation's own experiment keeps it out of
    // the repair.
    EndSpot(elsewhere, exp, 3, 2);
    // Makes everything so far permanent without closing anything, which is the state a lost
    // connection leaves behind: rows and journal entries, but no counts.
    EXPECT_TRUE(Db().Commit());

    const std::vector<std::string> types = {"DETECT_SPOTS", "CLEAR_MATRIX", "DELETE_SPOTS"};
    // The answer names both kinds of operation it dealt with, the one given its counts and the one
    // removed, in the order they were begun.
    EXPECT_EQ(OperationJournal(Db()).RepairInterruptedOperations(exp, types), (std::vector<int>{cutOff, empty}));
    // Spots 2, 3 and 4 give 3. That another operation has since ended spot 2 takes nothing away,
    // because its valid_from still names this one.
    EXPECT_EQ(CountsOf(cutOff), std::vector<std::string>{"INS_SPOTS=3"});
    EXPECT_EQ(CountsOf(closed), std::vector<std::string>{"INS_SPOTS=1"}) << "a closed operation is left alone";
    EXPECT_TRUE(CountsOf(restore).empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations WHERE id = ?", {SqlParam::Int(empty)}), 0);
    EXPECT_TRUE(CountsOf(elsewhere).empty()) << "another experiment's operation";

    ASSERT_TRUE(Db().Rollback());
    EXPECT_EQ(CountsOf(cutOff), std::vector<std::string>{"INS_SPOTS=3"}) << "committed";
    // The second run finds nothing: the one operation has its counts by now and the other no
    // longer has a journal row.
    EXPECT_TRUE(OperationJournal(Db()).RepairInterruptedOperations(exp, types).empty()) << "repaired once";
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(OperationJournalTest, ListingGivesAllOperationsOrThoseOfOneExperimentInOrder)
{
    const int a = InsertExperimentRow();
    const int b = InsertExperimentRow();
    std::vector<int> all;
    // Taken as a baseline, since storing the two experiments has already put operations into the
    // journal.
    OperationJournal(Db()).ListOperationIds(0, all);
    const int opA = Begin("X", a);
    const int opB = Begin("Y", b);
    const int opNone = Begin("Z", 0);
    std::vector<int> ofA;
    OperationJournal(Db()).ListOperationIds(a, ofA);
    // The ids of the experiment rows' own creation have no experiment.
    EXPECT_EQ(ofA, std::vector<int>{opA});
    std::vector<int> now;
    // Experiment 0 asks for all operations here, not just for those without an experiment: all
    // three new ones must follow the baseline.
    OperationJournal(Db()).ListOperationIds(0, now);
    // Asserted rather than expected, because stepping back three places from the end needs at
    // least three entries.
    ASSERT_EQ(now.size(), all.size() + 3);
    EXPECT_EQ((std::vector<int>(now.end() - 3, now.end())), (std::vector<int>{opA, opB, opNone}));
}

TEST_P(OperationJournalTest, LoadingAMissingOperationChangesNothingAndSaysNothing)
{
    // Filled beforehand, so that a load which clears or partly overwrites the record before it
    // finds the row missing would show.
    OperationRecord record{"kept", "d", "u", 7};
    // The return value is the only sign of a missing operation; the caller gets no error and no
    // message box to go with it.
    EXPECT_FALSE(OperationJournal(Db()).LoadOperation(4711, record));
    EXPECT_EQ(record.typeName, "kept");
    EXPECT_EQ(record.experimentId, 7);
    EXPECT_TRUE(ui_.errors.empty());
    EXPECT_TRUE(core_.askCalls.empty());
}

TEST_P(OperationJournalTest, TheDescriptionListsWrittenAndEndedValuesWithTheirCounts)
{
    const int exp = InsertExperimentRow();
    InsertGel(exp, 3);
    ObjectInfoStore store = Store();
    const int first = Begin("SET", exp);
    const std::string old = "old 'name'";
    // Written by an earlier operation and committed, so that RENAME has an old value to end. The
    // quotes inside it check that the text comes through unchanged.
    ASSERT_GT(store.InsertObjectInfo(first, 0, exp, "GEL", 3, "NAME", 0, &old, false), 0);
    EXPECT_TRUE(Db().Commit());

    const int op = Begin("RENAME", exp);
    // The old name is ended and then a new one written, so the same NAME must appear twice in the
    // description, once with a minus and once with a plus.
    ASSERT_TRUE(store.InvalidateObjectInfo(op, 0, exp, std::string("GEL"), 3, std::string("NAME"), -1, 0));
    const std::string x = "x";
    ASSERT_GT(store.InsertObjectInfo(op, 0, exp, "GEL", 3, "NAME", 0, &x, false), 0);
    ASSERT_GT(store.InsertObjectInfo(op, 0, exp, "EXPERIMENT", 0, "FACTOR", 0.25, nullptr, false), 0);
    ASSERT_GT(store.InsertObjectInfo(op, 0, exp, "EXPERIMENT", 0, "STEP_COMPLETED", 104, nullptr, true), 0);
    // The spot gets no line of its own in the description; it is seen only through the INS_SPOTS
    // count that the close writes.
    InsertSpot(op, exp, 3, 1);
    EXPECT_TRUE(OperationJournal(Db()).CloseOperation(op, exp));

    // Experiment rows first (the counts have none and sort first where NULL
    // sorts first), object types descending, written before ended.
    const std::string description = OperationJournal(Db()).DescribeOperationChanges(op);
    // GEL sorts after EXPERIMENT, so descending order puts the gel's lines on top. Values of a gel
    // carry its id in front, values of the experiment carry nothing, and numbers appear without
    // padding zeros.
    const std::string experimentLines = "+ (gel:3) NAME: x \n"
                                        "- (gel:3) NAME: old 'name' \n"
                                        "+ FACTOR: 0.25 \n"
                                        "+ STEP_COMPLETED: 104 \n";
    const std::string countLine = "+ INS_SPOTS: 1 \n";
    EXPECT_TRUE(description == countLine + experimentLines || description == experimentLines + countLine)
        << description;
    // An id that no operation has gives an empty text.
    EXPECT_EQ(OperationJournal(Db()).DescribeOperationChanges(op + 100), "");
}

// An operation taken back leaves the history as it was before it began:
// the versions it wrote are gone (a nested value with the value it hangs
// below), those it ended are current again, what it had not committed is
// rolled back, and its journal row is gone; the operations around it stay.
TEST_P(OperationJournalTest, ADiscardedOperationLeavesTheHistoryAsItWasBeforeItBegan)
{
    const int exp = InsertExperimentRow();
    InsertGel(exp, 3);
    ObjectInfoStore store = Store();
    const int before = Begin("DETECT_SPOTS", exp);
    InsertSpot(before, exp, 3, 1);
    ASSERT_GT(store.InsertObjectInfo(before, 0, exp, "EXPERIMENT", 0, "STEP_COMPLETED", 102, nullptr, true), 0);
    ASSERT_TRUE(OperationJournal(Db()).CloseOperation(before, exp));
    // The snapshots are taken after the close, so they include the count row of the earlier
    // operation, which the discard must leave alone too.
    const std::vector<std::string> operationsBefore = Column("SELECT id FROM tqt_operations ORDER BY id");
    const std::vector<std::string> infoBefore = Column("SELECT id FROM tqt_object_info ORDER BY id");
    const std::vector<std::string> endsBefore =
        Column("SELECT COALESCE(valid_to, 0) FROM tqt_object_info ORDER BY id");

    const int op = Begin("DETECT_SPOTS", exp);
    // Ends the step 102 that the earlier operation stored; the discard has to make exactly this
    // version current again.
    ASSERT_TRUE(store.InvalidateObjectInfo(op, 0, exp, std::string("EXPERIMENT"), 0, std::string("STEP_COMPLETED"), -1,
                                           0));
    ASSERT_GT(store.InsertObjectInfo(op, 0, exp, "EXPERIMENT", 0, "STEP_COMPLETED", 111, nullptr, true), 0);
    // The id of this row is passed as the second argument of the next insert, which hangs the
    // point below the polygon; 0 there means a value with no parent.
    const int parent = store.InsertObjectInfo(op, 0, exp, "GEL", 3, "CROP_POLYGON", 0, nullptr, true);
    ASSERT_GT(parent, 0);
    ASSERT_GT(store.InsertObjectInfo(op, parent, exp, "GEL", 3, "CROP_POINT", 0, nullptr, true), 0);
    EndSpot(op, exp, 3, 1);
    // From here on a rollback alone can't undo the operation. The discard has to delete the
    // versions written and reopen those ended, and also drop the spot sent after this commit.
    ASSERT_TRUE(Db().Commit());
    InsertSpot(op, exp, 3, 2);  // sent, not committed

    ASSERT_TRUE(OperationJournal(Db()).DiscardOperation(op));
    EXPECT_TRUE(ui_.errors.empty());
    // Had the discard not committed its own work, this rollback would bring the operation's rows
    // back and the checks below would fail.
    ASSERT_TRUE(Db().Rollback());  // what is left is committed
    EXPECT_EQ(Column("SELECT id FROM tqt_operations ORDER BY id"), operationsBefore);
    EXPECT_EQ(Column("SELECT COUNT(*) FROM tqt_object_info WHERE valid_from = ? OR valid_to = ?",
                     {SqlParam::Int(op), SqlParam::Int(op)}),
              std::vector<std::string>{"0"});
    EXPECT_EQ(Column("SELECT id FROM tqt_object_info ORDER BY id"), infoBefore);
    // A current version reads as 0 here, so equal lists mean that the ended step is open again and
    // no other end was touched.
    EXPECT_EQ(Column("SELECT COALESCE(valid_to, 0) FROM tqt_object_info ORDER BY id"), endsBefore);
    EXPECT_EQ(Column("SELECT value_int FROM tqt_object_info WHERE info_type = 'STEP_COMPLETED' AND valid_to IS NULL"),
              std::vector<std::string>{"102"});
    EXPECT_EQ(Column("SELECT id FROM tqt_spots WHERE valid_to IS NULL ORDER BY id"), std::vector<std::string>{"1"});
    // Spot 1 is current again without a second version, and spot 2 left no trace.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_spots"), 1);

    // The next operation builds on the state before the discarded one.
    const int next = Begin("DETECT_SPOTS", exp);
    // Compared with the operation before, not with the discarded one, so the test does not demand
    // that a discarded id stays unused.
    EXPECT_GT(next, before);
    EXPECT_TRUE(OperationJournal(Db()).CloseOperation(next, exp));
}

// The TEST_P bodies above are only patterns; without an instantiation none of them would run.
TQ_INSTANTIATE_ENGINES(OperationJournalTest);

}  // namespace
