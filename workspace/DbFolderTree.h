#pragma once

#include <string>

#include <wx/treectrl.h>

class CoreServices;
class DatabaseManager;

// The data of one folder item: its name and database folder id (0 the top
// level, -1 no folder).
class FolderItemData : public wxTreeItemData {
public:
    FolderItemData(std::string name, int folderId) : name(std::move(name)), folderId(folderId) {}
    std::string name;
    int folderId;
};

// The database's folders as a tree that loads one level at a time: the root
// item is the top level of the database, labelled with the product name; an
// item's children are listed from the database when it expands and dropped
// when it collapses. The tree opens at the folder remembered in the setting
// "DB Folder" and stores its selected folder there when destroyed, so the
// experiment manager and the group chooser open where the other was left.
class DbFolderTree : public wxTreeCtrl {
public:
    static constexpr const char* kFolderSetting = "DB Folder";

    DbFolderTree(wxWindow* parent, wxWindowID id, CoreServices& core, long style = 0);
    ~DbFolderTree() override;

    // The selected item's folder id; -1 when nothing is selected.
    int GetSelectedFolderId() const;
    // The selected item's label; empty when nothing is selected.
    std::string GetSelectedFolderName() const;
    // Whether the database holds a folder below the item's folder.
    bool HasSubfolders(const wxTreeItemId& item) const;
    // Expands the path down to the folder and returns its item; the root for
    // 0 and below; an invalid item when the folder is not found.
    wxTreeItemId ExpandToFolder(int folderId);
    // Lists the item's children from the database again.
    void LoadChildren(const wxTreeItemId& item);

    FolderItemData* DataOf(const wxTreeItemId& item) const;
    // The item of a folder among the children of `parent`; invalid when none.
    wxTreeItemId FindChild(const wxTreeItemId& parent, int folderId) const;

protected:
    DatabaseManager* Database() const;
    void OnItemExpanding(wxTreeEvent& event);

    CoreServices& core_;
};
