#pragma once

#include <cstdint>
#include <vector>

// MeshNode: one node of a transformation mesh: where the grid point
// (gridX, gridY) of the source gel lands on the target gel (mappedX,
// mappedY).
struct MeshNode {
    double mappedX = 0.0;
    double mappedY = 0.0;
    double gridX = 0.0;
    double gridY = 0.0;
};

// TransformMesh: the nodes of a pair match's mapping from one gel onto the
// other, row after row (rows x stride nodes, of which the first `columns`
// of each row are used). An empty mesh (no rows or no columns) maps nothing.
struct TransformMesh {
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t stride = 0;
    std::vector<MeshNode> nodes;

    bool IsEmpty() const { return rows <= 0 || columns <= 0; }

    // Drops the nodes and holds rows x stride default nodes.
    void Allocate(int32_t newRows, int32_t newColumns, int32_t newStride);
    // Takes rows, columns, stride and every node of the other mesh.
    void CopyFrom(const TransformMesh& other) { *this = other; }
    // Back to no rows, no columns, no nodes.
    void Clear();

    MeshNode& At(int32_t row, int32_t column) { return nodes[static_cast<std::size_t>(row) * stride + column]; }
    const MeshNode& At(int32_t row, int32_t column) const
    {
        return nodes[static_cast<std::size_t>(row) * stride + column];
    }

    // log2 of the cell edge, the grid x distance of the first two nodes
    // (an edge that is not a power of two counts as the power below it); -1
    // when the mesh cannot map: fewer than 2 rows or columns, too few nodes,
    // or an edge that is not a number, not above 0 or beyond 2^20 pixels (a
    // damaged stored mesh).
    int CellShift() const;

    // Maps a point of the source gel onto the target gel by bilinear
    // interpolation between the four nodes of its cell; a point beyond the
    // outer nodes is extrapolated from the border cell. A mesh that cannot
    // map (CellShift() < 0, an empty one among them) and a point that is not
    // a number leave the point unchanged.
    void TransformPoint(double& x, double& y) const;
    // The same for a spot position; the result is rounded to float.
    void TransformPoint(float& x, float& y) const;
};
