#pragma once

#include "core/image/ColourSeparator.h"

#include <cstdint>
#include <vector>

class GelComparison;

// The regulation classes of a gel comparison as the separators of a flat
// colour bar `barWidth` pixels wide: one at 0 with class colour 0 above, one
// per class boundary r(i) at the scale step of r(i) with the colour of the
// class before below and class colour i + 1 above, and one at the right end
// with the last class colour below. Separator k (1 <= k <= boundaries)
// stands for boundary k - 1. A class without a colour shows as unset.
ColourSeparatorList SeparatorsOfComparison(const GelComparison& comparison, int barWidth);

// The class colours a bar's separators give back to the comparison: the
// colour above every separator but the last, in order.
std::vector<int32_t> ClassColoursOfSeparators(const ColourSeparatorList& separators);
