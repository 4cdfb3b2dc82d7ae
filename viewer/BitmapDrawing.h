#pragma once

#include "core/helpers/ColourModels.h"

#include <cstdint>

class OffscreenBitmap;

// Drawing primitives that write pixel words straight into an
// OffscreenBitmap (picture coordinates, row 0 at the top). All clip to the
// bitmap: nothing is written outside it, whatever the arguments.

// Row y, columns max(x, 0) .. min(x + length, width) - 1.
void DrawHorizontalLine(OffscreenBitmap& bitmap, uint32_t word, int x, int y, int length);
// Column x, rows max(y, 0) .. min(y + length, height) - 1.
void DrawVerticalLine(OffscreenBitmap& bitmap, uint32_t word, int x, int y, int length);
// The four edges of the rectangle (x, y, width, height).
void DrawRectOutline(OffscreenBitmap& bitmap, uint32_t word, int x, int y, int width, int height);
// The edges of the square (x, y, size, size); an edge on row 0 or column 0
// is left out.
void DrawSquareOutline(OffscreenBitmap& bitmap, uint32_t word, int x, int y, int size);
// A raised box: the inside filled (with `solid` false only every fourth row
// and column, a grid), the left and top edges in LightenColour(colour, 0.7),
// the bottom and right edges in ScaleColour(colour, 0.7).
void DrawBevelBox(OffscreenBitmap& bitmap, const RgbColour& colour, int x, int y, int width, int height, bool solid);
