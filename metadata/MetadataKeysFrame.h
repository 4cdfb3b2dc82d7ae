#pragma once

#include <wx/dialog.h>
#include <wx/minifram.h>

#include <utility>
#include <vector>

class Core;
class MetadataKeysTreeCtrl;
class wxToolBar;
class wxTreeEvent;

// MetadataKeysFrame: "Edit Metadata Keys and Default Values": every key of
// the listed entities in a tree, with tools to make, edit, copy, paste and
// delete keys and to save and load keys files. Keys are renamed in place in
// the tree and copied to another entity by dragging them there. Every
// change is stored at once as its own operation (MD_KEY_CREATION,
// MD_KEY_MODIFY, MD_KEY_DELETE); a change the database refuses leaves
// registry and tree as stored and says so. The open metadata panel is
// refreshed after each change.
//
// At most one window is open (Current()); closing it remembers its place
// for the next one in the same run (LastPlace(), all -1 until then).
class MetadataKeysFrame : public wxMiniFrame {
public:
    static constexpr int kNew = 1101;
    static constexpr int kDelete = 1102;
    static constexpr int kEdit = 1103;
    static constexpr int kPaste = 1104;
    static constexpr int kCopy = 1105;
    static constexpr int kExport = 1107;
    static constexpr int kImport = 1108;

    MetadataKeysFrame(Core* core, wxWindow* parent, wxWindowID id = wxID_ANY,
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, const wxString& name = "dialogBox");
    ~MetadataKeysFrame() override;

    static MetadataKeysFrame* Current();
    static wxRect& LastPlace();

    MetadataKeysTreeCtrl* Tree() const { return tree_; }
    wxToolBar* Tools() const { return tools_; }
    // The copied keys as (entity, key id).
    const std::vector<std::pair<int, int>>& Clipboard() const { return clipboard_; }

    // Runs a tool's command as if chosen (1101 to 1108).
    void RunCommand(int id);
    void EnableTools(bool enable);
    // Bit 0 edit, 1 paste, 2 copy, 3 delete; a clear bit disables its tool.
    void SetToolMask(int mask);

private:
    void OnMenu(wxCommandEvent& event);
    void OnSelChanged(wxTreeEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnEndDrag(wxTreeEvent& event);
    void OnBeginLabelEdit(wxTreeEvent& event);
    void OnEndLabelEdit(wxTreeEvent& event);
    void OnClose(wxCloseEvent& event);

    void NewKey();
    void EditSelectedKey();
    void DeleteSelectedKeys();
    void CopySelectedKeys();
    void PasteKeys();
    void ExportKeys();
    void ImportKeys();
    // After a change of keys: the tools for the selection and the panel.
    void AfterChange();
    void UpdateToolsForSelection();
    void RebuildKeyNodeLater(int entity, int keyId);

    MetadataKeysTreeCtrl* tree_ = nullptr;
    wxToolBar* tools_ = nullptr;
    std::vector<std::pair<int, int>> clipboard_;
};

// Opens the keys window, or raises the open one. A new one takes the place
// the last one had when it closed, or 300 x 400 centred on the screen the
// first time.
MetadataKeysFrame* ShowMetadataKeysFrame(Core* core, wxWindow* parent);
