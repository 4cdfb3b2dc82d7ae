#pragma once

class DatabaseManager;

// HistoryRestore: brings one experiment back to the state it had right after
// an earlier operation n, as a new operation "RESTORE_DATA" (r).
//
// For every versioned table (ExperimentHistoryRows) the experiment's current
// rows written after n are ended by r, and its rows that existed right after
// n and have been ended since are written again with valid_from = r, every
// column copied; ending runs first, since the copies would otherwise be ended
// at once. Object info copies keep their nesting: a copied row hangs below the
// copy of its parent, or below its old parent when that is still current.
// Rows of the experiment's matches and superspots, which other experiments
// may reach too, are ended and written again only where this experiment's own
// operations wrote or ended them. The restore records its source as the
// object info "SOURCE_TIMESTAMP" (integer n) of object "OPERATION" r, and
// closes r with its change counts.
//
// Undoing operation n is restoring the state after n - 1; undoing the
// RESTORE_DATA operation itself brings the undone state back.
//
// It needs this connection's lock on the experiment. Every step commits; a
// step that fails is reported through the manager's "Database Error" dialog
// and ends the restore with r left open and the steps before it kept. A
// second restore to the same n then completes it: it ends the copies of the
// first and writes the state after n again. Experiment 0 restores the object
// info outside experiments only and leaves its operation open.
class HistoryRestore {
public:
    explicit HistoryRestore(DatabaseManager& db) : db_(db) {}

    // The RESTORE_DATA operation's id when the restore ran to its end, else
    // 0 (refused for the lock or in history mode, or failed). Operation `n`
    // is the operation whose state comes back.
    int RestoreExperimentState(int experimentId, int operation);

private:
    DatabaseManager& db_;
};
