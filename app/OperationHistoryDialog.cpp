/*
 * Shows the journal of operations in a virtual list and moves the database between its current
 * state and the state before a chosen operation. Selecting a row fills the change text and enables
 * View if that state is whole; View sets the database's history operation, on which Undo depends;
 * Undo writes the viewed state back and closes the dialog. The history operation kept by
 * DatabaseManager is the shared state: the list reads it to highlight a row, the dialog to decide
 * what may be undone. Purge marks are read again before a state is viewed, because a purge can run
 * while the dialog is open.
 */
#include "app/OperationHistoryDialog.h"

#include "gui/CommandIds.h"
#include "gui/DataToolWindowRegistry.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"
#include "gui/WindowHelpers.h"
#include "core/experiment/Core.h"
#include "core/base/OutputFile.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/journal/HistoryCsv.h"
#include "core/journal/HistoryPurgeMarks.h"
#include "core/journal/HistoryRestore.h"
#include "core/operation/OperationManager.h"

#include <filesystem>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

// Where the dialog was last closed during this run; x below 0: not yet.
wxRect rememberedPlace(-1, -1, 500, 500);

struct Column {
    const char* title;
    wxListColumnFormat format;
    int width;
};
// Index of "Date" in kColumns; moving that entry means changing this too.
constexpr int kDateColumn = 2;
// Pixels (at 96 dpi) the list leaves around a cell's text.
constexpr int kCellPadding = 16;
// An entry's position is the column number handed to CellText, so a reordering here alone would
// put titles over the wrong texts.
constexpr Column kColumns[] = {
    {"ID", wxLIST_FORMAT_RIGHT, 45},     {"User", wxLIST_FORMAT_LEFT, 50},
    {"Date", wxLIST_FORMAT_LEFT, 115},   {"Operation", wxLIST_FORMAT_LEFT, 140},
    {"Experiment", wxLIST_FORMAT_LEFT, 150},
};

const char* const kOpenWindowsQuestion =
    "There are dialogs open which could be affected by this operation.\nIf you want to go on with this operation "
    "click 'OK' and Tessarune will save and close them for you.\nOtherwise click Cancel";

// Brings the stored data back to the state before `operation`, as one new
// operation. An experiment open here is restored through its model, which
// also drops what it had loaded; any other is restored in the database only.
void RestoreStateBefore(Core& core, DatabaseManager& db, int experimentId, int operation)
{
    // Operation 0 is the current state. While a past one is set every experiment reads as
    // read-only, so the view is ended before the restore writes.
    db.SetHistoryOperation(0);
    if (experimentId != 0) {
        if (Experiment* experiment = core.FindOpenExperiment(experimentId)) {
            // A failed operation has told the user; the view shows what is stored.
            static_cast<void>(OperationManager::UndoOperation(*experiment, operation));
            return;
        }
    }
    // The state before operation 5 is the state after 4, so 4 is passed here, whereas
    // UndoOperation above takes the 5 itself. Operation 1 has no predecessor: nothing is restored
    // and only the Commit runs.
    if (operation >= 2)
        HistoryRestore(db).RestoreExperimentState(experimentId, operation - 1);
    (void)db.Commit();  // a refusal was reported; the history shows what is stored
}

}  // namespace

bool IsLockedByAnotherUser(Core& core, int experimentId)
{
    DatabaseManager* db = core.Database();
    if (db == nullptr || experimentId == 0 || !db->IsExperimentLocked(experimentId))
        return false;
    const Experiment* own = core.FindOpenExperiment(experimentId);
    if (own == nullptr)
        return true;
    // Opened write-protected, it is another program's; the history view,
    // which makes every experiment read as read-only, does not count.
    const int shown = db->HistoryOperation();
    // The view is switched off for the IsReadOnly call alone and put back right after. A return
    // between the two would drop the state the user is viewing.
    db->SetHistoryOperation(0);
    const bool writeProtected = own->IsReadOnly();
    db->SetHistoryOperation(shown);
    return writeProtected;
}

// ---- OperationHistoryList ---------------------------------------------------

OperationHistoryList::OperationHistoryList(wxWindow* parent, Core& core)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL,
                 wxDefaultValidator, "listCtrl"),
      core_(core), rows_(core),
      highlight_(*wxBLACK, *wxCYAN, wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)),
      purged_(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT), wxNullColour,
              wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT))
{
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        InsertColumn(i, kColumns[i].title, kColumns[i].format, kColumns[i].width);
    // Must come before the first FitColumnToText, which does nothing for a column outside this
    // vector.
    fittedWidths_.assign(std::size(kColumns), 0);
    // Every date has the same form, so its column is sized once for the
    // widest digits; the other columns grow with what their rows show.
    FitColumnToText(kDateColumn, "8888.88.88 88:88:88");
    Bind(wxEVT_LIST_ITEM_SELECTED, &OperationHistoryList::OnItemSelected, this);
}

OperationHistoryList::~OperationHistoryList() = default;

// Without a database the old marks are dropped, and StateBeforeIsWhole then answers true for every
// listed row.
void OperationHistoryList::ReadPurgeMarks()
{
    DatabaseManager* db = core_.Database();
    if (db == nullptr)
        marks_.reset();
    else
        marks_ = std::make_unique<HistoryPurgeMarks>(*db);
}

// Runs for nearly every row drawn, by way of OnGetItemAttr, so work added here is paid on each
// repaint. Callers also pass in the result of RowOf unchecked, which is why the range is tested
// first.
bool OperationHistoryList::StateBeforeIsWhole(long row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.Count())
        return false;
    if (!marks_)
        return true;  // no database: nothing is shown anyway
    const int operation = rows_.IdAt(static_cast<std::size_t>(row));
    if (!marks_->StateBeforeIsWhole(operation, rows_.RecordAt(static_cast<std::size_t>(row)).experimentId))
        return false;
    // A view reloads the active window's experiment, which need not be the
    // row's, and the others read the shown state as they load.
    ExperimentList& open = core_.Experiments();
    // One open experiment with a cut state is enough to refuse the row. Entries that are null or
    // have no positive database id are passed over.
    for (int i = 0; i < open.GetCount(); ++i) {
        const Experiment* experiment = open.Item(i);
        if (experiment != nullptr && experiment->DatabaseId() > 0 &&
            !marks_->StateBeforeIsWhole(operation, experiment->DatabaseId()))
            return false;
    }
    return true;
}

// Const because OnGetItemText calls it while drawing. The noted widths are mutable, and the column
// itself is changed through the const_cast below.
void OperationHistoryList::FitColumnToText(int column, const wxString& text) const
{
    if (column < 0 || column >= static_cast<int>(fittedWidths_.size()) || text.empty())
        return;
    // Room for the cell's own padding on both sides.
    const int wanted = GetTextExtent(text).GetWidth() + FromDIP(kCellPadding);
    int& fitted = fittedWidths_[static_cast<std::size_t>(column)];
    // With 116 noted, a text 100 pixels wide at 96 dpi wants 100 + 16 = 116 and ends here; one of
    // 120 wants 136 and goes on. The new width is noted before the column is resized, so equal
    // texts in the same paint do not queue further calls.
    if (wanted <= fitted)
        return;
    fitted = wanted;
    auto* self = const_cast<OperationHistoryList*>(this);
    // A column that is already wide enough, by its starting width or because the user dragged it,
    // is left alone.
    if (wanted <= self->GetColumnWidth(column))
        return;
    // Texts are asked for while the list paints: widen it afterwards.
    self->CallAfter([self, column, wanted] {
        // Tested again because the width may have changed before the queued call runs; a column is
        // never narrowed here. The call is queued on the list itself, and wxWidgets drops a
        // handler's pending events when it is destroyed.
        if (self->GetColumnWidth(column) >= wanted)
            return;
        self->SetColumnWidth(column, wanted);
        if (self->columnsWidened_)
            self->columnsWidened_();
    });
}

int OperationHistoryList::ColumnsWidth() const
{
    int width = 0;
    for (int i = 0; i < GetColumnCount(); ++i)
        width += GetColumnWidth(i);
    return width;
}

// Gives 0 for the current state and also when there is no database.
int OperationHistoryList::ViewedOperation() const
{
    const DatabaseManager* db = core_.Database();
    return db != nullptr ? db->HistoryOperation() : 0;
}

void OperationHistoryList::LoadOperations(int experimentId)
{
    // Done while the old rows are still loaded: selected_ is a row number, and after the load the
    // same number may stand for another operation.
    ClearSelection();
    wxBusyCursor busy;
    rows_.Load(experimentId);
    ReadPurgeMarks();
    // Set once rows and marks are both loaded, since the control may ask for any row below this
    // count.
    SetItemCount(static_cast<long>(rows_.Count()));
    const int viewed = ViewedOperation();
    // With no operation viewed, 20 rows give row 19, the last one. An empty list gives -1, and
    // nothing is scrolled.
    const long visible = viewed <= 0 ? static_cast<long>(rows_.Count()) - 1 : rows_.RowOf(viewed);
    if (visible >= 0)
        EnsureVisible(visible);
    Refresh();
}

void OperationHistoryList::ClearSelection()
{
    // Deselecting raises no selected event, so the dialog's buttons and change text stay as they
    // are; a caller that needs them reset does it itself.
    if (selected_ >= 0 && selected_ < GetItemCount())
        SetItemState(selected_, 0, wxLIST_STATE_SELECTED);
    selected_ = -1;
}

int OperationHistoryList::GetSelectedOperationId() const
{
    // Nothing here resets selected_ when the user deselects a row, so the control's own state is
    // asked as well.
    if (selected_ < 0 || static_cast<std::size_t>(selected_) >= rows_.Count() ||
        GetItemState(selected_, wxLIST_STATE_SELECTED) == 0)
        return 0;
    return rows_.IdAt(static_cast<std::size_t>(selected_));
}

wxString OperationHistoryList::OnGetItemText(long item, long column) const
{
    if (closing_ || item < 0 || static_cast<std::size_t>(item) >= rows_.Count())
        return wxEmptyString;
    const wxString text = wxString::FromUTF8(rows_.CellText(static_cast<std::size_t>(item), static_cast<int>(column)));
    FitColumnToText(static_cast<int>(column), text);
    return text;
}

// The control does not take ownership of the returned pointer; both attributes are members so that
// they outlive the call.
wxItemAttr* OperationHistoryList::OnGetItemAttr(long item) const
{
    if (closing_ || item < 0 || static_cast<std::size_t>(item) >= rows_.Count())
        return nullptr;
    const int viewed = ViewedOperation();
    // Tested before the purge marks, so the viewed row stays highlighted even if its earlier state
    // has since been purged.
    if (viewed > 0 && rows_.IdAt(static_cast<std::size_t>(item)) == viewed)
        return &highlight_;
    return StateBeforeIsWhole(item) ? nullptr : &purged_;
}

void OperationHistoryList::OnItemSelected(wxListEvent& event)
{
    selected_ = event.GetIndex();
    // Lets the event go on to the dialog, whose handler reads selected_ through the list. Without
    // it the change text and the buttons would not follow the selection.
    event.Skip();
}

// ---- OperationHistoryDialog ---------------------------------------------------

OperationHistoryDialog::OperationHistoryDialog(wxWindow* parent, Core& core, int experimentId)
    : wxDialog(parent, wxID_ANY, "Operations History", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      core_(core), experimentId_(experimentId)
{
    list_ = new OperationHistoryList(this, core);
    changes_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    currentOnly_ = new wxCheckBox(this, kCurrentExperimentOnlyId, "Current experiment only");
    view_ = new wxButton(this, kViewId, "View");
    undo_ = new wxButton(this, kUndoId, "Undo");
    return_ = new wxButton(this, kReturnId, "Return");
    view_->SetToolTip("View the state before the selected operation");
    undo_->SetToolTip("Restore the state before the selected operation");
    return_->SetToolTip("View the current state");
    // Without a window manager the close box is not there: Close and
    // Escape must end the dialog too.
    close_ = new wxButton(this, wxID_CLOSE, "Close");
    SetEscapeId(wxID_CLOSE);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(currentOnly_, 0, wxALL, 5);
    for (wxButton* button : {view_, undo_, return_})
        buttons->Add(button, 0, wxALIGN_RIGHT | wxALL, 5);
    buttons->AddStretchSpacer(1);
    buttons->Add(close_, 0, wxALIGN_RIGHT | wxALL, 5);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(changes_, 1, wxEXPAND);
    bottom->Add(buttons, 0, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND);
    sizer->Add(bottom, 0, wxEXPAND);
    SetSizer(sizer);

    // Until the dialog has been closed once, only the size is taken from the remembered rectangle.
    if (rememberedPlace.x < 0) {
        SetSize(rememberedPlace.GetSize());
        CentreOnParent();
    } else {
        SetSize(rememberedPlace);
    }
    view_->Disable();
    undo_->Disable();
    const DatabaseManager* db = core_.Database();
    // The dialog may open while a past state is already being viewed, and Return must then work
    // without a selection.
    return_->Enable(db != nullptr && db->HistoryOperation() > 0);
    if (experimentId_ != 0)
        currentOnly_->SetValue(true);
    else
        currentOnly_->Disable();

    // The list notes the selection first; the notification then comes up.
    Bind(wxEVT_LIST_ITEM_SELECTED, &OperationHistoryDialog::OnSelectOperation, this);
    Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &OperationHistoryDialog::OnListRightClick, this);
    Bind(wxEVT_MENU, &OperationHistoryDialog::OnSaveList, this, kSaveListId);
    Bind(wxEVT_CHECKBOX, &OperationHistoryDialog::OnCurrentExperimentOnly, this, kCurrentExperimentOnlyId);
    Bind(wxEVT_BUTTON, &OperationHistoryDialog::OnViewOrReturn, this, kViewId);
    Bind(wxEVT_BUTTON, &OperationHistoryDialog::OnViewOrReturn, this, kReturnId);
    Bind(wxEVT_BUTTON, &OperationHistoryDialog::OnUndo, this, kUndoId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(true); }, wxID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, &OperationHistoryDialog::OnClose, this);

    list_->LoadOperations(experimentId_);
    Show();
}

void OperationHistoryDialog::OnSelectOperation(wxListEvent&)
{
    const int id = list_->GetSelectedOperationId();
    DatabaseManager* db = core_.Database();
    // A purge since the list was loaded counts too.
    list_->ReadPurgeMarks();
    // An id of 0 names no operation, so there is no earlier state that a purge could have cut.
    const bool whole = id == 0 || list_->StateBeforeIsWhole(list_->Rows().RowOf(id));
    std::string text;
    if (!whole)
        text = PurgedStateText(id) + "\n\n";
    if (db != nullptr && id != 0)
        text += OperationJournal(*db).DescribeOperationChanges(id);
    changes_->ChangeValue(wxString::FromUTF8(text));
    view_->Enable(whole);
    // Undo needs the selected operation to be the one being viewed: with 7 viewed, selecting 7
    // enables it, and selecting 9 disables it until View is used on 9.
    undo_->Enable(whole && db != nullptr && id != 0 && id == db->HistoryOperation());
    // The marks were just read again, so other rows may have to turn grey too.
    list_->Refresh();
}

void OperationHistoryDialog::OnListRightClick(wxListEvent&)
{
    wxMenu menu;
    menu.Append(kSaveListId, "Save list to file...");
    const wxPoint at = ScreenToClient(wxGetMousePosition()) - wxPoint(0, 20);
    PopupMenuAt(*this, menu, at);
}

void OperationHistoryDialog::OnSaveList(wxCommandEvent&)
{
    wxFileDialog chooser(this, "Save Operation History", wxEmptyString, "operations.csv", "*.csv",
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK || chooser.GetPath().empty())
        return;
    SaveList(chooser.GetPath().utf8_string());
}

void OperationHistoryDialog::SaveList(const std::string& chosen)
{
    std::filesystem::path file(chosen);
    // "ops" becomes "ops.csv", while "ops.2" counts as having an extension and is kept.
    if (!file.has_extension())
        file += ".csv";
    std::string error;
    if (!ExportList(file.string(), error))
        ShowMessageBox("Couldn't write to specified file.\n(" + wxString::FromUTF8(error) + ")", kProductName, wxOK,
                       this);
}

bool OperationHistoryDialog::ExportList(const std::string& file, std::string& error)
{
    OutputFile out(file);
    if (!out.IsOpen()) {
        error = out.Error();
        return false;
    }
    // Rows that were never drawn have their texts read only now, so a long list can take a while.
    wxBusyCursor busy;
    WriteOperationHistoryCsv(out.Stream(), list_->Rows());
    return out.Commit(error);
}

void OperationHistoryDialog::OnCurrentExperimentOnly(wxCommandEvent&)
{
    // The load clears the selection without an event, so what depended on it is reset by hand.
    // Return is left alone because the viewed state does not change.
    view_->Disable();
    undo_->Disable();
    changes_->ChangeValue(wxString());
    list_->LoadOperations(currentOnly_->GetValue() ? experimentId_ : 0);
}

// Answers true without asking when no data window is open. Callers ask before they move the state,
// because such windows could be affected by it.
bool OperationHistoryDialog::CloseDataWindowsAfterAsking()
{
    if (DataToolWindowRegistry::Any()) {
        if (ShowMessageBox(kOpenWindowsQuestion, "Information", wxOK | wxCANCEL, this) != wxOK)
            return false;
        CloseDataToolWindows();
    }
    return true;
}

void OperationHistoryDialog::ReloadActiveExperiment()
{
    if (wxWindow* parent = GetParent()) {
        // ProcessEvent runs the frame's handler before it returns, so callers must set the history
        // operation first. Without a parent nothing is reloaded.
        wxCommandEvent reload(wxEVT_MENU, cmd::kReloadExperiment);
        reload.SetEventObject(this);
        parent->GetEventHandler()->ProcessEvent(reload);
    }
}

void OperationHistoryDialog::OnViewOrReturn(wxCommandEvent& event)
{
    wxBusyCursor busy;
    // Keeps further clicks out while the question is up and windows are closing. Enable() comes
    // before goOn is tested, so a cancelled question does not leave the dialog disabled.
    Disable();
    const bool goOn = CloseDataWindowsAfterAsking();
    Enable();
    DatabaseManager* db = core_.Database();
    if (!goOn || db == nullptr)
        return;
    // Return gives 0 here, which skips the purge check and goes back to the current state.
    const int viewed = event.GetId() == kViewId ? list_->GetSelectedOperationId() : 0;
    if (viewed > 0) {
        // A purge may have run since the row was selected.
        list_->ReadPurgeMarks();
        if (!list_->StateBeforeIsWhole(list_->Rows().RowOf(viewed))) {
            ShowMessageBox(wxString::FromUTF8(PurgedStateText(viewed)), kProductName, wxOK | wxICON_WARNING, this);
            view_->Disable();
            return;
        }
    }
    // Must precede the reload, which would otherwise load the old state again.
    db->SetHistoryOperation(viewed);
    ReloadActiveExperiment();
    // Undo acts on the viewed operation and not on the selection, so it stays enabled although the
    // selection is cleared just below.
    undo_->Enable(viewed > 0);
    return_->Enable(viewed > 0);
    list_->ClearSelection();
    list_->Refresh();
}

void OperationHistoryDialog::OnUndo(wxCommandEvent&)
{
    {
        // The enclosing block ends the busy cursor before the confirmation question comes up.
        wxBusyCursor busy;
        Disable();
        const bool goOn = CloseDataWindowsAfterAsking();
        Enable();
        if (!goOn)
            return;
    }
    DatabaseManager* db = core_.Database();
    const int viewed = db != nullptr ? db->HistoryOperation() : 0;
    if (viewed == 0)
        return;
    // Without its record the undo would not know whose state to restore.
    OperationRecord record;
    if (!OperationJournal(*db).LoadOperation(viewed, record))
        return;
    // Experiment id 0 marks an operation on the global objects, which gets its own question and
    // the warning icon.
    const bool ofExperiment = record.experimentId != 0;
    const wxString question =
        ofExperiment ? "Are you sure you want to restore the state of the selected experiment?"
                     : "Are you sure you want to restore the state of all global objects\n(folders, settings "
                       "profiles, super-spot annotations)?";
    if (ShowMessageBox(question, kProductName,
                       wxYES_NO | wxNO_DEFAULT | (ofExperiment ? wxICON_QUESTION : wxICON_WARNING), this) != wxYES)
        return;
    // In a dialog opened for experiment 3, an operation of 3 skips the lock test and one of 8 is
    // tested.
    if (record.experimentId != experimentId_ && IsLockedByAnotherUser(core_, record.experimentId)) {
        ShowMessageBox("This experiment is locked by another user!", kProductName, wxOK, this);
        return;
    }
    {
        // The inner block ends the progress scope before the reload starts and before this window,
        // which the scope was given, closes.
        StatusDialogScope scope(this, false);
        SetProgressText("Undo operation...");
        RestoreStateBefore(core_, *db, record.experimentId, viewed);
    }
    // RestoreStateBefore has set the history operation back to 0, so this loads the current state.
    ReloadActiveExperiment();
    Close(true);
}

void OperationHistoryDialog::OnClose(wxCloseEvent&)
{
    rememberedPlace = GetRect();
    // Destroy deletes a top-level window later, not at once, and until then the list can still be
    // asked for rows.
    list_->OnClose();
    Destroy();
}
