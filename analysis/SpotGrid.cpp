/*
 * Builds the grid as a counting sort over the spot list. The first pass copies each spot's data
 * and counts the spots per cell, a running sum turns the counts into start positions, and the
 * second pass places the held spots in their slots.
 */
#include "analysis/SpotGrid.h"

SpotGrid::SpotGrid(const MatchSpots& spots, int32_t width, int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0))
{
    // The extra cell takes positions on the far edge: width 64 gives 3 columns, and x = 64 falls
    // in column 2.
    cellColumns_ = (width_ >> kCellShift) + 1;
    cellRows_ = (height_ >> kCellShift) + 1;
    const std::size_t cells = static_cast<std::size_t>(cellColumns_) * static_cast<std::size_t>(cellRows_);
    const std::size_t n = spots.spots.size();
    xs_.resize(n);
    ys_.resize(n);
    intensities_.resize(n);
    held_.assign(n, 0);
    std::vector<int32_t> cellOf(n, -1);
    cellStart_.assign(cells + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const Spot& spot = spots.spots[i];
        xs_[i] = spot.x;
        ys_[i] = spot.y;
        intensities_[i] = spots.NormalizedIntensity(i);
        // A position that is not a number belongs to no cell: no look-up
        // could ever find it.
        if (!spot.active || !std::isfinite(spot.x) || !std::isfinite(spot.y))
            continue;
        const auto column = std::clamp<int64_t>(TruncatePosition(spot.x), 0, width_) >> kCellShift;
        const auto row = std::clamp<int64_t>(TruncatePosition(spot.y), 0, height_) >> kCellShift;
        cellOf[i] = static_cast<int32_t>(CellIndex(static_cast<int32_t>(row), static_cast<int32_t>(column)));
        // Counted one entry further on, so that the running sum leaves each cell's start in its
        // own entry: counts 2, 0, 3 become 0, 2, 2, 5.
        ++cellStart_[static_cast<std::size_t>(cellOf[i]) + 1];
        held_[i] = 1;
    }
    for (std::size_t c = 0; c < cells; ++c)
        cellStart_[c + 1] += cellStart_[c];
    // Each cell fills from its end, so the latest spot of the list comes
    // first.
    std::vector<int32_t> fill(cellStart_.begin() + 1, cellStart_.end());
    slots_.resize(static_cast<std::size_t>(cellStart_.back()));
    for (std::size_t i = 0; i < n; ++i) {
        if (cellOf[i] < 0)
            continue;
        // A cell with slots 2 to 4 and spots 4, 7, 9 puts spot 4 in slot 4 and spot 9 in slot 2.
        const int32_t at = --fill[static_cast<std::size_t>(cellOf[i])];
        slots_[static_cast<std::size_t>(at)] = {xs_[i], ys_[i], intensities_[i], static_cast<int32_t>(i)};
    }
}
