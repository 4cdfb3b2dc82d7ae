#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Packed colours of the colour schemes: red in the lowest byte, then green,
// then blue; the highest byte is 0 for a plain colour. Bit 0 of the highest
// byte marks a colour as "no colour" (a segment drawn hatched in flat mode);
// kUnsetColour means unset.
using PackedColour = std::uint32_t;

inline constexpr PackedColour kUnsetColour = 0xFFFFFFFFu;
inline constexpr PackedColour kNoColourBit = 0x01000000u;

constexpr PackedColour PackColour(int red, int green, int blue)
{
    return static_cast<PackedColour>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(PackedColour c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(PackedColour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(PackedColour c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr bool IsNoColour(PackedColour c) { return (c & kNoColourBit) != 0; }
// The colour as a colour-table entry or pixel word, 0x00RRGGBB.
constexpr std::uint32_t TableEntryOf(PackedColour c)
{
    return static_cast<std::uint32_t>((RedOf(c) << 16) | (GreenOf(c) << 8) | BlueOf(c));
}
// A table entry 0x00RRGGBB as a packed colour.
constexpr PackedColour PackedOfTableEntry(std::uint32_t entry)
{
    return PackColour(static_cast<int>((entry >> 16) & 0xFF), static_cast<int>((entry >> 8) & 0xFF),
                      static_cast<int>(entry & 0xFF));
}

// Each of red, green and blue: (p x b + (100 - p) x a) / 100, integer
// division; p 0 gives a, p 100 gives b. The result is a plain colour.
PackedColour BlendColours(int percent, PackedColour a, PackedColour b);

// One separator of a colour bar: the colours of the segment that ends at it
// (below) and of the one that starts at it (above), at x `position` in bar
// pixels. The HSV values (0..1) of the colours as last set are the base of
// brightness adjustment; hue and saturation are kept with them, because a
// colour brightened to white or darkened to black has lost both and must
// still come back when the brightness returns to the middle. `tag` lets
// owners find a separator again.
struct ColourSeparator {
    // An unset below colour is stored as 0xFEFFFFFF; an unset above colour
    // gets the no-colour bit of kUnsetColour cleared, which gives the same.
    ColourSeparator(int position, PackedColour below, PackedColour above);

    // Stores the colour; kUnsetColour instead clears the no-colour bit with
    // `flag`, else sets it. Recaches the value.
    void SetColourBelow(PackedColour colour, bool flag);
    // Stores the colour; kUnsetColour instead toggles the no-colour bit with
    // `flag`, else sets it. Recaches the value.
    void SetColourAbove(PackedColour colour, bool flag);
    void CacheValues();

    int selected = 0;
    int position = 0;
    PackedColour colourBelow = 0;
    PackedColour colourAbove = 0;
    double valueBelow = 0.0;
    double valueAbove = 0.0;
    int tag = 0;
    double hueBelow = 0.0, saturationBelow = 0.0;
    double hueAbove = 0.0, saturationAbove = 0.0;
};

// A bar's separators in ascending position; the bar owns them, owners keep
// pointers to them across edits.
using ColourSeparatorList = std::vector<std::unique_ptr<ColourSeparator>>;

// The flat colour of each segment: colourAbove of every separator but the
// last, in order.
std::vector<PackedColour> CollectSegmentColours(const ColourSeparatorList& separators);

// Brightness of every colour from its cached HSV: factor f in (0, 1]. Up to
// 0.5 the value is 2 f V; above, the value rises to 1 and the saturation
// falls to 0 linearly, so 0.5 restores the colours as last set, 1 gives
// white and near 0 nearly black. Nothing for f <= 0. The caches stay.
void AdjustSeparatorBrightness(ColourSeparatorList& separators, double factor);

// Every position scaled to a new bar width: floor(scale x position + 0.5)
// kept to 0..newWidth, scale = newWidth / oldWidth. Nothing for a new width
// of 0 or an old width of 0 or less.
void RescaleSeparators(ColourSeparatorList& separators, int oldWidth, int newWidth);

// The first inner separator (neither first nor last) less than 3 pixels
// from x, or -1.
int FindSeparatorNear(const ColourSeparatorList& separators, int x);
// The segment i (between separators i and i + 1) with position(i) <= x and,
// but for the last segment, x <= position(i + 1), searched from the last
// segment down; -1 when none.
int FindSegment(const ColourSeparatorList& separators, int x);
// The segment i with position(i) < x < position(i + 1), or -1.
int FindInsertionSegment(const ColourSeparatorList& separators, int x);
