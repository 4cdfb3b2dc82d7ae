/*
 * Fits a grid of pages into the canvas at one common scale, then derives the grid lines, sheet
 * numbers and image place from the rounded poster rectangle, so that they share its origin.
 */
#include "gui/widgets/PosterLayout.h"

#include <algorithm>

namespace {

// Rounds to nearest for values that are not negative; the sizes passed here are positive.
int Round(double v) { return static_cast<int>(v + 0.5); }

}  // namespace

PosterGeometry ComputePosterGeometry(const PosterInput& in)
{
    PosterGeometry g;
    if (in.canvasWidth <= 0 || in.canvasHeight <= 0 || in.pageWidth <= 0 || in.pageHeight <= 0 ||
        in.columns <= 0 || in.rows <= 0)
        return g;

    const double posterW = static_cast<double>(in.pageWidth) * in.columns;
    const double posterH = static_cast<double>(in.pageHeight) * in.rows;
    // The tighter direction sets the scale. Pages of 1000 x 1500 in a 2 x 2 poster on a 400 x 400
    // canvas give 0.1333: a poster of 267 x 400 at x = 66, cells 134 wide and the inner line at x
    // = 200.
    const double s = std::min(in.canvasWidth / posterW, in.canvasHeight / posterH);
    const int wp = Round(posterW * s);
    const int hp = Round(posterH * s);
    g.poster = {(in.canvasWidth - wp) / 2, (in.canvasHeight - hp) / 2, wp, hp};

    g.cellWidth = Round(static_cast<double>(wp) / in.columns);
    g.cellHeight = Round(static_cast<double>(hp) / in.rows);
    for (int k = 1; k < in.columns; ++k)
        g.columnLines.push_back(g.poster.x + k * g.cellWidth);
    for (int k = 1; k < in.rows; ++k)
        g.rowLines.push_back(g.poster.y + k * g.cellHeight);
    g.labels.reserve(static_cast<std::size_t>(in.columns) * in.rows);
    // With three columns, k = 4 is row 1, column 1 and carries the number 5.
    for (int k = 0; k < in.columns * in.rows; ++k) {
        const int r = k / in.columns;
        const int c = k % in.columns;
        g.labels.push_back({k + 1, g.poster.x + c * g.cellWidth + 2, g.poster.y + r * g.cellHeight + 2});
    }

    if (in.imageWidth > 0 && in.imageHeight > 0) {
        const double t = std::min(static_cast<double>(wp) / in.imageWidth, static_cast<double>(hp) / in.imageHeight);
        const int wi = Round(in.imageWidth * t);
        const int hi = Round(in.imageHeight * t);
        int x0 = g.poster.x;
        int y0 = g.poster.y;
        if (in.centred) {
            x0 += (wp - wi) / 2;
            y0 += (hp - hi) / 2;
        }
        g.image = {x0, y0, wi, hi};
    }
    return g;
}
