#pragma once

#include "core/database/DatabaseManager.h"

#include <string>

// DatabaseManagerServer: what the SQL Server and Oracle engines share, the
// experiment lock kept in the `process_id` column of `tqt_experiments`.
//
// The column holds the id of the server session that has the experiment open
// for writing, NULL when none. A lock whose session has ended is stale and
// counts as free; whether a session still exists is the engine's question
// (ProbeSession). A lock is taken by one conditional UPDATE that changes the
// row only while the column still holds what the lock test saw (NULL, this
// session's id, or the stale id), so of two sessions that race for the same
// experiment exactly one sees its row count become 1.
//
// Session ids only ever reach SQL as bound parameters.
class DatabaseManagerServer : public DatabaseManager {
public:
    // Whether another live session holds the lock (this session's own lock
    // does not count). A failed test is reported and answers locked, so that
    // the caller offers to open the experiment read-only.
    bool IsExperimentLocked(int experimentId) override;
    // Whether `process_id` holds this session's id; false after a failure
    // (not reported).
    bool HoldsExperimentLock(int experimentId) override;
    // Takes the lock and commits at once, so that other sessions see it;
    // false when a live session holds it or it was taken meanwhile.
    [[nodiscard]] bool LockExperiment(int experimentId) override;
    // Releases this session's lock (never another session's) and commits.
    void UnlockExperiment(int experimentId) override;

protected:
    explicit DatabaseManagerServer(const Services& services) : DatabaseManager(services) {}

    // A new connection is a new session: the locks of the old one carry an
    // id the server no longer knows (they would count as stale) and move to
    // the new id, those another session took meanwhile excepted.
    [[nodiscard]] bool RestoreSession() override;

    enum class Liveness { Alive, Gone, Failed };

    // This connection's session id as text; empty before RegisterSession.
    virtual std::string OwnSessionText() const = 0;
    // A session id read from `process_id`, as the parameter that compares
    // with the column.
    virtual SqlParam SessionParam(const std::string& session) const = 0;
    // Whether the session of that id still exists; Failed after a failure
    // whose errors were collected.
    virtual Liveness ProbeSession(const std::string& session) = 0;

    // Ends the locks left under this session's id by an earlier session that
    // had the same id. False after a failure (not reported).
    [[nodiscard]] bool ReleaseLocksOfOwnSessionId();

private:
    // The session id in `process_id` of the experiment; `held` false for
    // NULL or no row. False after a failure (not reported).
    [[nodiscard]] bool ReadLockHolder(int experimentId, std::string& holder, bool& held);
};
