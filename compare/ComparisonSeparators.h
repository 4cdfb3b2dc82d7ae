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

// The comparison's side of the bar's edits, separator k standing for
// boundary k - 1: a boundary inserted before k - 1 (or set at k - 1) at the
// scale value of separator k's position, or boundary k - 1 removed. False,
// and nothing changed, when k stands for no boundary.
bool InsertComparisonBoundary(GelComparison& comparison, const ColourSeparatorList& separators, int k,
                              int barWidth);
bool MoveComparisonBoundary(GelComparison& comparison, const ColourSeparatorList& separators, int k, int barWidth);
bool RemoveComparisonBoundary(GelComparison& comparison, int k);
