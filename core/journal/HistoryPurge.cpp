#include "core/journal/HistoryPurge.h"

#include "core/database/DatabaseManager.h"
#include "core/database/DatabaseSchema.h"
#include "core/journal/ExperimentHistoryRows.h"
#include "core/journal/HistoryPurgeMarks.h"
#include "core/database/ExperimentLockGuard.h"
#include "core/base/ProgressScope.h"
#include "core/database/QueryRows.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Nested rows go one statement each; a commit after this many keeps the
// transactions small without a commit per row.
constexpr int kNestedRowsPerCommit = 500;

// A stored path as the file system resolves it: symbolic links followed as
// far as the path exists, "." and ".." gone, no trailing separator.
fs::path Normalised(const std::string& stored)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(stored), ec);
    if (ec)
        p = fs::path(stored).lexically_normal();
    if (!p.has_filename() && p.has_parent_path())
        p = p.parent_path();
    return p;
}

// The rows that name image files and folders, of every experiment.
struct PathRow {
    int id = 0;
    int experimentId = 0;  // 0: the row has none
    bool isFile = false;   // FILEPATH; otherwise GELS_PATH
    std::string path;
};

bool ReadPathRows(DatabaseManager& db, std::vector<PathRow>& rows)
{
    return ForEachRow(db,
                      "SELECT id,info_type,value_str,exper_id FROM tqt_object_info WHERE info_type IN "
                      "('GELS_PATH','FILEPATH') AND value_str IS NOT NULL ORDER BY 2,1",
                      {}, [&] {
                          PathRow row;
                          std::string type;
                          if (!ReadIntOrZero(db, 1, row.id) || !ReadTextOrEmpty(db, 2, type) ||
                              !ReadTextOrEmpty(db, 3, row.path) || !ReadIntOrZero(db, 4, row.experimentId))
                              return false;
                          row.isFile = type == "FILEPATH";
                          rows.push_back(std::move(row));
                          return true;
                      }) == QueryOutcome::Done;
}

// Deletes the files and then the folders that only deleted rows named, each
// inside the images folder of its row's experiment. Nothing when the
// database has no default images folder: then no file can be known to be an
// experiment's own.
void RemoveUnnamedFiles(DatabaseManager& db, const std::vector<PathRow>& rows, const std::set<int>& deleted)
{
    const std::string defaultFolder = db.GetDefaultImagesPath();
    if (defaultFolder.empty())
        return;
    std::map<int, fs::path> imagesFolders;
    const auto imagesFolderOf = [&](int experimentId) -> const fs::path& {
        auto it = imagesFolders.find(experimentId);
        if (it == imagesFolders.end())
            it = imagesFolders
                     .emplace(experimentId, Normalised((fs::path(defaultFolder) / ("exp" + std::to_string(experimentId)))
                                                           .string()))
                     .first;
        return it->second;
    };
    std::set<fs::path> stillNamed;
    for (const PathRow& row : rows)
        if (deleted.count(row.id) == 0)
            stillNamed.insert(Normalised(row.path));
    for (const bool files : {true, false}) {
        for (const PathRow& row : rows) {
            if (row.isFile != files || deleted.count(row.id) == 0 || row.experimentId <= 0)
                continue;
            const fs::path p = Normalised(row.path);
            if (stillNamed.count(p) != 0)
                continue;
            const fs::path& imagesFolder = imagesFolderOf(row.experimentId);
            std::error_code ec;
            if (files && p.parent_path() == imagesFolder && fs::is_regular_file(p, ec))
                fs::remove(p, ec);
            else if (!files && p == imagesFolder)
                fs::remove(p, ec);  // only an empty folder goes
            stillNamed.insert(p);   // once is enough
        }
    }
}

// Runs `statement` prepared with one integer parameter for each value,
// calling `afterEach` after each execution with the rows it changed.
bool ExecuteForEach(DatabaseManager& db, const std::string& statement, const std::vector<int>& values,
                    const std::function<void(std::int64_t)>& afterEach)
{
    std::int32_t value = 0;
    if (!db.PrepareStatement(statement) || !db.BindIntParameter(1, &value))
        return false;
    for (const int v : values) {
        value = v;
        if (!db.ExecutePrepared())
            return false;
        afterEach(std::max<std::int64_t>(0, db.ChangedRowCount()));
    }
    return true;
}

bool ReadInts(DatabaseManager& db, const std::string& sql, std::vector<int>& values)
{
    return ForEachRow(db, sql, {}, [&] {
               int v = 0;
               if (!ReadIntOrZero(db, 1, v))
                   return false;
               values.push_back(v);
               return true;
           }) == QueryOutcome::Done;
}

bool ReadPairs(DatabaseManager& db, const std::string& sql, std::vector<std::pair<int, int>>& pairs)
{
    return ForEachRow(db, sql, {}, [&] {
               int a = 0;
               int b = 0;
               if (!ReadIntOrZero(db, 1, a) || !ReadIntOrZero(db, 2, b))
                   return false;
               pairs.emplace_back(a, b);
               return true;
           }) == QueryOutcome::Done;
}

// One DELETE per ended version that occurs, each committed.
int PurgeFlatTable(DatabaseManager& db, const SchemaTable& table, const std::string& ended)
{
    SetProgressText("Counting data in " + table.name + "...");
    std::vector<int> versions;
    if (!ReadInts(db, "SELECT DISTINCT valid_to FROM " + table.name + " WHERE " + ended + " ORDER BY 1", versions)) {
        db.ReportError("", true);
        return -1;
    }
    if (versions.empty())
        return 0;
    SetProgressText("Deleting data from " + table.name + "...");
    std::int64_t total = 0;
    bool committed = true;
    const bool ok = ExecuteForEach(db, "DELETE FROM " + table.name + " WHERE valid_to = ? AND " + ended, versions,
                                   [&](std::int64_t changed) {
                                       total += changed;
                                       committed = db.Commit() && committed;
                                   });
    if (!ok)
        db.ReportError("", true);
    return ok && committed ? static_cast<int>(total) : -1;
}

// The ended rows of a table whose rows hang below each other, without those
// that a staying row still hangs below (directly or further down), children
// first. The database numbers a row after the row it hangs below, so a
// descending id puts every child before its parent.
int PurgeNestedTable(DatabaseManager& db, const SchemaTable& table, const std::string& ended, std::set<int>& deleted)
{
    const std::string id = ExperimentHistoryRows::IdentityColumn(table);
    const std::string parent = ExperimentHistoryRows::ParentColumn(table);
    SetProgressText("Counting data in " + table.name + "...");
    std::vector<std::pair<int, int>> candidates;
    if (!ReadPairs(db, "SELECT " + id + "," + parent + " FROM " + table.name + " WHERE " + ended, candidates)) {
        db.ReportError("", true);
        return -1;
    }
    if (candidates.empty())
        return 0;
    std::map<int, int> parentOf(candidates.begin(), candidates.end());

    std::vector<std::pair<int, int>> children;
    if (!ReadPairs(db,
                   "SELECT " + id + "," + parent + " FROM " + table.name + " WHERE " + parent + " IN (SELECT " + id +
                       " FROM " + table.name + " WHERE " + ended + ")",
                   children)) {
        db.ReportError("", true);
        return -1;
    }
    std::set<int> kept;
    for (const auto& [child, p] : children) {
        if (parentOf.count(child) != 0)
            continue;
        // A staying child keeps its parent, and that parent its own.
        int up = p;
        while (up != 0 && parentOf.count(up) != 0 && kept.insert(up).second)
            up = parentOf[up];
    }
    std::vector<int> ids;
    for (const auto& entry : parentOf)
        if (kept.count(entry.first) == 0)
            ids.push_back(entry.first);
    std::sort(ids.rbegin(), ids.rend());

    SetProgressText("Deleting data from " + table.name + "...");
    std::int64_t total = 0;
    int sinceCommit = 0;
    bool committed = true;
    std::size_t next = 0;
    const bool ok = ExecuteForEach(db, "DELETE FROM " + table.name + " WHERE " + id + " = ?", ids,
                                   [&](std::int64_t changed) {
                                       total += changed;
                                       if (changed > 0)
                                           deleted.insert(ids[next]);
                                       ++next;
                                       if (++sinceCommit == kNestedRowsPerCommit) {
                                           committed = db.Commit() && committed;
                                           sinceCommit = 0;
                                       }
                                   });
    // The dialog shows the failed statement, which a commit would forget;
    // what was deleted before it stays deleted.
    if (!ok)
        db.ReportError("", true);
    committed = db.Commit() && committed;
    return ok && committed ? static_cast<int>(total) : -1;
}

// Only experiments have a history of their own to purge; the rows outside
// them go with the purge of everything (PurgeAllHistory).
bool MayPurge(int experimentId, int operation)
{
    return experimentId > 0 && operation > 0;
}

// A condition that holds for the rows `condition` selects and for no other,
// NULL comparisons included (a NOT over NULL would keep a row either way).
std::string Matches(const std::string& condition)
{
    return "(CASE WHEN " + condition + " THEN 1 ELSE 0 END) = 1";
}

const SchemaTable* VersionedTableNamed(const std::string& name)
{
    for (const SchemaTable* t : ExperimentHistoryRows::VersionedTables())
        if (t->name == name)
            return t;
    return nullptr;
}

}  // namespace

int HistoryPurge::PurgeTableHistory(int experimentId, int operation, const std::string& tableName)
{
    if (!MayPurge(experimentId, operation))
        return 0;
    const ExperimentLockGuard lock(db_, experimentId);
    if (!lock.HeldOrTellUser() || !Begin(experimentId, operation, {}))
        return 0;
    return std::max(0, PurgeTable(experimentId, operation, tableName));
}

int HistoryPurge::PurgeHistory(int experimentId, int operation)
{
    if (!MayPurge(experimentId, operation))
        return 0;
    const ExperimentLockGuard lock(db_, experimentId);
    if (!lock.HeldOrTellUser() || !Begin(experimentId, operation, {}))
        return 0;
    const ExperimentHistoryRows rows(db_, experimentId);
    return PurgeTables([&](const SchemaTable& table) {
        return "valid_to < " + std::to_string(operation) + " AND " + rows.CombinedCondition(table, "valid_to");
    });
}

int HistoryPurge::PurgeAllHistory(int operation, const std::vector<int>& keptExperiments)
{
    if (operation <= 0 || !Begin(0, operation, keptExperiments))
        return 0;
    std::vector<ExperimentHistoryRows> kept;
    kept.reserve(keptExperiments.size());
    for (const int id : keptExperiments)
        if (id > 0)
            kept.emplace_back(db_, id);
    return PurgeTables([&](const SchemaTable& table) {
        std::string ended = "valid_to < " + std::to_string(operation);
        // Every row a kept experiment may call its own stays, also where its
        // own operations did not end it (a match another experiment shares).
        for (const ExperimentHistoryRows& rows : kept)
            for (const HistoryRowSelection& selection : rows.SelectionsOf(table))
                ended += " AND NOT (" + Matches(selection.condition) + ")";
        return ended;
    });
}

bool HistoryPurge::Begin(int experimentId, int operation, const std::vector<int>& kept)
{
    // An earlier state the connection shows may be one the purge takes
    // away, and the mark is an operation, which history mode refuses.
    db_.SetHistoryOperation(0);
    return HistoryPurgeMarks::Record(db_, experimentId, operation, kept);
}

int HistoryPurge::PurgeTables(const std::function<std::string(const SchemaTable&)>& endedRows)
{
    const std::vector<const SchemaTable*> tables = ExperimentHistoryRows::VersionedTables();
    int total = 0;
    // Later tables refer to earlier ones; the nested object info goes last.
    std::vector<const SchemaTable*> nested;
    for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
        if (!ExperimentHistoryRows::ParentColumn(**it).empty())
            nested.push_back(*it);
        else
            total += std::max(0, PurgeTable(**it, endedRows(**it)));
    }
    SetProgressText("Delete " + std::to_string(total) + " rows");
    for (const SchemaTable* t : nested) {
        const int n = PurgeTable(*t, endedRows(*t));
        if (n < 0)
            return 0;
        total += n;
    }
    return total;
}

int HistoryPurge::PurgeTable(int experimentId, int operation, const std::string& tableName)
{
    const SchemaTable* table = VersionedTableNamed(tableName);
    if (table == nullptr)
        return 0;
    const ExperimentHistoryRows rows(db_, experimentId);
    return PurgeTable(*table, "valid_to < " + std::to_string(operation) + " AND " +
                                  rows.CombinedCondition(*table, "valid_to"));
}

int HistoryPurge::PurgeTable(const SchemaTable& table, const std::string& ended)
{
    if (ExperimentHistoryRows::ParentColumn(table).empty())
        return PurgeFlatTable(db_, table, ended);
    // The paths are read before their rows go; files go after, so that a
    // failure never leaves a row naming a deleted file.
    const bool namesFiles = table.name == "tqt_object_info";
    std::vector<PathRow> paths;
    if (namesFiles && !ReadPathRows(db_, paths)) {
        db_.ReportError("", true);
        return -1;
    }
    std::set<int> deleted;
    const int n = PurgeNestedTable(db_, table, ended, deleted);
    if (namesFiles)
        RemoveUnnamedFiles(db_, paths, deleted);
    return n;
}
