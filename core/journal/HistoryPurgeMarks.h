#pragma once

#include <string>
#include <vector>

class DatabaseManager;

// HistoryPurgeMarks: which earlier states a history purge has taken away.
//
// Purging before operation n deletes the row versions that operations up to
// n - 1 ended, so the state before operation m (after m - 1) stays whole
// only for m >= n: an older state would come back with some of its rows
// missing (a work-flow step mark among them). Before a purge deletes
// anything it journals itself as an operation "PURGE_HISTORY" (for the
// experiment it purges, or for none when it purges the whole database) with
// the object info "PURGED_BEFORE" (integer n) of object "OPERATION", and one
// "PURGE_KEPT" (integer experiment id) per experiment whose history it kept.
// The marks are read whatever their valid_to says: no undo brings purged
// rows back, so a mark an undo of the global objects ended still holds.
//
// A thin view over the manager: make one where needed; it reads the marks
// once, when it is made.
class HistoryPurgeMarks {
public:
    explicit HistoryPurgeMarks(DatabaseManager& db);

    // Journals a purge before `before` of experiment `experimentId` (0: of
    // the whole database, keeping `kept`) and commits. False when it could
    // not be stored (reported); the purge must not run then, since nothing
    // would tell its holes from whole states.
    [[nodiscard]] static bool Record(DatabaseManager& db, int experimentId, int before, const std::vector<int>& kept);

    // False when the marks could not be read (reported): every earlier state
    // then counts as purged.
    bool Read() const { return read_; }

    // The oldest operation m whose state before it is whole for the
    // experiment (0: the rows outside experiments, which every purge may
    // have touched); 0 when nothing was purged.
    int OldestWholeState(int experimentId) const;
    // Whether the state before `operation` is whole for the experiment.
    bool StateBeforeIsWhole(int operation, int experimentId) const
    {
        return operation >= OldestWholeState(experimentId);
    }

private:
    struct Mark {
        int operation = 0;
        int experimentId = 0;  // 0: the whole database
        int before = 0;
        std::vector<int> kept;
    };
    std::vector<Mark> marks_;
    bool read_ = false;
};

// What the user is told of an earlier state that a purge took away: the
// state before `operation`.
std::string PurgedStateText(int operation);
