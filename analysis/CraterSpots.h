#pragma once

#include "analysis/DerivedDetectionParameters.h"
#include "analysis/PixelView.h"
#include "analysis/SpotQuantification.h"
#include "analysis/SpotSeeds.h"

#include "core/spot/DetailedSpot.h"
#include "core/settings/DetectionParameters.h"
#include "core/base/Image16.h"

#include <cstdint>
#include <span>
#include <vector>

// Crater spots: very intense spots that saturated the scanner or the stain
// and show a lighter centre, a crater inside a bright rim. Crater spots are
// seeded at local minima inside bright areas; here each gets its area, the
// region flooded from its dark centre up to the top of its rim, with its
// outline, levels, intensity and centre, all in grey values; the crater
// limits decide whether it stays, and an accepted crater deactivates the
// ordinary spots whose seeds it covers (their rim fragments).

// One entry of the shared flood: a crater (index into the crater table), a
// pixel, its value, the value of the pixel it was reached from, and its
// squared distance from the crater's seed.
struct FloodEntry {
    int32_t crater = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint16_t value = 0;
    uint16_t previous = 0;
    int32_t distance2 = 0;
};

// A binary min-heap of flood entries: lower values first, at equal values
// the entry nearer to its own crater's seed.
class FloodQueue {
public:
    bool IsEmpty() const { return entries_.empty(); }
    std::size_t Size() const { return entries_.size(); }
    void Push(const FloodEntry& entry);
    // Removes and returns the top entry; the queue must not be empty.
    FloodEntry Pop();

private:
    void SiftDown(std::size_t index);
    std::vector<FloodEntry> entries_;
};

// True when a comes before b in the flood.
bool CompareFloodEntries(const FloodEntry& a, const FloodEntry& b);

// The crater limits: ring minimum below CrtrBrdrLmt (rim too low) and ring
// contrast above CrtrBrdrCntrLmt (rim too uneven) give kLowBorderContrast,
// depth below CrtrCntrLmt gives kLowContrast.
void ApplyCraterLimits(const DerivedDetectionParameters& derived, DetailedSpot& spot);

// Deactivates (kUnderCrater) every ordinary spot whose label cell lies under
// one of the crater's pixels; `spotOfCell` maps label references to spots.
void DeactivateSpotsUnderCrater(const DetailedSpot& crater, const SpotLabelImage& labels,
                                std::span<DetailedSpot* const> spotOfCell);

// The whole stage over the active spots with kCrater. All craters flood
// together in rising value order along paths that never descend, within 60
// pixels of their seeds, so each pixel goes to the crater that reaches it
// first (`visited` is one byte per source pixel, the stage's only raster).
void QuantifyCraterSpots(const DerivedDetectionParameters& derived, DetailedSpotList& spots, const Image16& source,
                         const SpotLabelImage& labels, std::span<DetailedSpot* const> spotOfCell);
