#include "core/match/TransformMesh.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Cells beyond a million pixels belong to no gel image; a stored mesh with
// such an edge is damaged, and shifts by more would overflow the fixed-point
// walk of the image warp.
constexpr int kMaxCellShift = 20;

}  // namespace

void TransformMesh::Allocate(int32_t newRows, int32_t newColumns, int32_t newStride)
{
    newRows = std::max(newRows, 0);
    newColumns = std::max(newColumns, 0);
    newStride = std::max(newStride, newColumns);
    rows = newRows;
    columns = newColumns;
    stride = newStride;
    nodes.assign(static_cast<std::size_t>(newRows) * static_cast<std::size_t>(newStride), MeshNode{});
}

void TransformMesh::Clear()
{
    rows = columns = stride = 0;
    nodes.clear();
    nodes.shrink_to_fit();
}

int TransformMesh::CellShift() const
{
    if (rows < 2 || columns < 2 || stride < columns ||
        nodes.size() < static_cast<std::size_t>(rows) * static_cast<std::size_t>(stride))
        return -1;
    const double edge = At(0, 1).gridX - At(0, 0).gridX;
    if (!(edge >= 1.0) || edge >= static_cast<double>(1u << (kMaxCellShift + 1)))
        return -1;
    return std::bit_width(static_cast<uint32_t>(edge)) - 1;
}

void TransformMesh::TransformPoint(double& x, double& y) const
{
    const int k = CellShift();
    if (k < 0 || !std::isfinite(x) || !std::isfinite(y))
        return;
    const double edge = static_cast<double>(1u << k);
    // floor(x) >> k is floor(x / 2^k); clamping in floating point first keeps
    // far-away points from overflowing the conversion.
    const auto cellOf = [edge](double v, int32_t last) {
        return static_cast<int32_t>(std::clamp(std::floor(v / edge), 0.0, static_cast<double>(last)));
    };
    const int32_t c = cellOf(x, columns - 2);
    const int32_t r = cellOf(y, rows - 2);
    const double fx = (x - c * edge) / edge;
    const double fy = (y - r * edge) / edge;
    const MeshNode& n00 = At(r, c);
    const MeshNode& n01 = At(r, c + 1);
    const MeshNode& n10 = At(r + 1, c);
    const MeshNode& n11 = At(r + 1, c + 1);
    x = fx * (fy * n11.mappedX + (1.0 - fy) * n01.mappedX) + (1.0 - fx) * (fy * n10.mappedX + (1.0 - fy) * n00.mappedX);
    y = fx * (fy * n11.mappedY + (1.0 - fy) * n01.mappedY) + (1.0 - fx) * (fy * n10.mappedY + (1.0 - fy) * n00.mappedY);
}

void TransformMesh::TransformPoint(float& x, float& y) const
{
    double dx = x, dy = y;
    TransformPoint(dx, dy);
    x = static_cast<float>(dx);
    y = static_cast<float>(dy);
}
