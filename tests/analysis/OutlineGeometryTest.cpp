/*
 * Pins the geometry and editing rules of spot outlines and editable polygons: bounds, roundness,
 * centre, growing and shrinking, hit tests, distance, containment and mouse handling. A closed
 * polygon repeats its first point at the end and keeps a selection flag per point, so a square has
 * five points and its two ends must be selected and deleted together. Hit tests and mouse events
 * use window pixels; at scale 1 without offset a point shows one pixel right of and below its
 * coordinates. In the mouse tests each event builds on the selection, anchor and drag left by the
 * one before.
 */
#include "core/spot/EditablePolygon.h"

#include "tests/analysis/OutlineShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace {

using shapes::Closed;
using shapes::RegularPolygon;

// The corners run from the top left along the top edge, so segment 0 is the top edge and point 4
// repeats point 0. The hit and mouse tests count on this order.
CropPolygon Square(int left, int top, int side)
{
    const auto l = static_cast<int16_t>(left), t = static_cast<int16_t>(top);
    const auto r = static_cast<int16_t>(left + side), b = static_cast<int16_t>(top + side);
    return Closed({{l, t}, {r, t}, {r, b}, {l, b}});
}

// Modifier keys and the held right button keep their defaults, and tests that need them set them
// on the result. On a Move, leftHeld is what makes a drag out of hovering.
PolygonMouse Mouse(PolygonMouse::Kind kind, int x, int y, bool leftHeld = false)
{
    PolygonMouse m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.leftHeld = leftHeld;
    return m;
}

TEST(SpotOutline, SquareHasItsBoundingBoxAndCentre)
{
    CropPolygon square = Square(0, 0, 10);
    OutlineBox box;
    ASSERT_TRUE(square.outline.GetBoundingBox(box));
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    // The box counts the pixels at both ends: 0 to 10 is 11 wide.
    EXPECT_EQ(box.width, 11);
    EXPECT_EQ(box.height, 11);
    square.ComputeCentroid();
    // The closing repeat must not pull the centre: a plain mean of all five points would give 20 /
    // 5 = 4.
    EXPECT_EQ(square.centreX, 5);
    EXPECT_EQ(square.centreY, 5);
}

TEST(SpotOutline, RoundnessIsOneForARegularShapeAndLowerForAnElongatedOne)
{
    CropPolygon octagon = RegularPolygon(8, 100, 0, 0);
    EXPECT_NEAR(octagon.outline.GetRoundness(), 1.0, 1e-3);
    CropPolygon flat = Closed({{0, 0}, {20, 0}, {40, 0}, {40, 4}, {20, 4}, {0, 4}});
    EXPECT_LT(flat.outline.GetRoundness(), 0.9);

    // Two corners and the closing repeat make three points, too few for a shape; -1 says that
    // there is no roundness, while 0 is a real result.
    CropPolygon three = Closed({{0, 0}, {5, 5}});
    EXPECT_EQ(three.Count(), 3);
    EXPECT_EQ(three.outline.GetRoundness(), -1.0);

    CropPolygon point = Closed({{7, 7}, {7, 7}, {7, 7}});
    EXPECT_EQ(point.outline.GetRoundness(), 0.0);  // not NaN
}

TEST(SpotOutline, RoundnessIsCachedUntilThePointsChange)
{
    CropPolygon p = RegularPolygon(8, 20, 0, 0);
    const double r = p.outline.GetRoundness();
    EXPECT_EQ(p.outline.roundness, r);
    // Changing the points must drop the cached value, or GetRoundness would go on answering for
    // the old shape.
    p.outline.RemovePoint(3);
    EXPECT_EQ(p.outline.roundness, SpotOutline::kStale);
    p.AddPoint({1, 1});
    EXPECT_EQ(p.outline.roundness, SpotOutline::kStale);
}

TEST(SpotOutline, FourierShapeOfAConstantRadiusIsAClosedCircleOf33Points)
{
    SpotOutline o;
    // Entry 1 is a0, the mean radius: 12 times the scale 2 gives 24, so the first point lies at 50
    // + 24 = 74. The 33 points are 32 steps round the circle and the closing one.
    const float descriptor[] = {0, 12.0f, 0.0f, 0.0f};
    o.FromFourierShape(50.0f, 40.0f, descriptor, 1, 2.0f);
    ASSERT_EQ(o.Count(), 33);
    EXPECT_EQ(o.points.front(), o.points.back());
    EXPECT_EQ(o.points[0], (OutlinePoint{74, 40}));
    // Rounding both coordinates to whole pixels shifts a point by up to 0.71, hence the tolerance
    // of 0.75.
    for (const OutlinePoint& p : o.points)
        EXPECT_NEAR(std::hypot(p.x - 50.0, p.y - 40.0), 24.0, 0.75);
    // An order beyond the descriptor is cut to it; a descriptor without a0
    // gives no points.
    o.FromFourierShape(0, 0, descriptor, 9, 1.0f);
    EXPECT_EQ(o.Count(), 33);
    o.FromFourierShape(0, 0, std::span<const float>(descriptor, 1), 1, 1.0f);
    EXPECT_EQ(o.Count(), 0);
}

TEST(CropPolygon, GrowShrinkTargetsFollowTheRatioOrAWholePixel)
{
    struct Row {
        double d;
        bool shrink;
        double target;
    };
    // 5 % of less than 20 pixels is under one pixel: such points move by a
    // whole pixel (10 -> 9, 15 -> 14), whatever the ratio would give.
    const Row rows[] = {{10, true, 9}, {15, true, 14}, {5, true, 4}, {20, true, 19}, {40, true, 38},
                        {10, false, 11.000000000000002}, {5, false, 7}, {30, false, 33}};
    // From 20 pixels on the shrinking ratio of 0.95 applies (40 -> 38), and growing 10 and 30 uses
    // 1.1. EXPECT_DOUBLE_EQ allows a few units in the last place, so the trailing digit of
    // 11.000000000000002 is not critical.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.d << (row.shrink ? " shrink" : " grow"));
        EXPECT_DOUBLE_EQ(GrowShrinkTarget(row.d, row.shrink), row.target);
    }
}

TEST(CropPolygon, GrowingNeverLeavesTheClampBox)
{
    // With radius 15 round (50, 50) the polygon reaches from 35 to 65 and starts partly outside
    // the box, so the first call already has to pull points in. The limits themselves are allowed
    // values.
    CropPolygon p = RegularPolygon(12, 15, 50, 50);
    p.SelectAllPoints();
    for (int i = 0; i < 30; ++i) {
        p.GrowShrink(false, 40, 42, 63, 58);
        for (const OutlinePoint& q : p.outline.points) {
            ASSERT_GE(q.x, 40);
            ASSERT_LE(q.x, 63);
            ASSERT_GE(q.y, 42);
            ASSERT_LE(q.y, 58);
        }
    }
}

TEST(CropPolygon, ShrinkingMovesPointsTowardsTheCentreAndSmoothes)
{
    CropPolygon p = RegularPolygon(16, 20, 100, 100);
    // GrowShrink does nothing without a selected point, so the selection has to come first.
    p.SelectAllPoints();
    p.GrowShrink(true, 0, 0, 1000, 1000);
    EXPECT_EQ(p.centreX, 100);
    EXPECT_EQ(p.centreY, 100);
    // Smoothing must treat the two ends as one corner, or the outline would come apart there.
    EXPECT_EQ(p.outline.points.front(), p.outline.points.back());
    // The radius 20 shrinks to 19, and smoothing pulls each corner towards its neighbours, taken
    // here as a factor of 0.96: 18.24. The tolerance covers the rounding to whole pixels, yet its
    // upper end of 19.84 stays below the starting radius.
    for (const OutlinePoint& q : p.outline.points)
        EXPECT_NEAR(std::hypot(q.x - 100.0, q.y - 100.0), 19.0 * 0.96, 1.6);
}

TEST(CropPolygon, GrowShrinkNeedsAValidPolygonWithASelectedPoint)
{
    CropPolygon p = RegularPolygon(8, 20, 50, 50);
    // A copy, not a reference, since the comparison needs the points as they were before the call.
    const auto before = p.outline.points;
    p.GrowShrink(false, 0, 0, 100, 100);
    EXPECT_EQ(p.outline.points, before);
    CropPolygon empty;
    empty.GrowShrink(true, 0, 0, 10, 10);
    EXPECT_EQ(empty.Count(), 0);
}

TEST(EditablePolygon, DeletingTheSelectedFirstPointClosesOnTheNewFirstPoint)
{
    CropPolygon p = Square(0, 0, 10);
    // The first corner is stored twice, so both flags are set. Three corners remain, and the new
    // first one, (10, 0), is repeated to close them, which makes four points.
    p.flags.front() = p.flags.back() = 1;
    p.DeleteSelectedPoints();
    ASSERT_EQ(p.Count(), 4);
    EXPECT_EQ(p.outline.points.front(), (OutlinePoint{10, 0}));
    EXPECT_EQ(p.outline.points.back(), (OutlinePoint{10, 0}));

    // Locking keeps the selected point from being deleted.
    p.locked = true;
    p.flags[1] = 1;
    p.DeleteSelectedPoints();
    EXPECT_EQ(p.Count(), 4);
}

TEST(EditablePolygon, PointIsHitTenWindowPixelsAwayButNotEleven)
{
    CropPolygon p = Closed({{50, 50}, {200, 50}, {200, 200}});
    // Scale 1, no offset: the point shows at (51, 51).
    EXPECT_EQ(p.HitPoint(61, 51, 0, 0, 1.0), 0);
    EXPECT_EQ(p.HitPoint(62, 51, 0, 0, 1.0), -1);
    // 6 across and 8 down is a distance of exactly 10, so the reach is measured along the straight
    // line, not as the sum 14.
    EXPECT_EQ(p.HitPoint(51 + 6, 51 + 8, 0, 0, 1.0), 0);
    // Scale 2 with an offset: (50.5 * 2 + 0.5 - 30) = 71.
    EXPECT_EQ(p.HitPoint(71, 71 + 10, 30, 30, 2.0), 0);
}

TEST(EditablePolygon, SegmentIsHitInsideItsBandAndZeroLengthSegmentsNever)
{
    // The first two points coincide, so segment 0 has no length and the top edge is segment 1,
    // showing at y = 1.
    CropPolygon p = Closed({{0, 0}, {0, 0}, {100, 0}, {100, 100}});
    EXPECT_EQ(p.HitSegment(50, 1 + 9, 0, 0, 1.0), 1);
    EXPECT_EQ(p.HitSegment(50, 1 + 12, 0, 0, 1.0), -1);
    EXPECT_EQ(p.HitSegment(1, 1, 0, 0, 1.0), 1);  // segment 0 has no length
}

TEST(CropPolygon, OutlinesThatCrossHaveDistanceZeroAndSquaresSideBySideTheirGap)
{
    const CropPolygon a = Square(0, 0, 1);
    const CropPolygon b = Square(4, 0, 1);
    // The right edge of the first square is at x = 1 and the left edge of the second at x = 4,
    // which leaves 3.
    EXPECT_DOUBLE_EQ(a.MinDistance(b), 3.0);
    const CropPolygon c = Square(0, 0, 10);
    const CropPolygon d = Square(5, 5, 10);
    EXPECT_EQ(c.MinDistance(d), 0.0);
    // With no points there is nothing to measure, and the large number keeps such a polygon from
    // ever looking near.
    EXPECT_EQ(CropPolygon().MinDistance(a), 1e10);
}

TEST(EditablePolygon, ContainsFollowsTheCrossingTestAndOutlinePolygonsBelowThreePointsContainAll)
{
    const CropPolygon square = Square(0, 0, 10);
    EXPECT_TRUE(square.Contains(5, 5));
    EXPECT_FALSE(square.Contains(15, 5));

    OutlinePolygon outline;
    outline.AddPoint({0, 0});
    outline.AddPoint({5, 5});
    EXPECT_TRUE(outline.Contains(1000, -3));
    // The same two points in a CropPolygon contain nothing, the opposite of OutlinePolygon, so the
    // two types cannot stand in for each other while incomplete.
    CropPolygon crop;
    crop.AddPoint({0, 0});
    crop.AddPoint({5, 5});
    EXPECT_FALSE(crop.Contains(1, 1));
}

// Regression: two clicks and the closing repeat made a 3-point crop polygon,
// a line that contained no spot, and every spot of the gel left the
// analysis. A crop polygon that is not complete contains everything, and
// only a complete one (or none) may be stored.
TEST(OutlinePolygon, APolygonThatIsNotCompleteContainsEverythingAndMayNotBeStored)
{
    struct Row {
        const char* name;
        std::vector<OutlinePoint> points;
        bool complete;
    };
    const Row rows[] = {
        {"none", {}, false},
        {"one corner", {{10, 10}}, false},
        {"two corners, closed", {{10, 10}, {90, 10}, {10, 10}}, false},
        {"a closed triangle", {{10, 10}, {90, 10}, {50, 90}, {10, 10}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OutlinePolygon polygon;
        for (const OutlinePoint p : row.points)
            polygon.AddPoint(p);
        // The closed pair of corners has three points and still fails: a complete polygon needs
        // three corners and the repeat.
        EXPECT_EQ(polygon.IsValid(), row.complete);
        EXPECT_EQ(polygon.MayBeStored(), row.complete || row.points.empty());
        EXPECT_TRUE(polygon.Contains(50, 30));  // inside the triangle
        // This point lies outside the triangle, so only the incomplete rows, which contain
        // everything, may say yes.
        EXPECT_EQ(polygon.Contains(500, 500), !row.complete);
    }
}

TEST(OutlinePolygon, DrawingClosesOnlyAfterAModification)
{
    OutlinePolygon p;
    p.ClearAndMarkModified();
    p.AddPoint({0, 0});
    p.AddPoint({10, 0});
    p.AddPoint({10, 10});
    p.RemoveLastPoint();
    p.AddPoint({0, 10});
    // Close works here because the polygon is marked as modified. It appends the first point to
    // the three corners and clears the mark, so the second Close below adds no fifth point.
    p.Close();
    ASSERT_EQ(p.Count(), 4);
    EXPECT_EQ(p.outline.points.back(), (OutlinePoint{0, 0}));
    EXPECT_FALSE(p.modified);
    p.Close();
    EXPECT_EQ(p.Count(), 4);

    OutlinePolygon copy;
    copy.Assign(p);
    EXPECT_TRUE(copy.Equals(p));
    // Equality covers the lock as well as the points.
    copy.locked = true;
    EXPECT_FALSE(copy.Equals(p));
}

TEST(CropPolygon, FromOutlineClosesTheCornersAndFindsTheCentre)
{
    SpotOutline o;
    o.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const CropPolygon p = CropPolygon::FromOutline(o);
    EXPECT_EQ(p.Count(), 5);
    EXPECT_EQ(p.centreX, 5);
    EXPECT_EQ(p.flags.size(), 5u);
    EXPECT_EQ(CropPolygon::FromOutline(SpotOutline()).Count(), 0);
}

TEST(EditablePolygon, MouseHoversClicksInsertsAndDrags)
{
    CropPolygon p = Square(10, 10, 40);  // shows at 11..51
    using K = PolygonMouse::Kind;
    EXPECT_EQ(p.HandleMouse(Mouse(K::Move, 12, 12), 0, 0, 1.0), PolygonAction::HoverPoint);
    // hover counts from one and carries the kind in its sign: point 0 is 1, segment 0 is -1.
    EXPECT_EQ(p.hover, 1);
    EXPECT_EQ(p.HandleMouse(Mouse(K::Move, 31, 13), 0, 0, 1.0), PolygonAction::HoverSegment);
    EXPECT_EQ(p.hover, -1);
    EXPECT_EQ(p.HandleMouse(Mouse(K::Move, 31, 31), 0, 0, 1.0), PolygonAction::None);

    // A click on segment 0 inserts a selected point after its start.
    EXPECT_EQ(p.HandleMouse(Mouse(K::LeftDown, 31, 11), 0, 0, 1.0), PolygonAction::PointInserted);
    ASSERT_EQ(p.Count(), 6);
    // The window position (31, 11) goes back to (30, 10) in the polygon's coordinates.
    EXPECT_EQ(p.outline.points[1], (OutlinePoint{30, 10}));
    EXPECT_TRUE(p.IsSelected(1));
    // Dragging moves it.
    EXPECT_EQ(p.HandleMouse(Mouse(K::Move, 31, 6, true), 0, 0, 1.0), PolygonAction::Dragging);
    EXPECT_EQ(p.HandleMouse(Mouse(K::LeftUp, 31, 4), 0, 0, 1.0), PolygonAction::DragEnded);
    // The release moves the point too: it follows the LeftUp at y = 4 to 3, not the last Move at y
    // = 6.
    EXPECT_EQ(p.outline.points[1], (OutlinePoint{30, 3}));
    EXPECT_FALSE(p.dragging);

    // A click on the first point selects it and the closing point.
    EXPECT_EQ(p.HandleMouse(Mouse(K::LeftDown, 11, 11), 0, 0, 1.0), PolygonAction::SelectionChanged);
    // Without the release the drag begun by the click would still be on at the next event.
    p.HandleMouse(Mouse(K::LeftUp, 11, 11), 0, 0, 1.0);
    EXPECT_TRUE(p.IsSelected(0));
    // The inserted point moved the closing point from index 4 to 5.
    EXPECT_TRUE(p.IsSelected(5));
    EXPECT_FALSE(p.IsSelected(1));
    EXPECT_EQ(p.anchor, 0);
    // A click on nothing clears the selection.
    EXPECT_EQ(p.HandleMouse(Mouse(K::LeftDown, 31, 31), 0, 0, 1.0), PolygonAction::None);
    EXPECT_FALSE(p.IsSelected(0));
}

TEST(EditablePolygon, CtrlTogglesAndShiftSelectsTheShorterWayRound)
{
    CropPolygon p = RegularPolygon(10, 100, 200, 200);  // 10 corners and the closing point
    using K = PolygonMouse::Kind;
    // Neighbouring corners are about 62 pixels apart, so a click can hit only the one meant.
    // Hitting a corner inserts no point, which keeps the reference q valid through both events.
    const auto clickOn = [&](int k, bool ctrl, bool shift) {
        const OutlinePoint& q = p.outline.points[static_cast<std::size_t>(k)];
        PolygonMouse m = Mouse(K::LeftDown, q.x + 1, q.y + 1);
        m.ctrl = ctrl;
        m.shift = shift;
        const PolygonAction a = p.HandleMouse(m, 0, 0, 1.0);
        p.HandleMouse(Mouse(K::LeftUp, q.x + 1, q.y + 1), 0, 0, 1.0);
        return a;
    };
    EXPECT_EQ(clickOn(8, false, false), PolygonAction::SelectionChanged);
    // Shift extends from the anchor, which the plain click left at 8.
    EXPECT_EQ(clickOn(1, false, true), PolygonAction::SelectionChanged);
    // 8, 9, 0, 1 (and the closing point): three steps forward beat seven back.
    for (int k : {8, 9, 0, 1, 10})
        EXPECT_TRUE(p.IsSelected(k)) << k;
    for (int k = 2; k <= 7; ++k)
        EXPECT_FALSE(p.IsSelected(k)) << k;
    clickOn(9, true, false);
    EXPECT_FALSE(p.IsSelected(9));
    // Ctrl changes one point and leaves the others as they are, and the anchor moves to the point
    // it selects.
    clickOn(4, true, false);
    EXPECT_TRUE(p.IsSelected(4));
    EXPECT_EQ(p.anchor, 4);
}

TEST(EditablePolygon, RightButtonOverAnUnlockedPolygonOffersDelete)
{
    CropPolygon p = Square(10, 10, 40);
    using K = PolygonMouse::Kind;
    EXPECT_EQ(p.HandleMouse(Mouse(K::RightDown, 11, 11), 0, 0, 1.0), PolygonAction::RightHeld);
    PolygonMouse held = Mouse(K::Move, 12, 12);
    // The held button keeps the answer at RightHeld while the mouse moves; only the release
    // reports RightReleased, the moment to offer the deletion.
    held.rightHeld = true;
    EXPECT_EQ(p.HandleMouse(held, 0, 0, 1.0), PolygonAction::RightHeld);
    EXPECT_EQ(p.HandleMouse(Mouse(K::RightUp, 12, 12), 0, 0, 1.0), PolygonAction::RightReleased);

    p.locked = true;
    EXPECT_EQ(p.HandleMouse(Mouse(K::RightDown, 11, 11), 0, 0, 1.0), PolygonAction::None);
    EXPECT_EQ(p.HandleMouse(Mouse(K::Move, 31, 11), 0, 0, 1.0), PolygonAction::None);  // no segments when locked
    EXPECT_EQ(p.HandleMouse(Mouse(K::LeftDown, 31, 11), 0, 0, 1.0), PolygonAction::None);
    // Five points show that the click on the locked top edge inserted nothing.
    EXPECT_EQ(p.Count(), 5);
}

TEST(EditablePolygon, BadInputsGiveDefinedResults)
{
    CropPolygon empty;
    OutlineBox box;
    EXPECT_FALSE(empty.outline.GetBoundingBox(box));
    EXPECT_EQ(empty.outline.GetRoundness(), -1.0);
    empty.ComputeCentroid();
    EXPECT_EQ(empty.centreX, 0);
    EXPECT_EQ(empty.HitPoint(0, 0, 0, 0, 1.0), -1);
    EXPECT_EQ(empty.HitSegment(0, 0, 0, 0, 0.0), -1);
    // With no points the answer is None whatever the scale, even NaN.
    EXPECT_EQ(empty.HandleMouse(Mouse(PolygonMouse::Kind::LeftDown, 0, 0), 0, 0, std::nan("")), PolygonAction::None);
    empty.DeleteSelectedPoints();
    EXPECT_EQ(empty.Count(), 0);

    // Coordinates at the ends of the int16 range saturate instead of wrapping.
    CropPolygon edge = Closed({{32767, 32767}, {-32768, 32767}, {-32768, -32768}, {32767, -32768}});
    edge.Translate(10, 10);
    EXPECT_EQ(edge.outline.points[0], (OutlinePoint{32767, 32767}));
    edge.SelectAllPoints();
    // The clamp box is wider than the int16 range, so it cannot hold the points in and saturation
    // has to.
    edge.GrowShrink(false, -100000, -100000, 100000, 100000);
    // A side of about 65,500 gives an area near 4.29e9, more than a 32-bit int holds, so the range
    // check can show an overflowing sum.
    const double roundness = edge.outline.GetRoundness();
    EXPECT_GE(roundness, 0.0);
    EXPECT_LE(roundness, 1.0);
    EXPECT_EQ(edge.MinDistance(edge), 0.0);

    // SetPoints keeps the low 16 bits, as a cast to int16 does.
    CropPolygon set;
    const IntPoint points[] = {{70000, -5}, {1, 2}};
    set.SetPoints(points);
    EXPECT_EQ(set.spareCount, 2);
    EXPECT_EQ(set.outline.points[0], (OutlinePoint{static_cast<int16_t>(70000 - 65536), -5}));
}

}  // namespace
