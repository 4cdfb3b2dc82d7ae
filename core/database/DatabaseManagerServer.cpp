/*
 * Tests, takes, releases and carries over the experiment lock. The tests and LockExperiment start
 * from ReadLockHolder, and only a holder other than this session leads on to ProbeSession. What
 * they read is a snapshot, so the WHERE clause of the UPDATE that follows checks it again. Methods
 * that change a lock commit it themselves, except ReleaseLocksOfOwnSessionId, which leaves the
 * commit to its caller.
 */
#include "core/database/DatabaseManagerServer.h"

bool DatabaseManagerServer::ReadLockHolder(int experimentId, std::string& holder, bool& held)
{
    holder.clear();
    held = false;
    bool ok = OpenQuery("SELECT process_id FROM tqt_experiments WHERE id = ?", {SqlParam::Int(experimentId)});
    if (ok) {
        switch (Fetch()) {
        case FetchResult::Row: {
            bool isNull = false;
            ok = ReadText(1, holder, &isNull);
            // Oracle reads an empty text as NULL; so does this test.
            held = ok && !isNull && !holder.empty();
            break;
        }
        case FetchResult::End: break;
        case FetchResult::Error: ok = false; break;
        }
    }
    // Reached on every path, after a failed open or fetch too, so no query stays open when the
    // caller goes on to its UPDATE.
    CloseQuery();
    return ok;
}

bool DatabaseManagerServer::IsExperimentLocked(int experimentId)
{
    std::string holder;
    bool held = false;
    if (!ReadLockHolder(experimentId, holder, held)) {
        ReportError("", true);
        return true;
    }
    // `held` implies a non-empty holder, so an own id that is still empty never matches here and
    // the holder is probed.
    if (!held || holder == OwnSessionText())
        return false;
    switch (ProbeSession(holder)) {
    case Liveness::Alive: return true;
    case Liveness::Gone: return false;
    case Liveness::Failed: break;
    }
    ReportError("", true);
    return true;
}

bool DatabaseManagerServer::HoldsExperimentLock(int experimentId)
{
    const std::string own = OwnSessionText();
    std::string holder;
    bool held = false;
    return !own.empty() && ReadLockHolder(experimentId, holder, held) && held && holder == own;
}

bool DatabaseManagerServer::LockExperiment(int experimentId)
{
    const std::string own = OwnSessionText();
    if (own.empty())
        return false;
    std::string holder;
    bool held = false;
    // An experiment id without a row reads as not held; the UPDATE below then changes nothing and
    // the answer is false.
    if (!ReadLockHolder(experimentId, holder, held)) {
        ReportError("", true);
        return false;
    }
    bool ok;
    if (!held || holder == own) {
        // The second condition lets a session take a lock it already has, so repeating the call
        // succeeds.
        ok = ExecuteBound("UPDATE tqt_experiments SET process_id = ? WHERE id = ? AND (process_id IS NULL OR "
                          "process_id = ?)",
                          {SessionParam(own), SqlParam::Int(experimentId), SessionParam(own)});
    } else {
        switch (ProbeSession(holder)) {
        case Liveness::Alive: return false;
        case Liveness::Failed: ReportError("", true); return false;
        case Liveness::Gone: break;
        }
        // The stale id is replaced only while it is still there.
        ok = ExecuteBound("UPDATE tqt_experiments SET process_id = ? WHERE id = ? AND process_id = ?",
                          {SessionParam(own), SqlParam::Int(experimentId), SessionParam(holder)});
    }
    if (!ok) {
        ReportError("", true);
        return false;
    }
    // Read before Commit, while the UPDATE is still the last statement. Commit runs even when no
    // row changed, which ends the transaction.
    const bool taken = ChangedRowCount() == 1;
    // A refused commit did not take the lock.
    return Commit() && taken;
}

void DatabaseManagerServer::UnlockExperiment(int experimentId)
{
    const std::string own = OwnSessionText();
    if (!own.empty() && !ExecuteBound("UPDATE tqt_experiments SET process_id = NULL WHERE id = ? AND process_id = ?",
                                      {SqlParam::Int(experimentId), SessionParam(own)}))
        ReportError("", true);
    // Reported; a lock left behind is taken over once its session is gone.
    (void)Commit();
}

bool DatabaseManagerServer::ReleaseLocksOfOwnSessionId()
{
    return ExecuteBound("UPDATE tqt_experiments SET process_id = NULL WHERE process_id = ?",
                        {SessionParam(OwnSessionText())});
}

bool DatabaseManagerServer::RestoreSession()
{
    // Must be read before RegisterSession, which can replace the id that the old locks carry.
    const std::string old = OwnSessionText();
    if (RegisterSession() != 0)
        return false;
    if (old.empty() || old == OwnSessionText())
        return true;
    // The row count is not checked: having no lock to move is a success too. HoldsExperimentLock
    // tells whether a particular lock came along.
    if (ExecuteBound("UPDATE tqt_experiments SET process_id = ? WHERE process_id = ?",
                     {SessionParam(OwnSessionText()), SessionParam(old)}) &&
        CommitTransaction())
        return true;
    ReportError("", true);
    return false;
}
