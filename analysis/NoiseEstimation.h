#pragma once

#include "analysis/Histogram16.h"
#include "analysis/PixelView.h"
#include "analysis/IntensityCalibration.h"
#include "analysis/Stripes.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <span>
#include <vector>

// Noise estimation: the standard deviation of the pixel noise of a gel, from
// the median absolute difference of neighbouring pixels in the central part of
// the image (borders, labels and empty margins do not count). For Gaussian
// white noise of deviation sigma the median |difference| is 0.67449 * sqrt(2)
// * sigma. Results are in grey levels for an uncalibrated image and in
// intensity units of the calibration otherwise. The loops show progress
// through the current ProgressScope; after a cancel they stop early and the
// estimate covers part of the window only (callers check
// ProgressShouldContinue).

inline constexpr double kNoiseMedianDivisor = 0.67449 * std::numbers::sqrt2;  // about 0.9538729

// The pixels whose right and lower neighbours are compared: rows h/4 up to
// 3h/4 - 1 and columns w/4 up to 3w/4 - 1 (exclusive), returned together with
// the one row and column of neighbours after them, so the region has one row
// and one column more than the window. Images with fewer than 3 rows or
// columns give an empty window.
GrayView NoiseRegion(GrayView image);

// Pixels of the window inside a region (its last row and column are only
// neighbours); half the number of differences.
inline uint64_t NoiseWindowPixels(GrayView region)
{
    if (region.IsEmpty() || region.rows < 2 || region.columns < 2)
        return 0;
    return static_cast<uint64_t>(region.rows - 1) * static_cast<uint64_t>(region.columns - 1);
}

// ---- per-pixel-pair rules: the histogram bin of one neighbour difference

// |p - q| in grey levels.
struct GrayDifferenceRule {
    int operator()(uint16_t p, uint16_t q) const { return std::abs(int(p) - int(q)); }
};

// |I(p) - I(q)| on a 65536-bin grid from `lower` in steps of `width` (> 0),
// clamped to the first and last bin.
class IntensityDifferenceRule {
public:
    IntensityDifferenceRule(const double* table, double lower, double width)
        : table_(table), lower_(lower), perBin_(1.0 / width) {}
    int operator()(uint16_t p, uint16_t q) const
    {
        // Multiplying by the reciprocal instead of dividing may put a
        // difference within 1e-16 of a bin edge into the neighbour bin; the
        // second pass's bins are 1/65535 of the first's, so it cannot matter.
        double bin = (std::fabs(table_[p] - table_[q]) - lower_) * perBin_;
        bin = bin > 0.0 ? bin : 0.0;  // NaN too
        bin = bin < 65535.0 ? bin : 65535.0;
        return static_cast<int>(bin);
    }

private:
    const double* table_;  // intensity of each grey value
    double lower_;
    double perBin_;
};

// The grey-equivalent of |I(p) - I(q)| under an exponential law with exponent
// factor b > 0, where differences become additive:
// floor((p + q) / 2) + T[|p - q|], T[k] = floor(ln(k b) / b + 0.5), clamped to
// [Offset(), 65535] and shifted to bin 0 at Offset().
class LogDifferenceRule {
public:
    explicit LogDifferenceRule(double b);
    // floor(ln(b) / b): the grey-equivalent of bin 0 (0 for b >= 1).
    int Offset() const { return offset_; }
    int Bins() const { return 65536 - offset_; }
    int operator()(uint16_t p, uint16_t q) const
    {
        int e = (int(p) + int(q)) / 2 + offsets_[static_cast<std::size_t>(std::abs(int(p) - int(q)))];
        e = e < offset_ ? offset_ : (e > 65535 ? 65535 : e);
        return e - offset_;
    }
    // Largest -Offset() the rule accepts: below b of about 1.2e-5 the
    // histogram would pass 1M extra bins (and the law is all but linear).
    static constexpr int kMaxNegativeOffset = 1 << 20;
    static bool Usable(double b);

private:
    int offset_ = 0;
    std::vector<int> offsets_;  // T: 65536 entries, T[0] the smallest int
};

// ---- the loop

// Adds the bins of the right and the lower difference of every window pixel of
// the region (see NoiseRegion) to `histogram`, whose size must cover every bin
// the rule returns. Returns the number of window pixels.
template <class Rule>
uint64_t AccumulateNeighbourDifferences(GrayView region, const Rule& rule, std::span<uint32_t> histogram)
{
    const uint64_t pixels = NoiseWindowPixels(region);
    if (pixels == 0)
        return 0;
    const int windowRows = region.rows - 1;
    const int windowColumns = region.columns - 1;
    // A cancel reaches the caller through ProgressShouldContinue.
    static_cast<void>(ForEachStripe(windowRows, windowColumns, [&](int firstRow, int endRow) {
        for (int r = firstRow; r < endRow; ++r) {
            const uint16_t* row = region.RowAt(r);
            const uint16_t* below = region.RowAt(r + 1);
            for (int c = 0; c < windowColumns; ++c) {
                ++histogram[static_cast<std::size_t>(rule(row[c], row[c + 1]))];
                ++histogram[static_cast<std::size_t>(rule(row[c], below[c]))];
            }
        }
    }));
    return pixels;
}

// ---- the estimators

// Grey-level noise of an uncalibrated image. The median difference is taken as
// at least 5, so heavily quantised or flat images give at least 5 / 0.9538729,
// about 5.2418; so does an image too small to have a window.
double EstimateNoiseLevel(GrayView image);
double EstimateNoiseLevel(const Image16& image);

// Noise in intensity units by two histogram passes over |I(p) - I(q)|: the
// first over [0, range of the table], the second inside the median's bin of
// the first. No floor. Meant for the quadratic law; works for any law.
double EstimateNoiseLevelQuadratic(const Image16& image, const IntensityCalibration& calibration);

// Noise in intensity units for the exponential law, from the median of the
// grey-equivalents of LogDifferenceRule. A law the logarithmic form cannot
// serve (b <= 0, a <= 0 or b below about 1.2e-5) is measured by the two-pass
// estimator instead.
double EstimateNoiseLevelExponential(const Image16& image, const IntensityCalibration& calibration);

// The estimator that fits the calibration's law (null: uncalibrated).
double EstimateNoise(const Image16& image, const IntensityCalibration* calibration);
