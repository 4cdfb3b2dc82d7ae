#include "analysis/ScaleCandidates.h"

#include "analysis/DiscFilters.h"
#include "analysis/PixelView.h"
#include "analysis/ScalePath.h"

#include <cstring>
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

// A plateau while it grows: sums in double (a large flat top would lose
// whole pixels in a float), union-find parent.
struct Plateau {
    double sumX = 0.0;
    double sumY = 0.0;
    int64_t count = 0;
    int32_t parent = kNoCandidate;
    uint16_t value = 0;
    bool strict = true;
};

class Plateaus {
public:
    int32_t Create(int x, int y, uint16_t value)
    {
        items_.push_back({static_cast<double>(x), static_cast<double>(y), 1, kNoCandidate, value, true});
        return static_cast<int32_t>(items_.size() - 1);
    }
    Plateau& operator[](int32_t i) { return items_[static_cast<std::size_t>(i)]; }
    const std::vector<Plateau>& Items() const { return items_; }

    int32_t Root(int32_t i)
    {
        while (items_[static_cast<std::size_t>(i)].parent != kNoCandidate)
            i = items_[static_cast<std::size_t>(i)].parent;
        return i;
    }

    // The second's root goes under the first's root, which takes its sums
    // and its non-strictness; both paths then point at the surviving root.
    int32_t Unite(int32_t first, int32_t second)
    {
        if (first == kNoCandidate)
            return second;
        if (second == kNoCandidate)
            return first;
        const int32_t a = Root(first);
        const int32_t b = Root(second);
        if (a == b)
            return a;
        Plateau& root = (*this)[a];
        Plateau& gone = (*this)[b];
        gone.parent = a;
        root.sumX += gone.sumX;
        root.sumY += gone.sumY;
        root.count += gone.count;
        root.strict = root.strict && gone.strict;
        for (int32_t i : {first, second}) {
            while (i != a) {
                const int32_t next = (*this)[i].parent;
                (*this)[i].parent = a;
                i = next;
            }
        }
        return a;
    }

private:
    std::vector<Plateau> items_;
};

bool SamePlace(const ScaleCandidate& a, const ScaleCandidate& b)
{
    return Distance2(a, b) <= kSamePlace2;
}

uint64_t LoadMarks8(const uint8_t* marks)
{
    uint64_t word = 0;
    std::memcpy(&word, marks, sizeof word);
    return word;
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
    const int rows = eroded.height;
    const int columns = eroded.width;
    if (eroded.IsEmpty() || rows < 3 || columns < 3 || scale < 0 || mask.height < rows + 2 * scale ||
        mask.width < columns + 2 * scale)
        return;
    Plateaus plateaus;
    // The plateau of each pixel of the row above and of this row; that is all
    // the growing looks back at. Marks are sparse: only the columns a row
    // wrote are reset for the row after next.
    std::vector<int32_t> above(static_cast<std::size_t>(columns), kNoCandidate);
    std::vector<int32_t> here(static_cast<std::size_t>(columns), kNoCandidate);
    std::vector<int32_t> aboveWritten, hereWritten;
    for (int row = 1; row < rows - 1; ++row) {
        for (const int32_t column : hereWritten)
            here[static_cast<std::size_t>(column)] = kNoCandidate;
        hereWritten.clear();
        const uint16_t* pixels = eroded.RowAt(row);
        const uint16_t* pixelsUp = eroded.RowAt(row - 1);
        const uint16_t* pixelsDown = eroded.RowAt(row + 1);
        uint8_t* marks = mask.RowAt(row + scale) + scale;
        const uint8_t* marksUp = mask.RowAt(row + scale - 1) + scale;
        const uint8_t* marksDown = mask.RowAt(row + scale + 1) + scale;
        int32_t current = kNoCandidate;
        // A plateau of the row above already joined to the current one: on
        // a wide plateau the same one stands above three pixels in a row,
        // and joining it again would change nothing.
        int32_t joined = kNoCandidate;
        for (int column = 1; column < columns - 1; ++column) {
            if (marks[column] == 0) {
                current = kNoCandidate;
                joined = kNoCandidate;
                // Unmarked runs are skipped eight marks at a time.
                while (column + 8 < columns - 1 && LoadMarks8(marks + column + 1) == 0)
                    column += 8;
                continue;
            }
            const uint16_t v = pixels[column];
            if (v > ceiling) {
                marks[column] = 0;
                current = kNoCandidate;
                joined = kNoCandidate;
                continue;
            }
            for (int dc = -1; dc <= 1; ++dc) {
                const int32_t a = above[static_cast<std::size_t>(column + dc)];
                if (a != kNoCandidate && a != current && a != joined) {
                    current = plateaus.Unite(a, current);
                    joined = a;
                }
            }
            const int x = column + scale;
            const int y = row + scale;
            if (current != kNoCandidate) {
                current = plateaus.Root(current);
                Plateau& p = plateaus[current];
                p.sumX += x;
                p.sumY += y;
                ++p.count;
            } else {
                current = plateaus.Create(x, y, v);
            }
            here[static_cast<std::size_t>(column)] = current;
            hereWritten.push_back(column);
            Plateau& p = plateaus[current];
            // A flat top that runs into a pixel of its value that is no
            // maximum is the shoulder of something higher.
            if (p.strict && ((pixelsUp[column] == v && marksUp[column] == 0) ||
                             (pixelsDown[column] == v && marksDown[column] == 0) ||
                             (pixels[column - 1] == v && marks[column - 1] == 0) ||
                             (pixels[column + 1] == v && marks[column + 1] == 0)))
                p.strict = false;
        }
        std::swap(above, here);
        std::swap(aboveWritten, hereWritten);
    }
    for (const Plateau& p : plateaus.Items()) {
        if (p.parent != kNoCandidate || !p.strict)
            continue;
        ScaleCandidate c;
        c.x = static_cast<float>(p.sumX / static_cast<double>(p.count));
        c.y = static_cast<float>(p.sumY / static_cast<double>(p.count));
        c.count = static_cast<int32_t>(std::min<int64_t>(p.count, INT32_MAX));
        c.scale = static_cast<uint16_t>(scale);
        c.value = p.value;
        candidates.push_back(c);
    }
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

void FindScaleParents(ScaleCandidateList& candidates, const CandidateGrid& grid)
{
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].absorbed)
            continue;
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

void ChooseByPaths(ScaleCandidateList& candidates)
{
    std::vector<ScalePath> paths;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].absorbed || candidates[i].parent != kNoCandidate)
            continue;
        CollectPaths(candidates, static_cast<int32_t>(i), paths);
        if (paths.empty())
            continue;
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

void ChooseScaleCandidates(ScaleCandidateList& candidates, int width, int height)
{
    CandidateGrid grid;
    BuildCandidateGrid(grid, candidates, width, height);
    for (ScaleCandidate& c : candidates)
        c.chosen = false;
    MergeSameScaleCandidates(candidates, grid);
    FindScaleParents(candidates, grid);
    ComputePersistence(candidates);
    ChooseByPaths(candidates);
    SuppressCoveredCandidates(candidates, grid);
}
