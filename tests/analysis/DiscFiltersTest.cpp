/*
 * Compares the disc-shaped minimum filter and the marking of local extremes with a brute-force
 * search over the same disc. Seeded noise images pass through the filter or marker, and the
 * differing pixels are counted and expected to be zero. The filter returns a smaller image, while
 * the markers set flags in a label image as large as the source. Images too small for the disc,
 * flat tops, thread counts and a cancelled run are covered too.
 */
#include "analysis/DiscFilters.h"
#include "analysis/SpotSeeds.h"
#include "analysis/WorkerPool.h"

#include "tests/support/RecordingProgressScope.h"
#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Ten-line references: the extreme over the disc, pixel by pixel.
uint16_t ReferenceExtreme(const Image16& image, int row, int column, int radius, bool maximum)
{
    // The caller must keep the whole disc inside the image, because neighbours are read without a
    // bounds check. Starting from the centre pixel gives both min and max a valid first value.
    uint16_t e = *image.PixelAt(row, column);
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * (radius + 1)) {
                const uint16_t v = *image.PixelAt(row + dy, column + dx);
                e = maximum ? std::max(e, v) : std::min(e, v);
            }
    return e;
}

// The remainder keeps values in 0 to levels - 1, so 4 levels give just 0, 1, 2 and 3 and plenty of
// ties. The number of levels must be positive.
Image16 NoisyImage(int rows, int columns, uint64_t seed, int levels = 65536)
{
    Image16 image(rows, columns);
    synthgel::Random random(seed);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            *image.PixelAt(r, c) = static_cast<uint16_t>(random.Next() % static_cast<uint64_t>(levels));
    return image;
}

// Runs with one thread, restoring the default afterwards.
class OneThread {
public:
    OneThread() { SetAnalysisThreadCount(1); }
    // Runs even when a failed ASSERT leaves the scope early, so that later tests do not stay on
    // one thread.
    ~OneThread() { SetAnalysisThreadCount(0); }
};

TEST(DiscFilters, HalfExtentsUseTheRoundedDiscOfRadiusTimesRadiusPlusOne)
{
    // Entry i is the largest dx with dx * dx + i * i <= radius * (radius + 1). For radius 4 the
    // limit is 20: 16 + 4 fits at i = 2, so the extent is still 4, while 16 + 9 does not fit at i
    // = 3, which leaves 3.
    EXPECT_EQ(DiscHalfExtents(4), (std::vector<int>{4, 4, 4, 3, 2}));
    EXPECT_EQ(DiscHalfExtents(0), (std::vector<int>{0}));
    EXPECT_EQ(DiscHalfExtents(1), (std::vector<int>{1, 1}));  // 1 + 1 <= 2: the 3 x 3 square
    const std::vector<int> h15 = DiscHalfExtents(15);
    ASSERT_EQ(h15.size(), 16u);
    EXPECT_EQ(h15[0], 15);
    EXPECT_EQ(h15[15], 3);  // 225 + 9 <= 240 < 225 + 16
    EXPECT_TRUE(DiscHalfExtents(-1).empty());
}

TEST(DiscFilters, DiscMinimumFilterMatchesTheReferenceAtRadius0And4And15)
{
    const Image16 image = NoisyImage(70, 83, 5);
    for (int radius : {0, 4, 15}) {
        SCOPED_TRACE(radius);
        Image16 eroded;
        ASSERT_TRUE(DiscMinimumFilter(image, eroded, radius));
        ASSERT_EQ(eroded.height, image.height - 2 * radius);
        ASSERT_EQ(eroded.width, image.width - 2 * radius);
        EXPECT_EQ(eroded.stride, eroded.width);
        int wrong = 0;
        // Output pixel (r, c) belongs to source pixel (r + radius, c + radius), which keeps the
        // reference disc inside the image. With radius 15 the 70 x 83 source leaves 40 x 53
        // pixels.
        for (int r = 0; r < eroded.height; ++r)
            for (int c = 0; c < eroded.width; ++c)
                wrong += *eroded.PixelAt(r, c) != ReferenceExtreme(image, r + radius, c + radius, radius, false);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DiscFilters, AnImageTooSmallForTheDiscErodesToAnEmptyImage)
{
    struct Row {
        const char* name;
        int rows, columns;
    };
    const Row rows[] = {{"30 x 30", 30, 30}, {"30 x 100", 30, 100}, {"100 x 29", 100, 29}, {"0 x 0", 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Image16 image = synthgel::FlatImage(row.rows, row.columns, 7);
        Image16 eroded(5, 5);
        // Too small an image counts as success with an empty result; a false return is what a
        // cancel gives.
        EXPECT_TRUE(DiscMinimumFilter(image, eroded, 15));
        EXPECT_TRUE(eroded.IsEmpty());
    }
    Image16 eroded;
    EXPECT_TRUE(DiscMinimumFilter(synthgel::FlatImage(31, 31, 7), eroded, 15));
    EXPECT_EQ(eroded.height, 1);
    EXPECT_EQ(eroded.width, 1);
}

TEST(DiscFilters, LocalMaximaAndMinimaMatchTheReferenceAndSkipTheEdges)
{
    // Few grey levels make many ties: every tie with the disc extreme counts.
    const Image16 image = NoisyImage(40, 47, 9, 4);
    SpotLabelImage labels(image.height, image.width);
    ASSERT_TRUE(MarkLocalMaxima(image, labels, 4, kMaximumSeed));
    // Goes into the same labels as the maxima, so it must add its flag without clearing theirs.
    ASSERT_TRUE(MarkLocalMinima(image, labels, 4, kMinimumSeed));
    int wrong = 0;
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c) {
            // Pixels closer than the radius to an edge get no flag. This condition comes first in
            // the two lines below, so the reference is not called where its disc would leave the
            // image.
            const bool inside = r >= 4 && c >= 4 && r < image.height - 4 && c < image.width - 4;
            const uint16_t v = *image.PixelAt(r, c);
            const bool maximum = inside && ReferenceExtreme(image, r, c, 4, true) == v;
            const bool minimum = inside && ReferenceExtreme(image, r, c, 4, false) == v;
            const uint32_t expected = kFreeCell | (maximum ? kMaximumSeed : 0) | (minimum ? kMinimumSeed : 0);
            wrong += labels.At(r, c) != expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(DiscFilters, FillingWhileMarkingMaximaEqualsFillingThenMarking)
{
    // Images the disc fits, barely fits, and does not fit at all; unset
    // cells start as garbage, so every cell must be written.
    struct Row {
        const char* name;
        int rows, columns;
    };
    // A disc of radius 4 needs 9 pixels each way: 9 x 9 has one inner pixel, while 8 rows have
    // none and must still be filled.
    const Row table[] = {{"several stripes", 700, 53}, {"one column inside", 9, 9}, {"too small", 8, 30},
                         {"one pixel", 1, 1}};
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        const Image16 image = NoisyImage(row.rows, row.columns, 9, 4);
        SpotLabelImage expected(image.height, image.width);
        // The extra bit 0x40 shows that marking keeps whatever else the cell holds.
        expected.FillRows(0, image.height, kFreeCell | 0x40);
        ASSERT_TRUE(MarkLocalMaxima(image, expected, 4, kMaximumSeed));
        SpotLabelImage fused(image.height, image.width, SpotLabelImage::UnsetCells{});
        fused.FillRows(0, image.height, 0xDEADBEEF);
        ASSERT_TRUE(FillMarkingLocalMaxima(image, fused, 4, kMaximumSeed, kFreeCell | 0x40));
        int differing = 0;
        for (int r = 0; r < image.height; ++r)
            for (int c = 0; c < image.width; ++c)
                differing += fused.At(r, c) != expected.At(r, c);
        EXPECT_EQ(differing, 0);
    }
}

TEST(DiscFilters, EveryPixelOfAFlatTopIsAMaximum)
{
    Image16 image = synthgel::FlatImage(20, 20, 100);
    for (int r = 9; r <= 11; ++r)
        for (int c = 9; c <= 11; ++c)
            *image.PixelAt(r, c) = 500;
    SpotLabelImage labels(20, 20);
    ASSERT_TRUE(MarkLocalMaxima(image, labels, 4, kMaximumSeed));
    for (int r = 9; r <= 11; ++r)
        for (int c = 9; c <= 11; ++c)
            EXPECT_TRUE(HasFlag(labels.At(r, c), kMaximumSeed));
    EXPECT_FALSE(HasFlag(labels.At(8, 10), kMaximumSeed));
}

TEST(DiscFilters, ResultsDoNotDependOnTheNumberOfThreads)
{
    const Image16 image = NoisyImage(700, 300, 13);  // several stripes
    Image16 many, one;
    SpotLabelImage labelsMany(image.height, image.width), labelsOne(image.height, image.width);
    ASSERT_TRUE(DiscMinimumFilter(image, many, 15));
    ASSERT_TRUE(MarkLocalMaxima(image, labelsMany, 4, kMaximumSeed));
    {
        OneThread single;
        ASSERT_TRUE(DiscMinimumFilter(image, one, 15));
        ASSERT_TRUE(MarkLocalMaxima(image, labelsOne, 4, kMaximumSeed));
    }
    EXPECT_TRUE(synthgel::SamePixels(many, one));
    int differing = 0;
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c)
            differing += labelsMany.At(r, c) != labelsOne.At(r, c);
    EXPECT_EQ(differing, 0);
}

TEST(DiscFilters, ACancelStopsTheFilterAndIsReported)
{
    const Image16 image = NoisyImage(2000, 100, 3);
    RecordingProgressScope scope;
    scope.cancelAtYield = 1;
    Image16 eroded;
    // The scope is not passed in, so it has to exist before the call. False tells the caller that
    // the output is not a finished result.
    EXPECT_FALSE(DiscMinimumFilter(image, eroded, 15));
}

}  // namespace
