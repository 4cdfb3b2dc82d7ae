#pragma once

#include <array>
#include <cstdint>

// The false-colour scale through which a gel in colour display is shown:
// RGB entries from a warm light tone (255, 232, 193) through dark, cyan and
// pale tones to a cool grey (163, 163, 178). The display maps the gel's
// display range onto the levels 0..kFalseColourLevels, both ends included,
// so the table has one entry more than it has levels: a gel at its maximum
// reads the last entry, not one past it.
struct PaletteColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

inline constexpr int kFalseColourLevels = 2279;
inline constexpr int kFalseColourEntries = kFalseColourLevels + 1;

const std::array<PaletteColour, kFalseColourEntries>& FalseColourPalette();

// The same entries as 32-bit pixel words (red << 16 | green << 8 | blue), the
// form in which views draw them.
const std::array<uint32_t, kFalseColourEntries>& FalseColourPixelWords();
