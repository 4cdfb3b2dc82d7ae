#pragma once

#include <wx/grid.h>

class AnalysisSet;
class AnalysisSetList;
class AnalysisSetTreeCtrl;

// RangeConditionGridTable: the grid table of the range-condition page: 256
// rows of 7 columns, row r condition r of the current set (none: every row
// empty). Its cells and edits are the rules of range_condition_grid; after
// an edit the tree rebuilds the set's item, which recomputes the members.
class RangeConditionGridTable : public wxGridTableBase {
public:
    explicit RangeConditionGridTable(AnalysisSetList& list);

    AnalysisSetList& List() { return list_; }
    AnalysisSet* CurrentSet() const { return set_; }
    void SetCurrentSet(AnalysisSet* set) { set_ = set; }
    void SetTree(AnalysisSetTreeCtrl* tree) { tree_ = tree; }
    // The tree rebuilds the set's item (and the members are recomputed).
    void SetChanged();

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
    AnalysisSet* set_ = nullptr;
    AnalysisSetTreeCtrl* tree_ = nullptr;
};

// RangeConditionGrid: page 1 of the analysis-sets window: the range
// conditions of the set selected in the tree, one per row, with the checks
// "Active" and "Inverted" that a click toggles, the group check list, the
// parameter choice and the bounds as value expressions. Rows of automatic
// factor sets and of sets with fixed conditions take no edits.
class RangeConditionGrid : public wxGrid {
public:
    RangeConditionGrid(wxWindow* parent, AnalysisSetList& list);
    ~RangeConditionGrid() override;

    void SetTree(AnalysisSetTreeCtrl* tree) { table_->SetTree(tree); }
    RangeConditionGridTable& Table() { return *table_; }
    // Shows the conditions of the set (null empties the grid).
    void ShowSet(AnalysisSet* set);
    AnalysisSet* CurrentSet() const { return table_->CurrentSet(); }
    // Selects the whole row (-1 clears the selection) and remembers it.
    void SelectConditionRow(int row);
    int SelectedConditionRow() const { return selectedRow_; }
    // Saves and hides an open cell editor.
    void CloseEditor();
    // Repaints the cells from the set.
    void RefreshFromSet() { ForceRefresh(); }

private:
    void OnCellLeftClick(wxGridEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    RangeConditionGridTable* table_ = nullptr;  // owned here, attached without ownership
    int selectedRow_ = -1;
};
