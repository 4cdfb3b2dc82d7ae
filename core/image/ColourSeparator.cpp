/*
 * Holds the arithmetic behind a colour bar: blending and brightening packed colours, and finding
 * or rescaling separators by position. Setting a colour also caches its HSV values. Brightness
 * adjustment reads that cache and writes only the packed colours, so repeated adjustments start
 * from the same base and do not add up. The searches expect ascending positions and return indices
 * into the list.
 */
#include "core/image/ColourSeparator.h"

#include "core/helpers/ColourModels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// What an unset colour becomes on construction.
constexpr PackedColour kStoredUnset = kUnsetColour & ~kNoColourBit;

HsvColour HsvOf(PackedColour c)
{
    return RgbToHsv(RedOf(c), GreenOf(c), BlueOf(c));
}

void Cache(PackedColour c, double& hue, double& saturation, double& value)
{
    const HsvColour hsv = HsvOf(c);
    hue = hsv.hue;
    saturation = hsv.saturation;
    value = hsv.value;
}

PackedColour Brightened(PackedColour c, double hue, double saturation, double value, double factor)
{
    // The halves meet at 0.5, where value and saturation come out as cached. With value 0.6 and
    // saturation 0.8, factor 0.25 gives value 0.3; factor 0.75 gives toWhite 0.5, so value 0.8 and
    // saturation 0.4.
    if (factor <= 0.5) {
        value = 2.0 * factor * value;
    } else {
        const double toWhite = (factor - 0.5) * 2.0;
        value = value + (1.0 - value) * toWhite;
        saturation = saturation * (1.0 - toWhite);
    }
    // A factor above 1 makes the saturation negative; the clamp turns such a factor into plain
    // white.
    const RgbColour rgb = HsvToColour(hue, std::clamp(saturation, 0.0, 1.0), std::clamp(value, 0.0, 1.0));
    // The top byte (the no-colour mark) stays with the colour.
    return PackColour(rgb.red, rgb.green, rgb.blue) | (c & 0xFF000000u);
}

}  // namespace

PackedColour BlendColours(int percent, PackedColour a, PackedColour b)
{
    // Integer division drops the fraction: 50 percent between 0 and 255 is 12750 / 100 = 127.
    const auto mix = [percent](int x, int y) { return (percent * y + (100 - percent) * x) / 100; };
    return PackColour(mix(RedOf(a), RedOf(b)), mix(GreenOf(a), GreenOf(b)), mix(BlueOf(a), BlueOf(b)));
}

ColourSeparator::ColourSeparator(int position, PackedColour below, PackedColour above)
    : position(position),
      colourBelow(below == kUnsetColour ? kStoredUnset : below),
      colourAbove(above == kUnsetColour ? kStoredUnset : above)
{
    // The arguments are tested, not the members, which no longer equal kUnsetColour after the
    // initialisers. An unset side keeps its HSV fields at 0.
    if (below != kUnsetColour)
        Cache(below, hueBelow, saturationBelow, valueBelow);
    if (above != kUnsetColour)
        Cache(above, hueAbove, saturationAbove, valueAbove);
}

void ColourSeparator::SetColourBelow(PackedColour colour, bool flag)
{
    if (colour != kUnsetColour)
        colourBelow = colour;
    else if (flag)
        colourBelow &= ~kNoColourBit;
    else
        colourBelow |= kNoColourBit;
    // Taken from the colour as it now stands: if only the mark changed after a brightness
    // adjustment, the adjusted colour becomes the new base.
    Cache(colourBelow, hueBelow, saturationBelow, valueBelow);
}

void ColourSeparator::SetColourAbove(PackedColour colour, bool flag)
{
    if (colour != kUnsetColour)
        colourAbove = colour;
    else if (flag)
        colourAbove ^= kNoColourBit;
    else
        colourAbove |= kNoColourBit;
    Cache(colourAbove, hueAbove, saturationAbove, valueAbove);
}

void ColourSeparator::CacheValues()
{
    if (colourBelow != kUnsetColour)
        Cache(colourBelow, hueBelow, saturationBelow, valueBelow);
    if (colourAbove != kUnsetColour)
        Cache(colourAbove, hueAbove, saturationAbove, valueAbove);
}

std::vector<PackedColour> CollectSegmentColours(const ColourSeparatorList& separators)
{
    std::vector<PackedColour> colours;
    // Adding 1 to i, rather than taking 1 from the unsigned size, keeps an empty list from
    // wrapping round.
    for (std::size_t i = 0; i + 1 < separators.size(); ++i)
        colours.push_back(separators[i]->colourAbove);
    return colours;
}

void AdjustSeparatorBrightness(ColourSeparatorList& separators, double factor)
{
    // Written as a negation so that a NaN factor is turned away too.
    if (!(factor > 0.0))
        return;
    for (auto& separator : separators) {
        ColourSeparator& s = *separator;
        if (s.colourBelow != kUnsetColour)
            s.colourBelow = Brightened(s.colourBelow, s.hueBelow, s.saturationBelow, s.valueBelow, factor);
        if (s.colourAbove != kUnsetColour)
            s.colourAbove = Brightened(s.colourAbove, s.hueAbove, s.saturationAbove, s.valueAbove, factor);
    }
}

void RescaleSeparators(ColourSeparatorList& separators, int oldWidth, int newWidth)
{
    if (newWidth == 0 || oldWidth <= 0)
        return;
    const double scale = static_cast<double>(newWidth) / oldWidth;
    for (auto& separator : separators) {
        const double scaled = std::floor(scale * separator->position + 0.5);
        // Clamped as a double, before the cast, because converting a value outside int is
        // undefined. The inner max keeps the clamp's bounds in order for a negative new width,
        // which sends every position to 0.
        separator->position = static_cast<int>(std::clamp(scaled, 0.0, static_cast<double>(std::max(newWidth, 0))));
    }
}

int FindSeparatorNear(const ColourSeparatorList& separators, int x)
{
    for (std::size_t i = 1; i + 1 < separators.size(); ++i)
        // In 64 bits: a scheme file's far positions less x do not fit an int.
        if (std::abs(static_cast<int64_t>(separators[i]->position) - x) < 3)
            return static_cast<int>(i);
    return -1;
}

int FindSegment(const ColourSeparatorList& separators, int x)
{
    const int last = static_cast<int>(separators.size()) - 2;
    for (int i = last; i >= 0; --i) {
        const auto index = static_cast<std::size_t>(i);
        // Going down, an x exactly on an inner separator falls to the segment on its right. The
        // last segment has no upper limit, so an x beyond the bar's end still lands in it.
        if (separators[index]->position <= x && (i == last || x <= separators[index + 1]->position))
            return i;
    }
    return -1;
}

int FindInsertionSegment(const ColourSeparatorList& separators, int x)
{
    for (std::size_t i = 0; i + 1 < separators.size(); ++i)
        if (separators[i]->position < x && x < separators[i + 1]->position)
            return static_cast<int>(i);
    return -1;
}
