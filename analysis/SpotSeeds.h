#pragma once

#include "analysis/PixelView.h"

#include "core/spot/DetailedSpot.h"
#include "core/base/Image16.h"

#include <cstdint>
#include <vector>

// Spot seeds: the pixels that are the brightest within a small disc and stand
// clearly above their local background (crater seeds: the darkest within the
// disc, inside bright spots). Each 8-connected group of seed pixels becomes
// one seed spot; seeds of one spot that lie close together without a valley
// between them are joined, so a flat or noisy top gives one spot. The seed
// spots that survive become the working spots of the detection.

// Label cells (SpotLabelImage): odd values are flag words, even non-zero
// values refer to a spot by its index: cell = 2 (index + 1).
inline constexpr uint32_t kFreeCell = 0x1;        // no spot owns the pixel
inline constexpr uint32_t kMaximumSeed = 0x2;     // local maximum
inline constexpr uint32_t kMinimumSeed = 0x100;   // local minimum (crater seed)
// Indices stay below this so that every reference fits a cell.
inline constexpr uint32_t kMaxSeedSpots = uint32_t(1) << 30;

inline bool IsSpotCell(uint32_t cell)
{
    return cell != 0 && (cell & 1u) == 0;
}
inline uint32_t SpotCell(uint32_t index)
{
    return (index + 1) << 1;
}
inline uint32_t CellSpot(uint32_t cell)
{
    return (cell >> 1) - 1;
}
// A flag word that carries the bit (a spot reference never does).
inline bool HasFlag(uint32_t cell, uint32_t bit)
{
    return (cell & 1u) != 0 && (cell & bit) != 0;
}

// A group of seed pixels while seeds are grown and merged: the sums of the
// pixels' columns and rows (in double: a large flat top would lose whole
// pixels in a float), their count, the first pixel that created it, and its
// place in a union-find forest (parent -1 for a root).
struct SeedSpot {
    double sumX = 0.0;
    double sumY = 0.0;
    int64_t count = 0;
    int32_t seedColumn = 0;
    int32_t seedRow = 0;
    int32_t parent = -1;
    uint32_t flags = 0;
    bool active = true;
};

// The seed spots of one run, in order of creation (their indices are the
// references in the label image).
class SeedSpots {
public:
    int Count() const { return static_cast<int>(spots_.size()); }
    const SeedSpot& operator[](int index) const { return spots_[static_cast<std::size_t>(index)]; }
    SeedSpot& operator[](int index) { return spots_[static_cast<std::size_t>(index)]; }

    // A new root at (column, row) with one pixel; -1 when the index space is
    // used up.
    int Create(int column, int row, uint32_t flags);
    // The root of a spot's group.
    int Root(int index);
    // Joins the groups of two spots (either may be -1, meaning none: the other
    // is returned). The second's root goes under the first's root, which takes
    // its sums and becomes inactive when the second root was. Both paths then
    // point at the surviving root, which is returned.
    int Unite(int first, int second);

private:
    std::vector<SeedSpot> spots_;
};

// Turns the seed pixels into seed spots. The scan covers the background's
// area: source rows and columns `offset` .. `offset` + background size - 1,
// where background pixel (i, j) belongs to source pixel (i + offset, j +
// offset). A cell carrying `seedBit` is a seed unless source - background <=
// contrastLimit or source < minimumValue (it then loses the bit). Seeds
// join the spots referenced in the three cells above them (only spots with
// `spotFlag` when it is not 0) and the seed to their left; a new spot gets
// `spotFlag`. A spot whose flat top runs into a pixel of the same value that
// is neither a seed nor a spot's becomes inactive.
void GrowSeedSpots(SpotLabelImage& labels, GrayView source, GrayView background, int offset, int contrastLimit,
                   int minimumValue, uint32_t seedBit, uint32_t spotFlag, SeedSpots& spots);

// True when every pixel of the straight line from (row0, column0) to (row1,
// column1) lies within [low, high]. The end pixel is tested first; the walk
// goes along the longer axis one pixel per step, the other coordinate
// rounded half up, and stops before the end.
bool LineStaysWithinRange(GrayView source, int row0, int column0, int row1, int column1, int low, int high);

// Joins spots whose pixels lie within `reach` of each other (squared distance
// at most floor(reach^2 + 0.5), cells at least floor(reach) from the edges)
// when their flags agree in `classFlag` and the line between the two pixels
// stays within [lo - tolerance, hi + tolerance] of their two values. Cells
// are visited in row order, neighbours row by row, so the first joined pair
// decides which root survives.
void MergeSeedsWithoutValley(GrayView source, const SpotLabelImage& labels, double reach, int tolerance,
                             uint32_t classFlag, SeedSpots& spots);

// Ends the merging: every cell of a group points at its root when the root
// is active and becomes kFreeCell otherwise; the active roots become working
// spots in order of creation, at the centroid of their seed pixels, with r =
// the number of seed pixels, seed position = the first seed pixel, radius
// factor 1 and list index = their seed index. Cells then refer to the new
// spots by their index in `spots`, which is cleared first.
void FinishSeedMerging(SeedSpots& seeds, SpotLabelImage& labels, DetailedSpotList& spots);
