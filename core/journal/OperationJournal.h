#pragma once

#include <string>
#include <utility>
#include <vector>

class DatabaseManager;

// One row of the operation journal as LoadOperation reads it.
struct OperationRecord {
    std::string typeName;
    std::string dateTime;  // as the engine formats it, e.g. "2024.05.17 14:03:12"
    std::string userName;
    int experimentId = 0;  // 0 when the operation concerns no single experiment
};

// OperationJournal: the rows of tqt_operations and what is kept about each
// operation.
//
// Every change to stored data belongs to one operation: its journal row
// (DatabaseManager::BeginOperation) gives the id that the new row versions
// carry in valid_from and the ended ones in valid_to. Closing an operation
// counts what it did to spots, superspot-set rows and vectors and keeps the
// counts that are not 0 as object info of type "OPERATION", then commits. The
// operation history lists, loads and describes operations through the other
// methods.
//
// A thin view over the manager: make one where needed. Failures are reported
// through the manager's "Database Error" dialog.
class OperationJournal {
public:
    explicit OperationJournal(DatabaseManager& db) : db_(db) {}

    // The counts of rows written and ended in tqt_spots, tqt_superspot_sets
    // and tqt_vectors, kept as INS_SPOTS, DEL_SPOTS, INS_SS_TABLE_ROWS,
    // DEL_SS_TABLE_ROWS, INS_VECTORS and DEL_VECTORS (0 counts are not kept),
    // then a commit. A failed count keeps nothing and commits nothing.
    // False when counting, storing the counts or the commit failed (each
    // reported): the operation's rows may then not be stored.
    [[nodiscard]] bool CloseOperation(int operation, int experimentId);
    // CloseOperation, unless the operation stored nothing (StoredAnything):
    // then nothing is written or committed and the answer is Empty, for the
    // caller to take the operation out of the history.
    enum class CloseResult { Closed, Empty, Failed };
    [[nodiscard]] CloseResult CloseOperationUnlessEmpty(int operation, int experimentId, bool stepMarkCounts);

    // Takes back an operation that did none of its work (a detection whose
    // every gel failed): what it sent and did not commit is rolled back, the
    // row versions it wrote go (nested ones before those they hang below),
    // the versions it ended are current again, and its journal row goes, in
    // one transaction. The history then reads as if it had never begun, so
    // no step-completed mark or count claims work that was not done. Only
    // for the operation that has just run on this connection: nothing may
    // have built on its rows yet. False when a statement or the commit was
    // refused (reported); the operation then stays as it was committed.
    // With `tell` false a refusal is only logged: the take-back of work
    // whose commit was refused follows a refusal the user was told of.
    [[nodiscard]] bool DiscardOperation(int operation, bool tell = true);

    // Takes back, oldest first and without telling anyone, the operations
    // whose take-back met a refusal of its own
    // (DatabaseManager::AddPendingDiscard); one refused again stays noted
    // with those after it. An operation is taken back only while its journal
    // row is still the one noted (same experiment and type) and was never
    // closed; one whose row is gone, or is another's, is dropped from the
    // list. The manager's take-back listener hears of each operation taken
    // back. Never inside running work (a hold); statements sent and not yet
    // committed outside any work are committed first. True when none stays
    // noted.
    bool DiscardPendingOperations();

    // Whether the operation wrote or ended any row, in any table that keeps
    // row versions; without `stepMarkCounts` the step mark its begin stores
    // (STEP_COMPLETED, written only when the reached step changed) does not
    // count. An operation that stored nothing (its work found nothing to
    // do), or was stopped before it stored more than its step mark, need not
    // stay in the history. True as well when that cannot be read (the
    // failure is not reported): the operation then stays.
    [[nodiscard]] bool StoredAnything(int operation, int experimentId, bool stepMarkCounts);

    // Finishes the operations of the experiment that were cut off before
    // they were closed (the program or the server ended while they ran): an
    // operation whose type is one of `typeNames`, that wrote or ended rows
    // counted by CloseOperation and that has no counts gets them from what
    // its rows show, and a log line names it. One that wrote nothing at all
    // but its step mark is taken back instead, as it would have been had it
    // ended. An operation that waits to be taken back (the database's
    // pending list) is neither: it was refused, not cut off. Returns the ids
    // repaired; a failure is reported and repairs nothing more.
    std::vector<int> RepairInterruptedOperations(int experimentId, const std::vector<std::string>& typeNames);

    // Appends the ids of every operation, or of one experiment's when the id
    // is not 0, in ascending order.
    void ListOperationIds(int experimentId, std::vector<int>& ids);

    // Fills the record from the operation's row; false, with the record
    // unchanged, when there is no such row or reading failed.
    [[nodiscard]] bool LoadOperation(int operation, OperationRecord& record);

    // One line per object info row the operation wrote ("+ ") or ended
    // ("- "), such as "+ (gel:3) NAME: x \n", ordered by experiment, object
    // type descending, written before ended, then row id.
    std::string DescribeOperationChanges(int operation);

    // The counting statement CloseOperation runs as a script, with $1 the
    // operation and $2 the experiment.
    std::string CountStatement() const;

private:
    // Whether the operation wrote or ended rows of the tables CloseOperation
    // does not count; true as well when that cannot be read.
    [[nodiscard]] bool StoredUncountedRows(int operation, bool stepMarkCounts);
    // Runs the counting statement; the counts that are not 0, in row order.
    // False after a reported failure.
    [[nodiscard]] bool CountRows(int operation, int experimentId, std::vector<std::pair<std::string, int>>& counts);
    // Keeps the counts as object info of type "OPERATION"; false when a row
    // was refused (reported).
    [[nodiscard]] bool StoreCounts(int operation, const std::vector<std::pair<std::string, int>>& counts);

    DatabaseManager& db_;
};
