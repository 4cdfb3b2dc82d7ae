#include "analysis/ScaleCandidates.h"

#include "analysis/DiscFilters.h"
#include "analysis/PixelView.h"
#include "analysis/PlateauRuns.h"
#include "analysis/ScalePath.h"
#include "analysis/WorkerPool.h"

#include <utility>

namespace {

// Same-scale candidates this close are one top that erosion split.
constexpr int kMergeRadius = 3;
// Finer scales keep their candidates apart: their tops are still sharp.
constexpr int kSmallestMergedScale = 3;
// Parents are searched this far; (scale difference + 2)^2 limits them further.
constexpr int kParentSearchRadius = 20;
// A top has stayed in place when it moved at most this squared distance.
constexpr float kSamePlace2 = 5.0f;
// A parent or grandparent more scales away than this breaks the chain.
constexpr int kLinkScales = 2;

bool SamePlace(const ScaleCandidate& a, const ScaleCandidate& b)
{
    return Distance2(a, b) <= kSamePlace2;
}

float Truncated(float v)
{
    return std::trunc(v);
}

}  // namespace

void BuildCandidateGrid(CandidateGrid& grid, const ScaleCandidateList& candidates, int width, int height)
{
    grid.Build(
        static_cast<int>(candidates.size()), width, height,
        [&](int i) {
            const ScaleCandidate& c = candidates[static_cast<std::size_t>(i)];
            return std::pair<float, float>(c.x, c.y);
        },
        [&](int i) { return !candidates[static_cast<std::size_t>(i)].absorbed; }, kScaleCount,
        [&](int i) { return static_cast<int>(candidates[static_cast<std::size_t>(i)].scale); });
}

bool MarkLocalMaximaMask(const Image16& eroded, Image8& mask, int radius, int scale)
{
    const int rows = eroded.height - 2 * radius;
    const int columns = eroded.width - 2 * radius;
    if (eroded.IsEmpty() || radius < 0 || scale < 0 || rows <= 0 || columns <= 0 ||
        mask.height < eroded.height + 2 * scale || mask.width < eroded.width + 2 * scale)
        return true;
    // Marked stripe by stripe: no image of the maxima.
    const PixelView<uint8_t> marks{mask.RowAt(radius + scale) + radius + scale, rows, columns, mask.stride};
    return MarkDiscMaximaRows(ViewOf(eroded), radius, marks);
}

bool MarkLocalMinimaMask(const Image16& image, Image8& mask, int radius)
{
    if (!mask.Reallocate(image.height, image.width, 0) || mask.IsEmpty())
        return true;
    mask.Fill(0);
    const int rows = image.height - 2 * radius;
    const int columns = image.width - 2 * radius;
    if (image.IsEmpty() || radius < 0 || rows <= 0 || columns <= 0)
        return true;
    Image16 minima(rows, columns);
    if (minima.IsEmpty())
        return true;
    if (!DiscMinimumRows(ViewOf(image), radius, MutableViewOf(minima)))
        return false;
    for (int i = 0; i < rows; ++i) {
        const uint16_t* bottom = minima.RowAt(i);
        const uint16_t* pixels = image.RowAt(i + radius) + radius;
        uint8_t* marks = mask.RowAt(i + radius) + radius;
        for (int j = 0; j < columns; ++j)
            marks[j] = pixels[j] == bottom[j] ? 1 : 0;
    }
    return true;
}

void ExtractScaleCandidates(const Image16& eroded, Image8& mask, ScaleCandidateList& candidates, int scale,
                            uint16_t ceiling)
{
    PlateauRuns runs;
    runs.Find(eroded, mask, scale, ceiling);
    runs.Grow(candidates);
}

bool IsBetterParent(const ScaleCandidate& candidate, const ScaleCandidate& offered, const ScaleCandidate* best)
{
    if (offered.scale <= candidate.scale)
        return false;
    const float reach = static_cast<float>(offered.scale - candidate.scale + 2);
    const float d2 = Distance2(candidate, offered);
    if (d2 > reach * reach)
        return false;
    if (best == nullptr || best->scale > offered.scale)
        return true;
    if (best->scale < offered.scale)
        return false;
    return d2 < Distance2(candidate, *best);
}

void MergeSameScaleCandidates(ScaleCandidateList& candidates, const CandidateGrid& grid)
{
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].absorbed || candidates[i].scale < kSmallestMergedScale)
            continue;
        const float x = Truncated(candidates[i].x);
        const float y = Truncated(candidates[i].y);
        QueryCandidatesOfScale(grid, candidates, candidates[i].scale, x, y, kMergeRadius, [&](int k) {
            ScaleCandidate& c = candidates[i];
            ScaleCandidate& o = candidates[static_cast<std::size_t>(k)];
            if (static_cast<std::size_t>(k) == i || o.absorbed || o.scale != c.scale)
                return true;
            c.x = (c.x + o.x) * 0.5f;
            c.y = (c.y + o.y) * 0.5f;
            c.count = static_cast<int32_t>(std::min<int64_t>(int64_t(c.count) + o.count, INT32_MAX));
            c.value = static_cast<uint16_t>((c.value + o.value) >> 1);
            o.absorbed = true;
            return true;
        });
    }
}

namespace {

// The best parent of candidate i (kNoCandidate for none). Reads positions,
// scales and absorbed marks only, which the search does not change, so the
// candidates can be searched in any order and at the same time.
int32_t BestScaleParent(const ScaleCandidateList& candidates, const CandidateGrid& grid, std::size_t i)
{
    const ScaleCandidate& c = candidates[i];
    int32_t best = kNoCandidate;
    const auto offer = [&](int k) {
        const ScaleCandidate& o = candidates[static_cast<std::size_t>(k)];
        if (!o.absorbed &&
            IsBetterParent(c, o, best == kNoCandidate ? nullptr : &candidates[static_cast<std::size_t>(best)]))
            best = k;
        return true;
    };
    if (grid.Layers() == 0) {
        QueryCandidates(grid, candidates, Truncated(c.x), Truncated(c.y), kParentSearchRadius, offer);
    } else {
        // The finest coarser scale that offers a parent holds the best
        // one: scales are searched upward and the first that offers one
        // ends the search. Within a scale the layer query offers in the
        // order of the whole query, so ties of distance fall as there.
        for (int scale = c.scale + 1; scale < grid.Layers() && best == kNoCandidate; ++scale)
            QueryCandidatesOfScale(grid, candidates, scale, Truncated(c.x), Truncated(c.y), kParentSearchRadius,
                                   offer);
    }
    return best;
}

// Candidates searched by one task of the parent search.
constexpr std::size_t kParentSearchBlock = 4096;

}  // namespace

void FindScaleParents(ScaleCandidateList& candidates, const CandidateGrid& grid)
{
    // The searches run on the worker threads; the children lists are then
    // built in list order, as one search after the other would build them.
    std::vector<int32_t> parents(candidates.size(), kNoCandidate);
    const auto blocks = static_cast<int>((candidates.size() + kParentSearchBlock - 1) / kParentSearchBlock);
    ParallelFor(blocks, [&](int block) {
        const std::size_t first = static_cast<std::size_t>(block) * kParentSearchBlock;
        const std::size_t end = std::min(candidates.size(), first + kParentSearchBlock);
        for (std::size_t i = first; i < end; ++i)
            if (!candidates[i].absorbed)
                parents[i] = BestScaleParent(candidates, grid, i);
    });
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].absorbed)
            continue;
        const int32_t best = parents[i];
        candidates[i].parent = best;
        if (best == kNoCandidate)
            continue;
        ScaleCandidate& p = candidates[static_cast<std::size_t>(best)];
        const auto self = static_cast<int32_t>(i);
        if (p.lastChild == kNoCandidate)
            p.firstChild = self;
        else
            candidates[static_cast<std::size_t>(p.lastChild)].nextSibling = self;
        p.lastChild = self;
        ++p.childCount;
    }
}

void ComputePersistence(ScaleCandidateList& candidates)
{
    // Children are finer, so they come first in the list: their persistence
    // is known when their parent's is computed.
    for (ScaleCandidate& c : candidates) {
        c.linkScore = 0;
        c.persistence = 0;
        if (c.absorbed || c.parent == kNoCandidate)
            continue;
        const ScaleCandidate& p = candidates[static_cast<std::size_t>(c.parent)];
        if (p.scale - c.scale > kLinkScales)
            continue;
        if (SamePlace(c, p)) {
            c.linkScore = 2;
        } else if (p.parent != kNoCandidate) {
            const ScaleCandidate& g = candidates[static_cast<std::size_t>(p.parent)];
            if (g.scale - c.scale > kLinkScales)
                continue;  // the chain breaks here: no persistence
            c.linkScore = SamePlace(c, g) ? 1 : 0;
        }
        uint16_t longest = 0;
        for (int32_t k = c.firstChild; k != kNoCandidate; k = candidates[static_cast<std::size_t>(k)].nextSibling)
            longest = std::max(longest, candidates[static_cast<std::size_t>(k)].persistence);
        c.persistence = static_cast<uint16_t>(c.linkScore + longest);
    }
    for (ScaleCandidate& c : candidates) {
        if (c.absorbed || c.childCount < 2)
            continue;
        int sum = 0;
        for (int32_t k = c.firstChild; k != kNoCandidate; k = candidates[static_cast<std::size_t>(k)].nextSibling)
            sum += candidates[static_cast<std::size_t>(k)].persistence;
        for (int32_t k = c.firstChild; k != kNoCandidate; k = candidates[static_cast<std::size_t>(k)].nextSibling) {
            ScaleCandidate& child = candidates[static_cast<std::size_t>(k)];
            child.weight = sum == 0 ? 1.0f / static_cast<float>(c.childCount)
                                    : static_cast<float>(child.persistence) / static_cast<float>(sum);
        }
    }
}

namespace {

// Scores the paths of the tree under `root` and chooses; touches only the
// candidates of that tree.
void ChooseInTree(ScaleCandidateList& candidates, int32_t root, std::vector<ScalePath>& paths)
{
    CollectPaths(candidates, root, paths);
    if (paths.empty())
        return;
    ScalePath* current = &paths.front();
    for (std::size_t k = 1; k < paths.size(); ++k) {
        CompareScalePaths(candidates, *current, paths[k]);
        if (paths[k].valid)
            current = &paths[k];
    }
    for (const ScalePath& path : paths) {
        if (!path.valid)
            continue;
        const float score = path.Score(candidates, path.leafScale);
        const int32_t leaf = path.candidate[static_cast<std::size_t>(path.leafScale)];
        if (score >= kChooseScore && leaf != kNoCandidate) {
            candidates[static_cast<std::size_t>(leaf)].chosen = true;
            candidates[static_cast<std::size_t>(leaf)].score = score;
        }
    }
}

// Trees scored by one task of the choice.
constexpr std::size_t kTreeBlock = 1024;

}  // namespace

void ChooseByPaths(ScaleCandidateList& candidates)
{
    // Trees share no candidate and their paths read nothing that choosing
    // writes, so they are scored on the worker threads, each tree's paths
    // in their order.
    std::vector<int32_t> roots;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (!candidates[i].absorbed && candidates[i].parent == kNoCandidate)
            roots.push_back(static_cast<int32_t>(i));
    const auto blocks = static_cast<int>((roots.size() + kTreeBlock - 1) / kTreeBlock);
    ParallelFor(blocks, [&](int block) {
        std::vector<ScalePath> paths;
        const std::size_t first = static_cast<std::size_t>(block) * kTreeBlock;
        const std::size_t end = std::min(roots.size(), first + kTreeBlock);
        for (std::size_t r = first; r < end; ++r)
            ChooseInTree(candidates, roots[r], paths);
    });
}

void SuppressCoveredCandidates(ScaleCandidateList& candidates, const CandidateGrid& grid)
{
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].chosen)
            continue;
        const ScaleCandidate& c = candidates[i];
        const float s = c.scale;
        QueryCandidates(grid, candidates, Truncated(c.x), Truncated(c.y), c.scale + 3, [&](int k) {
            const ScaleCandidate& o = candidates[static_cast<std::size_t>(k)];
            if (static_cast<std::size_t>(k) == i || !o.chosen || 2 * o.scale >= c.scale || o.score <= c.score)
                return true;
            const float d = std::sqrt(Distance2(c, o));
            const bool covered = d <= s || (d <= s + 1.0f && 1.5f * c.score < o.score) ||
                                 (d <= s + 2.0f && 2.0f * c.score < o.score) ||
                                 (d <= s + 3.0f && 3.0f * c.score < o.score);
            if (covered)
                candidates[i].chosen = false;
            return !covered;
        });
    }
}

void ChooseScaleCandidates(ScaleCandidateList& candidates, int width, int height, DetectionStepClock* clock)
{
    const auto mark = [&](const char* step) {
        if (clock != nullptr)
            clock->Mark(step);
    };
    CandidateGrid grid;
    BuildCandidateGrid(grid, candidates, width, height);
    for (ScaleCandidate& c : candidates)
        c.chosen = false;
    mark("choice grid");
    MergeSameScaleCandidates(candidates, grid);
    mark("choice merging");
    FindScaleParents(candidates, grid);
    mark("choice parents");
    ComputePersistence(candidates);
    mark("choice persistence");
    ChooseByPaths(candidates);
    mark("choice paths");
    SuppressCoveredCandidates(candidates, grid);
    mark("choice suppression");
}
