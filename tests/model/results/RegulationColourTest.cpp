#include "model/results/RegulationColour.h"

#include <gtest/gtest.h>

TEST(RegulationColourTest, ThreeColoursTakenInTurn)
{
    // Other tests may have drawn colours already: find where the cycle stands.
    const RgbColour cyan{2, 176, 202};
    const RgbColour magenta{178, 4, 94};
    const RgbColour orange{238, 140, 0};
    RgbColour first = NextRegulationColour();
    while (!(first == orange)) {
        first = NextRegulationColour();
    }
    EXPECT_EQ(NextRegulationColour(), cyan);
    EXPECT_EQ(NextRegulationColour(), magenta);
    EXPECT_EQ(NextRegulationColour(), orange);
    EXPECT_EQ(NextRegulationColour(), cyan);
}
