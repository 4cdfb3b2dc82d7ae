#pragma once

#include "gui/CommandIds.h"
#include "results/SpotTableHooks.h"

#include <wx/grid.h>

#include <memory>
#include <tuple>

class AnalysisSetList;
class Gel;
class SpotChangeListener;
class SpotGridTableAdapter;
class SuperSpot;
class SuperSpotGridTable;
class wxMenu;

// SpotTableCtrl: the superspot results table of an experiment page: one row
// per listed superspot below a header row with the gel names (grid row 0),
// one column per visible table column. The selection is the spots' own: a
// superspot is selected when all its spots on the compared gels are, and
// the grid keeps no selection of its own.
//
// A click selects a superspot (Control toggles, Shift extends from the last
// plain click), centres the gel views on it and tells the page's listener
// (code 123, or 124 with a modifier), whose echo through ShowSuperSpot is
// ignored once. A column label sorts by its column; the label popup sets
// reference groups, chooses the shown columns and opens the metadata of
// the one selected superspot. Cells of editable columns (name, annotation,
// URL) open an editor on a click on the current cell, F2 or typing, never
// in a read-only experiment.
class SpotTableCtrl : public wxGrid {
public:
    static constexpr int kSetReferenceGroups = 981;
    static constexpr int kChooseColumns = 982;
    static constexpr int kClearSelection = 1000;
    static constexpr int kMetadata = cmd::kSuperSpotMetadata;

    SpotTableCtrl(wxWindow* parent, AnalysisSetList& analysisSets);
    ~SpotTableCtrl() override;

    void SetListener(SpotChangeListener* listener) { listener_ = listener; }
    void SetViews(SpotTableViews* views) { views_ = views; }
    void SetHooks(SpotTableHooks hooks) { hooks_ = std::move(hooks); }
    AnalysisSetList& GetAnalysisSets() const { return analysisSets_; }
    SuperSpotGridTable& GetTableModel() const;

    // After the experiment's superspots, gels or groups changed.
    void RebuildTable();
    void UpdateGrid();
    // The gel whose selected spots show bold.
    void SetCurrentGel(Gel* gel);
    // A superspot chosen elsewhere (null: none): scrolled to the top.
    void ShowSuperSpot(SuperSpot* superSpot, int code);
    // "Save results in file...": the table in the format the name chooses.
    void SaveResults();

    // A left click on a cell or label (row or col -1 on a label), as the
    // grid reports it.
    void ClickCell(int row, int col, bool control, bool shift);
    SuperSpot* GetHighlighted() const { return highlighted_; }
    bool IgnoresNextShow() const { return ignoreNextShow_; }
    wxMenu* GetPopupMenu() const { return popupMenu_.get(); }
    // "Columns...": the "Shown columns" dialog, placed at the popup point.
    void ChooseColumns();
    // Whether the experiment of the table refuses edits.
    bool IsReadOnly() const;

private:
    void OnKeyDown(wxKeyEvent& event);
    // Escape without modifiers while no cell editor is open.
    bool ClearsSelection(const wxKeyEvent& event) const;
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellDoubleClick(wxGridEvent& event);
    void OnLabelRightClick(wxGridEvent& event);
    void OnEditorShown(wxGridEvent& event);
    void OnClearSelection(wxCommandEvent& event);
    void OnSetReferenceGroups(wxCommandEvent& event);
    void OnMetadata(wxCommandEvent& event);
    void OnScrollWin(wxScrollWinEvent& event);
    void UpdateScrollRate();
    // Widens columns whose label or gel name (spread over the gel's columns)
    // does not fit; never narrows one.
    void FitColumnsToHeaders();
    // Widens the columns whose texts in the rows in view need more room, as
    // the rows come into view: numbers are right-aligned, and a column
    // narrower than one shows its last digits only ("1800.000" for
    // 61800.000). Measures the longest text of each column; never narrows
    // one. Nothing while the rows in view are the ones measured last.
    void FitColumnsToRowsInView();
    // Tells the grid how many rows and columns the model has now.
    void SyncCounts();
    Gel* GelOfClick(int col) const;

    AnalysisSetList& analysisSets_;
    SpotGridTableAdapter* adapter_ = nullptr;  // owned by the grid
    std::unique_ptr<wxMenu> popupMenu_;
    SpotChangeListener* listener_ = nullptr;
    SpotTableViews* views_ = nullptr;
    SpotTableHooks hooks_;
    SuperSpot* highlighted_ = nullptr;
    bool ignoreNextShow_ = false;
    wxPoint popupPosition_;
    // The rows and column count measured last (first row, last row,
    // columns); reset by every rebuild of the grid.
    std::tuple<int, int, int> measured_{-1, -1, -1};
};
