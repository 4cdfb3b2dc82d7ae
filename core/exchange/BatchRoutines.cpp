/*
 * Keeps one process-wide table of batch operations, filled with the core's own on first access and
 * replaced whole after that.
 */
#include "core/exchange/BatchRoutines.h"

#include "core/operation/OperationManager.h"
#include "core/base/ServiceSlot.h"

#include <utility>

namespace {

ServiceSlot<BatchRoutines>& Slot()
{
    static ServiceSlot<BatchRoutines> slot;
    // Runs once, at the first call, so the built-ins never overwrite a table installed later.
    static const bool filled = (slot.Exchange(BuiltInBatchRoutines()), true);
    (void)filled;
    return slot;
}

}  // namespace

BatchRoutines BuiltInBatchRoutines()
{
    // exportResultsTable stays empty here; calling it unfilled would throw std::bad_function_call.
    BatchRoutines routines;
    routines.detectSpots = &OperationManager::DetectSpots;
    routines.pairmatchGels = &OperationManager::PairmatchGels;
    routines.multimatchSpots = &OperationManager::MultimatchSpots;
    routines.normalizeSpots = &OperationManager::NormalizeSpots;
    routines.clearMatrix = &OperationManager::ClearMatrix;
    routines.deleteSpots = &OperationManager::DeleteSpots;
    return routines;
}

BatchRoutines SetBatchRoutines(BatchRoutines routines)
{
    // Replaces every entry: to add one, start from GetBatchRoutines() or the others are lost.
    return Slot().Exchange(std::move(routines));
}

BatchRoutines GetBatchRoutines()
{
    return Slot().Get();
}
