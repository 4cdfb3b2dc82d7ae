/*
 * Converts colours between byte components and the HSL and HSV models, and shades and packs them.
 * Results pass through Colour, which clamps each component, so the arithmetic before it may leave
 * 0-255. The two models differ in more than hue units: HslToColour truncates its components, while
 * HsvToColour rounds them.
 */
#include "core/helpers/ColourModels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A computed component as a colour byte, held to 0-255.
std::uint8_t Byte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

RgbColour Colour(int red, int green, int blue) { return {Byte(red), Byte(green), Byte(blue)}; }

}  // namespace

HslColour RgbToHsl(int red, int green, int blue)
{
    const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    HslColour hsl;
    hsl.lightness = (max + min) / 2;
    // A grey keeps hue and saturation 0; returning here also keeps delta, a divisor below, from
    // being zero.
    if (max == min)
        return hsl;
    const double delta = max - min;
    // Divides by the widest spread possible at this lightness, so a pure colour such as (255, 0,
    // 0) reaches saturation 1.
    hsl.saturation = hsl.lightness <= 0.5 ? delta / (max + min) : delta / (2 - max - min);
    // The largest component sets the centre, red 0, green 120 or blue 240 degrees, and the other
    // two shift it by up to 60 either way. (255, 0, 128) gives about -30, which becomes 330 below.
    if (r == max)
        hsl.hue = 60 * ((g - b) / delta);
    else if (g == max)
        hsl.hue = 60 * (2 + (b - r) / delta);
    else
        hsl.hue = 60 * (4 + (r - g) / delta);
    if (hsl.hue < 0)
        hsl.hue += 360;
    return hsl;
}

HsvColour RgbToHsv(int red, int green, int blue)
{
    const int max = std::max({red, green, blue});
    const int min = std::min({red, green, blue});
    HsvColour hsv;
    hsv.value = max / 255.0;
    hsv.saturation = max == 0 ? 0.0 : static_cast<double>(max - min) / max;
    if (hsv.saturation == 0)
        return hsv;
    const double delta = max - min;
    // Distance of each component from the largest, as a part of the spread: 0 for the largest, 1
    // for the smallest. Pure green gives 2 + 1 - 1 = 2 sixths, a third of a turn.
    const double rc = (max - red) / delta, gc = (max - green) / delta, bc = (max - blue) / delta;
    if (red == max)
        hsv.hue = bc - gc;
    else if (green == max)
        hsv.hue = 2 + rc - bc;
    else
        hsv.hue = 4 + gc - rc;
    hsv.hue /= 6;
    if (hsv.hue < 0)
        hsv.hue += 1;
    return hsv;
}

double HslHueComponent(double m1, double m2, double hue)
{
    if (hue > 360)
        hue -= 360;
    else if (hue < 0)
        hue += 360;
    // The curve rises from m1 to m2 over the first 60 degrees, stays there to 180, falls back by
    // 240 and then rests at m1.
    if (hue < 60)
        return m1 + (m2 - m1) * hue / 60;
    if (hue < 180)
        return m2;
    if (hue < 240)
        return m1 + (m2 - m1) * (240 - hue) / 60;
    return m1;
}

RgbColour HslToColour(double hue, double lightness, double saturation)
{
    if (saturation == 0) {
        const int grey = static_cast<int>(lightness * 255);
        return Colour(grey, grey, grey);
    }
    // m2 is the largest component and m1 the smallest, evenly spaced around the lightness:
    // lightness 0.5 with saturation 1 gives 1 and 0.
    const double m2 = lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    const double m1 = 2 * lightness - m2;
    // The three components read one curve 120 degrees apart. At hue 0 red reads it at 120, on the
    // plateau, while green at 0 and blue at 240 both get m1.
    return Colour(static_cast<int>(255 * HslHueComponent(m1, m2, hue + 120)),
                  static_cast<int>(255 * HslHueComponent(m1, m2, hue)),
                  static_cast<int>(255 * HslHueComponent(m1, m2, hue - 120)));
}

RgbColour HsvToColour(double hue, double saturation, double value)
{
    const auto byte = [](double v) { return static_cast<int>(v * 255 + 0.5); };
    const int v = byte(value);
    if (saturation == 0)
        return Colour(v, v, v);
    // Whole turns are dropped, so 1.25 and -0.75 both count as 0.25. That gives h = 1.5: sector 1,
    // halfway through.
    const double h = (hue - std::floor(hue)) * 6;
    const int i = static_cast<int>(std::floor(h));
    const double f = h - i;
    // Within a sector p is the smallest component, q falls from v towards p and t rises from p
    // towards v.
    const int p = byte((1 - saturation) * value);
    const int q = byte(value * (1 - saturation * f));
    const int t = byte(value * (1 - saturation * (1 - f)));
    switch (i) {
    case 0: return Colour(v, t, p);
    case 1: return Colour(q, v, p);
    case 2: return Colour(p, v, t);
    case 3: return Colour(p, q, v);
    case 4: return Colour(t, p, v);
    default: return Colour(v, p, q);
    }
}

double GetColourLightness(const RgbColour& colour)
{
    return RgbToHsl(colour.red, colour.green, colour.blue).lightness;
}

RgbColour SetColourLightness(const RgbColour& colour, double lightness)
{
    const HslColour hsl = RgbToHsl(colour.red, colour.green, colour.blue);
    return HslToColour(hsl.hue, lightness, hsl.saturation);
}

RgbColour ScaleColour(const RgbColour& colour, double factor)
{
    const auto scale = [factor](int c) {
        const double v = c * factor;
        // The limit is applied before the cast, since converting a double too large for int is
        // undefined.
        return v < 1 ? 0 : static_cast<int>(std::min(v, 255.0));
    };
    return Colour(scale(colour.red), scale(colour.green), scale(colour.blue));
}

RgbColour LightenColour(const RgbColour& colour, double x)
{
    // Expects x strictly between 0 and 1. With x = 0.75 the floor is 4, so a component of 1
    // becomes trunc(4 / 0.75) = 5, where 1 / 0.75 alone would truncate back to 1.
    const int floor = static_cast<int>(1 / (1 - x));
    if (colour.red == 0 && colour.green == 0 && colour.blue == 0)
        return Colour(floor, floor, floor);
    const auto lighten = [floor, x](int c) {
        if (c == 0)
            return 0;
        return std::min(static_cast<int>(std::max(c, floor) / x), 255);
    };
    return Colour(lighten(colour.red), lighten(colour.green), lighten(colour.blue));
}

unsigned PixelWordOf(const RgbColour& colour)
{
    // (255, 128, 0) becomes 0xFF8000; the bits above red stay 0.
    return (static_cast<unsigned>(colour.red) << 16) | (static_cast<unsigned>(colour.green) << 8) | colour.blue;
}
