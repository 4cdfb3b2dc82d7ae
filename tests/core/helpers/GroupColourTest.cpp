/*
 * Checks how a colour is packed into an integer and back, and which default colour belongs to an
 * index. Red is in the lowest byte, then green and blue, with 2 in the top byte, so that black
 * differs from 0, which means no colour.
 */
#include "core/helpers/GroupColour.h"

#include <gtest/gtest.h>

namespace {

TEST(GroupColour, PackingPutsRedLowestAndTwoOnTop)
{
    EXPECT_EQ(PackGroupColour(RgbColour{0, 180, 0}), 0x02000000 + 180 * 256);
    EXPECT_EQ(PackGroupColour(RgbColour{1, 2, 3}), 0x02030201);
    EXPECT_EQ(PackGroupColour(RgbColour{0, 0, 0}), 0x02000000);
    EXPECT_EQ(PackGroupColour(std::nullopt), 0);
}

TEST(GroupColour, UnpackingIgnoresTheTopByteAndZeroIsNoColour)
{
    EXPECT_EQ(UnpackGroupColour(0x02000000 + 180 * 256), (RgbColour{0, 180, 0}));
    // The top byte is 0x7F here instead of 2, yet the colour is the same.
    EXPECT_EQ(UnpackGroupColour(0x7F030201), (RgbColour{1, 2, 3}));
    EXPECT_FALSE(UnpackGroupColour(0).has_value());
    // Black is a colour; only 0 is none.
    EXPECT_EQ(UnpackGroupColour(PackGroupColour(RgbColour{0, 0, 0})), (RgbColour{0, 0, 0}));
}

TEST(GroupColour, DefaultColoursComeFromTheTableThenStayStable)
{
    EXPECT_EQ(GetDefaultColour(0), (RgbColour{255, 200, 0}));
    EXPECT_EQ(GetDefaultColour(9), (RgbColour{70, 100, 196}));
    EXPECT_EQ(GetDefaultColour(10), GetDefaultColour(10));
    EXPECT_NE(GetDefaultColour(10), GetDefaultColour(11));
    EXPECT_EQ(GetDefaultColour(-1), GetDefaultColour(-1));
}

TEST(GroupColour, CyclicDefaultColoursRepeatTheTen)
{
    // 12 leaves 2 after division by ten, so this is the third colour; -1 wraps round to index 9.
    EXPECT_EQ(GetDefaultColourCyclic(12), (RgbColour{220, 0, 0}));
    EXPECT_EQ(GetDefaultColourCyclic(0), (RgbColour{255, 200, 0}));
    EXPECT_EQ(GetDefaultColourCyclic(19), (RgbColour{70, 100, 196}));
    EXPECT_EQ(GetDefaultColourCyclic(-1), (RgbColour{70, 100, 196}));
}

}  // namespace
