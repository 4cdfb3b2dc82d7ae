#pragma once

#include "analysis/MultiMatchAllocator.h"
#include "analysis/MultiMatchRowNumbers.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Candidate groups as flat arrays over row numbers: candidate c's member of
// column j is members[c * n + j] (kNone for none), its value values[c].
// Grown without filling: every element is written when added.
struct MultiMatchFlatCandidates {
    MultiMatchUnfilledVector<int32_t> members;
    MultiMatchUnfilledVector<int32_t> values;

    std::size_t Count() const { return values.size(); }
};

// The first stage of multi-matching: candidate groups seeded from the links
// of columns 0 and 1, then for each further column k extended into k (every
// member links the same row there) or, for rows no extended candidate holds,
// seeded again from the row's link into k together with the rows of earlier
// columns that link every member so far.
//
// Extension runs on the worker threads over the slot-by-slot links. Seeding
// again goes through the earlier columns one at a time: the seeds of a
// column's rows that are still free are built on the worker threads (a
// seed's members depend on the links only, and it marks rows of other
// columns only). The candidates are those that seeding candidate by
// candidate gives, in the same order.
class MultiMatchSeeding {
public:
    explicit MultiMatchSeeding(const MultiMatchRowNumbers& rows);

    // Seeds and extends over every column; the table must have at least two.
    // Rows outside the table that seeding marks used keep the mark (their
    // acceptance reads it); the table's own marks are left alone.
    void Run();

    MultiMatchFlatCandidates& Candidates() { return candidates_; }

private:
    static constexpr int32_t kNone = MultiMatchRowNumbers::kNone;
    static std::size_t Index(int32_t value) { return static_cast<std::size_t>(value); }

    // A new candidate of these n members, last in the list.
    std::size_t AddCandidate(const int32_t* members);
    void KeepReach(std::size_t candidate, int32_t row);
    void Extend(int k);
    void SeedAgain(int k);
    void BuildSeed(int k, int32_t e, int32_t* members, int32_t& value, std::vector<int>& columns,
                   std::vector<int32_t>& rows) const;

    const MultiMatchRowNumbers& rows_;
    int n_ = 0;
    std::size_t words_ = 0;
    MultiMatchVector<uint64_t> rowColumns_;  // per row: words_ words, bit c for a filled slot c
    std::vector<uint8_t> used_;         // per row
    MultiMatchFlatCandidates candidates_;
    MultiMatchUnfilledVector<uint64_t> reach_;  // per candidate: columns every member links into
    std::vector<int32_t> from_;  // scratch of SeedAgain, kept across columns
};
