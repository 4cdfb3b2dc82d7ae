/*
 * Checks the percentile statistics, the display range and the linear grey map on synthetic gels
 * and small hand-made images. Percentiles come from a cumulative histogram of the central window
 * and are compared with the ranks of its sorted pixels. The display range calls may scale and
 * invert the image in place, so the tests read the maximum, a pixel or the sorted window
 * beforehand, or render a second gel from the same seed to compare with.
 */
#include "analysis/ImageStatistics.h"
#include "analysis/IntensityMap.h"

#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The reference: the central window's pixels sorted, the k-th smallest read.
std::vector<int> SortedWindow(const Image16& image)
{
    std::vector<int> v;
    // The window spans the middle half of each side, upper ends excluded. A 200 x 240 image gives
    // rows 50 to 149 and columns 60 to 179, 12000 pixels in all; a side of 1 gives none.
    for (int r = image.height / 4; r < 3 * image.height / 4; ++r)
        for (int c = image.width / 4; c < 3 * image.width / 4; ++c)
            v.push_back(*image.PixelAt(r, c));
    std::sort(v.begin(), v.end());
    return v;
}

int RankOf(const std::vector<int>& sorted, uint64_t k)
{
    // Ranks count from 1, and rank 0 reads the smallest value as rank 1 does. The vector must not
    // be empty and k must not exceed its size.
    return sorted[k == 0 ? 0 : k - 1];
}

synthgel::Gel DarkGelWithBrightSpots(uint64_t seed)
{
    synthgel::GelSpec spec;
    spec.rows = 200;
    spec.columns = 240;
    spec.background = 800;
    spec.noiseSigma = 20;
    spec.seed = seed;
    spec.spots = synthgel::RandomSpots(40, spec.rows, spec.columns, seed);
    return synthgel::Render(spec);
}

// A white gel with dark spots: the dark gel turned over.
synthgel::Gel WhiteGelWithDarkSpots(uint64_t seed)
{
    synthgel::Gel gel = DarkGelWithBrightSpots(seed);
    // Each value becomes 40000 - v, so the background of 800 ends near 39200 and anything above
    // 40000 stops at 0.
    MapIntensitiesLinear(MutableViewOf(gel.image), -1, 40000, 0, 65535);
    return gel;
}

TEST(ImageStatistics, HundredSquareImageUsesTheFiftySquareCentralWindow)
{
    Image16 image = synthgel::FlatImage(100, 100, 0);
    // Distinct values in the window, ascending in reading order.
    for (int r = 25; r < 75; ++r)
        for (int c = 25; c < 75; ++c)
            *image.PixelAt(r, c) = static_cast<uint16_t>(1000 + (r - 25) * 50 + (c - 25));
    GrayHistogram histogram;
    // The call fills the histogram and returns the number of pixels counted. The values run from
    // 1000 to 3499 without repeats, so rank k is the value 1000 + k - 1, and a pixel from outside
    // the window would add a 0.
    EXPECT_EQ(CumulativeHistogram(CentralWindow(ViewOf(image)), histogram, 0, 65535), 2500u);
    const Percentiles p = ComputePercentiles(histogram);
    EXPECT_EQ(p.low, 1000 + 1);      // rank of floor(2500 * 0.001) = 2
    EXPECT_EQ(p.high, 1000 + 2497);  // rank of ceil(2500 * 0.999) = 2498
    EXPECT_EQ(p.median, 1000 + 1249);  // rank of floor(2501 * 0.5) = 1250
}

TEST(ImageStatistics, PercentilesEqualTheSortedReferenceOnSyntheticGels)
{
    for (uint64_t seed : {3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        const synthgel::Gel gel = DarkGelWithBrightSpots(seed);
        const std::vector<int> sorted = SortedWindow(gel.image);
        const uint64_t n = sorted.size();
        GrayHistogram histogram;
        ASSERT_EQ(CumulativeHistogram(CentralWindow(ViewOf(gel.image)), histogram, 0, 65535), n);
        const Percentiles p = ComputePercentiles(histogram);
        EXPECT_EQ(p.low, RankOf(sorted, static_cast<uint64_t>(std::floor(n * 0.001))));
        EXPECT_EQ(p.median, RankOf(sorted, static_cast<uint64_t>(std::floor((n + 1) * 0.5))));
        EXPECT_EQ(p.high, RankOf(sorted, static_cast<uint64_t>(std::ceil(n * 0.999))));
    }
}

TEST(ImageStatistics, ScaledAndClampedHistogramCountsEachPixelAtItsMappedValue)
{
    const synthgel::Gel gel = DarkGelWithBrightSpots(9);
    const GrayView view = ViewOf(gel.image);
    GrayHistogram histogram;
    const int low = 500, high = 3000;
    const double scale = 0.75;
    // Values outside the range are counted in the end bins, so the total is still every pixel of
    // the view.
    ASSERT_EQ(CumulativeHistogram(view, histogram, low, high, scale), view.PixelCount());
    ASSERT_EQ(histogram.Bins(), high - low + 1);
    std::vector<uint32_t> expected(static_cast<std::size_t>(high - low + 1), 0);
    for (int r = 0; r < view.rows; ++r)
        for (int c = 0; c < view.columns; ++c) {
            // Scaling comes first and drops the fraction: 801 becomes 600, in bin 100, while 600
            // becomes 450 and is raised to 500, in bin 0.
            const int v = std::clamp(static_cast<int>(scale * view.RowAt(r)[c]), low, high);
            ++expected[static_cast<std::size_t>(v - low)];
        }
    uint32_t sum = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        sum += expected[i];
        ASSERT_EQ(histogram.cumulative[i], sum) << "bin " << i;
    }
}

TEST(ImageStatistics, CumulativeRankReadsTheFirstBinReachingTheCount)
{
    GrayHistogram histogram;
    histogram.low = 10;
    histogram.high = 13;
    histogram.cumulative = {3, 3, 7, 8};
    // The result is an offset from the low bound, not a grey value. Rank 4 skips bin 1, which adds
    // nothing to the 3 before it, and a rank beyond the total of 8 reads the last bin.
    EXPECT_EQ(CumulativeRank(histogram, 0), 0);
    EXPECT_EQ(CumulativeRank(histogram, 3), 0);
    EXPECT_EQ(CumulativeRank(histogram, 4), 2);
    EXPECT_EQ(CumulativeRank(histogram, 100), 3);
}

TEST(ImageStatistics, MaxPixelIsTheLargestValueAndZeroForAnEmptyImage)
{
    Image16 image = synthgel::FlatImage(30, 17, 5);
    *image.PixelAt(29, 16) = 60000;
    EXPECT_EQ(MaxPixel(ViewOf(image)), 60000);
    EXPECT_EQ(MaxPixel(ViewOf(Image16())), 0);
}

TEST(DisplayRange, ScalingFollowsTheFactorAndTheBitDepthOfTheData)
{
    struct Row {
        const char* name;
        int factor;
        uint16_t max;
        int multiplier;
        uint16_t scaledMax;
    };
    const Row rows[] = {
        {"8-bit data, maximum 200", 0, 200, 256, 51200},
        {"8-bit data, maximum 255", 0, 255, 256, 65280},
        {"12-bit data, maximum 4095", 0, 4095, 16, 65520},
        {"16-bit data", 0, 40000, 1, 40000},
        {"factor 1", 1, 200, 1, 200},
        {"factor 7", 7, 200, 7, 1400},
        {"factor 5000 is taken as 1000 and clamps", 5000, 200, 1000, 65535},
        {"factor -3", -3, 200, 1, 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The two special pixels set below lie outside the central window, rows and columns 16 to
        // 47, so its median is the scaled 10.
        Image16 image = synthgel::FlatImage(64, 64, 10);
        *image.PixelAt(3, 3) = row.max;
        *image.PixelAt(0, 0) = 0;
        // Factor 0 picks a power of two from the bits of the maximum: 4095 has 12 bits, which
        // leaves 4 of 16 and so a multiplier of 16. Other factors are held within 1 to 1000.
        const DisplayRangeResult result = ComputeDisplayRange(image, row.factor, true, false);
        EXPECT_EQ(result.multiplier, row.multiplier);
        EXPECT_EQ(result.maxPixel, row.scaledMax);
        EXPECT_EQ(*image.PixelAt(3, 3), row.scaledMax);
        EXPECT_EQ(*image.PixelAt(0, 0), 0);
        EXPECT_EQ(*image.PixelAt(40, 40), std::min(10 * row.multiplier, 65535));
        EXPECT_EQ(result.percentiles.median, std::min(10 * row.multiplier, 65535));
    }
}

TEST(DisplayRange, WhiteGelWithDarkSpotsIsInvertedAndADarkGelIsNot)
{
    synthgel::Gel white = WhiteGelWithDarkSpots(21);
    // Has to be read before the call, which replaces each v by m - v. The maximum lies near 39200
    // and already needs 16 bits, so no scaling enters the sum.
    const uint16_t m = MaxPixel(ViewOf(white.image));
    const uint16_t before = *white.image.PixelAt(17, 33);
    DisplayRangeResult result = ComputeDisplayRange(white.image, 0, true, true);
    EXPECT_TRUE(result.inverted);
    EXPECT_EQ(result.multiplier, 1);
    EXPECT_EQ(*white.image.PixelAt(17, 33), m - before);

    synthgel::Gel dark = DarkGelWithBrightSpots(21);
    const synthgel::Gel untouched = DarkGelWithBrightSpots(21);
    result = ComputeDisplayRange(dark.image, 0, false, true);
    EXPECT_FALSE(result.inverted);
    EXPECT_TRUE(synthgel::SamePixels(dark.image, untouched.image));
}

TEST(DisplayRange, WithBothFlagsClearTheImageIsNeverChanged)
{
    synthgel::Gel white = WhiteGelWithDarkSpots(22);
    const synthgel::Gel copy = WhiteGelWithDarkSpots(22);
    const DisplayRangeResult result = ComputeDisplayRange(white.image, 0, false, false);
    EXPECT_FALSE(result.inverted);
    EXPECT_EQ(result.multiplier, 1);
    EXPECT_TRUE(synthgel::SamePixels(white.image, copy.image));

    const DisplayRange range = ComputeDisplayRangeAutoInvert(white.image, false);
    const std::vector<int> sorted = SortedWindow(copy.image);
    EXPECT_FALSE(range.inverted);
    EXPECT_EQ(range.low, RankOf(sorted, static_cast<uint64_t>(std::floor(sorted.size() * 0.001))));
    EXPECT_EQ(range.high, RankOf(sorted, static_cast<uint64_t>(std::ceil(sorted.size() * 0.999))));
    EXPECT_TRUE(synthgel::SamePixels(white.image, copy.image));
}

TEST(DisplayRange, AutoInvertTurnsAWhiteGelOverAndMirrorsItsRange)
{
    synthgel::Gel white = WhiteGelWithDarkSpots(23);
    const std::vector<int> sorted = SortedWindow(white.image);
    const int m = MaxPixel(ViewOf(white.image));
    const int p001 = RankOf(sorted, static_cast<uint64_t>(std::floor(sorted.size() * 0.001)));
    const int p999 = RankOf(sorted, static_cast<uint64_t>(std::ceil(sorted.size() * 0.999)));
    const DisplayRange range = ComputeDisplayRangeAutoInvert(white.image, true);
    EXPECT_TRUE(range.inverted);
    // Inversion reverses the order, so the old high percentile becomes the low one. With m = 39300
    // and p999 = 39250, say, the new low is 50.
    EXPECT_EQ(range.low, m - p999);
    EXPECT_EQ(range.high, m - p001);
    // Now a dark gel: a second call leaves it alone.
    EXPECT_FALSE(ComputeDisplayRangeAutoInvert(white.image, true).inverted);
}

TEST(DisplayRange, ImagesWithoutACentralWindowKeepTheirPixelsAndGetAZeroRange)
{
    struct Row {
        const char* name;
        int rows, columns;
    };
    const Row rows[] = {
        {"0 x 0", 0, 0}, {"1 x 1", 1, 1}, {"70000 x 1", 70000, 1}, {"1 x 70000", 1, 70000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Image16 image = synthgel::FlatImage(row.rows, row.columns, 100);
        // A side of 1 gives a window from 0 to 3 / 4 = 0, which is empty, so the percentiles are
        // zero and no inversion takes place.
        const DisplayRangeResult result = ComputeDisplayRange(image, 0, false, true);
        EXPECT_FALSE(result.inverted);
        EXPECT_EQ(result.percentiles.low, 0);
        EXPECT_EQ(result.percentiles.high, 0);
        const DisplayRange range = ComputeDisplayRangeAutoInvert(image, true);
        EXPECT_FALSE(range.inverted);
        EXPECT_EQ(range.low, 0);
        EXPECT_EQ(range.high, 0);
        if (!image.IsEmpty()) {
            EXPECT_EQ(*image.PixelAt(row.rows - 1, row.columns - 1), 100);
        }
    }
}

TEST(DisplayRange, TwoByTwoImageReadsItsOnePixelWindow)
{
    Image16 image(2, 2);
    const uint16_t pixels[4] = {300, 0, 0, 0};
    std::copy(pixels, pixels + 4, image.pixels);
    // The window is row 0, column 0 alone, since 2 / 4 is 0 and 6 / 4 is 1. Nine bits leave a
    // shift of 7, hence the 128, and 38400 for each percentile.
    const DisplayRangeResult result = ComputeDisplayRange(image, 0, true, true);
    EXPECT_EQ(result.multiplier, 128);  // 300 has 9 bits
    EXPECT_EQ(result.percentiles.low, 300 * 128);
    EXPECT_EQ(result.percentiles.high, 300 * 128);
    EXPECT_FALSE(result.inverted);
}

TEST(DisplayRange, FlatGelIsScaledButNeverInverted)
{
    Image16 image = synthgel::FlatImage(50, 60, 200);
    const DisplayRangeResult result = ComputeDisplayRange(image, 0, true, true);
    EXPECT_EQ(result.multiplier, 256);
    EXPECT_FALSE(result.inverted);
    EXPECT_EQ(*image.PixelAt(49, 59), 51200);

    Image16 black = synthgel::FlatImage(50, 60, 0);
    // A maximum of 0 has no bits to go by and still gets the 8-bit multiplier.
    EXPECT_EQ(ComputeDisplayRange(black, 0, true, true).multiplier, 256);
    EXPECT_EQ(*black.PixelAt(10, 10), 0);
}

TEST(IntensityMap, LinearMapClampsToTheBoundsAndLeavesThePaddingAlone)
{
    // Width 3 in a stride of 5 leaves two padding cells that must keep their 7.
    Image16 image(1, 3, 5);
    image.Fill(7);
    image.RowAt(0)[0] = 30;
    image.RowAt(0)[1] = 300;
    image.RowAt(0)[2] = 900;
    MapIntensitiesLinear(MutableViewOf(image), 2, -100, 0, 1000);
    EXPECT_EQ(image.RowAt(0)[0], 0);
    EXPECT_EQ(image.RowAt(0)[1], 500);
    EXPECT_EQ(image.RowAt(0)[2], 1000);
    EXPECT_EQ(image.RowAt(0)[3], 7);
    EXPECT_EQ(image.RowAt(0)[4], 7);
}

TEST(IntensityMap, LoopEqualsTheRuleForNarrowAndWideFactors)
{
    struct Row {
        const char* name;
        int a, b, low, high;
    };
    const Row rows[] = {
        {"invert", -1, 65535, 0, 65535},
        {"scale", 256, 0, 0, 65535},
        {"wide factor", 100000, -5, 10, 60000},
        {"wide offset", 1, -2000000000, -5, 70000},
        {"crossed bounds: high wins", 1, 0, 5000, 100},
        {"bounds beyond the pixel range", 3, -1000, -50, 90000},
    };
    const synthgel::Gel gel = DarkGelWithBrightSpots(31);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Image16 image;
        // The map works in place, so each row starts from a new copy and the gel stays as input
        // for the expected values.
        image.CopyFrom(gel.image);
        // A product such as 100000 * 65535 exceeds 32 bits, so the rule needs wider arithmetic.
        // With the crossed bounds 5000 and 100 the low bound applies first and the high one last:
        // 800 goes to 5000, then to 100.
        MapIntensitiesLinear(MutableViewOf(image), row.a, row.b, row.low, row.high);
        for (int r = 0; r < image.height; ++r)
            for (int c = 0; c < image.width; ++c)
                ASSERT_EQ(*image.PixelAt(r, c),
                          MapLinearClamped(*gel.image.PixelAt(r, c), row.a, row.b, row.low, row.high))
                    << r << "," << c;
    }
}

}  // namespace
