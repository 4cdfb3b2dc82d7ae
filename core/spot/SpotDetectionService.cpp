/*
 * Forwards the core's detection calls to routines kept in one process-wide slot, with a fixed
 * outcome for a missing routine.
 */
#include "core/spot/SpotDetectionService.h"

#include "core/base/ServiceSlot.h"

#include <utility>

namespace spotdetection {

namespace {

ServiceSlot<Services>& Slot()
{
    static ServiceSlot<Services> slot;
    return slot;
}

}  // namespace

Services SetServices(Services services)
{
    return Slot().Exchange(std::move(services));
}

bool DetectSpotsOnGels(int operation, Gel& gel)
{
    // The local is a copy of the routine, so it stays alive through the call even if the services
    // are exchanged meanwhile.
    const auto routine = Slot().Get().detectSpotsOnGels;
    return !routine || routine(operation, gel);
}

bool RenormalizeSpots(int operation, Gel& gel)
{
    const auto routine = Slot().Get().renormalizeSpots;
    return routine ? routine(operation, gel) : false;
}

void AnnounceNextGel(Gel* next)
{
    if (const auto routine = Slot().Get().announceNextGel)
        routine(next);
}

void EndDetectionRun()
{
    if (const auto routine = Slot().Get().endDetectionRun)
        routine();
}

}  // namespace spotdetection
