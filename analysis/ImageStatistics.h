#pragma once

#include "analysis/PixelView.h"

#include <cstdint>
#include <vector>

// Image statistics that bring a loaded gel into its standard form (spots
// bright on a dark background, grey values spread over 16 bits) and that the
// detectors share: cumulative histograms, percentiles and the maximum, and the
// two display-range routines built on them. Percentiles are read from
// 65536-bin histograms; pixels are never sorted.
//
// The loops show their progress through the current ProgressScope. A cancel
// stops the reading loops early (their results then cover part of the image,
// and callers check ProgressShouldContinue); the display-range routines then
// leave the image unchanged, and once they rewrite it they finish.

// GrayHistogram: entry i of `cumulative` is the number of pixels whose
// (scaled, clamped) grey value is at most low + i; there are high - low + 1
// entries.
struct GrayHistogram {
    int low = 0;
    int high = -1;
    std::vector<uint32_t> cumulative;

    int Bins() const { return static_cast<int>(cumulative.size()); }
    uint64_t Total() const { return cumulative.empty() ? 0 : cumulative.back(); }
};

// Fills `histogram` with the cumulative histogram of scale * v (truncated),
// clamped to [low, high], over every pixel of `window`; returns the number of
// pixels. The buffer is reused when it already has the size; bounds with
// high < low, or wider than 0..65535 allows, are cut to 0..65535.
uint64_t CumulativeHistogram(GrayView window, GrayHistogram& histogram, int low, int high, double scale = 1.0);

// Index of the smallest entry whose cumulative count is k or more: 0 when k
// is at most the first count, the last index when k exceeds every count.
int CumulativeRank(const GrayHistogram& histogram, uint64_t k);

// The three percentiles of n pixels, as grey values: low is the rank of
// floor(n * 0.001), high the rank of ceil(n * 0.999), the median the rank of
// floor((n + 1) * 0.5), where a rank is at least 1 (so every percentile is a
// value some pixel has). All 0 for n = 0.
struct Percentiles {
    int low = 0;
    int median = 0;
    int high = 0;
};
Percentiles ComputePercentiles(const GrayHistogram& histogram);

// True when the median lies nearer to the high percentile than to the low
// one: a white gel with dark spots.
inline bool HasBrightBackground(const Percentiles& p)
{
    return (p.high - p.median) < (p.median - p.low);
}

// The largest grey value of the view (0 for an empty one).
uint16_t MaxPixel(GrayView image);

// The multiplier that scales an uncalibrated image to 16 bits: a manual factor
// between 1 and 1000 is used as it is and a larger one as 1000; 0 means
// automatic, 2^(16 - b) for b the bit count of maxPixel raised to at least 8
// (8-bit data x256, 12-bit data x16, 16-bit data x1); below 0, 1 (no scaling).
int DisplayScalingMultiplier(int factor, uint16_t maxPixel);

// What ComputeDisplayRange found and did.
struct DisplayRangeResult {
    Percentiles percentiles;  // after scaling, before inversion
    uint16_t maxPixel = 0;    // after scaling
    int multiplier = 1;       // 1 when the image was not scaled
    bool inverted = false;
};

// Scales an uncalibrated image to 16 bits (when `scale`) by
// DisplayScalingMultiplier, clamping products to 65535, and inverts it to
// M - v when `invert` is set and its background is bright. Percentiles come
// from the central window; M is the image maximum after scaling. An empty
// image is left alone.
DisplayRangeResult ComputeDisplayRange(Image16& image, int factor, bool scale, bool invert);

// The display range of an image: the 0.1 % and 99.9 % percentiles of the
// central window, or, when `invert` is allowed and the background is bright,
// M - 99.9 % and M - 0.1 % after the image has been inverted to M - v.
struct DisplayRange {
    int low = 0;
    int high = 0;
    bool inverted = false;
};
DisplayRange ComputeDisplayRangeAutoInvert(Image16& image, bool invert);
