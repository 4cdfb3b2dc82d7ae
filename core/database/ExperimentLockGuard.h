#pragma once

class DatabaseManager;

// ExperimentLockGuard: holds this connection's lock on one experiment for the
// life of a piece of work that must not run while another connection works
// on the experiment.
//
// A lock this connection holds already is used as it is and kept afterwards;
// a free lock is taken and released again at the end; a lock of another
// connection, or one another connection takes between the test and the
// taking, leaves Held() false, and the work must not start. Engines without
// sessions (the file database) grant every lock.
class ExperimentLockGuard {
public:
    ExperimentLockGuard(DatabaseManager& db, int experimentId);
    ~ExperimentLockGuard();

    ExperimentLockGuard(const ExperimentLockGuard&) = delete;
    ExperimentLockGuard& operator=(const ExperimentLockGuard&) = delete;

    bool Held() const { return held_; }
    // Held(); when not, the user is told "Another user locks this
    // experiment!" through the core.
    [[nodiscard]] bool HeldOrTellUser() const;

private:
    DatabaseManager& db_;
    int experimentId_;
    bool held_ = false;
    bool takenHere_ = false;
};
