/*
 * Turns a gel comparison into a grid with superspots as rows. The superspot columns come first,
 * then for each group its spot columns gel by gel, followed by its group columns. Rebuild derives
 * rows and groups from the comparison, and LocateCell maps a grid column to a registered column,
 * group and gel. GetCellValue runs the column's getter and serves text, colours and sort keys
 * alike. Rows, groups and the column total are cached, so Refresh must follow a change of gels,
 * and UpdateColumnCount a change of visibility.
 */
#include "model/results/SuperSpotGridTable.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/multimatch/MultiMatch.h"
#include "core/spot/Spot.h"
#include "core/multimatch/SuperSpot.h"
#include "model/results/CellColour.h"
#include "model/results/CellNumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

namespace {

// The number of compared gels the last rebuild of any table saw: a change
// empties the analysis sets' cache of parameter ranges.
int g_lastGelCount = -1;

constexpr uint32_t kExcludedSpot = 0x100;
constexpr RgbColour kMissingSpotText{120, 120, 120};
constexpr RgbColour kExcludedSpotBackground{180, 180, 180};
constexpr RgbColour kWhiteText{255, 255, 255};

std::vector<const TableColumn*>& VisibleList(ColumnKind kind, std::vector<const TableColumn*>& superSpot,
                                             std::vector<const TableColumn*>& spot,
                                             std::vector<const TableColumn*>& group)
{
    switch (kind) {
    case ColumnKind::SuperSpot:
        return superSpot;
    case ColumnKind::Spot:
        return spot;
    default:
        return group;
    }
}

int BlockOrder(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::SuperSpot:
        return 0;
    case ColumnKind::Spot:
        return 1;
    default:
        return 2;
    }
}

// A real that a getter could not form as a finite number is not available.
double Available(double value)
{
    return std::isfinite(value) ? value : -1.0;
}

}  // namespace

SuperSpotGridTable::SuperSpotGridTable(GelComparison* comparison) : comparison_(comparison) {}

SuperSpotGridTable::~SuperSpotGridTable() = default;

// ---- Columns -----------------------------------------------------------------

int SuperSpotGridTable::AddColumn(int id, const std::string& shortTitle, const std::string& longTitle,
                                  const std::string& format, bool visible, ColumnGetter getter,
                                  ColumnComparator compareDescending, ColumnComparator compareAscending,
                                  ColumnKind kind, ColumnValueType valueType)
{
    auto column = std::make_unique<TableColumn>();
    column->id = id;
    column->shortTitle = shortTitle;
    column->longTitle = longTitle.empty() ? shortTitle : longTitle;
    column->format = format;
    column->kind = kind;
    column->valueType = valueType;
    column->visible = visible;
    column->getter = getter;
    column->compareDescending = compareDescending;
    column->compareAscending = compareAscending;
    // The end of the kind's block: blocks are superspot, spot, group.
    const auto end = std::find_if(columns_.begin(), columns_.end(), [kind](const auto& existing) {
        // columns_ is already sorted by block, so the first column of a later block marks the end
        // of this one. With two superspot columns and one group column registered, a new spot
        // column finds the group column and goes in at index 2.
        return BlockOrder(existing->kind) > BlockOrder(kind);
    });
    // Taken before the insert, which invalidates the iterator. The result is the position at this
    // moment: a column added later to an earlier block shifts it by one. Pointers to columns stay
    // good, as each column is allocated on its own.
    const auto index = static_cast<int>(end - columns_.begin());
    columns_.insert(end, std::move(column));
    switch (kind) {
    case ColumnKind::SuperSpot:
        ++registeredSuperSpot_;
        break;
    case ColumnKind::Spot:
        ++registeredSpot_;
        break;
    case ColumnKind::Group:
        ++registeredGroup_;
        break;
    }
    RecountVisible();
    return index;
}

void SuperSpotGridTable::SetColumnComparators(int id, ColumnComparator compareDescending,
                                              ColumnComparator compareAscending)
{
    if (TableColumn* column = FindColumn(id)) {
        column->compareDescending = compareDescending;
        column->compareAscending = compareAscending;
    }
}

void SuperSpotGridTable::SetColumnSetter(int id, ColumnSetter setter)
{
    if (TableColumn* column = FindColumn(id)) {
        // A null setter makes the column read-only again, so SetValue and GetAttr agree on which
        // data cells can be edited.
        column->setter = setter;
        column->readOnly = setter == nullptr;
    }
}

TableColumn* SuperSpotGridTable::FindColumn(int id) const
{
    for (const auto& column : columns_) {
        if (column->id == id)
            return column.get();
    }
    return nullptr;
}

std::vector<int> SuperSpotGridTable::GetColumnIds() const
{
    std::vector<int> ids;
    for (const auto& column : columns_)
        ids.push_back(column->id);
    return ids;
}

std::vector<int> SuperSpotGridTable::GetSpotColumnIds() const
{
    std::vector<int> ids;
    for (const auto& column : columns_) {
        if (column->kind == ColumnKind::Spot)
            ids.push_back(column->id);
    }
    return ids;
}

std::vector<int> SuperSpotGridTable::GetHiddenColumnIds() const
{
    std::vector<int> ids;
    for (const auto& column : columns_) {
        if (!column->visible)
            ids.push_back(column->id);
    }
    return ids;
}

void SuperSpotGridTable::SetColumnVisible(int id, bool visible)
{
    if (TableColumn* column = FindColumn(id))
        column->visible = visible;
    RecountVisible();
}

void SuperSpotGridTable::SetHiddenColumns(const std::vector<int>& ids)
{
    // An empty list changes nothing, so it cannot be used to show every column. A list with
    // entries replaces the earlier choice: all columns are shown first, then the named ones are
    // hidden, and ids that no column has are skipped.
    if (ids.empty())
        return;
    for (const auto& column : columns_)
        column->visible = true;
    for (int id : ids) {
        if (TableColumn* column = FindColumn(id))
            column->visible = false;
    }
    RecountVisible();
}

int SuperSpotGridTable::VisibleCount(ColumnKind kind) const
{
    switch (kind) {
    case ColumnKind::SuperSpot:
        return static_cast<int>(visibleSuperSpot_.size());
    case ColumnKind::Spot:
        return static_cast<int>(visibleSpot_.size());
    default:
        return static_cast<int>(visibleGroup_.size());
    }
}

// Rebuilds the three lists from columns_, so that each keeps the registration order of its kind.
// VisibleColumn and the arithmetic in LocateCell index these lists, which hold plain pointers to
// columns that columns_ owns.
void SuperSpotGridTable::RecountVisible()
{
    visibleSuperSpot_.clear();
    visibleSpot_.clear();
    visibleGroup_.clear();
    for (const auto& column : columns_) {
        if (column->visible)
            VisibleList(column->kind, visibleSuperSpot_, visibleSpot_, visibleGroup_).push_back(column.get());
    }
}

void SuperSpotGridTable::UpdateColumnCount()
{
    const int gels = comparison_ != nullptr ? comparison_->GelCount() : 0;
    // Spot columns repeat for each gel and group columns for each group. With 3 superspot, 2 spot
    // and 1 group column visible and 4 gels in 2 groups, the total is 3 + 4 * 2 + 2 * 1 = 13.
    columnCount_ = VisibleCount(ColumnKind::SuperSpot) + gels * VisibleCount(ColumnKind::Spot) +
                   GetGroupCount() * VisibleCount(ColumnKind::Group);
}

const TableColumn* SuperSpotGridTable::VisibleColumn(ColumnKind kind, int n) const
{
    const auto& list = kind == ColumnKind::SuperSpot ? visibleSuperSpot_
                       : kind == ColumnKind::Spot    ? visibleSpot_
                                                     : visibleGroup_;
    return n >= 0 && n < static_cast<int>(list.size()) ? list[static_cast<size_t>(n)] : nullptr;
}

// ---- Rows and groups -------------------------------------------------------------

void SuperSpotGridTable::Rebuild(bool showAll)
{
    // Rows hold positions in the comparison's superspot list, not pointers, so they go stale as
    // soon as that list is reordered or shortened. Unless showAll is set, a superspot for which
    // HasActiveSpot is false gets no row.
    rowSuperSpots_.clear();
    superSpotRows_.clear();
    const int superSpotCount = comparison_ != nullptr ? comparison_->GetSuperSpotCount() : 0;
    int activeRow = 0;
    for (int i = 0; i < superSpotCount; ++i) {
        SuperSpot* superSpot = comparison_->GetSuperSpot(i);
        if (superSpot == nullptr)
            continue;
        const bool active = ComparedSuperSpot(*superSpot, *comparison_).HasActiveSpot();
        if (showAll || active)
            rowSuperSpots_.push_back(i);
        if (active)
            superSpotRows_[superSpot->DatabaseId()] = activeRow++;
    }

    // The choice of reference is remembered by group position, not by group. A kept reference that
    // is still a valid position stays, another becomes 0, and added groups start at 0. With
    // references {2, 2, 0} and only two groups left, both become 0.
    const std::vector<int> keptReferences = referenceGroups_;
    groupGelCounts_.clear();
    groupFirstGels_.clear();
    referenceGroups_.clear();
    std::vector<const GelGroup*> seen;
    const int gelCount = comparison_ != nullptr ? comparison_->GelCount() : 0;
    for (int k = 0; k < gelCount; ++k) {
        const Gel* gel = comparison_->GelAt(k);
        const GelGroup* group = gel != nullptr ? gel->Group() : nullptr;
        // A new group starts at the first gel of a GelGroup not met before, and each gel is
        // counted for the group opened last. First gel plus count therefore describes a group only
        // if its gels stand next to one another in the comparison.
        if (groupGelCounts_.empty() || std::find(seen.begin(), seen.end(), group) == seen.end()) {
            seen.push_back(group);
            groupGelCounts_.push_back(0);
            groupFirstGels_.push_back(k);
            referenceGroups_.push_back(0);
        }
        ++groupGelCounts_.back();
    }
    for (size_t g = 0; g < referenceGroups_.size() && g < keptReferences.size(); ++g) {
        const int reference = keptReferences[g];
        referenceGroups_[g] = reference >= 0 && reference < GetGroupCount() ? reference : 0;
    }

    // Statistics need something to compare and a spread within it: at least two groups, and two or
    // more gels in each. ReapplySort does nothing while this is false.
    hasGroupStatistics_ = GetGroupCount() >= 2 &&
                          std::all_of(groupGelCounts_.begin(), groupGelCounts_.end(), [](int n) { return n > 1; });
    if (gelCount != g_lastGelCount) {
        gelsChanged_ = true;
        g_lastGelCount = gelCount;
    }
}

void SuperSpotGridTable::Refresh()
{
    // The column total uses the group count that Rebuild sets, so the order of the two calls
    // matters.
    Rebuild(false);
    UpdateColumnCount();
}

SuperSpot* SuperSpotGridTable::GetRowSuperSpotPointer(int index) const
{
    // The index counts data rows from 0. Methods that take a grid row count the gel-name row as 0
    // and pass row - 1 here.
    if (comparison_ == nullptr || index < 0 || index >= GetRowCount())
        return nullptr;
    return comparison_->GetSuperSpot(rowSuperSpots_[static_cast<size_t>(index)]);
}

std::optional<ComparedSuperSpot> SuperSpotGridTable::GetRowSuperSpot(int index) const
{
    SuperSpot* superSpot = GetRowSuperSpotPointer(index);
    if (superSpot == nullptr)
        return std::nullopt;
    return ComparedSuperSpot(*superSpot, *comparison_);
}

int SuperSpotGridTable::FindSuperSpotRow(const SuperSpot* superSpot) const
{
    if (superSpot == nullptr)
        return -1;
    for (int index = 0; index < GetRowCount(); ++index) {
        if (GetRowSuperSpotPointer(index) == superSpot)
            return index;
    }
    return -1;
}

int SuperSpotGridTable::GetGroupGelCount(int group) const
{
    return group >= 0 && group < GetGroupCount() ? groupGelCounts_[static_cast<size_t>(group)] : 0;
}

int SuperSpotGridTable::GetGroupFirstGel(int group) const
{
    return group >= 0 && group < GetGroupCount() ? groupFirstGels_[static_cast<size_t>(group)] : -1;
}

GelGroup* SuperSpotGridTable::GetGroup(int group) const
{
    const int first = GetGroupFirstGel(group);
    if (first < 0 || comparison_ == nullptr)
        return nullptr;
    const Gel* gel = comparison_->GelAt(first);
    return gel != nullptr ? gel->Group() : nullptr;
}

int SuperSpotGridTable::GetGroupOfGel(int gelIndex) const
{
    if (gelIndex < 0)
        return -1;
    // Groups lie in gel order, so the first one that ends after the gel contains it. With groups
    // of 3 and 2 gels, gel 4 is not below 0 + 3 but is below 3 + 2, which gives group 1;
    // GetGelIndexInGroup then gives 4 - 3 = 1.
    for (int g = 0; g < GetGroupCount(); ++g) {
        if (gelIndex < groupFirstGels_[static_cast<size_t>(g)] + groupGelCounts_[static_cast<size_t>(g)])
            return g;
    }
    return -1;
}

int SuperSpotGridTable::GetGelIndexInGroup(int gelIndex) const
{
    const int group = GetGroupOfGel(gelIndex);
    return group < 0 ? -1 : gelIndex - groupFirstGels_[static_cast<size_t>(group)];
}

std::vector<Spot*> SuperSpotGridTable::GetGroupSpots(const SuperSpot& superSpot, int group) const
{
    std::vector<Spot*> spots;
    const int first = GetGroupFirstGel(group);
    if (first < 0 || comparison_ == nullptr)
        return spots;
    const int count = GetGroupGelCount(group);
    spots.reserve(static_cast<size_t>(count));
    for (int k = first; k < first + count; ++k)
        spots.push_back(superSpot.GetSpotOnGel(comparison_->GelAt(k)));
    return spots;
}

void SuperSpotGridTable::FillRowSpots(const SuperSpot& superSpot, std::vector<Spot*>& spots) const
{
    spots.clear();
    if (comparison_ == nullptr)
        return;
    const int count = comparison_->GelCount();
    spots.reserve(static_cast<size_t>(count));
    // The index is the gel's place in the comparison. GetCellValue cuts group spans out of row
    // spots by that index, so no gel may be skipped, even if it has no spot.
    for (int k = 0; k < count; ++k)
        spots.push_back(superSpot.GetSpotOnGel(comparison_->GelAt(k)));
}

std::vector<Spot*> SuperSpotGridTable::GetGroupSpots(const ComparedSuperSpot& superSpot, int group) const
{
    return GetGroupSpots(superSpot.Get(), group);
}

int SuperSpotGridTable::GetReferenceGroup(int group) const
{
    return group >= 0 && group < GetGroupCount() ? referenceGroups_[static_cast<size_t>(group)] : 0;
}

void SuperSpotGridTable::SetReferenceGroup(int group, int reference)
{
    // An index out of range is ignored. A group may be its own reference, in which case its
    // comparing columns have no value.
    if (group >= 0 && group < GetGroupCount() && reference >= 0 && reference < GetGroupCount())
        referenceGroups_[static_cast<size_t>(group)] = reference;
}

// ---- Cells -------------------------------------------------------------------

CellLocation SuperSpotGridTable::LocateCell(int row, int col) const
{
    CellLocation cell;
    const int vs = VisibleCount(ColumnKind::SuperSpot);
    const int vp = VisibleCount(ColumnKind::Spot);
    const int vg = VisibleCount(ColumnKind::Group);
    if (col < 0)
        return cell;
    if (col < vs) {
        cell.column = VisibleColumn(ColumnKind::SuperSpot, col);
    } else {
        // With 2 superspot, 3 spot and 2 group columns visible and two groups of 2 gels, column 12
        // gives n = 10. Group 0 covers 0 to 7, its 6 spot columns and 2 group columns, so g goes
        // on to 1, where the spot columns end at 12 + 2 = 14. Taking off the 2 group columns
        // leaves 8, which is gel 8 / 3 = 2 and spot column 8 % 3 = 2.
        const int64_t n = col - vs;
        int64_t spotColumns = 0;  // S: the spot columns of the groups up to g
        for (int g = 0; g < GetGroupCount(); ++g) {
            spotColumns += static_cast<int64_t>(vp) * groupGelCounts_[static_cast<size_t>(g)];
            const int64_t groupColumns = static_cast<int64_t>(vg) * g;  // T: those of the groups before g
            if (n < spotColumns + groupColumns) {
                if (vp <= 0)
                    break;
                // Only the group columns of earlier groups are taken off; their spot columns stay
                // in, so the quotient is the gel's index in the whole comparison, not within its
                // group.
                const int64_t inSpots = n - groupColumns;
                cell.group = g;
                cell.gel = static_cast<int>(inSpots / vp);
                cell.column = VisibleColumn(ColumnKind::Spot, static_cast<int>(inSpots % vp));
                cell.firstSubColumn = inSpots % vp == 0;
                break;
            }
            if (n < spotColumns + groupColumns + vg) {
                cell.group = g;
                cell.column = VisibleColumn(ColumnKind::Group, static_cast<int>(n - spotColumns - groupColumns));
                break;
            }
        }
    }
    cell.spot = SpotForCell(row, cell);
    return cell;
}

CellValue SuperSpotGridTable::GetCellValue(int index, const TableColumn& column, int group, int gelIndex,
                                           Spot* spot, const RowCells* row) const
{
    CellValue value;
    SuperSpot* superSpot = row != nullptr ? row->superSpot : GetRowSuperSpotPointer(index);
    const std::span<Spot* const> rowSpots = row != nullptr ? row->spots : std::span<Spot* const>();
    if (superSpot == nullptr)
        return value;
    // Two stores, as a reference getter holds the spans of both groups at once and a shared vector
    // would be overwritten by the second lookup.
    std::vector<Spot*> looked;
    std::vector<Spot*> lookedReference;
    // Gives a group's spots as a slice of the row's spots when these reach far enough, otherwise
    // looks them up into storage, which must outlive the span.
    const auto groupSpots = [&](int g, std::vector<Spot*>& storage) -> std::span<Spot* const> {
        const int first = GetGroupFirstGel(g);
        const int count = GetGroupGelCount(g);
        if (first >= 0 && static_cast<size_t>(first) + static_cast<size_t>(count) <= rowSpots.size())
            return rowSpots.subspan(static_cast<size_t>(first), static_cast<size_t>(count));
        storage = GetGroupSpots(*superSpot, g);
        return storage;
    };
    const ComparedSuperSpot compared(*superSpot, *comparison_);
    Gel* gel = gelIndex >= 0 ? comparison_->GelAt(gelIndex) : nullptr;
    std::visit(
        [&](auto getter) {
            using Getter = decltype(getter);
            if (getter == nullptr)
                return;
            // The getter's type, not the column's kind, decides what is called and which field of
            // the value is set. It has to match valueType, or AppendCell would read a field that
            // was not filled.
            if constexpr (std::is_same_v<Getter, SuperSpotTextGetter>) {
                value.text = getter(compared);
            } else if constexpr (std::is_same_v<Getter, SuperSpotIntegerGetter>) {
                value.integer = getter(compared);
            } else if constexpr (std::is_same_v<Getter, SuperSpotRealGetter>) {
                value.real = getter(compared);
            } else if constexpr (std::is_same_v<Getter, GroupIntegerGetter>) {
                value.integer = getter(groupSpots(group, looked));
            } else if constexpr (std::is_same_v<Getter, GroupRealGetter>) {
                value.real = getter(groupSpots(group, looked));
            } else if constexpr (std::is_same_v<Getter, ReferenceRealGetter>) {
                // A group compared with itself has no value.
                const int reference = GetReferenceGroup(group);
                if (group < 0 || reference == group)
                    return;
                value.real = getter(groupSpots(reference, lookedReference), groupSpots(group, looked));
            } else if (gel != nullptr && spot != nullptr) {
                if constexpr (std::is_same_v<Getter, SpotIntegerGetter>)
                    value.integer = getter(*gel, *spot);
                else if constexpr (std::is_same_v<Getter, SpotRealGetter>)
                    value.real = getter(*gel, *spot);
                else
                    value.text = getter(*gel, *spot);
            }
        },
        column.getter);
    value.real = Available(value.real);
    // For percentage columns the getter returns a fraction: 0.25 becomes 25, while -1 stays as it
    // is so that it still reads as not available. Sort keys get the scaled value too.
    if (column.IsPercentage() && value.real >= 0.0)
        value.real *= 100.0;
    return value;
}

void SuperSpotGridTable::AppendCell(const TableColumn& column, const CellValue& value, std::string& out) const
{
    // A negative number means not available, so no column can show a real negative value: integers
    // become X and reals N.A. Text ignores the column's format.
    switch (column.valueType) {
    case ColumnValueType::Integer:
        if (value.integer < 0)
            out += 'X';
        else
            AppendCellNumber(column.format, static_cast<long>(value.integer), out);
        return;
    case ColumnValueType::Real:
        if (value.real < 0.0)
            out += "N.A.";
        else
            AppendCellNumber(column.format, value.real, out);
        return;
    case ColumnValueType::Text:
        out += value.text;
        return;
    }
    out += '-';
}

std::string SuperSpotGridTable::GetValue(int row, int col) const
{
    std::string text;
    AppendValue(row, LocateCell(row, col), text);
    return text;
}

Spot* SuperSpotGridTable::SpotForCell(int row, const CellLocation& cell) const
{
    if (cell.gel < 0 || row < 1 || comparison_ == nullptr)
        return nullptr;
    const SuperSpot* superSpot = GetRowSuperSpotPointer(row - 1);
    return superSpot != nullptr ? superSpot->GetSpotOnGel(comparison_->GelAt(cell.gel)) : nullptr;
}

void SuperSpotGridTable::AppendValue(int row, const CellLocation& cell, std::string& out,
                                     const RowCells* rowCells) const
{
    if (GetRowCount() == 0 || comparison_ == nullptr || cell.column == nullptr)
        return;
    if (row == 0) {
        // Row 0 carries the gel names. Only the first spot column of a gel gets the name, as
        // GetAttr spreads that cell over the gel's other visible spot columns.
        if (cell.column->kind != ColumnKind::Spot || !cell.firstSubColumn)
            return;
        if (Gel* gel = comparison_->GelAt(cell.gel))
            out += gel->GetName();
        return;
    }
    const int index = row - 1;
    // The stored position may lie past the end if superspots were removed since the last Rebuild;
    // such a row stays empty. With rowCells the superspot is already in hand, so the lookup and
    // its check are skipped.
    if (rowCells == nullptr &&
        (index >= GetRowCount() || rowSuperSpots_[static_cast<size_t>(index)] >= comparison_->GetSuperSpotCount()))
        return;
    AppendCell(*cell.column, GetCellValue(index, *cell.column, cell.group, cell.gel, cell.spot, rowCells), out);
}

void SuperSpotGridTable::SetValue(int row, int col, const std::string& text)
{
    const CellLocation cell = LocateCell(row, col);
    if (cell.column == nullptr || cell.column->setter == nullptr || row < 1)
        return;
    SuperSpot* superSpot = GetRowSuperSpotPointer(row - 1);
    if (superSpot == nullptr)
        return;
    Gel* gel = cell.gel >= 0 ? comparison_->GelAt(cell.gel) : nullptr;
    cell.column->setter(text, *superSpot, gel, cell.spot);
}

std::string SuperSpotGridTable::GetRowLabelValue(int row) const
{
    return row <= 0 ? std::string() : std::to_string(row);
}

std::string SuperSpotGridTable::GetColLabelValue(int col) const
{
    const CellLocation cell = LocateCell(0, col);
    if (cell.column == nullptr)
        return {};
    // Numbers in labels start at 1: a spot column titled V on the first gel of the second group
    // reads V.2.1, and a group column of that group V.2.
    switch (cell.column->kind) {
    case ColumnKind::Spot:
        return cell.column->shortTitle + "." + std::to_string(cell.group + 1) + "." +
               std::to_string(GetGelIndexInGroup(cell.gel) + 1);
    case ColumnKind::Group:
        return cell.column->shortTitle + "." + std::to_string(cell.group + 1);
    default:
        return cell.column->shortTitle;
    }
}

CellAttributes SuperSpotGridTable::GetAttr(int row, int col) const
{
    // Colours are set in steps, each able to override the last: the group's shade, then a class
    // colour or a spot's state, then the scaling for selection and sorting. Moving a step changes
    // which mark wins.
    CellAttributes attributes;
    if (GetRowCount() == 0 || comparison_ == nullptr)
        return attributes;
    if (row >= 1 && (row - 1 >= GetRowCount() ||
                     rowSuperSpots_[static_cast<size_t>(row - 1)] >= comparison_->GetSuperSpotCount()))
        return attributes;
    const CellLocation cell = LocateCell(row, col);
    const TableColumn* column = cell.column;
    if (column == nullptr)
        return attributes;

    if (row == 0 && column->kind == ColumnKind::Spot && cell.firstSubColumn) {
        attributes.columnSpan = VisibleCount(ColumnKind::Spot);
        attributes.horizontal = CellAlignment::Centre;
        attributes.readOnly = true;
    } else {
        attributes.horizontal = column->valueType == ColumnValueType::Text ? CellAlignment::Left : CellAlignment::Right;
        attributes.readOnly = column->readOnly;
    }
    attributes.vertical = CellAlignment::Centre;

    SuperSpot* superSpot = row >= 1 ? GetRowSuperSpotPointer(row - 1) : nullptr;
    const bool allSelected =
        superSpot != nullptr && ComparedSuperSpot(*superSpot, *comparison_).AreAllSpotsSelected();

    if (column->kind == ColumnKind::Group) {
        const RgbColour colour = GetGroupColour(GetGroup(cell.group));
        attributes.background = row == 0 ? colour : MakeShadedColour(colour);
        if (row >= 1 && colourFactorCells_ && column->id == 12355 && GetReferenceGroup(cell.group) != cell.group) {
            const CellValue value = GetCellValue(row - 1, *column, cell.group, -1, nullptr);
            // A class colour replaces the shade only if the class index is in range and its colour
            // is not negative. The packed number holds red in the lowest byte: 0xFF0000 gives {0,
            // 0, 255}, which is blue.
            const int regulationClass = comparison_->GetRegulationClass(value.real);
            const auto& colours = comparison_->ClassColours();
            if (regulationClass >= 0 && static_cast<size_t>(regulationClass) < colours.size() &&
                colours[static_cast<size_t>(regulationClass)] >= 0) {
                const auto packed = static_cast<uint32_t>(colours[static_cast<size_t>(regulationClass)]);
                attributes.background = {static_cast<uint8_t>(packed & 0xFF),
                                         static_cast<uint8_t>((packed >> 8) & 0xFF),
                                         static_cast<uint8_t>((packed >> 16) & 0xFF)};
            }
        }
    } else if (column->kind == ColumnKind::Spot) {
        const Gel* gel = comparison_->GelAt(cell.gel);
        const RgbColour colour = GetGroupColour(gel != nullptr ? gel->Group() : nullptr);
        if (row == 0) {
            attributes.background = colour;
            if (GetColourLightness(colour) < 0.4)
                attributes.textColour = kWhiteText;
        } else {
            if (cell.spot == nullptr)
                attributes.textColour = kMissingSpotText;
            attributes.background = cell.spot != nullptr && (cell.spot->flags & kExcludedSpot) != 0
                                        ? kExcludedSpotBackground
                                        : MakeShadedColour(colour);
            // In the current gel a fully selected superspot gets bold text and the full group
            // colour, which also replaces the grey of an excluded spot.
            if (gel != nullptr && gel == currentGel_ && allSelected) {
                attributes.bold = true;
                attributes.background = colour;
            }
        }
    }

    if (row >= 1) {
        if (allSelected)
            attributes.background = ScaleColour(attributes.background, 0.8);
        // Gel and group must match as well, since the same spot column stands under each gel and
        // the same group column under each group. A selected cell in the sorted column is scaled
        // twice.
        if (sortColumn_ == column && cell.gel == sortGel_ && cell.group == sortGroup_)
            attributes.background = ScaleColour(attributes.background, 0.8);
    }
    return attributes;
}

// ---- Selection ---------------------------------------------------------------

void SuperSpotGridTable::ClearSpotSelection()
{
    // Selection goes through the comparison of the experiment's multi-match, not through
    // comparison_, so a table over another comparison still changes the experiment's selection.
    Experiment* experiment = comparison_ != nullptr ? comparison_->GetExperiment() : nullptr;
    if (experiment != nullptr)
        experiment->GetMultiMatch().Comparison().DeselectAllSpots();
}

void SuperSpotGridTable::SetSuperSpotSelected(SuperSpot& superSpot, bool selected)
{
    Experiment* experiment = comparison_ != nullptr ? comparison_->GetExperiment() : nullptr;
    if (experiment != nullptr)
        ComparedSuperSpot(superSpot, experiment->GetMultiMatch().Comparison()).SelectSpots(selected);
}

// ---- Sorting -------------------------------------------------------------------

void SuperSpotGridTable::SetSort(const TableColumn* column, int group, int gelIndex)
{
    sortColumn_ = column;
    sortGroup_ = group;
    sortGel_ = gelIndex;
}

void SuperSpotGridTable::SortRows(const TableColumn* column, int group, int gelIndex, int direction)
{
    if (column == nullptr || comparison_ == nullptr || comparison_->Owner() == nullptr)
        return;
    SetSort(column, group, gelIndex);
    bool descending = direction > 0;
    // Direction 0 alternates: the column's flag picks the order and is then flipped. A flag of
    // false sorts descending now and ascending next time; a positive or negative direction leaves
    // the flag alone.
    if (direction == 0) {
        TableColumn* mutableColumn = FindColumn(column->id);
        descending = !column->sortAscendingNext;
        if (mutableColumn != nullptr)
            mutableColumn->sortAscendingNext = !mutableColumn->sortAscendingNext;
    }
    const ColumnComparator compare = descending ? column->compareDescending : column->compareAscending;

    // Each row's key is computed once. Every superspot's key slot is cleared
    // first, so a superspot without a row (or with a key left from an
    // earlier sort) comes last.
    MultiMatch& multiMatch = *comparison_->Owner();
    for (SuperSpot* superSpot : multiMatch.SuperSpots())
        superSpot->SetSortKey(0);
    std::vector<SortKey> keys;
    keys.reserve(rowSuperSpots_.size());
    Gel* gel = gelIndex >= 0 ? comparison_->GelAt(gelIndex) : nullptr;
    for (int index = 0; index < GetRowCount(); ++index) {
        SuperSpot* superSpot = GetRowSuperSpotPointer(index);
        if (superSpot == nullptr)
            continue;
        Spot* spot = gel != nullptr ? superSpot->GetSpotOnGel(gel) : nullptr;
        const CellValue value = GetCellValue(index, *column, group, gelIndex, spot);
        SortKey key;
        key.present = true;
        key.integer = value.integer;
        key.real = value.real;
        key.text = value.text;
        keys.push_back(std::move(key));
        // Slots count from 1, the size right after the push, because 0 means no key. The third key
        // stored gets slot 3 and is read back as keys[2].
        superSpot->SetSortKey(keys.size());
    }
    if (compare != nullptr) {
        static const SortKey kNoKey;
        const auto keyOf = [&keys](const SuperSpot& superSpot) -> const SortKey& {
            const uintptr_t slot = superSpot.SortKey();
            return slot == 0 || slot > keys.size() ? kNoKey : keys[slot - 1];
        };
        // Equal keys (many "N.A." rows) go by superspot id: the heap sort is
        // not stable, and the same table must always give the same order,
        // and so the same export, whatever order the list had before.
        multiMatch.SortSuperSpots([&](const SuperSpot& a, const SuperSpot& b) {
            // The comparator has the direction built in and is negative when a goes first, while
            // ties on ids run upwards in both directions.
            const int order = compare(a, keyOf(a), b, keyOf(b));
            return order != 0 ? order < 0 : a.DatabaseId() < b.DatabaseId();
        });
    }
    // The slots index a local vector that ends with this call, so they must not outlive it.
    for (SuperSpot* superSpot : multiMatch.SuperSpots())
        superSpot->SetSortKey(0);
    // The sort reorders the list that row positions refer to, so the rows have to be derived
    // again. This also drops rows without an active spot that an earlier showAll had kept.
    Rebuild(false);
}

void SuperSpotGridTable::SortByColumnIndex(int col)
{
    const CellLocation cell = LocateCell(0, col);
    if (cell.column != nullptr)
        SortRows(cell.column, cell.group, cell.gel, 0);
}

bool SuperSpotGridTable::ReapplySort()
{
    if (sortColumn_ == nullptr || !hasGroupStatistics_ || comparison_ == nullptr)
        return false;
    // SortRows flips the flag once more, so this flip keeps the direction of an earlier
    // alternating sort. If that one sorted descending, the flag went from false to true; here it
    // returns to false, SortRows sorts descending again and leaves true.
    if (TableColumn* column = FindColumn(sortColumn_->id))
        column->sortAscendingNext = !column->sortAscendingNext;
    const int gels = comparison_->GelCount();
    const int groups = GetGroupCount();
    // A column without gel (or group) keeps -1: clamping it to 0 would
    // move the sort mark onto the wrong cells.
    const int gel = sortGel_ < 0 ? -1 : std::clamp(sortGel_, 0, std::max(0, gels - 1));
    // When fewer groups are left, the sort moves to the last one: group 3 with 2 groups remaining
    // becomes 1. The inner max keeps the upper limit from falling below the lower one, which
    // std::clamp does not allow.
    const int group = sortGroup_ < 0 ? -1 : std::clamp(sortGroup_, 0, std::max(0, groups - 1));
    SortRows(sortColumn_, group, gel, 0);
    return true;
}
