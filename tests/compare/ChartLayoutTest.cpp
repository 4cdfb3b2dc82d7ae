/*
 * Checks the geometry behind the comparison charts without opening a window: pie slices and font
 * sizes, the spreading of label boxes along an edge, and the areas of a colour picker. Each
 * calculation takes plain sizes and returns positions, so the expected numbers can be worked out
 * by hand. The cases concentrate on the limits, such as a total of zero, boxes that do not fit and
 * very small or very large areas.
 */
#include "compare/ColourPickerLayout.h"
#include "compare/LabelRunLayout.h"
#include "compare/PieGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PieGeometry, ThreeEqualValuesGiveThreeThirtyThreePercentSlices)
{
    const PieGeometry geometry(300, 300);
    const auto slices = geometry.Slices({1, 1, 1}, 0);
    ASSERT_EQ(slices.size(), 3u);
    for (const PieSlice& slice : slices) {
        // A third of a full turn is 2 * pi / 3 = 2.094 radians, and 33.3 % is shown without
        // decimals.
        EXPECT_NEAR(slice.angle, 2.094, 0.001);
        EXPECT_TRUE(slice.drawn);
        EXPECT_EQ(slice.percentText, "33%");
    }
    // The first slice starts at the upper right and runs clockwise on
    // screen (y down): its middle lies below its start.
    EXPECT_GT(slices[0].start.x, 150);
    EXPECT_LT(slices[0].start.y, 150);
    EXPECT_GT(slices[0].middle.y, slices[0].start.y);
}

// Enlarging the chart area made the labels and the title grow to a very
// large font; they now stop at a readable size.
TEST(PieGeometry, FontsGrowWithThePieUpToACap)
{
    struct Row {
        const char* name;
        int height;  // radius = height / 3
        int percent;
        int label;
    };
    // At height 330 the radius is 110: the label font has reached its cap of 12 while the percent
    // font, at 15, still has one point to go.
    const Row rows[] = {
        {"tiny", 6, 1, 1},
        {"small", 150, 7, 6},
        {"the usual page", 300, 14, 11},
        {"label cap reached", 330, 15, 12},
        {"enlarged", 900, 16, 12},
        {"a wall screen", 4000, 16, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PieGeometry geometry(row.height * 2, row.height);
        EXPECT_EQ(geometry.PercentFontPoints(), row.percent);
        EXPECT_EQ(geometry.LabelFontPoints(), row.label);
    }
}

TEST(PieGeometry, ATotalOfZeroDrawsNoSliceAndSmallSlicesLoseTheirPercentOrTheirArc)
{
    const PieGeometry geometry(200, 150);
    // Dividing by a total of zero would give no usable angle, so the slices have to come back with
    // an angle of exactly 0.
    for (const PieSlice& slice : geometry.Slices({0, 0}, 0)) {
        EXPECT_EQ(slice.angle, 0.0);
        EXPECT_FALSE(slice.drawn);
        EXPECT_TRUE(slice.percentText.empty());
    }
    // The values add up to 100. One percent of a turn is 0.063 radians, below the limit, and four
    // percent is 0.251.
    const auto slices = geometry.Slices({1, 4, 95}, 0);
    EXPECT_FALSE(slices[0].drawn);  // 1 % is under 0.095 radians
    EXPECT_TRUE(slices[1].drawn);   // 4 % is drawn without a percentage
    EXPECT_TRUE(slices[1].percentText.empty());
    EXPECT_EQ(slices[2].percentText, "95%");
    // The height of 150 gives a radius of 50 around x = 100. The box adds 6 on each side, so it
    // starts at 44 and is 2 * (50 + 6) = 112 wide.
    EXPECT_EQ(geometry.boxX, static_cast<int>(100 - 50 - 6));
    EXPECT_EQ(geometry.boxSide, 112);
}

TEST(LabelRunLayout, BoxesWithRoomStayCentredOnTheirAnchors)
{
    // Each pair is an anchor and a box length: 20 - 10 / 2 = 15. The leader still points at the
    // anchor.
    const auto placed = LabelRunLayout({{20, 10}, {60, 10}}, 0, 100);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].position, 15);
    EXPECT_EQ(placed[1].position, 55);
    EXPECT_EQ(placed[0].leaderPoint, 20);
}

TEST(LabelRunLayout, OverlappingBoxesArePushedApart)
{
    // Centred boxes would start at 45, 47 and 49, each covering most of the next.
    const auto placed = LabelRunLayout({{50, 10}, {52, 10}, {54, 10}}, 0, 100);
    ASSERT_EQ(placed.size(), 3u);
    for (std::size_t i = 1; i < placed.size(); ++i)
        EXPECT_GE(placed[i].position, placed[i - 1].position + 10) << i;
    EXPECT_GE(placed.front().position, 0);
    EXPECT_LE(placed.back().position + 10, 100);
}

TEST(LabelRunLayout, BoxesThatCannotFitAreStackedAndTheOverflowSharesOnePlace)
{
    // Four boxes of 20 need 80 of the 50 available. They step by 21, the length plus a gap of 1;
    // the fourth would start at 63, past the end, so it shares 42 with the third.
    const auto placed = LabelRunLayout({{5, 20}, {6, 20}, {7, 20}, {8, 20}}, 0, 50);
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed[0].position, 0);
    EXPECT_EQ(placed[1].position, 21);
    EXPECT_EQ(placed[2].position, 42);
    EXPECT_EQ(placed[3].position, 42);
    EXPECT_EQ(placed[3].leaderPoint, placed[2].leaderPoint);
}

TEST(ColourPickerLayout, A300By100PanelHasTheThreeAreasOfItsSize)
{
    const ColourPickerLayout layout = LayOutColourPicker(300, 100);
    // The edges are multiples of c = 100 / 7, rounded: the field runs from c / 2 = 7 to 7c = 100,
    // and the hue strip from 8c = 114 to 20c = 286.
    EXPECT_NEAR(layout.c, 14.3, 0.05);
    EXPECT_EQ(layout.field.left, 7);
    EXPECT_EQ(layout.field.top, 7);
    EXPECT_EQ(layout.field.right, 100);
    EXPECT_EQ(layout.field.bottom, 86);
    EXPECT_EQ(layout.hue.left, 114);
    EXPECT_EQ(layout.hue.top, 14);
    EXPECT_EQ(layout.hue.right, 286);
    EXPECT_EQ(layout.hue.bottom, 43);
    EXPECT_EQ(layout.brightness.left, 114);
    EXPECT_EQ(layout.brightness.top, 57);
    EXPECT_EQ(layout.brightness.right, 286);
    EXPECT_EQ(layout.brightness.bottom, 86);

    // Small panels keep a half-c margin.
    const ColourPickerLayout small = LayOutColourPicker(150, 50);
    EXPECT_EQ(small.field.left, 4);
    EXPECT_EQ(small.field.bottom, 46);
}

}  // namespace
