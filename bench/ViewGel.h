#pragma once

// The generated gel that the view benchmarks show: background 800, noise
// 40, saturation 16383 and random spots up to 12,000 high, as a scanner's
// 16-bit gel of that size looks to the views.
#include "core/base/Image16.h"

#include "tests/support/SyntheticGel.h"

#include <cstdint>

namespace bench {

inline Image16 RenderViewGel(int width, int height, int spots, uint64_t seed)
{
    synthgel::GelSpec spec;
    spec.rows = height;
    spec.columns = width;
    spec.background = 800;
    spec.noiseSigma = 40;
    spec.saturation = 16383;
    spec.seed = seed;
    synthgel::SpotRanges ranges;
    ranges.maxAmplitude = 12000;
    spec.spots = synthgel::RandomSpots(spots, spec.rows, spec.columns, seed, ranges);
    return synthgel::Render(spec).image;
}

}  // namespace bench
