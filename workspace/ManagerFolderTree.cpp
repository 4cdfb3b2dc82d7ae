/*
 * Keeps the folder tree, the stored folders and the experiment list in step. Create, rename, move
 * and delete go to the database first; the tree items change once the commit has succeeded, so a
 * failed change leaves the tree as it was. A folder drag runs inside OnBeginDrag: the drop target
 * calls AcceptDroppedText, which records the target in folderDrag_ and dropItem_, and
 * FinishFolderDrag then decides what follows and does it. A dropped experiment is only noted in
 * the list. The flags programEdit_ and dragging_ tell the event handlers which label edits and
 * selection changes the program caused.
 */
#include "workspace/ManagerFolderTree.h"

#include "core/base/CoreServices.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/Folders.h"
#include "gui/MessageBox.h"
#include "workspace/ExperimentManagerDialog.h"
#include "workspace/ExperimentSearchList.h"

#include <vector>

#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/utils.h>

namespace {

// Bounds the walk up the parents in IsInside, so that a cycle in the stored parent ids cannot keep
// it running forever.
constexpr int kMaxFolderDepth = 256;

// The tree's drop target: plain text only, examined by the tree.
class FolderDropTarget : public wxTextDropTarget {
public:
    explicit FolderDropTarget(ManagerFolderTree& tree) : tree_(tree) {}

    // On false, wxTextDropTarget reports wxDragNone as the result of the drop.
    bool OnDropText(wxCoord x, wxCoord y, const wxString& text) override
    {
        return tree_.AcceptDroppedText(wxPoint(x, y), text.utf8_string());
    }

    // The folder under the pointer is highlighted while a drag passes over.
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override
    {
        // The highlight is the tree's selection itself. It moves only while Dragging() is set,
        // which also keeps OnSelectionChanged from querying the list for each folder passed; the
        // comparison avoids selecting the same item on every mouse move.
        const wxTreeItemId item = tree_.ItemOnIconOrLabel(wxPoint(x, y));
        if (item.IsOk() && tree_.Dragging() && tree_.GetSelection() != item)
            tree_.SelectItem(item);
        // The suggested effect is kept even off an item, so the drop still arrives and
        // AcceptDroppedText decides about it.
        return def;
    }

private:
    ManagerFolderTree& tree_;
};

// A link counts as a move; a cancelled, refused or failed drag counts as Nothing.
DragEnd DragEndOf(wxDragResult result)
{
    switch (result) {
    case wxDragCopy:
        return DragEnd::Copy;
    case wxDragMove:
    case wxDragLink:
        return DragEnd::Move;
    default:
        return DragEnd::Nothing;
    }
}

}  // namespace

ManagerFolderTree::ManagerFolderTree(ExperimentManagerDialog& manager, wxWindowID id, CoreServices& core,
                                     ExperimentSearchList& list)
    : DbFolderTree(&manager, id, core, wxTR_EDIT_LABELS), manager_(manager), list_(list)
{
    SetSize(250, 240);
    SetMinSize(wxSize(250, 240));
    // The window takes ownership of the drop target and deletes it.
    SetDropTarget(new FolderDropTarget(*this));
    Bind(wxEVT_TREE_SEL_CHANGED, &ManagerFolderTree::OnSelectionChanged, this);
    Bind(wxEVT_TREE_ITEM_COLLAPSED, &ManagerFolderTree::OnItemCollapsed, this);
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &ManagerFolderTree::OnBeginLabelEdit, this);
    Bind(wxEVT_TREE_END_LABEL_EDIT, &ManagerFolderTree::OnEndLabelEdit, this);
    Bind(wxEVT_TREE_BEGIN_DRAG, &ManagerFolderTree::OnBeginDrag, this);
    Bind(wxEVT_LEFT_DOWN, &ManagerFolderTree::OnLeftDown, this);
}

void ManagerFolderTree::OnSelectionChanged(wxTreeEvent& event)
{
    // During a drag the selection is only the highlight, so the list stays as it is;
    // FinishFolderDrag queries it once after a move.
    if (!dragging_ && event.GetItem() != event.GetOldItem())
        list_.Requery();
    event.Skip();
}

void ManagerFolderTree::OnItemCollapsed(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    // Reloaded on the next expansion, so the tree follows other users.
    DeleteChildren(item);
    // Without children the item would show no expand button, and the user could not open it again
    // to load them.
    SetItemHasChildren(item, HasSubfolders(item));
    manager_.RefreshSearch();
    SetFocus();
}

// The flag must be set before EditLabel, which sends the begin-edit event before it returns;
// OnBeginLabelEdit would veto the edit otherwise.
void ManagerFolderTree::StartProgramEdit(const wxTreeItemId& item)
{
    programEdit_ = true;
    EditLabel(item);
    // No edit control means that the edit did not open, for example because it was vetoed for the
    // root. No end event will clear the flag then, so it is cleared here.
    if (GetEditControl() == nullptr)
        programEdit_ = false;
}

void ManagerFolderTree::OnBeginLabelEdit(wxTreeEvent& event)
{
    // This stops the edits that the tree control starts by itself when a selected label is
    // clicked.
    if (!programEdit_ || event.GetItem() == GetRootItem())
        event.Veto();
}

// Stores the new name before the control shows it for good: a veto puts the old label back. The
// checks run against the parent's folder id, since names are compared within one folder.
void ManagerFolderTree::OnEndLabelEdit(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    FolderItemData* data = DataOf(item);
    const FolderItemData* parent = DataOf(GetItemParent(item));
    DatabaseManager* db = Database();
    if (!event.IsEditCancelled() && data != nullptr && parent != nullptr && db != nullptr) {
        const std::string name = event.GetLabel().utf8_string();
        FolderStore folders(*db);
        if (IsNameTooLong(name)) {
            event.Veto();
            ShowMessageBox(wxString::FromUTF8(NameTooLongMessage(true)), kProductName, wxOK | wxICON_ERROR, &manager_);
        } else if (folders.FolderExists(name, parent->folderId)) {
            // The same name again, or a sibling's: refused without a word.
            event.Veto();
        } else {
            // The parent stays the same, so this move changes only the name.
            folders.MoveFolder(data->folderId, name, parent->folderId);
            if (db->Commit())
                data->name = name;
            else
                event.Veto();  // the refusal was reported; the tree keeps the stored name
        }
    }
    // Reached after a cancelled or refused edit too, so the flag never stays set for a later edit
    // that the program did not start.
    SelectItem(item);
    programEdit_ = false;
}

void ManagerFolderTree::OnLeftDown(wxMouseEvent& event)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    // A click on empty space or to the right of a label selects the root. The event is not
    // skipped, so the control does not handle the click itself.
    if (!item.IsOk() || (flags & (wxTREE_HITTEST_NOWHERE | wxTREE_HITTEST_ONITEMRIGHT)) != 0) {
        SelectItem(GetRootItem());
        return;
    }
    list_.ResetItems();
    // Lets the control do its own work with the click, such as selecting the item or starting a
    // drag.
    event.Skip();
}

wxTreeItemId ManagerFolderTree::ItemOnIconOrLabel(const wxPoint& point) const
{
    int flags = 0;
    const wxTreeItemId item = const_cast<ManagerFolderTree*>(this)->HitTest(point, flags);
    // Buttons, indentation and blank space count as no folder; the invalid id makes callers treat
    // the point as off the tree's items.
    return item.IsOk() && (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL)) != 0 ? item
                                                                                                   : wxTreeItemId();
}

void ManagerFolderTree::CreateFolder()
{
    const wxTreeItemId parent = GetSelection();
    const FolderItemData* parentData = DataOf(parent);
    DatabaseManager* db = Database();
    // Only negative ids are refused, so a folder can also be created in a parent with the id 0.
    if (parentData == nullptr || parentData->folderId < 0 || db == nullptr)
        return;
    const int parentId = parentData->folderId;
    FolderStore folders(*db);
    // Counts up until a name is free in the parent: with "New Folder" and "New Folder 1" taken,
    // the loop runs twice and ends with "New Folder 2".
    std::string name = NewFolderName(0);
    for (int attempt = 1; folders.FolderExists(name, parentId); ++attempt)
        name = NewFolderName(attempt);
    const int id = folders.CreateFolder(name, parentId);
    if (!db->Commit() || id <= 0)
        return;
    wxTreeItemId item;
    // An expanded parent already shows its children, so only the new item is added. The tree owns
    // the item data and deletes it with the item.
    if (IsExpanded(parent)) {
        item = AppendItem(parent, wxString::FromUTF8(name), 0, -1, new FolderItemData(name, id));
        SetItemImage(item, 1, wxTreeItemIcon_Expanded);
    } else {
        // Expanding lists the children from the database, the new one with
        // them.
        SetItemHasChildren(parent, true);
        Expand(parent);
        item = FindChild(parent, id);
    }
    if (!item.IsOk())
        return;
    SelectItem(item);
    SetFocus();
    StartProgramEdit(item);
}

void ManagerFolderTree::EditSelectedLabel()
{
    const wxTreeItemId item = GetSelection();
    const FolderItemData* data = DataOf(item);
    if (data != nullptr && data->folderId != -1)
        StartProgramEdit(item);
}

bool ManagerFolderTree::DeleteSelectedFolder()
{
    const wxTreeItemId item = GetSelection();
    const FolderItemData* data = DataOf(item);
    // The root has no parent item; the invalid id leads to null parent data and so to the refusal
    // below.
    const wxTreeItemId parent = item.IsOk() && item != GetRootItem() ? GetItemParent(item) : wxTreeItemId();
    const FolderItemData* parentData = DataOf(parent);
    DatabaseManager* db = Database();
    if (data == nullptr || data->folderId <= 0 || parentData == nullptr || db == nullptr)
        return false;
    {
        wxBusyCursor busy;
        FolderStore folders(*db);
        // The database is asked again because the tree may be out of date: the folder must still
        // exist under this name and parent, and hold neither a subfolder nor an experiment.
        if (!folders.FolderExists(data->name, parentData->folderId) || HasSubfolders(item) ||
            ExperimentStore(*db).FindExperimentByName(nullptr, data->folderId) != 0)
            return false;
        folders.RemoveFolder(data->folderId);
        if (!db->Commit())
            return false;
    }
    Delete(item);
    // When the last subfolder is gone, the parent loses its expand button.
    if (!HasSubfolders(parent))
        SetItemHasChildren(parent, false);
    return true;
}

bool ManagerFolderTree::AcceptDroppedText(const wxPoint& point, const std::string& text)
{
    const DroppedText dropped = ParseDroppedText(text);
    const wxTreeItemId item = ItemOnIconOrLabel(point);
    const FolderItemData* data = DataOf(item);
    switch (dropped.kind) {
    case DroppedText::Folder:
        // The tracker keeps the target's id and name, dropItem_ its tree item. A drop beside the
        // items is recorded as well, so that Finish can report it. The id in the text is not used:
        // BeginFolderDrag has already noted the dragged folder.
        dropItem_ = data != nullptr ? item : wxTreeItemId();
        folderDrag_.RecordDrop(data != nullptr, data != nullptr ? data->folderId : -1,
                               data != nullptr ? data->name : std::string());
        return true;
    case DroppedText::Experiment: {
        // The text must carry the id of the first selected row; a text with another id did not
        // come from the current selection and is refused.
        const std::vector<int> rows = list_.SelectedRows();
        if (rows.empty() || list_.ExperimentIdOf(rows.front()) != dropped.id)
            return false;
        // A drop beside the items is accepted but records no target.
        if (data != nullptr)
            list_.RecordDropTarget(data->folderId, data->name, data->folderId != list_.FolderIdOf(rows.front()));
        return true;
    }
    case DroppedText::Foreign:
        break;
    }
    return false;
}

// Walks from the folder up through its parents. With folder 9 inside folder 5, IsInside(9, 5)
// compares 9, then its parent 5, and returns true; an id of 0 or less ends the walk.
bool ManagerFolderTree::IsInside(int folderId, int ancestorId)
{
    DatabaseManager* db = Database();
    int id = folderId;
    for (int depth = 0; id > 0 && depth < kMaxFolderDepth && db != nullptr; ++depth) {
        if (id == ancestorId)
            return true;
        id = FolderStore(*db).GetParentFolderId(id);
    }
    return false;
}

void ManagerFolderTree::BeginFolderDrag(const wxTreeItemId& dragged)
{
    const FolderItemData* data = DataOf(dragged);
    dropItem_ = wxTreeItemId();
    folderDrag_.BeginDrag(data != nullptr ? data->folderId : -1);
}

void ManagerFolderTree::OnBeginDrag(wxTreeEvent& event)
{
    const wxTreeItemId dragged = event.GetItem();
    const FolderItemData* data = DataOf(dragged);
    if (data == nullptr || dragged == GetRootItem() || data->folderId <= 0)
        return;
    // Set before the drag loop starts, as OnDragOver highlights folders only while it is set.
    dragging_ = true;
    BeginFolderDrag(dragged);
    wxTextDataObject text(FolderDragText(data->folderId));
    wxDropSource source(text, this);
    // Returns only when the drag has ended; a drop on this tree has gone through AcceptDroppedText
    // by then.
    const wxDragResult result = source.DoDragDrop(wxDrag_AllowMove);
    FinishFolderDrag(dragged, DragEndOf(result));
}

FolderDragOutcome ManagerFolderTree::FinishFolderDrag(const wxTreeItemId& dragged, DragEnd end)
{
    const FolderItemData* data = DataOf(dragged);
    DatabaseManager* db = Database();
    // Taken and cleared at once, so no later drag can act on this item.
    const wxTreeItemId target = dropItem_;
    dropItem_ = wxTreeItemId();
    FolderDragOutcome outcome = FolderDragOutcome::Nothing;
    if (data != nullptr && db != nullptr) {
        // Copies, because Delete(dragged) below also deletes the item data they come from.
        const int draggedId = data->folderId;
        const std::string name = data->name;
        outcome = folderDrag_.Finish(
            end, [&](int folderId) { return IsInside(folderId, draggedId); },
            [&](int folderId) { return FolderStore(*db).FolderExists(name, folderId); });
        switch (outcome) {
        case FolderDragOutcome::Nothing:
            break;
        case FolderDragOutcome::CannotCopyMessage:
            ShowMessageBox(kCannotCopyFolderMessage, kProductName, wxOK | wxICON_ERROR, &manager_);
            break;
        case FolderDragOutcome::ExistsInTargetMessage:
            ShowMessageBox(kFolderExistsInTargetMessage, kProductName, wxOK | wxICON_ERROR, &manager_);
            break;
        case FolderDragOutcome::IntoItselfMessage:
            ShowMessageBox(kFolderIntoItselfMessage, kProductName, wxOK | wxICON_ERROR, &manager_);
            break;
        case FolderDragOutcome::Move: {
            const FolderItemData* targetData = DataOf(target);
            if (targetData == nullptr)
                break;
            const int targetId = targetData->folderId;
            FolderStore(*db).MoveFolder(draggedId, name, targetId);
            if (!db->Commit())
                break;  // reported; the tree keeps the stored place
            // Must be read before the item is deleted.
            const bool wasExpanded = IsExpanded(dragged);
            Delete(dragged);
            wxTreeItemId moved;
            if (IsExpanded(target)) {
                moved = AppendItem(target, wxString::FromUTF8(name), 0, -1, new FolderItemData(name, draggedId));
                SetItemImage(moved, 1, wxTreeItemIcon_Expanded);
                if (!wasExpanded && HasSubfolders(moved))
                    SetItemHasChildren(moved, true);
            } else {
                // A collapsed target lists its children on expansion, the moved folder among them,
                // so it is looked up by its id instead of being added twice.
                SetItemHasChildren(target, true);
                Expand(target);
                moved = FindChild(target, draggedId);
            }
            if (moved.IsOk())
                SelectItem(moved);
            break;
        }
        }
    } else {
        // Finish is called only to reset the tracker. Its answers rule out a move, and the outcome
        // stays Nothing.
        folderDrag_.Finish(end, [](int) { return true; }, [](int) { return false; });
    }
    // Cleared after the moved folder was selected, so that selection does not query the list and
    // the call below does so once.
    dragging_ = false;
    if (outcome == FolderDragOutcome::Move)
        list_.Requery();
    return outcome;
}
