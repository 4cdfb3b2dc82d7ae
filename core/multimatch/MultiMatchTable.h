#pragma once

#include "core/multimatch/MultiMatchMemory.h"

#include <cstdint>
#include <memory>
#include <vector>

class Gel;
class PairMatch;
struct Spot;
struct MultiMatchCandidate;

// One row of a multi-match column: an active spot of a gel (gel column) or a
// group found by an earlier run (group column).
//
// links[j] is the row of column j this row is tied to, or null; a row links
// at most one row per column. `candidates`, `used` and `accepted` are the
// working state of one run of the computation: `candidates` holds the groups
// that contain the row while a run lasts and is empty afterwards; `accepted`
// is the group that finally holds the row (owned by the run's result list).
// A row's link slots: every row of a table has a few hundred bytes of them,
// tens of megabytes on a large table, kept in huge pages.
struct MultiMatchRow;
using MultiMatchLinks = std::vector<MultiMatchRow*, MultiMatchLinkAllocator<MultiMatchRow*>>;

struct MultiMatchRow {
    Spot* spot = nullptr;                  // gel column: the spot; not owned
    MultiMatchCandidate* group = nullptr;  // group column: the earlier group; not owned
    MultiMatchLinks links;
    std::vector<MultiMatchCandidate*> candidates;
    bool used = false;
    MultiMatchCandidate* accepted = nullptr;

    // The row linked in slot `column`; null when the slot is empty or the row
    // has fewer slots.
    MultiMatchRow* LinkAt(int column) const
    {
        return column >= 0 && static_cast<std::size_t>(column) < links.size() ? links[static_cast<std::size_t>(column)]
                                                                                 : nullptr;
    }
};

// A candidate group of rows, at most one per column: members[j] is a row of
// column j or null. `value` scores how consistently the members are linked
// (2 for a linked pair); `conflictSum` sums the values of the candidates that
// share a row with it but differ. `groupRow` is the group's own row once a
// later group-level column holds it (InitFromSuperSpots). The computation
// gives every result `accepted` = true.
struct MultiMatchCandidate {
    explicit MultiMatchCandidate(int columnCount) : members(static_cast<std::size_t>(columnCount), nullptr) {}

    int32_t value = 0;
    int64_t conflictSum = 0;  // 64-bit: a sum over many candidates
    bool accepted = false;
    MultiMatchRow* groupRow = nullptr;
    std::vector<MultiMatchRow*> members;

    int ColumnCount() const { return static_cast<int>(members.size()); }
    MultiMatchRow* MemberAt(int column) const
    {
        return column >= 0 && column < ColumnCount() ? members[static_cast<std::size_t>(column)] : nullptr;
    }
    // The member count (filled slots).
    int MemberCount() const;
    // The spot of the member of a gel column, or null.
    Spot* SpotAt(int column) const
    {
        const MultiMatchRow* row = MemberAt(column);
        return row != nullptr ? row->spot : nullptr;
    }
    // The earlier group of the member of a group column, or null.
    MultiMatchCandidate* GroupAt(int column) const
    {
        const MultiMatchRow* row = MemberAt(column);
        return row != nullptr ? row->group : nullptr;
    }
};

// The groups a run of the computation found, in its order; it owns them.
using MultiMatchResults = std::vector<std::unique_ptr<MultiMatchCandidate>>;

// One column of a multi-match table: the rows of one gel's active spots, in
// spot-list order, or of the groups of an earlier run, in result order.
// `gel` and `source` name where the rows came from (not owned); `index` is
// the column's place in its table.
struct MultiMatchColumn {
    Gel* gel = nullptr;
    MultiMatchResults* source = nullptr;
    int index = 0;
    std::vector<MultiMatchRow> rows;

    int RowCount() const { return static_cast<int>(rows.size()); }
};

// MultiMatchTable: the working table from which multi-matching builds
// superspots: one column per gel (or per gel group), whose rows the vectors of
// pair matches link across columns. Rows are addressed by pointer; a column's
// rows never move once it is filled, and moving a table keeps every address.
// Copying a table copies it column by column; links between rows of the
// table then point into the copy, links to rows elsewhere stay as they were.
//
// The column operations are static because the group-wise method links gel
// columns of two different tables, whose slot counts are then the other
// group's gel count, not the table's column count.
class MultiMatchTable {
public:
    // The mode of a run: the rows hold spots of gels, or groups of earlier
    // runs. The computation is the same for both.
    static constexpr int kWithinGels = 0;
    static constexpr int kBetweenGroups = 1;

    // A table of `columnCount` empty columns (none for a negative count).
    explicit MultiMatchTable(int columnCount = 0);
    MultiMatchTable(const MultiMatchTable& other);
    MultiMatchTable& operator=(const MultiMatchTable& other);
    MultiMatchTable(MultiMatchTable&&) noexcept = default;
    MultiMatchTable& operator=(MultiMatchTable&&) noexcept = default;
    ~MultiMatchTable() = default;

    // Drops every column and makes `columnCount` empty ones.
    void Reset(int columnCount);

    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    MultiMatchColumn& Column(int index) { return columns_.at(static_cast<std::size_t>(index)); }
    const MultiMatchColumn& Column(int index) const { return columns_.at(static_cast<std::size_t>(index)); }

    // Fills column `index` from the gel (InitGelColumn below) with this
    // table's column count as slot count.
    void InitGelColumn(int index, Gel& gel) { InitGelColumn(Column(index), gel, index, ColumnCount()); }

    // Loads the gel's spot list and makes one row per active spot, in list
    // order, each with `columnCount` empty link slots; every spot of the gel
    // gets its row number in Spot::workValue (-1 for an inactive spot).
    static void InitGelColumn(MultiMatchColumn& column, Gel& gel, int index, int columnCount);

    // One row per group of `groups`, in list order, each with `columnCount`
    // empty slots; every group remembers its row (groupRow).
    static void InitFromSuperSpots(MultiMatchColumn& column, MultiMatchResults& groups, int index, int columnCount);

    // Links the rows of two gel columns through the vectors of `match`
    // (nothing when it is null): `a` is the column of the match's first gel
    // (gel 0), `b` of its second. For each vector in order whose two spots are
    // both active and have rows in the columns: when neither row is linked
    // towards the other column yet, they are linked both ways. The first
    // vector wins; an existing link is never replaced.
    static void LinkByMatch(MultiMatchColumn& a, MultiMatchColumn& b, int indexA, int indexB, const PairMatch* match);
    // The same, for gel columns of two group tables; the indices are then
    // the gels' places within their groups.
    static void LinkByMatchThunk(MultiMatchColumn& a, MultiMatchColumn& b, int indexA, int indexB,
                                 const PairMatch* match)
    {
        LinkByMatch(a, b, indexA, indexB, match);
    }

    // Empties every link slot of every row of the column; when `slotCount`
    // differs from the rows' slot count, each row first gets `slotCount`
    // slots.
    static void RemoveEntry(MultiMatchColumn& column, int slotCount);

    // Links the rows of two group-level columns by a majority vote over the
    // cross-group links of their spots; the analysis layer computes it
    // (multimatchanalysis::CombineRows).
    static void CombineRows(MultiMatchColumn& a, MultiMatchColumn& b, int indexA, int indexB);

private:
    std::vector<MultiMatchColumn> columns_;
};
