/*
 * Draws 16-bit pictures into 32-bit pixel buffers at a chosen scale, taking for each target pixel
 * the nearest source pixel at or before its position. Steps are source pixels per target pixel in
 * 16.16, while the offsets sx and sy count whole pixels of the scaled picture, so offset times
 * step gives a source position. Both render functions first call ClipToSource, which rewrites
 * rectangle and offsets, and only then derive columns and rows from them. Values become colours
 * through a LevelMapping built from the source's display range.
 */
#include "core/image/RasterSource.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

constexpr int64_t kOne = 65536;  // 1.0 in 16.16 fixed point

// The value-to-level rule of the grey renderer, apart from the loop.
struct LevelMapping {
    double scale = 1.0;
    double offset = 0.0;
    int levels = 255;

    // Equal limits would divide by zero, so the scale is then 1 and each value step is one level.
    // With limits 1000 and 5000 and 255 levels the scale is 0.06375, and value 3000 gives 127.5,
    // truncated to level 127.
    LevelMapping(int minimum, int maximum, int levelCount) : levels(levelCount)
    {
        scale = maximum == minimum ? 1.0 : static_cast<double>(levels) / (static_cast<double>(maximum) - minimum);
        offset = -static_cast<double>(minimum);
    }

    // trunc((v + offset) * scale), held inside int so that a wild range
    // cannot overflow the conversion.
    int Level(int value) const
    {
        const double t = (value + offset) * scale;
        // The bound stays short of the int limit, which leaves room for the callers to compute
        // levels - t: 255 + 2,000,000,000 still fits.
        return static_cast<int>(std::clamp(t, -2.0e9, 2.0e9));
    }
};

// The display colour of one 16-bit value.
uint32_t ColourOf(const LevelMapping& mapping, const uint32_t* palette, int value)
{
    const int t = mapping.Level(value);
    // The index runs from 0 to levels inclusive, so a palette needs levels + 1 entries. Values
    // outside the display range take the first or last entry.
    if (palette != nullptr)
        return palette[std::clamp(t, 0, std::max(mapping.levels, 0))];
    // Grey runs against the value: the minimum gives the full level count and the maximum gives 0.
    // Level 127 of 255 becomes grey 128.
    const int g = std::clamp(mapping.levels - t, 0, std::max(mapping.levels, 0));
    return MakePixelWord(g, g, g);
}

// One display colour for every 16-bit value: the rule is computed once per
// call, so the pixel loop is a table lookup.
std::vector<uint32_t> ColourTable(const LevelMapping& mapping, const uint32_t* palette)
{
    // The size covers the whole range of uint16_t, so a pixel can index the table without a bounds
    // check.
    std::vector<uint32_t> table(65536);
    for (int v = 0; v < 65536; ++v)
        table[static_cast<std::size_t>(v)] = ColourOf(mapping, palette, v);
    return table;
}

// Below this many target pixels the rule is applied to each pixel: a table
// of 65,536 colours costs more than it saves for a thumbnail (a match matrix
// draws a hundred of them in every paint).
constexpr int64_t kSmallRender = 16384;

// Darkness levels (levels - t, clamped to 0..top) for every 16-bit value.
std::vector<int> DarknessTable(const LevelMapping& mapping, int top)
{
    std::vector<int> table(65536);
    for (int v = 0; v < 65536; ++v)
        table[static_cast<std::size_t>(v)] = std::clamp(mapping.levels - mapping.Level(v), 0, top);
    return table;
}

// Source column of every target column of the clipped rectangle.
std::vector<int> SourceColumns(int width, int64_t sx, int64_t stepX)
{
    // Needs a clipped rectangle: a positive width and an sx that is not negative. With sx 10 and a
    // step of 1.5 (98304) the columns are 15, 16, 18: the fraction is carried along in position
    // and dropped only for the lookup.
    std::vector<int> columns(static_cast<std::size_t>(width));
    int64_t position = sx * stepX;
    for (auto& column : columns) {
        column = static_cast<int>(position >> 16);
        position += stepX;
    }
    return columns;
}

// A caller that draws without a palette passes null for it. The starting values hold for whatever
// GetDisplayRange leaves unset.
LevelMapping MappingOf(RasterSource& source, const uint32_t** palette)
{
    int minimum = 0;
    int maximum = 0;
    int levels = 255;
    const uint32_t* table = source.GetDisplayRange(&minimum, &maximum, &levels);
    if (palette != nullptr)
        *palette = table;
    return LevelMapping(minimum, maximum, levels);
}

}  // namespace

void RasterSource::RenderScaled(int srcX, int srcY, int srcWidth, int srcHeight, uint32_t* target, int x, int y,
                                int width, int height, int rowLength)
{
    if (width <= 0 || height <= 0)
        return;
    // Drawing 200 source columns into 100 gives a step of 131072, or 2.0; a srcX of 50 is then
    // passed on as scaled offset 25. The step becomes 0 when the enlargement exceeds 65536 times,
    // and the division by it below must not be reached.
    const int64_t stepX = static_cast<int64_t>(srcWidth) * kOne / width;
    if (stepX <= 0)
        return;
    const int64_t stepY = static_cast<int64_t>(srcHeight) * kOne / height;
    if (stepY <= 0)
        return;
    // Nothing drawn (all clipped away) is no failure here.
    static_cast<void>(
        Render(target, x, y, width, height, rowLength, srcX * kOne / stepX, srcY * kOne / stepY, stepX, stepY));
}

// Changes rect, sx and sy in place, even when it returns false. After true, each position from the
// offset up to offset + length - 1 falls inside the source on both axes.
bool RasterSource::ClipToSource(RasterRect& rect, int64_t& sx, int64_t& sy, int64_t stepX, int64_t stepY)
{
    if (stepX <= 0 || stepY <= 0)
        return false;
    // Rounding down keeps the last scaled column inside the source: (scaledWidth - 1) * stepX is
    // less than the width in 16.16.
    const int64_t scaledWidth = static_cast<int64_t>(std::max(GetWidth(), 0)) * kOne / stepX;
    const int64_t scaledHeight = static_cast<int64_t>(std::max(GetHeight(), 0)) * kOne / stepY;
    // One axis at a time: a negative offset moves the rectangle's start,
    // a rectangle past the scaled picture is shortened.
    const auto clip = [](int& start, int& length, int64_t& offset, int64_t limit) {
        if (offset < 0) {
            // Offset -30 with length 100 moves the start by 30 and leaves length 70 at offset 0.
            // The cut never exceeds the length, so an offset still negative afterwards means that
            // the rectangle lies wholly before the picture.
            const int64_t cut = std::min<int64_t>(-offset, std::max(length, 0));
            start += static_cast<int>(cut);
            length -= static_cast<int>(cut);
            offset += cut;
            if (offset < 0)
                length = 0;
        }
        if (offset + length > limit)
            length = static_cast<int>(std::max<int64_t>(limit - offset, 0));
    };
    clip(rect.y, rect.height, sy, scaledHeight);
    clip(rect.x, rect.width, sx, scaledWidth);
    return rect.width > 0 && rect.height > 0;
}

// Returns 0 for a point outside the picture or when there are no pixels. The colour rule is the
// same as in ColourOf, so the two must change together for a probed pixel to match the drawn one.
uint32_t RasterSource::GetPixelColour(int x, int y)
{
    const int width = GetWidth();
    if (x < 0 || y < 0 || x >= width || y >= GetHeight())
        return 0;
    const uint16_t* pixels = GetDisplayPixels();
    if (pixels == nullptr)
        return 0;
    const uint32_t* palette = nullptr;
    const LevelMapping mapping = MappingOf(*this, &palette);
    const int t = mapping.Level(pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x]);
    const int top = std::max(mapping.levels, 0);
    if (palette != nullptr)
        return palette[std::clamp(t, 0, top)];
    const int g = std::clamp(mapping.levels - t, 0, top);
    return MakePixelWord(g, g, g);
}

// Clips against the source only: the caller must pass a rectangle that fits the target. On false
// the target is untouched.
bool GreySourceRender(RasterSource& source, uint32_t* target, int x, int y, int width, int height, int rowLength,
                      int64_t sx, int64_t sy, int64_t stepX, int64_t stepY)
{
    RasterRect rect{x, y, width, height};
    if (target == nullptr || !source.ClipToSource(rect, sx, sy, stepX, stepY))
        return false;
    const uint32_t* palette = nullptr;
    const LevelMapping mapping = MappingOf(source, &palette);
    const auto sourceRowLength = static_cast<std::size_t>(source.GetWidth());
    const uint16_t* pixels = source.GetDisplayPixels();
    if (pixels == nullptr)
        return false;

    const std::vector<int> columns = SourceColumns(rect.width, sx, stepX);
    // A 100 x 100 drawing (10,000 pixels) applies the rule to each pixel; 128 x 128 reaches the
    // limit and uses the table. The clipped size counts, not the requested one.
    const bool small = int64_t{rect.width} * rect.height < kSmallRender;
    const std::vector<uint32_t> colours = small ? std::vector<uint32_t>() : ColourTable(mapping, palette);
    int64_t rowPosition = sy * stepY;
    for (int j = 0; j < rect.height; ++j, rowPosition += stepY) {
        const uint16_t* row = pixels + static_cast<std::size_t>(rowPosition >> 16) * sourceRowLength;
        // rowLength counts pixels, not bytes. The widening comes before the multiplication, so a
        // large buffer's offset is not computed in int.
        uint32_t* out = target + static_cast<std::ptrdiff_t>(rect.y + j) * rowLength + rect.x;
        if (small) {
            for (int i = 0; i < rect.width; ++i)
                out[i] = ColourOf(mapping, palette, row[columns[static_cast<std::size_t>(i)]]);
        } else {
            for (int i = 0; i < rect.width; ++i)
                out[i] = colours[row[columns[static_cast<std::size_t>(i)]]];
        }
    }
    return true;
}

// The rectangle is clipped to the overlay's size, but pixels are read from first and second, each
// with its own row length. Both must therefore be at least as wide and high as the overlay.
bool OverlaySourceRender(RasterSource& overlay, RasterSource& first, RasterSource& second, bool difference,
                         uint32_t* target, int x, int y, int width, int height, int rowLength, int64_t sx,
                         int64_t sy, int64_t stepX, int64_t stepY)
{
    RasterRect rect{x, y, width, height};
    if (target == nullptr || !overlay.ClipToSource(rect, sx, sy, stepX, stepY))
        return false;
    const LevelMapping mappingA = MappingOf(first, nullptr);
    const LevelMapping mappingB = MappingOf(second, nullptr);
    // Both tables share one upper bound, so that their entries can be compared and mixed.
    const int top = std::max({mappingA.levels, mappingB.levels, 0});
    const auto rowLengthA = static_cast<std::size_t>(first.GetWidth());
    const auto rowLengthB = static_cast<std::size_t>(second.GetWidth());
    const uint16_t* pixelsA = first.GetDisplayPixels();
    const uint16_t* pixelsB = second.GetDisplayPixels();
    if (pixelsA == nullptr || pixelsB == nullptr)
        return false;

    const std::vector<int> darknessA = DarknessTable(mappingA, top);
    const std::vector<int> darknessB = DarknessTable(mappingB, top);
    const std::vector<int> columns = SourceColumns(rect.width, sx, stepX);
    const auto channel = [](int value) { return std::min(value, 255); };
    int64_t rowPosition = sy * stepY;
    for (int j = 0; j < rect.height; ++j, rowPosition += stepY) {
        const auto sourceRow = static_cast<std::size_t>(rowPosition >> 16);
        const uint16_t* rowA = pixelsA + sourceRow * rowLengthA;
        const uint16_t* rowB = pixelsB + sourceRow * rowLengthB;
        uint32_t* out = target + static_cast<std::ptrdiff_t>(rect.y + j) * rowLength + rect.x;
        for (int i = 0; i < rect.width; ++i) {
            const auto column = static_cast<std::size_t>(columns[static_cast<std::size_t>(i)]);
            const int a = darknessA[rowA[column]];
            const int b = darknessB[rowB[column]];
            if (difference) {
                // Equal levels give the full top value, and a difference counts double: with top
                // 255, levels 200 and 150 give 155, and a difference of 128 or more gives 0.
                const int g = channel(std::clamp(top - 2 * std::abs(a - b), 0, top));
                out[i] = MakePixelWord(g, g, g);
            } else {
                // Where both pictures agree the three components are equal, which is grey; 200 in
                // the first and 100 in the second give 100, 150, 200, a tint that shows which one
                // is higher.
                out[i] = MakePixelWord(channel(b), channel((a + b) / 2), channel(a));
            }
        }
    }
    return true;
}
