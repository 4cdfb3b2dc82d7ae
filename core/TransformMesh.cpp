#include "TransformMesh.h"

#include <algorithm>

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

void TransformMesh::TransformPoint(double& x, double& y) const
{
    // Placeholder until the mesh computation lands: an empty mesh maps
    // nothing, and so does this.
    (void)x;
    (void)y;
}
