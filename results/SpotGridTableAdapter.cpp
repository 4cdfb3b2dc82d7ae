/*
 * Serves the superspot table model to wxGrid: counts, texts and attributes are fetched from the
 * model at each call, and the bold font is the one thing kept here. Texts cross as UTF-8 in both
 * directions. GetAttr translates the model's cell description and works out which header cells lie
 * under a gel name that starts further left.
 */
#include "results/SpotGridTableAdapter.h"

#include "model/results/SuperSpotGridTable.h"

namespace {

int WxAlignment(CellAlignment alignment, bool horizontal)
{
    switch (alignment) {
    case CellAlignment::Left: return horizontal ? wxALIGN_LEFT : wxALIGN_TOP;
    case CellAlignment::Right: return horizontal ? wxALIGN_RIGHT : wxALIGN_BOTTOM;
    case CellAlignment::Centre: break;
    }
    return wxALIGN_CENTRE;
}

wxColour WxColour(const RgbColour& colour) { return wxColour(colour.red, colour.green, colour.blue); }

}  // namespace

int SpotGridTableAdapter::GetNumberRows() { return table_.GetNumberRows(); }

int SpotGridTableAdapter::GetNumberCols() { return table_.GetNumberCols(); }

wxString SpotGridTableAdapter::GetValue(int row, int col) { return wxString::FromUTF8(table_.GetValue(row, col)); }

void SpotGridTableAdapter::SetValue(int row, int col, const wxString& value)
{
    table_.SetValue(row, col, std::string(value.utf8_str()));
}

wxString SpotGridTableAdapter::GetRowLabelValue(int row) { return wxString::FromUTF8(table_.GetRowLabelValue(row)); }

wxString SpotGridTableAdapter::GetColLabelValue(int col) { return wxString::FromUTF8(table_.GetColLabelValue(col)); }

// Each call makes a new attribute and passes its reference to the caller, as wxGrid expects; what
// is not set here falls back to the grid's defaults.
wxGridCellAttr* SpotGridTableAdapter::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind)
{
    const CellAttributes cell = table_.GetAttr(row, col);
    auto* attr = new wxGridCellAttr;
    attr->SetBackgroundColour(WxColour(cell.background));
    if (cell.textColour)
        attr->SetTextColour(WxColour(*cell.textColour));
    if (cell.bold && bold_.IsOk())
        attr->SetFont(bold_);
    attr->SetAlignment(WxAlignment(cell.horizontal, true), WxAlignment(cell.vertical, false));
    attr->SetReadOnly(cell.readOnly);
    if (cell.rowSpan > 1 || cell.columnSpan > 1) {
        attr->SetSize(cell.rowSpan, cell.columnSpan);
    } else if (row == 0 && col > 0) {
        // A gel's name spans its spot columns: the cells it covers point
        // back to it, as wxGrid wants of covered cells.
        for (int back = 1; back <= col; ++back) {
            // With a name spanning 3 columns from column 4, column 6 passes column 5, then finds 3
            // > 2 at column 4 and gets (0, -2). A span too short to reach this cell, or a column
            // of another kind, ends the search.
            const CellAttributes before = table_.GetAttr(0, col - back);
            if (before.columnSpan > back) {
                attr->SetSize(0, -back);
                break;
            }
            if (before.columnSpan > 1)
                break;
            const CellLocation location = table_.LocateCell(0, col - back);
            if (location.column == nullptr || location.column->kind != ColumnKind::Spot)
                break;
        }
    }
    return attr;
}
