#pragma once

#include <array>
#include <cstdint>

#include <wx/brush.h>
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

// How a regulation class or analysis set without colour looks wherever it
// fills an area (a pie slice, a set's swatch): the colour bar's hatch, a
// white column every fourth pixel on light grey (192, 192, 192).
wxBrush NoColourBrush();
// Points and lines of a class without colour: a neutral grey (128, 128, 128)
// that no regulation colour is taken for.
wxColour NoColourLineColour();
