#pragma once

#include "analysis/MatchingInputs.h"
#include "analysis/SpotGrid.h"
#include "analysis/SpotHeap.h"
#include "core/settings/DetectionParameters.h"
#include "core/base/Image16.h"
#include "core/match/MatchVector.h"

#include <cstdint>
#include <limits>

// The primary vector field of a pair match: pairs of spots found by
// comparing the pattern of bright neighbours around each spot, kept only
// when each spot is the other's best partner, then thinned by a filter that
// removes vectors whose displacement disagrees with many others.
//
// A is the match's first gel (gel 0) and B its second (gel 1); every vector
// holds its spot of B first. With s = ScalingFactor and the initial shift
// (dx, dy) in whole pixels, a point p of B is expected near p / s + (dx, dy)
// on A, and a point q of A near s * q - (dx, dy) on B. Only active spots take
// part, and intensities are the normalized ones.

// How different two normalized intensities are: 0 when both are 0,
// 1 000 000 when exactly one is, else (i / j - j / i)^2. Symmetric.
float IntensityDissimilarity(float i, float j);

// A spot as a pattern comparison sees it.
struct PatternPoint {
    float x = 0.0f;
    float y = 0.0f;
    float intensity = 0.0f;
};

// Fills `pattern` (cleared first) with the neighbours of `centre` in its own
// gel's grid: the spots inside the ellipse of half axes (ex, ey) around the
// centre's whole-pixel position whose normalized intensity is above
// `threshold`, keyed by intensity / distance. `centreSpot` (the centre's list
// index, or -1) is left out. The heap's capacity bounds the pattern.
void CollectPattern(const SpotGrid& grid, int32_t centreSpot, const PatternPoint& centre, int32_t ex, int32_t ey,
                    float threshold, SpotHeap& pattern);

// How badly `candidate` (a spot of `grid`'s gel) matches `centre` with its
// neighbour pattern, lower being better: centreWeight x the two spots'
// intensity dissimilarity, plus for each pattern entry p (in heap-array
// order) the smallest d^2 + neighbourWeight x dissimilarity over the spots q
// of `grid` within `radius` of the expected position factor * p + (candidate
// - factor * centre) whose squared distance d^2 is at most the best so far,
// starting from (and capped at) capSquared.
//
// With both weights at least 0 every term is at least 0, so a caller that
// only looks for a score below `stopAt` may let the sum stop once it reaches
// `stopAt`: the result is then a partial sum not below `stopAt`. The default
// never stops.
float PatternScore(const PatternPoint& candidate, const PatternPoint& centre, const SpotGrid& grid,
                   const SpotHeap& pattern, float capSquared, float centreWeight, float neighbourWeight,
                   int32_t radius, float factor, float stopAt = std::numeric_limits<float>::infinity());

// Appends to `vectors` the primary vectors (kind 1) between the spots of B
// and A that choose each other by their patterns and pass both fit quality
// limits. Only the images' sizes are used. Between every 1000 spots of B it
// yields to the current progress scope and stops when that was cancelled;
// the vectors appended until then stay.
void ComputePrimaryVectors(const DetectionParameters& parameters, const Image16& imageB, const Image16& imageA,
                           const MatchSpots& spotsB, const MatchSpots& spotsA, int32_t dx, int32_t dy,
                           MatchVectorArray& vectors);

// The selection filter: removes in place (keeping the order of the rest) the
// vectors whose displacement conflicts with those of more other vectors than
// their partner in conflict does; a conflict is a displacement difference
// beyond the absolute tolerance plus the relative tolerances times the
// vectors' distance. Hand vectors (kind 2) always stay and win every
// conflict. Nothing happens when all three tolerances are 0. Vectors with a
// missing spot or a position that is not a number conflict with nothing.
void FilterPrimaryVectors(const DetectionParameters& parameters, MatchVectorArray& vectors, int32_t dx, int32_t dy);
