// An experiment's life in the database on both engines: creation with its
// images folder, the lock and the write-protected open, copies, names,
// deletion and the history that keeps what was deleted.
#include "core/experiment/Core.h"
#include "core/database/DatabaseManagerMySQL.h"
#include "core/database/DatabaseManagerSQLite.h"
#include "core/experiment/ExperimentSearch.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/Folders.h"
#include "core/gel/Gel.h"
#include "core/experiment/GroupRows.h"
#include "core/gel/GelImageStore.h"
#include "core/journal/HistoryPurge.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/journal/OperationJournal.h"
#include "core/operation/OperationManager.h"
#include "tests/core/image/ImageFileWriters.h"
#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/core/gel/ReferenceGelAnalysis.h"
#include "tests/support/RecordingProgressScope.h"

#include <fstream>
#include <set>

namespace {

using Strings = std::vector<std::string>;

// Both lock tests compare this text whole, line break included, so any rewording of the question
// has to be repeated here.
const char kLockedQuestion[] =
    "This experiment is locked by another user! You can open it only in write-protected mode.\nDo you want to "
    "continue?";

// The file engine with experiment locks held by someone else: a second
// program never gets that far on a file database (the file lock refuses its
// connection), so this stands in for the holder.
class ForeignLockSqlite : public DatabaseManagerSQLite {
public:
    using DatabaseManagerSQLite::DatabaseManagerSQLite;
    // Only this set decides the answer; the database is not asked. An id that is in lostRace but
    // not here therefore tests free and is refused a moment later in LockExperiment.
    bool IsExperimentLocked(int experimentId) override { return foreign.count(experimentId) != 0; }
    bool LockExperiment(int experimentId) override
    {
        ++locksTaken;
        // A granted lock is not recorded anywhere, so IsExperimentLocked still answers false for
        // that id afterwards. That matches the answer a client gets for a lock it holds itself.
        return foreign.count(experimentId) == 0 && lostRace.count(experimentId) == 0;
    }
    // Ids held by someone else from the start: they test as locked and cannot be taken.
    std::set<int> foreign;
    // Free when tested, taken by someone else before this client takes it.
    std::set<int> lostRace;
    int locksTaken = 0;
};

// A server client that another client beats to the lock: the rival takes it
// right after this one saw it free.
class RacingMySql : public DatabaseManagerMySQL {
public:
    using DatabaseManagerMySQL::DatabaseManagerMySQL;
    bool IsExperimentLocked(int experimentId) override
    {
        // The state is read before the rival moves, so the caller gets an answer that is already
        // out of date when it arrives. With the two steps swapped the caller would see a plain
        // locked experiment, and the lost race would never be played.
        const bool locked = DatabaseManagerMySQL::IsExperimentLocked(experimentId);
        if (rival != nullptr && experimentId == raceFor) {
            // This runs on every test of the raced id, including the one at the end of the
            // lost-race test, so the rival must also be granted a lock that it already holds.
            EXPECT_TRUE(rival->LockExperiment(experimentId));
        }
        return locked;
    }
    // Not owned. It points to the manager kept in the fixture's holder_, which has to stay alive
    // as long as this client may be asked about locks. Null switches the race off.
    DatabaseManager* rival = nullptr;
    int raceFor = 0;
};

// A file that cannot be opened gives an empty string, so two missing files would compare equal. A
// comparison of two files therefore needs a separate check that the bytes are not empty.
std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ExperimentStoreTest : public ExperimentFixture {
protected:
    // Built anew on each call around the manager Db() gives at that moment, so a test can swap the
    // core's database and go on using Store() without holding on to the old one.
    ExperimentStore Store() { return ExperimentStore(Db()); }

    // Gives 0 when nothing matches. The name goes in by address because the store treats a null
    // name as a different request: the first experiment of the folder.
    int Find(const std::string& name, int folder = -1) { return Store().FindExperimentByName(&name, folder); }

    // Closes the experiment and so gives up its lock. Tests read the id they need beforehand and
    // leave the reference alone after the call.
    void Drop(Experiment& experiment) { core_.Experiments().Remove(&experiment, true); }

    // Makes another connection hold the experiment's lock: a second manager
    // on MariaDB, an engine double on the file database.
    void HoldLockElsewhere(int experimentId)
    {
        if (IsSqlite()) {
            // The file lock keeps every second connection out.
            auto second = DatabaseManager::Create();
            EXPECT_FALSE(second->Open(core_, true));
            EXPECT_FALSE(second->IsOpen());
            core_.askCalls.clear();
            // The fixture's own connection has to go first: while it is open, the file lock would
            // refuse the double's connection just as it refused the second one above.
            core_.SetDatabase(nullptr);
            auto locked = std::make_unique<ForeignLockSqlite>(DatabaseServices{});
            EXPECT_TRUE(locked->Open(core_, true));
            // A fatal assertion leaves only this helper, not the calling test, which then runs on
            // with no database set in the core.
            ASSERT_TRUE(locked->IsOpen());
            // The set is filled while the double is still reachable by its own type; after the
            // move it can be reached only through Db() and a cast, as LoseTheRaceFor does.
            locked->foreign.insert(experimentId);
            core_.SetDatabase(std::move(locked));
        } else {
            // Kept in the fixture and not in a local variable, so that the connection holding the
            // lock stays open after this helper returns.
            holder_ = DatabaseManager::Create();
            EXPECT_TRUE(holder_->Open(core_, true));
            ASSERT_TRUE(holder_->IsOpen());
            ASSERT_TRUE(holder_->LockExperiment(experimentId));
        }
        // Tests count the questions from zero, so whatever opening the extra connections asked is
        // dropped here.
        core_.askCalls.clear();
    }

    // Makes another client take the experiment's lock between this client's
    // test and its taking.
    void LoseTheRaceFor(int experimentId)
    {
        if (IsSqlite()) {
            // Reuses the swap to the engine double and then moves the id from one set to the
            // other: it now tests free, but taking it fails. Leaving it in foreign would take the
            // ordinary locked path.
            HoldLockElsewhere(experimentId);
            // The cast to a reference throws std::bad_cast if the swap above did not happen, so
            // the test cannot go on against the plain engine.
            auto& racing = dynamic_cast<ForeignLockSqlite&>(Db());
            racing.foreign.clear();
            racing.lostRace.insert(experimentId);
        } else {
            holder_ = DatabaseManager::Create();
            EXPECT_TRUE(holder_->Open(core_, true));
            ASSERT_TRUE(holder_->IsOpen());
            auto racing = std::make_unique<RacingMySql>(DatabaseServices{});
            EXPECT_TRUE(racing->Open(core_, true));
            ASSERT_TRUE(racing->IsOpen());
            // The rival is set only after the connection is open, so nothing during opening can
            // set off the race. The raw pointer stays good because holder_ keeps the manager.
            racing->rival = holder_.get();
            racing->raceFor = experimentId;
            core_.SetDatabase(std::move(racing));
        }
        core_.askCalls.clear();
    }

    // A gel loaded from a generated scan: its image file goes into the
    // experiment's images folder.
    Gel& AddImageGel(GelGroup& group, const std::string& name, int shade)
    {
        const auto png = imagefiles::Png(16, 12, {0, 8, false}, [shade](int r, int c) {
            // The shade shifts the whole pattern: row 2, column 3 gives 14 + 9 = 23 with shade 0
            // and 73 with shade 50. Two gels with these shades differ in every pixel, so a copy
            // that mixed up their files would show in a comparison of bytes.
            const auto v = static_cast<uint16_t>((r * 7 + c * 3 + shade) % 200);
            return imagefiles::Rgb{v, v, v};
        });
        Gel* gel = group.AddGelForFile(scans_.WriteFile(name, std::string(png.begin(), png.end())).string());
        // An exception and not an ASSERT, because GoogleTest's fatal assertions work only in
        // functions that return void, and there is no gel to return a reference to.
        if (gel == nullptr)
            throw std::runtime_error("gel not added");
        return *gel;
    }

    // A source with two gels whose image files are in its images folder,
    // spot rows, superspots and a superspot annotation.
    int BuildSourceWithImages()
    {
        Experiment& source = Create("Src");
        GelGroup& group = *source.CreateGroup();
        AddImageGel(group, "a.png", 0);
        AddImageGel(group, "b.png", 50);
        // Read before Drop closes the experiment; everything after this works on stored rows
        // through the id.
        const int id = source.DatabaseId();
        for (int gel = 1; gel <= 2; ++gel)
            AddDataRows(id, gel);
        const int op = Begin("TEST_NOTE", id);
        const std::string note = "a superspot note";
        // AddDataRows makes one superspot for each gel, so two notes are written. They are stored
        // without an experiment id, as the copy test shows by looking for them with exper_id IS
        // NULL. A copy that followed only exper_id would lose them.
        for (const std::string& superspot : Column("SELECT ss_id FROM tqt_superspot_sets WHERE exper_id = ?",
                                                   {SqlParam::Int(id)}))
            ObjectInfoStore(Db()).InsertObjectInfo(op, 0, 0, "SUPERSPOT", std::stoi(superspot), "ANNOT", 0, &note,
                                                   false);
        EXPECT_TRUE(OperationJournal(Db()).CloseOperation(op, id));
        // Closing the source releases its lock, so that the tests can copy, delete and purge it
        // from its rows alone.
        Drop(source);
        core_.askCalls.clear();
        return id;
    }

    // Joins the ids named by links and by set rows. Where both name the same superspot it counts
    // once: three gels from AddDataRows give three links and three set rows, but three ids. If a
    // copy gave links and sets different superspots, the set would grow to six and the size
    // comparison with the source would fail.
    std::set<std::string> SuperSpotIdsOf(int experimentId)
    {
        std::set<std::string> ids;
        for (const char* table : {"tqt_superspot_sets", "tqt_spot_superspots"})
            for (const std::string& id :
                 Column(std::string("SELECT ss_id FROM ") + table + " WHERE exper_id = ? AND valid_to IS NULL",
                        {SqlParam::Int(experimentId)}))
                ids.insert(id);
        return ids;
    }

    // Deletes the experiment and purges its whole history, files included.
    void DeleteAndPurge(int experimentId)
    {
        Store().DeleteExperiment(experimentId);
        // The bound lies one past the deleting operation, so that the deletion itself belongs to
        // the purged range: a deletion under operation 12 gives 13.
        const int end = std::stoi(OperationsOfType("DELETE_EXPERIMENT").back()) + 1;
        // The callers go on to check which files and gels survived the purge. Had it removed
        // nothing, those checks would pass without proving anything.
        EXPECT_GT(HistoryPurge(Db()).PurgeHistory(experimentId, end), 0);
    }

    // Whether every gel of the stored experiment reads its image file.
    void ExpectGelsLoad(int experimentId, std::size_t gels)
    {
        Experiment* opened = core_.OpenExperiment(experimentId);
        ASSERT_NE(opened, nullptr);
        // The total is compared with the expected number at the end, because an experiment that
        // opened without gels would skip the loops and pass with no image read.
        std::size_t loaded = 0;
        for (int g = 0; g < opened->GetCount(); ++g) {
            GelGroup& group = *opened->Item(g);
            for (int i = 0; i < group.GetCount(); ++i) {
                // Names the image file in the failure message, since the same expectation runs for
                // gel after gel.
                SCOPED_TRACE(group.Item(i)->GetFilePath());
                EXPECT_TRUE(ReadGelImageFileOfGel(*group.Item(i)));
                ++loaded;
            }
        }
        EXPECT_EQ(loaded, gels);
        Drop(*opened);
    }

    testenv::TempDir scans_;

    // Spot rows and a superspot link for a gel, an analysis-set row and a
    // superspot-set row: what a copy must carry along.
    void AddDataRows(int experimentId, int gelId)
    {
        // All rows of one call start under this operation. Call it once per gel of an experiment:
        // the spot numbers 1 to 3 and the set row's id, which is the gel id, would repeat on a
        // second call.
        const int op = Begin("TEST_DATA", experimentId);
        const char record[] = {1, 2, 3};
        for (int spot = 1; spot <= 3; ++spot)
            ASSERT_TRUE(Db().ExecuteBound(
                "INSERT INTO tqt_spots (valid_from,exper_id,gel_id,id,actv,x,y,r,intn,flags,data) "
                "VALUES (?,?,?,?,1,10,20,3,100,0,?)",
                {SqlParam::Int(op), SqlParam::Int(experimentId), SqlParam::Int(gelId), SqlParam::Int(spot),
                 SqlParam::Blob(record, sizeof record)}))
                << Db().ErrorDetails();
        int superspot = 0;
        // The superspot id comes from the database and is not chosen here, so it belongs to no
        // other experiment. Only spot 1 is linked to it below; spots 2 and 3 stay without a link.
        ASSERT_TRUE(Db().InsertReturningId("superspots", "valid_from", "?", {SqlParam::Int(op)}, superspot));
        ASSERT_TRUE(Db().ExecuteBound(
            "INSERT INTO tqt_spot_superspots (valid_from,exper_id,gel_id,spot_id,ss_id) VALUES (?,?,?,1,?)",
            {SqlParam::Int(op), SqlParam::Int(experimentId), SqlParam::Int(gelId), SqlParam::Int(superspot)}))
            << Db().ErrorDetails();
        // The gel id doubles as the row's id within set 1, so calls for gels 1, 2 and 3 fill the
        // same set without clashing.
        ASSERT_TRUE(Db().ExecuteBound(
            "INSERT INTO tqt_superspot_sets (valid_from,exper_id,ss_set_id,id,ss_id) VALUES (?,?,1,?,?)",
            {SqlParam::Int(op), SqlParam::Int(experimentId), SqlParam::Int(gelId), SqlParam::Int(superspot)}))
            << Db().ErrorDetails();
        EXPECT_TRUE(Db().Commit());
    }

    // Sorting by the selected columns makes the text independent of the order in which an engine
    // returns rows, so results can be compared directly. An empty string means that no current row
    // is left. Table and column names are pasted into the statement, so they must be fixed text
    // from the tests.
    std::string RowsOf(const std::string& table, const std::string& columns, int experimentId)
    {
        std::string all;
        for (const std::string& row :
             Column("SELECT " + columns + " FROM " + table + " WHERE exper_id = ? AND valid_to IS NULL ORDER BY " +
                        columns,
                    {SqlParam::Int(experimentId)}))
            all += row + ";";
        return all;
    }

    // The current object info of an experiment without the rows that name
    // and place it.
    Strings ContentRows(int experimentId)
    {
        Strings rows;
        for (const std::string& row : CurrentRowsOf(experimentId)) {
            // Searching backwards from position 0 tests for a prefix only. The equals sign belongs
            // to each prefix, so a key that merely starts with NAME is kept. Gel file paths are
            // kept as well, which is why this comparison suits only copies that share the source's
            // image files.
            const bool own = row.rfind("/EXPERIMENT:NAME=", 0) == 0 || row.rfind("/EXPERIMENT:FOLDER_ID=", 0) == 0 ||
                             row.rfind("/EXPERIMENT:GELS_PATH=", 0) == 0 ||
                             row.rfind("/EXPERIMENT:SHARED_GEL_FILES=", 0) == 0;
            if (!own)
                rows.push_back(row);
        }
        return rows;
    }

    ReferenceGelAnalysis analysis_;
    // The second client on the server engine; on the file engine it stays null, because the double
    // plays that part.
    std::unique_ptr<DatabaseManager> holder_;
};

TEST_P(ExperimentStoreTest, CreatingAnExperimentWritesItsRowNameImagesPathAndFolderUnderOneOperation)
{
    // Taken as a baseline, so that operations already in the journal do not matter; the check
    // below is for exactly one more.
    const int operationsBefore = Count("SELECT COUNT(*) FROM tqt_operations");
    Experiment& experiment = Create("E1");
    const int id = experiment.DatabaseId();
    ASSERT_GT(id, 0);
    const Strings creations = OperationsOfType("CREATE_EXPERIMENT");
    ASSERT_EQ(creations.size(), 1u);
    const std::string op = creations[0];
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), operationsBefore + 1);
    EXPECT_EQ(Column("SELECT exper_id FROM tqt_operations WHERE id = " + op), Strings{std::to_string(id)});
    EXPECT_EQ(Column("SELECT valid_from FROM tqt_experiments WHERE id = ?", {SqlParam::Int(id)}), Strings{op});
    EXPECT_EQ(Count("SELECT virtual FROM tqt_experiments WHERE id = ?", {SqlParam::Int(id)}), 0);

    const std::string folder = (images_ / ("exp" + std::to_string(id))).string();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(Values(id, "EXPERIMENT", 0, "NAME"), Strings{"E1"});
    EXPECT_EQ(Values(id, "EXPERIMENT", 0, "GELS_PATH"), Strings{folder});
    // The folder row is written even when it holds no folder. Column shows an SQL NULL as this
    // text, which tells it apart from a missing row, where the list would be empty.
    EXPECT_EQ(Column("SELECT value_int FROM tqt_object_info WHERE exper_id = ? AND info_type = 'FOLDER_ID'",
                     {SqlParam::Int(id)}),
              Strings{"<null>"});
    // DISTINCT folds equal values, so a single result proves that every info row of the experiment
    // started under the creating operation.
    EXPECT_EQ(Column("SELECT DISTINCT valid_from FROM tqt_object_info WHERE exper_id = ?", {SqlParam::Int(id)}),
              Strings{op});
    EXPECT_EQ(experiment.Attributes().GelsPath(), folder);
    EXPECT_TRUE(core_.askCalls.empty());
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(ExperimentStoreTest, WithoutADefaultImagesFolderTheUserIsAskedToSetOneAndNothingIsWritten)
{
    Db().SetDefaultImagesPath("");
    // The empty setting is committed before the attempt; otherwise the rollback of the failed
    // creation would take it back too.
    EXPECT_TRUE(Db().Commit());
    const int operationsBefore = Count("SELECT COUNT(*) FROM tqt_operations");
    const std::size_t experimentsBefore = static_cast<std::size_t>(core_.Experiments().GetCount());
    EXPECT_EQ(core_.CreateExperiment("E1", 0, 0, false), nullptr);
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Please set 'Default Images Folder' first.");
    EXPECT_TRUE(core_.askCalls[0].warning);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_experiments"), 0);
    // The attempt is one transaction: its journal row goes with the rest.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), operationsBefore);
    // The experiment list is checked besides the tables: a rollback in the database would not
    // remove a half-made object left in memory.
    EXPECT_EQ(static_cast<std::size_t>(core_.Experiments().GetCount()), experimentsBefore);
}

TEST_P(ExperimentStoreTest, AnEmptyImagesFolderIsTakenAndAFullOneIsNamedWithoutBlockingTheNextCreation)
{
    Experiment& first = Create("First");
    // Relies on ids being handed out one after another. If First has id 1, next is 2: Second takes
    // folder exp2, the failed try for Third uses up 3, and the retry gets 4, which is next + 2.
    const int next = first.DatabaseId() + 1;
    const auto folderOf = [&](int id) { return images_ / ("exp" + std::to_string(id)); };

    std::filesystem::create_directory(folderOf(next));
    Experiment& second = Create("Second");
    EXPECT_EQ(second.DatabaseId(), next);
    EXPECT_TRUE(core_.askCalls.empty());

    std::filesystem::create_directory(folderOf(next + 1));
    // One file is enough to make the folder count as full, unlike the empty folder made for Second
    // above.
    std::ofstream(folderOf(next + 1) / "old.tif") << "x";
    EXPECT_EQ(core_.CreateExperiment("Third", 0, 0, false), nullptr);
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Cannot create folder '" + folderOf(next + 1).string() +
                                          "'\n(the folder exists and is not empty)\nPlease check 'Default Images "
                                          "Folder' in Options Menu.");
    EXPECT_EQ(Find("Third"), 0);
    // The next try gets a fresh id and succeeds.
    Experiment& third = Create("Third");
    // The failed try keeps its id used up. Handing out next + 1 again would run into the same full
    // folder and block each further creation.
    EXPECT_EQ(third.DatabaseId(), next + 2);
    EXPECT_EQ(Find("Third"), third.DatabaseId());
}

TEST_P(ExperimentStoreTest, AFolderThatCannotBeMadeRollsTheCreationBack)
{
    // The parent folder does not exist either, and creation is expected to fail rather than make
    // the whole path.
    Db().SetDefaultImagesPath((images_ / "missing" / "deeper").string());
    EXPECT_TRUE(Db().Commit());
    EXPECT_EQ(core_.CreateExperiment("E1", 0, 0, false), nullptr);
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text.rfind("Cannot create folder '", 0), 0u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_experiments"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id IS NOT NULL"), 0);
}

TEST_P(ExperimentStoreTest, ALockedExperimentOpensOnlyWriteProtectedAfterTheQuestion)
{
    Experiment& created = Create("E1");
    const int id = created.DatabaseId();
    // The group is needed later: most of the refused writes below act on a group.
    ASSERT_NE(created.CreateGroup(), nullptr);
    Drop(created);
    HoldLockElsewhere(id);
    const int count = core_.Experiments().GetCount();

    {
        // The first round answers no. Its scope has its own block, so that the second round starts
        // with a fresh record.
        RecordingProgressScope scope;
        core_.QueueAnswer(false);
        EXPECT_EQ(core_.OpenExperiment(id), nullptr);
        // Declining the question also cancels the running progress, so that an outer loop stops as
        // well.
        EXPECT_FALSE(scope.ShouldContinue());
        // The progress dialog is hidden for the question and not shown again, because opening ends
        // there. After a yes the record is false and then true, as checked below.
        EXPECT_EQ(scope.dialogShows, std::vector<bool>{false});
    }
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, kLockedQuestion);
    EXPECT_TRUE(core_.askCalls[0].question);
    EXPECT_EQ(core_.Experiments().GetCount(), count);

    core_.askCalls.clear();
    RecordingProgressScope scope;
    core_.QueueAnswer(true);
    Experiment* readOnly = core_.OpenExperiment(id);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_TRUE(scope.ShouldContinue());
    EXPECT_EQ(scope.dialogShows, (std::vector<bool>{false, true}));
    EXPECT_TRUE(readOnly->IsReadOnly());
    EXPECT_EQ(readOnly->Name(), "E1");
    ASSERT_EQ(readOnly->GetCount(), 1);
    core_.askCalls.clear();

    // Every write is refused, and each refusal says why.
    const int operations = Count("SELECT COUNT(*) FROM tqt_operations");
    // Counts and rows are taken before the writes and compared afterwards: a refusal must not
    // leave a journal row behind even if the data stayed the same.
    const Strings rows = CurrentRowsOf(id);
    GelGroup& group = *readOnly->Item(0);
    EXPECT_EQ(readOnly->CreateGroup(), nullptr);
    EXPECT_FALSE(OperationManager::CreateMfaGroups(*readOnly, 3));
    EXPECT_FALSE(OperationManager::MoveGroup(group, nullptr));
    EXPECT_FALSE(OperationManager::DeleteGroup(group));
    EXPECT_FALSE(group.SetName("other", true));
    EXPECT_FALSE(group.SetAnnotation("note"));
    EXPECT_EQ(group.AddGelForFile("/x.tif"), nullptr);
    readOnly->SetAnnotation("note");
    // Eight calls were made above, so this asks for one message each. A write that checks the mode
    // at two levels and complains twice would fail here.
    EXPECT_EQ(core_.askCalls.size(), 8u);
    for (const auto& call : core_.askCalls)
        EXPECT_EQ(call.text, "This operation is not allowed in read-only mode.");
    EXPECT_EQ(group.Name(), "Group 1");
    EXPECT_EQ(group.GetCount(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), operations);
    EXPECT_EQ(CurrentRowsOf(id), rows);

    // A read-only experiment never releases the lock it did not take.
    Drop(*readOnly);
    EXPECT_TRUE(Db().IsExperimentLocked(id));
}

TEST_P(ExperimentStoreTest, OpeningAnUnlockedExperimentTakesTheLockAndReadsItsKind)
{
    Experiment& created = Create("E1");
    const int id = created.DatabaseId();
    Drop(created);
    // Creation stored 0, so changing the row behind the closed experiment shows that opening reads
    // the kind from the table.
    ASSERT_TRUE(Db().ExecuteBound("UPDATE tqt_experiments SET virtual = 1 WHERE id = ?", {SqlParam::Int(id)}));
    EXPECT_TRUE(Db().Commit());
    RecordingProgressScope scope;
    Experiment* opened = core_.OpenExperiment(id);
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(opened->IsReadOnly());
    EXPECT_TRUE(opened->IsBuiltFromOthers());
    EXPECT_EQ(opened->Name(), "E1");
    EXPECT_EQ(scope.texts, (Strings{"Opening experiment...", "Building experiment view..."}));
    EXPECT_TRUE(core_.askCalls.empty());

    // No row: an empty experiment that is not built from others.
    Experiment* none = core_.OpenExperiment(99999);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Name(), "");
    EXPECT_FALSE(none->IsBuiltFromOthers());
}

TEST_P(ExperimentStoreTest, ACopyHasTheSourcesCurrentRowsUnderItsOwnNameFolderAndImagesFolder)
{
    Experiment& source = Create("Src");
    // Two groups with two gels and one gel. Gel ids run on across groups, so the experiment has
    // gels 1, 2 and 3, and the loop below gives it nine spots, three links and three set rows.
    GroupWithGels(source, 2);
    GelGroup& second = GroupWithGels(source, 1);
    ASSERT_TRUE(second.SetAnnotation("second group"));
    source.Attributes().SetAnnotationText("about the source");
    ASSERT_TRUE(source.Attributes().SaveAnnotation(0));
    for (int gel = 1; gel <= 3; ++gel)
        AddDataRows(source.DatabaseId(), gel);
    const int sourceId = source.DatabaseId();
    const int folder = FolderStore(Db()).CreateFolder("Copies", 0);
    EXPECT_TRUE(Db().Commit());

    const std::string name = Store().MakeUniqueExperimentName("Copy of Src", folder);
    EXPECT_EQ(name, "Copy of Src");
    CopyExperiment(Db(), core_, sourceId, name, folder, false);
    const int copyId = Find(name, folder);
    ASSERT_GT(copyId, 0);
    EXPECT_NE(copyId, sourceId);
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;

    // Groups and gels keep their ids within the copy, so the rows can be compared word for word.
    EXPECT_EQ(ContentRows(copyId), ContentRows(sourceId));
    // Two empty lists would be equal too, so the comparison above needs this.
    EXPECT_FALSE(ContentRows(copyId).empty());
    EXPECT_EQ(Values(copyId, "EXPERIMENT", 0, "NAME"), Strings{"Copy of Src"});
    EXPECT_EQ(Values(copyId, "EXPERIMENT", 0, "FOLDER_ID"), Strings{std::to_string(folder)});
    EXPECT_EQ(Values(copyId, "EXPERIMENT", 0, "GELS_PATH"),
              Strings{(images_ / ("exp" + std::to_string(copyId))).string()});
    const auto groupRows = [&](int id) {
        return Column("SELECT id FROM tqt_groups WHERE exper_id = ? ORDER BY id", {SqlParam::Int(id)});
    };
    EXPECT_EQ(groupRows(copyId), groupRows(sourceId));
    const auto gelRows = [&](int id) {
        return Column("SELECT id FROM tqt_gels WHERE exper_id = ? ORDER BY id", {SqlParam::Int(id)});
    };
    EXPECT_EQ(gelRows(copyId), (Strings{"1", "2", "3"}));
    EXPECT_EQ(RowsOf("tqt_spots", "gel_id,id", copyId), RowsOf("tqt_spots", "gel_id,id", sourceId));
    // The superspot id is left out of the columns on purpose: it has to differ between copy and
    // source, which the set comparison below checks.
    EXPECT_EQ(RowsOf("tqt_spot_superspots", "gel_id,spot_id", copyId),
              RowsOf("tqt_spot_superspots", "gel_id,spot_id", sourceId));
    EXPECT_EQ(RowsOf("tqt_superspot_sets", "ss_set_id,id", copyId), RowsOf("tqt_superspot_sets", "ss_set_id,id", sourceId));
    EXPECT_NE(RowsOf("tqt_superspot_sets", "ss_set_id,id", copyId), "");
    // The copy's superspots are its own.
    const std::set<std::string> sourceSuperSpots = SuperSpotIdsOf(sourceId);
    const std::set<std::string> copySuperSpots = SuperSpotIdsOf(copyId);
    EXPECT_EQ(copySuperSpots.size(), sourceSuperSpots.size());
    for (const std::string& id : copySuperSpots)
        EXPECT_EQ(sourceSuperSpots.count(id), 0u) << id;
    // A link and its set row still name the same superspot.
    EXPECT_EQ(Column("SELECT COUNT(*) FROM tqt_spot_superspots l JOIN tqt_superspot_sets s ON s.ss_id = l.ss_id "
                     "AND s.exper_id = l.exper_id WHERE l.exper_id = ?",
                     {SqlParam::Int(copyId)}),
              Strings{"3"});

    const Strings copies = OperationsOfType("COPY_EXPERIMENT");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Column("SELECT exper_id FROM tqt_operations WHERE id = " + copies[0]), Strings{std::to_string(copyId)});
    // The temporary experiment is gone, and with it the lock.
    EXPECT_FALSE(Db().IsExperimentLocked(copyId));

    // Opening the copy shows the same groups and gels.
    Experiment* copy = core_.OpenExperiment(copyId);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->Item(1)->Name(), "Group 2");
    EXPECT_EQ(copy->GetGelCount(), 3);
}

TEST_P(ExperimentStoreTest, ACopyThatFailsHalfwayIsMarkedAbortedUnderAUniqueName)
{
    Experiment& source = Create("Src");
    GroupWithGels(source, 1);
    // Takes the name an aborted copy would get first, so the copy has to move on to the next free
    // one, ending in 2.
    Create("Copy [aborted]");
    // With the table out of the way the copy breaks when it reaches the analysis sets, after the
    // groups have been copied. Committing the renaming keeps it from being undone together with
    // the failed work.
    ASSERT_TRUE(Db().ExecuteSql("ALTER TABLE tqt_analysis_sets RENAME TO tqt_analysis_gone"));
    EXPECT_TRUE(Db().Commit());
    CopyExperiment(Db(), core_, source.DatabaseId(), "Copy", 0, false);
    ASSERT_EQ(ui_.errors.size(), 1u);
    ui_.errors.clear();
    const int copyId = Find("Copy [aborted] 2", 0);
    EXPECT_GT(copyId, 0);
    EXPECT_EQ(Find("Copy", 0), 0);
    // What was copied before the failure stays.
    EXPECT_FALSE(Values(copyId, "GEL_GROUP", 1, "NAME").empty());
    // Gives the schema its table back for whatever uses the database next.
    ASSERT_TRUE(Db().ExecuteSql("ALTER TABLE tqt_analysis_gone RENAME TO tqt_analysis_sets"));
}

TEST_P(ExperimentStoreTest, UniqueNamesCountUpWithinTheFolderOnly)
{
    const int folder = FolderStore(Db()).CreateFolder("F", 0);
    Create("X", folder);
    Create("X 2", folder);
    Create("Y");
    // X and X 2 are taken in this folder, so counting stops at 3. Y exists only outside it, so it
    // stays unchanged here and becomes Y 2 in folder 0.
    EXPECT_EQ(Store().MakeUniqueExperimentName("X", folder), "X 3");
    EXPECT_EQ(Store().MakeUniqueExperimentName("Y", folder), "Y");
    EXPECT_EQ(Store().MakeUniqueExperimentName("Y", 0), "Y 2");
    // Case matters: x is free although X exists. This has to hold on both engines, whatever the
    // server's text comparison does by default.
    EXPECT_EQ(Store().MakeUniqueExperimentName("x", folder), "x");
}

TEST_P(ExperimentStoreTest, FindingByNameComparesTheWholeNameAndNothingElse)
{
    // The names are chosen to trip a pattern search: in LIKE the underscore stands for any
    // character, so exp_1 would match expX1 as well. The percent sign and the quote below test the
    // same for wildcards and for text pasted into a statement.
    const int a = Create("exp_1").DatabaseId();
    const int b = Create("expX1").DatabaseId();
    const int c = Create("-").DatabaseId();
    const int d = Create("50%").DatabaseId();
    const int e = Create("O'Brien").DatabaseId();
    EXPECT_EQ(Find("exp_1"), a);
    EXPECT_EQ(Find("expX1"), b);
    EXPECT_EQ(Find("-"), c);
    EXPECT_EQ(Find("50%"), d);
    EXPECT_EQ(Find("O'Brien"), e);
    // None of these is a stored name: they differ by a wildcard, by case, by a trailing space,
    // which some server collations ignore, or by being only the start of 50%.
    for (const std::string missing : {"exp%", "EXP_1", "exp_1 ", "_", "%", "*", "5"}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(Find(missing), 0);
    }
    // Without a name: the first experiment of the folder.
    EXPECT_EQ(Store().FindExperimentByName(nullptr, 0), a);
    EXPECT_EQ(Store().FindExperimentByName(nullptr, 12345), 0);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(ExperimentStoreTest, DeletingEndsTheRowsAndTheHistoryStillShowsThem)
{
    Experiment& experiment = Create("Doomed");
    GroupWithGels(experiment, 2);
    AddDataRows(experiment.DatabaseId(), 1);
    const int id = experiment.DatabaseId();
    const Strings before = CurrentRowsOf(id);

    // While the experiment is open here, another client may not delete it.
    if (!IsSqlite()) {
        auto other = DatabaseManager::Create();
        EXPECT_TRUE(other->Open(core_, true));
        ASSERT_TRUE(other->IsOpen());
        core_.askCalls.clear();
        // The store is built on the other client's manager, so the lock is judged from that side;
        // through Db() the deletion would come from the holder and go through.
        ExperimentStore(*other).DeleteExperiment(id);
        ASSERT_EQ(core_.askCalls.size(), 1u);
        EXPECT_EQ(core_.askCalls[0].text, "Another user locks this experiment!");
        EXPECT_EQ(CurrentRowsOf(id), before);
        core_.askCalls.clear();
    }
    Drop(experiment);
    RecordingProgressScope scope;
    Store().DeleteExperiment(id);
    EXPECT_TRUE(core_.askCalls.empty());
    EXPECT_TRUE(CurrentRowsOf(id).empty());
    EXPECT_EQ(Find("Doomed"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_spots WHERE exper_id = ? AND valid_to IS NULL", {SqlParam::Int(id)}), 0);
    // Deleting only closes the rows by setting valid_to: no spot is current any more, but all
    // three are still in the table.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_spots WHERE exper_id = ?", {SqlParam::Int(id)}), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_experiments WHERE id = ?", {SqlParam::Int(id)}), 1);
    const Strings deletes = OperationsOfType("DELETE_EXPERIMENT");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_NE(std::find(scope.texts.begin(), scope.texts.end(), "Deleting experiment info..."), scope.texts.end());
    // Its spots were counted when the operation closed.
    EXPECT_EQ(Values(0, "OPERATION", std::stoi(deletes[0]), "DEL_SPOTS"), Strings{"3"});

    // Looks at the database as of the deleting operation itself. Rows that ended under it still
    // count as present there, so the name is found again.
    Db().SetHistoryOperation(std::stoi(deletes[0]));
    EXPECT_EQ(Find("Doomed"), id);
    std::vector<int> groups;
    GroupRowStore(Db()).LoadGroups(id, groups, nullptr, nullptr, false);
    EXPECT_EQ(groups, std::vector<int>{1});
    // Zero leads back to the present, which the calls below need.
    Db().SetHistoryOperation(0);

    // Nothing happens for id 0 or a failed operation.
    const int operations = Count("SELECT COUNT(*) FROM tqt_operations");
    Store().DeleteExperiment(0);
    Store().DeleteGelData(-1, id, 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), operations);
}

TEST_P(ExperimentStoreTest, DeletingAnExperimentWithoutGroupsStillEndsItsInfo)
{
    Experiment& experiment = Create("Empty");
    const int id = experiment.DatabaseId();
    Drop(experiment);
    Store().DeleteExperiment(id);
    EXPECT_TRUE(CurrentRowsOf(id).empty());
    EXPECT_TRUE(ui_.errors.empty());
}

// The lock was tested free and then lost to another client: the experiment
// opened writable without a lock.
TEST_P(ExperimentStoreTest, AClientThatLosesTheLockRaceOpensWriteProtectedAndSaysSo)
{
    Experiment& created = Create("E1");
    const int id = created.DatabaseId();
    Drop(created);
    LoseTheRaceFor(id);
    // The yes is queued before opening, because the question comes up inside OpenExperiment once
    // taking the lock has failed.
    core_.QueueAnswer(true);
    RecordingProgressScope scope;
    Experiment* opened = core_.OpenExperiment(id);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->IsReadOnly());
    // Checked before CreateGroup, whose refusal adds a message of its own.
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, kLockedQuestion);
    EXPECT_EQ(opened->CreateGroup(), nullptr);
    if (!IsSqlite()) {
        EXPECT_TRUE(Db().IsExperimentLocked(id)) << "the winner keeps the lock";
    }
}

// The server answered "locked" for this client's own lock, so the only user
// of an experiment could not delete it.
TEST_P(ExperimentStoreTest, TheHolderOfTheLockDeletesItsOwnOpenExperiment)
{
    Experiment& created = Create("E1");
    const int id = created.DatabaseId();
    // The experiment is open here and its lock is this client's own, yet the answer is no: the
    // call tells whether someone else holds it.
    EXPECT_FALSE(Db().IsExperimentLocked(id));
    core_.askCalls.clear();
    // The experiment is deliberately not dropped first, unlike in the other deletion tests.
    Store().DeleteExperiment(id);
    EXPECT_TRUE(core_.askCalls.empty());
    EXPECT_EQ(Find("E1"), 0);
    EXPECT_EQ(OperationsOfType("DELETE_EXPERIMENT").size(), 1u);
}

TEST_P(ExperimentStoreTest, AnExperimentClosedWhileTheHistoryIsShownReleasesItsLock)
{
    if (IsSqlite())
        GTEST_SKIP() << "the file database has one connection and no experiment locks";
    Experiment& created = Create("E1");
    const int id = created.DatabaseId();
    auto other = DatabaseManager::Create();
    EXPECT_TRUE(other->Open(core_, true));
    ASSERT_TRUE(other->IsOpen());
    // Confirms that the lock is visible from the other connection; without this the release
    // checked below could pass with no lock ever taken.
    EXPECT_TRUE(other->IsExperimentLocked(id));
    Db().SetHistoryOperation(1);
    // Closing happens while an old operation is on show. The release must not be skipped as if it
    // were a change to past data, or other clients would stay locked out.
    Drop(created);
    Db().SetHistoryOperation(0);
    EXPECT_FALSE(other->IsExperimentLocked(id));

    // The second client opens it writable.
    Experiment* second = core_.NewExperiment();
    second->SetDatabaseId(id);
    EXPECT_TRUE(ExperimentStore(*other).OpenExperiment(*second));
    EXPECT_FALSE(second->IsReadOnly());
    EXPECT_TRUE(Db().IsExperimentLocked(id));
    core_.Experiments().Remove(second, true);
    // The lock was taken through the other manager, so it is released through that one too.
    other->UnlockExperiment(id);
}

TEST_P(ExperimentStoreTest, ACopyWithGelFilesOwnsItsImagesAndSurvivesTheSourcesPurge)
{
    const int sourceId = BuildSourceWithImages();
    const std::set<std::string> sourceSuperSpots = SuperSpotIdsOf(sourceId);
    CopyExperiment(Db(), core_, sourceId, "Copy", 0, true);
    const int copyId = Find("Copy", 0);
    ASSERT_GT(copyId, 0);
    EXPECT_TRUE(ui_.errors.empty());
    EXPECT_TRUE(core_.askCalls.empty());
    const std::filesystem::path copyFolder = images_ / ("exp" + std::to_string(copyId));
    for (int gel = 1; gel <= 2; ++gel) {
        SCOPED_TRACE(gel);
        const Strings source = Values(sourceId, "GEL", gel, "FILEPATH");
        const Strings copy = Values(copyId, "GEL", gel, "FILEPATH");
        ASSERT_EQ(source.size(), 1u);
        ASSERT_EQ(copy.size(), 1u);
        EXPECT_EQ(std::filesystem::path(copy[0]).parent_path(), copyFolder);
        EXPECT_EQ(std::filesystem::path(copy[0]).filename(), std::filesystem::path(source[0]).filename());
        // Needed beside the comparison below, because FileBytes gives an empty string for a
        // missing file and two of those would be equal.
        EXPECT_FALSE(FileBytes(copy[0]).empty());
        EXPECT_EQ(FileBytes(copy[0]), FileBytes(source[0]));
    }
    EXPECT_TRUE(Values(copyId, "EXPERIMENT", 0, "SHARED_GEL_FILES").empty());

    // Superspots of its own, with the texts of the source's.
    const std::set<std::string> copySuperSpots = SuperSpotIdsOf(copyId);
    ASSERT_EQ(copySuperSpots.size(), sourceSuperSpots.size());
    for (const std::string& id : copySuperSpots) {
        EXPECT_EQ(sourceSuperSpots.count(id), 0u) << id;
        // The notes belong to the superspot and not to an experiment, so they are looked up by
        // object id with no experiment id. Each new superspot must have exactly one note with the
        // source's text.
        EXPECT_EQ(Column("SELECT value_str FROM tqt_object_info WHERE object_type = 'SUPERSPOT' AND object_id = ? "
                         "AND exper_id IS NULL AND valid_to IS NULL",
                         {SqlParam::Int(std::stoi(id))}),
                  Strings{"a superspot note"});
    }

    DeleteAndPurge(sourceId);
    // The source's whole images folder is gone at this point, so the gels loaded next can only
    // come from the copy's own files.
    EXPECT_FALSE(std::filesystem::exists(images_ / ("exp" + std::to_string(sourceId))));
    ExpectGelsLoad(copyId, 2);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(ExperimentStoreTest, ACopyWithoutGelFilesSaysItSharesThemAndKeepsThemThroughTheSourcesPurge)
{
    const int sourceId = BuildSourceWithImages();
    const Strings sourcePaths = Values(sourceId, "GEL", 1, "FILEPATH");
    CopyExperiment(Db(), core_, sourceId, "Copy", 0, false);
    const int copyId = Find("Copy", 0);
    ASSERT_GT(copyId, 0);
    // The mark names the experiment whose files are used. The purge further down has to leave
    // those files in place although their owner is deleted.
    EXPECT_EQ(Values(copyId, "EXPERIMENT", 0, "SHARED_GEL_FILES"), Strings{std::to_string(sourceId)});
    EXPECT_EQ(Values(copyId, "GEL", 1, "FILEPATH"), sourcePaths);
    // The copy gets an images folder of its own all the same; it is just empty while the gels
    // point to the source's files.
    EXPECT_TRUE(std::filesystem::is_empty(images_ / ("exp" + std::to_string(copyId))));

    // A copy of the copy with its own files no longer shares anything.
    CopyExperiment(Db(), core_, copyId, "Copy of copy", 0, true);
    const int secondId = Find("Copy of copy", 0);
    ASSERT_GT(secondId, 0);
    EXPECT_TRUE(Values(secondId, "EXPERIMENT", 0, "SHARED_GEL_FILES").empty());

    DeleteAndPurge(sourceId);
    ASSERT_EQ(sourcePaths.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(sourcePaths[0])) << "the copy still uses it";
    ExpectGelsLoad(copyId, 2);
    ExpectGelsLoad(secondId, 2);
    EXPECT_TRUE(ui_.errors.empty());
}

// The rows of a borrowed group's gel carry the holder's id; ending them
// under the borrower's id ended nothing.
TEST_P(ExperimentStoreTest, DeletingAGelOfABorrowedGroupEndsTheHoldersRowsAndUndoBringsThemBack)
{
    Experiment& source = Create("Src");
    GelGroup& held = GroupWithGels(source, 2);
    const int sourceId = source.DatabaseId();
    const int heldGroup = held.Id();
    const int gelId = held.Item(0)->DatabaseId();
    AddDataRows(sourceId, gelId);
    Drop(source);
    // Run three times: before the deletion, after it and after the undo. The count covers only
    // rows that are still current under the holder's id.
    const auto gelRows = [&] {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND object_type = 'GEL' AND "
                     "object_id = ? AND valid_to IS NULL",
                     {SqlParam::Int(sourceId), SqlParam::Int(gelId)});
    };
    const std::string spots = RowsOf("tqt_spots", "gel_id,id", sourceId);
    const std::string links = RowsOf("tqt_spot_superspots", "gel_id,spot_id", sourceId);
    const int gelInfo = gelRows();
    // The checks after the deletion expect empty results, so there must be something to delete
    // first.
    ASSERT_NE(spots, "");
    ASSERT_GT(gelInfo, 0);

    Experiment* borrower = core_.CreateExperiment("Virtual", 0, 0, true);
    ASSERT_NE(borrower, nullptr);
    // The group stays stored under the source's id; the borrower only refers to it by experiment
    // and group.
    ASSERT_TRUE(OperationManager::CreateGroup(*borrower, sourceId, heldGroup, false));
    GelGroup& borrowed = *borrower->Item(0);
    ASSERT_EQ(borrowed.GetCount(), 2);
    // The operation is booked on the borrower while the rows it ends belong to the source. Undo is
    // later called on the borrower with the same operation, so it has to follow the operation to
    // the holder's rows.
    const int operation = Begin("REMOVE_GELS", borrower->DatabaseId());
    borrowed.DeleteGel(operation, borrowed.Item(0));
    EXPECT_TRUE(OperationJournal(Db()).CloseOperation(operation, borrower->DatabaseId()));
    EXPECT_EQ(RowsOf("tqt_spots", "gel_id,id", sourceId), "");
    EXPECT_EQ(RowsOf("tqt_spot_superspots", "gel_id,spot_id", sourceId), "");
    EXPECT_EQ(gelRows(), 0);

    ASSERT_TRUE(OperationManager::UndoOperation(*borrower, operation));
    // Compared with the text saved before the deletion, so undo has to bring back the same spots
    // and not merely the same number.
    EXPECT_EQ(RowsOf("tqt_spots", "gel_id,id", sourceId), spots);
    EXPECT_EQ(RowsOf("tqt_spot_superspots", "gel_id,spot_id", sourceId), links);
    EXPECT_EQ(gelRows(), gelInfo);
    EXPECT_TRUE(ui_.errors.empty());
}

// GoogleTest runs parameterised tests only once they are instantiated; without this line none of
// the tests above would run.
TQ_INSTANTIATE_ENGINES(ExperimentStoreTest);

}  // namespace
