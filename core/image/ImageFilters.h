#pragma once

#include "core/base/Image16.h"

#include <cstdint>
#include <vector>

// Filters behind a gel's processed image and its previews.
//
// The disc of radius r is every offset (dy, dx) with dy^2 + dx^2 <= r (r + 1);
// its half-width w(dy) is the largest dx in row dy. The disc filters shrink
// the image by r on every side: the target is (rows - 2r) x (columns - 2r),
// empty when the source is not larger than the disc. Callers that want the
// size kept add a border first (AddImageBorder). Targets are sized here, with
// stride = width; sources may have any stride. Rows of the target are
// independent, so the filters split them across threads (ImageKernelThreads)
// with the same result as one thread.

// The disc of radius r (r >= 0).
struct Disc {
    int radius = 0;
    std::vector<int> halfWidth;  // index dy + r
    int count = 0;               // number of offsets
};
Disc MakeDisc(int radius);

// Median over the disc: the k-th smallest value with k = (n + 1) / 2. The
// value is found in four histogram levels updated together (16, 256, 4096
// and 65536 bins), slid one column at a time, so a pixel costs 2 (2r + 1)
// bin updates and at most 64 bin reads whatever the radius. The 8 variant
// counts in 8-bit cells (meant up to radius 7), the 16 variant in 16-bit
// cells; both widen their cells when the disc holds more pixels than a cell
// counts. Radii 1 to 3 on a processor with AVX2 take a selection network
// over 16 pixels at a time instead (MedianNetwork.h): the same values. With `progress` the filter yields to the user interface before
// every 200th target row and stops, returning false, when the current
// progress scope is cancelled (the rest of the target is then left as
// allocated). A negative radius gives an empty target.
[[nodiscard]] bool CircularMedianFilter8(const Image16& source, Image16& target, int radius, bool progress);
[[nodiscard]] bool CircularMedianFilter16(const Image16& source, Image16& target, int radius, bool progress);

// Mean over the disc: the disc's sum times 1/n (a double), truncated.
void CircularMeanFilter(const Image16& source, Image16& target, int radius);

// Target (rows + 2b) x (columns + 2b) filled with `fill`, the source copied
// in at (b, b). A negative border counts as 0.
void AddImageBorder(const Image16& source, Image16& target, int border, uint16_t fill);

// The number of distinct grey values of the image within [low, high].
int CountGreyLevels(const Image16& image, int low, int high);

// Shrinks (or stretches) to rows x columns by nearest pixels with 16.16
// fixed-point steps: row step = height x 65536 / rows, column step likewise,
// target (i, j) = source ((i x row step) >> 16, (j x column step) >> 16).
// Without filtering, as previews and thumbnails need. 64-bit steps.
void ResampleNearest(const Image16& source, Image16& target, int rows, int columns);

// The row count of a preview `width` columns wide: width x height / columns
// of the source (integer division), at least 1 so that a wide, flat image
// still gives a row.
int PreviewRows(const Image16& source, int width);
