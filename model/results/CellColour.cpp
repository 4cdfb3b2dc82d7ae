/*
 * Shades colours by converting RGB to hue, saturation and lightness, replacing the lightness and
 * converting back, and writes colours as HTML text. Nothing is kept between calls.
 */
#include "model/results/CellColour.h"

#include "core/experiment/GelGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Hsl {
    double hue = 0.0;  // 0 .. 1
    double saturation = 0.0;
    double lightness = 0.0;
};

Hsl ToHsl(const RgbColour& colour)
{
    const double r = colour.red / 255.0;
    const double g = colour.green / 255.0;
    const double b = colour.blue / 255.0;
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    Hsl hsl;
    hsl.lightness = (high + low) / 2.0;
    const double delta = high - low;
    // Leaving here also protects the divisions below: once delta is positive, high + low is above
    // 0 and 2 - high - low is too.
    if (delta <= 0.0)
        return hsl;  // grey: no hue, no saturation
    hsl.saturation = hsl.lightness > 0.5 ? delta / (2.0 - high - low) : delta / (high + low);
    // Hue is counted in sixths of the circle from red. Red with more blue than green would be
    // negative, so 6 is added: (255, 0, 128) gives about -0.5 + 6 = 5.5, or 0.92 after the
    // division.
    double hue = 0.0;
    if (high == r)
        hue = (g - b) / delta + (g < b ? 6.0 : 0.0);
    else if (high == g)
        hue = (b - r) / delta + 2.0;
    else
        hue = (r - g) / delta + 4.0;
    hsl.hue = hue / 6.0;
    return hsl;
}

// The channel climbs from p to q in the first sixth, stays at q until one half, falls back by two
// thirds and then rests at p. One wrap is enough, since t is a hue of 0 to 1 shifted by at most a
// third.
double HueToChannel(double p, double q, double t)
{
    if (t < 0.0)
        t += 1.0;
    if (t > 1.0)
        t -= 1.0;
    if (t < 1.0 / 6.0)
        return p + (q - p) * 6.0 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3.0)
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

uint8_t ToByte(double channel)
{
    return static_cast<uint8_t>(std::clamp(std::lround(channel * 255.0), 0L, 255L));
}

RgbColour FromHsl(const Hsl& hsl)
{
    if (hsl.saturation <= 0.0) {
        const uint8_t grey = ToByte(hsl.lightness);
        return {grey, grey, grey};
    }
    const double q = hsl.lightness < 0.5 ? hsl.lightness * (1.0 + hsl.saturation)
                                         : hsl.lightness + hsl.saturation - hsl.lightness * hsl.saturation;
    const double p = 2.0 * hsl.lightness - q;
    return {ToByte(HueToChannel(p, q, hsl.hue + 1.0 / 3.0)), ToByte(HueToChannel(p, q, hsl.hue)),
            ToByte(HueToChannel(p, q, hsl.hue - 1.0 / 3.0))};
}

}  // namespace

RgbColour GetGroupColour(const GelGroup* group)
{
    if (group == nullptr || !group->Colour().has_value())
        return kNoGroupColour;
    return *group->Colour();
}

// Pure red (255, 0, 0) at 0.92 gives q = 1 and p = 0.84, hence (255, 214, 214). A grey stays grey.
RgbColour MakeShadedColour(const RgbColour& colour, double lightness)
{
    Hsl hsl = ToHsl(colour);
    hsl.lightness = std::clamp(lightness, 0.0, 1.0);
    return FromHsl(hsl);
}

std::string FormatHtmlColour(const RgbColour& colour)
{
    // Room for "#", six digits and the terminator; the padding keeps leading zeros, so (0, 10,
    // 255) gives "#000AFF".
    char text[8];
    std::snprintf(text, sizeof text, "#%06X",
                  static_cast<unsigned>(colour.red) * 65536u + colour.green * 256u + colour.blue);
    return text;
}
