#pragma once

#include <array>
#include <cstdint>

// The false-colour scale through which a gel in colour display is shown:
// 2,279 RGB entries from a warm light tone (255, 232, 193) through dark,
// cyan and pale tones to a cool grey (163, 163, 178). The display maps the
// gel's display range onto the entries in order.
struct PaletteColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

inline constexpr int kFalseColourEntries = 2279;

const std::array<PaletteColour, kFalseColourEntries>& FalseColourPalette();
