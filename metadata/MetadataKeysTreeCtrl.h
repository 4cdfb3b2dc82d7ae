#pragma once

#include "model/metadata/MetadataKeyEditing.h"

#include <wx/treectrl.h>

#include <string>
#include <vector>

class MetadataKey;
class MetadataKeysTreeCtrl;

// MetadataKeysTreeItemData: what a node of the keys tree stands for: its
// kind (KeysTreeNodeKind), the entity, the key's id (0 on entity nodes) and
// for the option lines the option's position and which of its fields the
// line shows. Nodes carry no copy of the key: every use fetches it from the
// registry again.
class MetadataKeysTreeItemData : public wxTreeItemData {
public:
    MetadataKeysTreeItemData(int kind, int entity, int keyId = 0, int valueIndex = 0,
                             OptionLineField field = OptionLineField::Text)
        : kind(kind), entity(entity), keyId(keyId), valueIndex(valueIndex), field(field)
    {
    }

    // The registry's key of the node; null for entity nodes and keys that
    // are gone.
    MetadataKey* Key() const;
    bool IsBuiltInKey() const;
    bool CanEditLabel() const { return ::CanEditLabel(kind, IsBuiltInKey()); }
    // Applies a finished in-place edit: a key's name (refused when empty or
    // another key's of the entity, with a message over `window`), an
    // option's text, URL suffix or comment. The key is stored
    // (MD_KEY_MODIFY) and the registry takes the change only once stored; a
    // refused store is reported. False when the edit is refused.
    bool ApplyLabel(const std::string& text, wxWindow* window) const;
    // Runs the key dialog for the node's key (type and option-heading nodes
    // only) and stores what it confirms; the key's node is rebuilt. True when
    // the key changed.
    bool EditKey(const wxTreeItemId& item, MetadataKeysTreeCtrl& tree, wxWindow* parent) const;

    int kind;
    int entity;
    int keyId;
    int valueIndex;
    OptionLineField field;
};

// MetadataKeysTreeCtrl: every key of the entities the keys window lists:
// "Entities", one node per entity, under it its keys in ascending id, and
// under each key its type, options (with their URL suffix and comment),
// URL prefix and comment. The built-in "Description" key is bold and
// childless; options selected by default are bold. Multiple selection and
// in-place editing.
class MetadataKeysTreeCtrl : public wxTreeCtrl {
public:
    explicit MetadataKeysTreeCtrl(wxWindow* parent);

    // Builds the whole tree from the registry (emptied first).
    void Fill();
    // Sets a key node's label and rebuilds its children (when `clear`, the
    // old ones go first); nothing for other nodes.
    void FillKeyNode(const wxTreeItemId& item, bool clear);
    // Expands the path to the key's node and selects only it; false when
    // the tree holds no such key.
    bool SelectKey(int keyId);

    const MetadataKeysTreeItemData* Data(const wxTreeItemId& item) const;
    wxTreeItemId FindKeyNode(int entity, int keyId) const;
    wxTreeItemId EntityNode(int entity) const;
    const std::vector<wxTreeItemId>& EntityNodes() const { return entityNodes_; }
    // The selected nodes (none for an empty selection).
    std::vector<wxTreeItemId> SelectedNodes() const;

private:
    wxTreeItemId AppendNode(const wxTreeItemId& parent, const std::string& label, MetadataKeysTreeItemData* data);

    std::vector<wxTreeItemId> entityNodes_;
};
