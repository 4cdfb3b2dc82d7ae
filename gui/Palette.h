#pragma once

#include <array>
#include <cstdint>

#include <wx/colour.h>

// The default palette: seven colour series (red, yellow, green, cyan, blue,
// magenta, grey) of 13 levels each, the level running 255, 235, ... 15.
// Entry 0 is (255, 0, 0), entry 12 is (15, 0, 0), entry 78 is white.
struct RgbBytes {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const RgbBytes&, const RgbBytes&) = default;
};

inline constexpr int kPaletteSize = 91;

// The palette's entries, built once.
const std::array<RgbBytes, kPaletteSize>& DefaultPalette();

int GetPaletteSize();  // always 91
// Colour of an entry; an index outside [0, 90] gives black rather than
// reading past the table.
wxColour GetPaletteColour(int index);

wxColour ColourFromRgbBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
