// The object info store on both engines: value kinds, ending rows with
// everything nested below them, reading trees in descendants-first order,
// current or as of an earlier operation, and copying between experiments.
#include "core/experiment/Experiment.h"
#include "core/journal/ObjectInfoRecord.h"
#include "core/journal/ObjectInfoStore.h"
#include "tests/core/journal/JournalTestFixture.h"

#include <string>
#include <vector>

namespace {

using ObjectInfoStoreTest = JournalFixture;

std::vector<int> Ids(const std::vector<ObjectInfoRow>& rows)
{
    std::vector<int> ids;
    for (const ObjectInfoRow& row : rows)
        ids.push_back(row.id);
    return ids;
}

std::vector<std::string> Keys(const std::vector<ObjectInfoRow>& rows)
{
    std::vector<std::string> keys;
    for (const ObjectInfoRow& row : rows)
        keys.push_back(row.infoType);
    return keys;
}

// Parent 0 starts the read at the top-level rows of the gel, and `levels` says how deep it goes: 1
// gives those rows alone, 2 adds their children. An `asOf` of 0 reads the current state.
ObjectInfoQuery GelQuery(int experiment, int gel, int levels, int asOf = 0)
{
    ObjectInfoQuery q;
    q.experiment = experiment;
    q.objectType = "GEL";
    q.objectId = gel;
    q.parent = 0;
    q.levels = levels;
    q.asOfOperation = asOf;
    return q;
}

TEST_P(ObjectInfoStoreTest, EachKindOfValueReadsBackAsItsKind)
{
    const int exp = InsertExperimentRow();
    const int op = Begin("TEST");
    ObjectInfoStore store = Store();
    const std::string empty;
    const std::string text = "x";
    // The arguments after the operation are the parent row (0 for none), experiment, object type
    // and id, key, number, text and the integer flag. A text pointer that is not null decides the
    // kind, even for an empty text: the 7 here and the 9 of TEXT are dropped, and both rows read
    // back with number 0.
    ASSERT_GT(store.InsertObjectInfo(op, 0, exp, "GEL", 3, "EMPTY", 7, &empty, false), 0);
    ASSERT_GT(store.InsertObjectInfo(op, 0, exp, "GEL", 3, "INT", 5, nullptr, true), 0);
    ASSERT_GT(store.InsertObjectInfo(op, 0, exp, "GEL", 3, "REAL", 0.1, nullptr, false), 0);
    ASSERT_GT(store.InsertObjectInfo(op, 0, exp, "GEL", 3, "TEXT", 9, &text, true), 0);
    // The integer flag rounds rather than truncates: 5.7 has to come back as 6.
    ASSERT_GT(store.InsertObjectInfo(op, 0, exp, "GEL", 3, "ROUNDED", 5.7, nullptr, true), 0);

    const std::vector<ObjectInfoRow> rows = store.ReadObjectInfo(GelQuery(exp, 3, 1));
    // Fatal on purpose, since the loop below runs over the rows read and uses the same index into
    // the five expected entries.
    ASSERT_EQ(Keys(rows), (std::vector<std::string>{"EMPTY", "INT", "REAL", "TEXT", "ROUNDED"}));
    struct Expect {
        ObjectInfoRow::Kind kind;
        double number;
        std::string text;
    };
    const Expect expected[] = {{ObjectInfoRow::Text, 0, ""},
                               {ObjectInfoRow::Integer, 5, ""},
                               {ObjectInfoRow::Real, 0.1, ""},
                               {ObjectInfoRow::Text, 0, "x"},
                               {ObjectInfoRow::Integer, 6, ""}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].infoType);
        EXPECT_EQ(rows[i].kind, expected[i].kind);
        // Compared exactly, so 0.1 has to survive the trip through the real column without losing
        // digits.
        EXPECT_EQ(rows[i].number, expected[i].number);
        EXPECT_EQ(rows[i].text, expected[i].text);
        EXPECT_EQ(rows[i].objectType, "GEL");
        EXPECT_EQ(rows[i].objectId, 3);
        EXPECT_EQ(rows[i].parentId, 0);
    }
    // The empty text leaves all three value columns NULL.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'EMPTY' AND value_str IS NULL AND "
                    "value_int IS NULL AND value_real IS NULL"),
              1);
}

TEST_P(ObjectInfoStoreTest, TextsWithQuotesSemicolonsPercentAndLettersSurvive)
{
    const int exp = InsertExperimentRow();
    const int op = Begin("TEST");
    // Each text holds something that would end a literal, start a new statement, act as a wildcard
    // or suffer in a change of encoding if it were not passed through as plain data.
    const std::vector<std::string> texts = {"Bob's gel", "a;b; DROP TABLE tqt_spots;--", "50% ratio", "a_b",
                                            "Grüße, Ølberg, 東京", "back\\slash", "'); DELETE FROM x;--"};
    ObjectInfoStore store = Store();
    for (const std::string& t : texts)
        ASSERT_GT(store.InsertObjectInfo(op, 0, exp, "EXPERIMENT", 0, "ANNOT", 0, &t, false), 0) << t;
    ObjectInfoQuery q;
    q.experiment = exp;
    q.objectType = "EXPERIMENT";
    q.objectId = 0;
    q.infoType = "ANNOT";
    std::vector<std::string> read;
    for (const ObjectInfoRow& row : store.ReadObjectInfo(q))
        read.push_back(row.text);
    // All seven rows share one key and one object, so this also shows that repeated keys are kept
    // side by side and come back in the order they were written.
    EXPECT_EQ(read, texts);
    // A key filter with quotes and wildcards matches nothing rather than
    // everything.
    q.infoType = "ANNOT' OR '1'='1";
    EXPECT_TRUE(store.ReadObjectInfo(q).empty());
    q.infoType = "%";
    EXPECT_TRUE(store.ReadObjectInfo(q).empty());
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(ObjectInfoStoreTest, ATextLongerThanItsColumnIsRefusedAndNothingIsWritten)
{
    const int exp = InsertExperimentRow();
    const int op = Begin("TEST");
    const std::string tooLong(4001, 'a');
    // A refused insert answers -1 instead of a row id and reports one error to the user interface.
    // Callers have to check the result before using it as a parent.
    EXPECT_EQ(Store().InsertObjectInfo(op, 0, exp, "EXPERIMENT", 0, "ANNOT", 0, &tooLong, false), -1);
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(ui_.errors[0].message, "Cannot get inserted object_info_id");
    // Looks for the key rather than the text, so a row stored with a shortened text would be
    // noticed too.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'ANNOT'"), 0);
}

TEST_P(ObjectInfoStoreTest, NestedRowsComeBeforeTheirParentInIdOrder)
{
    const int exp = InsertExperimentRow();
    const int op = Begin("TEST");
    ObjectInfoStore store = Store();
    // The tree is top with children a and b, a1 below a, then a second top-level row with child c.
    // The ids rise in this order, which is what the expected lists below rely on.
    const int top = store.InsertObjectInfo(op, 0, exp, "GEL", 1, "TOP", 0, nullptr, false);
    const int a = store.InsertObjectInfo(op, top, exp, "GEL", 1, "A", 0, nullptr, false);
    const int b = store.InsertObjectInfo(op, top, exp, "GEL", 1, "B", 0, nullptr, false);
    const int a1 = store.InsertObjectInfo(op, a, exp, "GEL", 1, "A1", 0, nullptr, false);
    const int second = store.InsertObjectInfo(op, 0, exp, "GEL", 1, "TOP", 0, nullptr, false);
    const int c = store.InsertObjectInfo(op, second, exp, "GEL", 1, "C", 0, nullptr, false);

    EXPECT_EQ(Ids(store.ReadObjectInfo(GelQuery(exp, 1, 1))), (std::vector<int>{top, second}));
    EXPECT_EQ(Ids(store.ReadObjectInfo(GelQuery(exp, 1, 2))), (std::vector<int>{a, b, top, c, second}));
    // Each subtree is finished before its parent is listed: a1 before a, then b, then top, and
    // only then c and second. Code that ends or deletes rows in this order never meets a parent
    // before its children.
    EXPECT_EQ(Ids(store.ReadObjectInfo(GelQuery(exp, 1, 3))), (std::vector<int>{a1, a, b, top, c, second}));
    // Levels beyond the third are not followed.
    ObjectInfoQuery below = GelQuery(exp, 1, 3);
    // With a parent set, the levels count from that row's children, so a itself is not part of the
    // result.
    below.parent = a;
    EXPECT_EQ(Ids(store.ReadObjectInfo(below)), (std::vector<int>{a1}));
}

TEST_P(ObjectInfoStoreTest, EndingARowEndsEveryLevelBelowItAndNothingElse)
{
    const int exp = InsertExperimentRow();
    const int op = Begin("TEST");
    ObjectInfoStore store = Store();
    int parent = store.InsertObjectInfo(op, 0, exp, "GEL", 1, "TOP", 0, nullptr, false);
    const int top = parent;
    // Each row becomes the parent of the next, giving the chain TOP, L0, L1, L2, L3: five rows in
    // all, the number expected to end.
    for (int level = 0; level < 4; ++level)
        parent = store.InsertObjectInfo(op, parent, exp, "GEL", 1, "L" + std::to_string(level), 0, nullptr, false);
    // One neighbour has the same gel but another key, the other the same key but another gel, so
    // dropping either filter would end one of them.
    const int other = store.InsertObjectInfo(op, 0, exp, "GEL", 1, "OTHER", 0, nullptr, false);
    const int otherGel = store.InsertObjectInfo(op, 0, exp, "GEL", 2, "TOP", 0, nullptr, false);

    const int end = Begin("END");
    // After the operation come the filters: parent row, experiment, object type, object id, key,
    // row id and the operation after which rows must have begun. Parent 0 means top-level rows; -1
    // for the row id sets no filter, and 0 at the end sets no limit.
    ASSERT_TRUE(store.InvalidateObjectInfo(end, 0, exp, std::string("GEL"), 1, std::string("TOP"), -1, 0));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_to = ?", {SqlParam::Int(end)}), 5);
    EXPECT_EQ(Column("SELECT id FROM tqt_object_info WHERE valid_to IS NULL ORDER BY id"),
              (std::vector<std::string>{std::to_string(other), std::to_string(otherGel)}));
    (void)top;
}

TEST_P(ObjectInfoStoreTest, EveryInsertReturnsTheIdItStoredAroundReadsCommitsAndRollbacks)
{
    const int exp = InsertExperimentRow();
    const int op = Begin("TEST");
    ObjectInfoStore store = Store();
    // Inserts in a row share one prepared statement; a read, a commit or a
    // rollback between them must neither cost an id nor keep the commit from
    // taking the rows.
    std::vector<int> ids;
    ids.push_back(store.InsertObjectInfo(op, 0, exp, "GEL", 1, "A", 1, nullptr, true));
    ids.push_back(store.InsertObjectInfo(op, ids[0], exp, "GEL", 1, "B", 2, nullptr, true));
    EXPECT_EQ(store.ReadObjectInfo(GelQuery(exp, 1, 2)).size(), 2u);
    ids.push_back(store.InsertObjectInfo(op, ids[0], exp, "GEL", 1, "C", 3, nullptr, true));
    EXPECT_TRUE(Db().Commit());
    // This id is valid only until the rollback; the row is looked for again at the end, by its
    // key.
    const int undone = store.InsertObjectInfo(op, 0, exp, "GEL", 2, "GONE", 9, nullptr, true);
    EXPECT_GT(undone, 0);
    ASSERT_TRUE(Db().Rollback());
    // The first insert after a rollback: its id must belong to the row stored now, not to the one
    // undone.
    ids.push_back(store.InsertObjectInfo(op, 0, exp, "GEL", 2, "D", 4, nullptr, true));
    EXPECT_TRUE(Db().Commit());

    ASSERT_EQ(ids.size(), 4u);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        // Ids have to rise but need not be consecutive, since an insert that was rolled back may
        // leave a gap.
        ASSERT_GT(ids[i], i == 0 ? 0 : ids[i - 1]);
        // The values 1 to 4 were written in the order of `ids`, so value i + 1 under ids[i] proves
        // that each returned id names its own row and not a neighbour's.
        EXPECT_EQ(Column("SELECT value_int FROM tqt_object_info WHERE id = ?", {SqlParam::Int(ids[i])}),
                  (std::vector<std::string>{std::to_string(i + 1)}));
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE info_type = 'GONE'"), 0);
    // B and C were both stored below A, C after a read in between, so the parent link has to hold
    // for both.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_info_id = ?", {SqlParam::Int(ids[0])}), 2);
}

TEST_P(ObjectInfoStoreTest, EndingNestedRowsLeavesTheCurrentRowsOfOtherObjectsAlone)
{
    // Many current rows elsewhere, and a tree of three levels whose rows
    // are ended in three further statements.
    const int exp = InsertExperimentRow();
    const int op = Begin("TEST");
    ObjectInfoStore store = Store();
    // Gels 2 to 40 are 39 objects with two rows each, which makes the 78 rows that must still be
    // current at the end. They share the key TREE with the tree being ended, so only the object id
    // tells them apart.
    for (int gel = 2; gel <= 40; ++gel) {
        const int top = store.InsertObjectInfo(op, 0, exp, "GEL", gel, "TREE", 0, nullptr, false);
        store.InsertObjectInfo(op, top, exp, "GEL", gel, "LEAF", gel, nullptr, true);
    }
    const int top = store.InsertObjectInfo(op, 0, exp, "GEL", 1, "TREE", 0, nullptr, false);
    // Three parts with four values each below one top row give 1 + 3 + 12 = 16 rows to end.
    for (int c = 0; c < 3; ++c) {
        const int child = store.InsertObjectInfo(op, top, exp, "GEL", 1, "PART", c, nullptr, true);
        for (int g = 0; g < 4; ++g)
            store.InsertObjectInfo(op, child, exp, "GEL", 1, "VALUE", g, nullptr, true);
    }
    EXPECT_TRUE(Db().Commit());
    const int end = Begin("END");
    ASSERT_TRUE(store.InvalidateObjectInfo(end, 0, exp, std::string("GEL"), 1, std::string("TREE"), -1, 0));
    EXPECT_TRUE(Db().Commit());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_to = ?", {SqlParam::Int(end)}), 16);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_to IS NULL AND object_id = 1"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_to IS NULL AND exper_id = ?",
                    {SqlParam::Int(exp)}),
              78);
    // Ending it again finds nothing and changes nothing.
    ASSERT_TRUE(store.InvalidateObjectInfo(Begin("AGAIN"), 0, exp, std::string("GEL"), 1, std::string("TREE"), -1, 0));
    // Still 16: rows that have already ended are not picked up a second time, and finding nothing
    // counts as success.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_to IS NOT NULL"), 16);
}

TEST_P(ObjectInfoStoreTest, EndingFollowsDeepTreesThroughRowsOfOtherObjects)
{
    // Five levels under one row of object 1, and a child of object 2 with
    // a child of its own: the filters choose the first level only, so both
    // end with the tree and nothing stays current below an ended row.
    const int exp = InsertExperimentRow();
    const int op = Begin("TEST");
    ObjectInfoStore store = Store();
    const int top = store.InsertObjectInfo(op, 0, exp, "GEL", 1, "TREE", 0, nullptr, false);
    int parent = top;
    for (int depth = 0; depth < 4; ++depth)
        parent = store.InsertObjectInfo(op, parent, exp, "GEL", 1, "DEEP", depth, nullptr, true);
    // Hangs below gel 1's tree but belongs to gel 2, so it can be reached only through its parent
    // link and not through the object filter.
    const int other = store.InsertObjectInfo(op, top, exp, "GEL", 2, "OTHER", 0, nullptr, true);
    store.InsertObjectInfo(op, other, exp, "GEL", 2, "BELOW", 0, nullptr, true);
    // The same key and object as rows that could be mistaken for part of the tree, but top-level
    // and of gel 2, so the first level's filter has to leave it alone.
    const int untouched = store.InsertObjectInfo(op, 0, exp, "GEL", 2, "TREE", 0, nullptr, false);
    EXPECT_TRUE(Db().Commit());
    const int end = Begin("END");
    ASSERT_TRUE(store.InvalidateObjectInfo(end, 0, exp, std::string("GEL"), 1, std::string("TREE"), -1, 0));
    EXPECT_TRUE(Db().Commit());
    // The seven are the top row, four DEEP rows, OTHER and BELOW.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_to = ?", {SqlParam::Int(end)}), 7);
    EXPECT_EQ(Column("SELECT id FROM tqt_object_info WHERE valid_to IS NULL"),
              (std::vector<std::string>{std::to_string(untouched)}));
    // A negative valid_to would be neither current nor the number of an operation, so reads of
    // both current and earlier states could go wrong on such a row.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_to < 0"), 0) << "no row keeps a working mark";
}

// Regression: the filters of the first level were applied below it too. A
// restore of the global objects (experiment NULL) ended a metadata key made
// after the restored point and the value definitions below it, which belong
// to a gel of an experiment, but left the definitions' values current: the
// experiment search went on finding annotations that no longer existed.
TEST_P(ObjectInfoStoreTest, EndingAKeyOutsideExperimentsEndsTheValuesOfItsDefinitionsInAnExperiment)
{
    const int exp = InsertExperimentRow();
    // Begun before the key exists and used as the limit below, so that the key counts as made
    // after the restored point.
    const int before = Begin("BEFORE");
    ObjectInfoStore store = Store();
    const std::string name = "Stain";
    const std::string text = "silver";
    // Experiment 0 places the key outside all experiments, while the definition and value below it
    // carry `exp`.
    const int key = store.InsertObjectInfo(Begin("MD_KEY_CREATION"), 0, 0, "MD_KEY", 0, "MD_KEY", 0, &name, false);
    const int annotate = Begin("MD_ANNOT_MODIFY", exp);
    const int definition = store.InsertObjectInfo(annotate, key, exp, "GEL", 3, "MD_VALUE_DEF", 0, nullptr, false);
    store.InsertObjectInfo(annotate, definition, exp, "GEL", 3, "MD_VALUE_NAME", 0, &text, false);
    EXPECT_TRUE(Db().Commit());

    const int restore = Begin("RESTORE");
    // Experiment 0 chooses rows outside experiments, here the key alone. The definition and its
    // value end only because the ending follows parent links without asking for the experiment
    // again, which makes the three rows counted below.
    ASSERT_TRUE(store.InvalidateObjectInfo(restore, -1, 0, std::nullopt, -1, std::nullopt, -1, before));
    EXPECT_TRUE(Db().Commit());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_to = ?", {SqlParam::Int(restore)}), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_to IS NULL"), 0);
}

TEST_P(ObjectInfoStoreTest, ASecondEndingOfOneOperationLeavesWhatTheFirstLeftBelowItsRows)
{
    // The value definitions of one gel end without their values (as the
    // definitions-only ending does); ending another gel's rows under the
    // same operation afterwards follows that gel's rows alone.
    const int exp = InsertExperimentRow();
    const int op = Begin("TEST");
    ObjectInfoStore store = Store();
    const int key = store.InsertObjectInfo(op, 0, 0, "MD_KEY", 0, "MD_KEY", 0, nullptr, false);
    const int definition = store.InsertObjectInfo(op, key, exp, "GEL", 3, "MD_VALUE_DEF", 0, nullptr, false);
    const int value = store.InsertObjectInfo(op, definition, exp, "GEL", 3, "MD_VALUE_NAME", 1, nullptr, true);
    const int name = store.InsertObjectInfo(op, 0, exp, "GEL", 4, "NAME", 0, nullptr, false);
    store.InsertObjectInfo(op, name, exp, "GEL", 4, "PART", 0, nullptr, true);
    EXPECT_TRUE(Db().Commit());
    const int end = Begin("END");
    // Ends the definition but not the value below it, leaving a current row under an ended parent.
    ASSERT_TRUE(store.InvalidateValueDefinitions(end, exp, key, 3, "GEL"));
    // Uses the same operation number as the call before. Looking for children of all rows ended
    // under that number would also find the value left behind and end four rows; following just
    // the rows this call ended gives three.
    ASSERT_TRUE(store.InvalidateObjectInfo(end, 0, exp, std::string("GEL"), 4, std::string("NAME"), -1, 0));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_to = ?", {SqlParam::Int(end)}), 3);
    EXPECT_EQ(Column("SELECT id FROM tqt_object_info WHERE valid_to IS NULL ORDER BY id"),
              (std::vector<std::string>{std::to_string(key), std::to_string(value)}));
}

TEST_P(ObjectInfoStoreTest, ARowIdFilterOfZeroMatchesNoRow)
{
    const int exp = InsertExperimentRow();
    const int op = Begin("TEST");
    ASSERT_GT(Store().InsertObjectInfo(op, 0, exp, "GEL", 1, "TOP", 0, nullptr, false), 0);
    const int end = Begin("END");
    // Unlike -1, a row id of 0 is a real filter, and stored ids are greater than 0. All other
    // filters are open here, so treating 0 as "no filter" would end the experiment's rows.
    ASSERT_TRUE(Store().InvalidateObjectInfo(end, -1, exp, std::nullopt, -1, std::nullopt, 0, 0));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE valid_to IS NOT NULL"), 0);
}

TEST_P(ObjectInfoStoreTest, TheAfterOperationLimitKeepsOlderRows)
{
    const int exp = InsertExperimentRow();
    const int first = Begin("FIRST");
    ASSERT_GT(Store().InsertObjectInfo(first, 0, exp, "GEL", 1, "OLD", 0, nullptr, false), 0);
    const int second = Begin("SECOND");
    const int young = Store().InsertObjectInfo(second, 0, exp, "GEL", 1, "NEW", 0, nullptr, false);
    ASSERT_GT(Store().InsertObjectInfo(second, young, exp, "GEL", 1, "CHILD", 0, nullptr, false), 0);
    const int end = Begin("END");
    // The limit is exclusive: OLD began in `first` itself and stays, while NEW and CHILD began
    // later and end. The remaining filters are open, with -1 or nullopt.
    ASSERT_TRUE(Store().InvalidateObjectInfo(end, -1, exp, std::nullopt, -1, std::nullopt, -1, first));
    EXPECT_EQ(Keys(Store().ReadObjectInfo(GelQuery(exp, 1, 2))), (std::vector<std::string>{"OLD"}));
}

TEST_P(ObjectInfoStoreTest, ReadsAsOfAnOperationShowThatStateOnEveryLevel)
{
    const int exp = InsertExperimentRow();
    ObjectInfoStore store = Store();
    // op1: NAME "first" with a child; op2: child replaced; op3: whole tree
    // replaced; op4: an unrelated row.
    const int op1 = Begin("OP1");
    const std::string first = "first";
    const int name1 = store.InsertObjectInfo(op1, 0, exp, "GEL", 4, "NAME", 0, &first, false);
    ASSERT_GT(store.InsertObjectInfo(op1, name1, exp, "GEL", 4, "PART", 1, nullptr, true), 0);
    const int op2 = Begin("OP2");
    // Filters on name1 as the parent, so the old PART ends while NAME above it stays current.
    ASSERT_TRUE(store.InvalidateObjectInfo(op2, name1, exp, std::string("GEL"), 4, std::string("PART"), -1, 0));
    ASSERT_GT(store.InsertObjectInfo(op2, name1, exp, "GEL", 4, "PART", 2, nullptr, true), 0);
    const int op3 = Begin("OP3");
    // Ends NAME and the current PART=2. The PART=1 that ended in op2 must keep that earlier end,
    // or the state as of op2 would show both parts.
    ASSERT_TRUE(store.InvalidateObjectInfo(op3, 0, exp, std::string("GEL"), 4, std::string("NAME"), -1, 0));
    const std::string second = "second";
    const int name2 = store.InsertObjectInfo(op3, 0, exp, "GEL", 4, "NAME", 0, &second, false);
    ASSERT_GT(store.InsertObjectInfo(op3, name2, exp, "GEL", 4, "PART", 3, nullptr, true), 0);
    const int op4 = Begin("OP4");
    ASSERT_GT(store.InsertObjectInfo(op4, 0, exp, "GEL", 4, "LATER", 0, nullptr, false), 0);

    auto state = [&](int asOf) {
        std::vector<std::string> lines;
        for (const ObjectInfoRow& row : store.ReadObjectInfo(GelQuery(exp, 4, 2, asOf)))
            lines.push_back(row.infoType + "=" + (row.kind == ObjectInfoRow::Text ? row.text : std::to_string(int(row.number))));
        return lines;
    };
    // A state as of an operation includes what that operation wrote and leaves out what it ended:
    // as of op2, PART=1 is already gone and PART=2 is there.
    EXPECT_EQ(state(op1), (std::vector<std::string>{"PART=1", "NAME=first"}));
    EXPECT_EQ(state(op2), (std::vector<std::string>{"PART=2", "NAME=first"}));
    EXPECT_EQ(state(op3), (std::vector<std::string>{"PART=3", "NAME=second"}));
    EXPECT_EQ(state(op4), (std::vector<std::string>{"PART=3", "NAME=second", "LATER=0"}));
    EXPECT_EQ(state(0), state(op4));
    // One operation earlier the rows had not begun yet, so the read is empty rather than falling
    // back to the oldest state.
    EXPECT_TRUE(state(op1 - 1).empty());
}

TEST_P(ObjectInfoStoreTest, HistoryModeShowsTheStateBeforeTheChosenOperation)
{
    const int exp = InsertExperimentRow();
    const int op1 = Begin("OP1");
    ASSERT_GT(Store().InsertObjectInfo(op1, 0, exp, "GEL", 4, "A", 0, nullptr, false), 0);
    const int op2 = Begin("OP2");
    ASSERT_GT(Store().InsertObjectInfo(op2, 0, exp, "GEL", 4, "B", 0, nullptr, false), 0);
    EXPECT_TRUE(Db().Commit());
    // History mode stops before the given operation, unlike asOfOperation, which includes it: B
    // was written by op2 and is hidden. The query itself carries no operation, so the setting of
    // the database applies.
    Db().SetHistoryOperation(op2);
    EXPECT_EQ(Keys(Store().ReadObjectInfo(GelQuery(exp, 4, 1))), (std::vector<std::string>{"A"}));
    // 0 leaves history mode, and the same query sees the current rows again.
    Db().SetHistoryOperation(0);
    EXPECT_EQ(Keys(Store().ReadObjectInfo(GelQuery(exp, 4, 1))), (std::vector<std::string>{"A", "B"}));
}

TEST_P(ObjectInfoStoreTest, CopyRelinksChildrenAndKeepsLinksOutsideTheExperiment)
{
    const int source = InsertExperimentRow();
    const int target = InsertExperimentRow();
    ObjectInfoStore store = Store();
    const int op = Begin("TEST");
    const std::string name = "Description";
    // Belongs to no experiment, so the copy must not duplicate it, only go on pointing to it.
    const int key = store.InsertObjectInfo(op, 0, 0, "MD_KEY", 7, "MD_KEY", 0, &name, false);
    const std::string annotation = "value 'quoted'";
    ASSERT_GT(store.InsertObjectInfo(op, key, source, "EXPERIMENT", 0, "MD_VALUE_DEF", 0, &annotation, false), 0);
    const int node = store.InsertObjectInfo(op, 0, source, "EXPERIMENT", 0, "CORE_SETTINGS", 0, nullptr, false);
    ASSERT_GT(store.InsertObjectInfo(op, node, source, "EXPERIMENT", 0, "SD_RADIUS_LIMIT", 50, nullptr, false), 0);
    ASSERT_GT(store.InsertObjectInfo(op, 0, source, "GEL", 2, "GEL_COUNT", 12, nullptr, true), 0);

    const int copy = Begin("COPY");
    // The four are the annotation, CORE_SETTINGS, the setting below it and GEL_COUNT; the last
    // argument 0 copies the current state.
    EXPECT_EQ(store.CopyObjectInfo(copy, target, source, 0), 4);
    // A copied SD_RADIUS_LIMIT that still pointed to the source's CORE_SETTINGS would show "?" as
    // its parent here, because that row is not among the target's rows. The annotation shows "?"
    // on both sides, so its link needs the separate count below.
    EXPECT_EQ(CurrentRowsOf(target), CurrentRowsOf(source));
    // The annotation still hangs below the key outside both experiments.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND object_info_id = ?",
                    {SqlParam::Int(target), SqlParam::Int(key)}),
              1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND valid_from = ?",
                    {SqlParam::Int(target), SqlParam::Int(copy)}),
              4);
}

TEST_P(ObjectInfoStoreTest, ARestoreCopyWritesAgainWhatExistedThenAndEndedSince)
{
    const int exp = InsertExperimentRow();
    ObjectInfoStore store = Store();
    const int op1 = Begin("OP1");
    const int kept = store.InsertObjectInfo(op1, 0, exp, "GEL", 1, "KEPT", 1, nullptr, true);
    const int gone = store.InsertObjectInfo(op1, 0, exp, "GEL", 1, "GONE", 2, nullptr, true);
    ASSERT_GT(store.InsertObjectInfo(op1, gone, exp, "GEL", 1, "GONE_CHILD", 3, nullptr, true), 0);
    // Taken while op1 is the latest change, as the picture the restored state has to match.
    const std::vector<std::string> stateAfterOp1 = CurrentRowsOf(exp);
    const int op2 = Begin("OP2");
    ASSERT_TRUE(store.InvalidateObjectInfo(op2, 0, exp, std::string("GEL"), 1, std::string("GONE"), -1, 0));
    ASSERT_GT(store.InsertObjectInfo(op2, 0, exp, "GEL", 1, "ADDED", 4, nullptr, true), 0);

    // Restoring the state after op1: end what came later, write again what
    // ended since.
    const int restore = Begin("RESTORE_DATA");
    // Of the current rows only ADDED began after op1, so it alone ends here; KEPT is older and is
    // left as it is.
    ASSERT_TRUE(store.InvalidateObjectInfo(restore, -1, exp, std::nullopt, -1, std::nullopt, -1, op1));
    // With the same experiment as source and target, only rows valid as of op1 that have ended
    // since are written again: GONE and GONE_CHILD, hence 2. Copying KEPT as well would leave it
    // in the experiment twice.
    EXPECT_EQ(store.CopyObjectInfo(restore, exp, exp, op1), 2);
    // The rewritten rows have new ids, so the states are compared by parent key, key and value.
    EXPECT_EQ(CurrentRowsOf(exp), stateAfterOp1);
    (void)kept;
}

TEST_P(ObjectInfoStoreTest, DatabaseValuesAndTheNarrowEndings)
{
    ObjectInfoStore store = Store();
    const int op = Begin("TEST");
    const std::string root = "";
    const int folder = store.InsertDatabaseInfo(op, 0, "SETTINGS_PROFILES", 0, &root);
    const std::string p = "P";
    const int profile = store.InsertDatabaseInfo(op, folder, "PROFILE", 0, &p);
    ASSERT_GT(store.InsertDatabaseInfo(op, profile, "SD_RADIUS_LIMIT", 50, nullptr), 0);
    // Three levels starting at the folder, with the deepest row first, as for object info.
    EXPECT_EQ(Keys(store.ReadDatabaseInfo(std::string("SETTINGS_PROFILES"), 3, 0)),
              (std::vector<std::string>{"SD_RADIUS_LIMIT", "PROFILE", "SETTINGS_PROFILES"}));

    const int key = store.InsertObjectInfo(op, 0, 0, "MD_KEY", 5, "MD_KEY", 0, &p, false);
    ASSERT_GT(store.InsertObjectInfo(op, key, 0, "MD_VALUE", 1, "MD_VALUE", 0, &p, false), 0);
    ASSERT_GT(store.InsertObjectInfo(op, key, 0, "GEL", 3, "MD_VALUE_DEF", 0, &p, false), 0);
    ASSERT_GT(store.InsertObjectInfo(op, key, 0, "GEL", 4, "MD_VALUE_DEF", 0, &p, false), 0);
    const int end = Begin("END");
    // The definitions of gels 3 and 4 hang below the same key; the object id keeps gel 4's
    // current.
    ASSERT_TRUE(store.InvalidateValueDefinitions(end, 0, key, 3, "GEL"));
    ASSERT_TRUE(store.InvalidateKeyValues(end, key));
    // Chooses the profile by its row id, and the setting below it ends as well, while the folder
    // above stays.
    ASSERT_TRUE(store.InvalidateDatabaseInfo(end, -1, std::string("PROFILE"), profile));
    // Sorted by row id, so the order is that of the inserts and not of the three endings: profile,
    // setting, key value, definition of gel 3.
    EXPECT_EQ(Column("SELECT object_type FROM tqt_object_info WHERE valid_to = ? ORDER BY id", {SqlParam::Int(end)}),
              (std::vector<std::string>{"DATABASE", "DATABASE", "MD_VALUE", "GEL"}));
}

TEST_P(ObjectInfoStoreTest, ARecordReadsEachValueAfterItsTwoNestedValues)
{
    Experiment& experiment = NewStoredExperiment();
    ExperimentObjectInfo record(experiment);
    const int op = record.BeginChange("SET_PUZZLE_INFO");
    ASSERT_GT(op, 0);
    for (const std::string id : {"g1", "g2"}) {
        // The outer value has to be written first, because its row id is the parent of the two
        // values that follow.
        const int value = record.WriteValue(op, 0, "PUZZLE_GRAD_ID", 0, false, &id);
        ASSERT_GT(value, 0);
        const std::string info = id + " info";
        ASSERT_GT(record.WriteValue(op, value, "PUZZLE_GRAD_INFO", 0, false, &info), 0);
        ASSERT_GT(record.WriteValue(op, value, "PUZZLE_GRAD_STEP", 2, true, nullptr), 0);
    }
    EXPECT_TRUE(record.EndChange());
    std::vector<std::string> rows;
    // Two levels bring each value together with its nested ones, and those come first, so a reader
    // can collect them and complete the entry when PUZZLE_GRAD_ID arrives.
    for (const ObjectInfoRow& row : record.ReadValues("PUZZLE_GRAD_ID", 2, -1))
        rows.push_back(row.infoType + "=" + (row.kind == ObjectInfoRow::Text ? row.text : "2"));
    EXPECT_EQ(rows, (std::vector<std::string>{"PUZZLE_GRAD_INFO=g1 info", "PUZZLE_GRAD_STEP=2", "PUZZLE_GRAD_ID=g1",
                                              "PUZZLE_GRAD_INFO=g2 info", "PUZZLE_GRAD_STEP=2", "PUZZLE_GRAD_ID=g2"}));
    // Deleting the key ends the nested values with it.
    const int end = record.BeginChange("SET_PUZZLE_INFO");
    // The key is the only filter by name, so both entries, g1 and g2, end together.
    ASSERT_TRUE(record.DeleteKey(end, -1, std::string("PUZZLE_GRAD_ID")));
    EXPECT_TRUE(record.ReadValues(std::nullopt, 1, -1).empty());
}

// TEST_P bodies run only for the parameters an instantiation supplies; the engine given here is
// what GetParam() returns in the fixture.
TQ_INSTANTIATE_ENGINES(ObjectInfoStoreTest);

}  // namespace
