#pragma once

#include "core/base/Image16.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// PixelView: a non-owning, strided window onto the pixels of a raster.
//
// Pixel (row r, column c) of the view is pixels[r * stride + c]; rows run from
// the top. The kernels of this folder take views so that a stripe of rows or
// the central window of a gel is a few pointer sums, never a copy. A view is
// empty when it has no rows or no columns; an empty view may hold a null
// pointer. T is `uint16_t` for a writable view and `const uint16_t` for a
// read-only one.
template <class T>
struct PixelView {
    T* pixels = nullptr;
    int rows = 0;
    int columns = 0;
    std::ptrdiff_t stride = 0;

    bool IsEmpty() const { return pixels == nullptr || rows <= 0 || columns <= 0; }
    uint64_t PixelCount() const
    {
        return IsEmpty() ? 0 : static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns);
    }
    T* RowAt(int row) const { return pixels + static_cast<std::ptrdiff_t>(row) * stride; }

    // Rows [firstRow, endRow) and columns [firstColumn, endColumn), clipped to
    // the view; an empty range gives an empty view.
    PixelView Window(int firstRow, int endRow, int firstColumn, int endColumn) const
    {
        firstRow = std::max(firstRow, 0);
        firstColumn = std::max(firstColumn, 0);
        endRow = std::min(endRow, rows);
        endColumn = std::min(endColumn, columns);
        if (IsEmpty() || firstRow >= endRow || firstColumn >= endColumn)
            return {};
        return {RowAt(firstRow) + firstColumn, endRow - firstRow, endColumn - firstColumn, stride};
    }
    PixelView Rows(int firstRow, int endRow) const { return Window(firstRow, endRow, 0, columns); }

    operator PixelView<const T>() const
        requires(!std::is_const_v<T>)
    {
        return {pixels, rows, columns, stride};
    }
};

using GrayView = PixelView<const uint16_t>;
using MutableGrayView = PixelView<uint16_t>;

// The pixels of an image, without the padding between width and stride.
inline GrayView ViewOf(const Image16& image)
{
    if (image.IsEmpty())
        return {};
    return {image.pixels, image.height, image.width, image.stride};
}

inline MutableGrayView MutableViewOf(Image16& image)
{
    if (image.IsEmpty())
        return {};
    return {image.pixels, image.height, image.width, image.stride};
}

// The central part of an image that its statistics look at, a quarter of its
// area: rows from rows/4 up to but excluding 3*rows/4, and the same for the
// columns (integer division). Empty for fewer than 2 rows or columns.
template <class T>
PixelView<T> CentralWindow(PixelView<T> image)
{
    const auto threeQuarters = [](int n) { return static_cast<int>(3 * static_cast<int64_t>(n) / 4); };
    return image.Window(image.rows / 4, threeQuarters(image.rows), image.columns / 4,
                        threeQuarters(image.columns));
}
