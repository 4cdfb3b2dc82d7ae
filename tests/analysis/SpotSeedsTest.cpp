/*
 * Tests how local maxima become seeds and how seeds are joined into working spots. SeedRun does
 * the first part on an image: it marks maxima, frees a frame, takes the disc minimum as background
 * and grows touching maxima into groups. A test may then let MergeSeedsWithoutValley unite groups
 * that have no dip between them, and FinishSeedMerging turn the active roots into spots and
 * relabel their pixels. United seeds stay in the list and point to a parent, so groups are counted
 * by their roots.
 */
#include "analysis/DiscFilters.h"
#include "analysis/SpotSeeds.h"

#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <tuple>

namespace {

// Frame width and filter radius are one constant, so the disc around any remaining seed lies
// wholly inside the image.
constexpr int kBackgroundRadius = 15;

// The seed stage of the detector on a small image: maxima within radius 4,
// a 15-pixel frame, the disc-15 background, seed spots.
struct SeedRun {
    // The frame is freed after the marking, which would otherwise put maxima near the edge back,
    // and the background must exist before growing measures contrast against it. EXPECT is used
    // because googletest's ASSERT macros cannot be used in a constructor.
    explicit SeedRun(const Image16& image, int contrastLimit = 0) : source(image), labels(image.height, image.width)
    {
        EXPECT_TRUE(MarkLocalMaxima(source, labels, 4, kMaximumSeed));
        labels.SetBorder(kBackgroundRadius, kFreeCell);
        EXPECT_TRUE(DiscMinimumFilter(source, background, kBackgroundRadius));
        GrowSeedSpots(labels, ViewOf(source), ViewOf(background), kBackgroundRadius, contrastLimit, 0, kMaximumSeed,
                      0, seeds);
    }
    // Roots, active or not.
    int Roots()
    {
        int n = 0;
        for (int i = 0; i < seeds.Count(); ++i)
            n += seeds[i].parent < 0;
        return n;
    }
    // Only a reference is kept, so the image must outlive the run; a temporary would leave it
    // dangling.
    const Image16& source;
    SpotLabelImage labels;
    Image16 background;
    SeedSpots seeds;
};

Image16 FlatWith(uint16_t background, std::initializer_list<std::tuple<int, int, uint16_t>> pixels, int side = 41)
{
    Image16 image = synthgel::FlatImage(side, side, background);
    // The tuples name the row first, unlike SeedSpots::Create, which takes the column first.
    for (const auto& [row, column, value] : pixels)
        *image.PixelAt(row, column) = value;
    return image;
}

// The flat pixels around the peak have contrast 0, which does not exceed the limit of 0, so they
// start no spot.
TEST(SpotSeeds, ASingleBrightPixelOnAFlatBackgroundIsOneSpotOfOnePixel)
{
    const Image16 image = FlatWith(1000, {{20, 22, 1500}});
    SeedRun run(image);
    ASSERT_EQ(run.seeds.Count(), 1);
    EXPECT_TRUE(run.seeds[0].active);
    EXPECT_EQ(run.seeds[0].count, 1);
    EXPECT_EQ(run.seeds[0].seedColumn, 22);
    EXPECT_EQ(run.seeds[0].seedRow, 20);
    DetailedSpotList spots;
    FinishSeedMerging(run.seeds, run.labels, spots);
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_FLOAT_EQ(spots[0]->x, 22.0f);
    EXPECT_FLOAT_EQ(spots[0]->y, 20.0f);
    EXPECT_FLOAT_EQ(spots[0]->r, 1.0f);
    EXPECT_EQ(run.labels.At(20, 22), SpotCell(0));
}

// At this stage r holds the number of seed pixels, 9, and not a geometric radius. The centre is
// the mean, (19 + 20 + 21) / 3 = 20 on each axis, while pixelX and pixelY keep the pixel the group
// started from.
TEST(SpotSeeds, AFlatTopOfNinePixelsIsOneSpotCentredOnItsMiddle)
{
    Image16 image = synthgel::FlatImage(41, 41, 1000);
    for (int r = 19; r <= 21; ++r)
        for (int c = 19; c <= 21; ++c)
            *image.PixelAt(r, c) = 3000;
    SeedRun run(image);
    EXPECT_EQ(run.Roots(), 1);
    DetailedSpotList spots;
    FinishSeedMerging(run.seeds, run.labels, spots);
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_FLOAT_EQ(spots[0]->x, 20.0f);
    EXPECT_FLOAT_EQ(spots[0]->y, 20.0f);
    EXPECT_FLOAT_EQ(spots[0]->r, 9.0f);
    EXPECT_EQ(spots[0]->pixelX, 19);  // the first seed pixel
    EXPECT_EQ(spots[0]->pixelY, 19);
    EXPECT_FLOAT_EQ(spots[0]->RadiusFactor(), 1.0f);
}

// Column 27 is 4 columns from 23, within the maximum radius, but 5 from 22. So 18 to 22 are marked
// and 23 is not, although it is just as bright. A group that touches such a pixel turns inactive,
// and FinishSeedMerging drops it and frees its cells.
TEST(SpotSeeds, AFlatTopRunningIntoAPixelThatIsNoMaximumMakesAnInactiveSpot)
{
    // The plateau (20, 18..22) at 3000 continues at (20, 23), but a brighter
    // pixel 4 columns further makes (20, 23) no local maximum.
    Image16 image = synthgel::FlatImage(41, 41, 1000);
    for (int c = 18; c <= 23; ++c)
        *image.PixelAt(20, c) = 3000;
    *image.PixelAt(20, 27) = 4000;
    SeedRun run(image);
    bool sawInactive = false;
    for (int i = 0; i < run.seeds.Count(); ++i)
        if (run.seeds[i].parent < 0 && run.seeds[i].seedColumn == 18)
            sawInactive = !run.seeds[i].active;
    EXPECT_TRUE(sawInactive);
    DetailedSpotList spots;
    FinishSeedMerging(run.seeds, run.labels, spots);
    for (const auto& spot : spots)
        EXPECT_NE(spot->pixelX, 18);  // the inactive plateau spot is gone
    for (int c = 18; c <= 22; ++c)
        EXPECT_EQ(run.labels.At(20, c), kFreeCell);
}

TEST(SpotSeeds, TwoEqualMaximaTwoPixelsApartJoinUnlessAValleyLiesBetween)
{
    struct Row {
        const char* name;
        uint16_t between;
        int spots;
    };
    // Tolerance 10: the line between must stay within [2000 - 10, 2000 + 10].
    const Row rows[] = {{"valley deeper than the tolerance", 1989, 2}, {"shallow dip", 1990, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Image16 image = FlatWith(1000, {{20, 19, 2000}, {20, 20, row.between}, {20, 21, 2000}});
        SeedRun run(image);
        // Equal maxima do not suppress each other, and as these two do not touch, growing leaves
        // them as separate roots.
        ASSERT_EQ(run.Roots(), 2);
        MergeSeedsWithoutValley(ViewOf(image), run.labels, 2.0 * std::sqrt(2.0), 10, DetailedSpot::kCrater,
                                run.seeds);
        DetailedSpotList spots;
        FinishSeedMerging(run.seeds, run.labels, spots);
        ASSERT_EQ(static_cast<int>(spots.size()), row.spots);
        EXPECT_EQ(spots[0]->pixelX, 19);
        if (row.spots == 1) {
            EXPECT_FLOAT_EQ(spots[0]->x, 20.0f);
            EXPECT_FLOAT_EQ(spots[0]->r, 2.0f);
        }
    }
}

TEST(SpotSeeds, SeedsFartherApartThanTheReachAreNeverJoined)
{
    // (20, 18) and (23, 21): squared distance 18 > 8, on a plateau that
    // leaves no valley between them.
    Image16 image = synthgel::FlatImage(41, 41, 1000);
    for (int r = 19; r <= 24; ++r)
        for (int c = 17; c <= 22; ++c)
            *image.PixelAt(r, c) = 1900;
    *image.PixelAt(20, 18) = 2000;
    *image.PixelAt(23, 21) = 2000;
    SeedRun run(image);
    ASSERT_EQ(run.Roots(), 2);
    // A tolerance of 1000 accepts the plateau's 1900 with ease, so the reach alone keeps the two
    // apart.
    MergeSeedsWithoutValley(ViewOf(image), run.labels, 2.0 * std::sqrt(2.0), 1000, 0, run.seeds);
    EXPECT_EQ(run.Roots(), 2);
}

TEST(SpotSeeds, SeedsOfDifferentClassesAreNeverJoined)
{
    SeedSpots seeds;
    SpotLabelImage labels(10, 10);
    const Image16 image = synthgel::FlatImage(10, 10, 500);
    // The seeds touch on a flat image, so nothing but the crater flag tells them apart.
    const int a = seeds.Create(4, 4, 0);
    const int b = seeds.Create(5, 4, DetailedSpot::kCrater);
    // No growing stage ran here, so the labels are written by hand; At takes row, then column.
    labels.At(4, 4) = SpotCell(static_cast<uint32_t>(a));
    labels.At(4, 5) = SpotCell(static_cast<uint32_t>(b));
    MergeSeedsWithoutValley(ViewOf(image), labels, 2.0 * std::sqrt(2.0), 100, DetailedSpot::kCrater, seeds);
    EXPECT_NE(seeds.Root(a), seeds.Root(b));
}

TEST(SpotSeeds, AMaximumExactlyAtTheContrastLimitIsNoSeed)
{
    struct Row {
        const char* name;
        int limit;
        int spots;
    };
    // Peak 1500 over a background (disc-15 minimum) of 1000: contrast 500.
    const Row rows[] = {{"limit 499", 499, 1}, {"limit 500", 500, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Image16 image = FlatWith(1000, {{20, 20, 1500}});
        // The contrast must exceed the limit: 500 > 499 holds, 500 > 500 does not.
        SeedRun run(image, row.limit);
        EXPECT_EQ(run.seeds.Count(), row.spots);
        // The maximum mark is gone in both rows, whether the pixel became a seed or was refused.
        EXPECT_EQ(HasFlag(run.labels.At(20, 20), kMaximumSeed), false);
    }
}

TEST(SpotSeeds, NoSeedLiesWithin15PixelsOfAnEdge)
{
    // Peaks at 14 and 15 pixels from the left edge: only the second is a seed.
    const Image16 image = FlatWith(1000, {{20, 14, 3000}, {30, 15, 3000}}, 50);
    SeedRun run(image);
    ASSERT_EQ(run.seeds.Count(), 1);
    EXPECT_EQ(run.seeds[0].seedColumn, 15);
    for (int r = 0; r < 50; ++r) {
        for (int c = 0; c < 50; ++c) {
            // On a side of 50 the frame covers indices 0 to 14 and 35 to 49.
            if (r < 15 || c < 15 || r >= 35 || c >= 35) {
                ASSERT_EQ(run.labels.At(r, c), kFreeCell) << r << "," << c;
            }
        }
    }
}

TEST(SpotSeeds, UniteAttachesTheSecondRootUnderTheFirstAndAddsItsSums)
{
    SeedSpots seeds;
    const int a = seeds.Create(10, 20, 0);
    const int b = seeds.Create(30, 40, 0);
    const int c = seeds.Create(50, 60, 0);
    // An index of -1 means no seed; the other argument comes back as the result.
    EXPECT_EQ(seeds.Unite(-1, b), b);
    EXPECT_EQ(seeds.Unite(a, -1), a);
    seeds[c].active = false;
    EXPECT_EQ(seeds.Unite(b, c), b);
    EXPECT_FALSE(seeds[b].active);  // an inactive root spreads
    // c already hangs under b, so it is the root b that goes under a, bringing the sums of both:
    // 10 + 30 + 50 = 90 and 20 + 40 + 60 = 120.
    EXPECT_EQ(seeds.Unite(a, c), a);
    EXPECT_EQ(seeds.Root(c), a);
    EXPECT_EQ(seeds[a].count, 3);
    EXPECT_DOUBLE_EQ(seeds[a].sumX, 90.0);
    EXPECT_DOUBLE_EQ(seeds[a].sumY, 120.0);
    EXPECT_FALSE(seeds[a].active);
    EXPECT_EQ(seeds.Unite(c, b), a);  // one group already
}

TEST(SpotSeeds, LineStaysWithinRangeTestsEveryPixelOfTheLine)
{
    Image16 image = synthgel::FlatImage(10, 10, 100);
    *image.PixelAt(2, 3) = 50;  // on the line from (2, 1) to (2, 5)
    *image.PixelAt(6, 6) = 50;  // the end of a diagonal
    struct Row {
        const char* name;
        int r0, c0, r1, c1;
        bool inside;
    };
    // Both ends belong to the line. From (0, 2) to (4, 4) the column advances by one in two rows,
    // so row 2 meets the dark pixel at column 3; from (0, 4) to (4, 5) the line never gets below
    // column 4.
    const Row rows[] = {
        {"pixel with itself", 4, 4, 4, 4, true},
        {"dark pixel on a row", 2, 1, 2, 5, false},
        {"dark pixel as the start", 2, 3, 2, 7, false},
        {"dark end tested first", 4, 4, 6, 6, false},
        {"clear diagonal", 0, 0, 3, 3, true},
        {"steep line rounds half up", 0, 2, 4, 4, false},  // passes (2, 3)
        {"steep line missing the pixel", 0, 4, 4, 5, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LineStaysWithinRange(ViewOf(image), row.r0, row.c0, row.r1, row.c1, 90, 110), row.inside);
    }
    EXPECT_FALSE(LineStaysWithinRange(ViewOf(image), 4, 4, 4, 4, 101, 110));  // the pixel itself out
}

}  // namespace
