#pragma once

#include "core/spot/DetailedSpot.h"
#include "core/base/Image16.h"

#include "tests/support/SyntheticGel.h"

#include <cstdint>
#include <vector>

// Generated gels for the spot detector's tests and benchmarks, prepared the
// way detection sources are (a circular median filter), and the comparison
// of detected spots with the truth. Plain code: the benchmarks compile it
// too.
namespace detectiongels {

// The median over the disc of the radius (offsets with dx^2 + dy^2 <= r (r
// + 1)) of every pixel at least `radius` from the edges; the frame keeps its
// source values. Same size as the source.
Image16 MedianFiltered(const Image16& source, int radius);

// A gel of isolated round spots on a jittered grid: `rows` x `columns`,
// background 2000, noise sigma 20, spots with sigma 4..10 and amplitude
// 600..20000, at least 40 pixels apart and from the edges; median filtered
// with radius 3. The grid has `gridRows` x `gridColumns` spots.
synthgel::Gel IsolatedSpotGel(int rows, int columns, int gridRows, int gridColumns, uint64_t seed);

// A gel of `count` spots of mixed sizes placed at random (overlaps allowed),
// background 1500 with a slope, noise sigma `noise`, median filtered with
// radius 3.
synthgel::Gel CrowdedGel(int rows, int columns, int count, double noise, uint64_t seed,
                         double donutFraction = 0.0);

// Matching of the active spots with the true spots, greedy by distance:
// each true spot and each found spot is matched once, within `maxDistance`
// pixels.
struct MatchFigures {
    int truths = 0;      // true spots counted
    int found = 0;       // active spots counted
    int matched = 0;     // pairs
    double Recall() const { return truths ? double(matched) / truths : 1.0; }
    double Precision() const { return found ? double(matched) / found : 1.0; }
};
// Only true spots with amplitude >= minAmplitude count towards recall; a
// found spot counts towards precision unless it matches a true spot below
// that amplitude.
MatchFigures MatchToTruth(const DetailedSpotList& spots, const std::vector<synthgel::Spot>& truth,
                          double maxDistance, double minAmplitude);

// For each true spot, the index of the nearest active spot within
// maxDistance, or -1.
std::vector<int> NearestActiveSpots(const DetailedSpotList& spots, const std::vector<synthgel::Spot>& truth,
                                    double maxDistance);

}  // namespace detectiongels
