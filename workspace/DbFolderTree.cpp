/*
 * Shows the database folders as a tree that reads a level from the database when an item expands.
 * The expanding event leads to LoadChildren, which replaces the item's children; ExpandToFolder
 * relies on this to walk down to a folder. Children stay in the tree after a collapse until the
 * next expansion replaces them. The constructor restores the selection from the settings and the
 * destructor saves it. Without an open database, loading yields no children.
 */
#include "workspace/DbFolderTree.h"

#include "core/base/ConfigStore.h"
#include "core/base/CoreServices.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Folders.h"
#include "gui/MessageBox.h"

#include <vector>

#include <wx/artprov.h>
#include <wx/imaglist.h>

namespace {

// The values are positions in the image list, so the constructor must add its bitmaps in this
// order.
enum FolderImage { kCollapsedImage = 0, kExpandedImage = 1, kDatabaseImage = 2 };

// A folder's parent chain is followed at most this far: a damaged tree whose
// parents form a loop must not hang the dialog.
constexpr int kMaxFolderDepth = 256;

}  // namespace

DbFolderTree::DbFolderTree(wxWindow* parent, wxWindowID id, CoreServices& core, long style)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxSize(180, 200), style | wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxHSCROLL,
                 wxDefaultValidator, "treeCtrl"),
      core_(core)
{
    const wxSize size(16, 16);
    auto* images = new wxImageList(16, 16, true, 3);
    images->Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, size));
    images->Add(wxArtProvider::GetBitmap(wxART_FOLDER_OPEN, wxART_OTHER, size));
    images->Add(wxArtProvider::GetBitmap(wxART_HARDDISK, wxART_OTHER, size));
    // Hands the list over to the tree, which deletes it.
    AssignImageList(images);

    const wxTreeItemId root = AddRoot(kProductName, kDatabaseImage, kDatabaseImage, new FolderItemData(kProductName, 0));
    // Children are not loaded yet; the mark gives the item its expand button, without which the
    // user could not open it.
    if (HasSubfolders(root))
        SetItemHasChildren(root, true);

    // Bound before ExpandToFolder below, whose Expand calls need the handler to load the children.
    Bind(wxEVT_TREE_ITEM_EXPANDING, &DbFolderTree::OnItemExpanding, this);
    // A folder name longer than the tree is wide is cut at its edge: the
    // tree scrolls sideways, and the pointer over a folder shows its whole
    // name.
    Bind(wxEVT_TREE_ITEM_GETTOOLTIP, [this](wxTreeEvent& event) {
        if (event.GetItem().IsOk())
            event.SetToolTip(GetItemText(event.GetItem()));
    });

    // The default -2, like a stored -1 or 0, leads ExpandToFolder to the root.
    const int remembered = static_cast<int>(GetConfigStore().ReadLong(kFolderSetting, -2));
    const wxTreeItemId item = ExpandToFolder(remembered);
    if (item.IsOk())
        SelectItem(item);
}

DbFolderTree::~DbFolderTree()
{
    GetConfigStore().WriteLong(kFolderSetting, GetSelectedFolderId());
}

DatabaseManager* DbFolderTree::Database() const
{
    DatabaseManager* db = core_.Database();
    // Asked anew on each use, so a database closed in the meantime gives null, which the callers
    // treat as having no folders.
    return db != nullptr && db->IsOpen() ? db : nullptr;
}

FolderItemData* DbFolderTree::DataOf(const wxTreeItemId& item) const
{
    return item.IsOk() ? dynamic_cast<FolderItemData*>(GetItemData(item)) : nullptr;
}

int DbFolderTree::GetSelectedFolderId() const
{
    const FolderItemData* data = DataOf(GetSelection());
    return data != nullptr ? data->folderId : -1;
}

std::string DbFolderTree::GetSelectedFolderName() const
{
    const wxTreeItemId item = GetSelection();
    return item.IsOk() ? GetItemText(item).utf8_string() : std::string();
}

bool DbFolderTree::HasSubfolders(const wxTreeItemId& item) const
{
    const FolderItemData* data = DataOf(item);
    DatabaseManager* db = Database();
    if (data == nullptr || db == nullptr || data->folderId < 0)
        return false;
    std::vector<std::string> names;
    std::vector<int> ids;
    FolderStore(*db).ListFolders(names, ids, data->folderId, nullptr);
    return !ids.empty();
}

wxTreeItemId DbFolderTree::FindChild(const wxTreeItemId& parent, int folderId) const
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk(); child = GetNextChild(parent, cookie)) {
        const FolderItemData* data = DataOf(child);
        if (data != nullptr && data->folderId == folderId)
            return child;
    }
    return {};
}

// Folder 7 inside folder 3 at the top level gives the chain 7, 3; read backwards, it expands the
// root, finds 3, expands it and finds 7. An id of 0 or below, or no open database, leaves the
// chain empty and returns the root.
wxTreeItemId DbFolderTree::ExpandToFolder(int folderId)
{
    // The chain of parents from the folder up to the top level, walked with
    // a loop rather than by recursion.
    std::vector<int> chain;
    DatabaseManager* db = Database();
    for (int id = folderId; id > 0 && db != nullptr && static_cast<int>(chain.size()) < kMaxFolderDepth;
         id = FolderStore(*db).GetParentFolderId(id))
        chain.push_back(id);
    wxTreeItemId item = GetRootItem();
    Expand(item);
    for (auto it = chain.rbegin(); it != chain.rend() && item.IsOk(); ++it) {
        item = FindChild(item, *it);
        // Expanding loads the children that the next FindChild searches.
        if (item.IsOk())
            Expand(item);
    }
    return item;
}

void DbFolderTree::LoadChildren(const wxTreeItemId& item)
{
    const FolderItemData* data = DataOf(item);
    DatabaseManager* db = Database();
    // Done before the checks, so repeated loading makes no duplicates and an item without a
    // database ends up empty. The data pointer stays valid, since it belongs to the item and not
    // to its children.
    DeleteChildren(item);
    if (data == nullptr || db == nullptr || data->folderId < 0)
        return;
    std::vector<std::string> names;
    std::vector<int> ids;
    const int parentId = data->folderId;
    FolderStore(*db).ListFolders(names, ids, parentId, nullptr);
    for (std::size_t i = 0; i < names.size() && i < ids.size(); ++i) {
        const wxTreeItemId child = AppendItem(item, wxString::FromUTF8(names[i]), kCollapsedImage, -1,
                                              new FolderItemData(names[i], ids[i]));
        SetItemImage(child, kExpandedImage, wxTreeItemIcon_Expanded);
        // Asks the database once more for each child, so a level of 20 folders costs 21 listings.
        if (HasSubfolders(child))
            SetItemHasChildren(child, true);
    }
}

void DbFolderTree::OnItemExpanding(wxTreeEvent& event)
{
    LoadChildren(event.GetItem());
    event.Skip();
}
