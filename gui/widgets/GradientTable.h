#pragma once

#include <cstdint>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>

// A table of colours for a colour chooser: `columns` x `rows` entries shaded
// between four corner colours. With the defaults the top row runs from the
// base colour (top left, blue) to white (top right) and every column darkens
// toward black downwards; the bottom row is not quite black (its share of
// the top colour is 100 / rows percent).
class GradientTable {
public:
    GradientTable(int columns, int rows);

    // Base colour = `colour`, top right white, bottom corners black; rebuilds.
    void SetBaseColour(const wxColour& colour);

    // The entry, or black outside the table.
    wxColour GetColour(int column, int row) const;

    // The table as a columns x rows bitmap (built on first use after a
    // change, so that the table itself needs no display).
    wxBitmap GetBitmap() const;

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }

private:
    struct Rgb {
        std::uint8_t r = 0, g = 0, b = 0;
    };

    void Rebuild();
    Rgb& At(int column, int row) { return table_[static_cast<std::size_t>(row) * columns_ + column]; }
    static Rgb Blend(const Rgb& a, const Rgb& b, int percent);
    static Rgb FromColour(const wxColour& c) { return {c.Red(), c.Green(), c.Blue()}; }

    int columns_;
    int rows_;
    Rgb base_{0, 0, 255};
    Rgb topRight_{255, 255, 255};
    Rgb bottomRight_{0, 0, 0};
    Rgb bottomLeft_{0, 0, 0};
    std::vector<Rgb> table_;
    mutable wxBitmap bitmap_;
};
