#include "core/operation/OperationManager.h"

#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/gel/ModelOperations.h"
#include "core/journal/OperationScope.h"

namespace {

// The operations the model objects start on themselves, registered while the
// program starts: the objects lie below the manager and reach it through
// this slot (core/gel/ModelOperations.h).
const bool kModelOperationsRegistered = [] {
    modeloperations::SetOperations({&OperationManager::CreateGroup, &OperationManager::AddGels,
                                    &OperationManager::SetCropPolygon, &OperationManager::ManualPairmatch,
                                    &OperationManager::ManualMultimatch});
    return true;
}();

}  // namespace

// Named in the core's link options, so that every program that links the core
// keeps this file and with it the registration above.
extern "C" {
extern const bool tq_operation_manager_linked;
const bool tq_operation_manager_linked = kModelOperationsRegistered;
}

const char* OperationManager::GetOperationName(int code)
{
    return OperationCodeName(code);
}

bool OperationManager::IsAllowedInStep(int code, int stepId, bool standard)
{
    return IsOperationCodeAllowedInStep(code, stepId, standard);
}

bool OperationManager::RunOperation(Experiment& experiment, int code, const std::function<bool(int operation)>& work)
{
    // The scope's destructor closes the operation when `work` throws.
    OperationScope scope(experiment);
    if (!scope.Begin(code))
        return false;
    const bool done = work(scope.OperationId());
    // Work that failed keeps what it committed on its way (whole gels,
    // whole matches) but not what it sent after that: the close would commit
    // half a step.
    if (!done) {
        if (DatabaseManager* db = experiment.GetOpenDatabase())
            static_cast<void>(db->Rollback());  // the work fails either way
    }
    // A refused close (its commit) loses the operation's rows: not done.
    const bool closed = scope.End();
    return done && closed;
}

int OperationManager::RunOperationForId(Experiment& experiment, int code,
                                        const std::function<bool(int operation)>& work)
{
    int id = -1;
    const bool done = RunOperation(experiment, code, [&](int operation) {
        id = operation;
        return work(operation);
    });
    return done ? id : -1;
}

bool OperationManager::ForEachGel(Experiment& experiment, int code, const std::vector<Gel*>& gels,
                                  const std::function<void(int operation, Gel& gel)>& work)
{
    if (gels.empty())
        return true;
    return RunOperation(experiment, code, [&](int operation) {
        for (Gel* gel : gels)
            work(operation, *gel);
        return true;
    });
}
