/*
 * Turns the database schema into SQL conditions that pick out one experiment's versioned rows. The
 * static functions read only the schema: they find the versioned tables and the parent, identity
 * and copied columns. SelectionsOf builds the conditions for one table from the columns it has,
 * and CombinedCondition joins them with OR, narrowing the shared ones through ByOwnOperations. The
 * results are bare condition texts, to be placed in a statement by the caller.
 */
#include "core/journal/ExperimentHistoryRows.h"

#include "core/database/DatabaseManager.h"
#include "core/database/DatabaseSchema.h"

#include <algorithm>

namespace {

bool HasColumn(const SchemaTable& table, const std::string& name)
{
    return std::any_of(table.columns.begin(), table.columns.end(),
                       [&](const SchemaColumn& c) { return c.name == name; });
}

// The progress texts of the restore steps, by table; a table without one
// gets "Restore <table>...".
struct RestoreText {
    const char* table;
    const char* text;
};
constexpr RestoreText kRestoreTexts[] = {
    {"tqt_object_info", "Restore experiment info..."},
    {"tqt_spots", "Restore spots..."},
    {"tqt_spot_superspots", "Restore superspots..."},
    {"tqt_superspot_sets", "Restore superspot sets..."},
    {"tqt_analysis_sets", "Restore analysis sets..."},
    {"tqt_vectors", "Restore match vectors..."},
    {"tqt_mesh_coords", "Restore match grid..."},
};

std::string RestoreTextOf(const SchemaTable& table)
{
    for (const RestoreText& t : kRestoreTexts)
        if (table.name == t.table)
            return t.text;
    // Drops the four-character prefix: "tqt_groups" gives "Restore groups...". A versioned table's
    // name must have at least four characters, or substr throws.
    return "Restore " + table.name.substr(4) + "...";
}

}  // namespace

ExperimentHistoryRows::ExperimentHistoryRows(const DatabaseManager& db, int experimentId)
    : db_(db), experimentId_(experimentId)
{
}

std::vector<const SchemaTable*> ExperimentHistoryRows::VersionedTables()
{
    std::vector<const SchemaTable*> tables;
    // The returned pointers refer to the elements of SchemaTables() itself, so they hold only as
    // long as that list does.
    for (const SchemaTable& t : SchemaTables())
        if (HasColumn(t, "valid_to"))
            tables.push_back(&t);
    return tables;
}

std::string ExperimentHistoryRows::ParentColumn(const SchemaTable& table)
{
    // A self-reference may be declared on the column or as a table key, and the column form wins.
    // A key of several columns is passed over, since one column name could not express it.
    for (const SchemaColumn& c : table.columns)
        if (c.references == table.name)
            return c.name;
    for (const SchemaKey& k : table.keys)
        if (k.references == table.name && k.columns.size() == 1)
            return k.columns.front();
    return "";
}

std::string ExperimentHistoryRows::IdentityColumn(const SchemaTable& table)
{
    for (const SchemaColumn& c : table.columns)
        if (c.type == ColumnType::Identity)
            return c.name;
    return "";
}

std::vector<std::string> ExperimentHistoryRows::CopiedColumns(const SchemaTable& table)
{
    std::vector<std::string> columns;
    for (const SchemaColumn& c : table.columns)
        if (c.name != "valid_from" && c.name != "valid_to" && c.type != ColumnType::Identity)
            columns.push_back(c.name);
    return columns;
}

std::vector<HistoryRowSelection> ExperimentHistoryRows::SelectionsOf(const SchemaTable& table) const
{
    const std::string e = std::to_string(experimentId_);
    const std::string matchesOfExperiment =
        "(SELECT id FROM tqt_matches" + db_.MatchesOfExperimentClause(experimentId_) + ")";
    std::vector<HistoryRowSelection> selections;
    if (experimentId_ == 0) {
        // Outside experiments only the object info has rows.
        if (table.name == "tqt_object_info")
            selections.push_back({"exper_id IS NULL", false, RestoreTextOf(table)});
        return selections;
    }
    // A table with both exper_id and match_id is selected by exper_id alone. The borrowed-group
    // selection leaves out the experiment's own id, because the first selection already takes
    // those rows without the limit to own operations.
    if (HasColumn(table, "exper_id")) {
        selections.push_back({"exper_id = " + e, false, RestoreTextOf(table)});
        // The rows of a group borrowed from another experiment carry that
        // experiment's id; what this experiment's operations did to them
        // (deleting a gel, say) is its history too.
        selections.push_back({"exper_id IN (SELECT src_exper_id FROM tqt_groups WHERE exper_id = " + e +
                                  " AND src_exper_id <> " + e + ")",
                              true, RestoreTextOf(table)});
    } else if (HasColumn(table, "match_id"))
        selections.push_back({"match_id IN " + matchesOfExperiment, true, RestoreTextOf(table)});

    // These come on top of the exper_id selections above. They ask for exper_id IS NULL, so no row
    // is matched by both groups and restored under two progress texts.
    if (table.name == "tqt_object_info") {
        // Superspots and matches have no experiment of their own; their
        // object info follows the experiment's superspot sets and matches:
        // a superspot's texts ('SUPER_SPOT') and its metadata annotations
        // ('SUPERSPOT') alike.
        selections.push_back({"exper_id IS NULL AND object_type IN ('SUPER_SPOT', 'SUPERSPOT') AND object_id IN "
                              "(SELECT ss_id FROM "
                              "tqt_superspot_sets WHERE exper_id = " +
                                  e + ")",
                              true, "Restore annotations..."});
        selections.push_back({"exper_id IS NULL AND object_type = 'MATCH' AND object_id IN " + matchesOfExperiment, true, "Restore matches..."});
    }
    return selections;
}

std::string ExperimentHistoryRows::ByOwnOperations(const std::string& versionColumn) const
{
    return versionColumn + " IN (SELECT id FROM tqt_operations WHERE exper_id = " + std::to_string(experimentId_) +
           ")";
}

std::string ExperimentHistoryRows::CombinedCondition(const SchemaTable& table, const std::string& versionColumn) const
{
    std::string condition;
    for (const HistoryRowSelection& s : SelectionsOf(table)) {
        if (!condition.empty())
            condition += " OR ";
        condition += "(" + s.condition;
        // AND binds tighter than OR, so a shared condition must not have an OR at its top level;
        // otherwise the limit would cover only its last part.
        if (s.shared)
            condition += " AND " + ByOwnOperations(versionColumn);
        condition += ")";
    }
    // The outer brackets let a caller add further AND terms. For experiment 7 and valid_to, a
    // match_id table gives "((match_id IN (...) AND valid_to IN (SELECT id FROM tqt_operations
    // WHERE exper_id = 7)))". With no selection, "1=0" matches no row, where an empty text would
    // leave the statement unrestricted or malformed.
    return condition.empty() ? "1=0" : "(" + condition + ")";
}
