#include "core/journal/OperationJournal.h"

#include "core/base/Log.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DatabaseSchema.h"
#include "core/helpers/NumberText.h"
#include "core/journal/ExperimentHistoryRows.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/database/PendingTakeBackRecord.h"

#include <iterator>
#include <utility>

namespace {

struct CountSpec {
    const char* name;
    const char* table;
    const char* condition;
    const char* index;  // null: the engine chooses
};

// The six counts come back from one statement, each through the index on
// valid_from or valid_to of its table.
constexpr CountSpec kCounts[] = {
    {"INS_SPOTS", "tqt_spots", "valid_from = $1", "tqti_spots2"},
    {"DEL_SPOTS", "tqt_spots", "valid_to = $1", "tqti_spots3"},
    {"INS_SS_TABLE_ROWS", "tqt_superspot_sets", "valid_from = $1 AND exper_id = $2", nullptr},
    {"DEL_SS_TABLE_ROWS", "tqt_superspot_sets", "valid_to = $1 AND exper_id = $2", nullptr},
    {"INS_VECTORS", "tqt_vectors", "valid_from = $1", "tqti_vectors3"},
    {"DEL_VECTORS", "tqt_vectors", "valid_to = $1", "tqti_vectors4"},
};

std::string TrimRight(std::string text)
{
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

// Runs the query and hands each row to `read`, which answers false on a
// failed read; the cursor is closed on every way out. False after a failure
// (not reported here).
template <typename ReadRow>
bool ForEachRow(DatabaseManager& db, const std::string& sql, const SqlParams& params, ReadRow read)
{
    bool ok = db.OpenQuery(sql, params);
    while (ok) {
        const DatabaseManager::FetchResult fetched = db.Fetch();
        if (fetched != DatabaseManager::FetchResult::Row) {
            ok = fetched == DatabaseManager::FetchResult::End;
            break;
        }
        ok = read();
    }
    db.CloseQuery();
    return ok;
}

}  // namespace

std::string OperationJournal::CountStatement() const
{
    std::string sql;
    for (const CountSpec& count : kCounts) {
        if (!sql.empty())
            sql += " UNION ";
        const std::string index = count.index != nullptr ? count.index : "";
        sql += "SELECT";
        sql += index.empty() ? std::string(" ") : db_.IndexHintAfterSelect(index, count.table) + " ";
        sql.append("'").append(count.name).append("', COUNT(*) FROM ").append(count.table);
        if (!index.empty())
            sql += db_.IndexHintAfterTable(index, "");
        sql.append(" WHERE ").append(count.condition);
    }
    return sql + "$/";
}

bool OperationJournal::CountRows(int operation, int experimentId, std::vector<std::pair<std::string, int>>& counts)
{
    if (!db_.ExecuteScript(false, CountStatement(), operation, experimentId)) {
        db_.ReportError("", true);
        return false;
    }
    for (;;) {
        const DatabaseManager::FetchResult fetched = db_.Fetch();
        if (fetched == DatabaseManager::FetchResult::End)
            break;
        std::string name;
        int count = 0;
        if (fetched == DatabaseManager::FetchResult::Error || !db_.ReadText(1, name) || !db_.ReadInt(2, count)) {
            db_.CloseQuery();
            db_.ReportError("", true);
            return false;
        }
        if (count != 0)
            counts.emplace_back(TrimRight(std::move(name)), count);
    }
    db_.CloseQuery();
    return true;
}

bool OperationJournal::StoreCounts(int operation, const std::vector<std::pair<std::string, int>>& counts)
{
    ObjectInfoStore store(db_);
    bool stored = true;
    for (const auto& [name, count] : counts)
        stored = store.InsertObjectInfo(operation, 0, 0, "OPERATION", operation, name, count, nullptr, true) >= 0 &&
                 stored;
    return stored;
}

OperationJournal::CloseResult OperationJournal::CloseOperationUnlessEmpty(int operation, int experimentId,
                                                                          bool stepMarkCounts)
{
    std::vector<std::pair<std::string, int>> counts;
    if (!CountRows(operation, experimentId, counts))
        return CloseResult::Failed;
    if (counts.empty() && !StoredUncountedRows(operation, stepMarkCounts))
        return CloseResult::Empty;
    const bool stored = StoreCounts(operation, counts);
    // The commit also stores the operation's own rows: a refused one loses them.
    return db_.Commit() && stored ? CloseResult::Closed : CloseResult::Failed;
}

bool OperationJournal::CloseOperation(int operation, int experimentId)
{
    std::vector<std::pair<std::string, int>> counts;
    if (!CountRows(operation, experimentId, counts))
        return false;
    const bool stored = StoreCounts(operation, counts);
    // The commit also stores the operation's own rows: a refused one loses them.
    return db_.Commit() && stored;
}

namespace {

bool HasColumn(const SchemaTable& table, const char* name)
{
    for (const SchemaColumn& column : table.columns)
        if (column.name == name)
            return true;
    return false;
}

// The rows of a table whose rows nest (the object info) that `operation`
// wrote, one at a time, the newest first: a nested row is written after the
// row it hangs below, so it goes before it. False after a failed statement.
bool DeleteNestedRowsOf(DatabaseManager& db, const SchemaTable& table, int operation)
{
    const std::string identity = ExperimentHistoryRows::IdentityColumn(table);
    std::vector<int> ids;
    const bool read = ForEachRow(db, "SELECT " + identity + " FROM " + table.name + " WHERE valid_from = ? ORDER BY " +
                                         identity + " DESC",
                                 {SqlParam::Int(operation)}, [&] {
                                     int id = 0;
                                     if (!db.ReadInt(1, id))
                                         return false;
                                     ids.push_back(id);
                                     return true;
                                 });
    if (!read)
        return false;
    for (const int id : ids)
        if (!db.ExecuteBound("DELETE FROM " + table.name + " WHERE " + identity + " = ?", {SqlParam::Int(id)}))
            return false;
    return true;
}

}  // namespace

bool OperationJournal::DiscardOperation(int operation, bool tell)
{
    if (operation < 1)
        return false;
    // Whatever the failed work sent after its last commit goes first; were
    // it kept, the commit below would store it. The take-back writes again
    // where the failure stopped the work's writes.
    if (!db_.RollbackAndResume())
        return false;
    // Table names are the schema's own; the operation is bound. Tables that
    // refer to others are made after them, so the last table goes first.
    bool ok = true;
    const std::vector<SchemaTable>& tables = SchemaTables();
    for (auto it = tables.rbegin(); it != tables.rend() && ok; ++it) {
        const SchemaTable& table = *it;
        if (!HasColumn(table, "valid_from"))
            continue;
        if (ExperimentHistoryRows::ParentColumn(table).empty() || ExperimentHistoryRows::IdentityColumn(table).empty())
            ok = db_.ExecuteBound("DELETE FROM " + table.name + " WHERE valid_from = ?", {SqlParam::Int(operation)});
        else
            ok = DeleteNestedRowsOf(db_, table, operation);
        if (ok && HasColumn(table, "valid_to"))
            ok = db_.ExecuteBound("UPDATE " + table.name + " SET valid_to = NULL WHERE valid_to = ?",
                                  {SqlParam::Int(operation)});
    }
    if (ok)
        ok = db_.ExecuteBound("DELETE FROM tqt_operations WHERE id = ?", {SqlParam::Int(operation)});
    if (!ok) {
        // The discard fails either way; the operation stays as committed.
        static_cast<void>(db_.Rollback());
        if (tell)
            db_.ReportError("", true);
        return false;
    }
    return tell ? db_.Commit() : db_.CommitTransaction();
}

bool OperationJournal::DiscardPendingOperations()
{
    if (!db_.HasPendingDiscards())
        return true;
    // Its rollback would take running work with it.
    if (db_.WorkHeld())
        return false;
    // Statements sent outside any work wait for the periodic commit; they
    // are not the pending operations' and must not go with the rollback
    // that begins a take-back.
    if (db_.LastStatement().size() > 1 && !db_.Commit())
        return false;  // reported; the take-backs wait with it
    const std::vector<PendingTakeBack> pending = db_.TakePendingDiscards();
    std::vector<PendingTakeBack> left;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const PendingTakeBack& noted = pending[i];
        // The journal row must still be the one noted and never closed: a
        // record that outlived its database (a file put back from a copy)
        // must not take back somebody's finished work.
        PendingTakeBack stored;
        bool found = false;
        bool ok = ForEachRow(db_, "SELECT exper_id, oper_type FROM tqt_operations WHERE id = ?",
                             {SqlParam::Int(noted.operation)}, [&] {
                                 found = true;
                                 return db_.ReadInt(1, stored.experimentId) && db_.ReadText(2, stored.typeName);
                             });
        int counts = 0;
        if (ok && found)
            ok = db_.QueryValue("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'OPERATION' AND "
                                "object_id = ? AND exper_id IS NULL",
                                {SqlParam::Int(noted.operation)}, counts);
        if (!ok) {
            left.assign(pending.begin() + static_cast<std::ptrdiff_t>(i), pending.end());
            break;
        }
        if (!found)
            continue;  // taken back already (by an earlier run that was not told)
        if (stored.experimentId != noted.experimentId || TrimRight(stored.typeName) != noted.typeName ||
            counts != 0) {
            LogWarning("Operation " + std::to_string(noted.operation) + " was noted to be taken back as " +
                       noted.typeName + " of experiment " + std::to_string(noted.experimentId) +
                       ", but the journal holds another operation under its id; it is left as it is.");
            continue;
        }
        if (!DiscardOperation(noted.operation, false)) {
            // Still refused: this one and those after it wait for the next try.
            left.assign(pending.begin() + static_cast<std::ptrdiff_t>(i), pending.end());
            break;
        }
        LogWarning("Operation " + std::to_string(noted.operation) + " (" + noted.typeName +
                   "), which could not be stored, was taken back.");
        db_.NotifyTakenBack(noted);
    }
    for (const PendingTakeBack& waiting : left) {
        std::string error;
        if (!db_.AddPendingDiscard(waiting, error))
            LogWarning("The operations still to be taken back could not be recorded for the next start: " + error);
    }
    return left.empty();
}

bool OperationJournal::StoredAnything(int operation, int experimentId, bool stepMarkCounts)
{
    // What CloseOperation counts comes first, through the indexes of those
    // tables; the other tables only for an operation that changed none of
    // those rows.
    std::vector<std::pair<std::string, int>> counts;
    if (!db_.ExecuteScript(false, CountStatement(), operation, experimentId))
        return true;
    for (;;) {
        const DatabaseManager::FetchResult fetched = db_.Fetch();
        if (fetched == DatabaseManager::FetchResult::End)
            break;
        int count = 0;
        if (fetched == DatabaseManager::FetchResult::Error || !db_.ReadInt(2, count)) {
            db_.CloseQuery();
            return true;
        }
        if (count != 0) {
            db_.CloseQuery();
            return true;
        }
    }
    db_.CloseQuery();
    return StoredUncountedRows(operation, stepMarkCounts);
}

bool OperationJournal::StoredUncountedRows(int operation, bool stepMarkCounts)
{
    const char* const counted[] = {"tqt_spots", "tqt_vectors", "tqt_superspot_sets"};
    for (const SchemaTable& table : SchemaTables()) {
        bool isCounted = false;
        for (const char* name : counted)
            isCounted = isCounted || table.name == name;
        if (isCounted || !HasColumn(table, "valid_from"))
            continue;
        const std::string notStepMark =
            !stepMarkCounts && table.name == "tqt_object_info" ? " AND info_type <> 'STEP_COMPLETED'" : "";
        for (const char* column : {"valid_from", "valid_to"}) {
            if (!HasColumn(table, column))
                continue;
            int rows = 0;
            if (!db_.QueryValue("SELECT COUNT(*) FROM " + table.name + " WHERE " + column + " = ?" + notStepMark,
                                {SqlParam::Int(operation)}, rows) ||
                rows != 0)
                return true;
        }
    }
    return false;
}

std::vector<int> OperationJournal::RepairInterruptedOperations(int experimentId,
                                                               const std::vector<std::string>& typeNames)
{
    std::vector<int> repaired;
    if (typeNames.empty() || db_.HistoryOperation() != 0)
        return repaired;
    const auto waiting = [this](int operation) {
        for (const PendingTakeBack& pending : db_.PendingDiscards())
            if (pending.operation == operation)
                return true;
        return false;
    };
    // Nothing marks an operation as open: one that was closed has its counts,
    // or wrote none of the rows they count. The type names are the program's
    // own, bound like any value.
    std::string sql = "SELECT o.id, o.oper_type FROM tqt_operations o WHERE o.exper_id = ? AND o.oper_type IN (";
    SqlParams params{SqlParam::Int(experimentId)};
    for (std::size_t i = 0; i < typeNames.size(); ++i) {
        sql += i == 0 ? "?" : ",?";
        params.push_back(SqlParam::Text(typeNames[i]));
    }
    sql += ") AND NOT EXISTS (SELECT 1 FROM tqt_object_info i WHERE i.exper_id IS NULL AND i.object_type = "
           "'OPERATION' AND i.object_id = o.id) AND (";
    const char* const rows[] = {
        "tqt_spots r WHERE r.valid_from = o.id",
        "tqt_spots r WHERE r.valid_to = o.id",
        "tqt_vectors r WHERE r.valid_from = o.id",
        "tqt_vectors r WHERE r.valid_to = o.id",
        "tqt_superspot_sets r WHERE r.valid_from = o.id AND r.exper_id = o.exper_id",
        "tqt_superspot_sets r WHERE r.valid_to = o.id AND r.exper_id = o.exper_id",
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        sql.append(i == 0 ? "" : " OR ").append("EXISTS (SELECT 1 FROM ").append(rows[i]).append(")");
    sql += ") ORDER BY o.id";

    std::vector<std::pair<int, std::string>> interrupted;
    const bool ok = ForEachRow(db_, sql, params, [&] {
        int id = 0;
        std::string type;
        if (!db_.ReadInt(1, id) || !db_.ReadText(2, type))
            return false;
        interrupted.emplace_back(id, TrimRight(std::move(type)));
        return true;
    });
    if (!ok) {
        db_.ReportError("", true);
        return repaired;
    }
    for (const auto& [operation, type] : interrupted) {
        if (waiting(operation))
            continue;  // refused, not cut off: it is taken back
        std::vector<std::pair<std::string, int>> counts;
        if (!CountRows(operation, experimentId, counts))
            break;
        if (!StoreCounts(operation, counts) || !db_.Commit())
            break;  // reported; the next start tries again
        std::string found;
        for (const auto& [name, count] : counts)
            found += " " + name + " " + std::to_string(count);
        LogWarning("Operation " + std::to_string(operation) + " (" + type + ") of experiment " +
                   std::to_string(experimentId) + " had been cut off before it was closed; its counts were "
                   "recomputed from its rows:" + found);
        repaired.push_back(operation);
    }
    // The experiment's last operation, when it was cut off before it stored
    // anything, is what its end would have taken back: it did nothing. (An
    // operation cut off is the last its session ran on the experiment, and
    // the next session that opens the experiment comes here first.) A step
    // mark counts: the entry of a step reached is not cut off work.
    SqlParams lastParams{SqlParam::Int(experimentId)};
    std::string last = "SELECT o.id, o.oper_type FROM tqt_operations o WHERE o.exper_id = ? AND o.id = (SELECT "
                       "MAX(p.id) FROM tqt_operations p WHERE p.exper_id = ?) AND o.oper_type IN (";
    lastParams.push_back(SqlParam::Int(experimentId));
    for (std::size_t i = 0; i < typeNames.size(); ++i) {
        last += i == 0 ? "?" : ",?";
        lastParams.push_back(SqlParam::Text(typeNames[i]));
    }
    last += ") AND NOT EXISTS (SELECT 1 FROM tqt_object_info i WHERE i.exper_id IS NULL AND i.object_type = "
            "'OPERATION' AND i.object_id = o.id)";
    int lastId = 0;
    std::string lastType;
    if (!ForEachRow(db_, last, lastParams, [&] { return db_.ReadInt(1, lastId) && db_.ReadText(2, lastType); }) ||
        lastId < 1 || waiting(lastId) || StoredAnything(lastId, experimentId, true))
        return repaired;
    if (DiscardOperation(lastId, false)) {
        LogWarning("Operation " + std::to_string(lastId) + " (" + TrimRight(lastType) + ") of experiment " +
                   std::to_string(experimentId) + " had been cut off before it stored anything; it was taken "
                   "out of the history.");
        repaired.push_back(lastId);
    }
    return repaired;
}

void OperationJournal::ListOperationIds(int experimentId, std::vector<int>& ids)
{
    std::string sql = "SELECT id FROM tqt_operations";
    SqlParams params;
    if (experimentId != 0) {
        sql += " WHERE exper_id = ?";
        params.push_back(SqlParam::Int(experimentId));
    }
    sql += " ORDER BY id";
    const bool ok = ForEachRow(db_, sql, params, [&] {
        int id = 0;
        if (!db_.ReadInt(1, id))
            return false;
        ids.push_back(id);
        return true;
    });
    if (!ok)
        db_.ReportError("", true);
}

bool OperationJournal::LoadOperation(int operation, OperationRecord& record)
{
    // The engine's date format is written for printf-style templates.
    std::string dateColumn = db_.FormatDateColumn("date_time", true);
    for (std::size_t at = dateColumn.find("%%"); at != std::string::npos; at = dateColumn.find("%%", at + 1))
        dateColumn.erase(at, 1);
    const std::string sql =
        "SELECT oper_type, " + dateColumn + ", user_name, exper_id FROM tqt_operations WHERE id = ?";
    OperationRecord read;
    bool ok = db_.OpenQuery(sql, {SqlParam::Int(operation)});
    bool found = false;
    if (ok) {
        const DatabaseManager::FetchResult fetched = db_.Fetch();
        found = fetched == DatabaseManager::FetchResult::Row;
        ok = fetched != DatabaseManager::FetchResult::Error;
        if (found)
            ok = db_.ReadText(1, read.typeName) && db_.ReadText(2, read.dateTime) && db_.ReadText(3, read.userName) &&
                 db_.ReadInt(4, read.experimentId);
    }
    db_.CloseQuery();
    if (!ok) {
        db_.ReportError("", true);
        return false;
    }
    if (found)
        record = std::move(read);
    return found;
}

std::string OperationJournal::DescribeOperationChanges(int operation)
{
    const std::string columns =
        "info_type,value_str,value_int,value_real,object_type,object_id, exper_id,id FROM tqt_object_info";
    const std::string sql =
        "SELECT" + db_.IndexHintAfterSelect("tqti_object_info4", "tqt_object_info") + " 0, " + columns +
        db_.IndexHintAfterTable("tqti_object_info4", "") + " WHERE valid_from = ? UNION ALL SELECT " +
        db_.IndexHintAfterSelect("tqti_object_info5", "tqt_object_info") + " 1, " + columns +
        db_.IndexHintAfterTable("tqti_object_info5", "") + " WHERE valid_to = ? ORDER BY exper_id, object_type DESC, 1, id";
    std::string text;
    bool ok = db_.OpenQuery(sql, {SqlParam::Int(operation), SqlParam::Int(operation)});
    while (ok) {
        const DatabaseManager::FetchResult fetched = db_.Fetch();
        if (fetched != DatabaseManager::FetchResult::Row) {
            ok = fetched == DatabaseManager::FetchResult::End;
            break;
        }
        int ended = 0;
        std::string infoType;
        std::string value;
        int integer = 0;
        double real = 0;
        bool intNull = true;
        bool realNull = true;
        std::string objectType;
        int objectId = 0;
        ok = db_.ReadInt(1, ended) && db_.ReadText(2, infoType) && db_.ReadText(3, value) &&
             db_.ReadInt(4, integer, &intNull) && db_.ReadDouble(5, real, &realNull) && db_.ReadText(6, objectType) &&
             db_.ReadInt(7, objectId);
        if (!ok)
            break;
        text += ended != 0 ? "- " : "+ ";
        if (objectType == "GEL")
            text += "(gel:" + std::to_string(objectId) + ") ";
        text += infoType + ": ";
        if (!value.empty())
            text += value + " ";
        if (!intNull)
            text += std::to_string(integer) + " ";
        if (!realNull)
            text += FormatG(real) + " ";
        text += "\n";
    }
    db_.CloseQuery();
    if (!ok) {
        db_.ReportError("", true);
        return "";
    }
    return text;
}
