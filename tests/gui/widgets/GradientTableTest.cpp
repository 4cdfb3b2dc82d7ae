/*
 * Compares the gradient table with a second, plain version of its formula and with a few colours
 * worked out by hand. Reference() computes one entry from the table size and base colour, and At()
 * reads the same entry from the table as three numbers. The remaining tests fix the corners, the
 * single row and the positions outside.
 */
#include "gui/widgets/GradientTable.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Rgb = std::array<int, 3>;

Rgb At(const GradientTable& t, int column, int row)
{
    const wxColour c = t.GetColour(column, row);
    return {c.Red(), c.Green(), c.Blue()};
}

// The formula written out plainly, in doubles: left and right columns blend
// the corner colours by the row's share p, the columns between blend the
// row's left and right entries.
Rgb Reference(int n, int m, Rgb base, int column, int row)
{
    const Rgb white{255, 255, 255};
    const Rgb black{0, 0, 0};
    // p is the percentage of `a`, and `b` gets the rest. The integer division cuts the fraction
    // off.
    const auto blend = [](Rgb a, Rgb b, int p) {
        Rgb out{};
        for (int i = 0; i < 3; ++i)
            out[i] = (b[i] * (100 - p) + a[i] * p) / 100;
        return out;
    };
    // The share is 100 in the top row and falls to 100 / m in the last. The tiny addend keeps a
    // whole percentage that came out slightly low from being cut to the number below.
    const int p = static_cast<int>((m - row) * 100.0 / m + 1e-9);
    const Rgb left = blend(base, black, p);
    const Rgb right = blend(white, black, p);
    // The outer columns return first, so with two columns the division by n - 2 is never reached.
    if (column == n - 1)
        return right;
    if (column == 0)
        return left;
    // The percentage is the share of the right colour: with 12 columns, column 5 is an even mix of
    // 50.
    return blend(right, left, static_cast<int>(column * 100.0 / (n - 2) + 1e-9));
}

TEST(GradientTable, EveryEntryMatchesTheFormula)
{
    struct Row {
        const char* name;
        int columns;
        int rows;
        Rgb base;
    };
    const Row rows[] = {
        {"default blue 12x8", 12, 8, {0, 0, 255}},
        {"odd sizes", 7, 13, {200, 100, 50}},
        {"two columns", 2, 5, {10, 20, 30}},
        {"one row", 6, 1, {255, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GradientTable table(row.columns, row.rows);
        table.SetBaseColour(wxColour(row.base[0], row.base[1], row.base[2]));
        for (int r = 0; r < row.rows; ++r) {
            for (int c = 0; c < row.columns; ++c)
                ASSERT_EQ(At(table, c, r), Reference(row.columns, row.rows, row.base, c, r)) << c << "," << r;
        }
    }
}

TEST(GradientTable, DefaultsRunFromBlueAndWhiteToNearlyBlack)
{
    GradientTable table(10, 4);
    EXPECT_EQ(At(table, 0, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(At(table, 9, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(At(table, 8, 0), At(table, 9, 0)) << "column n - 2 already equals the right column";
    // A quarter of 255 is 63.75, cut to 63.
    EXPECT_EQ(At(table, 9, 3), (Rgb{63, 63, 63})) << "the bottom row keeps 100 / rows percent";
}

TEST(GradientTable, RedBaseGivesRedTopLeftAndWhiteTopRight)
{
    GradientTable table(5, 5);
    table.SetBaseColour(*wxRED);
    EXPECT_EQ(At(table, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(table, 4, 0), (Rgb{255, 255, 255}));
}

TEST(GradientTable, PositionsOutsideTheTableAreBlack)
{
    // Valid indices run from 0 to 2, so -1 and 3 are the first ones outside.
    GradientTable table(3, 3);
    EXPECT_EQ(At(table, -1, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(table, 0, 3), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(table, 3, 1), (Rgb{0, 0, 0}));
}

TEST(GradientTable, SingleRowUsesTheFullTopColour)
{
    // The only row has a share of 100, so no black is mixed in.
    GradientTable table(4, 1);
    EXPECT_EQ(At(table, 0, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(At(table, 3, 0), (Rgb{255, 255, 255}));
}

}  // namespace
