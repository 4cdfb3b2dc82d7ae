/*
 * Checks the arithmetic behind the calibration editor without opening a window: parsing typed
 * values, formatting tick labels, measuring axes, finding the nearest point and scaling the plot.
 * The tests that need a Calibration build their own, so no state passes between tests.
 */
#include "viewer/CalibrationEditing.h"

#include "core/gel/Calibration.h"

#include <gtest/gtest.h>

namespace {

namespace ce = calibration_editing;

TEST(CalibrationEditing, TypedValuesThatAreNotNumbersAreUnset)
{
    struct Row {
        const char* text;
        float value;
    };
    // Blanks around a number are accepted, but one trailing letter unsets the whole value. The
    // comparison below is exact, so ce::kUnset cannot be a NaN, which equals nothing, not even
    // itself.
    const Row rows[] = {{"4.5", 4.5f}, {"  7 ", 7.0f}, {"", ce::kUnset}, {"abc", ce::kUnset},
                        {"4.5x", ce::kUnset}, {"-3", -3.0f}, {"nan", ce::kUnset}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ce::ParseValue(row.text), row.value);
    }
}

TEST(CalibrationEditing, TickLabelsHaveTwoDecimalsWhenAPixelIsAUnitOrLess)
{
    // The expected numbers are half the product of the arguments: 80 * 2.5 / 2 = 100 and 80 * 0.05
    // / 2 = 2.00.
    EXPECT_EQ(ce::TickLabel(80, 2.5), "100");
    EXPECT_EQ(ce::TickLabel(80, 1.0), "40.00");
    EXPECT_EQ(ce::TickLabel(80, 0.05), "2.00");
}

TEST(CalibrationEditing, AxisExtentsFollowTheOrientationAndTheLargestIntensity)
{
    Calibration calibration;
    EXPECT_EQ(ce::AxisExtent(calibration, 0, 640, 480), 640);
    EXPECT_EQ(ce::AxisExtent(calibration, 1, 640, 480), 480);
    EXPECT_EQ(ce::AxisExtent(calibration, 2, 640, 480), 1);  // 0.1 rounded up
    calibration.SetPoint(10, 10, 41.2f, 5.0f, -1, -1);
    EXPECT_EQ(ce::AxisExtent(calibration, 2, 640, 480), 42);
    bool rotated = true;
    calibration.SetRotatedReference(&rotated);
    EXPECT_TRUE(ce::IsRotated(calibration));
    EXPECT_EQ(ce::AxisExtent(calibration, 0, 640, 480), 480);
    EXPECT_EQ(ce::AxisExtent(calibration, 1, 640, 480), 640);
}

TEST(CalibrationEditing, NearestPointAndModeChanges)
{
    Calibration calibration;
    EXPECT_EQ(ce::FindNearestPoint(calibration, 5, 5, nullptr), -1);
    calibration.SetPoint(10, 10, 0, 4, -1, -1);
    calibration.SetPoint(100, 40, 0, 7, -1, -1);
    double d = 0;
    // From (90, 40) the second point is 10 pixels away and the first about 85, so index 1 wins.
    EXPECT_EQ(ce::FindNearestPoint(calibration, 90, 40, &d), 1);
    EXPECT_DOUBLE_EQ(d, 10.0);
    ce::SetAxisMode(calibration, 1, 3);
    EXPECT_EQ(calibration.GetMode(1), 3);
    EXPECT_EQ(calibration.GetMode(0), 0);
    // Two pI points: a finite scale over the width.
    const ce::PlotScale s = ce::ComputePlotScale(calibration, 0, 200, 250, 225);
    EXPECT_DOUBLE_EQ(s.xScale, 1.0);
    EXPECT_GT(s.yScale, 0);
    // No extent and a narrow plot still give a usable scale.
    EXPECT_DOUBLE_EQ(ce::ComputePlotScale(calibration, 0, 0, 40, 10).xScale, 1.0);
}

}  // namespace
