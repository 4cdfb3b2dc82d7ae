/*
 * Numbers and inserts the rows of groups and gels, and answers listings about them by joining
 * those rows with their object info. Both inserts take their id from NextId first and write the
 * caller's operation into valid_from, which LoadGroupHeader later joins back to find the user and
 * date. The reads go through ForEachRow, whose callback copies each row into the caller's vectors;
 * the listings that need a single integer column share AppendInts. Failures are reported through
 * the manager, and the listings, returning nothing, have no other way to signal them.
 */
#include "core/experiment/GroupRows.h"

#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/database/QueryRows.h"

namespace {

// Keeps the order of the values, which has to be the order of the '?' in the statement.
SqlParams IntParams(const std::vector<int>& values)
{
    SqlParams params;
    for (const int v : values)
        params.push_back(SqlParam::Int(v));
    return params;
}

// The text of one top-level key of an object, appended when present.
void AppendName(DatabaseManager& db, int experimentId, const char* objectType, int objectId,
                std::vector<std::string>& texts)
{
    ObjectInfoQuery query;
    query.experiment = experimentId;
    query.objectType = objectType;
    query.objectId = objectId;
    query.infoType = "NAME";
    query.parent = 0;
    const std::vector<ObjectInfoRow> rows = ObjectInfoStore(db).ReadObjectInfo(query);
    if (!rows.empty())
        texts.push_back(rows.front().text);
}

}  // namespace

// Zero is kept free as the failure answer, so numbering starts at 1 and callers test for 0 before
// they insert.
int GroupRowStore::NextId(const char* table, int experimentId, const char* failure)
{
    int largest = 0;
    bool isNull = false;
    // A table name cannot be bound as a parameter, so it is joined into the text; the callers here
    // pass fixed literals.
    bool ok = db_.OpenQuery(std::string("SELECT MAX(id) FROM ") + table + " WHERE exper_id = ?",
                            {SqlParam::Int(experimentId)});
    if (ok) {
        const DatabaseManager::FetchResult r = db_.Fetch();
        // MAX gives NULL when the experiment has no rows. That, and a result without any row,
        // count as success; only a failed fetch or read does not.
        ok = r != DatabaseManager::FetchResult::Error &&
             (r == DatabaseManager::FetchResult::End || db_.ReadInt(1, largest, &isNull));
    }
    // Closed on the failure path too, and before the caller runs its insert on the same manager.
    db_.CloseQuery();
    if (!ok) {
        db_.ReportError(failure, true);
        return 0;
    }
    // With a largest id of 7 the answer is 8; with NULL it is 0 + 1 = 1.
    return (isNull ? 0 : largest) + 1;
}

int GroupRowStore::AddGroupRow(int operation, int experimentId, int sourceExperimentId, int sourceGroupId)
{
    const int id = NextId("tqt_groups", experimentId, "Cannot get next group id");
    if (id == 0)
        return 0;
    // Source ids of 0 are written as NULL, and ListGroupsInFolder relies on this: it recognises an
    // own group by src_exper_id IS NULL.
    if (!db_.ExecuteBound("INSERT INTO tqt_groups (valid_from,exper_id,id,src_exper_id,src_group_id) "
                          "VALUES (?,?,?,?,?)",
                          {SqlParam::Int(operation), SqlParam::Int(experimentId), SqlParam::Int(id),
                           SqlParam::IntOrNull(sourceExperimentId, 0), SqlParam::IntOrNull(sourceGroupId, 0)})) {
        db_.ReportError("", true);
        return 0;
    }
    return id;
}

void GroupRowStore::AddGelRow(int operation, Gel& gel)
{
    const int experimentId = gel.GetExperimentId();
    const int id = NextId("tqt_gels", experimentId, "Cannot get next gel id");
    if (id == 0)
        return;
    if (!db_.ExecuteBound("INSERT INTO tqt_gels (valid_from,exper_id,id) VALUES (?,?,?)",
                          {SqlParam::Int(operation), SqlParam::Int(experimentId), SqlParam::Int(id)})) {
        db_.ReportError("", true);
        return;
    }
    // Set only once the row is in, so a gel never carries an id whose insert failed.
    gel.SetDatabaseId(id);
}

void GroupRowStore::LoadGroups(int experimentId, std::vector<int>& ids, std::vector<int>* sourceExperimentIds,
                               std::vector<int>* sourceGroupIds, bool ownOnly)
{
    // The position comes from a subquery rather than a join, so a group without a current one
    // still yields a row, with pos NULL; the callback drops it. The outer SELECT lets ORDER BY use
    // the computed pos.
    const std::string sql =
        "SELECT * FROM (SELECT id,src_exper_id,src_group_id"
        "   ,(SELECT value_int FROM tqt_object_info      WHERE object_type = 'GEL_GROUP' AND info_type = 'POSITION'"
        "        AND exper_id = g.exper_id AND object_id = g.id" +
        db_.VersionFilter("") + "    ) AS pos   FROM tqt_groups g WHERE exper_id = ? ) gg ORDER BY pos,id";
    int id = 0, sourceExperiment = 0, sourceGroup = 0, position = 0;
    const QueryOutcome outcome = ForEachRow(db_, sql, {SqlParam::Int(experimentId)}, [&] {
        if (!ReadIntOrZero(db_, 1, id) || !ReadIntOrZero(db_, 2, sourceExperiment) ||
            !ReadIntOrZero(db_, 3, sourceGroup) || !ReadIntOrZero(db_, 4, position))
            return false;
        // No current position: the group was removed.
        if (position == 0 || (ownOnly && sourceExperiment != 0))
            return true;
        // All lists grow in the same step, after the skip above, so equal places in them describe
        // the same group as long as they started out equally long.
        ids.push_back(id);
        if (sourceExperimentIds != nullptr)
            sourceExperimentIds->push_back(sourceExperiment);
        if (sourceGroupIds != nullptr)
            sourceGroupIds->push_back(sourceGroup);
        return true;
    });
    if (outcome == QueryOutcome::StatementFailed)
        db_.ReportError("", true);
    else if (outcome == QueryOutcome::ReadFailed)
        db_.ReportError("Cannot load a group", true);
}

void GroupRowStore::ListGroupsInFolder(int folderId, std::vector<int>& experimentIds, std::vector<int>& groupIds)
{
    // Here the joins do the filtering: a group without a current POSITION row, or whose experiment
    // has no current FOLDER_ID row, finds no partner and drops out.
    std::string sql =
        "SELECT g.exper_id, g.id FROM tqt_groups g, tqt_object_info i1, tqt_object_info i2"
        " WHERE i1.object_type = 'GEL_GROUP'  AND i1.info_type = 'POSITION'"
        "   AND i1.exper_id = g.exper_id AND i1.object_id = g.id"
        "   AND i2.object_type = 'EXPERIMENT' AND i2.info_type = 'FOLDER_ID'"
        "   AND i2.exper_id = g.exper_id AND i2.object_id IS NULL"
        "   AND g.src_exper_id IS NULL" +
        db_.VersionFilter("i1.") + db_.VersionFilter("i2.") + DatabaseManager::AndIntClause("i2.value_int", folderId) +
        " ORDER BY g.exper_id,g.id";
    int experiment = 0, group = 0;
    const QueryOutcome outcome = ForEachRow(db_, sql, {}, [&] {
        if (!ReadIntOrZero(db_, 1, experiment) || !ReadIntOrZero(db_, 2, group))
            return false;
        experimentIds.push_back(experiment);
        groupIds.push_back(group);
        return true;
    });
    if (outcome == QueryOutcome::StatementFailed)
        db_.ReportError("", true);
    else if (outcome == QueryOutcome::ReadFailed)
        db_.ReportError("Cannot load a group", true);
}

int GroupRowStore::LoadGroupHeader(int experimentId, int groupId, std::vector<std::string>& texts)
{
    const std::string sql = "SELECT user_name, " + PlainDateColumn(db_, "date_time", false) +
                            " FROM tqt_groups g, tqt_operations o WHERE o.id = g.valid_from AND g.exper_id = ?"
                            " AND g.id = ?";
    std::string user, date;
    bool found = false;
    const QueryOutcome outcome =
        ForEachRow(db_, sql, {SqlParam::Int(experimentId), SqlParam::Int(groupId)}, [&] {
            // Only the first row counts; later ones are passed over without ending the query as
            // failed.
            if (found)
                return true;
            found = true;
            return ReadTextOrEmpty(db_, 1, user) && ReadTextOrEmpty(db_, 2, date);
        });
    if (outcome != QueryOutcome::Done) {
        db_.ReportError(outcome == QueryOutcome::StatementFailed ? "Cannot load a group" : "", true);
        return 0;
    }
    // User and date are added as a pair, even when empty, while each name is added only if stored.
    // Places can therefore shift: with no row found but both names present, an empty list ends
    // with 2 texts, the experiment's name first.
    if (found) {
        texts.push_back(user);
        texts.push_back(date);
    }
    AppendName(db_, experimentId, "EXPERIMENT", 0, texts);
    AppendName(db_, experimentId, "GEL_GROUP", groupId, texts);
    return static_cast<int>(texts.size());
}

void GroupRowStore::ListGelsOfGroup(int experimentId, int groupId, std::vector<int>& gelIds)
{
    std::vector<int> params = {experimentId};
    std::string sql =
        "SELECT g.id FROM tqt_gels g, tqt_object_info i1, tqt_object_info i2"
        " WHERE i1.object_type = 'GEL' AND i1.info_type = 'GROUP_ID'"
        "   AND i1.exper_id = g.exper_id AND i1.object_id = g.id"
        "   AND i2.object_type = 'GEL' AND i2.info_type = 'POSITION'"
        "   AND i2.exper_id = g.exper_id AND i2.object_id = g.id"
        "   AND g.exper_id = ?";
    // For group 5 the parameters become experiment, 5; for 0 or a negative id only the experiment
    // is bound. A gel without a group still needs a current GROUP_ID row, one whose value is NULL,
    // because the join on i1 demands it.
    if (groupId > 0) {
        sql += " AND i1.value_int = ?";
        params.push_back(groupId);
    } else if (groupId == 0) {
        sql += " AND i1.value_int IS NULL";
    }
    // The version filters extend the WHERE clause, so they must come before ORDER BY.
    sql += db_.VersionFilter("i1.") + db_.VersionFilter("i2.") + " ORDER BY i2.value_int,g.id" +
           db_.QueryOptionSuffix(false);
    AppendInts(sql, params, gelIds);
}

void GroupRowStore::ListMetadataKeys(int entity, std::vector<int>& keyIds)
{
    // Only the first column, the row id, is read. Current rows are picked by valid_to directly,
    // not through VersionFilter.
    AppendInts("SELECT id,value_int,object_type FROM tqt_object_info WHERE exper_id IS NULL"
               " AND object_type='MD_KEY' AND info_type='MDK_ENTITY' AND value_int=? AND valid_to IS NULL",
               {entity}, keyIds);
}

void GroupRowStore::ListKeyValueIds(int keyId, std::vector<int>& valueIds)
{
    // DISTINCT lists a value once even when several current name rows share its object id.
    AppendInts("SELECT DISTINCT object_id FROM tqt_object_info WHERE info_type = 'MDV_NAME' AND valid_to IS NULL"
               " AND object_type = 'MD_VALUE' AND object_info_id = ? ORDER BY object_id",
               {keyId}, valueIds);
}

void GroupRowStore::AppendInts(const std::string& sql, const std::vector<int>& params, std::vector<int>& values)
{
    int value = 0;
    const QueryOutcome outcome = ForEachRow(db_, sql, IntParams(params), [&] {
        if (!ReadIntOrZero(db_, 1, value))
            return false;
        values.push_back(value);
        return true;
    });
    // Values read before a failure stay in the list.
    if (outcome != QueryOutcome::Done)
        db_.ReportError("", true);
}
