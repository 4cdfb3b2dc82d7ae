/*
 * Checks a slider scale that converts between values, integer positions and pixels of a track.
 * Values and positions are tried in both directions on a logarithmic and a linear scale, then come
 * scales with equal bounds, no steps or too little width, and last the pixel mapping. Where no
 * conversion is possible, the output must stay untouched and values must stay finite.
 */
#include "compare/RangeSliderScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

TEST(RangeSliderScale, TheLogarithmicMiddleIsNotTheLinearMiddle)
{
    const RangeSliderScale log{0.0, 1000.0, true, 300};
    EXPECT_NEAR(log.ValueAt(150), 30.66, 0.01);
    EXPECT_EQ(log.PositionOf(0.0), 0);
    EXPECT_EQ(log.PositionOf(1000.0), 300);
    EXPECT_EQ(log.PositionOf(log.ValueAt(150)), 150);

    const RangeSliderScale linear{0.0, 1000.0, false, 300};
    EXPECT_DOUBLE_EQ(linear.ValueAt(150), 500.0);
    EXPECT_EQ(linear.PositionOf(500.0), 150);
}

TEST(RangeSliderScale, DegenerateScalesMoveNothingAndDivideByNothing)
{
    struct Row {
        std::string name;
        RangeSliderScale scale;
        int width;
    };
    const Row rows[] = {
        {"equal bounds", {5.0, 5.0, false, 100}, 300},
        {"equal bounds, log", {5.0, 5.0, true, 100}, 300},
        {"width 8", {0.0, 10.0, false, 100}, 8},
        {"width 0", {0.0, 10.0, true, -1}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The marker -7 shows whether PositionAtPixel writes to its output although it returns
        // false.
        int position = -7;
        EXPECT_FALSE(row.scale.PositionAtPixel(100, row.width, position));
        EXPECT_EQ(position, -7);
        EXPECT_TRUE(std::isfinite(row.scale.ValueAt(3)));
        const int x = row.scale.PixelOf(row.scale.PositionOf(7.0), row.width);
        EXPECT_LE(x, std::max(row.width, 0));
    }
    const RangeSliderScale noSteps{0.0, 10.0, false, 0};
    EXPECT_DOUBLE_EQ(noSteps.ValueAt(5), 0.0);
}

TEST(RangeSliderScale, PixelsMapToPositionsAcrossTheTrack)
{
    // Pixels 2 and 294 are 292 apart, so each position gets one pixel. PixelOf leaves out the
    // offset of 2: position 146 gives pixel 146.
    const RangeSliderScale scale{0.0, 100.0, false, 292};
    int p = 0;
    ASSERT_TRUE(scale.PositionAtPixel(2, 300, p));
    EXPECT_EQ(p, 0);
    ASSERT_TRUE(scale.PositionAtPixel(294, 300, p));
    EXPECT_EQ(p, 292);
    EXPECT_EQ(scale.PixelOf(146, 300), 146);
}

}  // namespace
