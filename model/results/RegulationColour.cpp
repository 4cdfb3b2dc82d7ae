/*
 * Hands out three fixed colours in rotation, driven by one atomic counter, so concurrent callers
 * each take their own step.
 */
#include "model/results/RegulationColour.h"

#include <array>
#include <atomic>

namespace {

constexpr std::array<RgbColour, 3> kRegulationColours = {{
    {2, 176, 202},
    {178, 4, 94},
    {238, 140, 0},
}};

std::atomic<unsigned> regulationCounter{0};

}  // namespace

RgbColour NextRegulationColour()
{
    return kRegulationColours[regulationCounter.fetch_add(1) % kRegulationColours.size()];
}
