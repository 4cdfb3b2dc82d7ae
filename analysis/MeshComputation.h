#pragma once

#include "core/settings/DetectionParameters.h"
#include "core/base/Image16.h"
#include "core/match/MatchVector.h"
#include "core/match/TransformMesh.h"

#include <cstdint>
#include <span>
#include <vector>

// Transformation meshes of a pair match and the image warp through them.
//
// A mesh is laid over a source gel image of width W and height H with the
// cell edge g = 2^L, L = MeshLogGridSize: ((H - 1) >> L) + 2 node rows and
// ((W - 1) >> L) + 2 node columns, node (r, c) at the grid point (c g, r g),
// so the mesh reaches one node beyond the image on the right and at the
// bottom. Each node stores where its grid point lands on the target gel.
//
// The vectors as the mesh sees them: spot0 is the source spot, spot1 the
// target spot. The forward mesh of a match (first gel onto second) takes the
// match's vectors as stored; the inverse mesh takes InverseVectors of them.

// MeshLogGridSize values a mesh accepts: cells of 8 to 4096 pixels. Below,
// the node count (and a solve per node) explodes; above, a mesh of a gel
// image has no inner node left.
inline constexpr int kMinMeshLogGridSize = 3;
inline constexpr int kMaxMeshLogGridSize = 12;

// Solves a x = b in place by Gauss-Jordan elimination with full pivoting: a
// is n x n and b n x m, both row-major; afterwards b holds x and a the
// inverse. The pivot is the entry of largest magnitude among the unused rows
// and columns (the last of equal maxima wins). False, with a and b
// undefined, when the matrix is singular (a zero pivot, a column chosen
// twice, or no pivot that is a number).
[[nodiscard]] bool SolveGaussJordan(std::span<double> a, int n, std::span<double> b, int m);

// Reusable working memory of SolveGaussJordanSolution.
struct GaussJordanScratch {
    std::vector<int32_t> columnOf;
    std::vector<uint8_t> usedRow;
};

// SolveGaussJordan for the solution alone: b (n x m) ends up bit for bit
// as SolveGaussJordan leaves it, with the same result, but a is left
// undefined rather than inverted. It takes about a third of the work: the
// columns already used as pivots only ever feed the inverse, so they are
// dropped, the others are packed so that each row update is one run, and
// the pivot search runs along with the elimination.
[[nodiscard]]
bool SolveGaussJordanSolution(std::span<double> a, int n, std::span<double> b, int m,
                              GaussJordanScratch& scratch);

// The match's vectors with their two spots exchanged, kind and spare 0: the
// input of the inverse mesh.
MatchVectorArray InverseVectors(const MatchVectorArray& vectors);

// Rebuilds `mesh` over the source image's size (only the size is used). With
// e = ScalingFactor (1 / ScalingFactor when `inverse`), the shift (dx, dy) is
// the one of the direction: the caller passes the match's offset for the
// forward mesh and its negation for the inverse one.
//
// With fewer usable vectors (both spots present and at finite positions)
// than MeshMinSpots, every node maps to (e x - dx, e y - dy) in the forward
// mesh and to e (x - dx, y - dy) in the inverse one, so that the two undo
// each other at every scale. Otherwise each
// node maps to e times its grid point plus the displacements (target - e
// source) of the vectors around it, interpolated at the grid point by a
// radial basis function of kernel r with a constant term. The vectors around
// a node come from square rings of mesh cells around it, grown one cell at a
// time until at least MeshMinSpots are found; of a ring that brings many
// more, the MaxNodeVectors(MeshMinSpots) nearest to the node are used. A
// node whose system is singular takes the mean displacement of its vectors.
//
// An empty source image gives an empty mesh (true). A MeshLogGridSize
// outside [kMinMeshLogGridSize, kMaxMeshLogGridSize] is refused: the mesh is
// left empty and the result is false.
[[nodiscard]]
bool ComputeTransformMesh(const DetectionParameters& parameters, const Image16& sourceImage, int32_t dx,
                          int32_t dy, const MatchVectorArray& vectors, TransformMesh& mesh, bool inverse);

// The largest number of vectors one node's fit uses: each node solves a
// dense system of that size, so a node next to a dense cluster of vectors
// would otherwise cost the cube of the cluster.
int MaxNodeVectors(int meshMinSpots);

// Resamples `source` through the mesh into `out`, which takes the size of
// `sizeImage` (stride = width): each output pixel takes the source pixel at
// its mapped position, walked in fixed point along rows of each mesh cell;
// pixels whose mesh cell has no node beyond it, or whose mapped position
// lies outside the source, are 4096. False when `out` cannot be allocated.
[[nodiscard]]
bool WarpImageThroughMesh(const Image16& source, const Image16& sizeImage, const TransformMesh& mesh,
                          Image16& out);
