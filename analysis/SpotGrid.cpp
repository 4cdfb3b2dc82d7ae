#include "analysis/SpotGrid.h"

SpotGrid::SpotGrid(const MatchSpots& spots, int32_t width, int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0))
{
    cellColumns_ = (width_ >> kCellShift) + 1;
    cellRows_ = (height_ >> kCellShift) + 1;
    heads_.assign(static_cast<std::size_t>(cellColumns_) * static_cast<std::size_t>(cellRows_), -1);
    const std::size_t n = spots.spots.size();
    next_.assign(n, -1);
    xs_.resize(n);
    ys_.resize(n);
    intensities_.resize(n);
    held_.assign(n, 0);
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
        int32_t& head = heads_[static_cast<std::size_t>(row) * static_cast<std::size_t>(cellColumns_) +
                               static_cast<std::size_t>(column)];
        next_[i] = head;
        head = static_cast<int32_t>(i);
        held_[i] = 1;
    }
}
