#pragma once

#include "core/helpers/GroupColour.h"

#include <optional>
#include <vector>

class Gel;

// The grid of the match matrix in canvas pixels: a 12-pixel margin (a
// 9-pixel colour strip and a 3-pixel separator) left of and above the
// header cells, then one cell per gel. Column k (k >= 1 in display order)
// starts at x 12 + cw k + 1 - scrollX and is cw - 1 wide; rows likewise.
// Index 0 is the header; indexes past the last column or row are held at
// the last.
struct MatchMatrixGeometry {
    static constexpr int kMargin = 12;
    static constexpr int kStrip = 9;
    static constexpr int kMinimumCell = 4;

    int cellWidth = 1;
    int cellHeight = 1;
    int scrollX = 0;
    int scrollY = 0;
    int columns = 0;
    int rows = 0;

    int ColumnAt(int x) const;
    int RowAt(int y) const;
    int CellLeft(int column) const { return kMargin + cellWidth * column + 1 - scrollX; }
    int CellTop(int row) const { return kMargin + cellHeight * row + 1 - scrollY; }
    // Within 5 pixels of the vertical separator after the header column
    // (x = cw + 9), or of the horizontal one (y = ch + 9).
    bool NearVerticalSeparator(int x) const;
    bool NearHorizontalSeparator(int y) const;
};

// The cell size that fits `count` cells and the header into `client`
// pixels: (client - 12) / (count + 1); below 4 it is 4, and `fixed` is set
// so that the grid scrolls instead.
int FittedCellSize(int client, int count, bool& fixed);

// A rectangle in canvas pixels.
struct MatrixRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The largest rectangle of an image `imageWidth` x `imageHeight` that fits
// `cell` at the image's own aspect ratio, centred in it; empty for an empty
// image or cell.
MatrixRect FitThumbnail(const MatrixRect& cell, int imageWidth, int imageHeight);

// The colour of a matched cell: secondary, primary and hand vector counts as
// red, green and blue, each count x 255 / the largest count of any match in
// the experiment; white when no match has a count. None for a pair without
// a match (the canvas's background shows).
std::optional<RgbColour> MatchCellColour(bool matched, int primary, int secondary, int hand, int maxCount);

// One gel group as an axis of the matrix sees it.
struct MatrixAxisGroup {
    std::vector<Gel*> gels;
    // At least two gels and none of them an average gel: averaging will add
    // one, for which a non-compact matrix keeps an empty leading place.
    bool averageToCome = false;
};

// The gels of an axis in display order: the chosen group (index k >= 1,
// the k-th group) or all groups (0); without `compact` a group whose
// average is to come starts with a null placeholder.
std::vector<Gel*> LayOutMatrixAxis(const std::vector<MatrixAxisGroup>& groups, int groupIndex, bool compact);
