/*
 * Writes rows of a versioned experiment straight into the tables and reads the experiment back as
 * sorted text lines, so tests can compare whole states with one equality. The helpers that add
 * rows stamp them with the operation passed in, and EndRows closes open rows with one. Snapshot
 * goes through the schema and combines OwnRows, which picks the rows of an experiment, with
 * ValidAfter, which picks those valid at an operation. Failed statements are reported as test
 * failures with the database's error details, without stopping the helper.
 */
#include "tests/core/journal/HistoryTestFixture.h"

#include "core/database/DatabaseSchema.h"

#include <algorithm>

namespace {

bool Has(const SchemaTable& table, const std::string& column)
{
    return std::any_of(table.columns.begin(), table.columns.end(),
                       [&](const SchemaColumn& c) { return c.name == column; });
}

// The rows of a versioned table that belong to the experiment, written out
// here independently of the code under test.
std::string OwnRows(const SchemaTable& table, int experimentId)
{
    const std::string e = std::to_string(experimentId);
    // Must come before the general exper_id case: this table has that column too, but annotations
    // of superspots and matches leave it NULL and are reached through their object. The set
    // membership is looked up without regard to valid_to, so annotations are still found for past
    // states. The outer brackets keep the OR parts together when a caller adds AND.
    if (table.name == "tqt_object_info")
        return "(o.exper_id = " + e +
               " OR (o.exper_id IS NULL AND o.object_type IN ('SUPER_SPOT', 'SUPERSPOT') AND o.object_id IN (SELECT ss_id FROM "
               "tqt_superspot_sets WHERE exper_id = " +
               e +
               ")) OR (o.exper_id IS NULL AND o.object_type = 'MATCH' AND o.object_id IN (SELECT id FROM tqt_matches "
               "WHERE exper0_id = " +
               e + ")))";
    if (Has(table, "exper_id"))
        return "o.exper_id = " + e;
    if (Has(table, "match_id"))
        return "o.match_id IN (SELECT id FROM tqt_matches WHERE exper0_id = " + e + ")";
    return "";
}

// A row is valid from valid_from up to, but not including, valid_to. One written by operation 4
// and ended by 7 shows after 4, 5 and 6, but not after 7. With 0 only the rows still open are
// taken.
std::string ValidAfter(int asOf)
{
    if (asOf == 0)
        return "o.valid_to IS NULL";
    const std::string a = std::to_string(asOf);
    return "o.valid_from <= " + a + " AND (o.valid_to IS NULL OR " + a + " < o.valid_to)";
}

}  // namespace

void HistoryFixture::Exec(const std::string& sql, const SqlParams& params)
{
    EXPECT_TRUE(Db().ExecuteBound(sql, params)) << sql << "\n" << Db().ErrorDetails();
}

void HistoryFixture::AddSpot(int operation, int experimentId, int gelId, int spotId, double x)
{
    // The last byte carries the spot id, so the records of different spots differ and one restored
    // to the wrong spot is noticed.
    const char record[] = {1, 0, 2, static_cast<char>(spotId)};
    Exec("INSERT INTO tqt_spots (valid_from,exper_id,gel_id,id,actv,x,y,r,intn,flags,data) "
         "VALUES (?,?,?,?,1,?,20,3,100,0,?)",
         {SqlParam::Int(operation), SqlParam::Int(experimentId), SqlParam::Int(gelId), SqlParam::Int(spotId),
          SqlParam::Real(x), SqlParam::Blob(record, sizeof record)});
}

void HistoryFixture::EndRows(int operation, const std::string& table, const std::string& condition)
{
    // Rows that have already ended keep their first valid_to. The condition is appended without
    // brackets, so its parts should be joined by AND; a bare OR would get past the valid_to test.
    Exec("UPDATE " + table + " SET valid_to = ? WHERE valid_to IS NULL AND " + condition,
         {SqlParam::Int(operation)});
}

int HistoryFixture::AddMatch(int operation, int experimentId, int gel0, int gel1)
{
    int id = 0;
    // InsertReturningId is given the table name without the tqt_ prefix, unlike the SQL passed to
    // Exec.
    EXPECT_TRUE(Db().InsertReturningId("matches", "valid_from,exper0_id,exper1_id,gel0_id,gel1_id", "?,?,?,?,?",
                                       {SqlParam::Int(operation), SqlParam::Int(experimentId),
                                        SqlParam::Int(experimentId), SqlParam::Int(gel0), SqlParam::Int(gel1)},
                                       id))
        << Db().ErrorDetails();
    // The count is a fixed 2, whatever vectors the test adds later.
    Store().InsertObjectInfo(operation, 0, 0, "MATCH", id, "PRIMARY_VEC_COUNT", 2, nullptr, true);
    return id;
}

void HistoryFixture::AddVector(int operation, int matchId, int spot0, int spot1, const char* type)
{
    Exec("INSERT INTO tqt_vectors (valid_from,match_id,spot0_id,spot1_id,vec_type) VALUES (?,?,?,?,?)",
         {SqlParam::Int(operation), SqlParam::Int(matchId), SqlParam::Int(spot0), SqlParam::Int(spot1),
          SqlParam::Text(type)});
}

int HistoryFixture::AddSuperspot(int operation)
{
    // The new superspot belongs to no experiment yet; it does so once a row in tqt_superspot_sets
    // names it.
    int id = 0;
    EXPECT_TRUE(Db().InsertReturningId("superspots", "valid_from", "?", {SqlParam::Int(operation)}, id))
        << Db().ErrorDetails();
    return id;
}

int HistoryFixture::AddFilePath(int operation, int experimentId, int gelId, const std::string& path)
{
    return Store().InsertObjectInfo(operation, 0, experimentId, "GEL", gelId, "FILEPATH", 0, &path, false);
}

std::vector<std::string> HistoryFixture::Snapshot(int experimentId, int asOf)
{
    std::vector<std::string> lines;
    for (const SchemaTable& table : SchemaTables()) {
        if (!Has(table, "valid_to"))
            continue;
        const std::string own = OwnRows(table, experimentId);
        EXPECT_FALSE(own.empty()) << table.name << " holds rows of no experiment";
        std::vector<std::string> columns;
        std::string from = " FROM " + table.name + " o";
        // Row ids and parent ids are left out, because a restore writes copies under new ids and
        // equal states would differ. The info_type of the parent stands in for the link.
        if (table.name == "tqt_object_info") {
            columns = {"o.object_type", "o.object_id", "o.info_type", "o.value_str", "o.value_int", "o.value_real",
                       "p.info_type"};
            from += " LEFT JOIN tqt_object_info p ON p.id = o.object_info_id";
        } else {
            for (const SchemaColumn& c : table.columns)
                if (c.name != "valid_from" && c.name != "valid_to")
                    columns.push_back(c.type == ColumnType::Blob ? "HEX(o." + c.name + ")" : "o." + c.name);
        }
        std::string list;
        for (const std::string& c : columns)
            list += (list.empty() ? "" : ",") + c;
        const std::string sql = "SELECT " + list + from + " WHERE " + own + " AND " + ValidAfter(asOf);
        EXPECT_TRUE(Db().OpenQuery(sql)) << sql << "\n" << Db().ErrorDetails();
        while (Db().Fetch() == DatabaseManager::FetchResult::Row) {
            std::string line = table.name + ":";
            for (std::size_t i = 0; i < columns.size(); ++i) {
                std::string v;
                bool isNull = false;
                EXPECT_TRUE(Db().ReadText(static_cast<int>(i) + 1, v, &isNull));
                // NULL is written as a dash, which keeps it apart from an empty string.
                line += "|" + (isNull ? std::string("-") : v);
            }
            lines.push_back(line);
        }
        Db().CloseQuery();
    }
    // The queries set no order, so the lines are sorted to make equal states compare equal.
    // Duplicates stay in.
    std::sort(lines.begin(), lines.end());
    return lines;
}

int HistoryFixture::EndedRowsBefore(int experimentId, int operation)
{
    int total = 0;
    for (const SchemaTable& table : SchemaTables())
        if (Has(table, "valid_to"))
            total += Count("SELECT COUNT(*) FROM " + table.name + " o WHERE o.valid_to < ? AND " +
                               OwnRows(table, experimentId),
                           {SqlParam::Int(operation)});
    return total;
}
