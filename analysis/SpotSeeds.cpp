#include "analysis/SpotSeeds.h"

#include "analysis/Stripes.h"
#include "analysis/WorkerPool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first column in [from, end) whose cell has (cell & mask) == want and,
// with `nonZero`, is not 0; end when there is none. Seeds and spot cells
// are few among the cells: four cells at a time go through one test.
int NextCell(const uint32_t* cells, int from, int end, uint32_t mask, uint32_t want, bool nonZero)
{
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(static_cast<int>(mask));
    const __m128i w = _mm_set1_epi32(static_cast<int>(want));
    const __m128i zero = _mm_setzero_si128();
    for (; from + 4 <= end; from += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + from));
        __m128i hits = _mm_cmpeq_epi32(_mm_and_si128(c, m), w);
        if (nonZero)
            hits = _mm_andnot_si128(_mm_cmpeq_epi32(c, zero), hits);
        const int found = _mm_movemask_ps(_mm_castsi128_ps(hits));
        if (found != 0)
            return from + std::countr_zero(static_cast<unsigned>(found));
    }
#endif
    for (; from < end; ++from)
        if ((cells[from] & mask) == want && (!nonZero || cells[from] != 0))
            return from;
    return end;
}

// The first column in [from, end) whose cell refers to a spot, else end.
int NextSpotCell(const uint32_t* cells, int from, int end)
{
    return NextCell(cells, from, end, 1u, 0u, true);
}

// The first column in [from, end) whose flag word carries `bit`, else end.
int NextFlagCell(const uint32_t* cells, int from, int end, uint32_t bit)
{
    if (std::has_single_bit(bit) && bit != 1u)
        return NextCell(cells, from, end, 1u | bit, 1u | bit, false);
    while (from < end && !HasFlag(cells[from], bit))
        ++from;
    return from;
}

// Calls visit(stripe, firstRow, endRow) for stripes of rows covering [first,
// end) on the worker threads, and returns the number of stripes; each
// stripe writes only its own slot of what the caller collects, which the
// caller then reads in stripe order, so the order of events is the scan
// order whatever the threads.
template <class Visit>
int ForRowStripes(int first, int end, int columns, Visit&& visit)
{
    if (end <= first)
        return 0;
    const int step = StripeRows(columns);
    const int stripes = (end - first + step - 1) / step;
    ParallelFor(stripes, [&](int stripe) {
        const int from = first + stripe * step;
        visit(stripe, from, std::min(end, from + step));
    });
    return stripes;
}

int StripeCount(int first, int end, int columns)
{
    const int step = StripeRows(columns);
    return end <= first ? 0 : (end - first + step - 1) / step;
}

}  // namespace

int SeedSpots::Create(int column, int row, uint32_t flags)
{
    if (spots_.size() >= kMaxSeedSpots)
        return -1;
    SeedSpot spot;
    spot.sumX = column;
    spot.sumY = row;
    spot.count = 1;
    spot.seedColumn = column;
    spot.seedRow = row;
    spot.flags = flags;
    spots_.push_back(spot);
    return static_cast<int>(spots_.size()) - 1;
}

int SeedSpots::Root(int index)
{
    int root = index;
    while (spots_[static_cast<std::size_t>(root)].parent >= 0)
        root = spots_[static_cast<std::size_t>(root)].parent;
    // Path compression: each spot on the way points at the root.
    while (index != root) {
        SeedSpot& spot = spots_[static_cast<std::size_t>(index)];
        const int next = spot.parent;
        spot.parent = root;
        index = next;
    }
    return root;
}

int SeedSpots::Unite(int first, int second)
{
    if (first < 0)
        return second;
    if (second < 0)
        return first;
    const int keep = Root(first);
    const int join = Root(second);
    if (keep == join)
        return keep;
    SeedSpot& root = spots_[static_cast<std::size_t>(keep)];
    SeedSpot& other = spots_[static_cast<std::size_t>(join)];
    other.parent = keep;
    root.sumX += other.sumX;
    root.sumY += other.sumY;
    root.count += other.count;
    if (!other.active)
        root.active = false;
    return keep;
}

void GrowSeedSpots(SpotLabelImage& labels, GrayView source, GrayView background, int offset, int contrastLimit,
                   int minimumValue, uint32_t seedBit, uint32_t spotFlag, SeedSpots& spots)
{
    if (background.IsEmpty() || source.IsEmpty() || offset < 1 || labels.Rows() != source.rows ||
        labels.Columns() != source.columns || offset + background.rows >= source.rows ||
        offset + background.columns >= source.columns)
        return;
    const auto referenceOf = [&](uint32_t cell) -> int {
        if (!IsSpotCell(cell))
            return -1;
        const int index = static_cast<int>(CellSpot(cell));
        return (spotFlag == 0 || (spots[index].flags & spotFlag) != 0) ? index : -1;
    };
    // The seed cells and their contrast verdicts first, on all threads: they
    // read only the source, the background and cells no seed has rewritten
    // yet. Joining then visits only the seed cells, in scan order: every
    // other cell would only have ended the run of `current`.
    struct Candidate {
        int32_t row;
        int32_t column;
        bool passes;
    };
    std::vector<std::vector<Candidate>> found(
        static_cast<std::size_t>(StripeCount(0, background.rows, background.columns)));
    ForRowStripes(0, background.rows, background.columns, [&](int stripe, int from, int to) {
        std::vector<Candidate>& out = found[static_cast<std::size_t>(stripe)];
        for (int bi = from; bi < to; ++bi) {
            const int i = bi + offset;
            const uint16_t* row = source.RowAt(i);
            const uint16_t* back = background.RowAt(bi);
            const uint32_t* cells = labels.RowAt(i);
            const int endJ = background.columns + offset;
            for (int j = NextFlagCell(cells, offset, endJ, seedBit); j < endJ;
                 j = NextFlagCell(cells, j + 1, endJ, seedBit)) {
                const int bj = j - offset;
                const int value = row[j];
                out.push_back({i, j, value - static_cast<int>(back[bj]) > contrastLimit && value >= minimumValue});
            }
        }
    });
    int current = -1;
    int lastRow = -1, lastColumn = -1;
    for (const std::vector<Candidate>& stripe : found) {
        for (const Candidate& candidate : stripe) {
            const int i = candidate.row;
            const int j = candidate.column;
            // A run of seeds continues only through the cell just left of it.
            if (i != lastRow || j != lastColumn + 1)
                current = -1;
            lastRow = i;
            lastColumn = j;
            const uint16_t* row = source.RowAt(i);
            uint32_t* cells = labels.RowAt(i);
            const uint32_t* above = labels.RowAt(i - 1);
            const uint32_t* below = labels.RowAt(i + 1);
            const uint32_t cell = cells[j];
            if (!candidate.passes) {
                cells[j] = cell & ~seedBit;
                current = -1;
                continue;
            }
            const int value = row[j];
            for (int dj = -1; dj <= 1; ++dj) {
                const int other = referenceOf(above[j + dj]);
                if (other >= 0)
                    current = spots.Unite(other, current);
            }
            if (current >= 0) {
                SeedSpot& spot = spots[current];
                spot.sumX += j;
                spot.sumY += i;
                spot.count += 1;
            } else {
                current = spots.Create(j, i, spotFlag);
                if (current < 0) {
                    cells[j] = cell & ~seedBit;
                    continue;
                }
            }
            cells[j] = SpotCell(static_cast<uint32_t>(current));
            SeedSpot& spot = spots[current];
            if (!spot.active)
                continue;
            // A flat top is one spot only when all of it is a maximum: a
            // neighbour of the same value must be a seed or a spot's pixel.
            const auto fine = [&](uint32_t neighbourCell, uint16_t neighbourValue) {
                return neighbourValue != value || IsSpotCell(neighbourCell) || HasFlag(neighbourCell, seedBit);
            };
            if (!fine(cells[j - 1], row[j - 1]) || !fine(cells[j + 1], row[j + 1]) ||
                !fine(above[j], source.RowAt(i - 1)[j]) || !fine(below[j], source.RowAt(i + 1)[j]))
                spot.active = false;
        }
    }
}

bool LineStaysWithinRange(GrayView source, int row0, int column0, int row1, int column1, int low, int high)
{
    const auto inside = [&](int row, int column) {
        const int v = source.RowAt(row)[column];
        return v >= low && v <= high;
    };
    if (!inside(row1, column1))
        return false;
    const int dr = row1 - row0;
    const int dc = column1 - column0;
    const int steps = std::max(std::abs(dr), std::abs(dc));
    if (steps == 0)
        return true;
    const double slope = (std::abs(dc) >= std::abs(dr)) ? static_cast<double>(dr) / steps
                                                        : static_cast<double>(dc) / steps;
    for (int s = 0; s < steps; ++s) {
        int row = 0;
        int column = 0;
        if (std::abs(dc) >= std::abs(dr)) {
            column = column0 + (dc > 0 ? s : -s);
            row = static_cast<int>(std::floor(row0 + s * slope + 0.5));
        } else {
            row = row0 + (dr > 0 ? s : -s);
            column = static_cast<int>(std::floor(column0 + s * slope + 0.5));
        }
        if (!inside(row, column))
            return false;
    }
    return true;
}

void MergeSeedsWithoutValley(GrayView source, const SpotLabelImage& labels, double reach, int tolerance,
                             uint32_t classFlag, SeedSpots& spots)
{
    if (source.IsEmpty() || !(reach >= 0.0) || labels.Rows() != source.rows || labels.Columns() != source.columns)
        return;
    const int k = static_cast<int>(std::floor(reach));
    const int limit = static_cast<int>(std::floor(reach * reach + 0.5));
    // Joining is a union in scan order, which decides the surviving roots;
    // the line tests that lead to it read only the source. So the pairs
    // that pass are found on all threads, each stripe in scan order, and
    // then joined in that order on this one. A pair whose spots are already
    // one group when it comes up joins nothing, as before, where its line
    // was not even tested; pairs in one group from the start are left out.
    std::vector<int32_t> startRoot(static_cast<std::size_t>(spots.Count()));
    for (int s = 0; s < spots.Count(); ++s)
        startRoot[static_cast<std::size_t>(s)] = spots.Root(s);
    const SeedSpots& seeds = spots;
    const int first = k, end = source.rows - k;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> pairs(
        static_cast<std::size_t>(StripeCount(first, end, source.columns)));
    ForRowStripes(first, end, source.columns, [&](int stripe, int from, int to) {
        std::vector<std::pair<int32_t, int32_t>>& out = pairs[static_cast<std::size_t>(stripe)];
        for (int i = from; i < to; ++i) {
            const uint32_t* cells = labels.RowAt(i);
            const int endJ = source.columns - k;
            for (int j = NextSpotCell(cells, k, endJ); j < endJ; j = NextSpotCell(cells, j + 1, endJ)) {
                const int q = static_cast<int>(CellSpot(cells[j]));
                const int value = source.RowAt(i)[j];
                for (int di = -k; di <= k; ++di) {
                    const uint32_t* others = labels.RowAt(i + di);
                    for (int dj = -k; dj <= k; ++dj) {
                        if (di * di + dj * dj > limit || !IsSpotCell(others[j + dj]))
                            continue;
                        const int r = static_cast<int>(CellSpot(others[j + dj]));
                        if (r == q || ((seeds[q].flags ^ seeds[r].flags) & classFlag) != 0 ||
                            startRoot[static_cast<std::size_t>(q)] == startRoot[static_cast<std::size_t>(r)])
                            continue;
                        const int otherValue = source.RowAt(i + di)[j + dj];
                        const int lo = std::min(value, otherValue);
                        const int hi = std::max(value, otherValue);
                        if (LineStaysWithinRange(source, i, j, i + di, j + dj, lo - tolerance, hi + tolerance))
                            out.emplace_back(q, r);
                    }
                }
            }
        }
    });
    for (const auto& stripe : pairs)
        for (const auto& [q, r] : stripe)
            spots.Unite(q, r);
}

void FinishSeedMerging(SeedSpots& seeds, SpotLabelImage& labels, DetailedSpotList& spots)
{
    spots.clear();
    const int count = seeds.Count();
    // The index of each active root among the new spots, -1 for the rest.
    std::vector<int32_t> newIndex(static_cast<std::size_t>(count), -1);
    for (int s = 0; s < count; ++s) {
        const SeedSpot& seed = seeds[s];
        if (seed.parent >= 0 || !seed.active)
            continue;
        newIndex[static_cast<std::size_t>(s)] = static_cast<int32_t>(spots.size());
        auto spot = std::make_unique<DetailedSpot>(nullptr, static_cast<float>(seed.seedColumn),
                                                   static_cast<float>(seed.seedRow), 1.0f, 0, 1.0f);
        spot->x = static_cast<float>(seed.sumX / static_cast<double>(seed.count));
        spot->y = static_cast<float>(seed.sumY / static_cast<double>(seed.count));
        spot->r = static_cast<float>(seed.count);
        spot->flags = seed.flags;
        spot->listIndex = s;
        spots.push_back(std::move(spot));
    }
    // Each cell takes its root's new index, or becomes free.
    std::vector<int32_t> cellTarget(static_cast<std::size_t>(count));
    for (int s = 0; s < count; ++s)
        cellTarget[static_cast<std::size_t>(s)] = newIndex[static_cast<std::size_t>(seeds.Root(s))];
    // Rows are independent here.
    ForRowStripes(0, labels.Rows(), labels.Columns(), [&](int, int from, int to) {
        for (int i = from; i < to; ++i) {
            uint32_t* cells = labels.RowAt(i);
            const int endJ = labels.Columns();
            for (int j = NextSpotCell(cells, 0, endJ); j < endJ; j = NextSpotCell(cells, j + 1, endJ)) {
                const int32_t target = cellTarget[CellSpot(cells[j])];
                cells[j] = target >= 0 ? SpotCell(static_cast<uint32_t>(target)) : kFreeCell;
            }
        }
    });
}
