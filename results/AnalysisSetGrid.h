#pragma once

#include <wx/grid.h>

class AnalysisSetFrame;
class AnalysisSetList;
class AnalysisSetTreeCtrl;

// AnalysisSetGridTable: the grid table of the analysis-sets page: 256 rows
// of 7 columns, row r the set at list position r (a list with more sets
// shows its first 256 here; the tree shows all). Its cells and edits are
// the rules of analysis_set_grid; the table tells the tree and the window
// what changed.
class AnalysisSetGridTable : public wxGridTableBase {
public:
    AnalysisSetGridTable(AnalysisSetList& list, AnalysisSetFrame* frame);

    void SetTree(AnalysisSetTreeCtrl* tree) { tree_ = tree; }

    int GetNumberRows() override;
    int GetNumberCols() override;
    bool IsEmptyCell(int row, int col) override;
    wxString GetValue(int row, int col) override;
    void SetValue(int row, int col, const wxString& value) override;
    wxString GetTypeName(int row, int col) override;
    bool CanGetValueAs(int row, int col, const wxString& typeName) override;
    bool CanSetValueAs(int row, int col, const wxString& typeName) override;
    bool GetValueAsBool(int row, int col) override;
    void SetValueAsBool(int row, int col, bool value) override;
    wxString GetColLabelValue(int col) override;

private:
    AnalysisSetList& list_;
    AnalysisSetFrame* frame_;
    AnalysisSetTreeCtrl* tree_ = nullptr;
};

// AnalysisSetGrid: page 0 "Analysis-Sets" of the analysis-sets window: one
// row per set with its colour (a click opens "Edit Analysis Set Color"),
// name, comment and the checks "Visible", "Colored", "Selected" and
// "Disjunct.", which a click toggles. Selecting a row selects the set in
// the tree.
class AnalysisSetGrid : public wxGrid {
public:
    AnalysisSetGrid(wxWindow* parent, AnalysisSetList& list, AnalysisSetFrame* frame);
    ~AnalysisSetGrid() override;

    void SetTree(AnalysisSetTreeCtrl* tree);
    AnalysisSetGridTable& Table() { return *table_; }
    // Selects the whole row (-1 clears the selection) and remembers it.
    void SelectSetRow(int row);
    int SelectedSetRow() const { return selectedRow_; }
    // The colour dialog for the set of the row (column 0).
    void EditColour(int row, int col);
    // Repaints the cells from the list.
    void RefreshFromList();

private:
    void OnCellLeftClick(wxGridEvent& event);
    void OnSelectCell(wxGridEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    AnalysisSetList& list_;
    AnalysisSetFrame* frame_;
    AnalysisSetTreeCtrl* tree_ = nullptr;
    AnalysisSetGridTable* table_ = nullptr;  // owned here, attached without ownership
    int selectedRow_ = -1;
};
