#include "analysis/ImageStatistics.h"

#include "analysis/Histogram16.h"
#include "analysis/IntensityMap.h"
#include "core/base/SaturatingCast.h"
#include "analysis/Stripes.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// More bins than any 16-bit use needs; wider bounds fall back to 0..65535.
constexpr int64_t kMaxBins = int64_t(1) << 20;

constexpr int kMaxManualFactor = 1000;

Percentiles ScaledPercentiles(Percentiles p, int multiplier)
{
    const auto scale = [multiplier](int v) { return std::min(v * multiplier, 65535); };
    return {scale(p.low), scale(p.median), scale(p.high)};
}

// Histogram, percentiles and maximum that both display-range routines start
// from.
struct ImageSurvey {
    Percentiles percentiles;
    uint16_t maxPixel = 0;
};

ImageSurvey SurveyImage(GrayView image)
{
    GrayHistogram histogram;
    CumulativeHistogram(CentralWindow(image), histogram, 0, 65535);
    return {ComputePercentiles(histogram), MaxPixel(image)};
}

}  // namespace

uint64_t CumulativeHistogram(GrayView window, GrayHistogram& histogram, int low, int high, double scale)
{
    if (high < low || static_cast<int64_t>(high) - low >= kMaxBins) {
        low = 0;
        high = 65535;
    }
    histogram.low = low;
    histogram.high = high;
    histogram.cumulative.assign(static_cast<std::size_t>(static_cast<int64_t>(high) - low + 1), 0u);
    if (window.IsEmpty())
        return 0;

    if (low == 0 && high == 65535 && scale == 1.0) {
        CountGrayValues(window, histogram.cumulative);
    } else {
        // Count the raw values first, then fold the 65536 bins through the
        // scale and the bounds: the rule runs once per grey level, not once
        // per pixel.
        std::vector<uint32_t> raw(kGrayLevels);
        CountGrayValues(window, raw);
        const double s = std::isfinite(scale) ? scale : 1.0;
        for (int v = 0; v < kGrayLevels; ++v) {
            if (raw[static_cast<std::size_t>(v)] == 0)
                continue;
            const int mapped = std::clamp(SaturateTo<int>(s * v), low, high);
            histogram.cumulative[static_cast<std::size_t>(mapped - low)] += raw[static_cast<std::size_t>(v)];
        }
    }
    AccumulateCounts(histogram.cumulative);
    return window.PixelCount();
}

int CumulativeRank(const GrayHistogram& histogram, uint64_t k)
{
    return FindCumulativeRank(histogram.cumulative, k);
}

Percentiles ComputePercentiles(const GrayHistogram& histogram)
{
    const uint64_t n = histogram.Total();
    if (n == 0)
        return {};
    const double count = static_cast<double>(n);
    // A rank below 1 would read the first bin whether or not any pixel has
    // that value: below 1000 pixels the 0.1 % percentile would be 0 and a flat
    // or small image would look bright and be inverted. The smallest rank is 1.
    const auto valueAt = [&](double k) {
        return histogram.low + CumulativeRank(histogram, std::max<uint64_t>(static_cast<uint64_t>(k), 1));
    };
    return {valueAt(std::floor(count * 0.001)), valueAt(std::floor((count + 1) * 0.5)),
            valueAt(std::ceil(count * 0.999))};
}

uint16_t MaxPixel(GrayView image)
{
    uint16_t best = 0;
    if (image.IsEmpty())
        return best;
    // A cancel reaches the caller through ProgressShouldContinue.
    static_cast<void>(ForEachStripe(image.rows, image.columns, [&](int firstRow, int endRow) {
        for (int r = firstRow; r < endRow; ++r) {
            const uint16_t* row = image.RowAt(r);
            for (int c = 0; c < image.columns; ++c)
                best = std::max(best, row[c]);
        }
    }));
    return best;
}

int DisplayScalingMultiplier(int factor, uint16_t maxPixel)
{
    if (factor < 0)
        return 1;
    if (factor > 0)
        return std::min(factor, kMaxManualFactor);
    const int bits = std::max(static_cast<int>(std::bit_width(maxPixel)), 8);
    return 1 << (16 - bits);
}

DisplayRangeResult ComputeDisplayRange(Image16& image, int factor, bool scale, bool invert)
{
    DisplayRangeResult result;
    const MutableGrayView view = MutableViewOf(image);
    if (view.IsEmpty())
        return result;
    const ImageSurvey survey = SurveyImage(view);
    if (!ProgressShouldContinue())  // statistics of part of the image: change nothing
        return result;
    result.percentiles = survey.percentiles;
    result.maxPixel = survey.maxPixel;

    if (scale) {
        result.multiplier = DisplayScalingMultiplier(factor, result.maxPixel);
        if (result.multiplier != 1) {
            MapIntensitiesLinear(view, result.multiplier, 0, 0, 65535);
            result.percentiles = ScaledPercentiles(result.percentiles, result.multiplier);
            result.maxPixel = static_cast<uint16_t>(std::min(result.maxPixel * result.multiplier, 65535));
        }
    }
    if (invert && HasBrightBackground(result.percentiles)) {
        MapIntensitiesLinear(view, -1, result.maxPixel, 0, result.maxPixel);
        result.inverted = true;
    }
    return result;
}

DisplayRange ComputeDisplayRangeAutoInvert(Image16& image, bool invert)
{
    const MutableGrayView view = MutableViewOf(image);
    if (view.IsEmpty())
        return {};
    const ImageSurvey survey = SurveyImage(view);
    if (!ProgressShouldContinue())
        return {};
    const Percentiles& p = survey.percentiles;
    if (invert && HasBrightBackground(p)) {
        const int m = survey.maxPixel;
        MapIntensitiesLinear(view, -1, m, 0, m);
        return {m - p.high, m - p.low, true};
    }
    return {p.low, p.high, false};
}
