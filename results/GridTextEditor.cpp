/*
 * Handles the editing of text cells and the Enter key in a grid. BeginEdit raises editing_ and
 * EndEdit lowers it, so that one opened edit is committed at most once; GridEnterKey ends an open
 * edit by that path before it moves the cursor.
 */
#include "results/GridTextEditor.h"

#include <wx/textctrl.h>

void GridTextEditor::BeginEdit(int row, int col, wxGrid* grid)
{
    editing_ = true;
    wxGridCellTextEditor::BeginEdit(row, col, grid);
    if (auto* text = dynamic_cast<wxTextCtrl*>(GetControl())) {
        // ChangeValue sends no text event, unlike SetValue. Selecting comes after the insertion
        // point is set, since moving that point drops a selection.
        text->ChangeValue(grid->GetTable()->GetValue(row, col));
        text->SetInsertionPointEnd();
        text->SelectAll();
        text->SetFocus();
    }
}

bool GridTextEditor::EndEdit(int row, int col, const wxGrid* grid, const wxString& oldval, wxString* newval)
{
    // DisableCellEditControl saves once more after SaveEditControlValue has done so; the lowered
    // flag turns that second call away.
    if (!editing_)
        return false;
    editing_ = false;
    const auto* text = dynamic_cast<wxTextCtrl*>(GetControl());
    if (text != nullptr && text->GetValue().empty())
        return false;
    return wxGridCellTextEditor::EndEdit(row, col, grid, oldval, newval);
}

void GridTextEditor::PaintBackground(wxDC&, const wxRect&, const wxGridCellAttr&) {}

void GridEnterKey(wxGrid& grid, wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_RETURN && event.GetKeyCode() != WXK_NUMPAD_ENTER) {
        event.Skip();
        return;
    }
    if (grid.IsCellEditControlEnabled()) {
        grid.SaveEditControlValue();
        grid.DisableCellEditControl();
    }
    const int row = grid.GetGridCursorRow();
    const int col = grid.GetGridCursorCol();
    if (col < grid.GetNumberCols() - 1) {
        if (event.ShiftDown())
            grid.MoveCursorRight(true);
        else
            grid.SetGridCursor(row, col + 1);
        return;
    }
    const int next = row + 1 < grid.GetNumberRows() ? row + 1 : 0;
    grid.SetGridCursor(next, 0);
    grid.MakeCellVisible(next, 0);
}
