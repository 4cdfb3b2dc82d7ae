#include "analysis/MultiMatchSeeding.h"

#include "analysis/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <functional>

namespace {

std::size_t Slot(int column)
{
    return static_cast<std::size_t>(column);
}

// Runs visit(first, end) over [0, count) in blocks on the worker threads.
template <class Visit>
void ForEachBlock(std::size_t count, std::size_t perBlock, const Visit& visit)
{
    const int blocks = static_cast<int>((count + perBlock - 1) / perBlock);
    ParallelFor(blocks, [&](int block) {
        const std::size_t first = Slot(block) * perBlock;
        visit(first, std::min(count, first + perBlock));
    });
}

}  // namespace

MultiMatchSeeding::MultiMatchSeeding(MultiMatchTable& table)
    : n_(table.ColumnCount()), words_((Slot(table.ColumnCount()) + 63) / 64)
{
    for (int c = 0; c < n_; ++c) {
        columnStart_.push_back(static_cast<int32_t>(rows_.size()));
        for (MultiMatchRow& row : table.Column(c).rows)
            rows_.push_back(&row);
    }
    columnStart_.push_back(static_cast<int32_t>(rows_.size()));
    tableRows_ = rows_.size();
    // A row outside the table that a link reaches is numbered when found and
    // its own links are read in turn, so rows_ may grow inside the loop.
    byRow_.reserve(tableRows_ * Slot(n_));
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const MultiMatchRow* row = rows_[r];
        for (int s = 0; s < n_; ++s) {
            MultiMatchRow* link = row->LinkAt(s);
            byRow_.push_back(link != nullptr ? NumberOf(link, s) : kNone);
        }
    }
    rowCount_ = rows_.size();
    bySlot_.resize(byRow_.size());
    rowColumns_.assign(rowCount_ * words_, 0);
    ForEachBlock(rowCount_, 4096, [&](std::size_t first, std::size_t end) {
        for (std::size_t r = first; r < end; ++r) {
            for (std::size_t s = 0; s < Slot(n_); ++s) {
                const int32_t link = byRow_[r * Slot(n_) + s];
                bySlot_[s * rowCount_ + r] = link;
                if (link != kNone)
                    rowColumns_[r * words_ + s / 64] |= uint64_t{1} << (s % 64);
            }
        }
    });
    used_.assign(rowCount_, 0);
    for (std::size_t r = tableRows_; r < rowCount_; ++r)
        used_[r] = rows_[r]->used ? 1 : 0;
}

int32_t MultiMatchSeeding::NumberOf(MultiMatchRow* row, int slot)
{
    const std::less<const MultiMatchRow*> before;
    const auto within = [&](int column) {
        const int32_t first = columnStart_[Slot(column)];
        const int32_t end = columnStart_[Slot(column) + 1];
        return first < end && !before(row, rows_[Index(first)]) && !before(rows_[Index(end - 1)], row);
    };
    // Nearly always the row of the slot's own column.
    int column = slot;
    if (!within(column)) {
        column = 0;
        while (column < n_ && !within(column))
            ++column;
    }
    if (column < n_)
        return columnStart_[Slot(column)] + static_cast<int32_t>(row - rows_[Index(columnStart_[Slot(column)])]);
    const auto [found, added] = outside_.emplace(row, static_cast<int32_t>(rows_.size()));
    if (added)
        rows_.push_back(row);
    return found->second;
}

int MultiMatchSeeding::ColumnOf(int32_t row) const
{
    return static_cast<int>(std::upper_bound(columnStart_.begin(), columnStart_.end(), row) - columnStart_.begin()) -
           1;
}

std::size_t MultiMatchSeeding::AddCandidate()
{
    members_.resize(members_.size() + Slot(n_), kNone);
    values_.push_back(0);
    reach_.resize(reach_.size() + words_, ~uint64_t{0});
    return values_.size() - 1;
}

void MultiMatchSeeding::KeepReach(std::size_t candidate, int32_t row)
{
    for (std::size_t w = 0; w < words_; ++w)
        reach_[candidate * words_ + w] &= rowColumns_[Index(row) * words_ + w];
}

void MultiMatchSeeding::Run()
{
    for (int32_t r = columnStart_[0]; r < columnStart_[1]; ++r) {
        const int32_t s = Link(r, 1);
        if (s == kNone)
            continue;
        const std::size_t c = AddCandidate();
        members_[c * Slot(n_)] = r;
        members_[c * Slot(n_) + 1] = s;
        values_[c] = 2;
        KeepReach(c, r);
        KeepReach(c, s);
    }
    for (int k = 2; k < n_; ++k) {
        std::fill(used_.begin(), used_.begin() + columnStart_[Slot(k)], uint8_t{0});
        Extend(k);
        SeedAgain(k);
    }
}

// A candidate follows into column k when every member links the same row
// there; the rows of those that followed are marked used (the same mark
// whichever thread sets it).
void MultiMatchSeeding::Extend(int k)
{
    const std::size_t n = Slot(n_);
    ForEachBlock(values_.size(), 2048, [&](std::size_t first, std::size_t end) {
        for (std::size_t c = first; c < end; ++c) {
            if (((reach_[c * words_ + Slot(k) / 64] >> (Slot(k) % 64)) & 1u) == 0)
                continue;
            int32_t* members = members_.data() + c * n;
            int32_t target = kNone;
            int count = 0;
            bool follows = true;
            for (int m = 0; m < k && follows; ++m) {
                if (members[m] == kNone)
                    continue;
                const int32_t link = SlotLink(k, members[m]);
                follows = link != kNone && (count == 0 || link == target);
                target = link;
                ++count;
            }
            if (!follows || target == kNone)
                continue;
            members[k] = target;
            values_[c] += 2 * count;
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
    // Most rows that could seed are taken by the seed of the first row that
    // links the same row of column k: only those first rows are built ahead;
    // any other row that is still free when its turn comes is built then.
    std::vector<int32_t> from;
    std::vector<char> ahead;
    std::vector<char> firstFor(Index(columnStart_[Slot(k) + 1] - columnStart_[Slot(k)]), 1);
    for (int32_t r = 0; r < columnStart_[Slot(k)]; ++r) {
        const int32_t f = SlotLink(k, r);
        if (used_[Index(r)] != 0 || f == kNone)
            continue;
        from.push_back(r);
        if (f >= columnStart_[Slot(k)] && f < columnStart_[Slot(k) + 1]) {
            char& first = firstFor[Index(f - columnStart_[Slot(k)])];
            ahead.push_back(first);
            first = 0;
        } else {
            ahead.push_back(1);
        }
    }
    std::vector<int32_t> seedMembers(from.size() * n, kNone);
    std::vector<int32_t> seedValues(from.size(), 0);
    const auto build = [&](std::size_t t, std::vector<int>& columns, std::vector<int32_t>& rows) {
        const int32_t e = from[t];
        const int i = ColumnOf(e);
        const int32_t f = SlotLink(k, e);
        int32_t* members = seedMembers.data() + t * n;
        members[Slot(i)] = e;
        members[Slot(k)] = f;
        columns.assign({i, k});
        rows.assign({e, f});
        int32_t value = 2;
        for (int j = 0; j < k; ++j) {
            const int32_t g = j == i ? kNone : Link(f, j);
            if (g == kNone)
                continue;
            bool agrees = true;
            for (std::size_t m = 0; m < columns.size() && agrees; ++m)
                agrees = Link(g, columns[m]) == rows[m];
            if (!agrees)
                continue;
            value += 2 * static_cast<int32_t>(columns.size());
            members[Slot(j)] = g;
            columns.push_back(j);
            rows.push_back(g);
        }
        seedValues[t] = value;
    };
    ForEachBlock(from.size(), 256, [&](std::size_t first, std::size_t end) {
        std::vector<int> columns;
        std::vector<int32_t> rows;
        for (std::size_t t = first; t < end; ++t) {
            if (ahead[t] != 0)
                build(t, columns, rows);
        }
    });
    std::vector<int> columns;
    std::vector<int32_t> rows;
    for (std::size_t t = 0; t < from.size(); ++t) {
        if (used_[Index(from[t])] != 0)
            continue;
        if (ahead[t] == 0)
            build(t, columns, rows);
        const std::size_t c = AddCandidate();
        const int32_t* seed = seedMembers.data() + t * n;
        std::copy(seed, seed + n, members_.begin() + static_cast<std::ptrdiff_t>(c * n));
        values_[c] = seedValues[t];
        for (int m = 0; m < n_; ++m) {
            if (seed[m] == kNone)
                continue;
            KeepReach(c, seed[m]);
            if (m < k)
                used_[Index(seed[m])] = 1;
        }
    }
}

std::vector<std::unique_ptr<MultiMatchCandidate>> MultiMatchSeeding::Take()
{
    const std::size_t n = Slot(n_);
    std::vector<std::unique_ptr<MultiMatchCandidate>> list(values_.size());
    ForEachBlock(list.size(), 2048, [&](std::size_t first, std::size_t end) {
        for (std::size_t c = first; c < end; ++c) {
            auto candidate = std::make_unique<MultiMatchCandidate>(n_);
            candidate->value = values_[c];
            for (std::size_t m = 0; m < n; ++m) {
                const int32_t row = members_[c * n + m];
                candidate->members[m] = row != kNone ? rows_[Index(row)] : nullptr;
            }
            list[c] = std::move(candidate);
        }
    });
    for (std::size_t r = tableRows_; r < rowCount_; ++r)
        rows_[r]->used = used_[r] != 0;
    return list;
}
