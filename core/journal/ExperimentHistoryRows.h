#pragma once

#include <string>
#include <vector>

class DatabaseManager;
struct SchemaTable;

// The rows of one versioned table that a purge or restore of one experiment
// may touch, as a condition over the table's own columns.
struct HistoryRowSelection {
    std::string condition;
    // Rows of objects that have no experiment column (a match's vectors and
    // mesh, a superspot's or a match's object info). Other experiments may
    // reach the same objects (an experiment built from others, a copy), so
    // only the versions that this experiment's own operations wrote or ended
    // count as its history.
    bool shared = false;
    // The progress text of a restore step over these rows.
    std::string restoreText;
};

// ExperimentHistoryRows: which rows of which tables make up one experiment's
// history, derived from the schema so that every versioned table (every
// table with a valid_to column) is covered.
//
// A table with an exper_id column holds the experiment's rows directly; a
// table with a match_id column holds rows of the experiment's matches (the
// engine's MatchesOfExperimentClause); the object info store also holds the
// rows of superspots and matches, which have no experiment. Experiment id 0
// selects the object info outside experiments only.
//
// Experiment ids and operation ids are numbers of the program's own and are
// written into the conditions as numbers.
class ExperimentHistoryRows {
public:
    ExperimentHistoryRows(const DatabaseManager& db, int experimentId);

    // Every table with a valid_to column, in creation order.
    static std::vector<const SchemaTable*> VersionedTables();
    // The column through which a row hangs below another row of the same
    // table, or the empty text.
    static std::string ParentColumn(const SchemaTable& table);
    // The column the database numbers, or the empty text.
    static std::string IdentityColumn(const SchemaTable& table);
    // The columns a new version copies from an old one: all but valid_from,
    // valid_to and the identity.
    static std::vector<std::string> CopiedColumns(const SchemaTable& table);

    int ExperimentId() const { return experimentId_; }

    // The selections of the table; empty for a table that holds nothing of
    // this experiment.
    std::vector<HistoryRowSelection> SelectionsOf(const SchemaTable& table) const;
    // "<column> IN (SELECT id FROM tqt_operations WHERE exper_id = e)".
    std::string ByOwnOperations(const std::string& versionColumn) const;
    // All selections of the table as one condition; the shared ones only
    // for versions whose `versionColumn` is an operation of the experiment.
    // "1=0" when the table holds nothing of it.
    std::string CombinedCondition(const SchemaTable& table, const std::string& versionColumn) const;

private:
    const DatabaseManager& db_;
    int experimentId_;
};
