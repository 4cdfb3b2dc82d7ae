/*
 * Shades the two edge columns of a colour table from top to bottom, then fills the rows between
 * those edges. The constructor and SetBaseColour both end in Rebuild, which also drops the cached
 * bitmap, so the next GetBitmap paints a new one from the new entries.
 */
#include "gui/widgets/GradientTable.h"

#include <algorithm>

#include <wx/image.h>

GradientTable::GradientTable(int columns, int rows) : columns_(std::max(columns, 0)), rows_(std::max(rows, 0))
{
    Rebuild();
}

void GradientTable::SetBaseColour(const wxColour& colour)
{
    base_ = FromColour(colour);
    topRight_ = {255, 255, 255};
    bottomRight_ = {0, 0, 0};
    bottomLeft_ = {0, 0, 0};
    Rebuild();
}

// `percent` is the share of `a`, the rest comes from `b`, and the division truncates: 255 over 0
// at 50 percent gives 127.
GradientTable::Rgb GradientTable::Blend(const Rgb& a, const Rgb& b, int percent)
{
    const auto mix = [percent](int x, int y) { return static_cast<std::uint8_t>((y * (100 - percent) + x * percent) / 100); };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

void GradientTable::Rebuild()
{
    table_.assign(static_cast<std::size_t>(columns_) * rows_, Rgb{});
    bitmap_ = wxBitmap();
    if (columns_ == 0 || rows_ == 0)
        return;
    const int n = columns_;
    const int m = rows_;
    for (int r = 0; r < m; ++r) {
        // The share of the top colour in row r, truncated: exact integer
        // arithmetic, so that no row loses a percent to rounding.
        const int p = (m - r) * 100 / m;
        At(0, r) = Blend(base_, bottomLeft_, p);
        // With a single column this overwrites the left edge just written. For four rows p runs
        // 100, 75, 50, 25.
        At(n - 1, r) = Blend(topRight_, bottomRight_, p);
    }
    if (n > 2) {
        for (int r = 0; r < m; ++r) {
            const Rgb left = At(0, r);
            const Rgb right = At(n - 1, r);
            // The share of the right edge reaches 100 at column n - 2: six columns give 25, 50,
            // 75, 100. The n > 2 test keeps the divisor above zero.
            for (int k = 1; k <= n - 2; ++k)
                At(k, r) = Blend(right, left, k * 100 / (n - 2));
        }
    }
}

wxColour GradientTable::GetColour(int column, int row) const
{
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_)
        return wxColour(0, 0, 0);
    const Rgb& c = table_[static_cast<std::size_t>(row) * columns_ + column];
    return wxColour(c.r, c.g, c.b);
}

wxBitmap GradientTable::GetBitmap() const
{
    if (!bitmap_.IsOk() && columns_ > 0 && rows_ > 0) {
        wxImage image(columns_, rows_, false);
        unsigned char* data = image.GetData();
        for (const Rgb& c : table_) {
            *data++ = c.r;
            *data++ = c.g;
            *data++ = c.b;
        }
        bitmap_ = wxBitmap(image);
    }
    return bitmap_;
}
