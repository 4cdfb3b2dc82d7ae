// The effective number of grey levels that decides the low-pass filter of a
// gel's processed image and detection source: exact data counts its
// distinct values; a staircase of coarse steps with a little noise on it
// counts its steps, not the thousands of values the noise makes of them.

#include "core/image/GreyLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kSide = 512;

// A smooth picture over `levels` steps of `step` grey levels (a ramp along
// the columns, bent along the rows), with Gaussian noise of `sigma` on top;
// inverted to 65535 - v when asked.
Image16 Staircase(int levels, int step, double sigma, bool inverted = false, uint64_t seed = 5)
{
    Image16 image(kSide, kSide);
    std::mt19937_64 random(seed);
    std::normal_distribution<double> noise(0.0, sigma > 0.0 ? sigma : 1.0);
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            const double t = (c + 0.3 * r) / (kSide * 1.3);
            const int level = std::min(levels - 1, static_cast<int>(t * levels));
            double v = static_cast<double>(level) * step + 1000.0;
            if (sigma > 0.0)
                v += noise(random);
            v = std::clamp(std::round(v), 0.0, 65535.0);
            *image.PixelAt(r, c) = static_cast<uint16_t>(inverted ? 65535.0 - v : v);
        }
    }
    return image;
}

// A flat background of `background` with noise and a few bright round spots:
// a narrow histogram with a long tail, no steps.
Image16 FlatGel(double background, double sigma)
{
    Image16 image(kSide, kSide);
    std::mt19937_64 random(9);
    std::normal_distribution<double> noise(0.0, sigma);
    for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) {
            double v = background + noise(random);
            for (int s = 0; s < 9; ++s) {
                const double dx = c - (60.0 + 50.0 * s), dy = r - (80.0 + 40.0 * s);
                v += 20000.0 * std::exp(-(dx * dx + dy * dy) / 50.0);
            }
            *image.PixelAt(r, c) = static_cast<uint16_t>(std::clamp(std::round(v), 0.0, 65535.0));
        }
    }
    return image;
}

std::vector<uint32_t> HistogramOf(const Image16& image)
{
    std::vector<uint32_t> histogram(65536, 0u);
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c)
            ++histogram[*image.PixelAt(r, c)];
    return histogram;
}

TEST(GreyLevels, NoiseOnCoarseStepsCountsTheStepsAndNothingElseChanges)
{
    struct Row {
        const char* name;
        Image16 image;
        int atLeast;
        int atMost;
        int step;  // of the comb found, 0 for none
    };
    const Row rows[] = {
        {"8-bit steps stored x257: the distinct values", Staircase(240, 257, 0.0), 240, 240, 257},
        {"the same with noise of sigma 17: its steps", Staircase(240, 257, 17.0), 225, 245, 257},
        {"inverted, as a light gel is loaded", Staircase(240, 257, 17.0, true), 225, 245, 257},
        {"8-bit steps x256 with noise of sigma 40", Staircase(220, 256, 40.0), 205, 225, 256},
        // Still a quarter of a step and less: the steps stand out of the noise.
        {"8-bit steps x257 with noise of sigma 60", Staircase(240, 257, 60.0), 225, 245, 257},
        {"8-bit steps x257 with noise of sigma 80", Staircase(240, 257, 80.0), 225, 245, 257},
        {"a 16-bit ramp with noise: every value counts", Staircase(50000, 1, 20.0), 2001, 65536, 0},
        {"12-bit steps x16 with noise: more than 2000 steps", Staircase(3500, 16, 3.0), 2001, 65536, 0},
        {"a noisy flat background with spots", FlatGel(3000.0, 400.0), 2001, 65536, 0},
        {"a flat background with little noise and spots", FlatGel(20000.0, 20.0), 2001, 65536, 0},
        {"a flat background with noise of 100 and spots", FlatGel(1000.0, 100.0), 2001, 65536, 0},
        {"a 16-bit ramp of 10000 values with noise of 50", Staircase(10000, 1, 50.0), 2001, 65536, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int levels = CountEffectiveGreyLevels(row.image, 0, 65535);
        EXPECT_GE(levels, row.atLeast);
        EXPECT_LE(levels, row.atMost);
        const GreyComb comb = FindGreyComb(HistogramOf(row.image));
        if (row.step == 0) {
            EXPECT_EQ(comb.step, 0) << "teeth " << comb.teeth << ", concentration " << comb.concentration;
        } else {
            EXPECT_EQ(comb.step, row.step);
            EXPECT_GE(comb.concentration, kMinCombConcentration);
        }
    }
}

TEST(GreyLevels, AnEmptyImageOrHistogramHasNoLevelsAndNoComb)
{
    EXPECT_EQ(CountEffectiveGreyLevels(Image16(), 0, 65535), 0);
    EXPECT_EQ(FindGreyComb(std::vector<uint32_t>(65536, 0u)).step, 0);
    EXPECT_EQ(FindGreyComb(std::vector<uint32_t>(10, 1u)).step, 0);
}

}  // namespace
