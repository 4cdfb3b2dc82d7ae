/*
 * Forms the text of one table column for row after row. The constructor resolves what stays the
 * same down the column, and Append then visits the column's getter, whose type selects the
 * arguments: the superspot, the spot on one gel, or the spots of one or two groups. The result
 * goes through AppendInteger, AppendReal or AppendText, which format it or fall back to the mark
 * of a missing value. The two EUID columns bypass that step and write straight into the output.
 */
#include "model/results/ColumnCellWriter.h"

#include "core/multimatch/GelComparison.h"
#include "core/multimatch/SuperSpot.h"
#include "model/results/ColumnValues.h"

#include <cmath>
#include <type_traits>
#include <variant>

ColumnCellWriter::ColumnCellWriter(const SuperSpotGridTable& table, const CellLocation& cell)
    : table_(table), format_(cell.column != nullptr ? cell.column->format : std::string())
{
    // AppendValue writes nothing for these, whatever the row.
    if (cell.column == nullptr || table.GetComparison() == nullptr || table.GetRowCount() == 0)
        return;
    // Set only past the checks above: a null column_ marks a writer that appends nothing, and the
    // members below keep their defaults.
    column_ = cell.column;
    percentage_ = column_->IsPercentage();
    group_ = cell.group;
    gelIndex_ = cell.gel;
    gel_ = gelIndex_ >= 0 ? table.GetComparison()->GelAt(gelIndex_) : nullptr;
    run_ = {table.GetGroupFirstGel(group_), table.GetGroupGelCount(group_)};
    reference_ = table.GetReferenceGroup(group_);
    // A group that is its own reference has nothing to be compared with, so its reference columns
    // show the missing mark.
    referenceApplies_ = group_ >= 0 && reference_ != group_;
    referenceRun_ = {table.GetGroupFirstGel(reference_), table.GetGroupGelCount(reference_)};
    // The EUID columns form their texts in place rather than as strings.
    if (const auto* getter = std::get_if<SuperSpotTextGetter>(&column_->getter);
        getter != nullptr && *getter == &results::SuperSpotEuidText)
        euid_ = Euid::SuperSpot;
    // Recognised by the getter's address, so a different function returning the same text would
    // still work, through a string of its own.
    if (const auto* getter = std::get_if<SpotTextGetter>(&column_->getter);
        getter != nullptr && *getter == &results::SpotEuidText)
        euid_ = Euid::Spot;
}

bool ColumnCellWriter::FormsPlainText() const
{
    // Such a writer appends nothing, so there is nothing to guard.
    if (column_ == nullptr)
        return true;
    switch (column_->valueType) {
    case ColumnValueType::Integer:
        return format_.FormsDigitsOnly(false);
    case ColumnValueType::Real:
        return format_.FormsDigitsOnly(true);
    default:
        return false;
    }
}

bool ColumnCellWriter::FormsText() const
{
    return column_ != nullptr && column_->valueType == ColumnValueType::Text;
}

// The result may point into `storage`, which therefore has to live as long as the span is used.
std::span<Spot* const> ColumnCellWriter::Spots(const RowCells& row, GroupRun run, int group,
                                                std::vector<Spot*>& storage) const
{
    // The run is taken from the row only if it fits whole: first 3 and count 2 need at least 5
    // spots. A first of -1 or a shorter row leads to the lookup on the superspot.
    if (run.first >= 0 && static_cast<size_t>(run.first) + static_cast<size_t>(run.count) <= row.spots.size())
        return row.spots.subspan(static_cast<size_t>(run.first), static_cast<size_t>(run.count));
    storage = table_.GetGroupSpots(*row.superSpot, group);
    return storage;
}

// The value types below follow SuperSpotGridTable::AppendCell: a value of
// another type than the column's leaves the column's own member at its
// "not available" default.
void ColumnCellWriter::AppendInteger(int64_t value, std::string& out) const
{
    // Getters return -1 for a value that is not available, so a negative number is written as
    // missing.
    if (column_->valueType == ColumnValueType::Integer && value >= 0)
        format_.Append(static_cast<long>(value), out);
    else
        AppendMissing(out);
}

void ColumnCellWriter::AppendReal(double value, std::string& out) const
{
    // A real that is not finite is not available; a percentage shows
    // times 100.
    double real = std::isfinite(value) ? value : -1.0;
    // Scaled before formatting: 0.125 becomes 12.5, which "%.2f%%" writes as "12.50%".
    if (percentage_ && real >= 0.0)
        real *= 100.0;
    if (column_->valueType == ColumnValueType::Real && real >= 0.0)
        format_.Append(real, out);
    else
        AppendMissing(out);
}

void ColumnCellWriter::AppendText(const std::string& text, std::string& out) const
{
    if (column_->valueType == ColumnValueType::Text)
        out += text;
    else
        AppendMissing(out);
}

// The mark follows the column's type, not the getter's: "X" for integers, "N.A." for reals and an
// empty cell for texts.
void ColumnCellWriter::AppendMissing(std::string& out) const
{
    switch (column_->valueType) {
    case ColumnValueType::Integer:
        out += 'X';
        return;
    case ColumnValueType::Real:
        out.append("N.A.", 4);
        return;
    case ColumnValueType::Text:
        return;
    }
    out += '-';
}

void ColumnCellWriter::Append(const RowCells& row, std::string& out) const
{
    if (column_ == nullptr)
        return;
    if (row.superSpot == nullptr) {
        AppendMissing(out);
        return;
    }
    // The lambda is instantiated once per getter type, and `if constexpr` keeps only the branch
    // whose call fits that type.
    std::visit(
        [&](auto getter) {
            using Getter = decltype(getter);
            if (getter == nullptr) {
                AppendMissing(out);
                return;
            }
            if constexpr (std::is_same_v<Getter, SuperSpotTextGetter>) {
                // The value type is tested here too because this path skips AppendText, which
                // would otherwise write the missing mark for a column that is not of texts.
                if (euid_ == Euid::SuperSpot && column_->valueType == ColumnValueType::Text)
                    results::AppendSuperSpotEuid(row.superSpot, out);
                else
                    AppendText(getter(ComparedSuperSpot(*row.superSpot, *table_.GetComparison())), out);
            } else if constexpr (std::is_same_v<Getter, SuperSpotIntegerGetter>) {
                AppendInteger(getter(ComparedSuperSpot(*row.superSpot, *table_.GetComparison())), out);
            } else if constexpr (std::is_same_v<Getter, SuperSpotRealGetter>) {
                AppendReal(getter(ComparedSuperSpot(*row.superSpot, *table_.GetComparison())), out);
            } else if constexpr (std::is_same_v<Getter, GroupIntegerGetter>) {
                std::vector<Spot*> looked;
                AppendInteger(getter(Spots(row, run_, group_, looked)), out);
            } else if constexpr (std::is_same_v<Getter, GroupRealGetter>) {
                std::vector<Spot*> looked;
                AppendReal(getter(Spots(row, run_, group_, looked)), out);
            } else if constexpr (std::is_same_v<Getter, ReferenceRealGetter>) {
                // Checked before any spots are fetched, as the getter would have no reference to
                // compare with.
                if (!referenceApplies_) {
                    AppendMissing(out);
                    return;
                }
                std::vector<Spot*> looked;
                // Both spans are in use during the one call, so each needs a vector of its own;
                // the reference group's spots are the first argument.
                std::vector<Spot*> lookedReference;
                AppendReal(getter(Spots(row, referenceRun_, reference_, lookedReference),
                                  Spots(row, run_, group_, looked)),
                           out);
            } else {
                Spot* spot = nullptr;
                // A null spot held by the row is final and shows as missing; the superspot is
                // asked only when the row is too short to cover this gel.
                if (gelIndex_ >= 0 && static_cast<size_t>(gelIndex_) < row.spots.size())
                    spot = row.spots[static_cast<size_t>(gelIndex_)];
                else if (gel_ != nullptr)
                    spot = row.superSpot->GetSpotOnGel(gel_);
                // The spot getters take references, so both pointers must be set before the calls
                // below.
                if (gel_ == nullptr || spot == nullptr) {
                    AppendMissing(out);
                    return;
                }
                if constexpr (std::is_same_v<Getter, SpotIntegerGetter>)
                    AppendInteger(getter(*gel_, *spot), out);
                else if constexpr (std::is_same_v<Getter, SpotRealGetter>)
                    AppendReal(getter(*gel_, *spot), out);
                else if (euid_ == Euid::Spot && column_->valueType == ColumnValueType::Text)
                    results::AppendSpotEuid(spot, out);
                else
                    AppendText(getter(*gel_, *spot), out);
            }
        },
        column_->getter);
}
