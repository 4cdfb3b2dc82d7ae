#include "analysis/NoiseEstimation.h"

#include "core/base/SaturatingCast.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kPlainMedianFloor = 5;

// Median bin of the rule's differences over the region.
template <class Rule>
int MedianBin(GrayView region, const Rule& rule, std::vector<uint32_t>& histogram)
{
    std::fill(histogram.begin(), histogram.end(), 0u);
    const uint64_t pixels = AccumulateNeighbourDifferences(region, rule, histogram);
    AccumulateCounts(histogram);
    // Two differences per pixel, so rank N of the 2N is their median.
    return FindCumulativeRank(histogram, pixels);
}

double PlainNoise(GrayView region)
{
    std::vector<uint32_t> histogram(kGrayLevels);
    const int median = std::max(MedianBin(region, GrayDifferenceRule{}, histogram), kPlainMedianFloor);
    return median / kNoiseMedianDivisor;
}

// Two passes over |I(p) - I(q)|: the first on 65536 bins over all possible
// differences, the second on 65536 bins inside the first one's median bin.
double TwoPassNoise(GrayView region, const double* table)
{
    const auto [lowest, highest] = std::minmax_element(table, table + kGrayLevels);
    double lower = 0.0;
    double upper = *highest - *lowest;
    if (!std::isfinite(upper))  // a law that overflows doubles: no intensity scale to work in
        return PlainNoise(region);
    std::vector<uint32_t> histogram(kGrayLevels);
    for (int pass = 0; pass < 2; ++pass) {
        const double width = (upper - lower) / (kGrayLevels - 1);
        if (!(width > 0.0))  // a flat law, or a bin too narrow to split further
            break;
        const int median = MedianBin(region, IntensityDifferenceRule{table, lower, width}, histogram);
        lower += median * width;
        upper = lower + width;
    }
    return lower / kNoiseMedianDivisor;
}

}  // namespace

GrayView NoiseRegion(GrayView image)
{
    // The central window's last row and column are the neighbours of the
    // noise window's last pixels.
    return CentralWindow(image);
}

bool LogDifferenceRule::Usable(double b)
{
    return std::isfinite(b) && b > 0.0 && std::floor(std::log(b) / b) >= -kMaxNegativeOffset;
}

LogDifferenceRule::LogDifferenceRule(double b) : offsets_(kGrayLevels)
{
    if (!Usable(b))
        b = 1.0;  // callers check Usable; this only keeps the rule defined
    offset_ = SaturateTo<int>(std::floor(std::log(b) / b));
    // ln k + ln b rather than ln(k b), which overflows for a huge b; the bound
    // keeps (p + q) / 2 + T[k] inside int.
    constexpr long double kBound = 1 << 30;
    offsets_[0] = std::numeric_limits<int>::min();
    for (int k = 1; k < kGrayLevels; ++k) {
        const long double t = std::floor((std::log(static_cast<long double>(k)) + std::log(static_cast<long double>(b))) / b + 0.5L);
        offsets_[static_cast<std::size_t>(k)] = static_cast<int>(std::clamp(t, -kBound, kBound));
    }
}

double EstimateNoiseLevel(GrayView image)
{
    return PlainNoise(NoiseRegion(image));
}

double EstimateNoiseLevel(const Image16& image)
{
    return EstimateNoiseLevel(ViewOf(image));
}

double EstimateNoiseLevelQuadratic(const Image16& image, const IntensityCalibration& calibration)
{
    const double* table = calibration.Table();
    if (!table)
        return EstimateNoiseLevel(image);
    return TwoPassNoise(NoiseRegion(ViewOf(image)), table);
}

double EstimateNoiseLevelExponential(const Image16& image, const IntensityCalibration& calibration)
{
    const double a = calibration.A();
    const double b = calibration.B();
    const double* table = calibration.Table();
    if (!table)
        return EstimateNoiseLevel(image);
    const GrayView region = NoiseRegion(ViewOf(image));
    if (calibration.GetLaw() != IntensityCalibration::Law::Exponential || a <= 0.0 ||
        !LogDifferenceRule::Usable(b))
        return TwoPassNoise(region, table);
    const LogDifferenceRule rule(b);
    std::vector<uint32_t> histogram(static_cast<std::size_t>(rule.Bins()));
    const int gray = MedianBin(region, rule, histogram) + rule.Offset();
    return a * std::exp(b * gray) / kNoiseMedianDivisor;
}

double EstimateNoise(const Image16& image, const IntensityCalibration* calibration)
{
    if (!calibration)
        return EstimateNoiseLevel(image);
    switch (calibration->GetLaw()) {
    case IntensityCalibration::Law::Exponential: return EstimateNoiseLevelExponential(image, *calibration);
    case IntensityCalibration::Law::Quadratic: return EstimateNoiseLevelQuadratic(image, *calibration);
    case IntensityCalibration::Law::Identity: break;
    }
    return EstimateNoiseLevel(image);
}
