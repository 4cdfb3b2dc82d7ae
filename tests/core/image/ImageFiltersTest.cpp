/*
 * Checks the image filters, transforms and row splitting against slow reference code and small
 * results worked out by hand. Seeded random images go through a kernel and, for the disc filters,
 * through a plain gather-and-sort or gather-and-sum version, and SamePixels compares the two.
 * Several sources have a stride larger than their width, to catch code that takes rows as
 * adjoining. The thread count set by SetImageKernelThreads outlives a call, so the tests that
 * change it put it back to 0.
 */
#include "core/image/ImageFilters.h"
#include "core/image/ImageTransform.h"
#include "core/base/ParallelRows.h"

#include "tests/support/RecordingProgressScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// A rows x columns image of seeded values; `spread` bounds them (65536 uses
// the whole range, so every histogram level is exercised).
Image16 RandomImage(int rows, int columns, uint32_t seed, int spread = 65536, int stride = 0)
{
    // The standard fixes the output of mt19937 but not that of its distributions; with the plain
    // modulo, a seed gives the same picture with any standard library.
    Image16 image(rows, columns, stride);
    std::mt19937 random(seed);
    for (uint64_t i = 0; i < image.BufferPixels(); ++i)
        image.pixels[i] = static_cast<uint16_t>(random() % static_cast<uint32_t>(spread));
    return image;
}

// The plain definition of the disc filters: gather the disc, sort or sum.
Image16 ReferenceDiscFilter(const Image16& source, int r, bool median)
{
    // halfWidth[dy + r] is how far the disc reaches left and right on row dy. Target pixel (i, j)
    // has its centre at source (i + r, j + r), so the disc never leaves the source: 41 x 53 at
    // radius 3 gives 35 x 47.
    const Disc disc = MakeDisc(r);
    Image16 target(source.height - 2 * r, source.width - 2 * r);
    for (int i = 0; i < target.height; ++i)
        for (int j = 0; j < target.width; ++j) {
            std::vector<uint16_t> values;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -disc.halfWidth[static_cast<size_t>(dy + r)];
                     dx <= disc.halfWidth[static_cast<size_t>(dy + r)]; ++dx)
                    values.push_back(*source.PixelAt(i + r + dy, j + r + dx));
            if (median) {
                // The disc is symmetric about its centre and so has an odd count, which makes the
                // middle unique: 37 values give index 38 / 2 - 1 = 18, with 18 on either side.
                std::sort(values.begin(), values.end());
                *target.PixelAt(i, j) = values[(values.size() + 1) / 2 - 1];
            } else {
                // The mean is cut off, not rounded: 9 values with the sum 50 give 5. Multiplying
                // by the reciprocal can differ from a division in the last bit, enough to change a
                // result next to a whole number, so the form of the expression matters for an
                // exact comparison.
                double sum = 0;
                for (const uint16_t v : values)
                    sum += v;
                *target.PixelAt(i, j) = static_cast<uint16_t>(sum * (1.0 / static_cast<double>(values.size())));
            }
        }
    return target;
}

// Compares row by row over the width, so images with different strides can be equal and padding is
// ignored.
bool SamePixels(const Image16& a, const Image16& b)
{
    if (a.height != b.height || a.width != b.width)
        return false;
    for (int i = 0; i < a.height; ++i)
        if (!std::equal(a.RowAt(i), a.RowAt(i) + a.width, b.RowAt(i)))
            return false;
    return true;
}

TEST(Disc, HoldsTheOffsetsWithinRTimesRPlusOne)
{
    // An offset belongs to the disc when dx * dx + dy * dy <= r * (r + 1). Radius 1 has the limit
    // 2, which lets in the corners and gives 9 pixels, not 5.
    const struct {
        int radius;
        int count;
    } rows[] = {{0, 1}, {1, 9}, {2, 21}, {3, 37}, {7, 177}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.radius);
        EXPECT_EQ(MakeDisc(row.radius).count, row.count);
    }
    // Rows -3 to 3 under the limit 12: the outermost leaves 12 - 9 = 3 for dx * dx, so a
    // half-width of 1.
    EXPECT_EQ(MakeDisc(3).halfWidth, (std::vector<int>{1, 2, 3, 3, 3, 2, 1}));
}

TEST(CircularMedianFilter, AgreesWithSortingTheDiscAtEveryRadiusAndValueRange)
{
    const struct {
        const char* name;
        int radius;
        int spread;
        bool wide;  // the 16-bit variant
    } rows[] = {
        {"r0", 0, 65536, false},    {"r1 full range", 1, 65536, false}, {"r3 8-bit data", 3, 256, false},
        {"r3 few values", 3, 5, false}, {"r7 8-bit cells", 7, 65536, false}, {"r8 16-bit cells", 8, 65536, true},
        {"r3 16-bit cells", 3, 4096, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // 53 columns in a stride of 60 leave a gap after each row that the filter has to skip.
        const Image16 source = RandomImage(41, 53, 7u + static_cast<uint32_t>(row.radius), row.spread, 60);
        Image16 target;
        ASSERT_TRUE(row.wide ? CircularMedianFilter16(source, target, row.radius, false)
                             : CircularMedianFilter8(source, target, row.radius, false));
        EXPECT_TRUE(SamePixels(target, ReferenceDiscFilter(source, row.radius, true)));
    }
}

// Radii 1 to 3 go 16 pixels at a time (the last block overlapping the one
// before) where the processor allows; widths around the block size, values
// at both ends of the range and many equal values must all give the sorted
// disc's middle.
TEST(CircularMedianFilter, SmallRadiiAgreeWithSortingTheDiscAtEveryWidthAroundSixteen)
{
    const struct {
        const char* name;
        int spread;  // 2: only 0 and 1, then stretched to 0 and 65535
    } ranges[] = {{"full range", 65536}, {"two extreme values", 2}, {"three values", 3}};
    for (const auto& range : ranges) {
        for (const int radius : {1, 2, 3}) {
            for (const int targetColumns : {15, 16, 17, 31, 32, 33, 47}) {
                SCOPED_TRACE(testing::Message() << range.name << ", radius " << radius << ", " << targetColumns
                                                << " target columns");
                // The filter takes off `radius` on both sides, so the source is widened to make
                // the target exactly targetColumns wide: 15 at radius 3 needs 21.
                const int columns = targetColumns + 2 * radius;
                Image16 source = RandomImage(23, columns, 100u + static_cast<uint32_t>(targetColumns), range.spread,
                                             columns + 5);
                // Stretching 1 to 65535 catches comparisons that take the values as signed, where
                // 65535 would sort below 0.
                if (range.spread == 2)
                    for (uint64_t i = 0; i < source.BufferPixels(); ++i)
                        source.pixels[i] = source.pixels[i] != 0 ? 65535 : 0;
                // Both variants must agree with the same reference. The second call passes true
                // for progress although this test sets up no scope.
                Image16 eight, sixteen;
                ASSERT_TRUE(CircularMedianFilter8(source, eight, radius, false));
                ASSERT_TRUE(CircularMedianFilter16(source, sixteen, radius, true));
                const Image16 reference = ReferenceDiscFilter(source, radius, true);
                EXPECT_TRUE(SamePixels(eight, reference));
                EXPECT_TRUE(SamePixels(sixteen, reference));
            }
        }
    }
}

TEST(CircularMedianFilter, GivesTheSamePixelsOnOneThreadAsOnMany)
{
    const Image16 source = RandomImage(300, 97, 3);
    Image16 one, many;
    SetImageKernelThreads(1);
    ASSERT_TRUE(CircularMedianFilter8(source, one, 3, false));
    SetImageKernelThreads(5);
    ASSERT_TRUE(CircularMedianFilter8(source, many, 3, false));
    // Reset before the comparison, so a mismatch cannot leave five threads set for later tests.
    SetImageKernelThreads(0);
    EXPECT_TRUE(SamePixels(one, many));
}

// With progress the rows go to whichever thread is free: each must still be
// the reference median, and the calling thread yields once before each
// block of 200 rows.
TEST(CircularMedianFilter, WithProgressEveryThreadCountGivesTheReferenceAndYieldsPerBlock)
{
    const Image16 source = RandomImage(457, 61, 9, 5000);
    // The reference does not depend on the thread count, so it is worked out once for the three
    // runs.
    const Image16 reference = ReferenceDiscFilter(source, 3, true);
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        SetImageKernelThreads(threads);
        // A new scope for each thread count, so its yields are counted from zero.
        RecordingProgressScope scope;
        Image16 target;
        EXPECT_TRUE(CircularMedianFilter8(source, target, 3, true));
        EXPECT_TRUE(SamePixels(target, reference));
        EXPECT_EQ(scope.yields, 3);  // before rows 0, 200 and 400 of 451
    }
    SetImageKernelThreads(0);
}

TEST(CircularMedianFilter, ASourceNoLargerThanTheDiscGivesAnEmptyTarget)
{
    // Six rows less 2 * 3 leave none, although the 40 columns would be enough. The target starts
    // with 3 x 3 pixels to show that old content is dropped, and the call still counts as a
    // success.
    const Image16 source = RandomImage(6, 40, 1);
    Image16 target = RandomImage(3, 3, 1);
    EXPECT_TRUE(CircularMedianFilter8(source, target, 3, false));
    EXPECT_EQ(target.height, 0);
    EXPECT_EQ(target.pixels, nullptr);
    Image16 empty;
    EXPECT_TRUE(CircularMedianFilter16(empty, target, 0, false));
    EXPECT_EQ(target.width, 0);
}

TEST(CircularMedianFilter, StopsWhenTheProgressScopeIsCancelled)
{
    const Image16 source = RandomImage(620, 20, 5);
    RecordingProgressScope scope;
    // 618 target rows make four blocks, so the second yield comes with most of the work still to
    // do.
    scope.cancelAtYield = 2;
    Image16 target;
    EXPECT_FALSE(CircularMedianFilter8(source, target, 1, true));
    EXPECT_EQ(scope.yields, 2);  // before row 0, then before row 200
    // The target already has its full size when the filter stops, so its size says nothing about
    // completion; the return value does.
    EXPECT_EQ(target.height, 618);
}

TEST(CircularMeanFilter, AgreesWithSummingTheDisc)
{
    // Radius 0 is a disc of one pixel, whose mean is the pixel itself.
    for (const int r : {0, 1, 3, 5}) {
        SCOPED_TRACE(r);
        const Image16 source = RandomImage(37, 45, 11u + static_cast<uint32_t>(r), 65536, 50);
        Image16 target;
        CircularMeanFilter(source, target, r);
        EXPECT_TRUE(SamePixels(target, ReferenceDiscFilter(source, r, false)));
    }
}

TEST(AddImageBorder, SurroundsACopyWithTheFillValue)
{
    const Image16 source = RandomImage(3, 4, 2);
    Image16 target;
    AddImageBorder(source, target, 2, 9);
    ASSERT_EQ(target.height, 7);
    ASSERT_EQ(target.width, 8);
    EXPECT_EQ(*target.PixelAt(0, 0), 9);
    EXPECT_EQ(*target.PixelAt(6, 7), 9);
    // Row 3 also holds source pixels, so this checks the left border beside the copy and not just
    // the corners.
    EXPECT_EQ(*target.PixelAt(3, 1), 9);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(*target.PixelAt(i + 2, j + 2), *source.PixelAt(i, j));
}

TEST(CountGreyLevels, CountsDistinctValuesWithinTheBounds)
{
    Image16 image(2, 3);
    const uint16_t values[] = {5, 5, 7, 100, 65535, 7};
    // Filled as one run, which relies on rows without padding in an image made without a stride.
    std::copy(std::begin(values), std::end(values), image.pixels);
    EXPECT_EQ(CountGreyLevels(image, 0, 65535), 4);
    // Both bounds count as inside: 7 and 100 remain, 5 and 65535 drop out.
    EXPECT_EQ(CountGreyLevels(image, 6, 100), 2);
    // Bounds outside the 16-bit range are allowed and simply include everything.
    EXPECT_EQ(CountGreyLevels(image, -10, 70000), 4);
}

TEST(ResampleNearest, TakesEveryNthPixelWithFixedPointSteps)
{
    Image16 source(4, 6);
    for (int i = 0; i < 24; ++i)
        source.pixels[i] = static_cast<uint16_t>(i);
    Image16 target;
    ResampleNearest(source, target, 2, 3);
    ASSERT_EQ(target.height, 2);
    ASSERT_EQ(target.width, 3);
    // Both steps are 2 and start at the first pixel, so target row 1 comes from source row 2,
    // whose values begin at 2 * 6 = 12.
    EXPECT_EQ(std::vector<uint16_t>(target.pixels, target.pixels + 6), (std::vector<uint16_t>{0, 2, 4, 12, 14, 16}));
}

TEST(PreviewRows, AWideFlatImageStillGetsOneRow)
{
    Image16 wide(1, 2000);
    // 1 * 180 / 2000 would come to 0 rows, so the result is raised to 1.
    EXPECT_EQ(PreviewRows(wide, 180), 1);
    Image16 gel(800, 1000);
    // 800 rows by 1000 columns shrunk to 180 columns: 800 * 180 / 1000 = 144.
    EXPECT_EQ(PreviewRows(gel, 180), 144);
    EXPECT_EQ(PreviewRows(Image16{}, 180), 0);
}

TEST(QuarterTurnTransform, TurnsA100By50ImageInto50By100AndBackInFourTurns)
{
    for (const bool clockwise : {true, false}) {
        SCOPED_TRACE(clockwise);
        const Image16 original = RandomImage(50, 100, 4);
        Image16 current;
        current.CopyFrom(original);
        for (int turn = 0; turn < 4; ++turn) {
            // Built anew for each turn because it depends on the source size, which alternates
            // between 100 x 50 and 50 x 100. For the same reason height and width are exchanged in
            // the target size below.
            const QuarterTurnTransform t(clockwise, current.width, current.height);
            Image16 next;
            ASSERT_TRUE(TransformRaster(current, t, current.height, current.width, next));
            if (turn == 0) {
                EXPECT_EQ(next.width, 50);
                EXPECT_EQ(next.height, 100);
                // The top-left pixel goes to the top-right corner clockwise, to
                // the bottom-left counter-clockwise.
                EXPECT_EQ(clockwise ? *next.PixelAt(0, 49) : *next.PixelAt(99, 0), *original.PixelAt(0, 0));
            }
            current = std::move(next);
        }
        EXPECT_TRUE(SamePixels(current, original));
    }
}

TEST(QuarterTurnTransform, ForwardAndBackwardAreInverse)
{
    const QuarterTurnTransform t(true, 100, 50);
    // Clockwise, a point (x, y) moves to (height - 1 - y, x), here (16, 17). Both methods change
    // their arguments in place, so Backward starts from the result of Forward.
    int x = 17, y = 33;
    t.Forward(x, y);
    EXPECT_EQ(x, 50 - 1 - 33);
    EXPECT_EQ(y, 17);
    t.Backward(x, y);
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 33);
}

TEST(MirrorTransform, TwoFlipsGiveTheOriginal)
{
    for (const bool leftRight : {true, false}) {
        SCOPED_TRACE(leftRight);
        const Image16 original = RandomImage(13, 17, 8);
        const MirrorTransform t(leftRight, 17, 13);
        Image16 once, twice;
        ASSERT_TRUE(TransformRaster(original, t, 17, 13, once));
        // Looks at a single flip, since a transform that did nothing would also pass the
        // comparison after two.
        EXPECT_EQ(*once.PixelAt(leftRight ? 0 : 12, leftRight ? 16 : 0), *original.PixelAt(0, 0));
        ASSERT_TRUE(TransformRaster(once, t, 17, 13, twice));
        EXPECT_TRUE(SamePixels(twice, original));
    }
}

TEST(RotationTransform, ZeroDegreesKeepsSizeAndPixels)
{
    const Image16 original = RandomImage(31, 40, 9);
    // The rotation works out its own target size from the angle and the source size; without an
    // angle it must stay 40 x 31.
    const RotationTransform t(0.0, 40, 31);
    EXPECT_EQ(t.TargetWidth(), 40);
    EXPECT_EQ(t.TargetHeight(), 31);
    Image16 rotated;
    ASSERT_TRUE(TransformRaster(original, t, t.TargetWidth(), t.TargetHeight(), rotated));
    EXPECT_TRUE(SamePixels(rotated, original));
}

TEST(RotationTransform, PixelsThatNoSourceReachesAreZero)
{
    Image16 original(100, 100);
    // A uniform value other than 0 tells covered pixels from those left empty.
    original.Fill(1000);
    const RotationTransform t(45.0, 100, 100);
    // The width of the turned square is its diagonal, 100 * 1.414 = 141.4, cut to 141. Its corners
    // touch the middles of the target's sides, so the target's own corners stay uncovered.
    EXPECT_EQ(t.TargetWidth(), 141);
    Image16 rotated;
    ASSERT_TRUE(TransformRaster(original, t, t.TargetWidth(), t.TargetHeight(), rotated));
    EXPECT_EQ(*rotated.PixelAt(0, 0), 0);
    EXPECT_EQ(*rotated.PixelAt(rotated.height - 1, rotated.width - 1), 0);
    EXPECT_EQ(*rotated.PixelAt(rotated.height / 2, rotated.width / 2), 1000);
}

TEST(ForEachRowBlock, CoversEveryRowOnceWhateverTheThreadCount)
{
    for (const int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(threads);
        // 101 does not divide evenly by 2, 3 or 8, so the blocks cannot all have the same size.
        std::vector<int> seen(101, 0);
        ForEachRowBlock(
            101,
            [&](int first, int end) {
                for (int i = first; i < end; ++i)
                    ++seen[static_cast<size_t>(i)];
            },
            threads, 1);
        // A row left out would stay at 0 and one handed out twice would reach 2, so 101 ones prove
        // that the blocks neither miss nor overlap.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 101);
    }
}

}  // namespace
