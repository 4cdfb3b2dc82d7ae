/*
 * Brings an experiment's rows back to the state they had after a chosen operation, without
 * rewriting the past: versions written since then are ended, and versions ended since then are
 * inserted again as new ones. RestoreExperimentState first refuses states that a purge has broken,
 * then takes the lock, begins a journal operation and passes its number to Restore. Restore walks
 * the versioned tables, nested ones before flat ones, and stamps that number on what it ends and
 * writes. Tables commit as they go, so a failure part way keeps the tables already done.
 */
#include "core/journal/HistoryRestore.h"

#include "core/base/CoreServices.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DatabaseSchema.h"
#include "core/journal/ExperimentHistoryRows.h"
#include "core/journal/HistoryPurgeMarks.h"
#include "core/database/ExperimentLockGuard.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationJournal.h"
#include "core/base/ProgressScope.h"
#include "core/database/QueryRows.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace {

// Joins the parts with commas, putting the prefix before each one: "a" and "b" with prefix "o."
// give "o.a,o.b". No parts give an empty string.
std::string Join(const std::vector<std::string>& parts, const std::string& prefix = "")
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : ",") + prefix + p;
    return out;
}

// Falls back to the first column when no name matches, so the table must have at least one column.
// The result refers into the table and lives only as long as it does.
const SchemaColumn& ColumnNamed(const SchemaTable& table, const std::string& name)
{
    for (const SchemaColumn& c : table.columns)
        if (c.name == name)
            return c;
    return table.columns.front();
}

// Reads one column of the open result set as the value that writes it back
// unchanged.
bool ReadAsParam(DatabaseManager& db, int column, const SchemaColumn& schema, SqlParam& value)
{
    // NULL is tracked apart from the value, so that a NULL is written back as NULL and not as 0 or
    // an empty text.
    bool isNull = false;
    switch (schema.type) {
    case ColumnType::Real:
    case ColumnType::Double: {
        double v = 0;
        if (!db.ReadDouble(column, v, &isNull))
            return false;
        value = isNull ? SqlParam::Null() : SqlParam::Real(v);
        return true;
    }
    case ColumnType::VarChar:
    case ColumnType::Char1:
    case ColumnType::DateTime:
    case ColumnType::UniqueId: {
        std::string v;
        if (!db.ReadText(column, v, &isNull))
            return false;
        // Only VarChar passes its declared length on; the other text types pass 0.
        const std::size_t chars = schema.type == ColumnType::VarChar ? static_cast<std::size_t>(schema.length) : 0;
        value = isNull ? SqlParam::Null() : SqlParam::Text(v, chars);
        return true;
    }
    case ColumnType::Blob:
        return false;  // no table with an identity holds one
    default: {
        std::int64_t v = 0;
        if (!db.ReadInt64(column, v, &isNull))
            return false;
        value = isNull ? SqlParam::Null() : SqlParam::Int(v);
        return true;
    }
    }
}

// With n the operation to return to and r the restoring one, say n = 5 and r = 9: a current row
// written by 3 is already right and stays; a current row written by 7 gets valid_to 9; a row
// written by 3 and ended by 7 is copied with valid_from 9; a row written by 6 and ended by 8 was
// not there at 5 and is left alone.
class Restore {
public:
    Restore(DatabaseManager& db, int experimentId, int asOf, int operation)
        : db_(db), rows_(db, experimentId), asOf_(asOf), n_(std::to_string(asOf)), r_(operation),
          rText_(std::to_string(operation))
    {
    }

    // Ends and writes again the rows of a table without identity: one UPDATE
    // and one INSERT ... SELECT per selection.
    bool RestoreFlatTable(const SchemaTable& table)
    {
        const std::string columns = Join(ExperimentHistoryRows::CopiedColumns(table));
        for (const HistoryRowSelection& s : rows_.SelectionsOf(table)) {
            SetProgressText(s.restoreText);
            // In a shared selection only versions that the experiment's own operations ended or
            // wrote are touched, so changes made to the same rows by other experiments stand.
            const std::string endedBy = s.shared ? " AND " + rows_.ByOwnOperations("valid_to") : "";
            const std::string writtenBy = s.shared ? " AND " + rows_.ByOwnOperations("valid_from") : "";
            // The UPDATE must run before the INSERT: the copies carry valid_from r, which is above
            // n, so an UPDATE coming later would end them at once. The INSERT passes over current
            // rows by itself, because comparing n with a NULL valid_to is never true.
            if (!Run("UPDATE " + table.name + " SET valid_to = " + rText_ + " WHERE valid_to IS NULL AND valid_from > " +
                     n_ + " AND " + s.condition + writtenBy) ||
                !Run("INSERT INTO " + table.name + " (valid_from," + columns + ") SELECT " + rText_ + "," + columns +
                     " FROM " +
                     table.name + " WHERE valid_from <= " + n_ + " AND " + n_ + " < valid_to AND " + s.condition +
                     endedBy))
                return false;
            if (!db_.Commit())
                return false;
        }
        return true;
    }

    // Ends and writes again the rows of a table whose rows nest and get
    // their ids from the database: each copy read back and inserted, below
    // the copy of its parent when the parent was copied too.
    bool RestoreNestedTable(const SchemaTable& table)
    {
        const std::vector<HistoryRowSelection> selections = rows_.SelectionsOf(table);
        for (const HistoryRowSelection& s : selections) {
            SetProgressText(s.restoreText);
            if (!s.shared && table.name == "tqt_object_info") {
                // The own rows end with the rows nested below them.
                if (!ObjectInfoStore(db_).InvalidateObjectInfo(r_, -1, rows_.ExperimentId(), std::nullopt, -1,
                                                              std::nullopt, -1, asOf_))
                    return false;
                continue;
            }
            const std::string writtenBy = s.shared ? " AND " + rows_.ByOwnOperations("valid_from") : "";
            if (!Run("UPDATE " + table.name + " SET valid_to = " + rText_ + " WHERE valid_to IS NULL AND valid_from > " +
                     n_ + " AND " + s.condition + writtenBy))
                return false;
        }
        // Notes on the restoring operation which state it went back to. It is written after the
        // loop above, whose updates end current rows with a valid_from above n.
        if (table.name == "tqt_object_info") {
            const std::string operationRow = "OPERATION";
            if (ObjectInfoStore(db_).InsertObjectInfo(r_, 0, 0, operationRow, r_, "SOURCE_TIMESTAMP", asOf_,
                                                      nullptr, true) < 0)
                return false;
        }
        if (!CopyNestedRows(table))
            return false;
        return db_.Commit();
    }

private:
    // The statements carry only the program's own numbers, no outside value.
    bool Run(const std::string& statement)
    {
        if (db_.ExecuteSql(statement))
            return true;
        db_.ReportError("", true);
        return false;
    }

    // Reads all rows to copy into memory first, then inserts them one by one, since each insert
    // has to yield the new id that later children need.
    bool CopyNestedRows(const SchemaTable& table)
    {
        const std::string id = ExperimentHistoryRows::IdentityColumn(table);
        const std::string parent = ExperimentHistoryRows::ParentColumn(table);
        std::vector<std::string> values;
        for (const std::string& c : ExperimentHistoryRows::CopiedColumns(table))
            if (c != parent)
                values.push_back(c);
        struct Row {
            int id = 0;
            int parent = 0;
            SqlParams values;
        };
        // Ascending ids put every parent before its children.
        std::vector<Row> rows;
        // One query over the combined condition returns a row once even when several selections
        // match it, so it is not copied twice.
        const QueryOutcome read = ForEachRow(
            db_,
            "SELECT " + id + "," + parent + "," + Join(values) + " FROM " + table.name + " WHERE valid_from <= " +
                n_ + " AND " + n_ + " < valid_to AND " + rows_.CombinedCondition(table, "valid_to") + " ORDER BY " +
                id,
            {}, [&] {
                Row row;
                if (!ReadIntOrZero(db_, 1, row.id) || !ReadIntOrZero(db_, 2, row.parent))
                    return false;
                row.values.resize(values.size());
                // Columns 1 and 2 are the id and the parent, so values[i] stands in column i + 3.
                for (std::size_t i = 0; i < values.size(); ++i)
                    if (!ReadAsParam(db_, static_cast<int>(i) + 3, ColumnNamed(table, values[i]), row.values[i]))
                        return false;
                rows.push_back(std::move(row));
                return true;
            });
        if (read != QueryOutcome::Done) {
            db_.ReportError("", true);
            return false;
        }
        // The first two placeholders are valid_from and the parent; three further values make
        // "?,?,?,?,?".
        std::string placeholders = "?,?";
        for (std::size_t i = 0; i < values.size(); ++i)
            placeholders += ",?";
        std::map<int, int> copyOf;
        for (Row& row : rows) {
            // If row 12 was copied as 40, its child 15 is inserted below 40. A parent that was not
            // copied is not in the map, and the child keeps its old parent id.
            const auto copied = copyOf.find(row.parent);
            const int newParent = copied != copyOf.end() ? copied->second : row.parent;
            SqlParams params{SqlParam::Int(r_), SqlParam::IntOrNull(newParent, 0)};
            params.insert(params.end(), row.values.begin(), row.values.end());
            int newId = 0;
            // substr(4) cuts the "tqt_" prefix, so "tqt_object_info" is passed as "object_info".
            // An id below 1 counts as a failure, because children would otherwise be hung below a
            // row that does not exist.
            if (!db_.InsertReturningId(table.name.substr(4), "valid_from," + parent + "," + Join(values),
                                       placeholders, params, newId) ||
                newId < 1) {
                db_.ReportError("Cannot get inserted " + table.name.substr(4) + "_id", true);
                return false;
            }
            copyOf[row.id] = newId;
        }
        return true;
    }

    DatabaseManager& db_;
    ExperimentHistoryRows rows_;
    int asOf_;
    std::string n_;  // asOf_ and r_ as they appear in statements
    int r_;
    std::string rText_;
};

}  // namespace

// Returns the number of the restoring operation, or 0 when refused or after a failure. Experiment
// 0 stands for the rows outside experiments.
int HistoryRestore::RestoreExperimentState(int experimentId, int operation)
{
    if (experimentId < 0 || operation < 1)
        return 0;
    // A state some of whose rows a purge deleted would come back in part.
    if (!HistoryPurgeMarks(db_).StateBeforeIsWhole(operation + 1, experimentId)) {
        // Without core services the message is not shown, but the restore is refused all the same.
        if (CoreServices* core = GetCoreServices())
            core->Ask(PurgedStateText(operation + 1), true, false);
        return 0;
    }
    // Declared outside the if so that the guard lives until the function returns; experiment 0
    // takes no lock.
    std::optional<ExperimentLockGuard> lock;
    if (experimentId > 0) {
        lock.emplace(db_, experimentId);
        if (!lock->HeldOrTellUser())
            return 0;
    }
    // Begun only after the checks and the lock, so a refused restore leaves no operation behind.
    const int r = db_.BeginOperation(kRestoreDataOperationName, experimentId);
    if (r < 1)
        return 0;
    Restore restore(db_, experimentId, operation, r);
    const std::vector<const SchemaTable*> tables = ExperimentHistoryRows::VersionedTables();
    // The nested tables (the object info) first, then the others in the
    // order they were created.
    for (const bool nested : {true, false}) {
        for (const SchemaTable* t : tables) {
            // Skips flat tables in the first pass and nested ones in the second: a table without a
            // parent column is flat.
            if (ExperimentHistoryRows::ParentColumn(*t).empty() == nested)
                continue;
            if (!(nested ? restore.RestoreNestedTable(*t) : restore.RestoreFlatTable(*t)))
                return 0;
        }
        if (experimentId == 0)
            return r;  // only the object info outside experiments; r stays open
    }
    if (!OperationJournal(db_).CloseOperation(r, experimentId))
        return 0;
    return r;
}
