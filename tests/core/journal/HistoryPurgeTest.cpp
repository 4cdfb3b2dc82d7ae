// Purging an experiment's history: the ended rows of every versioned table
// and the image files only they named, on both engines.
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/database/DatabaseSchema.h"
#include "core/journal/ExperimentHistoryRows.h"
#include "core/journal/HistoryPurge.h"
#include "core/journal/HistoryPurgeMarks.h"
#include "core/journal/HistoryRestore.h"
#include "core/operation/OperationManager.h"
#include "tests/core/journal/HistoryTestFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <iterator>

namespace {

using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// Adds file and counting helpers to the shared history fixture. Purge limits are exclusive in
// these tests: purging at operation n takes rows whose valid_to is below n, so passing n + 1 also
// takes the rows that n itself ended.
class HistoryPurgeTest : public HistoryFixture {
protected:
    fs::path Folder(int experimentId) const { return images_ / ("exp" + std::to_string(experimentId)); }

    // Creates missing parent folders and returns the path, so a call can stand inside an
    // initialiser. The temporary stream is closed at the end of its statement, so the file is
    // complete on return.
    static fs::path Touch(const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "gel";
        return file;
    }

    // Returns the number of rows deleted, which the tests compare with a count of ended rows taken
    // beforehand.
    int Purge(int experimentId, int operation) { return HistoryPurge(Db()).PurgeHistory(experimentId, operation); }

    int CountWhere(const std::string& condition) { return Count("SELECT COUNT(*) FROM tqt_object_info WHERE " + condition); }
};

// Four operations each replace the same two spots and the gel's name, so every state needs rows
// that the next operation ended. Purging at the third must leave the states after the second,
// third and fourth readable.
TEST_P(HistoryPurgeTest, PurgingDeletesTheRowsEndedBeforeTheOperationAndKeepsEveryLaterState)
{
    Experiment& experiment = Create("E1");
    const int e = experiment.DatabaseId();
    GroupWithGels(experiment, 1);
    const int gel = experiment.Item(0)->Item(0)->DatabaseId();
    // states[i] is the snapshot taken right after ops[i] was committed.
    std::vector<int> ops;
    std::vector<Strings> states;
    for (int i = 0; i < 4; ++i) {
        ops.push_back(Begin("DETECT_SPOTS", e));
        // The old spots must end before the new ones are added, since the condition names the
        // whole experiment and would match the new rows too.
        EndRows(ops.back(), "tqt_spots", "exper_id = " + std::to_string(e));
        AddSpot(ops.back(), e, gel, 1, 10.0 + i);
        AddSpot(ops.back(), e, gel, 2, 20.0 + i);
        EXPECT_TRUE(Store().InvalidateObjectInfo(ops.back(), -1, e, std::string("GEL"), gel, std::string("NAME"), -1, 0));
        const std::string name = "gel " + std::to_string(i);
        Store().InsertObjectInfo(ops.back(), 0, e, "GEL", gel, "NAME", 0, &name, false);
        EXPECT_TRUE(Db().Commit());
        states.push_back(Snapshot(e));
    }
    // At least the spots ended by the second operation and the names ended
    // by the first two.
    const int endedBefore = EndedRowsBefore(e, ops[2]);
    ASSERT_GE(endedBefore, 2 + 2);

    EXPECT_EQ(Purge(e, ops[2]), endedBefore);
    EXPECT_EQ(EndedRowsBefore(e, ops[2]), 0);
    // The state after ops[0] is left out of the loop below, because it needs the spots that ops[1]
    // ended and those are now gone. The state after ops[1] survives, as the rows it needs were
    // ended by ops[2] or later, or are still current.
    EXPECT_EQ(Snapshot(e), states[3]);
    // The states from operation n - 1 on still read as they were.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(Snapshot(e, ops[i]), states[i]) << "after operation " << i;
    // Nothing more to purge, and a table without ended rows reports 0.
    EXPECT_EQ(Purge(e, ops[2]), 0);
    EXPECT_EQ(HistoryPurge(Db()).PurgeTableHistory(e, ops[3], "tqt_analysis_sets"), 0);
    // Moving the limit on to ops[3] frees the two spots that ops[2] ended; those ended by ops[1]
    // went with the first purge.
    EXPECT_EQ(HistoryPurge(Db()).PurgeTableHistory(e, ops[3], "tqt_spots"), 2);
    EXPECT_EQ(HistoryPurge(Db()).PurgeTableHistory(e, ops[3], "tqt_experiments"), 0);
    // The message is evaluated only when the check fails, and then the list has a first element to
    // show.
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

TEST_P(HistoryPurgeTest, PurgingOneExperimentLeavesTheHistoryOfOthers)
{
    Experiment& first = Create("E1");
    Experiment& second = Create("E2");
    const int e[2] = {first.DatabaseId(), second.DatabaseId()};
    const int gels[2] = {GroupWithGels(first, 1).Item(0)->DatabaseId(), GroupWithGels(second, 1).Item(0)->DatabaseId()};
    // Interleaved operations: the ended versions of one experiment have gaps.
    int last = 0;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 2; ++k) {
            last = Begin("DETECT_SPOTS", e[k]);
            EndRows(last, "tqt_spots", "exper_id = " + std::to_string(e[k]));
            AddSpot(last, e[k], gels[k], 1, i);
            // The match joins the gel to itself, so one gel per experiment is enough to have
            // vectors.
            const int match = AddMatch(last, e[k], gels[k], gels[k]);
            AddVector(last, match, 1, 1, "P");
            // The vector ends in the operation that wrote it, which gives one ended vector per
            // round. Vectors are picked by their match here, so the purge has to find their
            // experiment through it.
            EndRows(last, "tqt_vectors", "match_id = " + std::to_string(match));
            EXPECT_TRUE(Db().Commit());
        }
    // One past the last operation, so that rows ended by the last one count too. Both counts are
    // taken before the purge, as the second must come out unchanged.
    const int firstEnded = EndedRowsBefore(e[0], last + 1);
    const int secondEnded = EndedRowsBefore(e[1], last + 1);
    ASSERT_GE(firstEnded, 2 + 3);  // two spots, three vectors at least
    ASSERT_GT(secondEnded, 0);
    EXPECT_EQ(Purge(e[0], last + 1), firstEnded);
    EXPECT_EQ(EndedRowsBefore(e[0], last + 1), 0);
    EXPECT_EQ(EndedRowsBefore(e[1], last + 1), secondEnded);
}

// Builds a chain of three info rows, each below the one before, and ends them in one operation.
// All three must go without an error being reported.
TEST_P(HistoryPurgeTest, ParentAndChildRowsEndedTogetherGoChildrenFirst)
{
    Experiment& experiment = Create("E1");
    const int e = experiment.DatabaseId();
    const int op1 = Begin("TEST", e);
    const std::string text = "v";
    const int parent = Store().InsertObjectInfo(op1, 0, e, "GEL", 1, "KEY", 0, &text, false);
    const int child = Store().InsertObjectInfo(op1, parent, e, "GEL", 1, "SUB", 0, &text, false);
    Store().InsertObjectInfo(op1, child, e, "GEL", 1, "SUBSUB", 0, &text, false);
    EXPECT_TRUE(Db().Commit());
    const int op2 = Begin("TEST", e);
    // Naming only the top key ends the rows below it as well, which is why the purge is expected
    // to take three rows and not one.
    ASSERT_TRUE(Store().InvalidateObjectInfo(op2, -1, e, std::string("GEL"), 1, std::string("KEY"), -1, 0));
    EXPECT_TRUE(Db().Commit());

    EXPECT_EQ(Purge(e, op2 + 1), 3);
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
    EXPECT_EQ(CountWhere("object_type = 'GEL' AND object_id = 1"), 0);
}

// A row may go only if nothing that stays hangs below it, directly or further down. Here the
// lowest row is current, so its ended parent stays, and with the parent the ended grandparent. The
// ended row without children shows that the purge still works beside them.
TEST_P(HistoryPurgeTest, AnEndedRowThatAStayingRowHangsBelowStays)
{
    Experiment& experiment = Create("E1");
    const int e = experiment.DatabaseId();
    const int op1 = Begin("TEST", e);
    const std::string text = "v";
    const int grandparent = Store().InsertObjectInfo(op1, 0, e, "GEL", 1, "KEY", 0, &text, false);
    const int parent = Store().InsertObjectInfo(op1, grandparent, e, "GEL", 1, "SUB", 0, &text, false);
    Store().InsertObjectInfo(op1, parent, e, "GEL", 1, "SUBSUB", 0, &text, false);
    const int lonely = Store().InsertObjectInfo(op1, 0, e, "GEL", 2, "KEY", 0, &text, false);
    EXPECT_TRUE(Db().Commit());
    // Only the two upper rows end (the way a key's own rows end without
    // following the annotations below it).
    const int op2 = Begin("TEST", e);
    // Written straight to the table, since InvalidateObjectInfo would end the lowest row along
    // with its parents.
    Exec("UPDATE tqt_object_info SET valid_to = ? WHERE id IN (?,?,?)",
         {SqlParam::Int(op2), SqlParam::Int(grandparent), SqlParam::Int(parent), SqlParam::Int(lonely)});
    EXPECT_TRUE(Db().Commit());

    EXPECT_EQ(Purge(e, op2 + 1), 1);
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
    // The whole chain is still there: two ended rows and the current one.
    EXPECT_EQ(CountWhere("object_type = 'GEL' AND object_id = 1"), 3);
    EXPECT_EQ(CountWhere("object_type = 'GEL' AND object_id = 2"), 0);
}

// Each case is one file named by a row that ends. It may be deleted only if it lies in the
// experiment's own folder and no current row of any experiment names it, however that row spells
// the path.
TEST_P(HistoryPurgeTest, OnlyFilesThatOnlyEndedRowsNameInsideTheExperimentsOwnFolderAreDeleted)
{
    Experiment& experiment = Create("E1");
    Experiment& other = Create("E2");
    const int e = experiment.DatabaseId();
    const fs::path own = Folder(e);
    // A second way to reach the same folder, so that the same file can be named by two different
    // strings.
    fs::create_directory_symlink(own, images_ / "alias");
    struct Case {
        const char* name;
        fs::path file;
        std::string currentSpelling;  // a current row naming the file, empty for none
        int currentExperiment;
        bool deleted;
    };
    // In the dot-dots case nothing in this test creates the folder sub, so the spelling has to be
    // matched although one of its parts does not exist.
    const Case cases[] = {
        {"own folder, named by ended rows only", own / "old.tif", "", 0, true},
        {"one folder higher", images_ / "higher.tif", "", 0, false},
        {"another experiment's folder", images_ / ("exp" + std::to_string(e + 100)) / "x.tif", "", 0, false},
        {"a current row names it through a link", own / "linked.tif", (images_ / "alias" / "linked.tif").string(), e,
         false},
        {"a current row names it with dot-dots", own / "dots.tif", (own / "sub" / ".." / "dots.tif").string(), e,
         false},
        {"another experiment's current row names it", own / "shared.tif", (own / "shared.tif").string(),
         other.DatabaseId(), false},
    };
    const int op1 = Begin("ADD_GEL", e);
    int gel = 0;
    for (const Case& c : cases) {
        Touch(c.file);
        AddFilePath(op1, e, ++gel, c.file.string());
        // Numbers from 50 up keep these rows apart from the case gels: the fourth case has gel 4
        // and its other spelling gel 54. The loop that ends rows runs over the case gels only.
        if (!c.currentSpelling.empty())
            AddFilePath(op1, c.currentExperiment, 50 + gel, c.currentSpelling);
    }
    EXPECT_TRUE(Db().Commit());
    // The case gels end; the rows of other spellings (gels from 51 on) stay.
    const int op2 = Begin("REMOVE_GELS", e);
    // No key is given, so the call is not limited to the file path of the gel.
    for (gel = 1; gel <= static_cast<int>(std::size(cases)); ++gel)
        ASSERT_TRUE(Store().InvalidateObjectInfo(op2, -1, e, std::string("GEL"), gel, std::nullopt, -1, 0));
    EXPECT_TRUE(Db().Commit());

    EXPECT_GT(Purge(e, op2 + 1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks both directions: a file that should go is gone, and one that should stay is still
        // there.
        EXPECT_EQ(fs::exists(c.file), !c.deleted);
    }
    EXPECT_TRUE(fs::is_directory(own));  // its current GELS_PATH names it
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

// An operation replaces the gel's file and is then undone. The undo makes the first path current
// again and ends the second, so after the purge only the first file is still named by a current
// row.
TEST_P(HistoryPurgeTest, AGelFileBroughtBackByAnUndoStaysAndTheUndoneOneGoes)
{
    Experiment& experiment = Create("E1");
    const int e = experiment.DatabaseId();
    const fs::path first = Touch(Folder(e) / "gel.id1.tif");
    const fs::path second = Touch(Folder(e) / "gel.id2.tif");
    const int op1 = Begin("ADD_GEL", e);
    AddFilePath(op1, e, 1, first.string());
    EXPECT_TRUE(Db().Commit());
    const int op2 = Begin("INVERT_IMAGES", e);
    // The old path ends before the new one is added, so the gel has one current path after the
    // operation.
    EXPECT_TRUE(Store().InvalidateObjectInfo(op2, -1, e, std::string("GEL"), 1, std::string("FILEPATH"), -1, 0));
    AddFilePath(op2, e, 1, second.string());
    EXPECT_TRUE(Db().Commit());

    // The undo is an operation of its own and takes the next number, which the line below relies
    // on; no other operation may come between them.
    ASSERT_TRUE(OperationManager::UndoOperation(experiment, op2));
    const int undo = op2 + 1;
    // The limit lies one past the undo, because the row naming the second file was ended by the
    // undo itself.
    EXPECT_GT(OperationManager::PurgeHistoryBefore(experiment, undo + 1), 0);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_EQ(Values(e, "GEL", 1, "FILEPATH"), Strings{first.string()});
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

TEST_P(HistoryPurgeTest, PurgingADeletedExperimentRemovesItsRowsAndItsEmptyImagesFolder)
{
    Experiment& experiment = Create("E1");
    const int e = experiment.DatabaseId();
    GroupWithGels(experiment, 2);
    // The id was read beforehand, and the object is not used again once it has been removed from
    // the open experiments.
    core_.Experiments().Remove(&experiment, true);
    ExperimentStore(Db()).DeleteExperiment(e);
    // Deleting an experiment is journalled like other operations; its number is read back here to
    // set the limit of the purge.
    const int deleting = std::stoi(OperationsOfType("DELETE_EXPERIMENT").back());
    // Deleting only ends the rows and leaves the folder in place. Without this check the test
    // would also pass if the folder had never existed.
    ASSERT_TRUE(fs::is_directory(Folder(e)));

    EXPECT_GT(Purge(e, deleting + 1), 0);
    // Counts current and ended rows alike, so nothing of the experiment may be left in the info
    // table.
    EXPECT_EQ(CountWhere("exper_id = " + std::to_string(e)), 0);
    EXPECT_FALSE(fs::exists(Folder(e)));
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
}

TEST_P(HistoryPurgeTest, AnExperimentLockedByAnotherConnectionIsNotPurged)
{
    if (IsSqlite())
        GTEST_SKIP() << "the file database has one connection and no experiment locks";
    Experiment& experiment = Create("E1");
    const int e = experiment.DatabaseId();
    GroupWithGels(experiment, 1);
    core_.Experiments().Remove(&experiment, true);
    ExperimentStore(Db()).DeleteExperiment(e);
    const int end = std::stoi(OperationsOfType("DELETE_EXPERIMENT").back()) + 1;
    // A second connection stands in for another user, and the lock it takes must stop the purge
    // made through Db().
    auto holder = DatabaseManager::Create();
    EXPECT_TRUE(holder->Open(core_, true));
    ASSERT_TRUE(holder->IsOpen());
    ASSERT_TRUE(holder->LockExperiment(e));
    // Drops earlier questions, so that the count below covers the two refused purges alone.
    core_.askCalls.clear();
    const int ended = EndedRowsBefore(e, end);
    ASSERT_GT(ended, 0);

    // Both the purge of the whole experiment and that of a single table must respect the lock,
    // each asking once and deleting nothing.
    EXPECT_EQ(Purge(e, end), 0);
    EXPECT_EQ(HistoryPurge(Db()).PurgeTableHistory(e, end, "tqt_object_info"), 0);
    // Stops the test on a wrong count, since the next check reads the first element.
    ASSERT_EQ(core_.askCalls.size(), 2u);
    EXPECT_EQ(core_.askCalls[0].text, "Another user locks this experiment!");
    EXPECT_EQ(EndedRowsBefore(e, end), ended);

    holder->UnlockExperiment(e);
    // The full count shows that the refused attempts took no rows away.
    EXPECT_EQ(Purge(e, end), ended);
    // The purge must not leave the experiment locked behind it.
    EXPECT_FALSE(Db().IsExperimentLocked(e));
}

// The purge of the whole database (Options > Delete Operation History):
// every versioned table loses its rows ended before the operation, whether
// they belong to an experiment or to none, and keeps those ended by the
// operation itself, the current ones and every row of a kept experiment.
TEST_P(HistoryPurgeTest, PurgingTheWholeDatabaseTakesTheEndedRowsOfEveryVersionedTableButAKeptExperiments)
{
    // The objects of one experiment that the rows below refer to. Zero means not set yet, which
    // the naming loop uses.
    struct Owner {
        int experiment = 0;
        int gel = 0;
        int match = 0;
        int superSpot = 0;
    };
    Owner owners[2];  // purged, kept
    for (Owner& owner : owners) {
        // On the first pass the id of owners[0] is still 0, so that experiment is named purged; on
        // the second it is set and the name is kept.
        Experiment& experiment = Create(owners[0].experiment == 0 ? "purged" : "kept");
        owner.experiment = experiment.DatabaseId();
        owner.gel = GroupWithGels(experiment, 1).Item(0)->DatabaseId();
    }
    // Operations of no experiment write and end every row, so that only the
    // purge of the whole database, not that of an experiment, reaches the
    // rows of shared objects.
    const int writing = Begin("TEST");
    // Each owner gets its own match and superspot, so rows that reach an experiment only through
    // them can be told apart.
    for (Owner& owner : owners) {
        owner.match = AddMatch(writing, owner.experiment, owner.gel, owner.gel);
        owner.superSpot = AddSuperspot(writing);
    }
    // The numbers rise in this order, and the test depends on it: a purge at chosen takes the rows
    // of ending but not those of chosen, and a purge at later takes both.
    const int ending = Begin("TEST");
    const int chosen = Begin("TEST");
    const int later = Begin("TEST");
    EXPECT_TRUE(Db().Commit());

    // One row of the table, written by `writing` and ended by `end` (0: a
    // current row); `tag` keeps the rows of one table apart.
    using AddRow = std::function<void(const Owner&, int tag, int end)>;
    // A null valid_to marks a current row, so 0 stands for a row that has not ended.
    const auto end = [](int op) { return op == 0 ? SqlParam::Null() : SqlParam::Int(op); };
    // Inserts the row as current and ends it afterwards by its id, so that only this row changes.
    // An experiment of 0 leaves the row without a direct link to one, as for superspots, matches
    // and folders.
    const auto objectInfo = [&](const std::string& type, int objectId, int experiment, int end) {
        const std::string text = "v";
        const int id = Store().InsertObjectInfo(writing, 0, experiment, type, objectId, "NAME", 0, &text, false);
        if (end != 0)
            Exec("UPDATE tqt_object_info SET valid_to = ? WHERE id = ?", {SqlParam::Int(end), SqlParam::Int(id)});
    };
    const char spotRecord[] = {1, 0, 2, 3};
    // One kind of versioned row together with the way to write it. Several cases may share a
    // table, as the info rows do, because they reach their experiment in different ways.
    struct Case {
        const char* name;
        const char* table;
        bool perExperiment;  // false: a row outside experiments, written for the purged owner only
        AddRow add;
    };
    // The first nine cases belong to an experiment and the last three to none. Vectors and grid
    // rows carry no experiment id but a match, and the annotations of superspots and matches carry
    // only the object's id, so keeping an experiment means following these links too.
    const Case cases[] = {
        {"spots", "tqt_spots", true,
         [&](const Owner& o, int tag, int e) {
             Exec("INSERT INTO tqt_spots (valid_from,valid_to,exper_id,gel_id,id,actv,x,y,r,intn,flags,data) "
                  "VALUES (?,?,?,?,?,1,1,1,1,1,0,?)",
                  {SqlParam::Int(writing), end(e), SqlParam::Int(o.experiment), SqlParam::Int(o.gel), SqlParam::Int(tag),
                   SqlParam::Blob(spotRecord, sizeof spotRecord)});
         }},
        {"spot superspots", "tqt_spot_superspots", true,
         [&](const Owner& o, int tag, int e) {
             Exec("INSERT INTO tqt_spot_superspots (valid_from,valid_to,exper_id,gel_id,spot_id,ss_id) "
                  "VALUES (?,?,?,?,?,?)",
                  {SqlParam::Int(writing), end(e), SqlParam::Int(o.experiment), SqlParam::Int(o.gel), SqlParam::Int(tag),
                   SqlParam::Int(o.superSpot)});
         }},
        {"superspot sets", "tqt_superspot_sets", true,
         [&](const Owner& o, int tag, int e) {
             Exec("INSERT INTO tqt_superspot_sets (valid_from,valid_to,exper_id,ss_set_id,id,ss_id) "
                  "VALUES (?,?,?,1,?,?)",
                  {SqlParam::Int(writing), end(e), SqlParam::Int(o.experiment), SqlParam::Int(tag),
                   SqlParam::Int(o.superSpot)});
         }},
        {"analysis sets", "tqt_analysis_sets", true,
         [&](const Owner& o, int tag, int e) {
             Exec("INSERT INTO tqt_analysis_sets (valid_from,valid_to,exper_id,anset_id,ss_id,removed) "
                  "VALUES (?,?,?,?,?,0)",
                  {SqlParam::Int(writing), end(e), SqlParam::Int(o.experiment), SqlParam::Int(tag),
                   SqlParam::Int(o.superSpot)});
         }},
        {"match vectors", "tqt_vectors", true,
         [&](const Owner& o, int tag, int e) {
             // The tag becomes the first spot's id, so the three vectors of a match differ.
             Exec("INSERT INTO tqt_vectors (valid_from,valid_to,match_id,spot0_id,spot1_id,vec_type) "
                  "VALUES (?,?,?,?,1,'P')",
                  {SqlParam::Int(writing), end(e), SqlParam::Int(o.match), SqlParam::Int(tag)});
         }},
        {"match grid", "tqt_mesh_coords", true,
         [&](const Owner& o, int tag, int e) {
             Exec("INSERT INTO tqt_mesh_coords (valid_from,valid_to,match_id,row_id,col_id,inverse,x0,y0,x1,y1) "
                  "VALUES (?,?,?,?,1,0,1,1,1,1)",
                  {SqlParam::Int(writing), end(e), SqlParam::Int(o.match), SqlParam::Int(tag)});
         }},
        {"experiment info", "tqt_object_info", true,
         [&](const Owner& o, int tag, int e) { objectInfo("GEL", 100 + tag, o.experiment, e); }},
        {"superspot annotation", "tqt_object_info", true,
         [&](const Owner& o, int, int e) { objectInfo("SUPER_SPOT", o.superSpot, 0, e); }},
        {"match info", "tqt_object_info", true,
         [&](const Owner& o, int, int e) { objectInfo("MATCH", o.match, 0, e); }},
        {"renamed folder", "tqt_object_info", false,
         [&](const Owner&, int tag, int e) { objectInfo("FOLDER", 7000 + tag, 0, e); }},
        {"settings profile", "tqt_object_info", false,
         [&](const Owner&, int tag, int e) { objectInfo("DATABASE", 8000 + tag, 0, e); }},
        {"metadata key", "tqt_object_info", false,
         [&](const Owner&, int tag, int e) { objectInfo("MD_KEY", 9000 + tag, 0, e); }},
    };
    // Tags: 1 ended before the chosen operation, 2 ended by it, 3 current.
    std::set<std::string> covered;
    // Each case writes its three rows for both owners, or once if it lies outside experiments.
    // With nine cases of the first kind and three of the second that makes 9 * 2 + 3 = 21 rows
    // ended by ending, and as many ended by chosen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int k = 0; k < (c.perExperiment ? 2 : 1); ++k) {
            c.add(owners[k], 1, ending);
            c.add(owners[k], 2, chosen);
            c.add(owners[k], 3, 0);
        }
        covered.insert(c.table);
    }
    EXPECT_TRUE(Db().Commit());
    // These two conditions split every table into rows the purge may take and rows it must leave.
    // The purge journals an operation and a mark of its own, which the second condition leaves out
    // so that the counts before and after can be compared.
    const std::string endedBefore = " WHERE valid_to < " + std::to_string(chosen);
    // The purge's own mark (HistoryPurgeMarks) aside.
    const std::string staying = " WHERE (valid_to IS NULL OR valid_to >= " + std::to_string(chosen) +
                                ") AND valid_from NOT IN (SELECT id FROM tqt_operations WHERE oper_type = "
                                "'PURGE_HISTORY')";
    std::map<std::string, int> stayingRows;
    int ended = 0;
    for (const SchemaTable* table : ExperimentHistoryRows::VersionedTables()) {
        // A versioned table added to the schema without a case here fails this check, so it cannot
        // slip past the test.
        EXPECT_EQ(covered.count(table->name), 1u) << table->name << " has no case";
        stayingRows[table->name] = Count("SELECT COUNT(*) FROM " + table->name + staying);
        ended += Count("SELECT COUNT(*) FROM " + table->name + endedBefore);
    }
    const int keptEnded = EndedRowsBefore(owners[1].experiment, chosen);
    // Nine matches the number of cases written per experiment, including those linked only through
    // a match or superspot. A smaller count would mean that a link is not followed.
    ASSERT_EQ(keptEnded, 9) << "one ended row of each case of the kept experiment";
    // The two owners account for 18 rows, and the three outside experiments bring the total to at
    // least 21.
    ASSERT_GT(ended, 2 * keptEnded);

    EXPECT_EQ(HistoryPurge(Db()).PurgeAllHistory(chosen, {owners[1].experiment}), ended - keptEnded);
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
    int left = 0;
    for (const SchemaTable* table : ExperimentHistoryRows::VersionedTables()) {
        SCOPED_TRACE(table->name);
        // Compared table by table, so a row lost in one table cannot be hidden by one left over in
        // another.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM " + table->name + staying), stayingRows[table->name]);
        left += Count("SELECT COUNT(*) FROM " + table->name + endedBefore);
    }
    EXPECT_EQ(left, keptEnded) << "only the kept experiment's ended rows stay";
    EXPECT_EQ(EndedRowsBefore(owners[1].experiment, chosen), keptEnded);
    EXPECT_EQ(CountWhere("object_type IN ('FOLDER', 'DATABASE', 'MD_KEY') AND valid_to < " + std::to_string(chosen)), 0);
    // One row each for the folder, the settings profile and the metadata key, ended by the chosen
    // operation itself and therefore still there.
    EXPECT_EQ(CountWhere("object_type IN ('FOLDER', 'DATABASE', 'MD_KEY') AND valid_to = " + std::to_string(chosen)), 3);
    // Nothing is left to purge but the kept experiment's rows.
    EXPECT_EQ(HistoryPurge(Db()).PurgeAllHistory(chosen, {owners[1].experiment}), 0);
    // Without a kept experiment its rows go too, and so do those the chosen
    // operation ended once the purge reaches past it.
    int endedByChosen = 0;
    // Counted before the purge below, which deletes these rows.
    for (const SchemaTable* table : ExperimentHistoryRows::VersionedTables())
        endedByChosen += Count("SELECT COUNT(*) FROM " + table->name + " WHERE valid_to = " + std::to_string(chosen));
    // With no experiment kept, the nine ended rows left over and the 21 ended by chosen all lie
    // before later.
    EXPECT_EQ(HistoryPurge(Db()).PurgeAllHistory(later, {}), keptEnded + endedByChosen);
    EXPECT_EQ(EndedRowsBefore(owners[1].experiment, later), 0);
}

// A purge leaves a mark saying from which operation on the earlier states are still whole, and for
// which experiments. Two purges with different limits and a kept experiment show how the marks
// combine for each of them.
TEST_P(HistoryPurgeTest, EachPurgeMarksTheEarlierStatesItTookAwayForTheExperimentsItPurged)
{
    const int e1 = Create("E1").DatabaseId();
    const int e2 = Create("E2").DatabaseId();
    const int e3 = Create("E3").DatabaseId();
    // The operations only supply rising numbers to purge at; they change no rows themselves.
    int ops[3] = {};
    for (int i = 0; i < 3; ++i) {
        ops[i] = Begin("TEST", e1);
        ASSERT_TRUE(Db().Commit());
    }
    // In history mode: the purge leaves it before it journals its mark.
    Db().SetHistoryOperation(ops[0]);
    HistoryPurge(Db()).PurgeAllHistory(ops[1], {e3});
    // Zero means that the database shows the current state again and not a past one.
    EXPECT_EQ(Db().HistoryOperation(), 0);
    // A later limit for e2 alone, so two marks apply to it and the higher one must win.
    Purge(e2, ops[2]);
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;
    EXPECT_EQ(OperationsOfType("PURGE_HISTORY").size(), 2u);

    const HistoryPurgeMarks marks(Db());
    // The marks must be read before they are asked about; without them the checks below mean
    // nothing.
    ASSERT_TRUE(marks.Read());
    // The oldest value is the operation whose preceding state is still complete, or 0 if no purge
    // touched the experiment. For e1, purged at ops[1], the rows ended by ops[1] are kept, so the
    // state before it can still be read.
    const struct {
        const char* name;
        int experiment;
        int oldest;
    } rows[] = {
        {"purged with all", e1, ops[1]},
        {"kept by the purge of all", e3, 0},
        {"purged with all, then alone, later", e2, ops[2]},
        {"outside experiments: every purge may reach them", 0, ops[2]},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(marks.OldestWholeState(row.experiment), row.oldest);
        // For the kept experiment the value is 0, so the first real operation is asked about
        // instead and its preceding state must still be whole.
        EXPECT_TRUE(marks.StateBeforeIsWhole(std::max(row.oldest, ops[0]), row.experiment));
        // One operation earlier the state must be reported as incomplete. An experiment without a
        // mark has no such limit to test.
        if (row.oldest > 0) {
            EXPECT_FALSE(marks.StateBeforeIsWhole(row.oldest - 1, row.experiment));
        }
    }
}

// The TEST_P bodies above run only once the suite is instantiated with its engines.
TQ_INSTANTIATE_ENGINES(HistoryPurgeTest);

}  // namespace
