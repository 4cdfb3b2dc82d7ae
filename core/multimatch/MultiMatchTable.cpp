/*
 * Fills the columns of a multi-match table with rows and ties rows of different columns to each
 * other by pointer. Filling a gel column numbers the gel's spots through Spot::workValue, and
 * LinkByMatch goes from a vector's spots to their rows by that number, so both columns must be
 * filled before they are linked. Links are plain row addresses: a column's row vector must not
 * grow once links exist, and copying a table has to redirect them. Group columns get the same rows
 * and empty slots, and are linked by CombineRows instead.
 */
#include "core/multimatch/MultiMatchTable.h"

#include "core/gel/Gel.h"
#include "core/multimatch/MultiMatchAnalysis.h"
#include "core/match/PairMatch.h"
#include "core/spot/Spot.h"

#include <algorithm>
#include <span>
#include <unordered_map>

namespace {

// The row of `column` whose spot is `spot`, through the row number the spot
// keeps while the column exists; null when the spot has no row there (an
// inactive spot, a spot of another gel, a stale number).
MultiMatchRow* RowOfSpot(MultiMatchColumn& column, const Spot* spot)
{
    if (spot == nullptr || !spot->active || spot->workValue < 0 || spot->workValue >= column.RowCount())
        return nullptr;
    MultiMatchRow& row = column.rows[static_cast<std::size_t>(spot->workValue)];
    // The range check alone is not enough. A spot of another gel numbered 5 passes it in a column
    // of 10 rows, but rows[5] holds a different spot, so the answer is null.
    return row.spot == spot ? &row : nullptr;
}

}  // namespace

int MultiMatchCandidate::MemberCount() const
{
    return static_cast<int>(std::count_if(members.begin(), members.end(), [](const MultiMatchRow* row) {
        return row != nullptr;
    }));
}

MultiMatchTable::MultiMatchTable(int columnCount)
{
    Reset(columnCount);
}

MultiMatchTable::MultiMatchTable(const MultiMatchTable& other) : columns_(other.columns_)
{
    // The copied links still point at the other table's rows: send those
    // into this copy.
    std::unordered_map<const MultiMatchRow*, MultiMatchRow*> copyOf;
    // The copied columns have the same row counts, so position (c, r) pairs each old row address
    // with its new one. The map must be complete before any link is redirected, since a link may
    // lead to a later column.
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        for (std::size_t r = 0; r < columns_[c].rows.size(); ++r)
            copyOf.emplace(&other.columns_[c].rows[r], &columns_[c].rows[r]);
    }
    for (MultiMatchColumn& column : columns_) {
        for (MultiMatchRow& row : column.rows) {
            for (MultiMatchRow*& link : row.links) {
                // Empty slots and links into other tables are not in the map and stay as they are.
                if (const auto found = copyOf.find(link); found != copyOf.end())
                    link = found->second;
            }
        }
    }
}

MultiMatchTable& MultiMatchTable::operator=(const MultiMatchTable& other)
{
    if (this != &other) {
        // The copy is finished before this table changes, so a failed allocation leaves the old
        // contents whole. The move hands over the row storage itself, which keeps the links just
        // redirected valid.
        MultiMatchTable copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void MultiMatchTable::Reset(int columnCount)
{
    columns_.clear();
    columns_.resize(static_cast<std::size_t>(std::max(columnCount, 0)));
    for (std::size_t c = 0; c < columns_.size(); ++c)
        columns_[c].index = static_cast<int>(c);
}

void MultiMatchTable::InitGelColumn(MultiMatchColumn& column, Gel& gel, int index, int columnCount)
{
    const std::size_t slots = static_cast<std::size_t>(std::max(columnCount, 0));
    std::span<Spot> spots = gel.Spots().Spots();
    column.gel = &gel;
    column.source = nullptr;
    column.index = index;
    column.rows.clear();
    // Counting the active spots first lets the rows be appended without a reallocation.
    column.rows.reserve(static_cast<std::size_t>(
        std::count_if(spots.begin(), spots.end(), [](const Spot& spot) { return spot.active; })));
    for (Spot& spot : spots) {
        if (!spot.active) {
            spot.workValue = -1;
            continue;
        }
        // Taken before the row is appended, so the number equals the row's index: spots that are
        // active, inactive, active get 0, -1, 1 and the column has two rows.
        spot.workValue = column.RowCount();
        MultiMatchRow& row = column.rows.emplace_back();
        row.spot = &spot;
        row.links.assign(slots, nullptr);
    }
}

void MultiMatchTable::InitFromSuperSpots(MultiMatchColumn& column, MultiMatchResults& groups, int index,
                                         int columnCount)
{
    const std::size_t slots = static_cast<std::size_t>(std::max(columnCount, 0));
    column.gel = nullptr;
    column.source = &groups;
    column.index = index;
    column.rows.clear();
    // All rows are made before the loop because groupRow keeps their addresses. A null group still
    // gets a row, so row r always stands for groups[r].
    column.rows.resize(groups.size());
    for (std::size_t r = 0; r < groups.size(); ++r) {
        MultiMatchRow& row = column.rows[r];
        row.group = groups[r].get();
        row.links.assign(slots, nullptr);
        if (row.group != nullptr)
            row.group->groupRow = &row;
    }
}

void MultiMatchTable::LinkByMatch(MultiMatchColumn& a, MultiMatchColumn& b, int indexA, int indexB,
                                  const PairMatch* match)
{
    if (match == nullptr || indexA < 0 || indexB < 0)
        return;
    const MatchVectorArray& vectors = match->Vectors();
    const int32_t count = vectors.Count();
    // Each vector leads through its two spots to their rows and on to the
    // rows' link slots, three reads that depend on each other and rarely hit
    // the cache on large gels. The spots, rows and slots of later vectors are
    // asked for ahead, each step one distance nearer; only hints, the links
    // are made in vector order below.
    constexpr int32_t kAhead = 8;
    const auto askSpots = [&](int32_t v) {
        __builtin_prefetch(vectors[v].spot0);
        __builtin_prefetch(vectors[v].spot1);
    };
    const auto askRow = [](const MultiMatchColumn& column, const Spot* spot) {
        if (spot != nullptr && spot->workValue >= 0 && spot->workValue < column.RowCount())
            __builtin_prefetch(&column.rows[static_cast<std::size_t>(spot->workValue)]);
    };
    const auto askSlot = [](MultiMatchColumn& column, const Spot* spot, int slot) {
        const MultiMatchRow* row = RowOfSpot(column, spot);
        if (row != nullptr && static_cast<std::size_t>(slot) < row->links.size())
            __builtin_prefetch(&row->links[static_cast<std::size_t>(slot)]);
    };
    // The loop starts asking at vector 24 for spots and 16 for rows, so the ones before are asked
    // for here. Vector 24 then has its spots asked for at v = 0, its rows at v = 8 and its slots
    // at v = 16, and is linked at v = 24.
    for (int32_t v = 0; v < std::min(count, 3 * kAhead); ++v)
        askSpots(v);
    for (int32_t v = 0; v < std::min(count, 2 * kAhead); ++v) {
        askRow(a, vectors[v].spot0);
        askRow(b, vectors[v].spot1);
    }
    for (int32_t v = 0; v < count; ++v) {
        if (v + 3 * kAhead < count)
            askSpots(v + 3 * kAhead);
        if (v + 2 * kAhead < count) {
            askRow(a, vectors[v + 2 * kAhead].spot0);
            askRow(b, vectors[v + 2 * kAhead].spot1);
        }
        if (v + kAhead < count) {
            askSlot(a, vectors[v + kAhead].spot0, indexB);
            askSlot(b, vectors[v + kAhead].spot1, indexA);
        }
        const MatchVector& vector = vectors[v];
        MultiMatchRow* rowA = RowOfSpot(a, vector.spot0);
        MultiMatchRow* rowB = RowOfSpot(b, vector.spot1);
        if (rowA == nullptr || rowB == nullptr)
            continue;
        const auto slotB = static_cast<std::size_t>(indexB);
        const auto slotA = static_cast<std::size_t>(indexA);
        if (slotB >= rowA->links.size() || slotA >= rowB->links.size())
            continue;
        // Both slots must be empty, which keeps links mutual. After (a1, b1), a vector (a1, b2) is
        // passed over, but b2 stays free for a later (a2, b2).
        if (rowA->links[slotB] == nullptr && rowB->links[slotA] == nullptr) {
            rowA->links[slotB] = rowB;
            rowB->links[slotA] = rowA;
        }
    }
}

void MultiMatchTable::RemoveEntry(MultiMatchColumn& column, int slotCount)
{
    const std::size_t slots = static_cast<std::size_t>(std::max(slotCount, 0));
    // Only this column's side is emptied; rows of other columns keep pointing here until their own
    // columns are emptied.
    for (MultiMatchRow& row : column.rows)
        row.links.assign(slots, nullptr);
}

void MultiMatchTable::CombineRows(MultiMatchColumn& a, MultiMatchColumn& b, int indexA, int indexB)
{
    multimatchanalysis::CombineRows(a, b, indexA, indexB);
}
