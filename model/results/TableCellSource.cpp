/*
 * Tells an export what a cell or column holds by locating it in the table and then looking up the
 * gel or group found there.
 */
#include "model/results/TableCellSource.h"

#include "core/gel/Gel.h"
#include "model/results/CellColour.h"
#include "model/results/SuperSpotGridTable.h"

CellInfo GetTableCellInfo(const SuperSpotGridTable& table, int row, int col)
{
    CellInfo info;
    const CellLocation cell = table.LocateCell(row, col);
    info.column = cell.column;
    info.text = row == 0 ? table.GetColLabelValue(col) : table.GetValue(row, col);
    GelComparison* comparison = table.GetComparison();
    // Outside the table, or without a comparison, the text is kept and the gel stays null.
    if (cell.column == nullptr || comparison == nullptr)
        return info;
    // A group's gels are consecutive among the compared gels, so a group starting at gel 3 with 4
    // gels gives 3 + 4 - 1 = 6.
    if (cell.column->kind == ColumnKind::Spot)
        info.gel = comparison->GelAt(cell.gel);
    else if (cell.column->kind == ColumnKind::Group)
        info.gel = comparison->GelAt(table.GetGroupFirstGel(cell.group) + table.GetGroupGelCount(cell.group) - 1);
    return info;
}

RgbColour GetTableColumnColour(const SuperSpotGridTable& table, bool shaded, int col)
{
    // Row 0 is enough, as a column's kind, gel and group are the same in every row.
    const CellLocation cell = table.LocateCell(0, col);
    RgbColour colour = kWhiteColour;
    if (cell.column != nullptr && cell.column->kind == ColumnKind::Spot) {
        const Gel* gel = table.GetComparison() != nullptr ? table.GetComparison()->GelAt(cell.gel) : nullptr;
        colour = GetGroupColour(gel != nullptr ? gel->Group() : nullptr);
    } else if (cell.column != nullptr && cell.column->kind == ColumnKind::Group) {
        colour = GetGroupColour(table.GetGroup(cell.group));
    }
    return shaded && colour != kWhiteColour ? MakeShadedColour(colour) : colour;
}

CellInfo TableCellSource::GetCellInfo(int row, int col)
{
    return GetTableCellInfo(GetTable(), row, col);
}

RgbColour TableCellSource::GetColumnColour(bool shaded, int col)
{
    return GetTableColumnColour(GetTable(), shaded, col);
}
