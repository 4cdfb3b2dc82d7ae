#include "core/BatchRoutines.h"

#include "core/OperationManager.h"
#include "core/ServiceSlot.h"

#include <utility>

namespace {

ServiceSlot<BatchRoutines>& Slot()
{
    static ServiceSlot<BatchRoutines> slot;
    static const bool filled = (slot.Exchange(BuiltInBatchRoutines()), true);
    (void)filled;
    return slot;
}

}  // namespace

BatchRoutines BuiltInBatchRoutines()
{
    // Matching, multi-matching, normalization and the match matrix are not
    // operations of the core yet; each fills its entry here when it joins
    // OperationManager.
    BatchRoutines routines;
    routines.detectSpots = &OperationManager::DetectSpots;
    routines.deleteSpots = &OperationManager::DeleteSpots;
    return routines;
}

BatchRoutines SetBatchRoutines(BatchRoutines routines)
{
    return Slot().Exchange(std::move(routines));
}

BatchRoutines GetBatchRoutines()
{
    return Slot().Get();
}
