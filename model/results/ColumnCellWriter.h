#pragma once

#include "model/results/CellNumberText.h"
#include "model/results/SuperSpotGridTable.h"

#include <string>

// ColumnCellWriter: forms the cells of one column of a superspot table for
// row after row of an export, exactly as SuperSpotGridTable::AppendValue
// forms them, with what depends on the column alone decided once: the
// value source, the number format, the percentage scaling, the gel of a
// spot column and the spot runs of a group column and of its reference
// group. An export forms a million cells; per cell only the getter runs.
//
// The writer reads the table's groups and reference groups when it is made;
// it must not outlive a change of the table's columns, groups or gels.
class ColumnCellWriter {
public:
    // `cell` is the column as SuperSpotGridTable::LocateCell locates it in
    // any row (its spot is not used).
    ColumnCellWriter(const SuperSpotGridTable& table, const CellLocation& cell);

    // Appends the column's text for a data row whose superspot and spots
    // `row` holds (SuperSpotGridTable::FillRowSpots); spots the row does
    // not hold are looked up on its superspot. Nothing is appended for a
    // column outside the table.
    void Append(const RowCells& row, std::string& out) const;

    // True when no text of the column can hold a separator, a quote or a
    // line break: numbers in the fixed forms and the marks of missing
    // values, so that an export need not look.
    bool FormsPlainText() const;
    // True for a column of texts (names, annotations, ids as text), whose
    // cells an export guards as text; numbers are never guarded.
    bool FormsText() const;

private:
    // The spots of group `first`, `count` in the row; looked up on the
    // superspot when the row holds fewer spots than the comparison's gels.
    struct GroupRun {
        int first = -1;
        int count = 0;
    };

    void AppendInteger(int64_t value, std::string& out) const;
    void AppendReal(double value, std::string& out) const;
    void AppendText(const std::string& text, std::string& out) const;
    void AppendMissing(std::string& out) const;
    std::span<Spot* const> Spots(const RowCells& row, GroupRun run, int group, std::vector<Spot*>& storage) const;

    const SuperSpotGridTable& table_;
    const TableColumn* column_ = nullptr;
    CellNumberFormat format_;
    bool percentage_ = false;
    int group_ = -1;
    int gelIndex_ = -1;
    Gel* gel_ = nullptr;
    GroupRun run_;
    GroupRun referenceRun_;
    int reference_ = -1;
    // False where GetCellValue gives no value: a reference getter of a
    // group compared with itself or of no group.
    bool referenceApplies_ = false;
    // A column of the catalogue's EUID getters, whose texts are appended
    // without a string of their own.
    enum class Euid { None, SuperSpot, Spot };
    Euid euid_ = Euid::None;
};
