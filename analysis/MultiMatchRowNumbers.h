#pragma once

#include "analysis/MultiMatchAllocator.h"
#include "analysis/WorkerPool.h"
#include "core/multimatch/MultiMatchTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// The rows of a multi-match table numbered, with their links as flat arrays
// of numbers, for the stages of a run that read links millions of times: the
// table's rows column by column, then any row outside the table that a link
// reaches (numbered when found, its own links read in turn). Each row's links
// are kept twice: row by row (Link: one row's slots side by side) and slot by
// slot (SlotLink: one slot of every row side by side). Slots at or beyond the
// table's column count are not kept; a row with fewer slots has none there.
// Read-only once made, so threads may share it.
class MultiMatchRowNumbers {
public:
    static constexpr int32_t kNone = -1;

    explicit MultiMatchRowNumbers(MultiMatchTable& table);

    int ColumnCount() const { return n_; }
    std::size_t RowCount() const { return rows_.size(); }
    // Rows below this number are the table's.
    std::size_t TableRowCount() const { return tableRows_; }
    // The first number of column c's rows; c = ColumnCount() gives TableRowCount().
    int32_t ColumnStart(int c) const { return columnStart_[static_cast<std::size_t>(c)]; }
    // The table column of a table row.
    int ColumnOf(int32_t row) const;
    MultiMatchRow* Row(int32_t row) const { return rows_[Index(row)]; }

    // The row linked in slot `slot`, or kNone.
    int32_t Link(int32_t row, int slot) const { return byRow_[Index(row) * Index(n_) + Index(slot)]; }
    const int32_t* LinksOf(int32_t row) const { return byRow_.data() + Index(row) * Index(n_); }
    int32_t SlotLink(int slot, int32_t row) const { return bySlot_[Index(slot) * rows_.size() + Index(row)]; }
    // Slot `slot`'s links of every row, by row number.
    const int32_t* SlotLinks(int slot) const { return bySlot_.data() + Index(slot) * rows_.size(); }
    // Gives back the slot-by-slot links (SlotLink and SlotLinks may no
    // longer be asked): only seeding reads them.
    void DropSlotLinks() { MultiMatchUnfilledVector<int32_t>().swap(bySlot_); }

    static std::size_t Index(int32_t value) { return static_cast<std::size_t>(value); }

private:
    // A linked row's number when it is a table row, else kOutside.
    static constexpr int32_t kOutside = -2;
    int32_t TableNumberOf(const MultiMatchRow* row, int slot) const;
    // The number of a row outside the table, given at its first sight.
    int32_t OutsideNumberOf(MultiMatchRow* row);

    int n_ = 0;
    std::size_t tableRows_ = 0;
    std::vector<int32_t> columnStart_;  // per column and one past
    std::vector<MultiMatchRow*> rows_;  // by number
    std::unordered_map<const MultiMatchRow*, int32_t> outside_;
    // Every element is written when made, on the worker threads.
    MultiMatchUnfilledVector<int32_t> byRow_;   // row * n + slot
    MultiMatchUnfilledVector<int32_t> bySlot_;  // slot * rows + row
};

// Runs visit(first, end) over [0, count) in blocks of `perBlock` that the
// worker threads take in turn; the stages of multi-matching cut their loops
// over rows and candidates so.
template <class Visit>
void ForEachBlockParallel(std::size_t count, std::size_t perBlock, const Visit& visit)
{
    const int blocks = static_cast<int>((count + perBlock - 1) / perBlock);
    ParallelFor(blocks, [&](int block) {
        const std::size_t first = static_cast<std::size_t>(block) * perBlock;
        visit(first, std::min(count, first + perBlock));
    });
}
