/*
 * Forwards match and warp computations to routines installed in one shared slot. SetServices swaps
 * the whole set, and each call looks up its routine anew, so a swap takes effect from the next
 * call.
 */
#include "core/match/MatchAnalysis.h"

#include "core/gel/Gel.h"
#include "core/match/PairMatch.h"
#include "core/base/ProgressScope.h"
#include "core/base/ServiceSlot.h"

#include <utility>

namespace matchanalysis {

namespace {

// Being local, the slot is constructed on first use, whatever the order of static initialisation.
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

bool ComputePairMatch(CoreServices* core, int operation, PairMatch& match, bool allVectors, bool meshesOnly)
{
    // A copy of the function, so it outlives a swap made while it runs.
    if (const auto routine = Slot().Get().computePairMatch)
        return routine(core, operation, match, allVectors, meshesOnly);
    if (!ProgressShouldContinue())
        return false;
    if (operation != 0 && match.Gel0()->DatabaseId() != 0 && match.Gel1()->DatabaseId() != 0)
        return match.Save(operation);
    match.RecountVectors(-1);
    return true;
}

void ComputeWarpForMatch(CoreServices* core, PairMatch& match, Gel& warpedGel)
{
    if (const auto routine = Slot().Get().computeWarpForMatch)
        routine(core, match, warpedGel);
}

void ComputeMirroredWarpForMatch(CoreServices* core, PairMatch& match, Gel& warpedGel)
{
    if (const auto routine = Slot().Get().computeMirroredWarpForMatch)
        routine(core, match, warpedGel);
}

}  // namespace matchanalysis
