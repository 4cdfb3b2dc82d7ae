#include "core/database/ExperimentLockGuard.h"

#include "core/base/CoreServices.h"
#include "core/database/DatabaseManager.h"

ExperimentLockGuard::ExperimentLockGuard(DatabaseManager& db, int experimentId) : db_(db), experimentId_(experimentId)
{
    if (db_.IsExperimentLocked(experimentId_)) {
        // Held only when the lock turns out to be this connection's after
        // all (an engine that counts its own lock); never released here.
        held_ = db_.LockExperiment(experimentId_);
        return;
    }
    // A lock this connection held before stays when the work is done; one
    // lost to another connection between the test and the taking leaves the
    // guard without it.
    const bool heldBefore = db_.HoldsExperimentLock(experimentId_);
    held_ = db_.LockExperiment(experimentId_);
    takenHere_ = held_ && !heldBefore;
}

ExperimentLockGuard::~ExperimentLockGuard()
{
    if (takenHere_)
        db_.UnlockExperiment(experimentId_);
}

bool ExperimentLockGuard::HeldOrTellUser() const
{
    if (held_)
        return true;
    if (CoreServices* core = GetCoreServices())
        core->Ask("Another user locks this experiment!", false, false);
    return false;
}
