#pragma once

#include <vector>

// The arithmetic of the poster preview: `columns` x `rows` printer pages of
// `pageWidth` x `pageHeight` printer pixels, scaled to fit a canvas of
// `canvasWidth` x `canvasHeight` and centred in it, with the image scaled
// to fit the poster. Everything is in canvas pixels.
struct PosterInput {
    int canvasWidth = 0;
    int canvasHeight = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    int columns = 1;
    int rows = 1;
    bool centred = true;
};

struct PosterRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PosterRect&, const PosterRect&) = default;
};

struct PosterLabel {
    int number = 0;  // sheets count from 1, left to right, then top down
    int x = 0;
    int y = 0;
    friend bool operator==(const PosterLabel&, const PosterLabel&) = default;
};

struct PosterGeometry {
    PosterRect poster;
    int cellWidth = 0;   // rounded, so the last column may differ
    int cellHeight = 0;
    std::vector<int> columnLines;  // x of the inner vertical lines
    std::vector<int> rowLines;     // y of the inner horizontal lines
    std::vector<PosterLabel> labels;
    PosterRect image;
};

// Empty geometry (nothing to draw) when a size or count is not positive.
PosterGeometry ComputePosterGeometry(const PosterInput& in);
