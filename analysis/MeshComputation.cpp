#include "analysis/MeshComputation.h"

#include "analysis/MatchingInputs.h"
#include "analysis/WorkerPool.h"
#include "core/spot/Spot.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t kWarpFill = 4096;

// A vector reduced to what the mesh fit needs.
struct MeshVector {
    double sx = 0.0, sy = 0.0;  // source spot
    double tx = 0.0, ty = 0.0;  // target spot
};

// The usable vectors (both spots present, all four coordinates finite).
std::vector<MeshVector> UsableVectors(const MatchVectorArray& vectors)
{
    std::vector<MeshVector> usable;
    usable.reserve(static_cast<std::size_t>(vectors.Count()));
    for (const MatchVector& v : vectors) {
        if (v.spot0 == nullptr || v.spot1 == nullptr)
            continue;
        const MeshVector m{v.spot0->x, v.spot0->y, v.spot1->x, v.spot1->y};
        if (std::isfinite(m.sx) && std::isfinite(m.sy) && std::isfinite(m.tx) && std::isfinite(m.ty))
            usable.push_back(m);
    }
    return usable;
}

// Vectors bucketed by the mesh cell of their source spot; each cell lists its
// vectors in reverse order.
class VectorCells {
public:
    VectorCells(const std::vector<MeshVector>& vectors, int32_t cellRows, int32_t cellColumns, double edge)
        : rows_(cellRows), columns_(cellColumns),
          heads_(static_cast<std::size_t>(cellRows) * static_cast<std::size_t>(cellColumns), -1),
          next_(vectors.size(), -1)
    {
        for (std::size_t i = 0; i < vectors.size(); ++i) {
            // Truncation toward zero: a spot just left of or above the image
            // still belongs to the first cell.
            const double row = std::trunc(vectors[i].sy / edge);
            const double column = std::trunc(vectors[i].sx / edge);
            if (row < 0.0 || row >= rows_ || column < 0.0 || column >= columns_)
                continue;
            int32_t& head = heads_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                                   static_cast<std::size_t>(column)];
            next_[i] = head;
            head = static_cast<int32_t>(i);
        }
    }

    // The vectors of the existing cells of rows [r0, r1] and columns [c0, c1],
    // cell rows from the top, columns from the left, each cell in its order.
    void Collect(int32_t r0, int32_t r1, int32_t c0, int32_t c1, std::vector<int32_t>& out) const
    {
        out.clear();
        r0 = std::max(r0, 0);
        c0 = std::max(c0, 0);
        r1 = std::min(r1, rows_ - 1);
        c1 = std::min(c1, columns_ - 1);
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c)
                for (int32_t v = heads_[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) +
                                        static_cast<std::size_t>(c)];
                     v >= 0; v = next_[static_cast<std::size_t>(v)])
                    out.push_back(v);
    }

private:
    int32_t rows_, columns_;
    std::vector<int32_t> heads_;
    std::vector<int32_t> next_;
};

// Scratch of one worker's node fits.
struct NodeFit {
    std::vector<int32_t> collected;
    GaussJordanScratch solverScratch;
    std::vector<std::pair<double, int32_t>> byDistance;
    std::vector<double> matrix;
    std::vector<double> rhs;
};

// Keeps the `limit` collected vectors nearest to (gx, gy), in collection
// order (equal distances keep the earlier one).
void KeepNearest(const std::vector<MeshVector>& vectors, double gx, double gy, std::size_t limit, NodeFit& fit)
{
    fit.byDistance.clear();
    for (std::size_t i = 0; i < fit.collected.size(); ++i) {
        const MeshVector& v = vectors[static_cast<std::size_t>(fit.collected[i])];
        fit.byDistance.emplace_back(std::hypot(v.sx - gx, v.sy - gy), static_cast<int32_t>(i));
    }
    std::nth_element(fit.byDistance.begin(), fit.byDistance.begin() + static_cast<std::ptrdiff_t>(limit) - 1,
                     fit.byDistance.end());
    std::vector<int32_t> positions;
    positions.reserve(limit);
    for (std::size_t i = 0; i < limit; ++i)
        positions.push_back(fit.byDistance[i].second);
    std::sort(positions.begin(), positions.end());
    std::vector<int32_t> kept;
    kept.reserve(limit);
    for (int32_t at : positions)
        kept.push_back(fit.collected[static_cast<std::size_t>(at)]);
    fit.collected = std::move(kept);
}

// The displacement added to e times the node's grid point: the radial-basis
// interpolation (kernel r plus a constant) of the collected vectors'
// displacements at the grid point, or their mean when the system is
// singular. False when nothing was collected.
bool NodeDisplacement(const std::vector<MeshVector>& vectors, double gx, double gy, double e, NodeFit& fit,
                      double& outX, double& outY)
{
    const std::size_t n = fit.collected.size();
    if (n == 0)
        return false;
    const std::size_t size = n + 1;
    fit.matrix.assign(size * size, 0.0);
    fit.rhs.assign(size, 0.0);
    for (std::size_t a = 0; a < n; ++a) {
        const MeshVector& va = vectors[static_cast<std::size_t>(fit.collected[a])];
        // hypot(-u, -v) == hypot(u, v): the lower half mirrors the upper.
        for (std::size_t b = 0; b < a; ++b)
            fit.matrix[a * size + b] = fit.matrix[b * size + a];
        for (std::size_t b = a + 1; b < n; ++b) {
            const MeshVector& vb = vectors[static_cast<std::size_t>(fit.collected[b])];
            fit.matrix[a * size + b] = std::hypot(va.sx - vb.sx, va.sy - vb.sy);
        }
        fit.matrix[a * size + n] = 1.0;
        fit.matrix[n * size + a] = 1.0;
        fit.rhs[a] = std::hypot(va.sx - gx, va.sy - gy);
    }
    fit.rhs[n] = 1.0;
    const bool solved = SolveGaussJordanSolution(fit.matrix, static_cast<int>(size), fit.rhs, 1, fit.solverScratch) &&
                        std::all_of(fit.rhs.begin(), fit.rhs.end(), [](double w) { return std::isfinite(w); });
    double sumX = 0.0, sumY = 0.0;
    for (std::size_t a = 0; a < n; ++a) {
        const MeshVector& v = vectors[static_cast<std::size_t>(fit.collected[a])];
        const double weight = solved ? fit.rhs[a] : 1.0 / static_cast<double>(n);
        sumX += weight * (v.tx - e * v.sx);
        sumY += weight * (v.ty - e * v.sy);
    }
    outX = sumX;
    outY = sumY;
    return true;
}

// Fixed-point position (F fractional bits) of a mapped coordinate rounded to
// the nearest pixel by the shift; false when it is not a number.
bool FixedPoint(double position, int fractionBits, int64_t& out)
{
    if (!std::isfinite(position))
        return false;
    // Far outside any source image either way; keeps the shift in range.
    const double clamped = std::clamp(position, -4294967296.0, 4294967296.0);
    out = static_cast<int64_t>(std::floor((clamped + 0.5) * std::ldexp(1.0, fractionBits)));
    return true;
}

}  // namespace

bool SolveGaussJordan(std::span<double> a, int n, std::span<double> b, int m)
{
    if (n <= 0 || m < 0 || a.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(n) ||
        b.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(m))
        return false;
    const auto N = static_cast<std::size_t>(n);
    const auto M = static_cast<std::size_t>(m);
    const auto A = [&](std::size_t r, std::size_t c) -> double& { return a[r * N + c]; };
    const auto B = [&](std::size_t r, std::size_t c) -> double& { return b[r * M + c]; };
    std::vector<std::size_t> rowOf(N), columnOf(N);
    std::vector<uint8_t> used(N, 0);
    for (std::size_t step = 0; step < N; ++step) {
        double big = 0.0;
        std::size_t pivotRow = N, pivotColumn = N;
        for (std::size_t j = 0; j < N; ++j) {
            if (used[j])
                continue;
            for (std::size_t k = 0; k < N; ++k) {
                if (used[k])
                    continue;
                if (std::fabs(A(j, k)) >= big) {
                    big = std::fabs(A(j, k));
                    pivotRow = j;
                    pivotColumn = k;
                }
            }
        }
        if (pivotColumn == N || used[pivotColumn])
            return false;
        used[pivotColumn] = 1;
        if (pivotRow != pivotColumn) {
            for (std::size_t c = 0; c < N; ++c)
                std::swap(A(pivotRow, c), A(pivotColumn, c));
            for (std::size_t c = 0; c < M; ++c)
                std::swap(B(pivotRow, c), B(pivotColumn, c));
        }
        rowOf[step] = pivotRow;
        columnOf[step] = pivotColumn;
        const std::size_t p = pivotColumn;
        if (A(p, p) == 0.0)
            return false;
        const double inverse = 1.0 / A(p, p);
        A(p, p) = 1.0;
        for (std::size_t c = 0; c < N; ++c)
            A(p, c) *= inverse;
        for (std::size_t c = 0; c < M; ++c)
            B(p, c) *= inverse;
        for (std::size_t r = 0; r < N; ++r) {
            if (r == p)
                continue;
            const double factor = A(r, p);
            if (factor == 0.0)
                continue;
            A(r, p) = 0.0;
            for (std::size_t c = 0; c < N; ++c)
                A(r, c) -= A(p, c) * factor;
            for (std::size_t c = 0; c < M; ++c)
                B(r, c) -= B(p, c) * factor;
        }
    }
    for (std::size_t step = N; step-- > 0;) {
        if (rowOf[step] == columnOf[step])
            continue;
        for (std::size_t r = 0; r < N; ++r)
            std::swap(A(r, rowOf[step]), A(r, columnOf[step]));
    }
    return true;
}

bool SolveGaussJordanSolution(std::span<double> a, int n, std::span<double> b, int m, GaussJordanScratch& scratch)
{
    if (n <= 0 || m < 0 || a.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(n) ||
        b.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(m))
        return false;
    const auto N = static_cast<std::size_t>(n);
    const auto M = static_cast<std::size_t>(m);
    double* const A = a.data();
    double* const B = b.data();
    // The unused columns are kept packed at the front of every row, in any
    // order: slot i holds column columnOf[i]. A used column leaves by taking
    // the last slot's column into its place.
    std::vector<int32_t>& columnOf = scratch.columnOf;
    std::vector<uint8_t>& used = scratch.usedRow;
    columnOf.resize(N);
    used.assign(N, 0);
    for (std::size_t i = 0; i < N; ++i)
        columnOf[i] = static_cast<int32_t>(i);
    std::size_t unused = N;

    // The pivot of the full solver's scan (rows in order, columns in order,
    // the last of equal maxima winning) is the largest magnitude, of equal
    // ones the one of the latest row and then of the largest column; values
    // that are not numbers never win. Rows are offered in order.
    double big = 0.0;
    std::size_t pivotRow = N, pivotColumn = N, pivotSlot = N;
    const auto offerRow = [&](std::size_t r) {
        const double* row = A + r * N;
        // Two pairs of running maxima: one alone would wait on each
        // comparison in turn. The maximum is exact in any order.
        double m0 = -1.0, m1 = -1.0, m2 = -1.0, m3 = -1.0;
        std::size_t i = 0;
        for (; i + 4 <= unused; i += 4) {
            const double v0 = std::fabs(row[i]), v1 = std::fabs(row[i + 1]);
            const double v2 = std::fabs(row[i + 2]), v3 = std::fabs(row[i + 3]);
            m0 = v0 > m0 ? v0 : m0;
            m1 = v1 > m1 ? v1 : m1;
            m2 = v2 > m2 ? v2 : m2;
            m3 = v3 > m3 ? v3 : m3;
        }
        for (; i < unused; ++i) {
            const double v = std::fabs(row[i]);
            m0 = v > m0 ? v : m0;
        }
        m0 = m1 > m0 ? m1 : m0;
        m2 = m3 > m2 ? m3 : m2;
        const double rowMax = m2 > m0 ? m2 : m0;
        if (!(rowMax >= big))
            return;
        std::size_t slot = N;
        for (i = 0; i < unused; ++i)
            if (std::fabs(row[i]) == rowMax && (slot == N || columnOf[i] > columnOf[slot]))
                slot = i;
        big = rowMax;
        pivotRow = r;
        pivotSlot = slot;
        pivotColumn = static_cast<std::size_t>(columnOf[slot]);
    };
    for (std::size_t r = 0; r < N; ++r)
        offerRow(r);

    for (std::size_t step = 0; step < N; ++step) {
        if (pivotColumn == N)
            return false;
        const std::size_t p = pivotColumn;
        const std::size_t ip = pivotSlot;
        used[p] = 1;
        if (pivotRow != p) {
            std::swap_ranges(A + pivotRow * N, A + pivotRow * N + unused, A + p * N);
            std::swap_ranges(B + pivotRow * M, B + pivotRow * M + M, B + p * M);
        }
        double* const pivot = A + p * N;
        if (pivot[ip] == 0.0)
            return false;
        const double inverse = 1.0 / pivot[ip];
        const std::size_t last = unused - 1;
        pivot[ip] = pivot[last];
        columnOf[ip] = columnOf[last];
        unused = last;
        for (std::size_t i = 0; i < unused; ++i)
            pivot[i] *= inverse;
        for (std::size_t c = 0; c < M; ++c)
            B[p * M + c] *= inverse;
        big = 0.0;
        pivotRow = pivotColumn = pivotSlot = N;
        for (std::size_t r = 0; r < N; ++r) {
            if (r == p)
                continue;
            double* const row = A + r * N;
            const double factor = row[ip];
            row[ip] = row[last];
            if (factor != 0.0) {
                for (std::size_t i = 0; i < unused; ++i)
                    row[i] -= pivot[i] * factor;
                for (std::size_t c = 0; c < M; ++c)
                    B[r * M + c] -= B[p * M + c] * factor;
            }
            if (!used[r])
                offerRow(r);
        }
    }
    return true;
}

MatchVectorArray InverseVectors(const MatchVectorArray& vectors)
{
    MatchVectorArray inverse;
    inverse.Reset(vectors.Count());
    for (int32_t i = 0; i < vectors.Count(); ++i) {
        inverse[i].spot0 = vectors[i].spot1;
        inverse[i].spot1 = vectors[i].spot0;
    }
    return inverse;
}

int MaxNodeVectors(int meshMinSpots)
{
    return std::max(2 * std::max(meshMinSpots, 1), 64);
}

bool ComputeTransformMesh(const DetectionParameters& parameters, const Image16& sourceImage, int32_t dx,
                          int32_t dy, const MatchVectorArray& vectors, TransformMesh& mesh, bool inverse)
{
    const DetectionParameters p = SanitizeMatchingParameters(parameters);
    mesh.Clear();
    const int L = p.MeshLogGridSize;
    if (L < kMinMeshLogGridSize || L > kMaxMeshLogGridSize)
        return false;
    const int32_t width = sourceImage.width, height = sourceImage.height;
    if (width <= 0 || height <= 0)
        return true;

    const double e = inverse ? 1.0 / static_cast<double>(p.ScalingFactor) : static_cast<double>(p.ScalingFactor);
    // The forward mesh maps q to e q - d; its inverse maps q to (q + d) / s,
    // so the inverse mesh's shift (the caller passes -d) is scaled by its e
    // too. Taking it unscaled made forward-then-inverse miss by d (1 - 1/s).
    const double shiftX = inverse ? e * dx : dx;
    const double shiftY = inverse ? e * dy : dy;
    const double edge = static_cast<double>(1 << L);
    const int32_t rows = ((height - 1) >> L) + 2;
    const int32_t columns = ((width - 1) >> L) + 2;
    mesh.Allocate(rows, columns, columns);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            MeshNode& node = mesh.At(r, c);
            node.gridX = c * edge;
            node.gridY = r * edge;
        }

    const std::vector<MeshVector> usable = UsableVectors(vectors);
    const auto minSpots = static_cast<std::size_t>(p.MeshMinSpots);
    if (usable.size() < minSpots) {
        for (MeshNode& node : mesh.nodes) {
            node.mappedX = e * node.gridX - shiftX;
            node.mappedY = e * node.gridY - shiftY;
        }
        return true;
    }

    const VectorCells cells(usable, rows - 1, columns - 1, edge);
    const int32_t rings = std::max(rows, columns);
    const auto limit = static_cast<std::size_t>(MaxNodeVectors(p.MeshMinSpots));
    ParallelFor(rows, [&](int r) {
        NodeFit fit;
        for (int32_t c = 0; c < columns; ++c) {
            MeshNode& node = mesh.At(r, c);
            for (int32_t k = 1; k < rings; ++k) {
                cells.Collect(r - k, r + k - 1, c - k, c + k - 1, fit.collected);
                if (fit.collected.size() >= minSpots)
                    break;
            }
            if (fit.collected.size() > limit)
                KeepNearest(usable, node.gridX, node.gridY, limit, fit);
            double displacementX = -shiftX, displacementY = -shiftY;
            NodeDisplacement(usable, node.gridX, node.gridY, e, fit, displacementX, displacementY);
            node.mappedX = e * node.gridX + displacementX;
            node.mappedY = e * node.gridY + displacementY;
        }
    });
    return true;
}

bool WarpImageThroughMesh(const Image16& source, const Image16& sizeImage, const TransformMesh& mesh, Image16& out)
{
    const int32_t height = std::max(sizeImage.height, 0), width = std::max(sizeImage.width, 0);
    if (!out.Create(height, width, width))
        return false;
    if (out.IsEmpty())
        return true;
    out.Fill(kWarpFill);
    const int k = mesh.CellShift();
    if (k < 0 || source.IsEmpty())
        return true;
    const int32_t g = 1 << k;
    const int F = k + 4;
    const int64_t half = k > 0 ? int64_t{1} << (k - 1) : 0;
    const auto sourceWidth = static_cast<uint64_t>(source.width);
    const auto sourceHeight = static_cast<uint64_t>(source.height);

    ParallelFor(height, [&](int y) {
        const int32_t i = y >> k;
        if (i + 1 >= mesh.rows)
            return;
        const double t = static_cast<double>(y - i * g) / g;
        uint16_t* row = out.RowAt(y);
        const auto lerp = [&](int32_t column, double& mx, double& my) {
            const MeshNode& top = mesh.At(i, column);
            const MeshNode& bottom = mesh.At(i + 1, column);
            mx = top.mappedX + t * (bottom.mappedX - top.mappedX);
            my = top.mappedY + t * (bottom.mappedY - top.mappedY);
        };
        for (int32_t runStart = 0; runStart < width; runStart += g) {
            const int32_t j = runStart >> k;
            if (j + 1 >= mesh.columns)
                break;
            double sx = 0.0, sy = 0.0, ex = 0.0, ey = 0.0;
            lerp(j, sx, sy);
            lerp(j + 1, ex, ey);
            int64_t X = 0, Y = 0, endX = 0, endY = 0;
            if (!FixedPoint(sx, F, X) || !FixedPoint(sy, F, Y) || !FixedPoint(ex, F, endX) ||
                !FixedPoint(ey, F, endY))
                continue;
            const int64_t stepX = (endX - X + half) >> k;
            const int64_t stepY = (endY - Y + half) >> k;
            const int32_t runEnd = std::min(width, runStart + g);
            for (int32_t x = runStart; x < runEnd; ++x) {
                const auto px = static_cast<uint64_t>(X >> F);
                const auto py = static_cast<uint64_t>(Y >> F);
                if (px < sourceWidth && py < sourceHeight)
                    row[x] = *source.PixelAt(static_cast<int>(py), static_cast<int>(px));
                X += stepX;
                Y += stepY;
            }
        }
    });
    return true;
}
