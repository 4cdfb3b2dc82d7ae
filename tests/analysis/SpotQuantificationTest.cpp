/*
 * Checks how a seed becomes a measured spot: which pixels belong to it, where its sorted values
 * are cut, and which levels, centre, outline and flags result. Most cases call one stage directly,
 * such as claiming a domain, filling its holes or cutting the values; the others run
 * QuantifySpots, the whole chain, on small synthetic images. The stages pass data through a domain
 * image shared by all spots, a pixel list for each spot and a window mask. Every spot must have
 * made its claim before pixels are collected, because collection reads what the claims left
 * behind.
 */
#include "analysis/SpotQuantification.h"

#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A working spot as seed merging leaves it: seed and centroid at (x, y).
std::unique_ptr<DetailedSpot> SeedSpot(int x, int y)
{
    // The fourth argument is the radius, here 1, so an r of 0 found later was put there by
    // quantification.
    auto spot = std::make_unique<DetailedSpot>(nullptr, static_cast<float>(x), static_cast<float>(y), 1.0f, 0, 1.0f);
    return spot;
}

DerivedDetectionParameters Limits(float noise)
{
    DerivedDetectionParameters derived;
    derived.Noise = noise;
    return derived;
}

// Compares the position alone; the pixel's value plays no part.
bool Contains(const std::vector<SpotPixel>& pixels, int x, int y)
{
    for (const SpotPixel& p : pixels)
        if (p.x == x && p.y == y)
            return true;
    return false;
}

// The brighter 2000 walls in the dark 3 x 3 block, so the walk from the seed never gets out and
// the domain has nine pixels, one fewer than a cut needs. Without a cut the seed's radius of 1
// becomes 0, the small-radius flag is set and no outline is traced.
TEST(SpotQuantification, ASpotOfNineDomainPixelsEndsInactiveWithRadius0)
{
    Image16 image = synthgel::FlatImage(41, 41, 2000);
    for (int r = 19; r <= 21; ++r)
        for (int c = 19; c <= 21; ++c)
            *image.PixelAt(r, c) = 450;
    *image.PixelAt(20, 20) = 500;
    DetailedSpotList spots;
    spots.push_back(SeedSpot(20, 20));
    ASSERT_TRUE(QuantifySpots(DetectionParameters(), Limits(5), spots, &image, image, nullptr, nullptr,
                              DomainMode::SeedPoint));
    const DetailedSpot& spot = *spots[0];
    EXPECT_FALSE(spot.active);
    EXPECT_EQ(spot.r, 0.0f);
    EXPECT_NE(spot.flags & DetailedSpot::kSmallRadius, 0u);
    EXPECT_TRUE(spot.outline.points.empty());
}

// Ownership goes by the squared distance to the seed divided by 4. Column 20 is 3 columns from
// either seed, so both claims are equal and neither displaces the other. Column 21 is out of reach
// from column 17, as the walk would have to climb from 2400 to 2600. Each spot holds its seed and
// the three pixels down to the valley.
TEST(SpotQuantification, APixelAtEqualDistanceFromTwoSeedsBelongsToBoth)
{
    // Row 20 falls from seeds at columns 17 and 23 to column 20; everything
    // else lies higher and is never reached.
    Image16 image = synthgel::FlatImage(41, 41, 5000);
    const uint16_t profile[] = {3000, 2800, 2600, 2400, 2600, 2800, 3000};
    for (int c = 17; c <= 23; ++c)
        *image.PixelAt(20, c) = profile[c - 17];
    DetailedSpotList spots;
    spots.push_back(SeedSpot(17, 20));
    spots.push_back(SeedSpot(23, 20));
    Image16 domains(41, 41);
    // The largest uint16_t marks a pixel without a claim, so that the first claim is lower
    // whatever its distance.
    domains.Fill(0xFFFF);
    std::vector<SpotPixel> pixels;
    // Both spots claim before either is collected; otherwise the first could take pixels that lie
    // nearer to the second seed.
    for (const auto& spot : spots)
        ClaimSpotDomain(*spot, ViewOf(image), DomainMode::SeedPoint, MutableViewOf(domains), pixels);
    EXPECT_EQ(*domains.PixelAt(20, 20), 2);  // floor(9 / 4)
    WindowMask mask;
    CollectDomainPixels(mask, *spots[0], ViewOf(image), DomainMode::SeedPoint, ViewOf(domains), pixels);
    EXPECT_TRUE(Contains(pixels, 20, 20));
    EXPECT_FALSE(Contains(pixels, 21, 20));
    EXPECT_EQ(pixels.size(), 4u);
    CollectDomainPixels(mask, *spots[1], ViewOf(image), DomainMode::SeedPoint, ViewOf(domains), pixels);
    EXPECT_TRUE(Contains(pixels, 20, 20));
    EXPECT_EQ(pixels.size(), 4u);
}

// The domain has 49 pixels, enough for a cut, but all hold 1000. The height above the base is 0,
// so no level separates the spot from its base.
TEST(SpotQuantification, AFlatDomainHasNoCutAndEndsInactiveWithoutIntensity)
{
    Image16 image = synthgel::FlatImage(41, 41, 3000);
    for (int r = 17; r <= 23; ++r)
        for (int c = 17; c <= 23; ++c)
            *image.PixelAt(r, c) = 1000;
    DetailedSpotList spots;
    spots.push_back(SeedSpot(20, 20));
    DetectionParameters parameters;
    // An intensity of 0 is below the limit only if the limit is positive, so the flag checked
    // below rests on this default.
    ASSERT_GT(parameters.IntensityLimit, 0.0f);
    ASSERT_TRUE(QuantifySpots(parameters, Limits(5), spots, nullptr, image, nullptr, nullptr, DomainMode::SeedPoint));
    const DetailedSpot& spot = *spots[0];
    EXPECT_FALSE(spot.active);
    EXPECT_EQ(spot.r, 0.0f);
    EXPECT_EQ(spot.intensity, 0.0f);
    EXPECT_NE(spot.flags & Spot::kBelowIntensityLimit, 0u);
    EXPECT_NE(spot.flags & DetailedSpot::kSmallRadius, 0u);
    // Without weight the centre is the spot's own position.
    EXPECT_EQ(spot.weightedX, spot.x);
    EXPECT_EQ(spot.weightedY, spot.y);
    EXPECT_EQ(spot.domainPeak, 1000);
    EXPECT_EQ(spot.domainMinimum, 1000);
}

// The values must be sorted from bright to dark, since the cut is an index into them. The cut
// level is base + height / e = 10 + 90 / e = 43.1. Six values lie above it, and the radius is that
// of a disc with an area of six pixels, about 1.38.
TEST(SpotQuantification, PeakPlateauCutsAt1OverEOfTheHeightAboveTheBase)
{
    SpotFitData fit;
    fit.values = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
    DetailedSpot spot(nullptr, 5, 5, 1, 0, 1);
    ComputePeakPlateau(DetectionParameters(), fit, spot, nullptr);
    // Base: rank ceil(9.5) = 10, the value 10; cut level round(36.79 + 6.32)
    // = 43; the first value at or below it is 40, index 6.
    EXPECT_EQ(fit.cutCount, 6);
    EXPECT_EQ(fit.rank95Index, 10);
    EXPECT_EQ(fit.baseValue, 10);
    EXPECT_FLOAT_EQ(fit.height, 90.0f);
    EXPECT_EQ(spot.outline.backgroundLevel, 10);
    // The second level is the value at the cut index, the first one left out: values[6] = 40.
    EXPECT_EQ(spot.outline.secondBackgroundLevel, 40);
    EXPECT_EQ(spot.outline.peakLevel, 100);
    // The divisor has to be 3.14 here too. A closer pi would shift the result by about 0.025
    // percent, far more than EXPECT_FLOAT_EQ tolerates.
    EXPECT_FLOAT_EQ(spot.r, static_cast<float>(std::sqrt(6 / 3.14)));
}

// Pixels of equal value have no natural order among themselves, so a cut that falls between them
// could pick different ones on a rotated image. The plain cut is at index 6, the first 40; strict
// mode moves it past all three to index 9, where the value is 10.
TEST(SpotQuantification, StrictRotationIndependenceKeepsPixelsLevelWithTheFirstOneCut)
{
    SpotFitData fit;
    // Eleven values put the base at rank ceil(10.45) = 11, again the value 10, so the cut level is
    // still 43.
    fit.values = {100, 90, 80, 70, 60, 50, 40, 40, 40, 10, 10};
    DetectionParameters parameters;
    parameters.StrictRotationIndependence = true;
    DetailedSpot spot(nullptr, 5, 5, 1, 0, 1);
    ComputePeakPlateau(parameters, fit, spot, nullptr);
    EXPECT_EQ(fit.cutCount, 9);
    EXPECT_FLOAT_EQ(fit.cutCountF, 6.0f);  // the radius keeps the plain cut
    EXPECT_EQ(spot.outline.secondBackgroundLevel, 10);
}

// Nine values are one short of the minimum. The radius given to the spot, 3, stays as it was, so
// cutCount and not r tells a caller that no cut was made.
TEST(SpotQuantification, FewerThanTenValuesGiveNoCut)
{
    SpotFitData fit;
    fit.values = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    DetailedSpot spot(nullptr, 5, 5, 3, 0, 1);
    ComputePeakPlateau(DetectionParameters(), fit, spot, nullptr);
    EXPECT_EQ(fit.cutCount, 0);
    EXPECT_EQ(spot.r, 3.0f);
}

TEST(SpotQuantification, RingLevelIsTheHighestHillApartFromTheTop)
{
    struct Row {
        const char* name;
        std::vector<uint16_t> ring;
        // The fields stand in the order minimum, maximum, level.
        RingLevels expected;
    };
    // The ring is closed, so positions are counted from its maximum and wrap. A hill must be the
    // highest sample within w on both sides. The row of eleven has a second 9 and still yields its
    // minimum, because so short a ring is not searched. In the last row the hill lies 7 steps
    // after the top: 6 + 7 = 13, which wraps to position 1.
    const Row rows[] = {
        {"empty ring takes the domain minimum", {}, {77, 77, 77}},
        {"eleven samples keep the minimum", {5, 9, 3, 8, 7, 6, 5, 4, 3, 9, 4}, {3, 9, 3}},
        // 12 samples, w = 2: the top 50 at 0; positions 2..10 are searched;
        // 30 at 6 is a hill within 2 on either side, 40 at 1 lies too near.
        {"second hill", {50, 40, 10, 10, 10, 20, 30, 20, 10, 10, 10, 10}, {10, 50, 30}},
        {"a slope without a hill keeps the minimum", {50, 45, 40, 35, 30, 25, 20, 15, 10, 5, 1, 0}, {0, 50, 0}},
        // The search wraps around the end: the hill 30 at position 1 of a
        // ring whose top 60 lies at 6.
        {"hill across the end", {10, 30, 10, 10, 10, 10, 60, 10, 10, 10, 10, 10}, {10, 60, 30}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The 77 is the domain minimum; it reaches the result only when the ring is empty.
        const RingLevels levels = MeasureRing(row.ring, 77);
        EXPECT_EQ(levels.minimum, row.expected.minimum);
        EXPECT_EQ(levels.maximum, row.expected.maximum);
        EXPECT_EQ(levels.level, row.expected.level);
    }
}

TEST(SpotQuantification, HolesEnclosedByTheDomainJoinIt)
{
    const Image16 image = synthgel::FlatImage(41, 41, 100);
    DetailedSpot spot(nullptr, 20, 20, 1, 0, 1);
    std::vector<SpotPixel> pixels;
    // A 5 x 5 square ring around (20, 20) with a gap-free border: 9 holes.
    for (int y = 18; y <= 22; ++y)
        for (int x = 18; x <= 22; ++x)
            if (y == 18 || y == 22 || x == 18 || x == 22)
                pixels.push_back({x, y, 100});
    WindowMask mask;
    std::vector<int32_t> queue;
    FillDomainHoles(mask, spot, ViewOf(image), pixels, queue);
    EXPECT_EQ(pixels.size(), 25u);
    EXPECT_TRUE(Contains(pixels, 20, 20));
    // The window is centred on the seed: cell (63, 63) is image pixel (20, 20), one of the filled
    // holes.
    EXPECT_EQ(mask.Get(63, 63), 1);
    // An open ring (one pixel of the border missing) encloses nothing.
    pixels.erase(pixels.begin() + 2, pixels.begin() + 3);
    // The erase took out (20, 18), the middle of the top edge, and left 24 entries. The nine holes
    // were appended behind the border, so cutting the list to 15 drops exactly these.
    pixels.resize(15);
    // Mask and queue come back with the contents of the first run, which must not count in this
    // one.
    FillDomainHoles(mask, spot, ViewOf(image), pixels, queue);
    EXPECT_EQ(pixels.size(), 15u);
}

// Each pixel's value encodes its own position, row * 200 + column, at most 39999, so a sample
// tells where it was read. The offset 37 leads from mask to image: 62 + 37 = 99.
TEST(SpotQuantification, BoundarySamplesWalkAroundTheRegionOnce)
{
    Image16 image = synthgel::FlatImage(200, 200, 0);
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 200; ++c)
            *image.PixelAt(r, c) = static_cast<uint16_t>(r * 200 + c);
    WindowMask mask;
    std::vector<uint16_t> ring;
    // A 3 x 3 block: its eight border pixels, starting at the top left.
    for (int y = 62; y <= 64; ++y)
        for (int x = 62; x <= 64; ++x)
            mask.Set(x, y);
    TraceMaskBoundarySamples(mask, ViewOf(image), 37, 37, ring);
    ASSERT_EQ(ring.size(), 8u);
    EXPECT_EQ(ring[0], 99 * 200 + 99);  // mask (62, 62) is image (99, 99)
    // A lone pixel has no boundary to walk.
    mask.Clear();
    mask.Set(63, 63);
    // The ring still holds the block's eight samples, so an empty result also proves that it is
    // cleared first.
    TraceMaskBoundarySamples(mask, ViewOf(image), 37, 37, ring);
    EXPECT_TRUE(ring.empty());
}

// A round Gaussian of sigma 5 falls to 1/e of its height at 5 * sqrt(2) = 7.07 pixels, and the
// disc within that contour holds 1 - 1/e = 0.632 of its volume; the expected radius and intensity
// follow from this. The cut level is about 1000 + 8000 / e = 3943, between the bounds 3666 and
// 5000.
TEST(SpotQuantification, AGaussianSpotGetsItsOutlineLevelsAndCentre)
{
    synthgel::GelSpec spec;
    spec.rows = spec.columns = 101;
    spec.background = 1000;
    spec.spots = {{50.3, 49.6, 5.0, 5.0, 8000.0}};
    const synthgel::Gel gel = synthgel::Render(spec);
    DetailedSpotList spots;
    spots.push_back(SeedSpot(50, 50));
    ASSERT_TRUE(QuantifySpots(DetectionParameters(), Limits(5.2418f), spots, nullptr, gel.image, nullptr, nullptr,
                  DomainMode::SeedPoint));
    const DetailedSpot& spot = *spots[0];
    EXPECT_TRUE(spot.active) << std::hex << spot.flags;
    EXPECT_NEAR(spot.weightedX, 50.3, 0.1);
    EXPECT_NEAR(spot.weightedY, 49.6, 0.1);
    EXPECT_NEAR(spot.r, 5.0 * std::sqrt(2.0), 0.5);  // the 1/e contour of a Gaussian
    // With null as the fourth argument the source image supplies the levels, so both peaks are the
    // same value.
    EXPECT_EQ(spot.outline.peakLevel, spot.domainPeak);
    EXPECT_EQ(spot.outline.backgroundLevel, 1000);
    EXPECT_GT(spot.outline.secondBackgroundLevel, 1000 + 8000 / 3);
    EXPECT_LT(spot.outline.secondBackgroundLevel, 1000 + 8000 / 2);
    EXPECT_NEAR(spot.intensity, 0.632 * gel.truth[0].Volume(), 0.03 * gel.truth[0].Volume());
    ASSERT_GE(spot.outline.points.size(), 8u);
    EXPECT_NE(spot.outline.points.front(), spot.outline.points.back());  // no closing point
    // Quantification fills in the points but leaves the roundness marked as stale.
    EXPECT_EQ(spot.outline.roundness, SpotOutline::kStale);
    for (const OutlinePoint& p : spot.outline.points)
        EXPECT_LE(std::hypot(p.x - 50.3, p.y - 49.6), spot.r + 2.0);
    EXPECT_EQ(spot.borderLevel, 1000);
}

// Both runs walk the domain on gel.image; the fourth argument supplies levels and intensity.
// Doubling scales base, peak and cut level alike, so the same pixels pass the cut and r does not
// change.
TEST(SpotQuantification, ASecondImageGivesTheLevelsAndIntensity)
{
    synthgel::GelSpec spec;
    spec.rows = spec.columns = 101;
    spec.background = 1000;
    spec.spots = {{50, 50, 5.0, 5.0, 8000.0}};
    const synthgel::Gel gel = synthgel::Render(spec);
    Image16 twice(101, 101);
    // The brightest pixel is near 9000, so its double still fits uint16_t.
    for (int r = 0; r < 101; ++r)
        for (int c = 0; c < 101; ++c)
            *twice.PixelAt(r, c) = static_cast<uint16_t>(2 * *gel.image.PixelAt(r, c));
    DetailedSpotList same, other;
    same.push_back(SeedSpot(50, 50));
    other.push_back(SeedSpot(50, 50));
    ASSERT_TRUE(QuantifySpots(DetectionParameters(), Limits(5), same, &gel.image, gel.image, nullptr, nullptr,
                  DomainMode::SeedPoint));
    ASSERT_TRUE(QuantifySpots(DetectionParameters(), Limits(5), other, &twice, gel.image, nullptr, nullptr,
                  DomainMode::SeedPoint));
    EXPECT_NEAR(other[0]->intensity, 2.0 * same[0]->intensity, 0.02 * same[0]->intensity);
    EXPECT_EQ(other[0]->outline.peakLevel, 2 * same[0]->outline.peakLevel);
    EXPECT_EQ(other[0]->r, same[0]->r);
}

// The exponential curve is e^(-i / cutCountF), which gives e^-1 at index 2 for a cut of 2. A cut
// of 0 would divide by zero, so the curves are all 0 then. The quadratic at index 3 is (3 / 100)^2
// = 0.0009.
TEST(SpotQuantification, ModelCurvesFollowTheCutCount)
{
    SpotFitData fit;
    fit.values = {5, 4, 3, 2};
    fit.cutCountF = 0.0f;
    SpotShapeStatistics::AllocateHistograms(fit);
    ASSERT_EQ(fit.exponential.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fit.exponential[i], 0.0f);
        EXPECT_EQ(fit.constant[i], 0.0f);
        EXPECT_EQ(fit.quadratic[i], 0.0f);
    }
    fit.cutCountF = 2.0f;
    SpotShapeStatistics::AllocateHistograms(fit);
    EXPECT_FLOAT_EQ(fit.exponential[2], std::exp(-1.0f));
    EXPECT_FLOAT_EQ(fit.constant[3], 1.0f);
    EXPECT_FLOAT_EQ(fit.quadratic[3], 0.0009f);
    SpotShapeStatistics::Reset(fit);
    EXPECT_TRUE(fit.values.empty());
    EXPECT_EQ(fit.cutCount, 0);
}

TEST(SpotQuantification, DiscModeStartsFromTheSquareOfTheRadius)
{
    // Spot of radius 1.5 at (20, 20): floor(r) = 1, the 3 x 3 square.
    const Image16 image = synthgel::FlatImage(41, 41, 1000);
    Image16 domains(41, 41);
    domains.Fill(0xFFFF);
    // The square is centred on the rounded position (20, 20), but distances count from the seed
    // pixel (20, 19), the position without its fraction. For (21, 21) that is (1 + 4) / 4, rounded
    // down to 1.
    DetailedSpot spot(nullptr, 20.2f, 19.8f, 1.5f, 0, 1);
    std::vector<SpotPixel> pixels;
    ClaimSpotDomain(spot, ViewOf(image), DomainMode::Disc, MutableViewOf(domains), pixels);
    for (int y = 19; y <= 21; ++y)
        for (int x = 19; x <= 21; ++x)
            EXPECT_EQ(*domains.PixelAt(y, x), ((x - 20) * (x - 20) + (y - 19) * (y - 19)) / 4) << x << "," << y;
}

// The off-centre test is hypot(dx, dy) > r; most spots are settled by the
// squares, the rest by hypot itself, so the boundary falls as hypot puts it.
TEST(SpotQuantification, AWeightedCentreExactlyOneRadiusAwayIsNotOffCentre)
{
    struct Row {
        const char* name;
        float dx, dy, r;
        bool offCentre;
    };
    // The centre (100, 50) keeps the differences 3 and 4 exact in float, so the first three rows
    // differ only in the last bit of the radius. The square of 1e30 exceeds the float range, yet
    // the distance is not beyond infinity. Comparisons with NaN are false, so a NaN centre is not
    // flagged.
    const Row rows[] = {
        {"3-4-5 on the circle", 3.0f, 4.0f, 5.0f, false},
        {"just inside", 3.0f, 4.0f, std::nextafter(5.0f, 6.0f), false},
        {"just outside", 3.0f, 4.0f, std::nextafter(5.0f, 0.0f), true},
        {"far outside", 30.0f, 40.0f, 5.0f, true},
        {"well inside", 0.5f, 0.25f, 5.0f, false},
        {"on a zero radius", 0.0f, 0.0f, 0.0f, false},
        {"off a zero radius", 0.0f, 0.001f, 0.0f, true},
        {"an infinite radius", 1e30f, 1e30f, INFINITY, false},
        {"a NaN centre", NAN, 0.0f, 5.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DetailedSpot spot(nullptr, 100.0f, 50.0f, row.r, 0, 1.0f);
        spot.weightedX = 100.0f + row.dx;
        spot.weightedY = 50.0f + row.dy;
        spot.r = row.r;
        spot.intensity = 1e9f;
        spot.domainPeak = 60000;
        spot.flags = 0;
        DetectionParameters parameters;
        parameters.RadiusLimit = 0.0f;
        ApplySpotQualityLimits(Limits(0.0f), spot, nullptr, parameters);
        EXPECT_EQ((spot.flags & DetailedSpot::kOffCentre) != 0, row.offCentre);
    }
}

// Spots walk by image offsets from their seed, with window tables and, near
// the image's edges (most spots here), a bounds test for the pixels there; a
// domain image whose stride differs from the source's sends the same spots
// through the general walk. Both must claim the same domain values and
// collect the same pixels in the same order (the order feeds the pixel sort
// when intensities are calibrated).
TEST(SpotQuantification, SpotsInsideTheImageClaimAndCollectAsTheGeneralWalkDoes)
{
    synthgel::GelSpec spec;
    spec.rows = 260;
    spec.columns = 300;
    spec.noiseSigma = 25.0;
    spec.spots = synthgel::RandomSpots(60, spec.rows, spec.columns, 5);
    const synthgel::Gel gel = synthgel::Render(spec);
    struct Row {
        const char* name;
        DomainMode mode;
        float radius;
        float offset;  // of the disc's centre from the seed pixel
    };
    // The mask's centre cell is 63, so the window reaches 63 pixels to the low side of the seed. A
    // radius of 30.7 around a centre 29.6 away ends near 60, still inside; 31.2 around one 40 away
    // ends near 71, outside.
    const Row rows[] = {
        {"seed points", DomainMode::SeedPoint, 1.0f, 0.0f},
        {"small discs", DomainMode::Disc, 2.5f, 0.4f},
        {"discs reaching 60 pixels from the seed", DomainMode::Disc, 30.7f, 29.6f},
        {"discs beyond the reach", DomainMode::Disc, 31.2f, 40.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DetailedSpotList spots;
        // Wrapped steps of 67 and 41 scatter the seeds over columns 20 to 279 and rows 20 to 239.
        // The seeds are inside the image, but a disc's centre need not be: with an offset of 29.6
        // the first one lies at (49.6, -9.6).
        for (int i = 0; i < 40; ++i) {
            const int x = 20 + (i * 67) % 260;
            const int y = 20 + (i * 41) % 220;
            auto spot = std::make_unique<DetailedSpot>(nullptr, static_cast<float>(x) + row.offset,
                                                       static_cast<float>(y) - row.offset, row.radius, 0, 1.0f);
            // The seed pixel is set by hand because the constructor was given the shifted centre.
            spot->pixelX = x;
            spot->pixelY = y;
            spots.push_back(std::move(spot));
        }
        Image16 tight(spec.rows, spec.columns);
        Image16 wide(spec.rows, spec.columns, spec.columns + 3);
        tight.Fill(0xFFFF);
        wide.Fill(0xFFFF);
        std::vector<SpotPixel> work;
        // All claims on both images are finished, in the same spot order, before the first
        // collection.
        for (const auto& spot : spots) {
            ClaimSpotDomain(*spot, ViewOf(gel.image), row.mode, MutableViewOf(tight), work);
            ClaimSpotDomain(*spot, ViewOf(gel.image), row.mode, MutableViewOf(wide), work);
        }
        // Counting first gives one failure with a number instead of one for each differing pixel.
        int differences = 0;
        for (int y = 0; y < spec.rows; ++y)
            for (int x = 0; x < spec.columns; ++x)
                differences += *tight.PixelAt(y, x) != *wide.PixelAt(y, x) ? 1 : 0;
        EXPECT_EQ(differences, 0);
        WindowMask tightMask, wideMask;
        std::vector<SpotPixel> tightPixels, widePixels;
        std::size_t collected = 0;
        for (const auto& spot : spots) {
            CollectDomainPixels(tightMask, *spot, ViewOf(gel.image), row.mode, ViewOf(tight), tightPixels);
            CollectDomainPixels(wideMask, *spot, ViewOf(gel.image), row.mode, ViewOf(wide), widePixels);
            // The loop below indexes both lists by the size of the first, so unequal lengths must
            // end the test here.
            ASSERT_EQ(tightPixels.size(), widePixels.size());
            for (std::size_t k = 0; k < tightPixels.size(); ++k) {
                ASSERT_EQ(tightPixels[k].x, widePixels[k].x) << k;
                ASSERT_EQ(tightPixels[k].y, widePixels[k].y) << k;
                ASSERT_EQ(tightPixels[k].value, widePixels[k].value) << k;
            }
            EXPECT_EQ(tightMask.Left(), wideMask.Left());
            EXPECT_EQ(tightMask.Right(), wideMask.Right());
            EXPECT_EQ(tightMask.Top(), wideMask.Top());
            EXPECT_EQ(tightMask.Bottom(), wideMask.Bottom());
            collected += tightPixels.size();
        }
        // Two empty results would agree as well; more than 800 pixels over 40 spots show that the
        // walks found something.
        EXPECT_GT(collected, 40u * 20u);
    }
}

}  // namespace
