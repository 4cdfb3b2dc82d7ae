// Copying a stored experiment: its rows under the copy's id, superspots of
// its own, and, when asked, its own gel image files.
#include "core/experiment/ExperimentStore.h"

#include "core/experiment/Core.h"
#include "core/base/ProgressScope.h"
#include "core/database/DatabaseManager.h"
#include "core/database/QueryRows.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/Folders.h"
#include "core/experiment/GelGroup.h"
#include "core/experiment/GroupRows.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageFile.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/journal/OperationJournal.h"
#include "core/match/MatchRows.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kCopyExperimentRows =
    "\t\t\tINSERT INTO tqt_groups (valid_from,exper_id,id,src_exper_id,src_group_id) "
    "\t\t\t  SELECT $3,$2,id,src_exper_id,src_group_id "
    "\t\t\t  FROM tqt_groups WHERE exper_id = $1 \t\t\t$/"
    "\t\t\tINSERT INTO tqt_superspot_sets (valid_from,exper_id,ss_set_id,id,ss_id) "
    "\t\t\t  SELECT $3,$2,ss_set_id,id,ss_id "
    "\t\t\t  FROM tqt_superspot_sets WHERE exper_id = $1 AND valid_to IS NULL \t\t\t$/"
    "\t\t\tINSERT INTO tqt_analysis_sets (valid_from,exper_id,anset_id,ss_id,removed) "
    "\t\t\t  SELECT $3,$2,anset_id,ss_id,removed "
    "\t\t\t  FROM tqt_analysis_sets WHERE exper_id = $1 AND valid_to IS NULL \t\t\t$/";

const char* const kCopyGelRows =
    "\t\t\t\t\tINSERT INTO tqt_gels (valid_from,exper_id,id) "
    "\t\t\t\t\t  SELECT $4,$2,id "
    "\t\t\t\t\t  FROM tqt_gels WHERE id = $3 AND exper_id = $1 \t\t\t\t\t$/"
    "\t\t\t\t\tINSERT INTO tqt_spots (valid_from,exper_id,gel_id,id,actv,x,y,r,intn,flags,data) "
    "\t\t\t\t\t  SELECT $4,$2,gel_id,id,actv,x,y,r,intn,flags,data "
    "\t\t\t\t\t  FROM tqt_spots WHERE gel_id = $3 AND exper_id = $1 AND valid_to IS NULL \t\t\t\t\t$/"
    "\t\t\t\t\tINSERT INTO tqt_spot_superspots (valid_from,exper_id,gel_id,spot_id,ss_id) "
    "\t\t\t\t\t  SELECT $4,$2,gel_id,spot_id,ss_id "
    "\t\t\t\t\t  FROM tqt_spot_superspots WHERE gel_id = $3 AND exper_id = $1 AND valid_to IS NULL "
    "\t\t\t\t\t$/";

// Points the copy's rows written by this operation from an old superspot
// ($2) to the copy's own ($3).
const char* const kRenumberSuperSpot =
    "UPDATE tqt_superspot_sets SET ss_id = $3 WHERE exper_id = $1 AND valid_from = $4 AND ss_id = $2 $/"
    "UPDATE tqt_spot_superspots SET ss_id = $3 WHERE exper_id = $1 AND valid_from = $4 AND ss_id = $2 $/"
    "UPDATE tqt_analysis_sets SET ss_id = $3 WHERE exper_id = $1 AND valid_from = $4 AND ss_id = $2 $/";

// The key that tells that a copy uses the gel image files of its source
// (the source's id) instead of files of its own.
const char* const kSharedGelFilesKey = "SHARED_GEL_FILES";

bool ReadIds(DatabaseManager& db, const std::string& sql, const SqlParams& params, std::set<int>& ids)
{
    return ForEachRow(db, sql, params, [&] {
               int id = 0;
               if (!ReadIntOrZero(db, 1, id))
                   return false;
               if (id != 0)
                   ids.insert(id);
               return true;
           }) == QueryOutcome::Done;
}

// The superspots of the source's current rows that the copy can own. One
// that spots of another experiment's rows link to (through a group borrowed
// from there) stays shared: those link rows are not the source's to copy.
bool ReadCopyableSuperSpots(DatabaseManager& db, int sourceId, int targetId, std::vector<int>& ids)
{
    const SqlParam source = SqlParam::Int(sourceId);
    const SqlParam target = SqlParam::Int(targetId);
    std::set<int> all;
    std::set<int> shared;
    if (!ReadIds(db,
                 "SELECT ss_id FROM tqt_superspot_sets WHERE exper_id = ? AND valid_to IS NULL UNION "
                 "SELECT ss_id FROM tqt_spot_superspots WHERE exper_id = ? AND valid_to IS NULL UNION "
                 "SELECT ss_id FROM tqt_analysis_sets WHERE exper_id = ? AND valid_to IS NULL AND ss_id IS NOT NULL",
                 {source, source, source}, all) ||
        !ReadIds(db,
                 "SELECT DISTINCT ss_id FROM tqt_spot_superspots WHERE exper_id <> ? AND exper_id <> ? AND valid_to IS "
                 "NULL AND ss_id IN (SELECT ss_id FROM tqt_superspot_sets WHERE exper_id = ? AND valid_to IS NULL)",
                 {source, target, source}, shared))
        return false;
    std::set_difference(all.begin(), all.end(), shared.begin(), shared.end(), std::back_inserter(ids));
    return true;
}

// Copies the superspot's texts and annotations (rows of no experiment,
// keyed by the superspot's id) to the new id, nested rows below their copied
// parents.
bool CopySuperSpotInfo(DatabaseManager& db, int operation, int oldId, int newId)
{
    ObjectInfoStore store(db);
    for (const char* type : {"SUPERSPOT", "SUPER_SPOT"}) {
        ObjectInfoQuery query;
        query.experiment = 0;
        query.objectType = type;
        query.objectId = oldId;
        query.levels = 3;
        bool ok = true;
        std::vector<ObjectInfoRow> rows = store.ReadObjectInfo(query, &ok);
        if (!ok)
            return false;
        // Ascending ids put every parent before its children.
        std::sort(rows.begin(), rows.end(), [](const ObjectInfoRow& a, const ObjectInfoRow& b) { return a.id < b.id; });
        std::map<int, int> newIds;
        for (const ObjectInfoRow& row : rows) {
            if (newIds.count(row.id) != 0)
                continue;
            const auto parent = newIds.find(row.parentId);
            const bool isText = row.kind == ObjectInfoRow::Text;
            const int id = store.InsertObjectInfo(operation, parent != newIds.end() ? parent->second : row.parentId, 0,
                                                  row.objectType, row.objectId == oldId ? newId : row.objectId,
                                                  row.infoType, row.number, isText ? &row.text : nullptr,
                                                  row.kind == ObjectInfoRow::Integer);
            if (id <= 0)
                return false;
            newIds[row.id] = id;
        }
    }
    return true;
}

// Gives the copy a superspot of its own for each one of the source it can
// own: a new superspot row, the copied rows renumbered, its texts copied.
bool RenumberSuperSpots(DatabaseManager& db, int operation, int targetId, int sourceId)
{
    std::vector<int> ids;
    if (!ReadCopyableSuperSpots(db, sourceId, targetId, ids))
        return false;
    const std::string count = std::to_string(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i % 100 == 0)
            SetProgressText("Copying superspots (" + std::to_string(i + 1) + "/" + count + ")...");
        int newId = 0;
        // New ids lie above every id in use, so no renumbered row meets an
        // old id that is still to be renumbered.
        if (!db.InsertReturningId("superspots", "valid_from", "?", {SqlParam::Int(operation)}, newId) || newId == 0 ||
            !db.ExecuteScript(false, kRenumberSuperSpot, targetId, ids[i], newId, operation) ||
            !CopySuperSpotInfo(db, operation, ids[i], newId))
            return false;
    }
    return true;
}

std::string FileNameOfStoredPath(const std::string& path)
{
    // Paths stored by older versions may use either separator.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name in the folder that no file takes: the source's file name, else the
// gel's image file name under this operation, else that name with a number.
fs::path FreeImagePath(const fs::path& folder, const std::string& fileName, int operation)
{
    std::error_code ec;
    fs::path candidate = folder / fileName;
    if (!fs::exists(candidate, ec))
        return candidate;
    const std::string gelName = GelNameFromPath(fileName);
    candidate = folder / GelImageFileName(gelName, operation);
    for (int n = 2; fs::exists(candidate, ec); ++n)
        candidate = folder / GelImageFileName(gelName + " " + std::to_string(n), operation);
    return candidate;
}

// The file of a gel as the copy found it: the stored path, or the file of
// that name in the source's images folder.
fs::path SourceImageFile(DatabaseManager& db, int sourceId, const std::string& stored)
{
    std::error_code ec;
    if (fs::is_regular_file(stored, ec))
        return stored;
    const std::string images = db.GetDefaultImagesPath();
    if (images.empty())
        return {};
    const fs::path inSourceFolder = fs::path(images) / ("exp" + std::to_string(sourceId)) / FileNameOfStoredPath(stored);
    return fs::is_regular_file(inSourceFolder, ec) ? inSourceFolder : fs::path();
}

// Copies the image file of each gel into the copy's images folder and points
// the copy's gel at it. A gel whose file cannot be found keeps the path it
// had. False, with the cause, when a file could not be copied or the row not
// written.
bool CopyGelImageFiles(DatabaseManager& db, int operation, int targetId, int sourceId, const fs::path& folder,
                       const std::vector<int>& gelIds, std::string& cause)
{
    ObjectInfoStore store(db);
    for (const int gelId : gelIds) {
        ObjectInfoQuery query;
        query.experiment = targetId;
        query.objectType = "GEL";
        query.objectId = gelId;
        query.infoType = "FILEPATH";
        bool ok = true;
        const std::vector<ObjectInfoRow> rows = store.ReadObjectInfo(query, &ok);
        if (!ok)
            return false;
        if (rows.empty() || rows.front().text.empty())
            continue;
        const fs::path source = SourceImageFile(db, sourceId, rows.front().text);
        const std::string fileName = FileNameOfStoredPath(rows.front().text);
        if (source.empty() || fileName.empty() || fileName == "." || fileName == "..")
            continue;
        const fs::path target = FreeImagePath(folder, fileName, operation);
        SetProgressText("Copying gel file " + target.filename().string() + "...");
        std::error_code ec;
        if (!fs::copy_file(source, target, fs::copy_options::none, ec)) {
            cause = "Cannot copy '" + source.string() + "' to '" + target.string() + "'\n(" + ec.message() + ")";
            return false;
        }
        // The row was written by this operation a moment ago: corrected in
        // place, the copy's history shows only the path it really has.
        if (!db.ExecuteBound("UPDATE tqt_object_info SET value_str = ? WHERE exper_id = ? AND object_type = 'GEL' "
                             "AND object_id = ? AND info_type = 'FILEPATH' AND valid_from = ? AND valid_to IS NULL",
                             {SqlParam::Text(target.string()), SqlParam::Int(targetId), SqlParam::Int(gelId),
                              SqlParam::Int(operation)}))
            return false;
        if (!db.Commit())
            return false;
    }
    return true;
}

}  // namespace

bool ExperimentStore::CopyExperimentContents(int operation, Experiment& target, int sourceExperimentId,
                                             bool copyGelFiles)
{
    SetProgressText("Copying experiment...");
    const int targetId = target.DatabaseId();
    ObjectInfoStore info(db_);
    info.CopyObjectInfo(operation, targetId, sourceExperimentId, 0);
    // A copy of a copy says afresh whose files it uses.
    // A refusal is reported and fails a batch line.
    static_cast<void>(info.InvalidateObjectInfo(operation, -1, targetId, std::string("EXPERIMENT"), -1,
                                                std::string(kSharedGelFilesKey), -1, 0));
    // The copied images folder row names the source's folder; the copy has
    // a folder of its own, and a row naming the source's would keep a purge
    // of the source from ever removing that folder.
    target.EnsureLoaded();
    if (!db_.ExecuteBound("UPDATE tqt_object_info SET value_str = ? WHERE exper_id = ? AND object_type = 'EXPERIMENT' "
                          "AND info_type = 'GELS_PATH' AND valid_from = ? AND valid_to IS NULL",
                          {SqlParam::Text(target.Attributes().GelsPath()), SqlParam::Int(targetId),
                           SqlParam::Int(operation)})) {
        db_.ReportError("", true);
        return false;
    }
    if (!db_.Commit())
        return false;
    if (!db_.ExecuteScript(false, kCopyExperimentRows, sourceExperimentId, targetId, operation)) {
        db_.ReportError("", true);
        return false;
    }
    if (!db_.Commit())
        return false;

    std::vector<int> gelIds;
    GroupRowStore(db_).ListGelsOfGroup(sourceExperimentId, -1, gelIds);
    GelGroup* holder = target.AddGroup(0, 0, 0, -1);
    for (const int gelId : gelIds)
        holder->AddNewGel(gelId);
    for (int i = 0; i < holder->GetCount(); ++i) {
        Gel* gel = holder->Item(i);
        SetProgressText("Copying '" + gel->Name() + "' gel...");
        if (!db_.ExecuteScript(false, kCopyGelRows, sourceExperimentId, targetId, gel->DatabaseId(), operation)) {
            db_.ReportError("", true);
            return false;
        }
        if (!db_.Commit())
            return false;
    }
    if (!RenumberSuperSpots(db_, operation, targetId, sourceExperimentId)) {
        db_.ReportError("", true);
        return false;
    }
    if (!db_.Commit())
        return false;
    if (!MatchRowStore(db_).CopyMatches(operation, targetId, sourceExperimentId))
        return false;

    if (!copyGelFiles) {
        info.InsertObjectInfo(operation, 0, targetId, "EXPERIMENT", 0, kSharedGelFilesKey, sourceExperimentId,
                              nullptr, true);
        return db_.Commit();
    }
    std::string cause;
    if (!CopyGelImageFiles(db_, operation, targetId, sourceExperimentId, target.Attributes().GelsPath(), gelIds,
                           cause)) {
        if (cause.empty())
            db_.ReportError("", true);
        else if (Core* core = target.GetOwnerCore() != nullptr ? target.GetOwnerCore() : GetCore())
            core->Ask(cause, true, false);
        return false;
    }
    return true;
}

void CopyExperiment(DatabaseManager& db, Core& core, int sourceExperimentId, const std::string& name, int folderId,
                    bool copyGelFiles)
{
    ExperimentStore store(db);
    bool isVirtual = false;
    if (!store.ReadVirtualFlag(sourceExperimentId, isVirtual))
        return;
    Experiment* copy = core.NewExperiment();
    // The temporary experiment goes on every way out; its destructor
    // releases the lock the creation took.
    struct Drop {
        Core& core;
        Experiment* experiment;
        ~Drop() { core.Experiments().Remove(experiment, true); }
    } drop{core, copy};
    copy->EnsureLoaded();
    copy->SetBuiltFromOthers(isVirtual);
    const int operation = db.BeginOperation("COPY_EXPERIMENT", 0);
    if (operation < 1)
        return;
    // The operation row stays even when the creation rolls back.
    if (!db.Commit())
        return;
    if (!store.CreateExperiment(operation, *copy))
        return;
    std::string finalName = name;
    if (!store.CopyExperimentContents(operation, *copy, sourceExperimentId, copyGelFiles))
        finalName = store.MakeUniqueExperimentName(name + " [aborted]", folderId);
    FolderStore folders(db);
    // A refusal was reported; the close below counts what was stored.
    static_cast<void>(folders.RenameExperiment(operation, copy->DatabaseId(), finalName) &&
                      folders.MoveExperiment(operation, copy->DatabaseId(), folderId));
    // A refusal was reported; the close below then stores nothing either.
    static_cast<void>(copy->Attributes().SaveGelsPath(operation));
    (void)OperationJournal(db).CloseOperation(operation, copy->DatabaseId());  // a failed close was reported
}
