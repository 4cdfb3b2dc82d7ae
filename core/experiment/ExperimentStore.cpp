#include "core/experiment/ExperimentStore.h"

#include "core/experiment/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentSearch.h"
#include "core/experiment/Folders.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/experiment/GroupRows.h"
#include "core/match/MatchRows.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/journal/OperationJournal.h"
#include "core/base/ProgressScope.h"
#include "core/database/QueryRows.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

const char* const kEndExperimentRows =
    "\t\t\tUPDATE tqt_object_info    SET valid_to = $2 WHERE exper_id = $1 AND valid_to IS NULL $/"
    "\t\t\tUPDATE tqt_analysis_sets  SET valid_to = $2 WHERE exper_id = $1 AND valid_to IS NULL $/"
    "\t\t\tUPDATE tqt_superspot_sets SET valid_to = $2 WHERE exper_id = $1 AND valid_to IS NULL $/";

const char* const kEndGelRows =
    "UPDATE tqt_spots SET valid_to = $1 WHERE valid_to IS NULL AND exper_id = $2 AND gel_id = $3 $/"
    "UPDATE tqt_spot_superspots SET valid_to = $1 WHERE valid_to IS NULL AND exper_id = $2 AND gel_id = $3 $/";

const char* const kLockedByAnotherUser =
    "This experiment is locked by another user! You can open it only in write-protected mode.";

Core* CoreOf(const Experiment& experiment)
{
    return experiment.GetOwnerCore() != nullptr ? experiment.GetOwnerCore() : GetCore();
}

void Tell(Core* core, const std::string& text, bool warning)
{
    if (core != nullptr)
        core->Ask(text, warning, false);
}

// "<folder>/exp<id>", without doubling a separator the folder ends with.
std::string ImagesFolderOf(const std::string& defaultFolder, int experimentId)
{
    std::string path = defaultFolder;
    if (path.back() != '/')
        path += '/';
    return path + "exp" + std::to_string(experimentId);
}

// Makes the folder (one level). An existing empty folder is taken: a
// creation that failed after making it must not block the next one.
// Otherwise false with the reason; `keepRow` tells that the name is taken
// by a folder with contents, which the next id would not meet.
bool MakeImagesFolder(const std::string& path, std::string& reason, bool& keepRow)
{
    keepRow = false;
    std::error_code ec;
    if (std::filesystem::create_directory(path, ec))
        return true;
    if (!ec) {
        if (std::filesystem::is_directory(path, ec) && std::filesystem::is_empty(path, ec) && !ec)
            return true;
        reason = "the folder exists and is not empty";
        keepRow = true;
        return false;
    }
    reason = ec.message();
    return false;
}

}  // namespace

bool ExperimentStore::ReadVirtualFlag(int experimentId, bool& isVirtual)
{
    int flag = 0;
    bool found = false;
    const QueryOutcome outcome =
        ForEachRow(db_, "SELECT virtual FROM tqt_experiments WHERE id = ?", {SqlParam::Int(experimentId)}, [&] {
            if (found)
                return true;
            found = true;
            return ReadIntOrZero(db_, 1, flag);
        });
    if (outcome != QueryOutcome::Done) {
        db_.ReportError("", true);
        return false;
    }
    isVirtual = flag != 0;
    return true;
}

bool ExperimentStore::CreateExperiment(int operation, Experiment& experiment, std::string* failure)
{
    Core* core = CoreOf(experiment);
    const std::string defaultFolder = db_.GetDefaultImagesPath();
    if (defaultFolder.empty()) {
        Tell(core, "Please set 'Default Images Folder' first.", true);
        if (failure != nullptr)
            *failure = "no default images folder is set";
        return false;
    }
    int id = 0;
    if (!db_.InsertReturningId("experiments", "valid_from,virtual", "?,?",
                               {SqlParam::Int(operation), SqlParam::Int(experiment.IsBuiltFromOthers() ? 1 : 0)},
                               id) ||
        id < 1) {
        db_.ReportError("Cannot get inserted exper_id", true);
        if (failure != nullptr)
            *failure = "the database did not take the new experiment";
        return false;
    }
    if (!db_.ExecuteBound("UPDATE tqt_operations SET exper_id = ? WHERE id = ?",
                          {SqlParam::Int(id), SqlParam::Int(operation)})) {
        db_.ReportError("", true);
        if (failure != nullptr)
            *failure = "the database did not take the new experiment";
        return false;
    }
    experiment.SetDatabaseId(id);
    const std::string folder = ImagesFolderOf(defaultFolder, id);
    experiment.EnsureLoaded();
    experiment.Attributes().SetGelsPathText(folder);

    std::string reason;
    bool keepRow = false;
    if (!MakeImagesFolder(folder, reason, keepRow)) {
        Tell(core,
             "Cannot create folder '" + folder + "'\n(" + reason +
                 ")\nPlease check 'Default Images Folder' in Options Menu.",
             true);
        if (failure != nullptr)
            *failure = "its images folder '" + folder + "' cannot be made (" + reason + ")";
        // The row stays, unnamed and so never listed, when the folder of its
        // id is taken for good; otherwise it goes with everything else not
        // yet committed.
        if (keepRow)
            (void)db_.Commit();  // the creation failed either way; a refusal was reported
        else
            static_cast<void>(db_.Rollback());  // the work fails either way
        return false;
    }
    // An experiment without its name would be stored but never listed.
    if (!FolderStore(db_).RenameExperiment(operation, id, experiment.Name())) {
        if (failure != nullptr)
            *failure = "the database did not take the experiment's name";
        static_cast<void>(db_.Rollback());  // the creation fails either way
        return false;
    }
    if (!experiment.Attributes().SaveGelsPath(operation)) {
        if (failure != nullptr)
            *failure = "the database did not take the experiment's images folder";
        static_cast<void>(db_.Rollback());  // the creation fails either way
        return false;
    }
    if (!db_.LockExperiment(id)) {
        // Nobody else knows the new id yet, so only a failing server gets
        // here; writing without the lock is never right.
        experiment.SetReadOnly(true);
        Tell(core, kLockedByAnotherUser, true);
    }
    return true;
}

bool ExperimentStore::OpenExperiment(Experiment& experiment)
{
    SetProgressText("Opening experiment...");
    const int id = experiment.DatabaseId();
    // Another client may take the lock between the test and the taking: the
    // loser opens write-protected just as when it saw the lock taken.
    if (db_.IsExperimentLocked(id) || !db_.LockExperiment(id)) {
        experiment.SetReadOnly(true);
        ProgressScope* scope = ProgressScope::Current();
        if (scope != nullptr)
            scope->ShowDialog(false);
        Core* core = CoreOf(experiment);
        const bool goOn =
            core != nullptr && core->Ask(std::string(kLockedByAnotherUser) + "\nDo you want to continue?", false, true);
        if (!goOn) {
            if (scope != nullptr)
                scope->Cancel();
            return false;
        }
        if (scope != nullptr)
            scope->ShowDialog(true);
    }
    bool isVirtual = false;
    if (!ReadVirtualFlag(id, isVirtual))
        return false;
    experiment.SetBuiltFromOthers(isVirtual);
    experiment.SetName(FolderStore(db_).GetExperimentName(id));
    SetProgressText("Building experiment view...");
    return true;
}

int ExperimentStore::FindExperimentByName(const std::string* name, int folderId)
{
    const ExperimentSearchResult found = ExperimentSearch(db_).Search(name, folderId, name != nullptr);
    return found.ids.empty() ? 0 : found.ids.front();
}

std::string ExperimentStore::MakeUniqueExperimentName(const std::string& name, int folderId)
{
    std::string candidate = name;
    for (int n = 2; FindExperimentByName(&candidate, folderId) != 0; ++n)
        candidate = name + " " + std::to_string(n);
    return candidate;
}

void ExperimentStore::DeleteExperiment(int experimentId)
{
    if (experimentId == 0)
        return;
    if (db_.IsExperimentLocked(experimentId)) {
        Tell(GetCore(), "Another user locks this experiment!", false);
        return;
    }
    SetProgressText("Deleting experiment...");
    std::vector<int> groups;
    GroupRowStore(db_).LoadGroups(experimentId, groups, nullptr, nullptr, false);
    const int operation = db_.BeginOperation("DELETE_EXPERIMENT", experimentId);
    if (operation < 1)
        return;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        DeleteGelGroup(operation, experimentId, *it);
    SetProgressText("Deleting experiment info...");
    if (!db_.ExecuteScript(false, kEndExperimentRows, experimentId, operation)) {
        db_.ReportError("", true);
        return;
    }
    (void)OperationJournal(db_).CloseOperation(operation, experimentId);  // a failed close was reported
}

void ExperimentStore::DeleteGelGroup(int operation, int experimentId, int groupId)
{
    std::vector<int> gels;
    GroupRowStore(db_).ListGelsOfGroup(experimentId, groupId, gels);
    for (auto it = gels.rbegin(); it != gels.rend(); ++it)
        DeleteGel(operation, experimentId, *it);
    // A refusal is reported and fails a batch line.
    static_cast<void>(ObjectInfoStore(db_).InvalidateObjectInfo(operation, -1, experimentId, std::string("GEL_GROUP"),
                                                                groupId, std::nullopt, -1, 0));
    (void)db_.Commit();  // a refusal was reported; the deletion goes on as one operation
}

void ExperimentStore::DeleteGel(int operation, int experimentId, int gelId)
{
    DeleteGelData(operation, experimentId, gelId);
    // A refusal is reported and fails a batch line.
    static_cast<void>(ObjectInfoStore(db_).InvalidateObjectInfo(operation, -1, experimentId, std::string("GEL"), gelId,
                                                                std::nullopt, -1, 0));
    (void)db_.Commit();  // a refusal was reported; the deletion goes on as one operation
}

void ExperimentStore::DeleteGelData(int operation, int experimentId, int gelId)
{
    // -1 is a failed operation and 0 a history view: neither may write.
    if (operation < 1)
        return;
    std::vector<int> matches;
    int match = 0;
    const QueryOutcome outcome =
        ForEachRow(db_,
                   "SELECT object_id FROM tqt_object_info WHERE object_type = 'MATCH' AND info_type = "
                   "'PRIMARY_VEC_COUNT'   AND exper_id IS NULL AND valid_to IS NULL AND object_id IN    (" +
                       db_.MatchIdsOfGelQuery(experimentId, gelId) + ")",
                   {}, [&] {
                       if (!ReadIntOrZero(db_, 1, match))
                           return false;
                       matches.push_back(match);
                       return true;
                   });
    if (outcome != QueryOutcome::Done) {
        db_.ReportError("", true);
        return;
    }
    (void)db_.Commit();  // ends the reading transaction; a refusal was reported
    const std::string count = std::to_string(matches.size());
    for (std::size_t i = 0; i < matches.size(); ++i) {
        SetProgressText("Deleting matches to gel id:" + std::to_string(gelId) + " (" + std::to_string(i + 1) + "/" +
                        count + ")...");
        MatchRowStore(db_).DeleteMatch(operation, matches[i]);
    }
    SetProgressText("Deleting spots in gel id:" + std::to_string(gelId) + "...");
    if (!db_.ExecuteScript(false, kEndGelRows, operation, experimentId, gelId)) {
        db_.ReportError("", true);
        return;
    }
    (void)db_.Commit();  // a refusal was reported; the deletion goes on as one operation
}
