/*
 * Checks how a straight cut splits a closed pixel outline, on shapes small enough to work out by
 * hand. The splitting tests pass a polygon, an empty list and a cut given as extent (dx, dy) and
 * start (x0, y0); the polygon keeps one part and the list takes the others. The returned count
 * includes the part kept, and 0 goes with an unchanged outline. The last test asks the
 * edge-against-cut predicate directly.
 */
#include "analysis/OutlineSplit.h"

#include "tests/analysis/OutlineShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

using shapes::Closed;

// The sign of a ring's area depends on its direction, so fabs makes both directions compare equal.
// The repeated closing point only adds an edge of zero length.
double AreaOf(const CropPolygon& p)
{
    std::vector<outline_split::Point> ring;
    for (const OutlinePoint& q : p.outline.points)
        ring.push_back({double(q.x), double(q.y)});
    return std::fabs(outline_split::Area(ring));
}

// The 20 x 10 rectangle, its corners clockwise or counter-clockwise on screen.
CropPolygon Rectangle(bool clockwise)
{
    return clockwise ? Closed({{0, 0}, {20, 0}, {20, 10}, {0, 10}}) : Closed({{0, 0}, {0, 10}, {20, 10}, {20, 0}});
}

TEST(OutlineSplit, RectangleCutAtXFiveGivesPiecesOf150And50WhicheverWayItRuns)
{
    for (bool clockwise : {true, false}) {
        SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
        CropPolygon p = Rectangle(clockwise);
        std::vector<CropPolygon> pieces;
        // The cut runs from (5, -10) to (5, 20), past both long sides: 15 x 10 stays in p and 5 x
        // 10 goes to the list.
        ASSERT_EQ(SplitOutlineAlongSegment(p, pieces, 0, 30, 5, -10), 2);
        EXPECT_DOUBLE_EQ(AreaOf(p), 150.0);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_DOUBLE_EQ(AreaOf(pieces[0]), 50.0);
        EXPECT_EQ(p.outline.points.front(), p.outline.points.back());
        OutlineBox box;
        pieces[0].outline.GetBoundingBox(box);
        EXPECT_EQ(box.left, 0);
        EXPECT_EQ(box.Right(), 5);
        EXPECT_EQ(pieces[0].centreX, 3);  // (0 + 0 + 5 + 5 + 2) / 4
    }
}

TEST(OutlineSplit, SegmentEndingInsideLeavesTheOutlineAlone)
{
    CropPolygon p = Rectangle(false);
    const CropPolygon before = p;
    std::vector<CropPolygon> pieces;
    // This cut stops at (5, 5), so it enters through one long side and never leaves.
    EXPECT_EQ(SplitOutlineAlongSegment(p, pieces, 0, 10, 5, -5), 0);
    EXPECT_EQ(p.outline.points, before.outline.points);
    EXPECT_TRUE(pieces.empty());
}

TEST(OutlineSplit, SmallCornerTriangleIsDropped)
{
    CropPolygon p = Rectangle(false);
    std::vector<CropPolygon> pieces;
    // From (-1, 3) to (3, -1): cuts off the triangle (0,0), (2,0), (0,2).
    EXPECT_EQ(SplitOutlineAlongSegment(p, pieces, 4, -4, -1, 3), 1);
    // A result of 1 with an empty list still means a changed outline: the triangle of 2 is gone
    // from the 200.
    EXPECT_TRUE(pieces.empty());
    EXPECT_DOUBLE_EQ(AreaOf(p), 198.0);
}

TEST(OutlineSplit, OutlineBelowEightSquarePixelsIsNeverCut)
{
    // Area 7.5: a trapezoid.
    CropPolygon p = Closed({{0, 0}, {0, 3}, {3, 3}, {2, 0}});
    ASSERT_DOUBLE_EQ(AreaOf(p), 7.5);
    std::vector<CropPolygon> pieces;
    // The cut from (1, -5) to (1, 5) crosses the whole shape, so the 0 comes from the small area
    // and not from a miss.
    EXPECT_EQ(SplitOutlineAlongSegment(p, pieces, 0, 10, 1, -5), 0);
}

TEST(OutlineSplit, ConcaveOutlineCrossedThreeTimesGivesThreePieces)
{
    // A comb with three prongs pointing down, cut across the prongs.
    CropPolygon p = Closed({{0, 0}, {0, 20}, {4, 20}, {4, 8}, {8, 8}, {8, 20}, {12, 20}, {12, 8}, {16, 8},
                            {16, 20}, {20, 20}, {20, 0}});
    const double total = AreaOf(p);
    std::vector<CropPolygon> pieces;
    // At y = 14 the cut meets six edges, two for each prong: three tips, and the rest of the comb
    // in p.
    ASSERT_EQ(SplitOutlineAlongSegment(p, pieces, 30, 0, -5, 14), 4);
    ASSERT_EQ(pieces.size(), 3u);
    double sum = AreaOf(p);
    for (const CropPolygon& q : pieces) {
        EXPECT_DOUBLE_EQ(AreaOf(q), 24.0);  // 4 x 6 prong tips
        sum += AreaOf(q);
    }
    // The total is 304, 400 less two gaps of 4 x 12; the 232 left in p and three tips of 24 must
    // add up to it.
    EXPECT_DOUBLE_EQ(sum, total);
}

TEST(OutlineSplit, CutThroughAVertexDoesNotSplitTheEdgeThere)
{
    // A diamond cut through its left and right corners.
    CropPolygon p = Closed({{10, 0}, {0, 10}, {10, 20}, {20, 10}});
    std::vector<CropPolygon> pieces;
    ASSERT_EQ(SplitOutlineAlongSegment(p, pieces, 30, 0, -5, 10), 2);
    // The corners (0, 10) and (20, 10) lie on the cut and serve both halves; an extra point there
    // would raise the count.
    EXPECT_EQ(p.Count(), 4);  // three corners and the closing point
    EXPECT_EQ(pieces[0].Count(), 4);
    EXPECT_DOUBLE_EQ(AreaOf(p) + AreaOf(pieces[0]), 200.0);
}

TEST(OutlineSplit, DegenerateCutsAndOutlinesChangeNothing)
{
    struct Row {
        const char* name;
        CropPolygon polygon;
        double dx, dy, x0, y0;
    };
    const Row rows[] = {
        {"zero-length cut", Rectangle(false), 0, 0, 5, 5},
        {"cut that misses", Rectangle(false), 0, 30, 50, -10},
        {"NaN cut", Rectangle(false), std::nan(""), 1, 5, 5},
        {"empty polygon", CropPolygon(), 0, 30, 5, -10},
        {"all points equal", Closed({{3, 3}, {3, 3}, {3, 3}, {3, 3}}), 0, 30, 3, -10},
        {"self-intersecting bow tie", Closed({{0, 0}, {20, 20}, {20, 0}, {0, 20}}), 0, 40, 10, -10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CropPolygon p = row.polygon;
        std::vector<CropPolygon> pieces;
        const int n = SplitOutlineAlongSegment(p, pieces, row.dx, row.dy, row.x0, row.y0);
        if (n == 0) {
            EXPECT_EQ(p.outline.points, row.polygon.outline.points);
        }
        // The max keeps n = 0 from giving -1, which as size_t would be huge and let a list of any
        // length pass.
        EXPECT_LE(pieces.size(), static_cast<std::size_t>(std::max(n - 1, 0)));
    }
}

TEST(OutlineSplit, SegmentsIntersectFollowsItsCases)
{
    using outline_split::Point;
    // Starts as true so that the first check shows the call itself clears it.
    bool collinear = true;
    EXPECT_TRUE(outline_split::SegmentsIntersect({0, 0}, {10, 10}, {0, 10}, {10, 0}, collinear));
    EXPECT_FALSE(collinear);
    EXPECT_TRUE(outline_split::SegmentsIntersect({0, 0}, {10, 0}, {2, 0}, {20, 0}, collinear));
    EXPECT_TRUE(collinear);
    EXPECT_FALSE(outline_split::SegmentsIntersect({0, 0}, {1, 1}, {5, 5}, {6, 7}, collinear));
    // An end of the edge on the cut's line counts; an end of the cut on the
    // edge alone does not.
    EXPECT_TRUE(outline_split::SegmentsIntersect({5, 0}, {5, 5}, {0, 0}, {10, 0}, collinear));
    EXPECT_FALSE(collinear);
    // The same touching segments with their roles swapped: the first two points are the edge, the
    // last two the cut.
    EXPECT_FALSE(outline_split::SegmentsIntersect({0, 0}, {10, 0}, {5, 0}, {5, 5}, collinear));
}

}  // namespace
