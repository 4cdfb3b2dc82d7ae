#pragma once

#include <optional>

// The arithmetic of poster printing: a W x H picture spread over
// `columns` x `rows` printer pages of pageWidth x pageHeight device pixels,
// scaled to fit the whole poster and centred on it. Pages count from 1, row
// by row from the top, each row from left to right.
struct PosterPlan {
    int imageWidth = 0;
    int imageHeight = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    int columns = 0;
    int rows = 0;
    // Device pixels per image pixel: the smaller of the two fits.
    double scale = 0.0;
    // Size of the printed picture and its offset on the whole poster.
    int outWidth = 0;
    int outHeight = 0;
    int marginX = 0;
    int marginY = 0;

    int PageCount() const { return columns * rows; }
};

// Nullopt when a size or count is not positive.
std::optional<PosterPlan> PlanPoster(int imageWidth, int imageHeight, int pageWidth, int pageHeight, int columns,
                                     int rows);

// What one page shows: the image rectangle (image pixels, rows from the
// top, right and bottom exclusive) stretched onto the page rectangle
// (device pixels of that page), and the origin, in poster pixels, at which
// the view draws its overlays over it. An empty page lies wholly outside
// the centred picture and is printed blank.
struct PosterPagePart {
    bool empty = true;
    int srcX = 0;
    int srcY = 0;
    int srcWidth = 0;
    int srcHeight = 0;
    int destX = 0;
    int destY = 0;
    int destWidth = 0;
    int destHeight = 0;
    int overlayX = 0;
    int overlayY = 0;

    friend bool operator==(const PosterPagePart&, const PosterPagePart&) = default;
};

// The part of page (row, column), both from 0; empty outside the poster.
PosterPagePart PosterPageAt(const PosterPlan& plan, int row, int column);

// The text size of the overlay labels on the poster for the configured
// font size, rounded to the nearest integer.
int PosterPrintTextSize(const PosterPlan& plan, int fontSize);
