#pragma once

#include "core/journal/OperationHistoryRows.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/listctrl.h>

class Core;
class HistoryPurgeMarks;
class wxButton;
class wxCheckBox;
class wxTextCtrl;

// The journal of operations as a virtual report list: ids are read on each
// load, a row's texts the first time it is drawn (OperationHistoryRows). The
// row of the operation whose state is being viewed is shown black on cyan;
// a row whose earlier state a history purge took away is greyed. Single
// selection; window name "listCtrl".
class OperationHistoryList : public wxListCtrl {
public:
    OperationHistoryList(wxWindow* parent, Core& core);
    ~OperationHistoryList() override;

    // Reloads the rows: every operation for experiment 0, else the
    // experiment's. Scrolls to the viewed operation, or to the last row when
    // none is viewed.
    void LoadOperations(int experimentId);
    // The id of the selected row; 0 when no row is selected.
    int GetSelectedOperationId() const;
    // Clears the remembered selection and the row's selected state.
    void ClearSelection();
    // From now on every row is empty and none is highlighted (the dialog is
    // closing, and the database may be gone before the list is).
    void OnClose() { closing_ = true; }

    OperationHistoryRows& Rows() { return rows_; }

    // Reads again which earlier states history purges took away (a load
    // reads them too).
    void ReadPurgeMarks();
    // Whether the state before the row's operation is whole: for the row's
    // experiment, and for every experiment open in this program, which a
    // view of it shows too. False for a row outside the list.
    bool StateBeforeIsWhole(long row) const;

    // The widths of all columns together.
    int ColumnsWidth() const;
    // Called after a column has grown to fit a text its rows show, so that
    // the window around the list can make room for it.
    void SetColumnsWidenedHandler(std::function<void()> handler) { columnsWidened_ = std::move(handler); }

    wxString OnGetItemText(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;

private:
    void OnItemSelected(wxListEvent& event);
    int ViewedOperation() const;
    // Widens a column whose drawn text would be cut off. Texts are read only
    // when their row is first drawn, so the columns grow as rows come into
    // view instead of reading every row up front.
    void FitColumnToText(int column, const wxString& text) const;

    Core& core_;
    mutable OperationHistoryRows rows_;
    mutable wxItemAttr highlight_;
    mutable wxItemAttr purged_;
    std::unique_ptr<HistoryPurgeMarks> marks_;
    // The widths the columns have grown to, so that each is widened once
    // per size and not on every repaint.
    mutable std::vector<int> fittedWidths_;
    long selected_ = -1;
    bool closing_ = false;
    std::function<void()> columnsWidened_;
};

// "Operations History": the modeless window of the command "Operation
// History / Undo...". Lists the operations (of the experiment it was opened
// for while "Current experiment only" is checked), shows the changes of the
// selected one, and moves the database's history view: View shows the state
// before the selected operation, Return the current state, Undo restores the
// viewed state as a new operation. Each of them has the parent (the main
// frame) reload the active experiment by the command
// cmd::kReloadExperiment. The list exports to a semicolon-separated file from
// its context menu.
//
// The dialog shows itself when made and destroys itself when closed (Close,
// Escape or the window's close box); it reopens where it was last closed
// during the same run.
class OperationHistoryDialog : public wxDialog {
public:
    static constexpr int kViewId = 500;
    static constexpr int kUndoId = 501;
    static constexpr int kReturnId = 502;
    static constexpr int kCurrentExperimentOnlyId = 503;
    static constexpr int kSaveListId = 505;

    OperationHistoryDialog(wxWindow* parent, Core& core, int experimentId);

    OperationHistoryList* List() const { return list_; }
    wxTextCtrl* ChangeText() const { return changes_; }
    wxCheckBox* CurrentExperimentOnly() const { return currentOnly_; }
    wxButton* ViewButton() const { return view_; }
    wxButton* UndoButton() const { return undo_; }
    wxButton* ReturnButton() const { return return_; }
    wxButton* CloseButton() const { return close_; }

    // Writes every row of the list to `file` ("operations.csv" format),
    // whole or not at all (OutputFile); false with the reason in `error`
    // when it cannot be written.
    [[nodiscard]] bool ExportList(const std::string& file, std::string& error);
    // The export to the file the user chose (".csv" added when it has no
    // extension); a file that cannot be written is reported.
    void SaveList(const std::string& chosen);

private:
    void OnSelectOperation(wxListEvent& event);
    void OnListRightClick(wxListEvent& event);
    void OnSaveList(wxCommandEvent& event);
    void OnCurrentExperimentOnly(wxCommandEvent& event);
    void OnViewOrReturn(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    // The question about open data windows; false when the user cancelled.
    bool CloseDataWindowsAfterAsking();
    void ReloadActiveExperiment();

    Core& core_;
    int experimentId_;
    OperationHistoryList* list_ = nullptr;
    wxTextCtrl* changes_ = nullptr;
    wxCheckBox* currentOnly_ = nullptr;
    wxButton* view_ = nullptr;
    wxButton* undo_ = nullptr;
    wxButton* return_ = nullptr;
    wxButton* close_ = nullptr;
};

// Whether the experiment's lock belongs to another connection: locked, and
// not open for writing in this program (whose own lock also answers locked).
bool IsLockedByAnotherUser(Core& core, int experimentId);
