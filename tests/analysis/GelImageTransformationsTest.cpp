/*
 * Checks bilinear resampling, the scale-up call that also picks the factor and reports progress,
 * and the clamped linear grey map. Sources are constant or random images, and results are compared
 * with known sizes and values or with the plain rule worked out in doubles. An unusable factor
 * shows up as an empty target, so callers have to look at the target.
 */
#include "analysis/GelImageTransformations.h"
#include "analysis/PixelView.h"
#include "analysis/IntensityMap.h"

#include "tests/support/RecordingProgressScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

Image16 RandomImage(int rows, int columns, uint32_t seed)
{
    Image16 image(rows, columns, columns + 3);  // padded rows: the stride must be honoured
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, 65535);
    // Runs over the stride, not the width, so the padding holds random values too and a read past
    // the width would change the result.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < image.stride; ++c)
            image.RowAt(r)[c] = static_cast<uint16_t>(value(random));
    return image;
}

Image16 ConstantImage(int rows, int columns, uint16_t value)
{
    Image16 image(rows, columns);
    image.Fill(value);
    return image;
}

// The resampler's rule, written out plainly in doubles.
double ReferencePixel(const Image16& s, int i, int k, double fx, double fy)
{
    // A target index goes back to the source through the reciprocal factor: with factor 2, row 3
    // lands at 1.5, halfway between rows 1 and 2.
    const double y = i * (1.0 / fy), x = k * (1.0 / fx);
    int j = static_cast<int>(std::floor(y)), l = static_cast<int>(std::floor(x));
    int j1 = j + 1, l1 = l + 1;
    // Past the last row both neighbours become that row, and the weights v and 1 - v then add up
    // to its plain value. With 37 rows and factor 2, row 73 maps to 36.5 and simply reads row 36.
    if (j1 >= s.height) j1 = j = s.height - 1;
    if (l1 >= s.width) l1 = l = s.width - 1;
    const double u = x - l, v = y - j;
    const auto p = [&](int row, int column) { return static_cast<double>(*s.PixelAt(row, column)); };
    return (1 - v) * ((1 - u) * p(j, l) + u * p(j, l1)) + v * ((1 - u) * p(j1, l) + u * p(j1, l1));
}

TEST(GelImageTransformations, ResampledSizesRoundHalfUp)
{
    struct Row {
        const char* name;
        int size;
        double factor;
        int expected;
    };
    const Row rows[] = {
        {"1.5 enlarges 100 to 150", 100, 1.5, 150},
        {"1.004 keeps 100 (100.4 + 0.5 floors to 100)", 100, 1.004, 100},
        {"1.006 gives 101", 100, 1.006, 101},
        {"0.5 halves 101 to 51", 101, 0.5, 51},
        {"2 doubles 1 pixel", 1, 2.0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Image16 source = ConstantImage(row.size, row.size, 7);
        Image16 target;
        ResampleBilinear(source, target, row.factor, row.factor);
        EXPECT_EQ(target.width, row.expected);
        EXPECT_EQ(target.height, row.expected);
        EXPECT_EQ(target.stride, target.width);
    }
}

TEST(GelImageTransformations, UnusableFactorsGiveNoImage)
{
    struct Row {
        const char* name;
        double fx;
        double fy;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        {"zero", 0.0, 1.0},  {"negative", -2.0, -2.0}, {"NaN", nan, 2.0},
        {"infinite", inf, 2.0}, {"beyond 32 bits", 1e12, 1.0}, {"too many pixels", 1e6, 1e6},
        {"shrinks to nothing", 0.001, 0.001},
    };
    const Image16 source = ConstantImage(20, 20, 100);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Begins with 3 x 3 pixels to show that an unusable factor also clears the old image. The
        // factor 0.001 gives nothing because 20 * 0.001 + 0.5 floors to 0.
        Image16 target = ConstantImage(3, 3, 1);
        ResampleBilinear(source, target, row.fx, row.fy);
        EXPECT_TRUE(target.IsEmpty());
    }
    Image16 target;
    ResampleBilinear(Image16(), target, 2.0, 2.0);
    EXPECT_TRUE(target.IsEmpty());
}

TEST(GelImageTransformations, DoublingAConstantImageKeepsTheConstantUpToTheLastRowAndColumn)
{
    const Image16 source = ConstantImage(17, 23, 40000);
    for (double factor : {2.0, 1.5, 3.7, 0.6}) {
        SCOPED_TRACE(factor);
        Image16 target;
        // The weights must add up to one in the arithmetic used; a slight loss could turn 40000
        // into 39999.
        ResampleBilinear(source, target, factor, factor);
        ASSERT_FALSE(target.IsEmpty());
        for (int r = 0; r < target.height; ++r)
            for (int c = 0; c < target.width; ++c)
                ASSERT_EQ(*target.PixelAt(r, c), 40000) << r << "," << c;
    }
}

TEST(GelImageTransformations, ResamplingMatchesThePlainRuleWithinOneGreyValue)
{
    const Image16 source = RandomImage(37, 53, 11);
    const double factors[][2] = {{2.0, 2.0}, {1.37, 2.6}, {0.7, 0.45}};
    for (const auto& f : factors) {
        SCOPED_TRACE(f[0]);
        Image16 target;
        ResampleBilinear(source, target, f[0], f[1]);
        // Target rows follow the second factor and columns the first, and the unequal pairs would
        // expose a swap. The reference is rounded down, and one grey value of slack allows for
        // different arithmetic.
        for (int i = 0; i < target.height; ++i)
            for (int k = 0; k < target.width; ++k)
                ASSERT_NEAR(*target.PixelAt(i, k), std::floor(ReferencePixel(source, i, k, f[0], f[1])), 1.0)
                    << i << "," << k;
    }
}

TEST(GelImageTransformations, ScaleUpByOneReportsOneAndMakesNoImage)
{
    RecordingProgressScope scope;
    const Image16 source = ConstantImage(10, 10, 5);
    Image16 target;
    double effective = 3.0;
    // The last argument goes in and out: factor 1 overwrites the 3.0 and makes no image, so the
    // caller must not expect one.
    ScaleUpImage(source, "cam.png", target, 1.0, effective);
    EXPECT_EQ(effective, 1.0);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_TRUE(scope.texts.empty());
}

TEST(GelImageTransformations, ScaleUpByZeroTakesTheCallersFactorAndShowsItsPercentage)
{
    RecordingProgressScope scope;
    const Image16 source = ConstantImage(10, 20, 5);
    Image16 target;
    double effective = 1.8;
    // Factor 0 means that the 1.8 passed in is used, giving 20 * 1.8 = 36 columns.
    ScaleUpImage(source, "cam.png", target, 0.0, effective);
    EXPECT_EQ(effective, 1.8);
    EXPECT_EQ(target.width, 36);
    EXPECT_EQ(target.height, 18);
    ASSERT_FALSE(scope.texts.empty());
    EXPECT_EQ(scope.texts.back(), "Scaling up image (cam.png) by a factor of 180% ...");

    // A non-zero factor wins over the 1.8 and is written back.
    ScaleUpImage(source, "cam.png", target, 2.5, effective);
    EXPECT_EQ(effective, 2.5);
    EXPECT_EQ(scope.texts.back(), "Scaling up image (cam.png) by a factor of 250% ...");
    EXPECT_EQ(target.width, 50);
}

TEST(GelImageTransformations, ScaleUpWithANegativeFactorGivesNoImage)
{
    const Image16 source = ConstantImage(10, 10, 5);
    Image16 target = ConstantImage(2, 2, 0);
    double effective = 1.0;
    ScaleUpImage(source, "cam.png", target, -2.0, effective);
    // The unusable factor is still reported, so the empty target is what tells of the failure.
    EXPECT_EQ(effective, -2.0);
    EXPECT_TRUE(target.IsEmpty());
}

TEST(GelImageTransformations, TheLinearMapClampsBelowThenAbove)
{
    struct Row {
        uint16_t in;
        uint16_t out;
    };
    const Row rows[] = {{30, 0}, {300, 500}, {900, 1000}, {0, 0}, {550, 1000}};
    Image16 image(1, 5, 8);
    image.Fill(77);
    for (int c = 0; c < 5; ++c)
        image.RowAt(0)[c] = rows[c].in;
    // Each pixel becomes 2 * v - 100, held within 0 to 1000: 30 gives -40 and so 0, 300 gives 500,
    // and 900 gives 1700 and so 1000.
    MapIntensitiesLinear(MutableViewOf(image), 2, -100, 0, 1000);
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(rows[c].in);
        EXPECT_EQ(image.RowAt(0)[c], rows[c].out);
    }
    EXPECT_EQ(image.RowAt(0)[5], 77);  // padding beyond the width stays
}

}  // namespace
