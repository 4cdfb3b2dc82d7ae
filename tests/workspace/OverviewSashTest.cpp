/*
 * Checks how a stored split ratio and a page height become a sash position in pixels, first for
 * saved ratios, then for the default placement.
 */
#include "workspace/OverviewSash.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(OverviewSash, StoredRatiosApplyWithinATenthOfEitherEdge)
{
    struct Row {
        const char* name;
        double stored;
        double applied;
    };
    // NaN needs its own row because it compares false with both bounds, so a plain clamp would let
    // it through.
    const Row rows[] = {
        {"0.95 applies as 0.9", 0.95, 0.9},
        {"0.05 applies as 0.1", 0.05, 0.1},
        {"the default", 0.75, 0.75},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 0.75},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(ClampSashRatio(row.stored), row.applied);
    }
    // The ratio is clamped before scaling, so 600 gives 540, not 570; 601 * 0.75 = 450.75 rounds
    // up rather than truncating.
    EXPECT_EQ(SashPositionFor(600, 0.95), 540);
    EXPECT_EQ(SashPositionFor(601, 0.75), 451);
    EXPECT_EQ(SashPositionFor(0, 0.5), 0);
}

TEST(OverviewSash, TheDefaultLeavesTheChartsRoomDownToHalfThePage)
{
    struct Row {
        const char* name;
        int height;
        int position;
    };
    // The position is the zoom view's share and the charts get the rest: 2000 leaves them 500.
    const Row rows[] = {
        {"1280 x 1024 screen: the charts keep their height", 900, 900 - kDefaultChartPaneHeight},
        {"a low page: the zoom view keeps half", 500, 250},
        {"a tall page: the default ratio", 2000, 1500},
        {"no height", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DefaultSashPositionFor(row.height), row.position);
    }
}

}  // namespace
