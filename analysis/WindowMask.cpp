/*
 * Clears, copies out and traces a marker raster, working from the box of cells written so far.
 * Clear and CopyBox loop over that box alone, so a cell written outside it and never included is
 * missed by both. The tracer takes its diagonal search range and its choice of fast or tested
 * reads from the same box, and empties the caller's ring before filling it.
 */
#include "analysis/WindowMask.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

constexpr int kStepX[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr int kStepY[8] = {-1, 0, 1, 1, 1, 0, -1, -1};

}  // namespace

void WindowMask::Clear()
{
    if (Written()) {
        const auto width = static_cast<std::size_t>(right_ - left_ + 1);
        for (int y = top_; y <= bottom_; ++y)
            std::memset(&cells_[Index(left_, y)], 0, width);
    }
    // With 128 and -1 as the empty bounds, the min and max of the next Include shrink the box onto
    // its first pixel.
    left_ = top_ = kSide;
    right_ = bottom_ = -1;
}

void WindowMask::CopyBox(Image8& out, int& originX, int& originY) const
{
    if (!Written()) {
        static_cast<void>(out.Reallocate(0, 0, 0));  // emptying cannot fail
        originX = originY = 0;
        return;
    }
    // The box is right - left + 1 cells wide, plus two for the margin: columns 10 to 14 give 7,
    // with originX 9.
    const int width = right_ - left_ + 3;
    const int height = bottom_ - top_ + 3;
    static_cast<void>(out.Reallocate(height, width, width));  // a written box has a valid size
    out.Fill(0);
    for (int y = top_; y <= bottom_; ++y) {
        uint8_t* row = out.RowAt(y - top_ + 1) + 1;
        for (int x = left_; x <= right_; ++x)
            row[x - left_] = Get(x, y) != 0 ? 1 : 0;
    }
    // This is -1 when the box touches column 0, so the origin can lie outside the window.
    originX = left_ - 1;
    originY = top_ - 1;
}

void TraceMaskBoundarySamples(const WindowMask& mask, GrayView source, int offsetX, int offsetY,
                              std::vector<uint16_t>& ring)
{
    ring.clear();
    if (!mask.Written())
        return;
    int startX = -1;
    // Only indices in both ranges can hit the box: columns 60 to 70 and rows 62 to 66 leave 62 to
    // 66. A region that misses the diagonal leaves the ring empty.
    for (int k = std::max(mask.Left(), mask.Top()); k <= std::min(mask.Right(), mask.Bottom()); ++k) {
        if (mask.Get(k, k) != 0) {
            startX = k;
            break;
        }
    }
    if (startX < 0)
        return;
    const std::size_t limit = 10 * static_cast<std::size_t>(2 * WindowMask::kSide);
    // A box one cell inside the window keeps every neighbour of the walk in
    // the window, and a box inside the image every sample: the walk then
    // reads cells by their offsets and samples without tests.
    constexpr int w = WindowMask::kSide;
    const bool framed = mask.Left() >= 1 && mask.Top() >= 1 && mask.Right() <= w - 2 && mask.Bottom() <= w - 2;
    const bool sampledInside = mask.Left() + offsetX >= 0 && mask.Top() + offsetY >= 0 &&
                               mask.Right() + offsetX < source.columns && mask.Bottom() + offsetY < source.rows;
    const uint8_t* cells = mask.Cells();
    int offsets[8];
    for (int d = 0; d < 8; ++d)
        offsets[d] = kStepY[d] * w + kStepX[d];
    // Positions outside the source add nothing, so neighbouring ring entries need not be
    // neighbouring boundary pixels.
    const auto sample = [&](int x, int y) {
        const int sx = x + offsetX;
        const int sy = y + offsetY;
        if (sampledInside || (sx >= 0 && sy >= 0 && sx < source.columns && sy < source.rows))
            ring.push_back(source.RowAt(sy)[sx]);
    };
    const auto walk = [&](auto frame) {
        const auto set = [&](int x, int y, int d) {
            if constexpr (decltype(frame)::value)
                return cells[y * w + x + offsets[d]] != 0;
            else
                return mask.GetOrZero(x + kStepX[d], y + kStepY[d]) != 0;
        };
        int x = startX;
        int y = startX;
        int from = 0;  // the pixel before the start on the diagonal is clear
        int firstDirection = -1;
        while (ring.size() < limit) {
            int direction = -1;
            for (int n = 0; n < 8; ++n) {
                const int d = (from + n) & 7;
                if (set(x, y, d)) {
                    direction = d;
                    break;
                }
            }
            if (direction < 0)
                return;  // an isolated pixel has no boundary to walk
            // Position alone is not enough to stop, since a thin region can pass through its start
            // before the whole boundary is walked.
            if (firstDirection < 0)
                firstDirection = direction;
            else if (x == startX && y == startX && direction == firstDirection)
                return;
            sample(x, y);
            x += kStepX[direction];
            y += kStepY[direction];
            // The pixel just left lies at direction + 4, so it is tried last, which lets the walk
            // turn back at a dead end. After a step in direction 5 the search runs from 2 round to
            // 1.
            from = (direction + 5) & 7;
        }
    };
    if (framed)
        walk(std::true_type{});
    else
        walk(std::false_type{});
}
