/*
 * Checks the synthetic gels that other tests measure against, so that a wrong expectation there is
 * not the generator's doing. A GelSpec holds background, slope, noise, seed and spots; Render
 * turns it into an image with its true spots, RandomSpots fills in spots, and WarpedSpec derives a
 * second gel from a first. Expected pixels are worked out by hand or bounded statistically.
 */
#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using synthgel::GelSpec;
using synthgel::Render;
using synthgel::Spot;

// One seed drives both the spot positions and the noise, so another seed changes both.
GelSpec SmallSpec(uint64_t seed)
{
    GelSpec spec;
    spec.rows = 120;
    spec.columns = 160;
    spec.background = 2000;
    spec.noiseSigma = 25;
    spec.seed = seed;
    spec.spots = synthgel::RandomSpots(15, spec.rows, spec.columns, seed);
    return spec;
}

TEST(SyntheticGel, SameSeedGivesTheSamePixelsAndAnotherSeedOthers)
{
    const synthgel::Gel a = Render(SmallSpec(5));
    const synthgel::Gel b = Render(SmallSpec(5));
    const synthgel::Gel c = Render(SmallSpec(6));
    EXPECT_TRUE(synthgel::SamePixels(a.image, b.image));
    EXPECT_FALSE(synthgel::SamePixels(a.image, c.image));
    EXPECT_EQ(a.truth.size(), 15u);
}

TEST(SyntheticGel, NoiselessGelHoldsBackgroundSlopeAndSpotPeaks)
{
    GelSpec spec;
    spec.rows = 100;
    spec.columns = 100;
    spec.background = 1000;
    spec.slopeX = 2;
    spec.slopeY = 1;
    // A spot is given as x, y, so its centre is PixelAt(40, 50). The slopes add 2 per column and 1
    // per row: 100 and 40 at that pixel.
    spec.spots = {Spot{50, 40, 3, 4, 5000}};
    const synthgel::Gel gel = Render(spec);
    EXPECT_EQ(*gel.image.PixelAt(0, 0), 1000);
    EXPECT_EQ(*gel.image.PixelAt(99, 0), 1099);
    EXPECT_EQ(*gel.image.PixelAt(0, 99), 1198);
    EXPECT_EQ(*gel.image.PixelAt(40, 50), 1000 + 100 + 40 + 5000);
    // One sigma along x: e^(-1/2) of the peak.
    EXPECT_NEAR(*gel.image.PixelAt(40, 53), 1000 + 106 + 40 + 5000 * std::exp(-0.5), 1.0);
    EXPECT_NEAR(spec.spots[0].Volume(), 5000 * 2 * M_PI * 12, 1e-6);
}

TEST(SyntheticGel, NoiseHasTheRequestedDeviation)
{
    GelSpec spec;
    spec.rows = spec.columns = 256;
    // The background lies 375 deviations above 0, so clipping cannot distort the noise. Over 65536
    // pixels the mean has a standard error of 80 / 256 = 0.31, well within the tolerance of 1.
    spec.background = 30000;
    spec.noiseSigma = 80;
    spec.seed = 9;
    const synthgel::Gel gel = Render(spec);
    double sum = 0, sum2 = 0;
    const double n = 256.0 * 256.0;
    for (uint64_t i = 0; i < gel.image.BufferPixels(); ++i) {
        sum += gel.image.pixels[i];
        // The cast makes the product a double; as int it would overflow for values above 46340.
        sum2 += double(gel.image.pixels[i]) * gel.image.pixels[i];
    }
    const double mean = sum / n;
    EXPECT_NEAR(mean, 30000, 1.0);
    EXPECT_NEAR(std::sqrt(sum2 / n - mean * mean), 80, 1.0);
}

TEST(SyntheticGel, DonutSpotSaturatesOnItsRingAndDipsInItsCentre)
{
    GelSpec spec;
    spec.rows = spec.columns = 80;
    spec.background = 1000;
    // The ring pixel is one sigma from the centre, where a plain Gaussian of this height would
    // give about 91000, far above the 65535 a pixel can hold.
    Spot donut{40, 40, 6, 6, 150000};
    donut.donut = true;
    donut.craterDepth = 0.8;
    spec.spots = {donut};
    const synthgel::Gel gel = Render(spec);
    const uint16_t centre = *gel.image.PixelAt(40, 40);
    const uint16_t ring = *gel.image.PixelAt(40, 46);
    EXPECT_EQ(ring, 65535);
    EXPECT_LT(centre, 40000);
    EXPECT_GT(centre, 1000);
}

TEST(SyntheticGel, ValuesAreClippedToTheSaturationLevel)
{
    GelSpec spec;
    spec.rows = spec.columns = 40;
    spec.background = 100;
    spec.saturation = 4095;
    spec.spots = {Spot{20, 20, 4, 4, 10000}};
    const synthgel::Gel gel = Render(spec);
    EXPECT_EQ(*std::max_element(gel.image.pixels, gel.image.pixels + gel.image.BufferPixels()), 4095);
}

TEST(SyntheticGel, WarpedSecondGelMovesEverySpotSmoothlyAndKeepsTheRest)
{
    const GelSpec spec = SmallSpec(12);
    const synthgel::Warp warp(spec.rows, spec.columns, 6.0, 99);
    const GelSpec second = synthgel::WarpedSpec(spec, warp, 1234);
    ASSERT_EQ(second.spots.size(), spec.spots.size());
    EXPECT_EQ(second.seed, 1234u);
    EXPECT_EQ(second.background, spec.background);
    for (std::size_t i = 0; i < spec.spots.size(); ++i) {
        double x, y;
        // Exact equality is right here: the same warp applied to the same position gives the same
        // doubles.
        warp.Apply(spec.spots[i].x, spec.spots[i].y, x, y);
        EXPECT_EQ(second.spots[i].x, x);
        EXPECT_EQ(second.spots[i].y, y);
        EXPECT_EQ(second.spots[i].amplitude, spec.spots[i].amplitude);
        // At most the shift plus both waves: 2 x amplitude per axis.
        EXPECT_LE(std::fabs(x - spec.spots[i].x), 12.0);
        EXPECT_LE(std::fabs(y - spec.spots[i].y), 12.0);
    }
    // Smooth: neighbouring points move almost alike.
    double x0, y0, x1, y1;
    warp.Apply(50, 50, x0, y0);
    warp.Apply(51, 50, x1, y1);
    // A step of one pixel must stay a step of nearly one pixel, or neighbouring spots would be
    // torn apart.
    EXPECT_NEAR(x1 - x0, 1.0, 0.5);
    EXPECT_NEAR(y1 - y0, 0.0, 0.5);
}

TEST(SyntheticGel, RandomSpotsKeepTheirMarginAndRanges)
{
    synthgel::SpotRanges ranges;
    ranges.margin = 10;
    ranges.donutFraction = 0.5;
    const auto spots = synthgel::RandomSpots(200, 100, 150, 4, ranges);
    int donuts = 0;
    for (const Spot& s : spots) {
        // With 150 columns and 100 rows a margin of 10 leaves x from 10 to 139 and y from 10 to
        // 89.
        EXPECT_GE(s.x, 10);
        EXPECT_LE(s.x, 139);
        EXPECT_GE(s.y, 10);
        EXPECT_LE(s.y, 89);
        EXPECT_GE(s.sigmaX, ranges.minSigma);
        EXPECT_LE(s.sigmaY, ranges.maxSigma);
        donuts += s.donut;
    }
    // Half of 200 gives 100 donuts with a deviation of about 7, so these bounds lie more than five
    // deviations away.
    EXPECT_GT(donuts, 60);
    EXPECT_LT(donuts, 140);
}

TEST(SyntheticGel, SizesImage16RefusesGiveAnEmptyImage)
{
    GelSpec spec;
    // Refused sizes come back as an empty image, which a caller has to check for.
    spec.rows = -1;
    EXPECT_TRUE(Render(spec).image.IsEmpty());
    spec.rows = 0;
    EXPECT_TRUE(Render(spec).image.IsEmpty());
}

}  // namespace
