#pragma once

#include <functional>
#include <string>
#include <vector>

class DatabaseManager;
struct SchemaTable;

// HistoryPurge: deletes for good the row versions that operations before a
// chosen one have ended, of one experiment or of the whole database, and the
// gel image files and image folders that only those versions named.
//
// Every change ends old versions instead of deleting them, so the database
// keeps an experiment's whole history; purging before operation n keeps the
// current state and every state from operation n - 1 on. Purging one
// experiment takes only its own rows (ExperimentHistoryRows): rows of its
// matches and superspots only when one of its own operations ended them.
// Purging needs this connection's lock on the experiment.
//
// Files: a file is deleted only when it lies directly in the images folder
// "<DEFAULT_IMAGES_PATH>/exp<id>" of the experiment its row names, and no
// row that stays (of any experiment, current or ended) names the same file;
// paths are compared as normalised real paths. The images folder itself goes only when it is empty
// and no row that stays names it. Failures to delete files are ignored.
//
// Before it deletes anything a purge leaves history mode (an earlier state
// shown may be one it takes away) and journals itself with its mark
// (HistoryPurgeMarks), so that the states it breaks are never offered
// again; a mark that cannot be stored stops the purge before it deletes.
//
// Rows of a table whose rows nest below each other (the object info) go one
// at a time, children before their parents, and a row that a staying row
// still hangs below stays too. Every other table goes one DELETE per ended
// version that occurs. Everything commits as it goes (one transaction per
// version, or per few hundred nested rows), so a purge that fails keeps what
// it deleted. Failures are reported through the manager's "Database Error"
// dialog; progress goes to the current progress scope.
class HistoryPurge {
public:
    explicit HistoryPurge(DatabaseManager& db) : db_(db) {}

    // The experiment's rows of one versioned table whose valid_to is below
    // `operation` (with the object info also the files only they named);
    // returns the number of rows deleted, 0 when none, when refused (also
    // for experiment 0, which has no history of its own) and after a
    // failure.
    int PurgeTableHistory(int experimentId, int operation, const std::string& tableName);

    // Every versioned table, the object info last; returns the total number
    // of rows deleted, or 0 when refused or after a failure in the object
    // info (whose files are then left as they are).
    int PurgeHistory(int experimentId, int operation);

    // Every versioned table of the database, the object info last: the
    // rows ended before `operation` of every experiment and of none
    // (folders, settings profiles, metadata keys, superspot annotations),
    // except every row that one of `keptExperiments` may call its own (an
    // experiment another connection locks). Files as above, each in the
    // images folder of its row's experiment. Returns the total number of
    // rows deleted, or 0 after a failure in the object info. The caller
    // holds the locks of the experiments it does not keep.
    int PurgeAllHistory(int operation, const std::vector<int>& keptExperiments);

private:
    // Leaves history mode and records the purge's mark; false (reported)
    // when the mark could not be stored.
    [[nodiscard]] bool Begin(int experimentId, int operation, const std::vector<int>& kept);
    // The rows each table gives for its condition (ended rows only), flat
    // tables first; the total, or 0 after a failure in a nested table.
    int PurgeTables(const std::function<std::string(const SchemaTable&)>& endedRows);
    // -1 after a failure (reported).
    int PurgeTable(int experimentId, int operation, const std::string& tableName);
    int PurgeTable(const SchemaTable& table, const std::string& ended);

    DatabaseManager& db_;
};
