#pragma once

#include "analysis/MatchingInputs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// SpotGrid: a bucket grid of 32 x 32 pixel cells over one gel image for the
// neighbourhood look-ups of matching, so that a look-up touches only the
// cells its extent covers.
//
// It holds the active spots of a list with finite coordinates; a spot outside
// the image goes to the border cell nearest to it (x clamped to [0, width], y
// to [0, height], both inclusive). Each cell lists its spots in reverse list
// order (the latest added first), which decides between equal candidates. The
// grid keeps a copy of each spot's position and normalized intensity, indexed
// by the spot's list index; the spot list itself is not touched.
class SpotGrid {
public:
    static constexpr int kCellShift = 5;

    SpotGrid(const MatchSpots& spots, int32_t width, int32_t height);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t CellColumns() const { return cellColumns_; }
    int32_t CellRows() const { return cellRows_; }

    float X(int32_t spot) const { return xs_[static_cast<std::size_t>(spot)]; }
    float Y(int32_t spot) const { return ys_[static_cast<std::size_t>(spot)]; }
    float Intensity(int32_t spot) const { return intensities_[static_cast<std::size_t>(spot)]; }
    // Whether the spot is in the grid (active with a finite position).
    bool Holds(int32_t spot) const { return held_[static_cast<std::size_t>(spot)] != 0; }

    int32_t CellHead(int32_t cellRow, int32_t cellColumn) const
    {
        return heads_[static_cast<std::size_t>(cellRow) * static_cast<std::size_t>(cellColumns_) +
                      static_cast<std::size_t>(cellColumn)];
    }
    int32_t NextInCell(int32_t spot) const { return next_[static_cast<std::size_t>(spot)]; }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t cellColumns_ = 1;
    int32_t cellRows_ = 1;
    std::vector<int32_t> heads_;  // per cell: first spot, -1 when none
    std::vector<int32_t> next_;   // per spot: next spot of its cell, -1 at the end
    std::vector<float> xs_, ys_, intensities_;
    std::vector<uint8_t> held_;
};

// The cell walk under the three look-ups: every spot of the cells that cover
// [cx - rx, cx + rx] x [cy - ry, cy + ry] (each end clamped to the image and
// then divided by 32), cell rows from the top, each row from the left, each
// cell in its list order. Negative extents cover nothing.
class SpotGridCells {
public:
    SpotGridCells(const SpotGrid& grid, int32_t cx, int32_t cy, int32_t rx, int32_t ry) : grid_(grid)
    {
        if (rx < 0 || ry < 0) {
            row_ = lastRow_ = 0;
            column_ = lastColumn_ = -1;
            firstColumn_ = 0;
            return;
        }
        const auto cellOf = [](int64_t v, int32_t limit) {
            return static_cast<int32_t>(std::clamp<int64_t>(v, 0, limit) >> SpotGrid::kCellShift);
        };
        firstColumn_ = cellOf(int64_t{cx} - rx, grid.Width());
        lastColumn_ = cellOf(int64_t{cx} + rx, grid.Width());
        row_ = cellOf(int64_t{cy} - ry, grid.Height());
        lastRow_ = cellOf(int64_t{cy} + ry, grid.Height());
        column_ = firstColumn_;
        spot_ = grid.CellHead(row_, column_);
    }

    // The next spot of the covered cells, -1 when all were visited.
    int32_t NextInCells()
    {
        while (spot_ < 0) {
            if (column_ >= lastColumn_) {
                if (row_ >= lastRow_)
                    return -1;
                ++row_;
                column_ = firstColumn_;
            } else {
                ++column_;
            }
            spot_ = grid_.CellHead(row_, column_);
        }
        const int32_t found = spot_;
        spot_ = grid_.NextInCell(found);
        return found;
    }

    const SpotGrid& Grid() const { return grid_; }

private:
    const SpotGrid& grid_;
    int32_t firstColumn_ = 0, lastColumn_ = -1, column_ = 0, row_ = 0, lastRow_ = 0;
    int32_t spot_ = -1;
};

// Spots within an integer radius of a whole-pixel centre: the differences of
// position and centre, each truncated toward zero, satisfy dx^2 + dy^2 <= r^2.
class SpotGridCircle {
public:
    SpotGridCircle(const SpotGrid& grid, int32_t cx, int32_t cy, int32_t r)
        : cells_(grid, cx, cy, r, r), cx_(cx), cy_(cy), r2_(static_cast<double>(r) * r)
    {
    }
    int32_t Next()
    {
        for (int32_t s = cells_.NextInCells(); s >= 0; s = cells_.NextInCells()) {
            const double dx = std::trunc(static_cast<double>(cells_.Grid().X(s)) - cx_);
            const double dy = std::trunc(static_cast<double>(cells_.Grid().Y(s)) - cy_);
            if (dx * dx + dy * dy <= r2_)
                return s;
        }
        return -1;
    }

private:
    SpotGridCells cells_;
    double cx_, cy_, r2_;
};

// Spots inside the ellipse of integer half axes (rx, ry) around a whole-pixel
// centre: dy^2 / ry^2 + dx^2 / rx^2 <= 1 with float differences (the two
// reciprocals taken once as floats). An ellipse with a zero half axis holds
// nothing.
class SpotGridEllipse {
public:
    SpotGridEllipse(const SpotGrid& grid, int32_t cx, int32_t cy, int32_t rx, int32_t ry)
        : cells_(grid, cx, cy, rx, ry),
          cx_(static_cast<float>(cx)),
          cy_(static_cast<float>(cy)),
          invRx2_(1.0f / (static_cast<float>(rx) * static_cast<float>(rx))),
          invRy2_(1.0f / (static_cast<float>(ry) * static_cast<float>(ry)))
    {
    }
    int32_t Next()
    {
        for (int32_t s = cells_.NextInCells(); s >= 0; s = cells_.NextInCells()) {
            const float dx = cells_.Grid().X(s) - cx_;
            const float dy = cells_.Grid().Y(s) - cy_;
            if (dy * dy * invRy2_ + dx * dx * invRx2_ <= 1.0f)
                return s;
        }
        return -1;
    }

private:
    SpotGridCells cells_;
    float cx_, cy_, invRx2_, invRy2_;
};

// Spots inside the rectangle |x - cx| <= rx, |y - cy| <= ry.
class SpotGridRect {
public:
    SpotGridRect(const SpotGrid& grid, int32_t cx, int32_t cy, int32_t rx, int32_t ry)
        : cells_(grid, cx, cy, rx, ry), cx_(cx), cy_(cy), rx_(rx), ry_(ry)
    {
    }
    int32_t Next()
    {
        for (int32_t s = cells_.NextInCells(); s >= 0; s = cells_.NextInCells()) {
            if (std::fabs(static_cast<double>(cells_.Grid().X(s)) - cx_) <= rx_ &&
                std::fabs(static_cast<double>(cells_.Grid().Y(s)) - cy_) <= ry_)
                return s;
        }
        return -1;
    }

private:
    SpotGridCells cells_;
    double cx_, cy_, rx_, ry_;
};
