/*
 * Shows the analysis sets as grid rows and turns clicks and typed text into changes of those sets.
 * The table keeps no cell data of its own: it reads and writes cells through the analysis_set_grid
 * rules, which find the set at the row's list position, so a repaint is enough to show a changed
 * list. Accepted text goes on to the tree, which rebuilds the set's item, while check and colour
 * changes go to the frame, which works out the memberships again. Moving the cursor selects the
 * set in the tree, so SetTree has to be called before the two can follow each other.
 */
#include "results/AnalysisSetGrid.h"

#include "gui/Palette.h"

#include "core/analysisset/AnalysisSet.h"
#include "results/AnalysisSetFrame.h"
#include "results/AnalysisSetTreeCtrl.h"
#include "gui/TextFit.h"
#include "results/GridTextEditor.h"
#include "model/results/AnalysisSetGridCells.h"
#include "model/results/AnalysisSetList.h"

#include <wx/colordlg.h>
#include <wx/dc.h>

namespace g = analysis_set_grid;

namespace {

// The string type with an 80-character editor limit.
wxString StringType() { return wxString::Format("%s:80", wxGRID_VALUE_STRING); }

// Column 0: the set's colour as the cell's background; white without a set.
class SetColourRenderer : public wxGridCellStringRenderer {
public:
    explicit SetColourRenderer(AnalysisSetList& list) : list_(list) {}

    // Three cases: a set without colour gets the hatch, a set with colour a filled cell, and a row
    // past the last set plain white. The selection state is left out in all three, so a selected
    // row still shows the set's true colour.
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override
    {
        if (AnalysisSet* set = g::SetOfRow(list_, row); set != nullptr && !set->HasColour()) {
            // A set without colour shows the colour bar's hatch, not the
            // colour it keeps for later.
            dc.SetBrush(NoColourBrush());
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(rect);
            return;
        }
        if (AnalysisSet* set = g::SetOfRow(list_, row)) {
            const RgbColour colour = set->Colour();
            // The attribute belongs to the whole column, so the colour goes on a clone; setting it
            // on attr itself would carry one row's colour into the others. The pointer wrapper
            // releases the clone after drawing.
            wxGridCellAttrPtr coloured(attr.Clone());
            coloured->SetBackgroundColour(wxColour(colour.red, colour.green, colour.blue));
            wxGridCellStringRenderer::Draw(grid, *coloured, dc, rect, row, col, false);
            return;
        }
        (void)isSelected;
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawRectangle(rect);
    }
    wxGridCellRenderer* Clone() const override { return new SetColourRenderer(list_); }

private:
    AnalysisSetList& list_;
};

}  // namespace

// ---- Table ------------------------------------------------------------------------------

AnalysisSetGridTable::AnalysisSetGridTable(AnalysisSetList& list, AnalysisSetFrame* frame)
    : list_(list), frame_(frame)
{
}

int AnalysisSetGridTable::GetNumberRows() { return g::kRows; }
int AnalysisSetGridTable::GetNumberCols() { return g::kColumns; }
bool AnalysisSetGridTable::IsEmptyCell(int row, int) { return g::SetOfRow(list_, row) == nullptr; }
wxString AnalysisSetGridTable::GetValue(int row, int col)
{
    return wxString::FromUTF8(g::CellText(list_, row, col));
}

// The tree item is rebuilt only when SetText reports true, and RefreshSetItem then also has the
// frame update the memberships. Before SetTree has run, the text is still stored but no item is
// refreshed.
void AnalysisSetGridTable::SetValue(int row, int col, const wxString& value)
{
    AnalysisSet* set = g::SetOfRow(list_, row);
    if (g::SetText(list_, row, col, value.ToStdString(wxConvUTF8)) && tree_ != nullptr)
        tree_->RefreshSetItem(set);
}

wxString AnalysisSetGridTable::GetTypeName(int, int col)
{
    if (col >= 0 && col <= 2)
        return StringType();
    if (g::IsCheckColumn(col))
        return wxGRID_VALUE_BOOL;
    return {};
}

// A row without a set refuses every type. The check columns can be read as string, bool or number,
// the other columns as string.
bool AnalysisSetGridTable::CanGetValueAs(int row, int col, const wxString& typeName)
{
    if (g::SetOfRow(list_, row) == nullptr)
        return false;
    if (typeName == wxGRID_VALUE_STRING)
        return true;
    if (typeName == wxGRID_VALUE_BOOL || typeName == wxGRID_VALUE_NUMBER)
        return g::IsCheckColumn(col);
    return false;
}

bool AnalysisSetGridTable::CanSetValueAs(int row, int col, const wxString& typeName)
{
    return CanGetValueAs(row, col, typeName);
}

bool AnalysisSetGridTable::GetValueAsBool(int row, int col) { return g::CellBool(list_, row, col); }

// The checks decide what the views draw, so an accepted change runs the frame's update; a refused
// one costs nothing.
void AnalysisSetGridTable::SetValueAsBool(int row, int col, bool value)
{
    if (g::SetBool(list_, row, col, value) && frame_ != nullptr)
        frame_->UpdateAllMembership();
}

wxString AnalysisSetGridTable::GetColLabelValue(int col) { return g::ColumnTitle(col); }

// ---- Grid -------------------------------------------------------------------------------

AnalysisSetGrid::AnalysisSetGrid(wxWindow* parent, AnalysisSetList& list, AnalysisSetFrame* frame)
    : wxGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "Analysis Sets"),
      list_(list),
      frame_(frame),
      table_(new AnalysisSetGridTable(list, frame))
{
    // Passing false keeps ownership of the table here, so the destructor has to delete it.
    SetTable(table_, false, wxGridSelectCells);
    EnableGridLines(true);
    SetRowLabelSize(0);
    SetDefaultRowSize(20);
    const int widths[g::kColumns] = {30, 120, 120, 60, 60, 60, 60};
    const wxFont labelFont = GetLabelFont();
    // The headers in the theme's bold label font were cut at the bottom.
    SetColLabelSize(LabelHeightToShow(*this, 20, &labelFont));
    for (int col = 0; col < g::kColumns; ++col) {
        // The titles in the theme's bold label font need more than the
        // classic widths: "Colored" and "Selected" ran into each other.
        SetColSize(col, WidthToShow(*this, wxString::FromUTF8(g::ColumnTitle(col)), widths[col], kColumnTextPadding,
                                    &labelFont));
        // The column takes over the attribute, and the attribute its renderer and editor, so
        // nothing made in this loop is deleted here.
        auto* attr = new wxGridCellAttr;
        if (col == g::kColourColumn) {
            // Read-only keeps a text editor from opening on the colour; it is changed through the
            // dialog in EditColour.
            attr->SetReadOnly();
            attr->SetRenderer(new SetColourRenderer(list_));
        } else if (col == g::kNameColumn) {
            attr->SetRenderer(new wxGridCellStringRenderer);
            attr->SetEditor(new GridTextEditor);
        } else if (col == g::kCommentColumn) {
            attr->SetRenderer(new wxGridCellStringRenderer);
            attr->SetEditor(new wxGridCellTextEditor(80));
        } else {
            // The check columns are read-only for the grid's own editors, and OnCellLeftClick does
            // the toggling. Making them editable would add a second way to change the same value.
            attr->SetReadOnly();
            attr->SetRenderer(new wxGridCellBoolRenderer);
            attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
        }
        SetColAttr(col, attr);
    }
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &AnalysisSetGrid::OnCellLeftClick, this);
    Bind(wxEVT_GRID_SELECT_CELL, &AnalysisSetGrid::OnSelectCell, this);
    Bind(wxEVT_KEY_DOWN, &AnalysisSetGrid::OnKeyDown, this);
}

AnalysisSetGrid::~AnalysisSetGrid()
{
    // The grid must let go of the table before it is deleted, or the base class destructor would
    // still hold a dangling pointer.
    SetTable(nullptr, false);
    delete table_;
}

void AnalysisSetGrid::SetTree(AnalysisSetTreeCtrl* tree)
{
    tree_ = tree;
    table_->SetTree(tree);
}

void AnalysisSetGrid::SelectSetRow(int row)
{
    // The row is remembered even when the grid cannot show it: for a set at list position 300 the
    // selection is cleared, but SelectedSetRow still returns 300.
    selectedRow_ = row;
    if (row < 0 || row >= GetNumberRows())
        ClearSelection();
    else
        SelectRow(row, false);
}

void AnalysisSetGrid::RefreshFromList() { ForceRefresh(); }

void AnalysisSetGrid::OnCellLeftClick(wxGridEvent& event)
{
    const int row = event.GetRow();
    const int col = event.GetCol();
    if (g::SetOfRow(list_, row) != nullptr) {
        // Editing is switched for the whole grid by the last click: a click below the last set
        // turns it off, the next click on a set turns it on again.
        EnableEditing(true);
        if (col == g::kColourColumn) {
            EditColour(row, col);
        } else if (g::IsCheckColumn(col)) {
            // Toggles through the table, not the list, so that the frame updates the memberships.
            // The direct call bypasses the grid, hence the repaint after it.
            table_->SetValueAsBool(row, col, !table_->GetValueAsBool(row, col));
            ForceRefresh();
        }
    } else {
        EnableEditing(false);
    }
    // Lets the grid handle the click as well, which moves the cursor and so leads to OnSelectCell.
    event.Skip();
}

void AnalysisSetGrid::EditColour(int row, int col)
{
    // Moving the cursor first raises the select event, so the set is already selected in the tree
    // while the dialog is open.
    SetGridCursor(row, col);
    AnalysisSet* set = g::SetOfRow(list_, row);
    if (col != g::kColourColumn || set == nullptr)
        return;
    const RgbColour colour = set->Colour();
    wxColourData data;
    data.SetColour(wxColour(colour.red, colour.green, colour.blue));
    data.SetCustomColour(0, data.GetColour());
    wxColourDialog dialog(this, &data);
    dialog.SetTitle("Edit Analysis Set Color");
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxColour chosen = dialog.GetColourData().GetColour();
    set->SetColour(RgbColour{chosen.Red(), chosen.Green(), chosen.Blue()});
    // Picking a colour also switches the set to shown and coloured, since the new colour would
    // otherwise stay unseen. Cancel returns earlier and leaves both checks as they were.
    if (AnalysisSetDisplayEntry* entry = set->GetListEntry())
        entry->shown = entry->coloured = true;
    if (frame_ != nullptr)
        frame_->UpdateAllMembership();
    ForceRefresh();
}

void AnalysisSetGrid::OnSelectCell(wxGridEvent& event)
{
    AnalysisSet* set = g::SetOfRow(list_, event.GetRow());
    if (set == nullptr) {
        // The veto keeps the cursor out of the rows without a set, whether it comes by mouse or by
        // arrow key.
        event.Veto();
        return;
    }
    // The set becomes the tree's selection (whose processing selects its
    // row); the cursor goes to the cell as well, so that Enter and the
    // arrow keys move through the sets.
    if (tree_ != nullptr)
        tree_->SelectSet(set);
    event.Skip();
}

void AnalysisSetGrid::OnKeyDown(wxKeyEvent& event) { GridEnterKey(*this, event); }
