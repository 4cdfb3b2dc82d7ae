#pragma once

#include <wx/grid.h>

// GridTextEditor: the text cell editor of the analysis-sets window's grids.
// It opens with the cell's text from the table, wholly selected, so that
// typing replaces it; an edit whose text was emptied is not committed (the
// cell keeps its value), and it paints no cell background of its own.
class GridTextEditor : public wxGridCellTextEditor {
public:
    GridTextEditor() = default;

    void BeginEdit(int row, int col, wxGrid* grid) override;
    bool EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval, wxString* newval) override;
    void PaintBackground(wxDC& dc, const wxRect& rect, const wxGridCellAttr& attr) override;
    wxGridCellEditor* Clone() const override { return new GridTextEditor; }

private:
    bool editing_ = false;
};

// The Enter key of both grids: closes the open editor, saving its value, and
// moves the cursor one column to the right (extending the selection with
// Shift); from the last column to column 0 of the next row, from the last
// row to row 0. Other keys go on to the grid.
void GridEnterKey(wxGrid& grid, wxKeyEvent& event);
