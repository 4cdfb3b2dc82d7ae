/*
 * Compares the estimators of an image's grey and intensity noise with three yardsticks: the
 * deviation put into rendered gels, closed-form floors, and ReferenceMedian, which finds the exact
 * median of the neighbour differences in the middle of the image. An estimate is such a median
 * divided by kNoiseMedianDivisor, so the tests divide the reference the same way before comparing.
 * The last tests pin smaller pieces on their own: the window, the rules that turn one difference
 * into a bin, and the rank search in cumulative counts.
 */
#include "analysis/NoiseEstimation.h"

#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// For Gaussian noise the median absolute deviation is 0.67449 sigma, and the difference of two
// independent pixels has deviation sqrt(2) sigma, so a median difference is divided by about
// 0.954. The median is raised to at least 5, which gives 5 / 0.954 = 5.2418.
constexpr double kFlatNoise = 5.0 / (0.67449 * 1.4142135623730951);

// The reference: every neighbour difference of the window in a vector, the
// N-th smallest of the 2N taken as the median. `difference` is |I(p) - I(q)|
// in the units the estimator reports.
template <class Difference>
double ReferenceMedian(const Image16& image, Difference difference)
{
    std::vector<double> d;
    // The window is the middle half of each axis, less its last row and column because every pixel
    // reads its right and lower neighbour. A height of 301 gives rows 75 to 223, a height of 2
    // gives none.
    const int r0 = image.height / 4, r1 = 3 * image.height / 4 - 1;
    const int c0 = image.width / 4, c1 = 3 * image.width / 4 - 1;
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) {
            d.push_back(difference(*image.PixelAt(r, c), *image.PixelAt(r, c + 1)));
            d.push_back(difference(*image.PixelAt(r, c), *image.PixelAt(r + 1, c)));
        }
    // For an empty vector, size() / 2 - 1 below would wrap round to a huge index.
    if (d.empty())
        return 0.0;
    // The size is even, 2N, so index N - 1 is the lower of the two middle values; averaging both
    // could give a half that no integer median equals.
    std::nth_element(d.begin(), d.begin() + (d.size() / 2 - 1), d.end());
    return d[d.size() / 2 - 1];
}

synthgel::Gel NoisyGel(double background, double sigma, uint64_t seed, int size = 512)
{
    synthgel::GelSpec spec;
    spec.rows = spec.columns = size;
    spec.background = background;
    spec.noiseSigma = sigma;
    spec.seed = seed;
    return synthgel::Render(spec);
}

TEST(NoiseEstimation, GaussianNoiseOfDeviation100IsEstimatedWithin3Percent)
{
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const synthgel::Gel gel = NoisyGel(20000, 100, seed);
        EXPECT_NEAR(EstimateNoiseLevel(gel.image), 100.0, 3.0);
    }
}

TEST(NoiseEstimation, FlatImageGivesTheFloorOfFiveGreyLevels)
{
    // Every difference is 0 here, so the result comes from the floor alone.
    const Image16 flat = synthgel::FlatImage(300, 200, 1234);
    EXPECT_DOUBLE_EQ(EstimateNoiseLevel(flat), kFlatNoise);
    EXPECT_NEAR(EstimateNoiseLevel(flat), 5.2418, 1e-4);
}

TEST(NoiseEstimation, PlainEstimateEqualsTheReferenceOnGelsWithSpotsAndSlope)
{
    // Exact: both take the same integer median.
    for (uint64_t seed : {11u, 12u}) {
        SCOPED_TRACE(seed);
        synthgel::GelSpec spec;
        spec.rows = 301;
        spec.columns = 257;
        spec.background = 3000;
        spec.slopeX = 4.5;
        spec.slopeY = -2.0;
        spec.noiseSigma = 35;
        spec.seed = seed;
        spec.spots = synthgel::RandomSpots(60, spec.rows, spec.columns, seed);
        const synthgel::Gel gel = synthgel::Render(spec);
        const double median = ReferenceMedian(gel.image, [](uint16_t p, uint16_t q) {
            return std::fabs(double(p) - double(q));
        });
        EXPECT_DOUBLE_EQ(EstimateNoiseLevel(gel.image), std::max(median, 5.0) / kNoiseMedianDivisor);
    }
}

TEST(NoiseEstimation, QuadraticEstimateIsWithin10PercentOfTheTrueIntensityNoise)
{
    // The law is I = c g^2 with c = 0.01: its slope at grey 20000 is 400, so grey noise of 30
    // becomes intensity noise of 12000.
    const IntensityCalibration calibration(0, 0, 0.01);
    const synthgel::Gel gel = NoisyGel(20000, 30, 5);
    const double estimate = EstimateNoiseLevelQuadratic(gel.image, calibration);
    // Intensity noise of small grey noise: the law's slope 2 c g times sigma.
    const double expected = 2 * 0.01 * 20000 * 30;
    EXPECT_NEAR(estimate, expected, 0.10 * expected);
    // The two passes resolve the median far finer than 10 %: within 0.1 % of
    // the reference's exact median.
    const double reference = ReferenceMedian(gel.image, [&](uint16_t p, uint16_t q) {
        return std::fabs(calibration.ToIntensity(p) - calibration.ToIntensity(q));
    }) / kNoiseMedianDivisor;
    EXPECT_NEAR(estimate, reference, 1e-3 * reference);
}

TEST(NoiseEstimation, ExponentialEstimateIsWithin10PercentOfTheTrueIntensityNoise)
{
    const double a = 2.0, b = 2e-4;
    const IntensityCalibration calibration(a, b, 0);
    const synthgel::Gel gel = NoisyGel(30000, 40, 6);
    const double estimate = EstimateNoiseLevelExponential(gel.image, calibration);
    // The law a exp(b g) has the slope a b exp(b g), here 4e-4 * e^6 = 0.161, so 40 grey levels
    // become about 6.45.
    const double expected = a * b * std::exp(b * 30000) * 40;
    EXPECT_NEAR(estimate, expected, 0.10 * expected);
    const double reference = ReferenceMedian(gel.image, [&](uint16_t p, uint16_t q) {
        return std::fabs(calibration.ToIntensity(p) - calibration.ToIntensity(q));
    }) / kNoiseMedianDivisor;
    // The bound is wider than the 0.1 % asked of two passes: the logarithmic rule places a
    // difference by the integer mean of its grey values, not by the exact intensities.
    EXPECT_NEAR(estimate, reference, 0.10 * reference);
}

TEST(NoiseEstimation, ExponentialLawsTheLogarithmCannotServeAreMeasuredInTwoPasses)
{
    struct Row {
        const char* name;
        double a, b;
    };
    // In the third row b alone would suit the logarithm and only a is negative, so the choice of
    // method has to look at both.
    const Row rows[] = {
        {"negative exponent factor", 5000.0, -1e-4},
        {"tiny exponent factor", 1000.0, 1e-7},
        {"negative factor", -3.0, 1e-4},
    };
    const synthgel::Gel gel = NoisyGel(25000, 50, 7, 256);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const IntensityCalibration calibration(row.a, row.b, 0);
        const double reference = ReferenceMedian(gel.image, [&](uint16_t p, uint16_t q) {
            return std::fabs(calibration.ToIntensity(p) - calibration.ToIntensity(q));
        }) / kNoiseMedianDivisor;
        const double estimate = EstimateNoiseLevelExponential(gel.image, calibration);
        // The tiny factor has a slope of about 1e-4 and an estimate near 0.005, which must not be
        // rounded down to nothing.
        EXPECT_GT(estimate, 0.0);
        EXPECT_NEAR(estimate, reference, 1e-3 * reference);
    }
}

TEST(NoiseEstimation, EstimateNoiseChoosesTheEstimatorOfTheLaw)
{
    const synthgel::Gel gel = NoisyGel(20000, 30, 8, 128);
    // A default-constructed calibration counts as no law, like a null pointer, and goes to the
    // plain estimator.
    const IntensityCalibration quadratic(0, 0, 0.01), exponential(2, 2e-4, 0), identity;
    EXPECT_EQ(EstimateNoise(gel.image, nullptr), EstimateNoiseLevel(gel.image));
    EXPECT_EQ(EstimateNoise(gel.image, &identity), EstimateNoiseLevel(gel.image));
    EXPECT_EQ(EstimateNoise(gel.image, &quadratic), EstimateNoiseLevelQuadratic(gel.image, quadratic));
    EXPECT_EQ(EstimateNoise(gel.image, &exponential), EstimateNoiseLevelExponential(gel.image, exponential));
}

TEST(NoiseEstimation, ImagesWithoutAWindowGiveTheFallbacks)
{
    struct Row {
        const char* name;
        int rows, columns;
    };
    // Either axis can empty the window: one column gives c1 = 3 / 4 - 1 = -1, and two rows give r1
    // = 6 / 4 - 1 = 0, equal to r0.
    const Row rows[] = {
        {"0 x 0", 0, 0}, {"1 x 1", 1, 1}, {"2 x 2", 2, 2}, {"70000 x 1", 70000, 1}, {"1 x 70000", 1, 70000},
        {"2 x 500", 2, 500},
    };
    const double a = 2.0, b = 2e-4;
    const IntensityCalibration quadratic(0, 0, 0.01), exponential(a, b, 0);
    // The fallback is the bottom bin of the logarithmic rule, at floor(ln(b) / b) = -42586. Put
    // through the law it gives just under a * b = 4e-4, before the division.
    const double exponentialFloor = a * std::exp(b * std::floor(std::log(b) / b)) / kNoiseMedianDivisor;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Image16 image = synthgel::FlatImage(row.rows, row.columns, 777);
        EXPECT_DOUBLE_EQ(EstimateNoiseLevel(image), kFlatNoise);
        // The quadratic estimate has no floor, unlike the other two.
        EXPECT_EQ(EstimateNoiseLevelQuadratic(image, quadratic), 0.0);
        EXPECT_DOUBLE_EQ(EstimateNoiseLevelExponential(image, exponential), exponentialFloor);
    }
}

TEST(NoiseEstimation, ThreeRowsAreTheSmallestImageWithAWindow)
{
    Image16 image(3, 3);
    const uint16_t pixels[9] = {0, 100, 0, 100, 0, 0, 0, 0, 0};
    std::copy(pixels, pixels + 9, image.pixels);
    // Window: pixel (0, 0) alone, differences 100 and 100.
    EXPECT_EQ(NoiseWindowPixels(NoiseRegion(ViewOf(image))), 1u);
    EXPECT_DOUBLE_EQ(EstimateNoiseLevel(image), 100 / kNoiseMedianDivisor);
}

TEST(NoiseEstimation, RulesGiveTheBinOfOneDifference)
{
    EXPECT_EQ(GrayDifferenceRule{}(10, 65535), 65525);
    EXPECT_EQ(GrayDifferenceRule{}(7, 7), 0);

    // The table gives the intensity of grey values 0, 1 and 2; the rule adds the lower bound 5 and
    // the bin width 2.
    const double table[3] = {0.0, 10.0, 1e9};
    const IntensityDifferenceRule rule{table, 5.0, 2.0};
    EXPECT_EQ(rule(0, 0), 0);       // below the lower bound: first bin
    EXPECT_EQ(rule(0, 1), 2);       // (10 - 5) / 2
    EXPECT_EQ(rule(2, 0), 65535);   // beyond the range: last bin

    const LogDifferenceRule log(1e-3);
    // ln(0.001) / 0.001 is -6907.76, so the offset is -6908; subtracting it keeps the bins from
    // going negative.
    EXPECT_EQ(log.Offset(), static_cast<int>(std::floor(std::log(1e-3) / 1e-3)));
    EXPECT_EQ(log(500, 500), 0);  // no difference: the bottom bin
    // p - q = 1: (p + q) / 2 + floor(ln(b) / b + 0.5) above the offset.
    EXPECT_EQ(log(501, 500), 500 + static_cast<int>(std::floor(std::log(1e-3) / 1e-3 + 0.5)) - log.Offset());
    EXPECT_FALSE(LogDifferenceRule::Usable(0.0));
    EXPECT_FALSE(LogDifferenceRule::Usable(-1.0));
    EXPECT_FALSE(LogDifferenceRule::Usable(1e-7));
    EXPECT_TRUE(LogDifferenceRule::Usable(1e-4));
}

TEST(NoiseEstimation, FindCumulativeRankIsTheFirstIndexReachingTheCount)
{
    const uint32_t cumulative[] = {2, 2, 5, 9};
    struct Row {
        uint64_t count;
        int rank;
    };
    // Index 1 is never the answer, as it adds nothing to index 0. A count of 3 passes both 2s and
    // stops at 5, index 2; a count of 10, above the total of 9, stays at the last index.
    const Row rows[] = {{0, 0}, {2, 0}, {3, 2}, {5, 2}, {6, 3}, {9, 3}, {10, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        EXPECT_EQ(FindCumulativeRank(cumulative, row.count), row.rank);
    }
    EXPECT_EQ(FindCumulativeRank({}, 4), 0);
}

}  // namespace
