#pragma once

#include "core/multimatch/MultiMatchTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// The first stage of multi-matching: candidate groups seeded from the links
// of columns 0 and 1, then for each further column k extended into k (every
// member links the same row there) or, for rows no extended candidate holds,
// seeded again from the row's link into k together with the rows of earlier
// columns that link every member so far.
//
// The rows are numbered (table rows column by column, then any row outside
// the table that a link reaches) and their links kept twice as flat arrays of
// numbers: row by row, for reading one row's links, and slot by slot, so that
// extending every candidate into column k reads one compact array. The
// candidates are flat too (n member numbers each) until Take turns them into
// the run's list. Extension runs on the worker threads; the seeds of a column
// are built on the worker threads from every row that is free when the column
// starts, since a seed's members depend only on the links, and then taken in
// row order by one thread, which skips rows an earlier seed of the column took
// (only the taking reads and sets the used marks). The list is the one that
// seeding candidate by candidate gives, in the same order.
class MultiMatchSeeding {
public:
    explicit MultiMatchSeeding(MultiMatchTable& table);

    // Seeds and extends over every column; the table must have at least two.
    void Run();

    // The candidates in list order, members as rows. The rows outside the
    // table that seeding marked used keep that mark, as the candidates'
    // acceptance reads it.
    std::vector<std::unique_ptr<MultiMatchCandidate>> Take();

private:
    static constexpr int32_t kNone = -1;

    int32_t NumberOf(MultiMatchRow* row, int slot);
    int ColumnOf(int32_t row) const;
    int32_t Link(int32_t row, int slot) const { return byRow_[Index(row) * n_ + Index(slot)]; }
    int32_t SlotLink(int slot, int32_t row) const { return bySlot_[Index(slot) * rowCount_ + Index(row)]; }
    static std::size_t Index(int32_t value) { return static_cast<std::size_t>(value); }

    // A new candidate without members, last in the list.
    std::size_t AddCandidate();
    void KeepReach(std::size_t candidate, int32_t row);
    void Extend(int k);
    void SeedAgain(int k);

    int n_ = 0;
    std::size_t words_ = 0;
    std::size_t tableRows_ = 0;
    std::size_t rowCount_ = 0;
    std::vector<int32_t> columnStart_;  // per column and one past: its first row number
    std::vector<MultiMatchRow*> rows_;  // by number
    std::unordered_map<const MultiMatchRow*, int32_t> outside_;  // numbers of rows outside the table
    std::vector<int32_t> byRow_;        // row * n + slot: the linked row, kNone for none
    std::vector<int32_t> bySlot_;       // slot * rows + row
    std::vector<uint64_t> rowColumns_;  // per row: words_ words, bit c for a filled slot c
    std::vector<uint8_t> used_;         // per row

    std::vector<int32_t> members_;  // candidate * n + column: member row, kNone for none
    std::vector<int32_t> values_;
    std::vector<uint64_t> reach_;  // per candidate: columns every member links into
};
