#pragma once

#include "model/results/GroupStatistics.h"

#include <cstdint>
#include <string>
#include <variant>

class ComparedSuperSpot;
class Gel;
class SuperSpot;
struct Spot;

// What a column of the superspot table shows: about the superspot itself,
// statistics per gel group, or about its spot on each compared gel.
enum class ColumnKind { SuperSpot = 1, Group = 2, Spot = 3 };
enum class ColumnValueType { Integer = 1, Real = 2, Text = 3 };

// The value function of a column. The alternative held is the column's
// value source: what the getter receives and what it returns.
//   0 text, 1 integer, 2 real of the row's superspot on the compared gels;
//   3 integer, 4 real of the cell group's spot array;
//   5 real of the reference group's array against the cell group's;
//   6 integer, 7 real, 8 text of the cell gel's spot.
using SuperSpotTextGetter = std::string (*)(const ComparedSuperSpot&);
using SuperSpotIntegerGetter = int (*)(const ComparedSuperSpot&);
using SuperSpotRealGetter = float (*)(const ComparedSuperSpot&);
using GroupIntegerGetter = int (*)(results::GroupSpotArray);
using GroupRealGetter = float (*)(results::GroupSpotArray);
using ReferenceRealGetter = float (*)(results::GroupSpotArray reference, results::GroupSpotArray group);
using SpotIntegerGetter = int (*)(Gel&, Spot&);
using SpotRealGetter = float (*)(Gel&, Spot&);
using SpotTextGetter = std::string (*)(Gel&, Spot&);
using ColumnGetter = std::variant<SuperSpotTextGetter, SuperSpotIntegerGetter, SuperSpotRealGetter,
                                  GroupIntegerGetter, GroupRealGetter, ReferenceRealGetter, SpotIntegerGetter,
                                  SpotRealGetter, SpotTextGetter>;

// The text setter of an editable column: (text, superspot, the cell's gel
// or null, its spot or null).
using ColumnSetter = void (*)(const std::string& text, SuperSpot& superSpot, Gel* gel, Spot* spot);

// The value a sort computed for one row; `present` is false for a superspot
// without a row.
struct SortKey {
    bool present = false;
    int64_t integer = 0;
    double real = 0.0;
    std::string text;
};

// An ordering of two rows by their keys: below 0 when `a` comes first, above
// 0 when `b` does, 0 when they tie.
using ColumnComparator = int (*)(const SuperSpot& a, const SortKey& keyA, const SuperSpot& b, const SortKey& keyB);

// The orderings every column gets by its value type. Numbers: the largest
// (descending) or smallest (ascending) first, values below 0 (not available)
// last both ways. Texts: byte-wise comparison, greatest or smallest first.
// Rows without a key come last in every ordering.
int CompareIntegersDescending(const SuperSpot&, const SortKey& a, const SuperSpot&, const SortKey& b);
int CompareIntegersAscending(const SuperSpot&, const SortKey& a, const SuperSpot&, const SortKey& b);
int CompareRealsDescending(const SuperSpot&, const SortKey& a, const SuperSpot&, const SortKey& b);
int CompareRealsAscending(const SuperSpot&, const SortKey& a, const SuperSpot&, const SortKey& b);
int CompareTextsDescending(const SuperSpot&, const SortKey& a, const SuperSpot&, const SortKey& b);
int CompareTextsAscending(const SuperSpot&, const SortKey& a, const SuperSpot&, const SortKey& b);
// The "ID" column's: by the superspot's own id, largest or smallest first.
int CompareDisplayIdsDescending(const SuperSpot& a, const SortKey&, const SuperSpot& b, const SortKey&);
int CompareDisplayIdsAscending(const SuperSpot& a, const SortKey&, const SuperSpot& b, const SortKey&);

// TableColumn: one entry of the superspot table's column catalogue. The
// long title is the short one when registered empty; `format` is the printf
// format of numbers (empty for texts); a column is read-only until it gets
// a setter. `sortAscendingNext` makes an undirected sort alternate.
struct TableColumn {
    int id = 0;
    std::string shortTitle;
    std::string longTitle;
    std::string format;
    ColumnKind kind = ColumnKind::SuperSpot;
    ColumnValueType valueType = ColumnValueType::Text;
    bool visible = false;
    bool sortAscendingNext = false;
    bool readOnly = true;
    ColumnGetter getter;
    ColumnComparator compareDescending = nullptr;
    ColumnComparator compareAscending = nullptr;
    ColumnSetter setter = nullptr;

    // The value source, 0 .. 8 (the getter's alternative).
    int Source() const { return static_cast<int>(getter.index()); }
    // Reals of a percentage column ("%%" in the format) show times 100.
    bool IsPercentage() const;
};
