/*
 * Derives the experiment's write protection and permitted operations from its own flags, its
 * core's database and its work-flow.
 */
#include "core/Experiment.h"

#include "core/Core.h"
#include "core/DatabaseManager.h"
#include "core/OperationManager.h"

Experiment::Experiment(Core* core) : core_(core), settings_(this)
{
}

Experiment::~Experiment() = default;

DatabaseManager* Experiment::GetDatabase() const
{
    return core_ != nullptr ? core_->Database() : nullptr;
}

bool Experiment::IsReadOnly() const
{
    if (readOnly_)
        return true;
    const DatabaseManager* db = GetDatabase();
    return db != nullptr && db->HistoryOperation() != 0;
}

bool Experiment::IsOperationAllowed(int code) const
{
    if (IsReadOnly())
        return false;
    if (allOperationsAllowed_)
        return true;
    // Step id 0 lies outside 101..111, so without a work-flow just the operations that run in any
    // step remain allowed.
    if (workflow_.StepCount() == 0)
        return OperationManager::IsAllowedInStep(code, 0, !builtFromOthers_);
    return OperationManager::IsAllowedInStep(code, workflow_.GetCurrentStep().id, !builtFromOthers_);
}
