#pragma once

#include "analysis/PixelView.h"

#include "core/base/Image16.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// WindowMask: the 128 x 128 marker raster around one spot. Its pixel (63, 63)
// is the spot's seed position, so a spot's pixels lie at offsets -63..+64;
// the detectors keep every domain 60 pixels from its seed, at least three
// inside the window. The mask remembers the box it has written, so clearing
// it costs the size of the last spot, not the whole window.
class WindowMask {
public:
    static constexpr int kSide = 128;
    static constexpr int kCentre = 63;

    WindowMask() { cells_.fill(0); }

    // Sets every written pixel back to 0.
    void Clear();
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < kSide && y < kSide; }
    uint8_t Get(int x, int y) const { return cells_[Index(x, y)]; }
    // Pixels outside the window read as 0.
    uint8_t GetOrZero(int x, int y) const { return Inside(x, y) ? Get(x, y) : 0; }
    void Set(int x, int y, uint8_t value = 1)
    {
        cells_[Index(x, y)] = value;
        Include(x, y);
    }
    // For loops that write many pixels: the cell itself, written without
    // widening the box, and the box widened by a pixel on its own. The
    // caller includes every pixel it wrote before the next Clear.
    uint8_t& Cell(int x, int y) { return cells_[Index(x, y)]; }
    // The same by window index y * kSide + x.
    uint8_t& CellAt(int index) { return cells_[static_cast<std::size_t>(index)]; }
    // Every cell, rows of kSide.
    const uint8_t* Cells() const { return cells_.data(); }
    void Include(int x, int y)
    {
        left_ = std::min(left_, x);
        right_ = std::max(right_, x);
        top_ = std::min(top_, y);
        bottom_ = std::max(bottom_, y);
    }
    // The box of every pixel written since the last Clear (empty: right < left).
    int Left() const { return left_; }
    int Right() const { return right_; }
    int Top() const { return top_; }
    int Bottom() const { return bottom_; }
    bool Written() const { return left_ <= right_; }

    // Copies the written box with a margin of one 0 pixel on every side into
    // `out` (1 where the mask is non-zero) and gives the window position of
    // out's pixel (0, 0); the contour tracer takes such a mask.
    void CopyBox(Image8& out, int& originX, int& originY) const;

private:
    static std::size_t Index(int x, int y) { return static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x); }

    std::array<uint8_t, kSide * kSide> cells_{};
    int left_ = kSide;
    int right_ = -1;
    int top_ = kSide;
    int bottom_ = -1;
};

// The source values along the outer boundary of the mask's region: the mask
// is searched along its main diagonal for the first set pixel, and from there
// the boundary is followed by 8-neighbour (Moore) tracing: directions (column,
// row) 0 (-1,-1), 1 (-1,0), 2 (-1,+1), 3 (0,+1), 4 (+1,+1), 5 (+1,0), 6
// (+1,-1), 7 (0,-1); after a step in direction D the search starts at D + 5
// (mod 8). The walk ends when it would repeat its first step, or after 10 x
// (width + height) samples. Mask pixel (x, y) is source pixel (x + offsetX,
// y + offsetY). A set pixel without set neighbours gives no samples.
void TraceMaskBoundarySamples(const WindowMask& mask, GrayView source, int offsetX, int offsetY,
                              std::vector<uint16_t>& ring);
