/*
 * Builds a table of colours once, on first use, and hands its entries out as wxColour by index.
 * The striped brush and the grey line colour at the end stand apart from the table and mark the
 * absence of a colour.
 */
#include "gui/Palette.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <wx/gdicmn.h>

namespace {

std::array<RgbBytes, kPaletteSize> BuildDefaultPalette()
{
    // Which channels each series lights: red, yellow, green, cyan, blue,
    // magenta, grey.
    struct Series {
        bool r, g, b;
    };
    constexpr Series series[] = {
        {true, false, false}, {true, true, false}, {false, true, false}, {false, true, true},
        {false, false, true}, {true, false, true}, {true, true, true},
    };
    std::array<RgbBytes, kPaletteSize> palette{};
    std::size_t i = 0;
    for (const Series& s : series) {
        // Thirteen levels from 255 down to 15, so the seven series fill 91 entries, brightest
        // first within each. Index 14 is the second yellow: series 1, level 235, giving (235, 235,
        // 0).
        for (int level = 255; level >= 15; level -= 20) {
            const auto v = static_cast<std::uint8_t>(level);
            palette[i++] = {s.r ? v : std::uint8_t{0}, s.g ? v : std::uint8_t{0}, s.b ? v : std::uint8_t{0}};
        }
    }
    return palette;
}

}  // namespace

const std::array<RgbBytes, kPaletteSize>& DefaultPalette()
{
    static const std::array<RgbBytes, kPaletteSize> palette = BuildDefaultPalette();
    return palette;
}

int GetPaletteSize() { return static_cast<int>(DefaultPalette().size()); }

wxColour GetPaletteColour(int index)
{
    // An index outside the table gives black instead of reading past the array.
    if (index < 0 || index >= kPaletteSize)
        return *wxBLACK;
    const RgbBytes& c = DefaultPalette()[static_cast<std::size_t>(index)];
    return ColourFromRgbBytes(c.red, c.green, c.blue);
}

wxColour ColourFromRgbBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return wxColour(red, green, blue);
}

wxBrush NoColourBrush()
{
    // The brush repeats this tile, so its one white column and three light grey ones become
    // vertical stripes four pixels apart.
    wxImage stripes(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const unsigned char level = x == 0 ? 255 : 192;
            stripes.SetRGB(x, y, level, level, level);
        }
    return wxBrush(wxBitmap(stripes));
}

wxColour NoColourLineColour() { return wxColour(128, 128, 128); }
