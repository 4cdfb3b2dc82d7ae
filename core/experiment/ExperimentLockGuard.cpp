#include "core/experiment/ExperimentLockGuard.h"

#include "core/base/Core.h"
#include "core/database/DatabaseManager.h"

ExperimentLockGuard::ExperimentLockGuard(DatabaseManager& db, int experimentId) : db_(db), experimentId_(experimentId)
{
    // A lock of any connection, this one included, answers "locked"; taking
    // it then succeeds only when it is this connection's own.
    if (!db_.IsExperimentLocked(experimentId_)) {
        takenHere_ = db_.LockExperiment(experimentId_);
        held_ = takenHere_;
    } else {
        held_ = db_.LockExperiment(experimentId_);
    }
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
    if (Core* core = GetCore())
        core->Ask("Another user locks this experiment!", false, false);
    return false;
}
