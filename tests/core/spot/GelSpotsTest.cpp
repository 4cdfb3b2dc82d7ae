// A gel's services over its spots: counts, the weighted centre, clip flags,
// quantification inside an outline, crossing lines and new spots from drawn
// outlines.

#include "core/gel/Gel.h"
#include "core/spot/SpotEditingServices.h"
#include "core/spot/SpotList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

Spot At(float x, float y, float intensity)
{
    Spot spot;
    spot.x = x;
    spot.y = y;
    spot.r = 3;
    spot.intensity = intensity;
    spot.UpdateActive();
    return spot;
}

SpotOutline Square(int left, int top, int size)
{
    SpotOutline outline;
    outline.points = {{static_cast<int16_t>(left), static_cast<int16_t>(top)},
                      {static_cast<int16_t>(left + size), static_cast<int16_t>(top)},
                      {static_cast<int16_t>(left + size), static_cast<int16_t>(top + size)},
                      {static_cast<int16_t>(left), static_cast<int16_t>(top + size)},
                      {static_cast<int16_t>(left), static_cast<int16_t>(top)}};
    return outline;
}

// A gel of no group with a 40 x 30 image of grey 10 (value 1000 at (20, 15)).
class GelSpotsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EXPECT_TRUE(gel_.RawImage().InitSized(30, 40));
        gel_.RawImage().Fill(10);
        gel_.RawImage().RowAt(15)[20] = 1000;
    }
    Gel gel_{nullptr, 0};
};

TEST_F(GelSpotsTest, CountsAndTheWeightedCentre)
{
    int x = 0, y = 0;
    EXPECT_EQ(gel_.GetSpotCentroid(x, y), 0);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 15);

    gel_.Spots().AppendSpot(At(10, 10, 1000));
    gel_.Spots().AppendSpot(At(30, 20, 8000));  // twice the weight
    gel_.Spots().AppendSpot(At(0, 0, 1e6f));
    gel_.Spots()[2].SetManualActive(false);
    gel_.Spots()[0].selected = true;
    gel_.Spots()[2].selected = true;
    EXPECT_EQ(gel_.GetSpotCentroid(x, y), 2);
    EXPECT_EQ(x, 23);  // (10 + 2 x 30) / 3 = 23.3
    EXPECT_EQ(y, 16);  // (10 + 2 x 20) / 3 = 16.7
    int total = 0, active = 0;
    gel_.CountSpots(total, active);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(active, 2);
    EXPECT_EQ(gel_.CountSelectedSpots(), 1);
}

TEST_F(GelSpotsTest, ClipFlagsMarkSpotsOutsideTheRange)
{
    gel_.Spots().AppendSpot(At(1, 1, 50));
    gel_.Spots().AppendSpot(At(1, 1, 150));
    const struct {
        const char* name;
        float minimum, maximum;
        bool lowOutside, highOutside;
    } rows[] = {{"no range", -1, -1, false, false},
                {"minimum only", 100, -1, true, false},
                {"both", 10, 100, false, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        gel_.Info().SetIntensityClip(-1, row.minimum, row.maximum);
        gel_.UpdateSpotClipFlags();
        EXPECT_EQ((gel_.Spots()[0].flags & Spot::kOutsideClipRange) != 0, row.lowOutside);
        EXPECT_EQ((gel_.Spots()[1].flags & Spot::kOutsideClipRange) != 0, row.highOutside);
        EXPECT_EQ(gel_.Spots()[1].active, !row.highOutside);
    }
}

TEST_F(GelSpotsTest, QuantifyingSumsTheOutlineLessItsBackground)
{
    Spot spot;
    SpotOutline background;
    background.backgroundLevel = 10;
    spot.SetOwnedOutline(background);

    // One pixel: its grey value less the background; the radius of a disc
    // of one pixel.
    SpotOutline pixel;
    pixel.points = {{20, 15}, {20, 15}};
    gel_.QuantifySpotInOutline(spot, pixel);
    EXPECT_FLOAT_EQ(spot.intensity, 990.0f);
    EXPECT_NEAR(spot.r, 0.5642, 1e-4);

    // A 5 x 5 square (corners included) around the bright pixel.
    gel_.QuantifySpotInOutline(spot, Square(18, 13, 4));
    EXPECT_FLOAT_EQ(spot.intensity, 990.0f);
    EXPECT_NEAR(spot.r, std::sqrt(25 / M_PI), 1e-4);

    // Past the border: only the pixels on the image count, and nothing is
    // read outside it (the sanitizers watch).
    gel_.QuantifySpotInOutline(spot, Square(35, 25, 20));
    EXPECT_NEAR(spot.r, std::sqrt(25 / M_PI), 1e-4);
    EXPECT_FLOAT_EQ(spot.intensity, 0.0f);
    gel_.QuantifySpotInOutline(spot, Square(-30, -30, 20));
    EXPECT_EQ(spot.r, 0.0f);
}

TEST_F(GelSpotsTest, ALineCollectsTheSpotsWhoseOutlinesItCrosses)
{
    for (const int left : {0, 10, 30}) {
        Spot spot = At(static_cast<float>(left + 2), 2, 10);
        spot.SetOwnedOutline(Square(left, 0, 4));
        gel_.Spots().AppendSpot(spot);
    }
    gel_.Spots()[1].SetManualActive(false);
    std::vector<Spot*> crossed;
    EXPECT_EQ(gel_.CollectSpotsCrossingLine(crossed, -5, 2, 20, 2, false), 2);
    EXPECT_EQ(crossed, (std::vector<Spot*>{&gel_.Spots()[0], &gel_.Spots()[1]}));
    crossed.clear();
    EXPECT_EQ(gel_.CollectSpotsCrossingLine(crossed, -5, 2, 20, 2, true), 1);
}

struct AddedSpot {
    float x = 0, y = 0;
    int points = 0;
};
AddedSpot g_added;
bool RecordAdd(Gel&, float x, float y, const SpotOutline& outline)
{
    g_added = {x, y, outline.Count()};
    return true;
}

TEST_F(GelSpotsTest, ASmallDrawnOutlineBecomesACircleAndALargeOneFindsItsPeak)
{
    SpotEditingServices services;
    services.addSpotToGels = &RecordAdd;
    const SpotEditingServices saved = GetSpotEditingServices().Exchange(services);

    SpotOutline small = Square(10, 10, 2);
    ASSERT_TRUE(gel_.AddSpotFromOutline(small));
    // r = 4: trunc(5 x 2 pi) = 31 points and the closing one.
    EXPECT_EQ(g_added.points, 32);
    EXPECT_EQ(small.points.front(), small.points.back());

    // Centre (20, 17): scanning row by row, the bright pixel at (20, 15)
    // comes nearer to the centre than every pixel before it and wins.
    SpotOutline large = Square(14, 11, 12);
    ASSERT_TRUE(gel_.AddSpotFromOutline(large));
    EXPECT_EQ(g_added.x, 20.0f);
    EXPECT_EQ(g_added.y, 15.0f);
    // Centre (20, 11): the centre pixel comes first; the brighter pixel
    // farther away does not replace it.
    SpotOutline higher = Square(14, 5, 12);
    ASSERT_TRUE(gel_.AddSpotFromOutline(higher));
    EXPECT_EQ(g_added.x, 20.0f);
    EXPECT_EQ(g_added.y, 11.0f);

    GetSpotEditingServices().Exchange(saved);
    SpotOutline again = Square(12, 8, 12);
    EXPECT_FALSE(gel_.AddSpotFromOutline(again));
}

}  // namespace
