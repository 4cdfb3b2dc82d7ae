/*
 * Exercises the round trip between closed integer outlines and 8-bit masks: RenderMask and
 * PaintPolygon turn a polygon into pixels, and TraceMask turns pixels back into a polygon.
 * NormalizeOutline, UniteOutlines, corner features and splitting are checked beside them. The
 * tests build small shapes by hand and compare bounding boxes, pixel counts or point lists. A
 * closed outline repeats its first point at the end, so a four-cornered shape has five points. The
 * origin that RenderMask returns is what TraceMask needs as its offset to get back to outline
 * coordinates.
 */
#include "analysis/ContourTrace.h"
#include "analysis/OutlineSplit.h"

#include "tests/analysis/OutlineShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

using shapes::Closed;

CropPolygon Disc(double radius, int cx, int cy, int corners = 40)
{
    return shapes::RegularPolygon(corners, radius, cx, cy);
}

// The explicit fill makes every pixel background, whatever the constructor leaves in the buffer;
// the tests then paint only what they need.
Image8 BlankMask(int rows, int columns)
{
    Image8 mask(rows, columns);
    mask.Fill(0);
    return mask;
}

// Right and bottom are exclusive: left 3 with width 5 paints columns 3 to 7. PixelAt takes the row
// first. Nothing is clipped, so the rectangle must lie inside the mask.
void FillRect(Image8& mask, int left, int top, int width, int height)
{
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            *mask.PixelAt(y, x) = 1;
}

// Counts nonzero pixels instead of summing values, so a pixel that a trace has raised above 1
// still counts once.
int PaintedPixels(const Image8& mask)
{
    int n = 0;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            n += *mask.PixelAt(y, x) != 0;
    return n;
}

TEST(ContourTrace, FilledSquareTracesToItsCornersShiftedByTheOffset)
{
    Image8 mask = BlankMask(12, 12);
    FillRect(mask, 3, 4, 5, 5);
    CropPolygon p;
    TraceMask(p, mask, 100, 200);
    // Together with the upper limit of 5 below, this pins the count to exactly five points.
    ASSERT_GE(p.Count(), 5);
    EXPECT_EQ(p.outline.points.front(), p.outline.points.back());
    OutlineBox box;
    ASSERT_TRUE(p.outline.GetBoundingBox(box));
    // Column 3 plus offset 100 gives 103, and row 4 plus 200 gives 204. Width and height count
    // pixels inclusively, so columns 103 to 107 make 5.
    EXPECT_EQ(box.left, 103);
    EXPECT_EQ(box.top, 204);
    EXPECT_EQ(box.width, 5);
    EXPECT_EQ(box.height, 5);
    for (const OutlinePoint& q : p.outline.points) {
        const bool onBorder = q.x == 103 || q.x == 107 || q.y == 204 || q.y == 208;
        EXPECT_TRUE(onBorder) << q.x << "," << q.y;
    }
    EXPECT_LE(p.Count(), 5);  // the four corners and the closing point
    // Visited boundary pixels are counted up.
    EXPECT_GE(*mask.PixelAt(4, 7), 2);
}

TEST(ContourTrace, RegionTouchingColumnZeroStartsWhereTheLeftNeighbourIsBackground)
{
    Image8 mask = BlankMask(10, 10);
    FillRect(mask, 1, 2, 5, 1);  // the first row starts at column 1
    FillRect(mask, 0, 3, 6, 4);  // the others touch column 0
    CropPolygon p;
    TraceMask(p, mask, 0, 0);
    ASSERT_GT(p.Count(), 0);
    OutlineBox box;
    ASSERT_TRUE(p.outline.GetBoundingBox(box));
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.width, 6);
    EXPECT_EQ(box.height, 5);
}

TEST(ContourTrace, IsolatedFirstCandidateLeavesThePolygonEmpty)
{
    Image8 mask = BlankMask(20, 20);
    *mask.PixelAt(1, 5) = 1;
    FillRect(mask, 5, 8, 6, 6);
    // The polygon starts with points in it, so the test also shows that TraceMask discards the old
    // outline. The square at rows 8 to 13 must not be traced in place of the lone pixel above it.
    CropPolygon p = Closed({{1, 1}, {2, 2}, {3, 1}});
    TraceMask(p, mask, 0, 0);
    EXPECT_EQ(p.Count(), 0);
}

TEST(ContourTrace, OfTwoRegionsOnlyTheUpperIsTraced)
{
    Image8 mask = BlankMask(30, 20);
    FillRect(mask, 8, 2, 6, 6);
    FillRect(mask, 2, 15, 10, 10);
    CropPolygon p;
    TraceMask(p, mask, 0, 0);
    OutlineBox box;
    ASSERT_TRUE(p.outline.GetBoundingBox(box));
    EXPECT_EQ(box.top, 2);
    // Bottom is the last row inside the box: rows 2 to 7 for a height of 6.
    EXPECT_EQ(box.Bottom(), 7);
}

TEST(ContourTrace, RegionOnTheMasksLastRowIsTracedToo)
{
    Image8 mask = BlankMask(8, 8);
    FillRect(mask, 2, 4, 4, 4);
    CropPolygon p;
    TraceMask(p, mask, 0, 0);
    OutlineBox box;
    ASSERT_TRUE(p.outline.GetBoundingBox(box));
    EXPECT_EQ(box.Bottom(), 7);
}

TEST(ContourTrace, CheckerboardTraceEndsWithinItsBound)
{
    // Painted pixels touch one another only diagonally here, which gives the trace a great many
    // branches. Only termination and the point limit of 12801 are checked, not the resulting
    // shape.
    Image8 mask = BlankMask(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            *mask.PixelAt(y, x) = (x + y) % 2;
    CropPolygon p;
    TraceMask(p, mask, 0, 0);
    EXPECT_LE(p.Count(), 100 * 128 + 1);
}

TEST(RenderMask, DefaultMarginsCentreTheShapeIn127By127)
{
    const CropPolygon square = Closed({{10, 20}, {30, 20}, {30, 30}, {10, 30}});  // 21 x 11
    Image8 mask;
    const MaskPlacement at = RenderMask(square.outline, mask);
    ASSERT_TRUE(at.painted);
    EXPECT_EQ(mask.width, 127);
    EXPECT_EQ(mask.height, 127);
    // The free space is split in two and an odd pixel would go to the left or top. Here 127 - 21
    // leaves 106, so left is 53; 127 - 11 leaves 116, so top is 58. The origin is therefore (-43,
    // -38), and adding it to a mask position gives the outline position.
    const int left = 127 - 21 - (127 - 21) / 2, top = 127 - 11 - (127 - 11) / 2;
    EXPECT_EQ(at.originX, 10 - left);
    EXPECT_EQ(at.originY, 20 - top);
    EXPECT_EQ(*mask.PixelAt(top, left), 1);
    EXPECT_EQ(*mask.PixelAt(top + 10, left + 20), 1);
    EXPECT_EQ(*mask.PixelAt(top - 1, left), 0);
    EXPECT_EQ(PaintedPixels(mask), 21 * 11);
}

TEST(RenderMask, MarginsSizeTheMaskAroundTheShape)
{
    const CropPolygon square = Closed({{10, 20}, {30, 20}, {30, 30}, {10, 30}});
    Image8 mask;
    // With -1 for the last two arguments the 127 default no longer applies, and the mask is the
    // shape plus its margin on both sides: 25 by 17.
    const MaskPlacement at = RenderMask(square.outline, mask, 2, 3, -1, -1);
    EXPECT_EQ(mask.width, 2 + 21 + 2);
    EXPECT_EQ(mask.height, 3 + 11 + 3);
    EXPECT_EQ(at.originX, 8);
    EXPECT_EQ(*mask.PixelAt(3, 2), 1);
}

TEST(RenderMask, ShapeLargerThanTheDefaultGetsALargerMask)
{
    const CropPolygon square = Closed({{0, 0}, {199, 0}, {199, 49}, {0, 49}});
    Image8 mask;
    const MaskPlacement at = RenderMask(square.outline, mask);
    // Each axis is sized separately: 200 exceeds 127 and is used as it is, while the height of 50
    // still gets 127.
    EXPECT_EQ(mask.width, 200);
    EXPECT_EQ(mask.height, 127);
    EXPECT_EQ(at.originX, 0);
    EXPECT_EQ(PaintedPixels(mask), 200 * 50);
}

TEST(RenderMask, PolygonOfThreePointsPaintsNothing)
{
    // Closing two corners gives three points, a line there and back that encloses no area.
    const CropPolygon two = Closed({{0, 0}, {10, 10}});
    Image8 mask;
    RenderMask(two.outline, mask, 1, 1, 1, 1);
    EXPECT_EQ(PaintedPixels(mask), 0);
}

TEST(RenderMask, HugeOutlineIsRefusedWithoutAllocating)
{
    // This spans the whole int16 range, 65536 by 65536 pixels. NormalizeOutline must leave such an
    // outline untouched, not empty it.
    const CropPolygon huge = Closed({{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}});
    Image8 mask;
    EXPECT_FALSE(RenderMask(huge.outline, mask).painted);
    EXPECT_TRUE(mask.IsEmpty());
    CropPolygon copy = huge;
    NormalizeOutline(copy);
    EXPECT_EQ(copy.outline.points, huge.outline.points);
}

TEST(PaintPolygon, InteriorIsPaintedAndTheOutsideNotAgainstTheCrossingTest)
{
    // Reference: pixels more than a pixel inside must be 1, more than a pixel
    // outside 0; the band along the border may go either way.
    const CropPolygon shapes[] = {
        Disc(15, 20, 20, 40),
        Closed({{2, 2}, {35, 5}, {20, 18}, {36, 36}, {4, 30}}),  // concave
    };
    for (const CropPolygon& shape : shapes) {
        Image8 mask = BlankMask(40, 40);
        // PaintPolygon gets the corners without the repeated closing point, hence the span that is
        // one shorter.
        PaintPolygon(std::span(shape.outline.points).first(shape.outline.points.size() - 1), 0, 0, mask);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                // A pixel is near the border when any of its eight neighbours gives a different
                // Contains result. For the disc, (20, 20) and (0, 0) are both compared, while (35,
                // 20) is skipped because (34, 20) is inside and (36, 20) outside.
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = shape.Contains(x + dx, y + dy) != shape.Contains(x, y);
                if (!near) {
                    ASSERT_EQ(*mask.PixelAt(y, x) != 0, shape.Contains(x, y)) << x << "," << y;
                }
            }
    }
}

TEST(ContourTrace, TracedDiscRepaintsWithinFivePercentOfItsArea)
{
    const CropPolygon disc = Disc(10, 30, 30);
    Image8 mask;
    const MaskPlacement at = RenderMask(disc.outline, mask, 5, 5);
    const int painted = PaintedPixels(mask);
    CropPolygon traced;
    // Passing the placement origin as the offset puts the traced outline back at the disc's own
    // coordinates.
    TraceMask(traced, mask, at.originX, at.originY);
    Image8 again;
    RenderMask(traced.outline, again, 5, 5);
    EXPECT_NEAR(PaintedPixels(again), painted, 0.05 * painted);
}

TEST(ContourTrace, NormalizeIsIdempotent)
{
    for (const CropPolygon& shape : {Disc(12, 50, 60), Disc(25, 0, 0, 17),
                                     Closed({{2, 2}, {35, 5}, {20, 18}, {36, 36}, {4, 30}})}) {
        CropPolygon once = shape;
        NormalizeOutline(once);
        // More than four points are required first, since an outline that had been emptied would
        // pass the equality below trivially.
        ASSERT_GT(once.Count(), 4);
        CropPolygon twice = once;
        NormalizeOutline(twice);
        EXPECT_EQ(twice.outline.points, once.outline.points);
    }
}

TEST(ContourTrace, UnionEnclosesBothShapesAndTheBridge)
{
    CropPolygon a = Closed({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const CropPolygon b = Closed({{40, 20}, {50, 20}, {50, 30}, {40, 30}});
    // The centres are (5, 5) and (45, 25), so the bridge points (15, 10), (25, 15) and (35, 20)
    // lie exactly on the line between them.
    UniteOutlines(a, b);
    ASSERT_GT(a.Count(), 4);
    // Points well inside either square and on the bridge between the centres.
    for (const auto& [x, y] : {std::pair{2, 2}, {8, 8}, {42, 22}, {48, 28}, {25, 15}, {15, 10}, {35, 20}})
        EXPECT_TRUE(a.Contains(x, y)) << x << "," << y;
    // These two points lie in the free corners of the common bounding box, so a result that merely
    // filled the box would fail.
    EXPECT_FALSE(a.Contains(45, 5));
    EXPECT_FALSE(a.Contains(5, 25));
    OutlineBox box;
    a.outline.GetBoundingBox(box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.Right(), 50);

    CropPolygon unchanged = b;
    UniteOutlines(unchanged, CropPolygon());
    EXPECT_EQ(unchanged.outline.points, b.outline.points);
}

TEST(CornerFeatures, SpecialCasesOfRepeatedNeighbours)
{
    // Point 2 has point 1 at the same place and point 3 at (10, 10), so its chord is 10 long.
    // Point 3 lies 10 / sqrt(2), about 7.07, from the chord joining (10, 0) and (0, 10).
    const IntPoint points[] = {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}};
    float angles[5], distances[5];
    ComputeCornerFeatures(points, angles, distances);
    // Point 1 equals its next: 0 and 0.
    EXPECT_EQ(angles[1], 0.0f);
    EXPECT_EQ(distances[1], 0.0f);
    // Point 2 equals its previous: the chord length and a right angle.
    EXPECT_FLOAT_EQ(distances[2], 10.0f);
    EXPECT_FLOAT_EQ(angles[2], std::numbers::pi_v<float> / 2);
    // A plain right-angled corner.
    EXPECT_FLOAT_EQ(angles[3], std::numbers::pi_v<float> / 2);
    EXPECT_NEAR(distances[3], 10 / std::sqrt(2.0), 1e-5);
}

}  // namespace

namespace {

TEST(OutlineGeometry, DegeneratePolygonsGiveDefinedResultsEverywhere)
{
    struct Row {
        const char* name;
        CropPolygon polygon;
    };
    CropPolygon one;
    // Added directly because Closed would repeat the point and give two.
    one.AddPoint({4, 4});
    const Row rows[] = {
        {"empty", CropPolygon()},
        {"one point", one},
        {"two points", Closed({{4, 4}})},
        {"three points", Closed({{4, 4}, {9, 9}})},
        {"all points equal", Closed({{6, 6}, {6, 6}, {6, 6}, {6, 6}})},
        {"self-intersecting bow tie", Closed({{0, 0}, {20, 20}, {20, 0}, {0, 20}})},
        {"near the int16 ends", Closed({{32760, 32760}, {32767, 32760}, {32767, 32767}, {32760, 32767}})},
        {"near the int16 starts", Closed({{-32768, -32768}, {-32760, -32768}, {-32760, -32760}})},
    };
    const CropPolygon square = Closed({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    for (const Row& row : rows) {
        // Puts the row's name into any failure message, since all shapes share the same checks.
        SCOPED_TRACE(row.name);
        CropPolygon p = row.polygon;
        const double roundness = p.outline.GetRoundness();
        // -1 is accepted as the answer for a shape without a roundness; any other value must lie
        // in 0 to 1.
        EXPECT_TRUE(roundness == -1.0 || (roundness >= 0.0 && roundness <= 1.0));
        Image8 mask;
        RenderMask(p.outline, mask, 2, 2);
        NormalizeOutline(p);
        EXPECT_TRUE(p.outline.IsEmpty() || p.outline.points.front() == p.outline.points.back());
        // Each modifying call gets a fresh copy of the row's polygon, because the one already
        // normalized may no longer be degenerate.
        CropPolygon united = row.polygon;
        UniteOutlines(united, square);
        EXPECT_GE(row.polygon.MinDistance(square), 0.0);
        CropPolygon grown = row.polygon;
        grown.SelectAllPoints();
        // The limits are the full int16 range, so the shapes at its ends are grown right at the
        // edge of what a coordinate can hold.
        grown.GrowShrink(false, -32768, -32768, 32767, 32767);
        CropPolygon cut = row.polygon;
        std::vector<CropPolygon> pieces;
        EXPECT_GE(SplitOutlineAlongSegment(cut, pieces, 0, 100, 10, -50), 0);
    }
}

}  // namespace
