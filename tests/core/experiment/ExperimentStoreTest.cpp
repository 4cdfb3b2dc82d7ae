// An experiment's life in the database on both engines: creation with its
// images folder, the lock and the write-protected open, copies, names,
// deletion and the history that keeps what was deleted.
#include "core/base/Core.h"
#include "core/database/DatabaseManagerSQLite.h"
#include "core/experiment/ExperimentSearch.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/Folders.h"
#include "core/gel/Gel.h"
#include "core/experiment/GroupRows.h"
#include "core/operation/OperationManager.h"
#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/support/RecordingProgressScope.h"

#include <fstream>
#include <set>

namespace {

using Strings = std::vector<std::string>;

const char kLockedQuestion[] =
    "This experiment is locked by another user! You can open it only in write-protected mode.\nDo you want to "
    "continue?";

// The file engine with experiment locks held by someone else: a second
// program never gets that far on a file database (the file lock refuses its
// connection), so this stands in for the holder.
class ForeignLockSqlite : public DatabaseManagerSQLite {
public:
    using DatabaseManagerSQLite::DatabaseManagerSQLite;
    bool IsExperimentLocked(int experimentId) override { return foreign.count(experimentId) != 0; }
    bool LockExperiment(int experimentId) override
    {
        ++locksTaken;
        return foreign.count(experimentId) == 0;
    }
    std::set<int> foreign;
    int locksTaken = 0;
};

class ExperimentStoreTest : public ExperimentFixture {
protected:
    ExperimentStore Store() { return ExperimentStore(Db()); }

    int Find(const std::string& name, int folder = -1) { return Store().FindExperimentByName(&name, folder); }

    void Drop(Experiment& experiment) { core_.Experiments().Remove(&experiment, true); }

    // Makes another connection hold the experiment's lock: a second manager
    // on MariaDB, an engine double on the file database.
    void HoldLockElsewhere(int experimentId)
    {
        if (IsSqlite()) {
            // The file lock keeps every second connection out.
            auto second = DatabaseManager::Create();
            second->Open(core_, true);
            EXPECT_FALSE(second->IsOpen());
            core_.askCalls.clear();
            core_.SetDatabase(nullptr);
            auto locked = std::make_unique<ForeignLockSqlite>(DatabaseServices{});
            locked->Open(core_, true);
            ASSERT_TRUE(locked->IsOpen());
            locked->foreign.insert(experimentId);
            core_.SetDatabase(std::move(locked));
        } else {
            holder_ = DatabaseManager::Create();
            holder_->Open(core_, true);
            ASSERT_TRUE(holder_->IsOpen());
            ASSERT_TRUE(holder_->LockExperiment(experimentId));
        }
        core_.askCalls.clear();
    }

    // Spot rows and a superspot link for a gel, an analysis-set row and a
    // superspot-set row: what a copy must carry along.
    void AddDataRows(int experimentId, int gelId)
    {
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
        ASSERT_TRUE(Db().InsertReturningId("superspots", "valid_from", "?", {SqlParam::Int(op)}, superspot));
        ASSERT_TRUE(Db().ExecuteBound(
            "INSERT INTO tqt_spot_superspots (valid_from,exper_id,gel_id,spot_id,ss_id) VALUES (?,?,?,1,?)",
            {SqlParam::Int(op), SqlParam::Int(experimentId), SqlParam::Int(gelId), SqlParam::Int(superspot)}))
            << Db().ErrorDetails();
        ASSERT_TRUE(Db().ExecuteBound(
            "INSERT INTO tqt_superspot_sets (valid_from,exper_id,ss_set_id,id,ss_id) VALUES (?,?,1,?,?)",
            {SqlParam::Int(op), SqlParam::Int(experimentId), SqlParam::Int(gelId), SqlParam::Int(superspot)}))
            << Db().ErrorDetails();
        Db().Commit();
    }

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
            const bool own = row.rfind("/EXPERIMENT:NAME=", 0) == 0 || row.rfind("/EXPERIMENT:FOLDER_ID=", 0) == 0 ||
                             row.rfind("/EXPERIMENT:GELS_PATH=", 0) == 0;
            if (!own)
                rows.push_back(row);
        }
        return rows;
    }

    std::unique_ptr<DatabaseManager> holder_;
};

TEST_P(ExperimentStoreTest, CreatingAnExperimentWritesItsRowNameImagesPathAndFolderUnderOneOperation)
{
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
    EXPECT_EQ(Column("SELECT value_int FROM tqt_object_info WHERE exper_id = ? AND info_type = 'FOLDER_ID'",
                     {SqlParam::Int(id)}),
              Strings{"<null>"});
    EXPECT_EQ(Column("SELECT DISTINCT valid_from FROM tqt_object_info WHERE exper_id = ?", {SqlParam::Int(id)}),
              Strings{op});
    EXPECT_EQ(experiment.Attributes().GelsPath(), folder);
    EXPECT_TRUE(core_.askCalls.empty());
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(ExperimentStoreTest, WithoutADefaultImagesFolderTheUserIsAskedToSetOneAndNothingIsWritten)
{
    Db().SetDefaultImagesPath("");
    Db().Commit();
    const int operationsBefore = Count("SELECT COUNT(*) FROM tqt_operations");
    const std::size_t experimentsBefore = static_cast<std::size_t>(core_.Experiments().GetCount());
    EXPECT_EQ(core_.CreateExperiment("E1", 0, 0, false), nullptr);
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Please set 'Default Images Folder' first.");
    EXPECT_TRUE(core_.askCalls[0].warning);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_experiments"), 0);
    // The journal row of the attempt stays, as every begun operation does.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), operationsBefore + 1);
    EXPECT_EQ(static_cast<std::size_t>(core_.Experiments().GetCount()), experimentsBefore);
}

TEST_P(ExperimentStoreTest, AnEmptyImagesFolderIsTakenAndAFullOneIsNamedWithoutBlockingTheNextCreation)
{
    Experiment& first = Create("First");
    const int next = first.DatabaseId() + 1;
    const auto folderOf = [&](int id) { return images_ / ("exp" + std::to_string(id)); };

    std::filesystem::create_directory(folderOf(next));
    Experiment& second = Create("Second");
    EXPECT_EQ(second.DatabaseId(), next);
    EXPECT_TRUE(core_.askCalls.empty());

    std::filesystem::create_directory(folderOf(next + 1));
    std::ofstream(folderOf(next + 1) / "old.tif") << "x";
    EXPECT_EQ(core_.CreateExperiment("Third", 0, 0, false), nullptr);
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Cannot create folder '" + folderOf(next + 1).string() +
                                          "'\n(the folder exists and is not empty)\nPlease check 'Default Images "
                                          "Folder' in Options Menu.");
    EXPECT_EQ(Find("Third"), 0);
    // The next try gets a fresh id and succeeds.
    Experiment& third = Create("Third");
    EXPECT_EQ(third.DatabaseId(), next + 2);
    EXPECT_EQ(Find("Third"), third.DatabaseId());
}

TEST_P(ExperimentStoreTest, AFolderThatCannotBeMadeRollsTheCreationBack)
{
    Db().SetDefaultImagesPath((images_ / "missing" / "deeper").string());
    Db().Commit();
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
    ASSERT_NE(created.CreateGroup(), nullptr);
    Drop(created);
    HoldLockElsewhere(id);
    const int count = core_.Experiments().GetCount();

    {
        RecordingProgressScope scope;
        core_.QueueAnswer(false);
        EXPECT_EQ(core_.OpenExperiment(id), nullptr);
        EXPECT_FALSE(scope.ShouldContinue());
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
    Db().ExecuteBound("UPDATE tqt_experiments SET virtual = 1 WHERE id = ?", {SqlParam::Int(id)});
    Db().Commit();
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
    GroupWithGels(source, 2);
    GelGroup& second = GroupWithGels(source, 1);
    second.SetAnnotation("second group");
    source.Attributes().SetAnnotationText("about the source");
    source.Attributes().SaveAnnotation(0);
    for (int gel = 1; gel <= 3; ++gel)
        AddDataRows(source.DatabaseId(), gel);
    const int sourceId = source.DatabaseId();
    const int folder = FolderStore(Db()).CreateFolder("Copies", 0);
    Db().Commit();

    const std::string name = Store().MakeUniqueExperimentName("Copy of Src", folder);
    EXPECT_EQ(name, "Copy of Src");
    CopyExperiment(Db(), core_, sourceId, name, folder, false);
    const int copyId = Find(name, folder);
    ASSERT_GT(copyId, 0);
    EXPECT_NE(copyId, sourceId);
    EXPECT_TRUE(ui_.errors.empty()) << ui_.errors.front().details;

    EXPECT_EQ(ContentRows(copyId), ContentRows(sourceId));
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
    EXPECT_EQ(RowsOf("tqt_spot_superspots", "gel_id,spot_id,ss_id", copyId),
              RowsOf("tqt_spot_superspots", "gel_id,spot_id,ss_id", sourceId));
    EXPECT_EQ(RowsOf("tqt_superspot_sets", "ss_set_id,id,ss_id", copyId),
              RowsOf("tqt_superspot_sets", "ss_set_id,id,ss_id", sourceId));
    EXPECT_NE(RowsOf("tqt_superspot_sets", "ss_set_id,id,ss_id", copyId), "");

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
    Create("Copy [aborted]");
    ASSERT_TRUE(Db().ExecuteSql("ALTER TABLE tqt_analysis_sets RENAME TO tqt_analysis_gone"));
    Db().Commit();
    CopyExperiment(Db(), core_, source.DatabaseId(), "Copy", 0, false);
    ASSERT_EQ(ui_.errors.size(), 1u);
    ui_.errors.clear();
    const int copyId = Find("Copy [aborted] 2", 0);
    EXPECT_GT(copyId, 0);
    EXPECT_EQ(Find("Copy", 0), 0);
    // What was copied before the failure stays.
    EXPECT_FALSE(Values(copyId, "GEL_GROUP", 1, "NAME").empty());
    ASSERT_TRUE(Db().ExecuteSql("ALTER TABLE tqt_analysis_gone RENAME TO tqt_analysis_sets"));
}

TEST_P(ExperimentStoreTest, UniqueNamesCountUpWithinTheFolderOnly)
{
    const int folder = FolderStore(Db()).CreateFolder("F", 0);
    Create("X", folder);
    Create("X 2", folder);
    Create("Y");
    EXPECT_EQ(Store().MakeUniqueExperimentName("X", folder), "X 3");
    EXPECT_EQ(Store().MakeUniqueExperimentName("Y", folder), "Y");
    EXPECT_EQ(Store().MakeUniqueExperimentName("Y", 0), "Y 2");
    EXPECT_EQ(Store().MakeUniqueExperimentName("x", folder), "x");
}

TEST_P(ExperimentStoreTest, FindingByNameComparesTheWholeNameAndNothingElse)
{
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

    // While the experiment is open it is locked (on MariaDB this session's
    // own lock counts too), and deleting is refused.
    if (!IsSqlite()) {
        Store().DeleteExperiment(id);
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
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_spots WHERE exper_id = ?", {SqlParam::Int(id)}), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_experiments WHERE id = ?", {SqlParam::Int(id)}), 1);
    const Strings deletes = OperationsOfType("DELETE_EXPERIMENT");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_NE(std::find(scope.texts.begin(), scope.texts.end(), "Deleting experiment info..."), scope.texts.end());
    // Its spots were counted when the operation closed.
    EXPECT_EQ(Values(0, "OPERATION", std::stoi(deletes[0]), "DEL_SPOTS"), Strings{"3"});

    Db().SetHistoryOperation(std::stoi(deletes[0]));
    EXPECT_EQ(Find("Doomed"), id);
    std::vector<int> groups;
    GroupRowStore(Db()).LoadGroups(id, groups, nullptr, nullptr, false);
    EXPECT_EQ(groups, std::vector<int>{1});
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

TQ_INSTANTIATE_ENGINES(ExperimentStoreTest);

}  // namespace
