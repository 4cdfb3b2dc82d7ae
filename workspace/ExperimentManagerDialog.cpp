/*
 * Lets the user search, copy, move, delete and pick stored experiments, or ask for a new one, in a
 * modal dialog. The folder tree and folderOnly_ together decide which folder applies, the list
 * holds the search result, and the grid shows the annotations of the selected experiment.
 * ShowAndGetSelection runs the modal loop and turns the way it ended into a result code and ids;
 * loading and creating are left to its caller. Copies, moves and deletions are carried out from
 * here while the dialog stays open. Each of them, once done, ends in RefreshSearch, so the list is
 * read again.
 */
#include "workspace/ExperimentManagerDialog.h"

#include "core/experiment/Core.h"
#include "core/base/ProgressScope.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/Folders.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"
#include "metadata/MetadataGridPanel.h"
#include "model/metadata/MetadataEntity.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentSearchList.h"
#include "workspace/ManagerFolderTree.h"
#include "workspace/NewExperimentDialog.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

namespace {

// Return values of ShowAndGetSelection. The cancelled result also covers Load pressed with no
// experiment selected, so a caller that gets one of the other two finds at least one id.
constexpr int kCancelledResult = -1;
constexpr int kStoredExperimentsResult = 0;
constexpr int kNewExperimentResult = 1;

// The choices offered by NewExperimentDialog. The vector is built on the first call and lives
// until the program ends, so the returned reference stays valid.
const std::vector<std::string>& NewExperimentTypes()
{
    static const std::vector<std::string> types = {"Standard experiment", "Multi-fluorescence experiment",
                                                   "Cross-experiment analysis"};
    return types;
}

// The size has to match the SetToolBitmapSize call of the toolbar.
wxBitmap ToolBitmap(const wxArtID& id)
{
    return wxArtProvider::GetBitmap(id, wxART_TOOLBAR, wxSize(20, 20));
}

// The window of this program that shows the stored experiment, or null.
const ExperimentFrame* WindowOf(Core& core, int experimentId)
{
    // Goes through the open experiments. Null entries and other ids are passed over, and an
    // experiment whose view is null or no ExperimentFrame fails the cast, so the search goes on
    // and may end with null.
    ExperimentList& open = core.Experiments();
    for (int i = 0; i < open.GetCount(); ++i) {
        const Experiment* experiment = open.Item(i);
        if (experiment == nullptr || experiment->DatabaseId() != experimentId)
            continue;
        if (const auto* window = dynamic_cast<const ExperimentFrame*>(experiment->View()))
            return window;
    }
    return nullptr;
}

}  // namespace

ExperimentManagerDialog::ExperimentManagerDialog(wxWindow* parent, Core& core)
    : wxDialog(parent, wxID_ANY, "Database Experiment Manager", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      core_(core)
{
    auto* main = new wxBoxSizer(wxVERTICAL);

    toolBar_ = new wxToolBar(this, kToolBarId, wxDefaultPosition, wxDefaultSize,
                             wxTB_FLAT | wxTB_HORIZONTAL | wxTB_NODIVIDER | wxBORDER_NONE);
    toolBar_->SetToolBitmapSize(wxSize(20, 20));
    toolBar_->AddTool(kCreateFolderId, "Create Folder", ToolBitmap(wxART_NEW_DIR), "Create Folder");
    toolBar_->AddSeparator();
    toolBar_->AddTool(kNewExperimentId, "New Experiment...", ToolBitmap(wxART_NEW), "New Experiment...");
    toolBar_->AddTool(kDuplicateId, "Duplicate Experiment", ToolBitmap(wxART_COPY), "Duplicate Experiment");
    toolBar_->AddTool(kDeleteId, "Delete Experiment/Folder", ToolBitmap(wxART_DELETE), "Delete Experiment/Folder");
    toolBar_->AddTool(kRenameId, "Rename Experiment/Folder", ToolBitmap(wxART_EDIT), "Rename Experiment/Folder");
    // Realize comes after the last AddTool, because the toolbar lays out and shows only the tools
    // it has by then.
    toolBar_->Realize();
    main->Add(toolBar_, 0, wxEXPAND);

    // The list first: the tree's constructor selects the remembered folder,
    // whose selection event runs the list's search.
    list_ = new ExperimentSearchList(*this, core_);
    // tree_ is still null while this constructor runs, although a search already happens in it.
    // Whatever the search calls back into, such as FolderFilter and WidenToShowList, must cope
    // with the half-built dialog.
    tree_ = new ManagerFolderTree(*this, wxID_ANY, core_, *list_);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    folderOnlyBox_ = new wxCheckBox(this, kFolderOnlyId, "Search in current folder only");
    // OnFolderOnly flips folderOnly_ without reading the box, so the box and the field have to
    // start out with the same value.
    folderOnlyBox_->SetValue(true);
    left->Add(folderOnlyBox_, 0, wxBOTTOM, 4);
    left->Add(tree_, 1, wxEXPAND);
    auto* metadataLabel = new wxStaticText(this, wxID_ANY, "Experiment Metadata");
    metadataLabel->SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    left->Add(metadataLabel, 0, wxTOP, 6);
    row->Add(left, 0, wxEXPAND | wxALL, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, "Search text:"), 0, wxBOTTOM, 2);
    auto* searchRow = new wxBoxSizer(wxHORIZONTAL);
    // wxTE_PROCESS_ENTER makes Enter arrive as wxEVT_TEXT_ENTER. Without it the key would go to
    // the default button and load instead of searching.
    search_ = new wxTextCtrl(this, kSearchTextId, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    search_->SetToolTip(kSearchHint);
    searchRow->Add(search_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    searchRow->Add(new wxButton(this, kSearchId, "Search"), 0);
    right->Add(searchRow, 0, wxEXPAND | wxBOTTOM, 4);
    right->Add(list_, 1, wxEXPAND);
    row->Add(right, 1, wxEXPAND | wxALL, 5);
    main->Add(row, 1, wxEXPAND);

    // The annotations of the selected experiment, edited as in the metadata
    // panel: a click on a value opens its dialog.
    metadata_ = new MetadataGridPanel(this, wxID_ANY, wxDefaultPosition, wxSize(650, 150), wxTAB_TRAVERSAL);
    metadata_->SetMinSize(wxSize(650, 150));
    metadata_->SetCore(&core_);
    metadata_->ShowAnnotations(-1, -1, kEntityExperiment);
    main->Add(metadata_, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    load_ = new wxButton(this, kLoadId, "Load");
    buttons->Add(load_, 0, wxALL, 8);
    buttons->Add(new wxButton(this, kCancelId, "Cancel"), 0, wxALL, 8);
    main->Add(buttons, 0, wxALIGN_RIGHT);
    // As the default button, Load also receives Enter pressed in the tree; OnLoad tells the two
    // cases apart by the focus.
    load_->SetDefault();
    // Escape goes through OnCancel like a click on Cancel, so it can end a label edit without
    // closing the dialog.
    SetEscapeId(kCancelId);
    SetSizerAndFit(main);

    // The toolbar commands are bound by id on the dialog, so a queued event with the same id works
    // like a click; StartNewExperiment relies on this.
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { CreateFolder(); }, kCreateFolderId);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { NewExperiment(); }, kNewExperimentId);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { DuplicateExperiment(); }, kDuplicateId);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { DeleteExperimentsOrFolder(); }, kDeleteId);
    Bind(wxEVT_TOOL, [this](wxCommandEvent&) { Rename(); }, kRenameId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RefreshSearch(); }, kSearchId);
    Bind(wxEVT_BUTTON, &ExperimentManagerDialog::OnLoad, this, kLoadId);
    Bind(wxEVT_BUTTON, &ExperimentManagerDialog::OnCancel, this, kCancelId);
    Bind(wxEVT_CHECKBOX, &ExperimentManagerDialog::OnFolderOnly, this, kFolderOnlyId);
    // Unlike the Search button, Enter leaves the focus in the text field, so the user can go on
    // refining the text.
    search_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        ApplySearchText();
        search_->SetFocus();
    });
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, &ExperimentManagerDialog::OnListSelected, this);
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, &ExperimentManagerDialog::OnListDeselected, this);
    list_->Bind(wxEVT_LIST_BEGIN_DRAG, &ExperimentManagerDialog::OnBeginDrag, this);
    // Skip passes the event on, so that the default size handling still takes place.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Layout();
        Refresh();
        event.Skip();
    });

    EnableTools(true);
    search_->SetFocus();
    // The first search runs, and the list takes the focus, once the modal
    // loop starts.
    QueueEvent(new wxCommandEvent(wxEVT_BUTTON, kSearchId));
    Centre();
}

// Grows the dialog by what the list lacks to show its columns, never beyond the width of the
// display's usable area. With columns of 600 and a client width of 500, 120 pixels are missing,
// and a dialog 700 wide becomes 820.
void ExperimentManagerDialog::WidenToShowList(int columnsWidth)
{
    // The first search runs while the tree is being made, before the dialog
    // has its layout; the queued search after it fits the columns again.
    if (GetSizer() == nullptr || list_ == nullptr)
        return;
    // Room for the vertical scroll bar, which takes from the client area
    // once the rows fill the list.
    constexpr int kScrollBarRoom = 20;
    const int missing = columnsWidth + kScrollBarRoom - list_->GetClientSize().x;
    if (missing <= 0)
        return;
    // A window that lies on no display gives wxNOT_FOUND; the first display is used then.
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    wxRect rect = GetRect();
    const int width = std::min(area.width, rect.width + missing);
    // Also taken when the dialog is already wider than the area: min then yields the smaller area
    // width, and the dialog must not shrink.
    if (width <= rect.width)
        return;
    rect.width = width;
    // Moves the dialog left when growing pushed it over the right edge. GetRight is the last pixel
    // inside, hence the + 1: in an area from 0 to 1919, a dialog 820 wide at x 1200 would end at
    // 2019 and moves to 1100. The max keeps it from leaving the area on the left.
    if (rect.GetRight() > area.GetRight())
        rect.x = std::max(area.x, area.GetRight() + 1 - width);
    SetSize(rect);
    Layout();
}

// Gives null for a closed database as well as for a missing one, so callers need a single test.
// They ask again for each operation instead of keeping the pointer.
DatabaseManager* ExperimentManagerDialog::Database() const
{
    DatabaseManager* db = core_.Database();
    return db != nullptr && db->IsOpen() ? db : nullptr;
}

// The tools work only while the search is limited to a folder, the database is open and no history
// operation is set. With `all` false, the New and Duplicate tools keep the state they have.
void ExperimentManagerDialog::EnableTools(bool all)
{
    const DatabaseManager* db = Database();
    const bool enable = folderOnly_ && db != nullptr && db->HistoryOperation() == 0;
    for (const int id : {kRenameId, kCreateFolderId, kDeleteId})
        toolBar_->EnableTool(id, enable);
    if (all) {
        toolBar_->EnableTool(kNewExperimentId, enable);
        toolBar_->EnableTool(kDuplicateId, enable);
    }
}

// The folder to search: -1 for no restriction, else the selected folder, or 0 without a selection.
// With folder 7 selected this gives 7 while folderOnly_ is set and -1 while it is not.
int ExperimentManagerDialog::FolderFilter() const
{
    if (!folderOnly_)
        return -1;
    const int selected = tree_ != nullptr ? tree_->GetSelectedFolderId() : -1;
    return selected >= 0 ? selected : 0;
}

// The folder that receives new and duplicated experiments. Where FolderFilter answers -1 this
// answers 0, since an experiment has to be put somewhere. It needs the tree, so it must not be
// called during construction.
int ExperimentManagerDialog::TargetFolder() const
{
    const int selected = tree_->GetSelectedFolderId();
    return folderOnly_ && selected >= 0 ? selected : 0;
}

// Queued instead of called, because NewExperiment finishes with EndModal, which needs a running
// modal loop. Called before ShowAndGetSelection, the event waits behind the constructor's queued
// search and is handled once the loop runs.
void ExperimentManagerDialog::StartNewExperiment()
{
    QueueEvent(new wxCommandEvent(wxEVT_TOOL, kNewExperimentId));
}

// Both outputs are emptied first and stay empty on cancel. For stored experiments `ids` holds the
// selected experiments; for a new one it holds a single folder id, the place to create it in, and
// `name` is its checked name.
int ExperimentManagerDialog::ShowAndGetSelection(std::vector<int>& ids, std::string& name)
{
    ids.clear();
    name.clear();
    if (ShowModal() != kLoadId)
        return kCancelledResult;
    // Tested before the list's selection, because NewExperiment ends the loop with the same
    // kLoadId as the Load button, and rows may still be selected then.
    if (newExperimentRequested_) {
        name = newExperimentName_;
        ids.push_back(TargetFolder());
        return kNewExperimentResult;
    }
    for (const int row : list_->SelectedRows())
        ids.push_back(list_->ExperimentIdOf(row));
    return ids.empty() ? kCancelledResult : kStoredExperimentsResult;
}

// Runs the search with the text as it stands now and leaves focus and metadata grid alone, which
// is what the search field and the folder box need.
void ExperimentManagerDialog::ApplySearchText()
{
    list_->SetSearchPattern(search_->GetValue().utf8_string());
    list_->Requery();
}

void ExperimentManagerDialog::RefreshSearch()
{
    ApplySearchText();
    list_->SetFocus();
    // The metadata grid shows the selected experiment; nothing is selected
    // after a search.
    metadata_->ShowAnnotations(-1, -1, kEntityExperiment);
}

// The flag has to change before the calls below, since EnableTools reads it.
void ExperimentManagerDialog::OnFolderOnly(wxCommandEvent&)
{
    folderOnly_ = !folderOnly_;
    EnableTools(false);
    ApplySearchText();
    search_->SetFocus();
}

// The label editor is a child window of the tree, so focus in it counts as focus in the tree.
// FindFocus gives null when no window of this program has the focus.
bool ExperimentManagerDialog::FocusInTree() const
{
    const wxWindow* focus = wxWindow::FindFocus();
    return focus != nullptr && (focus == tree_ || focus->GetParent() == tree_ ||
                                (tree_->GetEditControl() != nullptr && focus == tree_->GetEditControl()));
}

void ExperimentManagerDialog::ToggleSelectedFolder()
{
    const wxTreeItemId item = tree_->GetSelection();
    if (!item.IsOk())
        return;
    if (tree_->IsExpanded(item))
        tree_->Collapse(item);
    else
        tree_->Expand(item);
}

void ExperimentManagerDialog::OnLoad(wxCommandEvent&)
{
    if (FocusInTree()) {
        // Enter in the tree opens or closes the folder instead of loading.
        if (tree_->GetEditControl() != nullptr)
            tree_->EndEditLabel(tree_->GetSelection(), false);
        // An edit in progress was ended first with its text kept (false means do not discard).
        ToggleSelectedFolder();
        return;
    }
    EndModal(kLoadId);
}

// Backs out one level at a time: a label edit in the tree is discarded, else a rename in the list
// is dropped and the search repeated, and only without either does the dialog close. wxID_CANCEL
// differs from kLoadId, so ShowAndGetSelection reports a cancel.
void ExperimentManagerDialog::OnCancel(wxCommandEvent&)
{
    if (tree_->GetEditControl() != nullptr) {
        tree_->EndEditLabel(tree_->GetSelection(), true);
        ToggleSelectedFolder();
    } else if (list_->EditRow() >= 0) {
        list_->CancelPendingEdit();
        RefreshSearch();
    } else {
        EndModal(wxID_CANCEL);
    }
}

void ExperimentManagerDialog::OnListSelected(wxListEvent& event)
{
    // An edit belongs to the row it was started on, so it must not outlive a change of selection.
    if (list_->GetEditControl() != nullptr)
        list_->CancelPendingEdit();
    const long row = event.GetIndex();
    if (row >= 0 && row < list_->RowCount()) {
        wxBusyCursor busy;
        const int experimentId = list_->ExperimentIdOf(static_cast<int>(row));
        // With several rows selected, the grid shows the one selected last.
        metadata_->ShowAnnotations(experimentId, experimentId, kEntityExperiment);
    }
    event.Skip();
}

// Only drops the edit; the grid keeps showing its experiment until another is selected or a search
// clears it.
void ExperimentManagerDialog::OnListDeselected(wxListEvent& event)
{
    if (list_->GetEditControl() != nullptr)
        list_->CancelPendingEdit();
    event.Skip();
}

void ExperimentManagerDialog::CreateFolder()
{
    if (!tree_->ProgramEdit()) {
        tree_->SetFocus();
        // Keeps Load the default button, so that Enter in the new label reaches OnLoad, which
        // completes the edit.
        load_->SetDefault();
        tree_->CreateFolder();
    } else {
        tree_->SetFocus();
    }
}

// A selected experiment takes precedence over the selected folder; of several, only the first is
// renamed.
void ExperimentManagerDialog::Rename()
{
    const std::vector<int> rows = list_->SelectedRows();
    if (!rows.empty()) {
        list_->StartRename(rows.front());
        return;
    }
    tree_->SetFocus();
    if (!tree_->ProgramEdit()) {
        load_->SetDefault();
        tree_->EditSelectedLabel();
    }
}

// Creates nothing itself: it checks the input, records name and type and closes the dialog, and
// ShowAndGetSelection passes the request on. After a failed check the manager stays open with
// nothing recorded.
void ExperimentManagerDialog::NewExperiment()
{
    DatabaseManager* db = Database();
    const int folder = TargetFolder();
    std::string name;
    int type = 0;
    {
        NewExperimentDialog dialog(this, tree_->GetSelectedFolderName(), NewExperimentTypes());
        if (dialog.ShowModal() == wxID_OK) {
            name = dialog.GetEnteredText();
            type = dialog.GetSelectedType();
        }
    }
    // The name is empty both after a cancel and after OK without text, so one test covers the two.
    if (name.empty() || db == nullptr)
        return;
    if (HasIllegalNameCharacter(name)) {
        ShowMessageBox(kIllegalNameMessage, kProductName, wxOK | wxICON_ERROR, this);
        return;
    }
    if (IsNameTooLong(name)) {
        ShowMessageBox(wxString::FromUTF8(NameTooLongMessage(false)), kProductName, wxOK | wxICON_ERROR, this);
        return;
    }
    // The name is looked up with the target folder, the same one that ShowAndGetSelection hands
    // out afterwards.
    if (ExperimentStore(*db).FindExperimentByName(&name, folder) > 0) {
        ShowMessageBox(kNewExperimentExistsMessage, kProductName, wxOK | wxICON_ERROR, this);
        return;
    }
    newExperimentRequested_ = true;
    newExperimentName_ = name;
    // A negative selection falls back to 0, the value the type starts with.
    newExperimentType_ = type < 0 ? 0 : type;
    EndModal(kLoadId);
}

// Copies only the first selected experiment, and into TargetFolder, which need not be the folder
// it lies in. The list is searched again even when the question was declined.
void ExperimentManagerDialog::DuplicateExperiment()
{
    DatabaseManager* db = Database();
    const int folder = TargetFolder();
    const std::vector<int> rows = list_->SelectedRows();
    if (db != nullptr && !rows.empty()) {
        const int row = rows.front();
        const std::string name = list_->NameOf(row);
        YesNoCheckDialog question(GetDialogParent(this), DuplicateQuestion(name, tree_->GetSelectedFolderName()),
                                  kCopyGelFilesLabel, kProductName);
        if (question.ShowModal() == YesNoCheckDialog::kYes) {
            StatusDialogScope scope(this);
            // "Gel A" becomes "Copy of Gel A", adjusted by the store if needed to be unique in the
            // folder.
            const std::string copyName = ExperimentStore(*db).MakeUniqueExperimentName("Copy of " + name, folder);
            CopyExperiment(*db, core_, list_->ExperimentIdOf(row), copyName, folder, question.IsChecked());
        }
    }
    RefreshSearch();
}

// Works on the selected experiments and falls back to the selected folder only when no row is
// selected and the search is limited to a folder.
void ExperimentManagerDialog::DeleteExperimentsOrFolder()
{
    const std::vector<int> rows = list_->SelectedRows();
    DatabaseManager* db = Database();
    if (rows.empty()) {
        if (folderOnly_ && tree_->GetSelection().IsOk())
            DeleteFolder();
        return;
    }
    if (db == nullptr)
        return;
    std::vector<std::string> names;
    std::vector<int> ids;
    std::vector<OpenExperimentWindow> open;
    // Names and ids are collected in step, so index i means the same experiment in both, and the
    // loop below no longer depends on list rows. A single open experiment holds back the whole
    // batch.
    for (const int row : rows) {
        names.push_back(list_->NameOf(row));
        ids.push_back(list_->ExperimentIdOf(row));
        if (const ExperimentFrame* window = WindowOf(core_, ids.back()))
            open.push_back({names.back(), window->GetTitle().utf8_string()});
    }
    // The window would go on writing, its close included, rows of an
    // experiment that no longer exists; the user closes it first, as
    // another user must before an experiment they hold can go.
    if (!open.empty()) {
        ShowMessageBox(wxString::FromUTF8(OpenExperimentsNotDeletedMessage(open)), kProductName,
                       wxOK | wxICON_WARNING, this);
        return;
    }
    if (ShowMessageBox(wxString::FromUTF8(DeleteQuestion(names)), kProductName, wxYES_NO | wxICON_WARNING, this) !=
        wxYES)
        return;
    {
        StatusDialogScope scope(this);
        ExperimentStore store(*db);
        // Each deletion is committed by itself, so stopping keeps what is done. The check follows
        // the deletion: stopped at i = 1 of five, two were processed, and i + 1 = 2 goes into the
        // report.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            store.DeleteExperiment(ids[i]);
            (void)db->Commit();  // a refusal was reported; the list is read again below
            YieldForProgress();
            YieldForProgress();
            if (!ProgressShouldContinue()) {
                ShowMessageBox(wxString::FromUTF8(DeleteAbortReport(names, i + 1)), kProductName,
                               wxOK | wxICON_WARNING, this);
                break;
            }
        }
    }
    RefreshSearch();
}

// An experiment that is not open needs nothing here.
void ExperimentManagerDialog::ExperimentRenamed(int experimentId)
{
    if (Experiment* experiment = core_.FindOpenExperiment(experimentId))
        experiment->FollowStoredName();
}

void ExperimentManagerDialog::DeleteFolder()
{
    if (tree_->ProgramEdit())
        return;
    tree_->SetFocus();
    load_->SetDefault();
    // Taken before the deletion, while the folder is still the selected one, for the message after
    // a failure.
    const std::string name = tree_->GetSelectedFolderName();
    if (!tree_->DeleteSelectedFolder())
        ShowMessageBox(wxString::FromUTF8(FolderNotDeletedMessage(name)), kProductName, wxOK | wxICON_ERROR, this);
    tree_->SetFocus();
}

void ExperimentManagerDialog::OnBeginDrag(wxListEvent& event)
{
    const int row = static_cast<int>(event.GetIndex());
    if (row < 0 || row >= list_->RowCount())
        return;
    // Selected again after the drag, since FolderFilter and TargetFolder go by the tree's
    // selection and a drag should not change the current folder.
    const wxTreeItemId remembered = tree_->GetSelection();
    // A drop recorded before this drag (a text from another program) must
    // not steer it.
    list_->ForgetDropTarget();
    tree_->SetDragging(true);
    wxTextDataObject text(ExperimentDragText(list_->ExperimentIdOf(row)));
    wxDropSource source(text, list_);
    // Returns only when the drag has ended. wxDrag_AllowMove permits both copying and moving, and
    // the result tells which the user chose.
    const wxDragResult result = source.DoDragDrop(wxDrag_AllowMove);
    if (remembered.IsOk())
        tree_->SelectItem(remembered);
    FinishExperimentDrag(row, result == wxDragCopy ? DragEnd::Copy
                              : result == wxDragMove ? DragEnd::Move
                                                     : DragEnd::Nothing);
}

// Second half of a drag: asks the user, decides and carries out. `row` must still stand for the
// dragged experiment, so its name and id are read before the list is searched again.
void ExperimentManagerDialog::FinishExperimentDrag(int row, DragEnd end)
{
    // A copy, so it is independent of the record that is cleared at the end. Without a recorded
    // target the drag did not end on a folder, and only the clean-up below runs.
    const ExperimentDropTarget target = list_->DropTarget();
    DatabaseManager* db = Database();
    const std::string name = list_->NameOf(row);
    const int experimentId = list_->ExperimentIdOf(row);
    if (target.Recorded() && db != nullptr) {
        DragAnswer answer = DragAnswer::Closed;
        bool copyGelFiles = true;
        if (end == DragEnd::Copy) {
            YesNoCheckDialog question(GetDialogParent(this), CopyQuestion(name, target.name), kCopyGelFilesLabel,
                                      kProductName);
            const int pressed = question.ShowModal();
            answer = pressed == YesNoCheckDialog::kYes  ? DragAnswer::Yes
                     : pressed == YesNoCheckDialog::kNo ? DragAnswer::No
                                                        : DragAnswer::Closed;
            copyGelFiles = question.IsChecked();
        } else {
            const int pressed = ShowMessageBox(wxString::FromUTF8(MoveQuestion(name, target.name)), kProductName,
                                               wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this);
            answer = pressed == wxYES ? DragAnswer::Yes : pressed == wxNO ? DragAnswer::No : DragAnswer::Closed;
        }
        // The database is asked only after a Yes for a different folder; otherwise `exists` is
        // false, and a drop on the experiment's own folder has its own message.
        const bool exists = answer == DragAnswer::Yes && target.differentFolder &&
                            ExperimentStore(*db).FindExperimentByName(&name, target.folderId) > 0;
        switch (DecideExperimentDrag(end, target, answer, exists)) {
        case ExperimentDragOutcome::Nothing:
            break;
        case ExperimentDragOutcome::Copy: {
            StatusDialogScope scope(this);
            // The copy keeps the name of the original, unlike in DuplicateExperiment, which is why
            // the target folder was searched for that name.
            CopyExperiment(*db, core_, experimentId, name, target.folderId, copyGelFiles);
            (void)db->Commit();  // a refusal was reported; the list is read again below
            break;
        }
        case ExperimentDragOutcome::Move:
            // All of the move or nothing of it; a refusal was reported, and
            // the list is read again below.
            if (FolderStore(*db).MoveExperiment(0, experimentId, target.folderId))
                (void)db->Commit();
            else
                static_cast<void>(db->Rollback());
            break;
        case ExperimentDragOutcome::NameExistsMessage:
            ShowMessageBox(end == DragEnd::Copy ? kCopyNameExistsMessage : kMoveNameExistsMessage, kProductName,
                           wxOK | wxICON_ERROR, this);
            break;
        case ExperimentDragOutcome::SameFolderMessage:
            ShowMessageBox(wxString::FromUTF8(end == DragEnd::Copy ? SameFolderCopyMessage(name)
                                                                   : SameFolderMoveMessage(name)),
                           kProductName, wxOK | wxICON_ERROR, this);
            break;
        }
    }
    // Reached whatever the outcome: the target is forgotten so the next drag starts without one,
    // and the dragging state set in OnBeginDrag ends before the new search.
    list_->ForgetDropTarget();
    tree_->SetDragging(false);
    RefreshSearch();
}
