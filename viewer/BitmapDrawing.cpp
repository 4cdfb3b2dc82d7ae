/*
 * Draws lines, outlines and raised boxes by storing pixel words directly in an OffscreenBitmap.
 * The horizontal and vertical line functions do the clipping, and both outlines and the edges of
 * the box are built from them. Only the inside of the box writes pixels itself, so it clamps its
 * own bounds first. Later writes replace earlier ones, which makes the order of the edges matter
 * where two colours meet.
 */
#include "viewer/BitmapDrawing.h"

#include "viewer/OffscreenBitmap.h"

#include <algorithm>

namespace {

constexpr double kEdgeShade = 0.7;

bool RowInside(const OffscreenBitmap& bitmap, int y) { return y >= 0 && y < bitmap.GetHeight(); }
bool ColumnInside(const OffscreenBitmap& bitmap, int x) { return x >= 0 && x < bitmap.GetWidth(); }

}  // namespace

void DrawHorizontalLine(OffscreenBitmap& bitmap, uint32_t word, int x, int y, int length)
{
    if (bitmap.IsEmpty() || !RowInside(bitmap, y))
        return;
    // The sum is formed in 64 bits because x + length may overflow an int. With x = -3, length =
    // 10 and a width of 5, end is 5 and columns 0 to 4 are written; a length of zero or less
    // writes nothing.
    const int end = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(x) + length, bitmap.GetWidth()));
    for (int column = std::max(x, 0); column < end; ++column)
        bitmap.At(column, y) = word;
}

void DrawVerticalLine(OffscreenBitmap& bitmap, uint32_t word, int x, int y, int length)
{
    if (bitmap.IsEmpty() || !ColumnInside(bitmap, x))
        return;
    const int end = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(y) + length, bitmap.GetHeight()));
    for (int row = std::max(y, 0); row < end; ++row)
        bitmap.At(x, row) = word;
}

void DrawRectOutline(OffscreenBitmap& bitmap, uint32_t word, int x, int y, int width, int height)
{
    DrawHorizontalLine(bitmap, word, x, y, width);
    DrawHorizontalLine(bitmap, word, x, y + height - 1, width);
    DrawVerticalLine(bitmap, word, x, y, height);
    DrawVerticalLine(bitmap, word, x + width - 1, y, height);
}

void DrawSquareOutline(OffscreenBitmap& bitmap, uint32_t word, int x, int y, int size)
{
    // The test is > 0, not >= 0, so an edge lying on row 0 is skipped. The vertical edges still
    // begin at row 0 and mark their own pixels there.
    const auto rowUsable = [&](int row) { return row > 0 && RowInside(bitmap, row); };
    const auto columnUsable = [&](int column) { return column > 0 && ColumnInside(bitmap, column); };
    if (rowUsable(y))
        DrawHorizontalLine(bitmap, word, x, y, size);
    if (rowUsable(y + size - 1))
        DrawHorizontalLine(bitmap, word, x, y + size - 1, size);
    if (columnUsable(x))
        DrawVerticalLine(bitmap, word, x, y, size);
    if (columnUsable(x + size - 1))
        DrawVerticalLine(bitmap, word, x + size - 1, y, size);
}

void DrawBevelBox(OffscreenBitmap& bitmap, const RgbColour& colour, int x, int y, int width, int height, bool solid)
{
    if (bitmap.IsEmpty())
        return;
    const uint32_t fill = PixelWordOf(colour);
    // Bounds of the inside, with bottom and right exclusive: y = 2 and height = 5 fill rows 3 to
    // 5, leaving rows 2 and 6 to the edges.
    const int top = std::max(y + 1, 0), bottom = std::min(y + height - 1, bitmap.GetHeight());
    const int left = std::max(x + 1, 0), right = std::min(x + width - 1, bitmap.GetWidth());
    // The grid counts in bitmap coordinates, not from the box's corner, so the grids of
    // neighbouring boxes line up. Pixels between its lines keep what was there before.
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column)
            if (solid || row % 4 == 0 || column % 4 == 0)
                bitmap.At(column, row) = fill;
    const uint32_t light = PixelWordOf(LightenColour(colour, kEdgeShade));
    const uint32_t dark = PixelWordOf(ScaleColour(colour, kEdgeShade));
    DrawVerticalLine(bitmap, light, x, y, height);
    DrawHorizontalLine(bitmap, light, x, y, width);
    // Starting at x + 1 keeps the bottom left corner light; the dark right edge, drawn last, takes
    // the top right corner.
    DrawHorizontalLine(bitmap, dark, x + 1, y + height - 1, width - 1);
    DrawVerticalLine(bitmap, dark, x + width - 1, y, height);
}
