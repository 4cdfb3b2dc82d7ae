/*
 * Tests the steps that make an average gel's image: a name is made fit for a file, warped gels are
 * added up as shares of a mean, or spots are painted as Gaussian bumps on a flat background. The
 * functions change the text or image they are given, so each test starts from a known fill and
 * reads single pixels back. PixelAt takes the row first while a spot gives x first, so a spot at
 * (20, 30) is checked at PixelAt(30, 20).
 */
#include "core/gel/AverageGelImage.h"

#include "core/base/Image16.h"
#include "core/spot/Spot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

Image16 Filled(int rows, int columns, uint16_t value)
{
    Image16 image(rows, columns);
    image.Fill(value);
    return image;
}

Spot MakeSpot(float x, float y, float r, float intensity)
{
    Spot spot;
    spot.x = x;
    spot.y = y;
    spot.r = r;
    spot.intensity = intensity;
    return spot;
}

// Each forbidden character is replaced by exactly one other, so the length stays the same. Both
// '/' and '\' become '+', so different names can end up equal.
TEST(AverageGelImage, SanitizingReplacesEveryForbiddenCharacterAndCountsThem)
{
    struct Row {
        const char* name;
        std::string text;
        std::string expected;
        int count;
    };
    const Row rows[] = {
        {"a group name", "a/b:c?", "a+b#c.", 3},
        {"every forbidden character", "\"'*/\\:<>?|", ";,x++#().I", 10},
        {"nothing to replace", "Group 1 (control)", "Group 1 (control)", 0},
        {"empty", "", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The function edits its argument in place, and the row is const.
        std::string text = row.text;
        EXPECT_EQ(SanitizeFileName(text), row.count);
        EXPECT_EQ(text, row.expected);
    }
}

TEST(AverageGelImage, EachGelAddsItsTruncatedShareOfThePixelMean)
{
    Image16 sum = Filled(2, 3, 0);
    for (const uint16_t value : {10, 10, 11})
        AddMeanShare(sum, Filled(2, 3, value), 3);
    // The division comes before the sum, so 11 / 3 loses its fraction and counts as 3, like 10 /
    // 3.
    EXPECT_EQ(*sum.PixelAt(1, 2), 9);  // 3 + 3 + 3, not the mean 10
}

TEST(AverageGelImage, AMeanShareReachesOnlyPixelsInsideTheWarpedImage)
{
    Image16 sum = Filled(3, 4, 0);
    AddMeanShare(sum, Filled(2, 2, 40), 2);
    // 40 / 2 = 20 inside the 2 x 2 image; the next two pixels lie one column and one row beyond it
    // and must stay 0.
    EXPECT_EQ(*sum.PixelAt(1, 1), 20);
    EXPECT_EQ(*sum.PixelAt(1, 2), 0);
    EXPECT_EQ(*sum.PixelAt(2, 1), 0);
    // A count of 0 has to be caught before the division.
    AddMeanShare(sum, Filled(3, 4, 40), 0);  // no gels: nothing
    EXPECT_EQ(*sum.PixelAt(2, 3), 0);
}

TEST(AverageGelImage, TheBrightestBumpPeaks32000AboveTheBackground)
{
    Image16 image = Filled(60, 80, 0);
    const Spot bright = MakeSpot(20, 30, 2, 400);  // 400 / 4 = 100 per pixel
    const Spot faint = MakeSpot(60, 30, 4, 400);   // 25 per pixel: a quarter
    const Spot flat = MakeSpot(40, 10, 0, 1e6);    // no radius: not drawn
    // The height follows intensity / r², and the largest value sets the scale: 32000 / 100 = 320,
    // so the faint spot gets 25 * 320 = 8000. The spot without a radius must stay out of that
    // maximum too, or it would shrink the others.
    const Spot* spots[] = {&bright, &faint, &flat};

    RenderSpotsImage(image, spots);

    EXPECT_EQ(*image.PixelAt(30, 20), 125 + 32000);
    EXPECT_EQ(*image.PixelAt(30, 60), 125 + 8000);
    EXPECT_EQ(*image.PixelAt(10, 40), 125);
    EXPECT_EQ(*image.PixelAt(0, 0), 125);
    // One width from the centre the bump has fallen to 1/e.
    EXPECT_EQ(*image.PixelAt(30, 22), 125 + 11772);
}

// Regression: spots that all have intensity 0 made the scale 32000 / 0 and
// every bump NaN, whose conversion to a pixel is undefined.
TEST(AverageGelImage, SpotsWithoutIntensityLeaveTheFlatBackground)
{
    Image16 image = Filled(20, 20, 7);
    const Spot a = MakeSpot(5, 5, 2, 0);
    const Spot b = MakeSpot(15, 15, 3, 0);
    const Spot* spots[] = {&a, &b};

    RenderSpotsImage(image, spots);

    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column)
            ASSERT_EQ(*image.PixelAt(row, column), 125) << row << "," << column;
    RenderSpotsImage(image, {});  // no spots: nothing at all
    // Without spots not even the background of 125 is written, so the fill of 7 survives.
    Image16 untouched = Filled(2, 2, 7);
    RenderSpotsImage(untouched, {});
    EXPECT_EQ(*untouched.PixelAt(0, 0), 7);
}

TEST(AverageGelImage, BumpsSaturateAndSkipWhatLiesOutsideTheImage)
{
    struct Row {
        const char* name;
        double cx, cy, sx, sy, height, cap;
        uint16_t centre;  // pixel (5, 5) afterwards, from 60000
    };
    // 60000 + 10000 would wrap to 4464 in 16 bits, hence the stop at 65535. The cap limits what is
    // added, not the result: 60000 + 100. A zero width or a height that is not a number must leave
    // the pixel as it was.
    const Row rows[] = {
        {"saturates at 65535", 5, 5, 2, 2, 10000, 1e10, 65535},
        {"capped", 5, 5, 2, 2, 10000, 100, 60100},
        {"far outside", -100, -100, 2, 2, 10000, 1e10, 60000},
        {"beyond the last row", 5, 400, 2, 2, 10000, 1e10, 60000},
        {"zero width", 5, 5, 0, 2, 10000, 1e10, 60000},
        {"not a number", 5, 5, 2, 2, std::nan(""), 1e10, 60000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Image16 image = Filled(10, 10, 60000);
        AddGaussianSpotToImage(image, row.cx, row.cy, row.sx, row.sy, row.height, row.cap);
        EXPECT_EQ(*image.PixelAt(5, 5), row.centre);
    }
}

}  // namespace
