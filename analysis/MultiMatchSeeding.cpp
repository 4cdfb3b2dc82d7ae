#include "analysis/MultiMatchSeeding.h"

#include "analysis/WorkerPool.h"

#include <algorithm>
#include <atomic>

namespace {

std::size_t Slot(int column)
{
    return static_cast<std::size_t>(column);
}


}  // namespace

MultiMatchSeeding::MultiMatchSeeding(const MultiMatchRowNumbers& rows)
    : rows_(rows), n_(rows.ColumnCount()), words_((Slot(rows.ColumnCount()) + 63) / 64)
{
    const std::size_t rowCount = rows_.RowCount();
    rowColumns_.assign(rowCount * words_, 0);
    ForEachBlockParallel(rowCount, 4096, [&](std::size_t first, std::size_t end) {
        for (std::size_t r = first; r < end; ++r) {
            const int32_t* links = rows_.LinksOf(static_cast<int32_t>(r));
            for (std::size_t s = 0; s < Slot(n_); ++s) {
                if (links[s] != kNone)
                    rowColumns_[r * words_ + s / 64] |= uint64_t{1} << (s % 64);
            }
        }
    });
    used_.assign(rowCount, 0);
    for (std::size_t r = rows_.TableRowCount(); r < rowCount; ++r)
        used_[r] = rows_.Row(static_cast<int32_t>(r))->used ? 1 : 0;
}

std::size_t MultiMatchSeeding::AddCandidate()
{
    candidates_.members.resize(candidates_.members.size() + Slot(n_), kNone);
    candidates_.values.push_back(0);
    reach_.resize(reach_.size() + words_, ~uint64_t{0});
    return candidates_.Count() - 1;
}

void MultiMatchSeeding::KeepReach(std::size_t candidate, int32_t row)
{
    for (std::size_t w = 0; w < words_; ++w)
        reach_[candidate * words_ + w] &= rowColumns_[Index(row) * words_ + w];
}

void MultiMatchSeeding::Run()
{
    for (int32_t r = rows_.ColumnStart(0); r < rows_.ColumnStart(1); ++r) {
        const int32_t s = rows_.Link(r, 1);
        if (s == kNone)
            continue;
        const std::size_t c = AddCandidate();
        candidates_.members[c * Slot(n_)] = r;
        candidates_.members[c * Slot(n_) + 1] = s;
        candidates_.values[c] = 2;
        KeepReach(c, r);
        KeepReach(c, s);
    }
    for (int k = 2; k < n_; ++k) {
        std::fill(used_.begin(), used_.begin() + rows_.ColumnStart(k), uint8_t{0});
        Extend(k);
        SeedAgain(k);
    }
    for (std::size_t r = rows_.TableRowCount(); r < rows_.RowCount(); ++r)
        rows_.Row(static_cast<int32_t>(r))->used = used_[r] != 0;
}

// A candidate follows into column k when every member links the same row
// there; the rows of those that followed are marked used (the same mark
// whichever thread sets it).
void MultiMatchSeeding::Extend(int k)
{
    const std::size_t n = Slot(n_);
    ForEachBlockParallel(candidates_.Count(), 2048, [&](std::size_t first, std::size_t end) {
        for (std::size_t c = first; c < end; ++c) {
            if (((reach_[c * words_ + Slot(k) / 64] >> (Slot(k) % 64)) & 1u) == 0)
                continue;
            int32_t* members = candidates_.members.data() + c * n;
            int32_t target = kNone;
            int count = 0;
            bool follows = true;
            for (int m = 0; m < k && follows; ++m) {
                if (members[m] == kNone)
                    continue;
                const int32_t link = rows_.SlotLink(k, members[m]);
                follows = link != kNone && (count == 0 || link == target);
                target = link;
                ++count;
            }
            if (!follows || target == kNone)
                continue;
            members[k] = target;
            candidates_.values[c] += 2 * count;
            KeepReach(c, target);
            for (int m = 0; m < k; ++m) {
                if (members[m] != kNone)
                    std::atomic_ref<uint8_t>(used_[Index(members[m])]).store(1, std::memory_order_relaxed);
            }
        }
    });
}

// Every row of the columns before k that is free when the column starts and
// links a row f of column k could seed: its candidate is built on the worker
// threads (f's links to each earlier column j, taken when the row there links
// every member so far). Then, in row order, a row still free takes its
// candidate and marks its members before k used.
void MultiMatchSeeding::SeedAgain(int k)
{
    const std::size_t n = Slot(n_);
    std::vector<int32_t> from;
    for (int32_t r = 0; r < rows_.ColumnStart(k); ++r) {
        if (used_[Index(r)] == 0 && rows_.SlotLink(k, r) != kNone)
            from.push_back(r);
    }
    std::vector<int32_t> seedMembers(from.size() * n, kNone);
    std::vector<int32_t> seedValues(from.size(), 0);
    ForEachBlockParallel(from.size(), 256, [&](std::size_t first, std::size_t end) {
        std::vector<int> columns;
        std::vector<int32_t> rows;
        for (std::size_t t = first; t < end; ++t) {
            const int32_t e = from[t];
            const int i = rows_.ColumnOf(e);
            const int32_t f = rows_.SlotLink(k, e);
            const int32_t* fLinks = rows_.LinksOf(f);
            // The rows f links are read one after another below and are
            // rarely in the cache: ask for all of them first.
            for (int j = 0; j < k; ++j) {
                if (fLinks[j] != kNone) {
                    const char* links = reinterpret_cast<const char*>(rows_.LinksOf(fLinks[j]));
                    for (std::size_t byte = 0; byte < n * sizeof(int32_t); byte += 64)
                        __builtin_prefetch(links + byte);
                }
            }
            int32_t* members = seedMembers.data() + t * n;
            members[Slot(i)] = e;
            members[Slot(k)] = f;
            columns.assign({i, k});
            rows.assign({e, f});
            int32_t value = 2;
            for (int j = 0; j < k; ++j) {
                const int32_t g = j == i ? kNone : fLinks[j];
                if (g == kNone)
                    continue;
                bool agrees = true;
                for (std::size_t m = 0; m < columns.size() && agrees; ++m)
                    agrees = rows_.Link(g, columns[m]) == rows[m];
                if (!agrees)
                    continue;
                value += 2 * static_cast<int32_t>(columns.size());
                members[Slot(j)] = g;
                columns.push_back(j);
                rows.push_back(g);
            }
            seedValues[t] = value;
        }
    });
    for (std::size_t t = 0; t < from.size(); ++t) {
        if (used_[Index(from[t])] != 0)
            continue;
        const std::size_t c = AddCandidate();
        const int32_t* seed = seedMembers.data() + t * n;
        std::copy(seed, seed + n, candidates_.members.begin() + static_cast<std::ptrdiff_t>(c * n));
        candidates_.values[c] = seedValues[t];
        for (int m = 0; m < n_; ++m) {
            if (seed[m] == kNone)
                continue;
            KeepReach(c, seed[m]);
            if (m < k)
                used_[Index(seed[m])] = 1;
        }
    }
}
