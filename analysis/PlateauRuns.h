#pragma once

#include "analysis/ScaleCandidates.h"

#include "core/base/Image16.h"

#include <cstdint>
#include <vector>

// The plateau growing of one scale (ExtractScaleCandidates) in two passes.
//
// Find reads the eroded image and the mask in stripes of rows on the worker
// threads and keeps, row by row, the runs of marked pixels at or below the
// ceiling: where each starts and ends, the value of its first pixel and
// whether one of its pixels runs into an unmarked direct neighbour of its
// own value. Grow then unites the runs row after row, each with the runs of
// the row above that touch it (8-connected), from left to right, in the
// order in which a scan pixel by pixel meets them: plateaus are created and
// united in the same order and the same plateau survives each union, so the
// candidates, their order and their values are those of that scan, whatever
// the number of threads. Positions are summed as whole numbers in doubles,
// exact in any order.
//
// The rasters are not needed once Find has returned, so the next scale can
// be eroded into them while Grow runs. The runs hold 8 bytes each; a row of
// n columns has at most n / 2 of them.
class PlateauRuns {
public:
    // The runs of eroded rows and columns 1 .. size - 2; the mask pixel of
    // eroded (row, column) is mask (row + scale, column + scale). Marked
    // pixels above the ceiling are cleared in the mask. Nothing when the
    // image is smaller than 3 x 3 or the mask smaller than the eroded image
    // + 2 scale.
    void Find(const Image16& eroded, Image8& mask, int scale, uint16_t ceiling = kNoCeiling);

    // Appends the candidates of the runs found last (see
    // ExtractScaleCandidates).
    void Grow(ScaleCandidateList& candidates) const;

private:
    // A run of at most kMaxRunPixels pixels; a longer one is kept as pieces,
    // each but the first marked as continuing the one before it.
    struct Run {
        int32_t first = 0;  // eroded column of its first pixel
        uint16_t value = 0;
        uint16_t bits = 0;  // pixels - 1, kNotStrict, kContinues
    };
    static constexpr uint16_t kNotStrict = 0x4000;
    static constexpr uint16_t kContinues = 0x8000;
    static constexpr int kMaxRunPixels = 0x4000;

    // The runs of consecutive rows; rowEnds[k] ends the runs of the k-th row.
    struct Stripe {
        int firstRow = 0;
        std::vector<Run> runs;
        std::vector<int32_t> rowEnds;
    };

    static void FindInRows(const Image16& eroded, const Image8& mask, int scale, uint16_t ceiling, Stripe& stripe,
                           int endRow);

    std::vector<Stripe> stripes_;
    int scale_ = 0;
};
