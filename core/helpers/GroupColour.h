#pragma once

#include <array>
#include <cstdint>
#include <optional>

// Colours of gel groups: the plain RGB value the model keeps, its stored
// form, and the default colours that new groups take.
//
// The stored form is one 32-bit number 0x02BBGGRR (red in the lowest byte,
// then green, then blue, 0x02 in the top byte); 0 means "no colour". Older
// databases hold exactly this form, so it never changes.

struct RgbColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const RgbColour&, const RgbColour&) = default;
};

// 0x02000000 + blue x 65536 + green x 256 + red; 0 without a colour.
std::int32_t PackGroupColour(const std::optional<RgbColour>& colour);

// The colour of a stored value: none for 0, otherwise red from bits 0-7,
// green from 8-15 and blue from 16-23 (the top byte is not looked at).
std::optional<RgbColour> UnpackGroupColour(std::int64_t stored);

// The ten colours that groups 1 to 10 take, in order.
inline constexpr std::array<RgbColour, 10> kDefaultColourTable = {{
    {255, 200, 0},
    {0, 200, 0},
    {220, 0, 0},
    {181, 180, 180},
    {0, 192, 192},
    {192, 192, 0},
    {142, 0, 142},
    {100, 100, 255},
    {255, 255, 240},
    {70, 100, 196},
}};

// Entry `index` of kDefaultColourTable; beyond the table (or below 0) a
// random colour, drawn from a generator seeded with the index, so that a
// group keeps its colour from one load to the next.
RgbColour GetDefaultColour(int index);

// Entry `index` modulo the table's size (negative indices count from the
// end), so that charts with many series repeat the ten colours.
RgbColour GetDefaultColourCyclic(int index);
