#pragma once

#include "analysis/DerivedDetectionParameters.h"
#include "analysis/SpotDetection.h"

#include "core/base/Image16.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Scale-space spot candidates: the scale-space detector follows spot tops
// through the source eroded by discs of growing radius (the scale, 0 to 30).
// The flat local maxima of each eroded image are the candidates of that
// scale; candidates are linked from fine to coarse scales into trees (each
// to the nearest coarser candidate that lies within its scale difference +
// 2 pixels), every leaf-to-root path is scored for how steadily the top stays
// in place across scales, and the finest candidate of each well-scored path
// is chosen. Positions are source pixels (x the column, y the row).

inline constexpr int kScaleCount = 31;  // scales 0..30
inline constexpr int kNoCandidate = -1;

// One local-maximum plateau at one scale. Links are indices into the
// candidate list.
struct ScaleCandidate {
    float x = 0.0f;              // mean column and row of the plateau
    float y = 0.0f;
    int32_t count = 0;           // plateau pixels
    uint16_t scale = 0;          // disc radius of the erosion it was found in
    uint16_t value = 0;          // eroded value of its first pixel
    uint16_t linkScore = 0;      // 2: parent within squared distance 5; 1: grandparent; else 0
    uint16_t persistence = 0;    // link score + the largest persistence among its children
    float score = 0.0f;          // path score, when chosen
    float weight = 1.0f;         // share of its parent's children's persistence
    bool absorbed = false;       // merged into another candidate of its scale
    bool chosen = false;
    int32_t parent = kNoCandidate;
    int32_t firstChild = kNoCandidate;  // children in the order they chose the parent
    int32_t lastChild = kNoCandidate;
    int32_t nextSibling = kNoCandidate;
    int32_t childCount = 0;
};

// Candidates ordered by scale, then by the scan order of their first pixel.
using ScaleCandidateList = std::vector<ScaleCandidate>;

// Squared distance of two candidates' positions.
inline float Distance2(const ScaleCandidate& a, const ScaleCandidate& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// A coarse grid of 16-pixel cells over points, for neighbour queries: each
// cell lists, newest first, the points whose position (truncated, clamped to
// 0..width and 0..height) falls into it. A query visits the cells covering
// point +- radius row by row and offers each point whose squared distance
// from the query point, each coordinate difference truncated toward zero, is
// at most radius^2. Positions are read when queried, so points that moved
// after the build are tested where they are now but found in their old
// cells.
//
// Points may also be sorted into layers (the candidates' scales): a query of
// one layer offers the points of that layer that the whole query would
// offer, in the same order, without walking past the others.
class CandidateGrid {
public:
    static constexpr int kShift = 4;

    // `position(i)` gives point i's x and y as floats (a std::pair-like
    // {x, y}); `include(i)` says whether it enters the grid.
    template <class Position, class Include>
    void Build(int count, int width, int height, Position&& position, Include&& include)
    {
        Build(count, width, height, position, include, 0, [](int) { return 0; });
    }

    // The same, with each point also in layer layerOf(i) of `layers` (a
    // point whose layer lies outside [0, layers) is in none).
    template <class Position, class Include, class LayerOf>
    void Build(int count, int width, int height, Position&& position, Include&& include, int layers,
               LayerOf&& layerOf)
    {
        width_ = std::max(width, 0);
        height_ = std::max(height, 0);
        columns_ = (width_ >> kShift) + 1;
        rows_ = (height_ >> kShift) + 1;
        layers_ = std::max(layers, 0);
        const std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
        heads_.assign(cells, kNoCandidate);
        next_.assign(static_cast<std::size_t>(std::max(count, 0)), kNoCandidate);
        layerHeads_.assign(cells * static_cast<std::size_t>(layers_), kNoCandidate);
        layerNext_.assign(layers_ > 0 ? next_.size() : 0, kNoCandidate);
        for (int i = 0; i < count; ++i) {
            if (!include(i))
                continue;
            const auto [x, y] = position(i);
            const std::size_t cell = CellIndex(Clamp(x, width_) >> kShift, Clamp(y, height_) >> kShift);
            int32_t& head = heads_[cell];
            next_[static_cast<std::size_t>(i)] = head;
            head = i;
            const int layer = layers_ > 0 ? layerOf(i) : -1;
            if (layer >= 0 && layer < layers_) {
                int32_t& layerHead = layerHeads_[static_cast<std::size_t>(layer) * cells + cell];
                layerNext_[static_cast<std::size_t>(i)] = layerHead;
                layerHead = i;
            }
        }
    }

    int Layers() const { return layers_; }

    // Calls visit(i) for each point within `radius` of (x, y); stops when it
    // returns false.
    template <class Position, class Visit>
    void Query(float x, float y, int radius, Position&& position, Visit&& visit) const
    {
        Walk(heads_.data(), next_.data(), x, y, radius, position, visit);
    }

    // Query over the points of one layer only.
    template <class Position, class Visit>
    void QueryLayer(int layer, float x, float y, int radius, Position&& position, Visit&& visit) const
    {
        if (layer < 0 || layer >= layers_)
            return;
        const std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
        Walk(layerHeads_.data() + static_cast<std::size_t>(layer) * cells, layerNext_.data(), x, y, radius, position,
             visit);
    }

private:
    template <class Position, class Visit>
    void Walk(const int32_t* heads, const int32_t* next, float x, float y, int radius, Position&& position,
              Visit&& visit) const
    {
        if (heads_.empty() || radius < 0)
            return;
        const int px = Clamp(x, width_);
        const int py = Clamp(y, height_);
        const int c0 = std::clamp((px - radius) >> kShift, 0, columns_ - 1);
        const int c1 = std::clamp((px + radius) >> kShift, 0, columns_ - 1);
        const int r0 = std::clamp((py - radius) >> kShift, 0, rows_ - 1);
        const int r1 = std::clamp((py + radius) >> kShift, 0, rows_ - 1);
        const int64_t limit = static_cast<int64_t>(radius) * radius;
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                for (int32_t i = heads[CellIndex(c, r)]; i != kNoCandidate; i = next[static_cast<std::size_t>(i)]) {
                    const auto [ex, ey] = position(i);
                    const int64_t dx = Truncated(ex - x);
                    const int64_t dy = Truncated(ey - y);
                    if (dx * dx + dy * dy <= limit && !visit(i))
                        return;
                }
            }
        }
    }

    // Truncated toward zero and clamped to 0..limit (positions far outside
    // the image, even infinite ones, land in the edge cells).
    static int Clamp(float v, int limit)
    {
        if (!(v > 0.0f))
            return 0;
        return v >= static_cast<float>(limit) ? limit : static_cast<int>(v);
    }
    static int64_t Truncated(float v)
    {
        if (std::isnan(v))
            return INT32_MAX;
        return static_cast<int64_t>(std::clamp(v, -2e9f, 2e9f));
    }
    std::size_t CellIndex(int column, int row) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
    }

    int width_ = 0;
    int height_ = 0;
    int columns_ = 0;
    int rows_ = 0;
    int layers_ = 0;
    std::vector<int32_t> heads_;
    std::vector<int32_t> next_;
    std::vector<int32_t> layerHeads_;  // layer-major, then cells as heads_
    std::vector<int32_t> layerNext_;
};

// The grid over the candidates that are not absorbed, layered by scale.
void BuildCandidateGrid(CandidateGrid& grid, const ScaleCandidateList& candidates, int width, int height);
// Query over candidates at their current positions.
template <class Visit>
void QueryCandidates(const CandidateGrid& grid, const ScaleCandidateList& candidates, float x, float y, int radius,
                     Visit&& visit)
{
    grid.Query(
        x, y, radius,
        [&](int i) {
            const ScaleCandidate& c = candidates[static_cast<std::size_t>(i)];
            return std::pair<float, float>(c.x, c.y);
        },
        visit);
}

// The same over the candidates of one scale, in the same order; on a grid
// without layers, the whole query.
template <class Visit>
void QueryCandidatesOfScale(const CandidateGrid& grid, const ScaleCandidateList& candidates, int scale, float x,
                            float y, int radius, Visit&& visit)
{
    const auto position = [&](int i) {
        const ScaleCandidate& c = candidates[static_cast<std::size_t>(i)];
        return std::pair<float, float>(c.x, c.y);
    };
    if (grid.Layers() == 0)
        grid.Query(x, y, radius, position, visit);
    else
        grid.QueryLayer(scale, x, y, radius, position, visit);
}

// For every pixel of the eroded image at least `radius` from its edges,
// writes into `mask` (source size) at (row + scale, column + scale) 1 when
// it equals the maximum of its disc (ties count: every pixel of a flat top
// is marked), else 0. A mask smaller than the eroded image + 2 scale is left
// alone. False when cancelled.
[[nodiscard]] bool MarkLocalMaximaMask(const Image16& eroded, Image8& mask, int radius, int scale);

// Reallocates the mask to the image's size and marks (1) the pixels at least
// `radius` from the edges that equal the minimum of their disc; the others
// are 0. False when cancelled.
[[nodiscard]] bool MarkLocalMinimaMask(const Image16& image, Image8& mask, int radius);

// Plateaus whose value lies above the ceiling are not taken.
inline constexpr uint16_t kNoCeiling = 65535;

// Appends the candidates of one scale. Eroded rows and columns 1 .. size - 2
// are scanned at source position (row + scale, column + scale); pixels marked
// in the mask whose eroded value is at most `ceiling` grow 8-connected
// plateaus (a marked pixel above the ceiling is cleared in the mask). A
// plateau that runs into a direct neighbour of its own value that is not
// marked is no strict maximum and is dropped; the others become candidates
// at the mean of their pixels with the value of their first pixel.
//
// Why a ceiling at all: a ceiling at the crater centre limit (CrtrMinLmt)
// keeps only the faint tops and the flanks of eroded bright spots, so every
// spot brighter than that limit would lose its fine scales and be found, if
// at all, at a coarse scale with a coarse radius; the detector therefore
// passes kNoCeiling.
void ExtractScaleCandidates(const Image16& eroded, Image8& mask, ScaleCandidateList& candidates, int scale,
                            uint16_t ceiling = kNoCeiling);

// Parent choice: `offered` must be coarser than the candidate and within
// squared distance (scale difference + 2)^2 of it; then it wins over no
// best, over a coarser best, and over a best of its own scale that is not
// nearer; a finer best stays.
bool IsBetterParent(const ScaleCandidate& candidate, const ScaleCandidate& offered, const ScaleCandidate* best);

// The steps of the choice, in order (ChooseScaleCandidates runs them all).

// Candidates of the same scale (3 or more) within 3 pixels of a candidate
// are merged into it: mean position, summed count, mean value; they become
// absorbed.
void MergeSameScaleCandidates(ScaleCandidateList& candidates, const CandidateGrid& grid);
// Each candidate's parent (the best within 20 pixels) and the parents'
// children lists.
void FindScaleParents(ScaleCandidateList& candidates, const CandidateGrid& grid);
// Link scores, persistence and the weights of children.
void ComputePersistence(ScaleCandidateList& candidates);
// Scores the paths of every tree and chooses the leaf candidates of those
// that score at least kChooseScore.
inline constexpr float kChooseScore = 6.0f;
void ChooseByPaths(ScaleCandidateList& candidates);
// Unchooses a chosen candidate when a chosen one of less than half its scale
// and a higher score lies within its scale (+1, +2, +3 pixels when that
// score exceeds 1.5, 2 or 3 times its own).
void SuppressCoveredCandidates(ScaleCandidateList& candidates, const CandidateGrid& grid);

// The whole choice over the candidates of all scales of a source of the
// size; leaves the chosen candidates marked. With a clock, each step is
// marked on it ("choice grid", "choice merging", "choice parents", "choice
// persistence", "choice paths", "choice suppression").
void ChooseScaleCandidates(ScaleCandidateList& candidates, int width, int height,
                           DetectionStepClock* clock = nullptr);
