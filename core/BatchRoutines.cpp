#include "core/BatchRoutines.h"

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
    // Detection, matching, multi-matching, normalization, the match matrix
    // and spot deletion are not operations of the core yet; each fills its
    // entry here when it joins OperationManager.
    return {};
}

BatchRoutines SetBatchRoutines(BatchRoutines routines)
{
    return Slot().Exchange(std::move(routines));
}

BatchRoutines GetBatchRoutines()
{
    return Slot().Get();
}
