#include "core/journal/ObjectInfoStore.h"

#include "core/base/Log.h"
#include "core/database/DatabaseManager.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>

namespace {

// Object info trees of this program are a few levels deep; the bound keeps
// the statements that follow a damaged (cyclic) tree from growing without
// end.
constexpr int kMaximumNesting = 32;

// Column sizes of tqt_object_info; a longer text is refused before it is sent.
constexpr std::size_t kObjectTypeChars = 10;
constexpr std::size_t kInfoTypeChars = 20;

// The integer filter convention: above 0 that value, 0 NULL, below 0 any.
void AndInt(std::string& sql, SqlParams& params, const std::string& column, int n)
{
    if (n < 0)
        return;
    if (n == 0) {
        sql += " AND " + column + " IS NULL";
        return;
    }
    sql += " AND " + column + " = ?";
    params.push_back(SqlParam::Int(n));
}

void AndText(std::string& sql, SqlParams& params, const std::string& column, const std::optional<std::string>& value)
{
    if (!value)
        return;
    sql += " AND " + column + " = ?";
    params.push_back(SqlParam::Text(*value));
}

// The filters on the object a row belongs to.
void AndObjectFilters(std::string& sql, SqlParams& params, const std::string& alias, int experiment,
                      const std::optional<std::string>& objectType, int objectId)
{
    AndInt(sql, params, alias + "exper_id", experiment);
    AndText(sql, params, alias + "object_type", objectType);
    AndInt(sql, params, alias + "object_id", objectId);
}

// The filters of the rows an ending starts from; `form` may wrap each column.
struct EndingFilters {
    int parent;
    int experiment;
    const std::optional<std::string>& objectType;
    int objectId;
    const std::optional<std::string>& infoType;
    int rowId;
    int afterOperation;

    void AppendTo(std::string& sql, SqlParams& params,
                  const std::function<std::string(const char*)>& form = [](const char* c) { return std::string(c); })
        const
    {
        AndInt(sql, params, form("exper_id"), experiment);
        AndText(sql, params, form("object_type"), objectType);
        AndInt(sql, params, form("object_id"), objectId);
        AndText(sql, params, form("info_type"), infoType);
        AndInt(sql, params, form("id"), rowId);
        AndInt(sql, params, form("object_info_id"), parent);
        if (afterOperation != 0) {
            sql += " AND " + form("valid_from") + " > ?";
            params.push_back(SqlParam::Int(afterOperation));
        }
    }
};

std::int64_t RoundToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::round(value);
    if (r <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (r >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(r);
}

// A number the reader would see as NULL is stored as NULL on every engine.
SqlParam RealOrNull(double value)
{
    return std::isfinite(value) ? SqlParam::Real(value) : SqlParam::Null();
}

// "9876543210" stands for a missing row at a level and sorts after every id.
// The sort keys are written "id+0": sorted by the bare id, SQLite walks the
// index on valid_to (whose current rows lie in id order) through every
// current row of the table to save the sort, instead of seeking the object's
// few rows; one read took milliseconds on a database of a few thousand
// annotations.
const char* const kLevelColumns[] = {
    "l1.id,l1.object_info_id,l1.object_type,l1.object_id,l1.info_type,l1.value_str,l1.value_int,l1.value_real,"
    "1,l1.id+0,9876543210,9876543210",
    "l2.id,l2.object_info_id,l2.object_type,l2.object_id,l2.info_type,l2.value_str,l2.value_int,l2.value_real,"
    "2,l1.id+0,l2.id+0,9876543210",
    "l3.id,l3.object_info_id,l3.object_type,l3.object_id,l3.info_type,l3.value_str,l3.value_int,l3.value_real,"
    "3,l1.id+0,l2.id+0,l3.id+0",
};

}  // namespace

int ObjectInfoStore::InsertObjectInfo(int operation, int parentId, int experimentId, const std::string& objectType,
                                      int objectId, const std::string& infoType, double number,
                                      const std::string* text, bool integer)
{
    SqlParams params{SqlParam::Int(operation),
                     SqlParam::Text(objectType, kObjectTypeChars),
                     SqlParam::IntOrNull(objectId, 0),
                     SqlParam::IntOrNull(experimentId, 0),
                     SqlParam::IntOrNull(parentId, 0),
                     SqlParam::Text(infoType, kInfoTypeChars)};
    if (text != nullptr) {
        params.push_back(text->empty() ? SqlParam::Null() : SqlParam::Text(*text, ObjectInfoStore::kValueChars));
        params.push_back(SqlParam::Null());
        params.push_back(SqlParam::Null());
    } else if (integer) {
        params.push_back(SqlParam::Null());
        params.push_back(SqlParam::Null());
        params.push_back(SqlParam::Int(RoundToInt32(number)));
    } else {
        params.push_back(SqlParam::Null());
        params.push_back(RealOrNull(number));
        params.push_back(SqlParam::Null());
    }
    int id = -1;
    if (!db_.InsertReturningId("object_info",
                               "valid_from,object_type,object_id,exper_id,object_info_id,info_type,value_str,"
                               "value_real,value_int",
                               "?,?,?,?,?,?,?,?,?", params, id) ||
        id < 1) {
        db_.ReportError("Cannot get inserted object_info_id", true);
        return -1;
    }
    return id;
}

int ObjectInfoStore::InsertDatabaseInfo(int operation, int parentId, const std::string& infoType, double number,
                                        const std::string* text)
{
    return InsertObjectInfo(operation, parentId, 0, "DATABASE", 0, infoType, number, text, false);
}

bool ObjectInfoStore::InvalidateObjectInfo(int operation, int parentFilter, int experimentFilter,
                                           const std::optional<std::string>& objectType, int objectIdFilter,
                                           const std::optional<std::string>& infoType, int rowIdFilter,
                                           int afterOperation)
{
    const EndingFilters filters{parentFilter,   experimentFilter, objectType, objectIdFilter,
                                infoType,       rowIdFilter,      afterOperation};
    std::string sql = "UPDATE tqt_object_info SET valid_to = ? WHERE valid_to IS NULL";
    SqlParams params{SqlParam::Int(operation)};
    filters.AppendTo(sql, params);
    std::int64_t changed = 0;
    if (!db_.ExecuteCountingChanges(sql, params, changed)) {
        db_.ReportError("", true);
        return false;
    }
    if (changed == 0)
        return true;

    // Below the first level every row nested below the rows just ended ends,
    // whatever object it belongs to (a metadata key holds the value
    // definitions of objects in every experiment): a nested row left current
    // below an ended one would still be found by a search. The parents of a
    // level are found from the first level down, as the rows ended under the
    // operation that match the first level's filters, then their children
    // ended under it, and so on; so the rows that an earlier ending of the
    // same operation left are not walked again.
    std::string chain = "valid_to = ?";
    SqlParams chainParams{SqlParam::Int(operation)};
    // The object columns' index holds every version an object ever had;
    // the rows an operation ended are few and found through valid_to.
    filters.AppendTo(chain, chainParams, [this](const char* column) { return db_.UnindexedColumn(column); });

    const bool viaTemporaryTable = !db_.SubqueryUpdateAllowed();
    if (viaTemporaryTable) {
        // MySQL cannot select from the table it updates, so the ended rows go
        // through a temporary table of this connection, emptied per call. It
        // lives in memory: as a transactional table, emptying and filling it
        // cost more than ending the rows themselves.
        if (!db_.ExecuteSql("CREATE TEMPORARY TABLE IF NOT EXISTS tqt_temporary_info (id INT NOT NULL PRIMARY KEY, "
                            "exper_id INT NULL, object_type VARCHAR(10) NULL, object_id INT NULL, valid_to INT NULL) "
                            "ENGINE=MEMORY") ||
            !db_.ExecuteSql("DELETE FROM tqt_temporary_info")) {
            db_.ReportError("", true);
            return false;
        }
    }
    for (int depth = 1; changed > 0; ++depth) {
        if (depth > kMaximumNesting) {
            LogWarning("Operation " + std::to_string(operation) + ": object info nested deeper than " +
                       std::to_string(kMaximumNesting) + " levels was not ended below that");
            break;
        }
        if (depth > 1) {
            chain = "valid_to = ? AND object_info_id IN (SELECT id FROM tqt_object_info WHERE " + chain + ")";
            chainParams.insert(chainParams.begin(), SqlParam::Int(operation));
        }
        // The rows to end are found through their parents, never through
        // valid_to: the current rows of the whole table share valid_to NULL,
        // and walking them made every level cost as much as the database.
        std::string level;
        SqlParams levelParams{SqlParam::Int(operation)};
        if (viaTemporaryTable) {
            if (!db_.ExecuteBound("REPLACE INTO tqt_temporary_info (id, exper_id, object_type, object_id, valid_to) "
                                  "SELECT id, exper_id, object_type, object_id, valid_to FROM tqt_object_info WHERE " +
                                      chain,
                                  chainParams)) {
                db_.ReportError("", true);
                return false;
            }
            // MySQL ends rows through an IN subquery only by testing each
            // current row of the table; joined, it starts from the few rows of
            // the temporary table and reaches their children by the parent
            // index.
            level = "UPDATE tqt_temporary_info t STRAIGHT_JOIN tqt_object_info o ON o.object_info_id = t.id SET "
                    "o.valid_to = ? WHERE o.valid_to IS NULL AND t.valid_to = ?";
            levelParams.push_back(SqlParam::Int(operation));
        } else {
            level = "UPDATE tqt_object_info SET valid_to = ? WHERE " + db_.UnindexedColumn("valid_to") +
                    " IS NULL AND object_info_id IN (SELECT id FROM tqt_object_info WHERE " + chain + ")";
            levelParams.insert(levelParams.end(), chainParams.begin(), chainParams.end());
        }
        if (!db_.ExecuteCountingChanges(level, levelParams, changed)) {
            db_.ReportError("", true);
            return false;
        }
    }
    return true;
}

bool ObjectInfoStore::InvalidateDatabaseInfo(int operation, int parentFilter,
                                             const std::optional<std::string>& infoType, int rowIdFilter)
{
    return InvalidateObjectInfo(operation, parentFilter, 0, std::string("DATABASE"), 0, infoType, rowIdFilter, 0);
}

bool ObjectInfoStore::InvalidateValueDefinitions(int operation, int experimentId, int keyRowId, int objectId,
                                                 const std::string& objectType)
{
    std::string sql = "UPDATE tqt_object_info SET valid_to = ? WHERE valid_to IS NULL AND info_type = "
                      "'MD_VALUE_DEF' AND object_info_id = ? AND object_type = ? AND object_id = ?";
    SqlParams params{SqlParam::Int(operation), SqlParam::Int(keyRowId), SqlParam::Text(objectType),
                     SqlParam::Int(objectId)};
    if (experimentId < 1) {
        sql += " AND exper_id IS NULL";
    } else {
        sql += " AND exper_id = ?";
        params.push_back(SqlParam::Int(experimentId));
    }
    if (!db_.ExecuteBound(sql, params)) {
        db_.ReportError("", true);
        return false;
    }
    return true;
}

bool ObjectInfoStore::InvalidateKeyValues(int operation, int keyRowId)
{
    if (!db_.ExecuteBound("UPDATE tqt_object_info SET valid_to = ? WHERE valid_to IS NULL AND (object_type = "
                          "'MD_KEY' OR object_type = 'MD_VALUE') AND object_info_id = ?",
                          {SqlParam::Int(operation), SqlParam::Int(keyRowId)})) {
        db_.ReportError("", true);
        return false;
    }
    return true;
}

void ObjectInfoStore::BuildReadStatement(const ObjectInfoQuery& query, bool endedSinceOnly, std::string& sql,
                                         SqlParams& params) const
{
    const int levels = query.levels < 1 ? 1 : (query.levels > 3 ? 3 : query.levels);
    const int n = query.asOfOperation;
    auto version = [&](const std::string& alias, bool firstLevel) {
        if (n == 0)
            return db_.VersionFilter(alias);
        if (firstLevel && endedSinceOnly)
            return " AND " + alias + "valid_from <= " + std::to_string(n) + " AND " + std::to_string(n) + " < " +
                   alias + "valid_to";
        return db_.HistoryVersionFilter(n, alias);
    };

    // The first level names its index only when no parent is given. With a
    // parent (0 included: the top level) the index on the parent column is
    // often far more selective: naming the other one made MariaDB scan the
    // whole table for an object with a long history.
    const bool hintFirstLevel = query.parent < 0;
    auto hintAfterTable = [&](int level, const std::string& alias) {
        if (level == 1 && !hintFirstLevel)
            return std::string();
        return db_.IndexHintAfterTable(level == 1 ? "tqti_object_info1" : "tqti_object_info3", alias);
    };

    // Every level repeats the first level's tables and conditions and adds
    // one more table joined to the one before.
    std::string from = " FROM tqt_object_info l1" + hintAfterTable(1, "l1");
    std::string where = " WHERE 1=1";
    SqlParams whereParams;
    AndObjectFilters(where, whereParams, "l1.", query.experiment, query.objectType, query.objectId);
    AndText(where, whereParams, "l1.info_type", query.infoType);
    AndInt(where, whereParams, "l1.object_info_id", query.parent);
    where += version("l1.", true);

    sql.clear();
    params.clear();
    for (int level = 1; level <= levels; ++level) {
        const char* index = level == 1 ? "tqti_object_info1" : "tqti_object_info3";
        if (level > 1) {
            const std::string alias = "l" + std::to_string(level);
            const std::string parent = "l" + std::to_string(level - 1);
            from += ",tqt_object_info " + alias + hintAfterTable(level, alias);
            where += " AND " + alias + ".object_info_id = " + parent + ".id" + version(alias + ".", false);
            sql += " UNION ALL ";
        }
        const std::string selectHint =
            level == 1 && !hintFirstLevel ? std::string() : db_.IndexHintAfterSelect(index, "tqt_object_info");
        sql += "SELECT " + selectHint + kLevelColumns[level - 1] + from + where;
        params.insert(params.end(), whereParams.begin(), whereParams.end());
    }
    sql += " ORDER BY 10,11,12";
}

std::vector<ObjectInfoRow> ObjectInfoStore::ReadObjectInfo(const ObjectInfoQuery& query, bool* ok)
{
    return ReadRows(query, false, ok);
}

std::vector<ObjectInfoRow> ObjectInfoStore::ReadRows(const ObjectInfoQuery& query, bool endedSinceOnly, bool* ok)
{
    std::string sql;
    SqlParams params;
    BuildReadStatement(query, endedSinceOnly, sql, params);

    std::vector<ObjectInfoRow> rows;
    bool good = db_.OpenQuery(sql, params);
    while (good) {
        const DatabaseManager::FetchResult fetched = db_.Fetch();
        if (fetched != DatabaseManager::FetchResult::Row) {
            good = fetched == DatabaseManager::FetchResult::End;
            break;
        }
        ObjectInfoRow row;
        bool intNull = true;
        bool realNull = true;
        int integer = 0;
        double real = 0;
        good = db_.ReadInt(1, row.id) && db_.ReadInt(2, row.parentId) && db_.ReadText(3, row.objectType) &&
               db_.ReadInt(4, row.objectId) && db_.ReadText(5, row.infoType) && db_.ReadText(6, row.text) &&
               db_.ReadInt(7, integer, &intNull) && db_.ReadDouble(8, real, &realNull);
        if (!good)
            break;
        if (!realNull) {
            row.kind = ObjectInfoRow::Real;
            row.number = real;
        } else if (!intNull) {
            row.kind = ObjectInfoRow::Integer;
            row.number = integer;
        }
        rows.push_back(std::move(row));
    }
    db_.CloseQuery();
    if (ok != nullptr)
        *ok = good;
    if (!good) {
        db_.ReportError("", true);
        rows.clear();
    }
    return rows;
}

std::vector<ObjectInfoRow> ObjectInfoStore::ReadDatabaseInfo(const std::optional<std::string>& infoType, int levels,
                                                             int parentFilter)
{
    ObjectInfoQuery query;
    query.experiment = 0;
    query.objectType = "DATABASE";
    query.objectId = 0;
    query.infoType = infoType;
    query.levels = levels;
    query.parent = parentFilter;
    return ReadObjectInfo(query);
}

std::string ObjectInfoStore::ReadExperimentName(int experimentId)
{
    if (experimentId < 1)
        return "";
    ObjectInfoQuery query;
    query.experiment = experimentId;
    query.objectType = "EXPERIMENT";
    query.objectId = 0;
    query.infoType = "NAME";
    query.parent = 0;
    const std::vector<ObjectInfoRow> rows = ReadObjectInfo(query);
    return rows.size() == 1 ? rows.front().text : std::string();
}

int ObjectInfoStore::CopyObjectInfo(int operation, int targetExperimentId, int sourceExperimentId, int asOfOperation)
{
    ObjectInfoQuery query;
    query.experiment = sourceExperimentId;
    query.asOfOperation = asOfOperation;
    // One level in ascending id: every parent comes before its children.
    const std::vector<ObjectInfoRow> rows = ReadRows(query, asOfOperation != 0, nullptr);
    std::unordered_map<int, int> newIds;
    for (const ObjectInfoRow& row : rows) {
        int parent = 0;
        if (row.parentId != 0) {
            const auto mapped = newIds.find(row.parentId);
            parent = mapped != newIds.end() ? mapped->second : row.parentId;
        }
        const bool isText = row.kind == ObjectInfoRow::Text;
        newIds[row.id] = InsertObjectInfo(operation, parent, targetExperimentId, row.objectType, row.objectId,
                                          row.infoType, row.number, isText ? &row.text : nullptr,
                                          row.kind == ObjectInfoRow::Integer);
    }
    return static_cast<int>(rows.size());
}
