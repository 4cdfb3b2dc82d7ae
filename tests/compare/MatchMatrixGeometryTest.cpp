/*
 * Checks the arithmetic behind the match matrix without opening a window: which cell a point falls
 * in, how large cells become, how a match is coloured, which gels an axis lists and where a
 * thumbnail goes. The cases are tables of inputs and expected results, run through plain functions
 * or a geometry struct filled by hand. Index 0 stands for the header throughout, so gel cells
 * count from one.
 */
#include "compare/MatchMatrixGeometry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MatchMatrixGeometry, PointsMapToHeaderOrCellIndexesHeldAtTheLast)
{
    MatchMatrixGeometry g;
    g.cellWidth = 50;
    g.cellHeight = 40;
    g.columns = 6;
    g.rows = 6;
    struct Row {
        std::string name;
        int x, y, scrollX, scrollY;
        int column, row;
    };
    // The expected indexes agree with (point + scroll - 12) / cell size, held at the last cell.
    // For "scrolled" that is (63 + 100 - 12) / 50 = 3 across and (53 + 80 - 12) / 40 = 3 down.
    const Row rows[] = {
        {"corner", 10, 10, 0, 0, 0, 0},
        {"header row", 100, 30, 0, 0, 1, 0},
        {"header column", 40, 100, 0, 0, 0, 2},
        {"first cell", 63, 53, 0, 0, 1, 1},
        {"last cell", 12 + 50 * 6 + 10, 12 + 40 * 6 + 10, 0, 0, 6, 6},
        {"past the last", 2000, 2000, 0, 0, 6, 6},
        {"scrolled", 63, 53, 100, 80, 3, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g.scrollX = row.scrollX;
        g.scrollY = row.scrollY;
        EXPECT_EQ(g.ColumnAt(row.x), row.column);
        EXPECT_EQ(g.RowAt(row.y), row.row);
    }
    // The last row leaves the grid scrolled by 100 and 80, which would shift the positions checked
    // next.
    g.scrollX = g.scrollY = 0;
    EXPECT_EQ(g.CellLeft(1), 63);
    EXPECT_EQ(g.CellTop(2), 93);
    EXPECT_TRUE(g.NearVerticalSeparator(59 + 4));
    EXPECT_FALSE(g.NearVerticalSeparator(59 + 5));
    EXPECT_TRUE(g.NearHorizontalSeparator(49 - 4));
}

TEST(MatchMatrixGeometry, CellsFitTheClientUnlessTheyWouldBeSmallerThanFour)
{
    bool fixed = false;
    // The 712 pixels lose 12 and are shared by seven cells, the header included: 700 / 7 = 100.
    // For 60 cells, 188 / 61 is below 4, so the size is held at 4 and the flag set.
    EXPECT_EQ(FittedCellSize(712, 6, fixed), 100);
    EXPECT_FALSE(fixed);
    EXPECT_EQ(FittedCellSize(200, 60, fixed), 4);
    EXPECT_TRUE(fixed);
    // Reset so that the flag seen below comes from the call with no room and no cells.
    fixed = false;
    EXPECT_EQ(FittedCellSize(0, 0, fixed), 4);
    EXPECT_TRUE(fixed);
}

TEST(MatchMatrixGeometry, CellColoursShowTheVectorCountsAgainstTheStrongestMatch)
{
    struct Row {
        std::string name;
        bool matched;
        int primary, secondary, hand, max;
        std::optional<RgbColour> colour;
    };
    // Secondary, primary and hand counts give red, green and blue as count * 255 / max, cut to
    // whole numbers: 4 of 10 gives 102 and 5 of 10 gives 127. A maximum of 0 gives white instead
    // of a division by zero, and counts of -1 are held at black.
    const Row rows[] = {
        {"no match", false, 5, 5, 5, 10, std::nullopt},
        {"primary only, strongest", true, 10, 0, 0, 10, RgbColour{0, 255, 0}},
        {"primary only, weaker", true, 4, 0, 0, 10, RgbColour{0, 102, 0}},
        {"all kinds", true, 10, 5, 2, 10, RgbColour{127, 255, 51}},
        {"no counts anywhere", true, 0, 0, 0, 0, RgbColour{255, 255, 255}},
        {"not counted yet", true, -1, -1, -1, 10, RgbColour{0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MatchCellColour(row.matched, row.primary, row.secondary, row.hand, row.max), row.colour);
    }
}

TEST(MatchMatrixGeometry, AxesListTheChosenGroupsWithPlaceholdersOnlyWhenNotCompact)
{
    // No gels stand at these addresses; they serve as distinct values, which works as long as the
    // layout does not read through them.
    Gel* g1 = reinterpret_cast<Gel*>(0x10);
    Gel* g2 = reinterpret_cast<Gel*>(0x20);
    Gel* g3 = reinterpret_cast<Gel*>(0x30);
    // The flag decides whether a group gets a null placeholder before its gels, and compact mode
    // drops it. Group 0 means both groups; 2 picks the second, counted from one.
    const std::vector<MatrixAxisGroup> groups = {{{g1, g2}, true}, {{g3}, false}};
    EXPECT_EQ(LayOutMatrixAxis(groups, 0, true), (std::vector<Gel*>{g1, g2, g3}));
    EXPECT_EQ(LayOutMatrixAxis(groups, 0, false), (std::vector<Gel*>{nullptr, g1, g2, g3}));
    EXPECT_EQ(LayOutMatrixAxis(groups, 2, false), (std::vector<Gel*>{g3}));
    EXPECT_TRUE(LayOutMatrixAxis({}, 0, false).empty());
}

TEST(MatchMatrixGeometry, ThumbnailsFitTheirCellAtTheImagesAspectRatioCentred)
{
    struct Row {
        const char* name;
        MatrixRect cell;
        int imageWidth, imageHeight;
        MatrixRect fitted;
    };
    // The tighter side sets the scale: 80 x 320 in 200 x 100 becomes 25 x 100, and x is 10 + (200
    // - 25) / 2 = 97. A side that would shrink to nothing keeps one pixel, while an empty image or
    // cell gives a zero size at the cell's corner.
    const Row rows[] = {
        {"tall image in a wide cell", {10, 9, 200, 100}, 80, 320, {97, 9, 25, 100}},
        {"wide image in a tall cell", {0, 0, 100, 200}, 300, 150, {0, 75, 100, 50}},
        {"same ratio fills the cell", {5, 5, 90, 60}, 180, 120, {5, 5, 90, 60}},
        {"a sliver keeps one pixel", {0, 0, 100, 10}, 1, 1000, {49, 0, 1, 10}},
        {"empty image", {3, 4, 50, 50}, 0, 10, {3, 4, 0, 0}},
        {"empty cell", {3, 4, 0, 50}, 10, 10, {3, 4, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MatrixRect fitted = FitThumbnail(row.cell, row.imageWidth, row.imageHeight);
        EXPECT_EQ(fitted.x, row.fitted.x);
        EXPECT_EQ(fitted.y, row.fitted.y);
        EXPECT_EQ(fitted.width, row.fitted.width);
        EXPECT_EQ(fitted.height, row.fitted.height);
    }
}

}  // namespace
