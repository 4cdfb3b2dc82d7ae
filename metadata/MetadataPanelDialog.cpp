/*
 * Runs the modeless panel that pairs an object tree with an annotation grid, and the free
 * functions through which other code opens, refreshes and closes it. Control goes one way: a
 * selection in the tree, by the user or by SelectObject, raises an event, and OnTreeSelChanged
 * sets the title and fills the grid from the item's ids. The file-level pointer currentPanel is
 * the shared state: the constructor sets it, and closing or destroying the panel clears it.
 */
#include "metadata/MetadataPanelDialog.h"

#include "core/experiment/Core.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/multimatch/SuperSpot.h"
#include "gui/DataToolWindowRegistry.h"
#include "metadata/MetadataGridPanel.h"
#include "metadata/MetadataTreeCtrl.h"
#include "model/metadata/MetadataEntity.h"

#include <wx/app.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace {

MetadataPanelDialog* currentPanel = nullptr;

}  // namespace

MetadataPanelSplitter::MetadataPanelSplitter(wxWindow* parent)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE,
                       "splitterWindow")
{
    // A minimum above zero keeps a drag of the sash from shrinking a pane to nothing, which
    // wxSplitterWindow treats as a request to unsplit.
    SetMinimumPaneSize(4);
    // Unsplitting is never wanted here: the event would hide a pane.
    Bind(wxEVT_SPLITTER_UNSPLIT, [](wxSplitterEvent&) {});
}

void MetadataPanelSplitter::OnDoubleClickSash(int, int) { Toggle(); }

// Swaps the orientation by unsplitting and splitting again. The pane pointers are fetched first
// because GetWindow2 is null once the window is unsplit.
void MetadataPanelSplitter::Toggle()
{
    wxWindow* first = GetWindow1();
    wxWindow* second = GetWindow2();
    if (first == nullptr || second == nullptr)
        return;
    const bool wasHorizontal = GetSplitMode() == wxSPLIT_HORIZONTAL;
    Unsplit();
    // Unsplit hides the pane it removes, so both are shown again before the new split. No sash
    // position is passed, so the sash goes to the middle rather than back to its old place.
    first->Show();
    second->Show();
    if (wasHorizontal)
        SplitVertically(first, second);
    else
        SplitHorizontally(first, second);
}

MetadataPanelDialog::MetadataPanelDialog(Core* core, wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& position, const wxSize& size, long style,
                                         const wxString& name)
    : wxDialog(parent, id, title, position, size, style, name), core_(core)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    splitter_ = new MetadataPanelSplitter(this);
    tree_ = new MetadataTreeCtrl(splitter_);
    grid_ = new MetadataGridPanel(splitter_);
    // Both children get the core before Rebuild, which reads the experiments from it.
    tree_->SetCore(core);
    grid_->SetCore(core);
    splitter_->SplitVertically(tree_, grid_, 200);
    sizer->Add(splitter_, 1, wxEXPAND);
    SetSizer(sizer);
    tree_->Rebuild(true);
    // The ids -1, -1 and 0 name no object: the grid starts without one until an item is selected.
    grid_->ShowAnnotations(-1, -1, 0);
    currentPanel = this;
    // Its tree holds the open experiments' objects and its grid their
    // values: a view of the operation history or an undo closes it first.
    DataToolWindowRegistry::Add(this);

    tree_->Bind(wxEVT_TREE_SEL_CHANGED, &MetadataPanelDialog::OnTreeSelChanged, this);
    tree_->Bind(wxEVT_TREE_ITEM_EXPANDED, [this](wxTreeEvent& event) { tree_->ExpandItem(event.GetItem()); });
    // Key-up events do not travel up to the dialog: each child reports F5.
    for (wxWindow* window : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(tree_),
                             static_cast<wxWindow*>(grid_->Grid()->GetGridWindow())})
        window->Bind(wxEVT_KEY_UP, &MetadataPanelDialog::OnKeyUp, this);
    Bind(wxEVT_CLOSE_WINDOW, &MetadataPanelDialog::OnClose, this);
    // Esc closes the panel through the same close as its frame's box: a
    // dialog without a Cancel button would ignore it.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
            Close();
            return;
        }
        event.Skip();
    });
}

MetadataPanelDialog::~MetadataPanelDialog()
{
    // Destruction may come after a newer panel has registered itself, so the pointer is cleared
    // only if it still means this one.
    if (currentPanel == this)
        currentPanel = nullptr;
}

MetadataPanelDialog* MetadataPanelDialog::Current() { return currentPanel; }

// Rebuilding deletes the items and the selection with them, so the grid is reset as well.
// Superspot folders go back to their unloaded state.
void MetadataPanelDialog::RebuildTree()
{
    tree_->Rebuild(true);
    grid_->ShowAnnotations(-1, -1, 0);
}

void MetadataPanelDialog::RefreshGrid() { grid_->RefreshAnnotations(); }

void MetadataPanelDialog::OnKeyUp(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_F5)
        RebuildTree();
    event.Skip();
}

// Destroy defers the deletion of a top-level window, so the panel is forgotten here already; a
// ShowMetadataPanel call in between then makes a new panel instead of raising a dying one.
void MetadataPanelDialog::OnClose(wxCloseEvent&)
{
    if (currentPanel == this)
        currentPanel = nullptr;
    Destroy();
}

void MetadataPanelDialog::SelectObject(int objectId, int experimentId, int entity, int scopeExperimentId)
{
    const wxTreeItemId item = tree_->FindObjectItem(objectId, experimentId, entity, scopeExperimentId);
    if (!item.IsOk())
        return;
    // Selecting the item raises the selection event, and OnTreeSelChanged fills the grid; nothing
    // is passed to the grid here.
    tree_->SelectItem(item);
    tree_->ScrollTo(item);
}

void MetadataPanelDialog::OnTreeSelChanged(wxTreeEvent& event)
{
    const MetadataTreeItemData* data = tree_->Data(event.GetItem());
    if (data == nullptr)
        return;
    using K = MetadataTreeItemData;
    // Folder items such as "Groups" or "Gels" stand for no object: selecting one leaves title and
    // grid as they were.
    if (data->kind != K::kExperiment && data->kind != K::kGroup && data->kind != K::kGel && data->kind != K::kSuperSpot)
        return;
    // The experiment of the item: its own, or the one whose tree holds it.
    wxTreeItemId experimentItem = event.GetItem();
    // Climbs to the nearest experiment item, possibly the selected one itself. Above the root the
    // parent is invalid, which ends the loop.
    while (experimentItem.IsOk() && (tree_->Data(experimentItem) == nullptr ||
                                     tree_->Data(experimentItem)->kind != K::kExperiment))
        experimentItem = tree_->GetItemParent(experimentItem);
    // Gel "A" in experiment "E" gives " Metadata Panel [ E Gel: A ]"; the experiment item alone
    // gives " Metadata Panel [ E ]".
    wxString title = " Metadata Panel [ ";
    if (experimentItem.IsOk())
        title += tree_->GetItemText(experimentItem);
    if (data->kind == K::kGroup)
        title += " Group: " + tree_->GetItemText(event.GetItem());
    else if (data->kind == K::kGel)
        title += " Gel: " + tree_->GetItemText(event.GetItem());
    else if (data->kind == K::kSuperSpot)
        title += " Super Spot: " + tree_->GetItemText(event.GetItem());
    title += " ]";
    SetTitle(title);
    if (data->objectId != -1) {
        wxBusyCursor busy;
        const MetadataTreeItemData* experimentData = experimentItem.IsOk() ? tree_->Data(experimentItem) : nullptr;
        // A superspot item carries experiment id 0, so its experiment reaches the grid only
        // through the last argument, taken from the experiment item above it.
        grid_->ShowAnnotations(data->objectId, data->experimentId, data->entity,
                               experimentData != nullptr ? experimentData->experimentId : 0);
    }
}

// Without `open` this only redirects a panel that already exists. A negative object id opens or
// raises the panel and leaves its selection alone.
void ShowMetadataPanel(int objectId, int experimentId, int entity, int scopeExperimentId, bool open,
                       wxWindow* parent, Core* core)
{
    wxBusyCursor busy;
    if (open && currentPanel == nullptr) {
        if (parent == nullptr)
            parent = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
        // The constructor stores the panel in currentPanel, so the selection step below also
        // reaches a panel made here. The panel deletes itself when closed.
        auto* panel = new MetadataPanelDialog(core != nullptr ? core : GetCore(), parent);
        panel->CentreOnParent();
        panel->Show();
    } else if (open) {
        currentPanel->Raise();
    }
    if (currentPanel != nullptr && objectId >= 0)
        currentPanel->SelectObject(objectId, experimentId, entity, scopeExperimentId);
}

void CloseMetadataPanel()
{
    // A local copy is used because OnClose clears currentPanel while Close is still running.
    if (MetadataPanelDialog* panel = currentPanel) {
        panel->Close(false);
        currentPanel = nullptr;
    }
}

void RefreshMetadataPanel()
{
    if (currentPanel != nullptr)
        currentPanel->RefreshGrid();
}
