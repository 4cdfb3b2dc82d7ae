#pragma once

#include "analysis/PixelView.h"

#include "core/base/Image16.h"

#include <cstdint>
#include <vector>

// Grey-scale extremes over a disc, the first step of spot detection: local
// maxima and minima (the seeds of spots and crater spots) and the erosion that
// gives each pixel its local background.
//
// The disc of radius r holds the offsets (dx, dy) with dx^2 + dy^2 <= r (r +
// 1), a little rounder than dx^2 + dy^2 <= r^2. Each filter keeps a strip of
// r + 1 rows of running vertical extremes (strip row k is the extreme of the
// source rows i - k .. i + k) and combines, for column j, strip row h(dx) at
// columns j - dx and j + dx for dx = 0..r, where h(dx) is the disc's
// vertical half-extent. That is O(pixels x r). Stripes of rows run on the
// worker threads; the extremes are exact, so the result does not depend on
// how the rows are split.

// h(dx) for dx = 0..radius: the largest h <= radius with dx^2 + h^2 <=
// radius (radius + 1). Radius 4 gives 4, 4, 4, 3, 2. Empty below radius 0.
std::vector<int> DiscHalfExtents(int radius);

// The disc extremes of the pixels at least `radius` from every edge: output
// row i, column j is the extreme over the disc centred at source (i + radius,
// j + radius). `out` must have rows - 2 radius rows and columns - 2 radius
// columns; nothing is written when either is not positive. The kernels do not
// allocate beyond their strip. Each reports progress once per stripe and
// stops early when the current scope is cancelled (returning false).
[[nodiscard]] bool DiscMinimumRows(GrayView source, int radius, MutableGrayView out);
[[nodiscard]] bool DiscMaximumRows(GrayView source, int radius, MutableGrayView out);

// marks(i, j) = 1 where source pixel (i + radius, j + radius) equals the
// maximum of its disc, else 0, for the rows and columns of DiscMaximumRows.
// Works stripe by stripe without an image of the maxima. False when
// cancelled.
[[nodiscard]] bool MarkDiscMaximaRows(GrayView source, int radius, PixelView<uint8_t> marks);

// Sets `bit` in the label cell of every pixel at least `radius` from every
// edge that no pixel of its disc exceeds (ties count, so every pixel of a
// flat top is marked). False when cancelled.
[[nodiscard]] bool MarkLocalMaxima(const Image16& source, SpotLabelImage& labels, int radius, uint32_t bit);
// Sets every label cell to `fill`, with `bit` added where MarkLocalMaxima
// sets it: one pass over the raster where filling and marking take two.
[[nodiscard]]
bool FillMarkingLocalMaxima(const Image16& source, SpotLabelImage& labels, int radius, uint32_t bit, uint32_t fill);
// The same for pixels that no pixel of their disc undercuts.
[[nodiscard]] bool MarkLocalMinima(const Image16& source, SpotLabelImage& labels, int radius, uint32_t bit);

// result = the source eroded by the disc: (height - 2 radius) x (width - 2
// radius) pixels with stride = width, whose pixel (i, j) belongs to source
// pixel (i + radius, j + radius). An image too small for the disc gives an
// empty result (never a negative size); radius 0 gives a copy. Yields once at
// the end. False when cancelled.
[[nodiscard]] bool DiscMinimumFilter(const Image16& source, Image16& result, int radius);
