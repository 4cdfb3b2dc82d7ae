/*
 * Compares colour conversions and edge shading with fixed expected values. The two models measure
 * hue differently: HSL gives degrees, 240 for blue, while HSV gives a fraction of a full turn, 2/6
 * for green. Lightness and saturation run from 0 to 1.
 */
#include "core/helpers/ColourModels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ColourModels, ConvertBetweenRgbHslAndHsv)
{
    struct Row {
        std::string name;
        RgbColour rgb;
        double hue, lightness, saturation;
    };
    const Row rows[] = {
        {"red", {255, 0, 0}, 0, 0.5, 1},
        {"blue", {0, 0, 255}, 240, 0.5, 1},
        {"grey", {51, 51, 51}, 0, 0.2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HslColour hsl = RgbToHsl(row.rgb.red, row.rgb.green, row.rgb.blue);
        EXPECT_DOUBLE_EQ(hsl.hue, row.hue);
        EXPECT_DOUBLE_EQ(hsl.lightness, row.lightness);
        EXPECT_DOUBLE_EQ(hsl.saturation, row.saturation);
    }
    // 0.5 * 255 is 127.5, and the expected 127 shows that the fraction is cut off, not rounded.
    EXPECT_EQ(HslToColour(0, 0.5, 0), (RgbColour{127, 127, 127}));
    EXPECT_EQ(SetColourLightness({51, 51, 51}, 0.8), (RgbColour{204, 204, 204}));
    EXPECT_EQ(HsvToColour(0, 0, 1), (RgbColour{255, 255, 255}));
    const HsvColour green = RgbToHsv(0, 255, 0);
    EXPECT_DOUBLE_EQ(green.hue, 2.0 / 6.0);
    EXPECT_EQ(HsvToColour(green.hue, green.saturation, green.value), (RgbColour{0, 255, 0}));
}

TEST(ColourModels, LightenAndScaleShadeTheEdgesOfRaisedBoxes)
{
    struct Row {
        std::string name;
        RgbColour colour;
        RgbColour lightened;
        RgbColour scaled;
    };
    // With factor 0.7, lightening divides and scaling multiplies: 100 gives 142 and 70, while 200
    // / 0.7 is 285 and stops at 255. The 1 and 2 both become 4, which is 3 / 0.7 cut off.
    const Row rows[] = {
        {"black gets a grey edge", {0, 0, 0}, {3, 3, 3}, {0, 0, 0}},
        {"zero components stay, others are limited", {100, 0, 200}, {142, 0, 255}, {70, 0, 140}},
        {"small components are raised to the floor", {1, 2, 0}, {4, 4, 0}, {0, 1, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LightenColour(row.colour, 0.7), row.lightened);
        EXPECT_EQ(ScaleColour(row.colour, 0.7), row.scaled);
    }
    EXPECT_EQ(PixelWordOf({1, 2, 3}), 0x010203u);
}

}  // namespace
