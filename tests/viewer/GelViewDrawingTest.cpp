// The gel view's drawing rules as plain functions: spot filter and
// visibility, pens per spot state, arrow heads, label texts and label hit
// tests, and the shared state of a gel view set.

#include "viewer/GelViewDrawing.h"
#include "viewer/GelViewLabelLayout.h"
#include "viewer/GelViewSet.h"
#include "viewer/LabelPropertiesDialog.h"
#include "viewer/SpotLabelLayout.h"
#include "viewer/SpotLabelStyle.h"

#include "core/gel/Calibration.h"
#include "core/gel/CalibrationAxes.h"
#include "core/gel/Gel.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/EditablePolygon.h"
#include "core/spot/Spot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The flags are set before UpdateActive, so that the spot's active state is worked out from them.
Spot MakeSpot(float x, float y, float r, uint32_t flags = 0)
{
    Spot spot;
    spot.x = x;
    spot.y = y;
    spot.r = r;
    spot.flags = flags;
    spot.UpdateActive();
    return spot;
}

TEST(GelViewDrawing, SpotFilterFollowsShowOnlyActiveSpots)
{
    // Only this one is switched off by hand; the other relies on a new SuperSpot being active.
    SuperSpot inactive;
    inactive.SetActive(false);
    SuperSpot active;
    struct Row {
        const char* name;
        uint32_t flags;
        SuperSpot* superSpot;
        bool onlyActive;
        bool passes;
    };
    // With onlyActive set, the spot and its superspot, if it has one, must both be active. Without
    // it activity does not matter, but a spot carrying flag 0x200 is still left out.
    const Row rows[] = {
        {"active spot, only active", 0, nullptr, true, true},
        {"inactive spot, only active", Spot::kManualInactive, nullptr, true, false},
        {"active spot of an inactive superspot", 0, &inactive, true, false},
        {"active spot of an active superspot", 0, &active, true, true},
        {"flag 0x200 among all spots", Spot::kDetected, nullptr, false, false},
        {"inactive spot among all spots", Spot::kManualInactive, nullptr, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Spot spot = MakeSpot(10, 10, 3, row.flags);
        if (row.superSpot != nullptr)
            spot.SetSuperSpot(row.superSpot);
        EXPECT_EQ(PassesSpotFilter(spot, row.onlyActive), row.passes);
    }
}

TEST(GelViewDrawing, SpotsFiveRadiiBeyondAnEdgeAreNotVisible)
{
    struct Row {
        const char* name;
        float x, y;
        bool visible;
    };
    // Zoom 1, radius 2: R = 3, reach 15; the area is 100 x 80.
    const Row rows[] = {
        {"inside", 50, 40, true},
        {"just within the left reach", -15.5f, 40, true},
        {"beyond the left reach", -17, 40, false},
        {"beyond the bottom reach", 50, 97, false},
        {"within the bottom reach", 50, 94, true},
    };
    // Screen positions are one more than the scaled ones, which decides the edge cases: y = 94
    // becomes 95, exactly 80 + 15, and is visible, while 97 becomes 98 and is not. On the left,
    // -17 becomes -16, past the reach of -15.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SpotOnScreen s = LocateSpotOnScreen(MakeSpot(row.x, row.y, 2), 1.0, 0, 0, 100, 80);
        EXPECT_EQ(s.r, 3);
        EXPECT_EQ(s.visible, row.visible);
    }
    // Scaling comes first, then the added pixel, then the scroll offset: x is 10 * 2 + 1 - 5 = 16
    // and y is 20 * 2 + 1 - 7 = 34. The radius is 4 * 2 + 1 = 9 and takes no offset.
    const SpotOnScreen zoomed = LocateSpotOnScreen(MakeSpot(10, 20, 4), 2.0, 5, 7, 100, 80);
    EXPECT_EQ(zoomed.x, 21 - 5);
    EXPECT_EQ(zoomed.y, 41 - 7);
    EXPECT_EQ(zoomed.r, 9);
}

TEST(GelViewDrawing, PensFollowTheSpotState)
{
    struct Row {
        const char* name;
        uint32_t flags;
        bool onlyActive, setColours, unmarked, shown, selected, highlighted;
        RgbColour colour;
        int width;
        bool dotted;
    };
    // The rows also fix which state wins: selection beats highlighting. Set colours widen the pen
    // of a selected or highlighted spot from 1 to 3 but leave its colour alone, and flag 0x100
    // changes the line style, not the colour.
    const Row rows[] = {
        {"plain, only active", 0, true, false, false, true, false, false, {49, 130, 130}, 1, false},
        {"plain, all spots", 0, false, false, false, true, false, false, {49, 49, 160}, 1, false},
        {"inactive among all", Spot::kManualInactive, false, false, false, true, false, false, {0, 160, 60}, 1,
         false},
        {"unmarked shown", 0, true, true, true, false, false, false, {128, 255, 0}, 1, false},
        {"light blue flag", 0x400, true, false, false, true, false, false, {0, 200, 255}, 1, false},
        {"selected", 0, true, false, false, true, true, false, {255, 0, 0}, 1, false},
        {"selected with set colours", 0, true, true, false, true, true, false, {255, 0, 0}, 3, false},
        {"highlighted", 0, true, false, false, true, false, true, {255, 0, 255}, 1, false},
        {"highlighted with set colours", 0, true, true, false, true, false, true, {255, 0, 255}, 3, false},
        {"manually activated", Spot::kManualActive, true, false, false, true, false, false, {0, 255, 255}, 1,
         false},
        {"excluded from statistics", 0x100, true, false, false, true, false, false, {49, 130, 130}, 1, true},
        {"selected beats highlighted", 0, true, false, false, true, true, true, {255, 0, 0}, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Flags go through MakeSpot because they affect the active state; shown is set directly
        // afterwards, and the rest of the row goes into the context.
        Spot spot = MakeSpot(5, 5, 2, row.flags);
        spot.shown = row.shown;
        SpotPenContext context;
        context.showOnlyActive = row.onlyActive;
        context.setColours = row.setColours;
        context.showUnmarkedSpots = row.unmarked;
        context.selected = row.selected;
        context.highlighted = row.highlighted;
        const SpotPen pen = ChooseSpotPen(spot, context);
        EXPECT_EQ(pen.colour, row.colour);
        EXPECT_EQ(pen.width, row.width);
        EXPECT_EQ(pen.dotted, row.dotted);
    }
}

TEST(GelViewDrawing, AZeroLengthVectorHasItsHeadAlongTheDiagonal)
{
    // Start and end coincide, so there is no direction to normalise; the head still has to come
    // out finite.
    const ArrowHead head = ComputeArrowHead(10, 10, 10, 10);
    // u = (1, 1): end - 5 u -+ 3 (-1, 1).
    EXPECT_FLOAT_EQ(head.leftX, 10 - 5 - 3);
    EXPECT_FLOAT_EQ(head.leftY, 10 - 5 + 3);
    EXPECT_FLOAT_EQ(head.rightX, 10 - 5 + 3);
    EXPECT_FLOAT_EQ(head.rightY, 10 - 5 - 3);
    // Here u = (1, 0): the base of the head lies 5 back from the end, at x = 5, and its corners 3
    // to either side.
    const ArrowHead along = ComputeArrowHead(0, 0, 10, 0);
    EXPECT_FLOAT_EQ(along.leftX, 5);
    EXPECT_FLOAT_EQ(along.leftY, 3);
    EXPECT_FLOAT_EQ(along.rightY, -3);
}

TEST(GelViewDrawing, SimpleIdLettersAreStablePerSuperspot)
{
    EXPECT_EQ(SimpleIdLetter(0), 'A');
    // The letters start again after 26, so 27 gives 27 - 26 = 1, the second letter.
    EXPECT_EQ(SimpleIdLetter(27), 'B');
    EXPECT_EQ(SimpleIdLetter(27), SimpleIdLetter(27));
}

TEST(SpotLabels, ModeOneHoldsTheIdAloneModeTwoAddsTheIntensity)
{
    Spot spot = MakeSpot(5, 5, 2);
    spot.id = 17;
    spot.intensity = 2.5f;
    const std::vector<std::string> one = SpotLabelLines(spot, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], "17");
    const std::vector<std::string> two = SpotLabelLines(spot, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], "17");
    // rfind with position 0 tests for a prefix, which leaves the format of the number open.
    EXPECT_EQ(two[1].rfind("I: ", 0), 0u) << two[1];
}

TEST(SpotLabels, WithoutAnActiveListTheTableRowIsZero)
{
    SuperSpot superSpot;
    // A superspot without an active list gives the same row as no superspot at all, so 0 means
    // that there is no row.
    EXPECT_EQ(GetLabelTableRow(&superSpot), 0);
    EXPECT_EQ(GetLabelTableRow(nullptr), 0);
}

// Replaces the redraw request with a counter, so that the layout can be tested without a window.
class CountingLayout : public SpotLabelLayout {
public:
    void RequestRedraw() override { ++redraws; }
    int redraws = 0;
};

TEST(SpotLabels, FindLabelAtSearchesTheGridAndTheHighestIndexWins)
{
    CountingLayout layout;
    layout.clientWidth = 200;
    layout.clientHeight = 100;
    // Label ids are the spot indices + 100 here.
    const auto idOf = [](int index) { return index + 100; };
    // Rectangles are x, y, width and height: the first spans x 10 to 50 and y 10 to 30, the second
    // x 30 to 70 and y 15 to 35. They share (35, 20), while (65, 30) lies in the second alone.
    const LabelRect first{10, 10, 40, 20};
    const LabelRect overlapping{30, 15, 40, 20};
    const LabelRect far{150, 70, 30, 20};
    // Rectangles are kept by label id but the grid is filled by spot index, so a label needs both
    // calls. The search turns an index into its id with idOf: index 1 leads to the rectangle under
    // 101.
    layout.SetRect(100, first);
    layout.SetRect(101, overlapping);
    layout.SetRect(102, far);
    layout.EnterInGrid(0, first);
    layout.EnterInGrid(1, overlapping);
    layout.EnterInGrid(2, far);
    struct Row {
        const char* name;
        int x, y;
        int index;
    };
    const Row rows[] = {
        {"inside the first only", 12, 12, 0},
        {"inside both: the higher index", 35, 20, 1},
        {"a cell to the right of the corner", 65, 30, 1},
        {"the far label", 160, 80, 2},
        {"empty space", 120, 20, -1},
        {"outside the client", -1, 20, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(layout.FindLabelIndexAt(row.x, row.y, idOf), row.index);
    }
    layout.Reset();
    EXPECT_EQ(layout.FindLabelIndexAt(12, 12, idOf), -1) << "a reset empties the grid";
    EXPECT_FALSE(layout.GetRect(100).IsPlaced());
    // A single redraw request in the whole test: placing and searching labels ask for none, Reset
    // asks for one.
    EXPECT_EQ(layout.redraws, 1);
}

TEST(SpotLabels, ALayoutRegisteredTwiceIsHeldOnce)
{
    // The registry is shared by the whole program, so the test compares with the size it finds
    // instead of assuming an empty one.
    const std::size_t before = RegisteredLabelLayouts().size();
    {
        CountingLayout layout;
        RegisterLabelLayout(&layout);
        RegisterLabelLayout(&layout);
        EXPECT_EQ(RegisteredLabelLayouts().size(), before + 1);
        ResetAllLabelLayouts();
        // A layout held twice would be reset twice and count 2 here.
        EXPECT_EQ(layout.redraws, 1);
    }
    EXPECT_EQ(RegisteredLabelLayouts().size(), before) << "a layout leaves the registry when destroyed";
}

TEST(SpotLabels, PensFollowTheStyle)
{
    SpotLabelStyle style;
    struct Row {
        const char* name;
        int borderWidth, arrowWidth;
        bool noBorder, transparent, noArrow;
        int mode;
        bool pen, brush;
    };
    // Arrow mode takes its pen from the arrow settings and ignores the border: with noArrow or an
    // arrow width of 0 both pen and brush vanish although the border width is 1. In mode 0 a
    // missing border leaves the brush, and a transparent background leaves the pen.
    const Row rows[] = {
        {"box", 1, 1, false, false, false, 0, true, true},
        {"border width 0: no frame", 0, 1, false, false, false, 0, false, true},
        {"no border colour", 2, 1, true, false, false, 0, false, true},
        {"transparent background", 1, 1, false, true, false, 0, true, false},
        {"arrow", 1, 2, false, false, false, label_mode::kArrow, true, true},
        {"arrow width 0", 1, 0, false, false, false, label_mode::kArrow, false, false},
        {"no arrow", 1, 1, false, false, true, label_mode::kArrow, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The style object is reused, so every field that a row varies is assigned each time;
        // otherwise a setting would leak into the next row.
        style.borderWidth = row.borderWidth;
        style.arrowWidth = row.arrowWidth;
        style.noBorder = row.noBorder;
        style.transparentBackground = row.transparent;
        style.noArrow = row.noArrow;
        const LabelPaint paint = ComputeLabelPaint(style, row.mode, 1.0f);
        EXPECT_EQ(paint.penShown, row.pen);
        EXPECT_EQ(paint.brushShown, row.brush);
    }
    // Back to the defaults, since the last row left noArrow set and the colours below are those of
    // an untouched style.
    style = SpotLabelStyle{};
    EXPECT_EQ(ComputeLabelPaint(style, label_mode::kHighlighted, 1.0f).penColour, wxColour(192, 192, 192));
    EXPECT_EQ(ComputeLabelPaint(style, 0, 1.0f).penColour, wxColour(0, 0, 208));
}

TEST(LabelPropertiesRules, AWidthPickerClickTakesTheRowUnderIt)
{
    struct Row {
        const char* name;
        int y;
        int value;
    };
    // 110 pixels for the 11 values 0..10: rows of 10 pixels.
    const Row rows[] = {{"top", 0, 0}, {"second row", 10, 1}, {"last row", 109, 10}, {"below", 200, 10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The value is y divided by the row height: 109 / 10 gives 10. A click at 200 would give
        // 20 and is limited to the highest value.
        EXPECT_EQ(WidthPickerValueAt(row.y, 110, 0, 10), row.value);
    }
}

TEST(LabelPropertiesRules, AColourChooserClickFindsTheBarACellOrNothing)
{
    // 8 + 10 cells of 14 pixels: ten columns from x = 4.
    struct Row {
        const char* name;
        int x, y;
        int hit;
    };
    // A hit of -1 is the No Color bar and -2 is nothing. x = 19 gives column (19 - 4) / 14 = 1,
    // and the next row adds 10. The last y is 164, which with rows 16 pixels apart from 18 is row
    // 9; column 1 makes that index 91, one past the last of 91 cells.
    const Row rows[] = {
        {"the No Color bar", 50, 5, -1},  {"first cell", 5, 20, 0},  {"second cell", 19, 20, 1},
        {"second row", 5, 35, 10},        {"left of the cells", 2, 20, -2},
        {"beyond the palette", 19, 18 + 16 * 9 + 2, -2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ColourChooserHit(row.x, row.y, 148, 400, 91), row.hit);
    }
}

TEST(GelViewSetState, ThreeCyclesOfTheSpotIdModeGiveZero)
{
    GelViewSet set;
    set.CycleSpotIdMode();
    EXPECT_EQ(set.GetSpotIdMode(), 1);
    EXPECT_TRUE(set.IsChecked(gel_view_checks::kShowSpotIds));
    set.CycleSpotIdMode();
    EXPECT_EQ(set.GetSpotIdMode(), 2);
    // The third step returns to mode 0 and clears the spot id check with it, so the menu state and
    // the mode stay in agreement.
    set.CycleSpotIdMode();
    EXPECT_EQ(set.GetSpotIdMode(), 0);
    EXPECT_FALSE(set.IsChecked(gel_view_checks::kShowSpotIds));
}

TEST(GelViewSetState, ExaggerationIsClampedWhenScaledOnly)
{
    struct Row {
        const char* name;
        float factor;
        float expected;
    };
    const Row rows[] = {{"x1000", 1000.0f, 10.0f}, {"x0.001", 0.001f, 0.02f}, {"x2", 2.0f, 2.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new set for each row, because scaling multiplies the current value. The x2 row shows
        // that it starts at 1; the other two stop at the limits 10 and 0.02.
        GelViewSet set;
        set.ScaleExaggeration(row.factor);
        EXPECT_FLOAT_EQ(set.GetExaggeration(), row.expected);
    }
    GelViewSet set;
    // Setting a value directly skips those limits, so 20 is kept although scaling would stop at
    // 10.
    set.SetExaggeration(20.0f);
    EXPECT_FLOAT_EQ(set.GetExaggeration(), 20.0f);
}

TEST(GelViewSetState, DisplayChecksStartAtTheProgramDefaults)
{
    GelViewSet set;
    EXPECT_TRUE(set.ShowSpots());
    EXPECT_TRUE(set.ShowOnlyActiveSpots());
    EXPECT_TRUE(set.ShowCropLines());
    EXPECT_FALSE(set.ShowSpotOutlines());
    EXPECT_FALSE(set.IsPointerTracking());
    set.SetShowCropLines(false);
    EXPECT_FALSE(set.ShowCropLines());
}

TEST(GelViewSetState, AHighlightedSpotReadsNoneAfterItsArrayGrewOrShrank)
{
    struct Row {
        const char* name;
        // Both directions matter: growing can move the array to new memory, and shrinking can
        // remove the element that was pointed to.
        int change;  // spots added (> 0) or removed (< 0)
        bool stillThere;
    };
    const Row rows[] = {{"unchanged", 0, true}, {"grew past its capacity", 64, false}, {"shrank", -3, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Gel gel(nullptr, 0);
        for (int i = 0; i < 4; ++i) {
            Spot spot = MakeSpot(10.0f * i, 5, 2);
            spot.id = i + 1;
            gel.Spots().AppendSpot(spot, true);
        }
        GelViewSet set;
        // A plain pointer into the gel's spot array, at index 2, which is valid as long as the
        // array is neither moved nor cut below three spots.
        Spot* highlighted = &gel.Spots().LoadedSpots()[2];
        set.SetHighlighted(&gel, highlighted, -1);
        // Checked before the change, since a set that never took the highlight would also return
        // null afterwards.
        ASSERT_EQ(set.GetHighlightedSpot(), highlighted);
        if (row.change > 0) {
            for (int i = 0; i < row.change; ++i)
                gel.Spots().AppendSpot(MakeSpot(1, 1, 1), true);
        } else if (row.change < 0) {
            // Leaves 4 - 3 = 1 spot, so index 2 no longer exists.
            gel.Spots().SetCount(4 + row.change, Spot{});
        }
        if (row.stillThere) {
            EXPECT_EQ(set.GetHighlightedSpot(), &gel.Spots().LoadedSpots()[2]);
            EXPECT_EQ(set.GetHighlightedGel(), &gel);
        } else {
            // Spot and gel are dropped together, so a caller does not get a gel without its spot.
            EXPECT_EQ(set.GetHighlightedSpot(), nullptr);
            EXPECT_EQ(set.GetHighlightedGel(), nullptr);
        }
    }
}

TEST(CropPolygonEditing, FourPointsAreCompleteThreeAreNot)
{
    struct Row {
        const char* name;
        std::vector<IntPoint> points;
        bool complete;
    };
    // What counts is the number of points: a closed triangle repeats its first point and so has
    // four, while the same triangle left open has three.
    const Row rows[] = {
        {"closed triangle", {{0, 0}, {10, 0}, {5, 8}, {0, 0}}, true},
        {"three points", {{0, 0}, {10, 0}, {5, 8}}, false},
        {"none", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OutlinePolygon polygon;
        polygon.SetPoints(row.points);
        EXPECT_EQ(polygon.IsValid(), row.complete);
    }
}

TEST(CalibrationAxes, UncalibratedAxesShowPixels)
{
    Calibration calibration;
    EXPECT_EQ(GetXAxisLabel(calibration), "X");
    EXPECT_EQ(GetYAxisLabel(calibration), "Y");
    // Without calibration points the pixel position is returned unchanged.
    EXPECT_FLOAT_EQ(GetXValue(calibration, 12.0f), 12.0f);
    EXPECT_FALSE(IsCalibrated(calibration));
    // The last three arguments are pI, MW and an unset value. The points differ in x, y, pI and
    // MW, so both axes become calibrated.
    calibration.SetPoint(10, 10, 0, 4.0f, 20.0f, -1);
    calibration.SetPoint(110, 210, 0, 6.0f, 10.0f, -1);
    EXPECT_EQ(GetXAxisLabel(calibration), "pI");
    EXPECT_EQ(GetYAxisLabel(calibration), "MW");
    EXPECT_TRUE(IsCalibrated(calibration));
    // x = 60 is halfway between 10 and 110, so the pI is halfway between 4 and 6.
    EXPECT_NEAR(GetXValue(calibration, 60.0f), 5.0f, 1e-3);
    bool turned = true;
    // A rotated reference swaps which quantity each axis shows; the points themselves stay as they
    // were set.
    calibration.SetRotatedReference(&turned);
    EXPECT_EQ(GetXAxisLabel(calibration), "MW");
    EXPECT_EQ(GetYAxisLabel(calibration), "pI");
}

}  // namespace
