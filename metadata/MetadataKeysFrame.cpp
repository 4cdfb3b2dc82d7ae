/*
 * Runs the tool window in which metadata keys are made, edited, copied, deleted, exported and
 * imported, with a tree showing what the registry holds. Tool clicks reach RunCommand through
 * OnMenu, while selection, label edits and drags arrive as events of the tree. Create, edit, paste
 * and delete work on a copy of the key, ask the database first, and touch registry and tree after
 * it agreed. The clipboard holds entity and key id pairs instead of keys, so pasting looks each
 * key up again. Work that would rebuild nodes during a label edit is put off with CallAfter until
 * the tree has finished its event.
 */
#include "metadata/MetadataKeysFrame.h"

#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"
#include "metadata/MetadataBitmaps.h"
#include "metadata/MetadataKeyDialog.h"
#include "metadata/MetadataKeysTreeCtrl.h"
#include "metadata/MetadataPanelDialog.h"
#include "model/metadata/MetadataKeyImport.h"
#include "model/metadata/MetadataKeyText.h"
#include "model/metadata/MetadataRegistry.h"

#include <wx/artprov.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include <filesystem>
#include <system_error>

namespace {

// The open window, or null. The constructor sets it; OnClose or the destructor clears it.
MetadataKeysFrame* g_current = nullptr;

// One tool of the toolbar. The id doubles as the command id that RunCommand switches on.
struct ToolEntry {
    int id;                  // 0: a separator
    // Names the picture that ToolBitmap takes when the stock art has none.
    const char* resource;
    wxArtID stock;
    const char* shortHelp;
};

// The order here is the order in the toolbar. The ids must stay within kNew to kImport, the range
// the constructor binds to OnMenu; the row with id 0 becomes a separator and its other fields are
// not read.
const ToolEntry kTools[] = {
    {MetadataKeysFrame::kNew, "IDB_MKEY_TBAR_NEW", wxART_NEW, "New"},
    {MetadataKeysFrame::kEdit, "IDB_MKEY_TBAR_EDIT", wxART_EDIT, "Edit"},
    {MetadataKeysFrame::kCopy, "IDB_MKEY_TBAR_COPY", wxART_COPY, "Copy"},
    {MetadataKeysFrame::kPaste, "IDB_MKEY_TBAR_PASTE", wxART_PASTE, "Paste"},
    {MetadataKeysFrame::kDelete, "IDB_MKEY_TBAR_DELETE", wxART_DELETE, "Delete"},
    {0, "SEPARATOR", wxART_NEW, ""},
    {MetadataKeysFrame::kExport, "IDB_MKEY_TBAR_EXPORT", wxART_FILE_SAVE_AS, "Export to .CSV"},
    {MetadataKeysFrame::kImport, "IDB_MKEY_TBAR_IMPORT", wxART_FILE_OPEN, "Import from .CSV"},
};

// The desktop's icon where its theme has one, else our own picture.
wxBitmap ToolBitmap(const ToolEntry& entry)
{
    // The same 18 x 18 that the constructor gives the toolbar as its bitmap size.
    const wxSize size(18, 18);
    wxBitmap bitmap = wxArtProvider::GetBitmap(entry.stock, wxART_TOOLBAR, size);
    if (!bitmap.IsOk())
        bitmap = MetadataBitmap(entry.resource);
    return bitmap;
}

// The buffer behind utf8_str may be temporary, so the text is copied into a string of its own.
std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// The chosen file. GTK's chooser reports its path only once it was shown;
// the folder and name also hold a path set by the program.
std::filesystem::path ChosenPath(const wxFileDialog& chooser)
{
    const wxString path = chooser.GetPath();
    if (!path.empty())
        return std::filesystem::path(Utf8(path));
    // No name at all gives an empty path, which ExportKeys takes as nothing chosen.
    if (chooser.GetFilename().empty())
        return {};
    // Folder "/data" and name "keys.csv" give "/data/keys.csv".
    return std::filesystem::path(Utf8(chooser.GetDirectory())) / Utf8(chooser.GetFilename());
}

}  // namespace

// The order matters: the core is set before the registry is used, the tree is filled before its
// events are bound, and the tools exist before a handler can switch them. Binding the selection
// event earlier could run UpdateToolsForSelection while tools_ is still null.
MetadataKeysFrame::MetadataKeysFrame(Core* core, wxWindow* parent, wxWindowID id, const wxPoint& position,
                                     const wxSize& size, long style, const wxString& name)
    : wxMiniFrame(parent, id, "Edit Metadata Keys and Default Values", position, size, style | wxRESIZE_BORDER, name)
{
    g_current = this;
    if (core != nullptr)
        SetMetadataCore(core);
    GetMetadataRegistry();

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(20, 40), wxTAB_TRAVERSAL, "panel");
    panel->SetSizer(new wxGridSizer(1, 5, 5, 5));
    column->Add(panel, 0, wxEXPAND);
    tree_ = new MetadataKeysTreeCtrl(this);
    // Proportion 1 gives the tree all the height that the panel, with proportion 0, leaves.
    column->Add(tree_, 1, wxEXPAND);
    SetSizer(column);
    tree_->Fill();

    tools_ = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT, wxID_ANY, "toolbar");
    tools_->SetToolBitmapSize(wxSize(18, 18));
    for (const ToolEntry& entry : kTools) {
        if (entry.id == 0) {
            tools_->AddSeparator();
            continue;
        }
        // GTK greys a disabled tool's picture itself; the same picture as
        // its disabled one would make a disabled tool look usable.
        tools_->AddTool(entry.id, "", ToolBitmap(entry), wxNullBitmap, wxITEM_NORMAL, entry.shortHelp, "");
    }
    // The toolbar shows its tools only after Realize, so it follows the last AddTool.
    tools_->Realize();
    // No key is selected yet, so the four tools that depend on the selection start disabled. The
    // mask does not cover New, Export and Import, which are enabled one by one.
    SetToolMask(0);
    tools_->EnableTool(kNew, true);
    tools_->EnableTool(kExport, true);
    tools_->EnableTool(kImport, true);
    Layout();

    // One binding covers the whole id range 1101 to 1108, so kNew must stay the lowest tool id and
    // kImport the highest.
    Bind(wxEVT_TOOL, &MetadataKeysFrame::OnMenu, this, kNew, kImport);
    tree_->Bind(wxEVT_TREE_SEL_CHANGED, &MetadataKeysFrame::OnSelChanged, this);
    tree_->Bind(wxEVT_TREE_BEGIN_DRAG, &MetadataKeysFrame::OnBeginDrag, this);
    tree_->Bind(wxEVT_TREE_END_DRAG, &MetadataKeysFrame::OnEndDrag, this);
    tree_->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &MetadataKeysFrame::OnBeginLabelEdit, this);
    tree_->Bind(wxEVT_TREE_END_LABEL_EDIT, &MetadataKeysFrame::OnEndLabelEdit, this);
    Bind(wxEVT_CLOSE_WINDOW, &MetadataKeysFrame::OnClose, this);
}

// Covers a window destroyed without a close event. The comparison matters after OnClose: deletion
// comes later, and a new window may have registered itself by then.
MetadataKeysFrame::~MetadataKeysFrame()
{
    if (g_current == this)
        g_current = nullptr;
}

MetadataKeysFrame* MetadataKeysFrame::Current() { return g_current; }

// Returned by reference because OnClose writes it and ShowMetadataKeysFrame reads it.
wxRect& MetadataKeysFrame::LastPlace()
{
    static wxRect place(-1, -1, -1, -1);
    return place;
}

// Switches the seven tools whatever is selected. The next selection change can set Edit, Paste,
// Copy and Delete again, but New, Export and Import stay as they were put here.
void MetadataKeysFrame::EnableTools(bool enable)
{
    for (const int id : {kNew, kDelete, kEdit, kPaste, kCopy, kExport, kImport})
        tools_->EnableTool(id, enable);
}

// For example, mask 5 has bits 0 and 2 set: Edit and Copy are enabled, Paste and Delete disabled.
// New, Export and Import are left alone.
void MetadataKeysFrame::SetToolMask(int mask)
{
    tools_->EnableTool(kEdit, (mask & kToolMaskEdit) != 0);
    tools_->EnableTool(kPaste, (mask & kToolMaskPaste) != 0);
    tools_->EnableTool(kCopy, (mask & kToolMaskCopy) != 0);
    tools_->EnableTool(kDelete, (mask & kToolMaskDelete) != 0);
}

// Reduces each selected node to its kind and whether it is a built-in key, and lets KeysToolMask
// decide from these and from the clipboard being empty. A node without data counts as a default
// node.
void MetadataKeysFrame::UpdateToolsForSelection()
{
    std::vector<KeysTreeSelectedNode> nodes;
    for (const wxTreeItemId& item : tree_->SelectedNodes()) {
        const MetadataKeysTreeItemData* data = tree_->Data(item);
        nodes.push_back(data == nullptr ? KeysTreeSelectedNode{}
                                        : KeysTreeSelectedNode{data->kind, data->kind == kKeysNodeKey && data->IsBuiltInKey()});
    }
    const int mask = KeysToolMask(nodes, clipboard_.empty());
    // A negative mask means no decision: the tools keep their state.
    if (mask >= 0)
        SetToolMask(mask);
}

void MetadataKeysFrame::OnSelChanged(wxTreeEvent& event)
{
    // Skip lets other handlers of the selection event run as well.
    event.Skip();
    UpdateToolsForSelection();
}

void MetadataKeysFrame::OnMenu(wxCommandEvent& event) { RunCommand(event.GetId()); }

// Export and import run without a selection. The commands after the check may rely on at least one
// selected node, as EditSelectedKey does when it takes the first.
void MetadataKeysFrame::RunCommand(int id)
{
    switch (id) {
    case kExport:
        ExportKeys();
        return;
    case kImport:
        ImportKeys();
        return;
    default:
        break;
    }
    // Every other command works on the selection.
    if (tree_->SelectedNodes().empty())
        return;
    switch (id) {
    case kNew:
        NewKey();
        break;
    case kEdit:
        EditSelectedKey();
        break;
    case kDelete:
        DeleteSelectedKeys();
        break;
    case kCopy:
        CopySelectedKeys();
        break;
    case kPaste:
        PasteKeys();
        break;
    default:
        break;
    }
}

// Does not touch the tree. The caller brings it up to date first, because the tools are worked out
// from its selection.
void MetadataKeysFrame::AfterChange()
{
    UpdateToolsForSelection();
    RefreshMetadataPanel();
}

// Needs exactly one selected node, of whatever kind, and takes its entity as the dialog's first
// choice.
void MetadataKeysFrame::NewKey()
{
    const std::vector<wxTreeItemId> selection = tree_->SelectedNodes();
    if (selection.size() != 1)
        return;
    const MetadataKeysTreeItemData* data = tree_->Data(selection.front());
    MetadataKeyDialog dialog(this, wxID_ANY, "New Metadata Key", wxDefaultPosition, wxSize(310, 290));
    dialog.SetEntity(data != nullptr ? data->entity : 0);
    // The dialog ends with its own button id 1006, not wxID_OK; Cancel and closing the window both
    // fail this test.
    if (dialog.ShowModal() != MetadataKeyDialog::kOk)
        return;
    MetadataKey key;
    dialog.StoreInto(key);
    key.SetEntity(dialog.GetEntity());
    // Nothing is filed unless stored: the registry shows what the database
    // holds.
    if (!StoreKeyOrTell(key, KeyStoreMode::Create, this))
        return;
    // The id is read from the filed key, since SelectKey needs it to find the new node.
    const int keyId = GetMetadataRegistry().File(key).GetId();
    // Fill deletes all nodes, so the selection and data taken above must not be used from here on.
    tree_->Fill();
    tree_->SelectKey(keyId);
    SetToolMask(kToolMaskEdit | kToolMaskCopy | kToolMaskDelete);
    RefreshMetadataPanel();
}

// Works from a line below a key as well as from the key itself, because Key() goes by entity and
// key id. An entity node yields no key and ends it. With several nodes selected, the first one
// counts.
void MetadataKeysFrame::EditSelectedKey()
{
    const std::vector<wxTreeItemId> selection = tree_->SelectedNodes();
    const MetadataKeysTreeItemData* data = tree_->Data(selection.front());
    MetadataKey* key = data != nullptr ? data->Key() : nullptr;
    if (key == nullptr)
        return;
    // Copied out before the dialog opens: the node and its data could be gone when it returns, and
    // the key is then found by these two numbers.
    const int entity = data->entity;
    const int keyId = data->keyId;
    MetadataKeyDialog dialog(this, wxID_ANY, "Edit Metadata Key", wxDefaultPosition, wxSize(310, 290));
    dialog.LoadKey(*key);
    dialog.SetOldName(key->GetName());
    dialog.DisableEntityChoice();
    if (dialog.ShowModal() != MetadataKeyDialog::kOk)
        return;
    // The dialog may have let events run: fetch the key again.
    key = GetMetadataRegistry().FindById(entity, keyId);
    if (key == nullptr)
        return;
    MetadataKey edited = *key;
    // Set explicitly, so that the store does not depend on the copy having carried the id.
    edited.SetId(keyId);
    dialog.StoreInto(edited);
    if (!StoreKeyOrTell(edited, KeyStoreMode::Modify, this))
        return;
    *key = edited;
    // Rebuilds this key's node alone, which leaves the rest of the tree expanded as it was.
    tree_->FillKeyNode(tree_->FindKeyNode(entity, keyId), true);
    AfterChange();
}

// Asks once for the whole selection, then deletes key by key. The first failure ends the loop;
// keys deleted before it stay deleted.
void MetadataKeysFrame::DeleteSelectedKeys()
{
    if (ShowMessageBox("All annotations corresponding to the selected key(s) will be lost.\n\nProceed?", "Warning",
                       wxYES_NO | wxICON_EXCLAMATION, this) != wxYES)
        return;
    // The clipboard could name a key that is about to go, so it is emptied as a whole.
    clipboard_.clear();
    MetadataRegistry& registry = GetMetadataRegistry();
    // SelectedNodes returns a list of its own, so removing nodes does not disturb the loop.
    // Selected nodes that are not keys are passed over.
    for (const wxTreeItemId& item : tree_->SelectedNodes()) {
        const MetadataKeysTreeItemData* data = tree_->Data(item);
        if (data == nullptr || data->kind != kKeysNodeKey)
            continue;
        MetadataKey* key = data->Key();
        if (key == nullptr)
            continue;
        MetadataKey deleted = *key;
        deleted.SetId(key->GetId());
        // Compared after a failure: if the count was 3 and still is 3, nobody has told the user
        // and the message below does; if it is 4, a dialog already has.
        const int told = MetadataErrorsTold();
        if (!deleted.Delete()) {
            // A refusal of the database was told by its own dialog.
            if (MetadataErrorsTold() == told)
                ShowMessageBox(wxString::FromUTF8("The key '" + key->GetName() +
                                                  "' could not be deleted in the database; it stays."),
                               "Error", wxOK | wxICON_ERROR, this);
            break;
        }
        // The registry goes first because the entity and key id are read from the node's data,
        // which the tree frees together with the node.
        registry.Remove(data->entity, data->keyId);
        tree_->Delete(item);
    }
    AfterChange();
}

// Replaces the former clipboard. A selection without key nodes leaves it empty.
void MetadataKeysFrame::CopySelectedKeys()
{
    clipboard_.clear();
    for (const wxTreeItemId& item : tree_->SelectedNodes()) {
        const MetadataKeysTreeItemData* data = tree_->Data(item);
        if (data != nullptr && data->kind == kKeysNodeKey)
            clipboard_.emplace_back(data->entity, data->keyId);
    }
    // Whether the clipboard is empty is part of what decides the tools.
    UpdateToolsForSelection();
}

// The one selected node serves as target through its entity, so a drop on a key or one of its
// lines pastes into that key's entity.
void MetadataKeysFrame::PasteKeys()
{
    const std::vector<wxTreeItemId> selection = tree_->SelectedNodes();
    if (selection.size() != 1)
        return;
    const MetadataKeysTreeItemData* target = tree_->Data(selection.front());
    if (target == nullptr)
        return;
    const int entity = target->entity;
    MetadataRegistry& registry = GetMetadataRegistry();
    // Stays 0 while nothing has been pasted; no key is selected then.
    int lastId = 0;
    for (const auto& [fromEntity, keyId] : clipboard_) {
        // A key removed since it was copied is not found and is passed over.
        const MetadataKey* source = registry.FindById(fromEntity, keyId);
        if (source == nullptr)
            continue;
        MetadataKey copy;
        copy = *source;
        // The copy becomes a key of its own: cleared of ids, given the target's entity, and not
        // built-in even when its source is.
        copy.ClearIds();
        copy.SetEntity(entity);
        copy.SetBuiltIn(false);
        // A refusal ends the paste, but the keys stored before it remain and are shown by the
        // refill below.
        if (!StoreKeyOrTell(copy, KeyStoreMode::Create, this))
            break;
        lastId = registry.File(copy).GetId();
    }
    // A copy can be pasted once; the clipboard is emptied even if the store refused a key.
    clipboard_.clear();
    tree_->Fill();
    if (lastId > 0)
        tree_->SelectKey(lastId);
    AfterChange();
}

// A cancelled chooser or an empty path ends the export without a message, as does success.
void MetadataKeysFrame::ExportKeys()
{
    wxFileDialog chooser(this, "Save", "", "", "*.csv", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK)
        return;
    std::filesystem::path path = ChosenPath(chooser);
    if (path.empty())
        return;
    // "keys" becomes "keys.csv", while "keys.txt" keeps its extension.
    if (!path.has_extension())
        path += ".csv";
    std::error_code error;
    // Must be asked before writing, since afterwards a file left by a failed export looks like one
    // that was there before.
    const bool existed = std::filesystem::exists(path, error);
    std::string reason;
    if (GetMetadataRegistry().SaveKeysCsv(path, reason))
        return;
    // A half-written new file is worse than none.
    if (!existed)
        std::filesystem::remove(path, error);
    const std::string message = "The keys file " + path.string() + " could not be written.";
    ShowMessageBox(wxString::FromUTF8(reason.empty() ? message : message + "\n(" + reason + ")"), "Error",
                   wxOK | wxICON_ERROR, this);
}

// Reads the whole file into lists first, and starts the import only if at least one of them holds
// a key.
void MetadataKeysFrame::ImportKeys()
{
    wxFileDialog chooser(this, "Load", "", "", "*.csv", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
        return;
    const std::filesystem::path path = ChosenPath(chooser);
    MetadataKeyLists lists;
    bool anyKey = false;
    std::string refusal;
    if (LoadKeysCsvFile(path, lists, &refusal)) {
        for (const auto& list : lists)
            anyKey = anyKey || !list.empty();
    }
    // Two cases meet here: a file that was refused, which brings its reason, and one that loaded
    // without a single key, which may bring none.
    if (!anyKey) {
        // A file that is no keys file is refused whole; the user learns
        // which file and which line.
        std::string message = "File corrupted or empty.";
        if (!refusal.empty())
            message += "\n\n" + refusal;
        ShowMessageBox(wxString::FromUTF8(message), kProductName, wxOK, this);
        return;
    }
    {
        // Lives for this block alone, so the status dialog's scope has ended before the tree is
        // refilled.
        StatusDialogScope progress(this);
        progress.SetText("Importing metadata keys...");
        // False for a Cancel (nothing changed) or a refusal the database's
        // dialog told; the keys stored before it show either way.
        static_cast<void>(ImportMetadataKeys(lists, false, true));
    }
    tree_->Fill();
    UpdateToolsForSelection();
}

// wxWidgets drops a drag unless the handler calls Allow. The state of the Copy tool decides, so
// what cannot be copied cannot be dragged either. The dragged keys replace the clipboard.
void MetadataKeysFrame::OnBeginDrag(wxTreeEvent& event)
{
    if (!tools_->GetToolEnabled(kCopy))
        return;
    CopySelectedKeys();
    event.Allow();
}

void MetadataKeysFrame::OnEndDrag(wxTreeEvent& event)
{
    // The drop target becomes the one selected item, which Paste takes.
    const wxTreeItemId target = event.GetItem();
    if (target.IsOk()) {
        // The tree allows several selected items, so without this the target would join the
        // dragged keys and PasteKeys, which wants exactly one, would do nothing.
        tree_->UnselectAll();
        tree_->SelectItem(target);
    }
    RunCommand(kPaste);
}

// Three outcomes: the edit goes ahead in place, it is vetoed and the key dialog opens instead, or
// it is just vetoed. A node without data falls under the last, so data is not null once the
// KeyDialog test is passed.
void MetadataKeysFrame::OnBeginLabelEdit(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    const MetadataKeysTreeItemData* data = tree_->Data(item);
    const LabelEditStart start =
        data == nullptr ? LabelEditStart::Refuse
                        : LabelEditStartFor(data->kind, data->kind == kKeysNodeKey && data->IsBuiltInKey());
    if (start == LabelEditStart::InPlace)
        return;
    event.Veto();
    if (start != LabelEditStart::KeyDialog)
        return;
    // The dialog runs once the tree has finished refusing the edit.
    const int entity = data->entity;
    // Plain numbers are captured, not the data pointer, because the node may be deleted before the
    // call runs.
    const int keyId = data->keyId;
    const int kind = data->kind;
    CallAfter([this, entity, keyId, kind] {
        const wxTreeItemId keyNode = tree_->FindKeyNode(entity, keyId);
        if (!keyNode.IsOk())
            return;
        // A passing stand-alone object, attached to no node. Its kind is that of the clicked line,
        // which EditKey checks, while the item handed over is already the key's node.
        const MetadataKeysTreeItemData data(kind, entity, keyId);
        if (data.EditKey(keyNode, *tree_, this))
            AfterChange();
    });
}

// ApplyLabel checks and stores the typed text. When it returns false, the veto makes the tree keep
// the old label.
void MetadataKeysFrame::OnEndLabelEdit(wxTreeEvent& event)
{
    if (event.IsEditCancelled())
        return;
    const MetadataKeysTreeItemData* data = tree_->Data(event.GetItem());
    if (data == nullptr || !data->ApplyLabel(Utf8(event.GetLabel()), this)) {
        event.Veto();
        return;
    }
    // The tree sets the typed text when this handler returns; the key's
    // node shows the stored texts after that (the edited line may be one of
    // the children it rebuilds).
    RebuildKeyNodeLater(data->entity, data->keyId);
    RefreshMetadataPanel();
}

void MetadataKeysFrame::RebuildKeyNodeLater(int entity, int keyId)
{
    CallAfter([this, entity, keyId] {
        const wxTreeItemId keyNode = tree_->FindKeyNode(entity, keyId);
        if (keyNode.IsOk()) {
            // FillKeyNode deletes the children, which loses the expanded state, so it is noted
            // first and restored afterwards.
            const bool expanded = tree_->IsExpanded(keyNode);
            tree_->FillKeyNode(keyNode, true);
            if (expanded)
                tree_->Expand(keyNode);
        }
        // The rebuild may have removed the selected line, so the tools are worked out again.
        UpdateToolsForSelection();
    });
}

// Takes over from the default close handling, so it must call Destroy itself.
void MetadataKeysFrame::OnClose(wxCloseEvent&)
{
    LastPlace() = GetRect();
    // Destroy may delete the window later. Cleared now, the pointer cannot make
    // ShowMetadataKeysFrame raise a window that is going away.
    if (g_current == this)
        g_current = nullptr;
    Destroy();
}

// The core and the parent matter only when a new window is made; an open one is raised as it is.
MetadataKeysFrame* ShowMetadataKeysFrame(Core* core, wxWindow* parent)
{
    MetadataKeysFrame* frame = MetadataKeysFrame::Current();
    if (frame == nullptr) {
        frame = new MetadataKeysFrame(core, parent);
        const wxRect& place = MetadataKeysFrame::LastPlace();
        // The initial x of -1 marks that no place has been remembered yet.
        if (place.x < 0) {
            frame->SetSize(300, 400);
            frame->CentreOnScreen();
        } else {
            // A stored -1 leaves that value to the framework.
            frame->SetSize(place.x, place.y, place.width, place.height, wxSIZE_USE_EXISTING);
        }
        frame->Show();
    }
    frame->Raise();
    return frame;
}
