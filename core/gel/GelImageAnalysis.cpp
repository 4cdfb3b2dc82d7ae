#include "core/gel/GelImageAnalysis.h"
#include "core/base/ServiceSlot.h"

#include "core/base/Image16.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace gelanalysis {

namespace {

ServiceSlot<Services>& Slot()
{
    static ServiceSlot<Services> slot;
    return slot;
}

Services Current()
{
    return Slot().Get();
}

}  // namespace

Services SetServices(Services services)
{
    return Slot().Exchange(std::move(services));
}

void ComputeDisplayRange(Image16& image, int factor, bool scale, bool invert)
{
    if (const auto routine = Current().computeDisplayRange)
        routine(image, factor, scale, invert);
}

DisplayRange ComputeDisplayRangeAutoInvert(Image16& image, bool invert)
{
    const auto routine = Current().computeDisplayRangeAutoInvert;
    if (!routine) {
        // A stand-in range here would differ from the analysis layer's
        // percentiles without anyone noticing; whoever loads gels must
        // register the routine first (the program at start-up, tests their
        // own).
        std::fputs("gel image analysis service not registered: no computeDisplayRangeAutoInvert "
                   "(RegisterGelImageAnalysis at start-up, or a double through gelanalysis::SetServices)\n",
                   stderr);
        std::abort();
    }
    return routine(image, invert);
}

}  // namespace gelanalysis
