#pragma once

#include <span>
#include <string>
#include <vector>

class MatchVectorArray;

// The regulation classes of a pair match's vectors for the match report's
// pie: each vector that pairs a spot of gel A (the pair's first gel) with a
// spot of gel B falls into the class of its intensity ratio B / A among the
// comparison's ascending class boundaries.

// B / A of the normalized intensities; the largest single-precision number
// when A is 0, so that a spot that is new on gel B counts as most raised.
double MatchIntensityRatio(float intensityA, float intensityB);

// The number of boundaries, taken in ascending order, that are not greater
// than the ratio (the scan stops at the first boundary above it): 0 below
// the first boundary, boundaries.size() at or above the last.
int MatchRatioClass(double ratio, std::span<const double> boundaries);

// Vectors per class, boundaries.size() + 1 classes; a vector that lacks one
// of its two spots counts in none.
std::vector<int> CountMatchRatioClasses(const MatchVectorArray& vectors, std::span<const double> boundaries);

// The pie labels "low-high" of `classCount` classes: "0" as the first lower
// bound, "INF" as the last upper bound, the boundaries with "%.2lf"
// between ("0-0.30", "0.30-3.00", "3.00-INF" for 0.3 and 3).
std::vector<std::string> MatchRatioClassLabels(std::span<const double> boundaries, int classCount);
