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
    EXPECT_EQ(SashPositionFor(600, 0.95), 540);
    EXPECT_EQ(SashPositionFor(601, 0.75), 451);
    EXPECT_EQ(SashPositionFor(0, 0.5), 0);
}

}  // namespace
