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
//
// The held spots are also packed in grid order (cell rows from the top, each
// row from the left, each cell in its list order) as slots, so that the cells
// of one row of a look-up are one run of adjacent slots: the look-ups of the
// pattern comparison walk a few short runs of memory instead of lists.
class SpotGrid {
public:
    static constexpr int kCellShift = 5;

    // One held spot in grid order.
    struct Slot {
        float x = 0.0f;
        float y = 0.0f;
        float intensity = 0.0f;
        int32_t spot = -1;  // list index
    };

    // The cells a look-up covers, both ends inclusive; empty when
    // lastColumn < firstColumn.
    struct CellSpan {
        int32_t firstRow = 0, lastRow = -1;
        int32_t firstColumn = 0, lastColumn = -1;
    };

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

    // The cells covering [cx - rx, cx + rx] x [cy - ry, cy + ry], each end
    // clamped to the image and then divided by 32. Negative extents cover
    // nothing.
    CellSpan Span(int32_t cx, int32_t cy, int32_t rx, int32_t ry) const
    {
        CellSpan span;
        if (rx < 0 || ry < 0)
            return span;
        const auto cellOf = [](int64_t v, int32_t limit) {
            return static_cast<int32_t>(std::clamp<int64_t>(v, 0, limit) >> kCellShift);
        };
        span.firstColumn = cellOf(int64_t{cx} - rx, width_);
        span.lastColumn = cellOf(int64_t{cx} + rx, width_);
        span.firstRow = cellOf(int64_t{cy} - ry, height_);
        span.lastRow = cellOf(int64_t{cy} + ry, height_);
        return span;
    }

    // The slots of the cells (row, firstColumn .. lastColumn) are
    // [RowBegin(row, firstColumn), RowEnd(row, lastColumn)).
    int32_t RowBegin(int32_t row, int32_t firstColumn) const { return cellStart_[CellIndex(row, firstColumn)]; }
    int32_t RowEnd(int32_t row, int32_t lastColumn) const { return cellStart_[CellIndex(row, lastColumn) + 1]; }
    const Slot& SlotAt(int32_t slot) const { return slots_[static_cast<std::size_t>(slot)]; }

    // Calls visit(slot) for every spot of the span's cells, in grid order.
    template <class Visit>
    void VisitSpan(const CellSpan& span, Visit&& visit) const
    {
        if (span.lastColumn < span.firstColumn)
            return;
        for (int32_t row = span.firstRow; row <= span.lastRow; ++row) {
            const Slot* at = slots_.data() + RowBegin(row, span.firstColumn);
            const Slot* end = slots_.data() + RowEnd(row, span.lastColumn);
            for (; at != end; ++at)
                visit(*at);
        }
    }

    // The circle test of SpotGridCircle.
    static bool InCircle(float x, float y, int32_t cx, int32_t cy, double r2)
    {
        const double dx = std::trunc(static_cast<double>(x) - cx);
        const double dy = std::trunc(static_cast<double>(y) - cy);
        return dx * dx + dy * dy <= r2;
    }

    // The rectangle test of SpotGridRect.
    static bool InRect(float x, float y, int32_t cx, int32_t cy, int32_t rx, int32_t ry)
    {
        return std::fabs(static_cast<double>(x) - cx) <= rx && std::fabs(static_cast<double>(y) - cy) <= ry;
    }

    // The ellipse test of SpotGridEllipse.
    struct EllipseTest {
        EllipseTest(int32_t cx, int32_t cy, int32_t rx, int32_t ry)
            : cx(static_cast<float>(cx)),
              cy(static_cast<float>(cy)),
              invRx2(1.0f / (static_cast<float>(rx) * static_cast<float>(rx))),
              invRy2(1.0f / (static_cast<float>(ry) * static_cast<float>(ry)))
        {
        }
        bool operator()(float x, float y) const
        {
            const float dx = x - cx;
            const float dy = y - cy;
            return dy * dy * invRy2 + dx * dx * invRx2 <= 1.0f;
        }
        float cx, cy, invRx2, invRy2;
    };

    // Calls visit(slot) for every spot that SpotGridEllipse(cx, cy, rx, ry)
    // returns, in the same order.
    template <class Visit>
    void VisitEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, Visit&& visit) const
    {
        const EllipseTest test(cx, cy, rx, ry);
        VisitSpan(Span(cx, cy, rx, ry), [&](const Slot& slot) {
            if (test(slot.x, slot.y))
                visit(slot);
        });
    }

    // Calls visit(slot) for every spot that SpotGridCircle(cx, cy, r) returns,
    // in the same order.
    template <class Visit>
    void VisitCircle(int32_t cx, int32_t cy, int32_t r, Visit&& visit) const
    {
        const double r2 = static_cast<double>(r) * r;
        VisitSpan(Span(cx, cy, r, r), [&](const Slot& slot) {
            if (InCircle(slot.x, slot.y, cx, cy, r2))
                visit(slot);
        });
    }

private:
    std::size_t CellIndex(int32_t row, int32_t column) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(cellColumns_) +
               static_cast<std::size_t>(column);
    }

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t cellColumns_ = 1;
    int32_t cellRows_ = 1;
    std::vector<int32_t> cellStart_;  // per cell: its first slot; one more entry at the end
    std::vector<Slot> slots_;
    std::vector<float> xs_, ys_, intensities_;
    std::vector<uint8_t> held_;
};

// The cell walk under the three look-ups: every spot of the cells of
// SpotGrid::Span, in grid order.
class SpotGridCells {
public:
    SpotGridCells(const SpotGrid& grid, int32_t cx, int32_t cy, int32_t rx, int32_t ry)
        : grid_(grid), span_(grid.Span(cx, cy, rx, ry)), row_(span_.firstRow)
    {
        if (span_.lastColumn >= span_.firstColumn)
            StartRow();
    }

    // The next spot of the covered cells, -1 when all were visited.
    int32_t NextInCells()
    {
        while (slot_ >= end_) {
            if (span_.lastColumn < span_.firstColumn || row_ >= span_.lastRow)
                return -1;
            ++row_;
            StartRow();
        }
        return grid_.SlotAt(slot_++).spot;
    }

    const SpotGrid& Grid() const { return grid_; }

private:
    void StartRow()
    {
        slot_ = grid_.RowBegin(row_, span_.firstColumn);
        end_ = grid_.RowEnd(row_, span_.lastColumn);
    }

    const SpotGrid& grid_;
    SpotGrid::CellSpan span_;
    int32_t row_ = 0;
    int32_t slot_ = 0, end_ = 0;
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
            if (SpotGrid::InCircle(cells_.Grid().X(s), cells_.Grid().Y(s), cx_, cy_, r2_))
                return s;
        }
        return -1;
    }

private:
    SpotGridCells cells_;
    int32_t cx_, cy_;
    double r2_;
};

// Spots inside the ellipse of integer half axes (rx, ry) around a whole-pixel
// centre: dy^2 / ry^2 + dx^2 / rx^2 <= 1 with float differences (the two
// reciprocals taken once as floats). An ellipse with a zero half axis holds
// nothing.
class SpotGridEllipse {
public:
    SpotGridEllipse(const SpotGrid& grid, int32_t cx, int32_t cy, int32_t rx, int32_t ry)
        : cells_(grid, cx, cy, rx, ry), test_(cx, cy, rx, ry)
    {
    }
    int32_t Next()
    {
        for (int32_t s = cells_.NextInCells(); s >= 0; s = cells_.NextInCells()) {
            if (test_(cells_.Grid().X(s), cells_.Grid().Y(s)))
                return s;
        }
        return -1;
    }

private:
    SpotGridCells cells_;
    SpotGrid::EllipseTest test_;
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
            if (SpotGrid::InRect(cells_.Grid().X(s), cells_.Grid().Y(s), cx_, cy_, rx_, ry_))
                return s;
        }
        return -1;
    }

private:
    SpotGridCells cells_;
    int32_t cx_, cy_, rx_, ry_;
};
