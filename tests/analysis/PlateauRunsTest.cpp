/*
 * Holds PlateauRuns to a plain pixel scan. A test builds a raster, random or drawn from text, and
 * hands it to a helper that runs the scan on one copy of the mask and Find followed by Grow on
 * another, with one thread and with eight. Candidates must agree in order, count and the very bits
 * of their centres, and the masks must end alike. The copies are needed because the marks are
 * changed in place while plateaus are sought.
 */
#include "analysis/PlateauRuns.h"
#include "analysis/ScaleCandidates.h"
#include "analysis/WorkerPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Plateau growing as one scan pixel by pixel: each marked pixel at or below
// the ceiling unites the plateaus of the three pixels above it with the
// current one of its row (the one above surviving), or starts a plateau.
// The runs must give what this gives, in the same order.
ScaleCandidateList ScanPixelByPixel(const Image16& eroded, Image8& mask, int scale, uint16_t ceiling)
{
    // A node of a union-find forest. A parent of -1 marks a root; a node merged into another keeps
    // its old sums, which are not read again. Nodes stay at the index where they were created, and
    // that fixes the order of the output.
    struct Plateau {
        double sumX = 0, sumY = 0;
        int64_t count = 0;
        int32_t parent = -1;
        // Taken from the plateau's first pixel and left alone by unions, so the survivor's value
        // is the one reported. Joining does not compare pixel values.
        uint16_t value = 0;
        bool strict = true;
    };
    std::vector<Plateau> items;
    const auto root = [&](int32_t i) {
        while (items[static_cast<std::size_t>(i)].parent >= 0)
            i = items[static_cast<std::size_t>(i)].parent;
        return i;
    };
    // Returns `above` as it stands when the row has no current plateau, so the result may be a
    // node that was merged earlier; the caller looks up its root before adding to it.
    const auto unite = [&](int32_t above, int32_t current) {
        if (current < 0)
            return above;
        const int32_t a = root(above);
        const int32_t b = root(current);
        // Linking a root to itself would make root() loop forever, and its sums would be doubled.
        if (a == b)
            return a;
        Plateau& kept = items[static_cast<std::size_t>(a)];
        Plateau& gone = items[static_cast<std::size_t>(b)];
        gone.parent = a;
        kept.sumX += gone.sumX;
        kept.sumY += gone.sumY;
        kept.count += gone.count;
        kept.strict = kept.strict && gone.strict;
        return a;
    };
    const int rows = eroded.height;
    const int columns = eroded.width;
    std::vector<int32_t> above(static_cast<std::size_t>(columns), -1), here(static_cast<std::size_t>(columns), -1);
    // The border rows and columns are left out so that each visited pixel has all its neighbours.
    // Their marks stay as they were, and the shoulder test below still reads them.
    for (int row = 1; row < rows - 1; ++row) {
        std::fill(here.begin(), here.end(), -1);
        const uint16_t* pixels = eroded.RowAt(row);
        // The mask has a margin of `scale` pixels on each side, so pixel (row, column) of the
        // eroded image has its mark at (row + scale, column + scale).
        uint8_t* marks = mask.RowAt(row + scale) + scale;
        int32_t current = -1;
        for (int column = 1; column < columns - 1; ++column) {
            const uint16_t v = pixels[column];
            // Clearing marks during the scan cannot change a shoulder test: a shoulder equals a
            // pixel at or below the ceiling, so its own mark is not one that the ceiling clears.
            if (marks[column] == 0 || v > ceiling) {
                marks[column] = 0;
                current = -1;
                continue;
            }
            // Left to right matters, since the plateau met later survives. Where a left arm 0 and
            // a right arm 1 meet, current becomes 0 first, then unite(1, 0) keeps 1, and the
            // candidate comes out in the place of 1.
            for (int dc = -1; dc <= 1; ++dc)
                if (const int32_t a = above[static_cast<std::size_t>(column + dc)]; a >= 0)
                    current = unite(a, current);
            if (current < 0) {
                items.push_back({static_cast<double>(column + scale), static_cast<double>(row + scale), 1, -1, v, true});
                current = static_cast<int32_t>(items.size() - 1);
            } else {
                // `above` may still name a plateau that was merged away further left or in an
                // earlier row; adding to that node would lose the pixel.
                current = root(current);
                Plateau& p = items[static_cast<std::size_t>(current)];
                p.sumX += column + scale;
                p.sumY += row + scale;
                ++p.count;
            }
            here[static_cast<std::size_t>(column)] = current;
            // An unmarked direct neighbour of the same value means the plateau goes on beyond its
            // marks, so it is not strict. Diagonal neighbours are not asked.
            const auto shoulder = [&](int r, int c) {
                return eroded.RowAt(r)[c] == v && mask.RowAt(r + scale)[c + scale] == 0;
            };
            if (shoulder(row - 1, column) || shoulder(row + 1, column) || shoulder(row, column - 1) ||
                shoulder(row, column + 1))
                items[static_cast<std::size_t>(current)].strict = false;
        }
        std::swap(above, here);
    }
    ScaleCandidateList out;
    // Only roots that stayed strict through every union come out. Each has at least one pixel, so
    // the divisions below have a nonzero count.
    for (const Plateau& p : items) {
        if (p.parent >= 0 || !p.strict)
            continue;
        ScaleCandidate c;
        // The sums are whole numbers held exactly in double and rounded once here, so a different
        // order of adding gives the same bits.
        c.x = static_cast<float>(p.sumX / static_cast<double>(p.count));
        c.y = static_cast<float>(p.sumY / static_cast<double>(p.count));
        c.count = static_cast<int32_t>(p.count);
        c.scale = static_cast<uint16_t>(scale);
        c.value = p.value;
        out.push_back(c);
    }
    return out;
}

struct Raster {
    Image16 eroded;
    Image8 mask;
};

// Values from a small alphabet and marks at the given density, so that runs
// of equal values, shoulders, U and V shapes and merges of every kind occur.
Raster RandomRaster(int rows, int columns, int scale, double density, int values, uint32_t seed)
{
    Raster r;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(r.eroded.Allocate(rows, columns));
    EXPECT_TRUE(r.mask.Reallocate(rows + 2 * scale, columns + 2 * scale, 0));
    r.mask.Fill(0);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            // With four values the pixels run from 100 to 103, so a ceiling of 101 keeps the marks
            // of about half of them.
            r.eroded.RowAt(i)[j] = static_cast<uint16_t>(100 + static_cast<int>(unit(random) * values));
            r.mask.RowAt(i + scale)[j + scale] = unit(random) < density ? 1 : 0;
        }
    return r;
}

// Draws the mask from a picture: '#' marked, anything else not.
Raster Picture(const std::vector<std::string>& lines, uint16_t value)
{
    Raster r;
    const int rows = static_cast<int>(lines.size());
    const int columns = static_cast<int>(lines[0].size());
    EXPECT_TRUE(r.eroded.Allocate(rows, columns));
    EXPECT_TRUE(r.mask.Reallocate(rows, columns, 0));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            const bool marked = lines[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] == '#';
            // Unmarked pixels lie one below the marked value, so no shoulder arises and each drawn
            // plateau is strict.
            r.eroded.RowAt(i)[j] = marked ? value : static_cast<uint16_t>(value - 1);
            r.mask.RowAt(i)[j] = marked ? 1 : 0;
        }
    return r;
}

void ExpectSameCandidates(const ScaleCandidateList& expected, const ScaleCandidateList& actual)
{
    // Stops this helper before the loop could index past the shorter list. The caller goes on, so
    // the masks are still compared.
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        // Compares bits, without a tolerance: even a last-place rounding difference fails.
        EXPECT_EQ(0, std::memcmp(&expected[i].x, &actual[i].x, sizeof(float)));
        EXPECT_EQ(0, std::memcmp(&expected[i].y, &actual[i].y, sizeof(float)));
        EXPECT_EQ(expected[i].count, actual[i].count);
        EXPECT_EQ(expected[i].scale, actual[i].scale);
        EXPECT_EQ(expected[i].value, actual[i].value);
    }
}

// Both ways on copies of the raster, on one thread and on eight; the masks
// must also end alike (marks above the ceiling cleared).
void ExpectRunsAsTheScan(const Raster& raster, int scale, uint16_t ceiling)
{
    Image8 scanMask;
    ASSERT_TRUE(scanMask.Reallocate(raster.mask.height, raster.mask.width, 0));
    for (int i = 0; i < raster.mask.height; ++i)
        std::memcpy(scanMask.RowAt(i), raster.mask.RowAt(i), static_cast<std::size_t>(raster.mask.width));
    const ScaleCandidateList expected = ScanPixelByPixel(raster.eroded, scanMask, scale, ceiling);
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        SetAnalysisThreadCount(threads);
        Image8 mask;
        ASSERT_TRUE(mask.Reallocate(raster.mask.height, raster.mask.width, 0));
        for (int i = 0; i < raster.mask.height; ++i)
            std::memcpy(mask.RowAt(i), raster.mask.RowAt(i), static_cast<std::size_t>(raster.mask.width));
        ScaleCandidateList actual;
        PlateauRuns runs;
        runs.Find(raster.eroded, mask, scale, ceiling);
        runs.Grow(actual);
        ExpectSameCandidates(expected, actual);
        for (int i = 0; i < mask.height; ++i)
            ASSERT_EQ(0, std::memcmp(mask.RowAt(i), scanMask.RowAt(i), static_cast<std::size_t>(mask.width)));
    }
    SetAnalysisThreadCount(0);
}

TEST(PlateauRuns, GiveTheCandidatesOfAScanPixelByPixelInItsOrder)
{
    struct Row {
        const char* name;
        int rows, columns, scale;
        double density;
        int values;
        uint16_t ceiling;
    };
    // Dense marks of few values give long runs, U and V shapes and plateaus
    // that meet across many rows; 1,500 rows of 64 columns cross stripes.
    const Row table[] = {
        {"dense, two values", 120, 90, 0, 0.7, 2, kNoCeiling},
        {"dense, one value", 100, 100, 3, 0.6, 1, kNoCeiling},
        {"sparse, many values", 150, 130, 7, 0.1, 50, kNoCeiling},
        {"half marked, ceiling", 110, 140, 2, 0.5, 4, 101},
        {"across stripes", 1500, 64, 1, 0.55, 2, kNoCeiling},
        {"across stripes, ceiling", 1500, 64, 0, 0.65, 3, 100},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // Six rows with three seeds make 18 rasters, each searched with both thread counts.
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            const Raster raster = RandomRaster(row.rows, row.columns, row.scale, row.density, row.values, seed);
            ExpectRunsAsTheScan(raster, row.scale, row.ceiling);
        }
    }
}

TEST(PlateauRuns, ShapesWhoseArmsMeetBelowKeepThePlateauOfTheScan)
{
    struct Row {
        const char* name;
        std::vector<std::string> picture;
    };
    // In the V the arms start as plateaus 0 and 1 and meet at column 4 of row 4. One candidate
    // remains, with 7 pixels, x = 28 / 7 = 4 and y = 16 / 7. The separate tops give three
    // candidates, of 1, 3 and 2 pixels.
    const Row table[] = {
        {"U", {"..........", ".#......#.", ".#......#.", ".########.", ".........."}},
        {"V", {"..........", ".#.....#..", "..#...#...", "...#.#....", "....#.....", ".........."}},
        {"W under a bar", {"...........", ".####......", ".#..#..#.#.", ".#..####.#.", ".#.......#.", ".#########.", "..........."}},
        {"separate tops", {"........", ".#...##.", "......#.", ".##.....", "........"}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        ExpectRunsAsTheScan(Picture(row.picture, 500), 0, kNoCeiling);
    }
}

// A row wider than the longest run kept in one piece.
TEST(PlateauRuns, ARunLongerThanOnePieceStaysOneRun)
{
    // Density 0 leaves the mask empty and one value makes each pixel 100. The marks below raise
    // their pixels to 200, so nothing unmarked equals them.
    Raster raster = RandomRaster(4, 40000, 0, 0.0, 1, 5);
    const auto mark = [&](int row, int column) {
        raster.mask.RowAt(row)[column] = 1;
        raster.eroded.RowAt(row)[column] = 200;
    };
    for (int j = 1; j < 39999; ++j)
        mark(1, j);
    // Two pixels of the next row join it near either end.
    mark(2, 39990);
    mark(2, 5);
    ExpectRunsAsTheScan(raster, 0, kNoCeiling);
    PlateauRuns runs;
    ScaleCandidateList found;
    // The raster's own mask can be used up here, since the comparison above worked on copies.
    runs.Find(raster.eroded, raster.mask, 0);
    runs.Grow(found);
    ASSERT_EQ(1u, found.size());
    // Columns 1 to 39998 of row 1 and the two pixels below them.
    EXPECT_EQ(39998 + 2, found[0].count);
}

}  // namespace
