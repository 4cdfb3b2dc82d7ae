/*
 * Shows the registry's keys as a tree: entities, their keys, and below a key its type, options,
 * URL prefix and comment. A node's data holds kind, entity and key id, plus value index and field
 * for option lines; the key is looked up by these ids on demand, so no node points into the
 * registry. Edits start from that data: ApplyLabel takes text typed in place and EditKey opens the
 * dialog, and both change the registry only after the database took the copy. Fill builds the
 * whole tree, FillKeyNode the lines of one key.
 */
#include "metadata/MetadataKeysTreeCtrl.h"

#include "metadata/MetadataKeyDialog.h"
#include "model/metadata/MetadataKeyEditing.h"
#include "gui/MessageBox.h"
#include "model/metadata/MetadataRegistry.h"

namespace {


// Asked for option types alone; it tells the reader whether several options may be selected
// together.
const char* OptionHeading(const MetadataKey& key)
{
    return key.IsMultiSelect() ? "Select at least one of" : "Select one and only one of";
}

}  // namespace

// Null for an entity node, for key id 0 and for a key the registry no longer has, so callers must
// check. A line below a key resolves to that key.
MetadataKey* MetadataKeysTreeItemData::Key() const
{
    if (kind == kKeysNodeEntity || keyId == 0)
        return nullptr;
    return GetMetadataRegistry().FindById(entity, keyId);
}

bool MetadataKeysTreeItemData::IsBuiltInKey() const
{
    const MetadataKey* key = Key();
    return key != nullptr && key->IsBuiltIn();
}

// Takes text for key and option lines alone. False means nothing changed, and OnEndLabelEdit then
// vetoes the label.
bool MetadataKeysTreeItemData::ApplyLabel(const std::string& text, wxWindow* window) const
{
    MetadataKey* key = Key();
    if (key == nullptr || (kind != kKeysNodeKey && kind != kKeysNodeOption))
        return false;
    // Changed on a copy: the registry takes it only once it is stored.
    MetadataKey edited = *key;
    edited.SetId(key->GetId());
    if (kind == kKeysNodeKey) {
        // A name of nothing but blanks ends up empty and is refused without a message.
        const std::string name = TrimmedText(text);
        if (name.empty())
            return false;
        // The present name goes along so that the check can tell this key from the others of the
        // entity.
        if (KeyNameIsTaken(GetMetadataRegistry(), name, key->GetName(), entity)) {
            ShowMessageBox(wxString::FromUTF8(KeyExistsMessage(name)), "Error", wxOK | wxICON_ERROR, window);
            return false;
        }
        edited.SetName(name);
    } else {
        // The line may be older than the list: with 3 values, index 3 or above no longer names
        // one, and a negative index names none.
        if (valueIndex < 0 || static_cast<std::size_t>(valueIndex) >= edited.DefaultValues().size())
            return false;
        MetadataValue& value = edited.DefaultValues()[static_cast<std::size_t>(valueIndex)];
        // Suffix and comment lines are shown behind a label, so the field is passed along to get
        // the value from the line.
        const std::string fieldValue = OptionLineValue(text, field);
        if (field == OptionLineField::Suffix)
            value.urlSuffix = fieldValue;
        else if (field == OptionLineField::Comment)
            value.comment = fieldValue;
        else
            value.text = fieldValue;
    }
    if (!StoreKeyOrTell(edited, KeyStoreMode::Modify, window))
        return false;
    *key = edited;
    return true;
}

// Opens the dialog for the type line and the option heading alone. True means stored; a wrong
// kind, a missing key, Cancel and a refused store all give false.
bool MetadataKeysTreeItemData::EditKey(const wxTreeItemId& item, MetadataKeysTreeCtrl& tree, wxWindow* parent) const
{
    if (kind != kKeysNodeType && kind != kKeysNodeOptionHeading)
        return false;
    MetadataKey* key = Key();
    if (key == nullptr)
        return false;
    MetadataKeyDialog dialog(parent, wxID_ANY, "Edit Metadata Key", wxDefaultPosition, wxSize(310, 290));
    dialog.LoadKey(*key);
    dialog.DisableEntityChoice();
    dialog.SetOldName(key->GetName());
    if (dialog.ShowModal() != MetadataKeyDialog::kOk)
        return false;
    MetadataKey edited = *key;
    edited.SetId(key->GetId());
    dialog.StoreInto(edited);
    const bool stored = StoreKeyOrTell(edited, KeyStoreMode::Modify, parent);
    if (stored)
        *key = edited;
    // The key's node shows what the registry holds either way.
    wxTreeItemId keyNode = item;
    // Climbs from the given item to the key's node. From an option heading that is one step; from
    // the key's node itself, none. Past the root the item is invalid and the loop ends.
    while (keyNode.IsOk()) {
        const MetadataKeysTreeItemData* data = tree.Data(keyNode);
        if (data != nullptr && data->kind == kKeysNodeKey)
            break;
        keyNode = tree.GetItemParent(keyNode);
    }
    if (keyNode.IsOk())
        tree.FillKeyNode(keyNode, true);
    // The refill deletes the lines below the key, and one of them may own this object, so nothing
    // but a local is read after it.
    return stored;
}

// With wxTR_MULTIPLE the selection has to be read as a list, as SelectedNodes does;
// wxTR_EDIT_LABELS brings the label edit events that the frame filters.
MetadataKeysTreeCtrl::MetadataKeysTreeCtrl(wxWindow* parent)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_MULTIPLE | wxTR_EDIT_LABELS | wxTR_DEFAULT_STYLE, wxDefaultValidator,
                 "treeCtrl")
{
}

// Null for an invalid item and for one without data, such as the root, so callers test the result.
const MetadataKeysTreeItemData* MetadataKeysTreeCtrl::Data(const wxTreeItemId& item) const
{
    return item.IsOk() ? dynamic_cast<const MetadataKeysTreeItemData*>(GetItemData(item)) : nullptr;
}

// The tree takes ownership of data and deletes it with the item. The label is UTF-8, and -1 means
// no image.
wxTreeItemId MetadataKeysTreeCtrl::AppendNode(const wxTreeItemId& parent, const std::string& label,
                                              MetadataKeysTreeItemData* data)
{
    return AppendItem(parent, wxString::FromUTF8(label), -1, -1, data);
}

// Deletes and rebuilds all nodes, so item ids and data pointers from before are invalid
// afterwards, and selection and expansion are lost.
void MetadataKeysTreeCtrl::Fill()
{
    DeleteAllItems();
    entityNodes_.clear();
    const wxTreeItemId root = AddRoot("Entities");
    MetadataRegistry& registry = GetMetadataRegistry();
    for (int entity = 0; entity < kMetadataEntityCount; ++entity) {
        if (!IsKeysWindowEntity(entity))
            continue;
        const wxTreeItemId entityNode =
            AppendNode(root, MetadataEntityDisplayName(entity), new MetadataKeysTreeItemData(kKeysNodeEntity, entity));
        // Entities the window does not list get no node, so a position in this list is not an
        // entity number. If entity 0 were left out, entity 1 would stand at position 0.
        entityNodes_.push_back(entityNode);
        for (const auto& [id, key] : registry.KeysOfEntity(entity)) {
            const wxTreeItemId keyNode =
                AppendNode(entityNode, key.GetName(), new MetadataKeysTreeItemData(kKeysNodeKey, entity, id));
            FillKeyNode(keyNode, true);
        }
    }
    // Done last, when the root has children to show.
    Expand(root);
}

// Does nothing for a node that is not a key. With clear false the lines are added to those already
// there.
void MetadataKeysTreeCtrl::FillKeyNode(const wxTreeItemId& item, bool clear)
{
    const MetadataKeysTreeItemData* data = Data(item);
    if (data == nullptr || data->kind != kKeysNodeKey)
        return;
    if (clear)
        DeleteChildren(item);
    const MetadataKey* filed = data->Key();
    if (filed == nullptr)
        return;
    const MetadataKey key = *filed;
    const int entity = data->entity;
    const int keyId = data->keyId;
    SetItemText(item, wxString::FromUTF8(key.GetName()));
    // A built-in key is bold and has no lines below it, hence no type or option line to edit.
    if (key.IsBuiltIn()) {
        SetItemBold(item, true);
        return;
    }
    // The node may be refilled many times, so bold is taken away explicitly.
    SetItemBold(item, false);
    AppendNode(item, std::string("Type : ") + key.GetValueTypeName(),
               new MetadataKeysTreeItemData(kKeysNodeType, entity, keyId));
    if (key.IsOptionType()) {
        const wxTreeItemId heading =
            AppendNode(item, OptionHeading(key), new MetadataKeysTreeItemData(kKeysNodeOptionHeading, entity, keyId));
        const MetadataValueList& values = key.DefaultValues();
        // The index ties a line to its value, and ApplyLabel finds the value by it. Once values
        // are added, removed or reordered, the node must be rebuilt.
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int index = static_cast<int>(i);
            const wxTreeItemId option = AppendNode(
                heading, values[i].text, new MetadataKeysTreeItemData(kKeysNodeOption, entity, keyId, index));
            // Bold marks an option that is selected by default.
            if (values[i].state)
                SetItemBold(option, true);
            AppendNode(option, kOptionSuffixLabel + values[i].urlSuffix,
                       new MetadataKeysTreeItemData(kKeysNodeOption, entity, keyId, index, OptionLineField::Suffix));
            AppendNode(option, kOptionCommentLabel + values[i].comment,
                       new MetadataKeysTreeItemData(kKeysNodeOption, entity, keyId, index, OptionLineField::Comment));
        }
    }
    AppendNode(item, "URL-Prefix : " + key.GetUrlPrefix(), new MetadataKeysTreeItemData(kKeysNodeUrlPrefix, entity, keyId));
    const wxTreeItemId comment =
        AppendNode(item, "Comment", new MetadataKeysTreeItemData(kKeysNodeComment, entity, keyId));
    AppendNode(comment, TreeCommentText(key.GetComment()), new MetadataKeysTreeItemData(kKeysNodeComment, entity, keyId));
}

// Searches by the nodes' data, because positions in the list do not match entity numbers. An
// entity without a node gives an invalid item.
wxTreeItemId MetadataKeysTreeCtrl::EntityNode(int entity) const
{
    for (const wxTreeItemId& node : entityNodes_) {
        const MetadataKeysTreeItemData* data = Data(node);
        if (data != nullptr && data->entity == entity)
            return node;
    }
    return {};
}

// Looks at the direct children of the entity's node, where Fill puts the keys. The result is
// invalid if either the entity or the key has no node.
wxTreeItemId MetadataKeysTreeCtrl::FindKeyNode(int entity, int keyId) const
{
    const wxTreeItemId entityNode = EntityNode(entity);
    if (!entityNode.IsOk())
        return {};
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(entityNode, cookie); child.IsOk();
         child = GetNextChild(entityNode, cookie)) {
        const MetadataKeysTreeItemData* data = Data(child);
        if (data != nullptr && data->kind == kKeysNodeKey && data->keyId == keyId)
            return child;
    }
    return {};
}

// Gets no entity, so it searches all of them and takes the first key with this id. If there is
// none, it returns false and the selection stays as it was.
bool MetadataKeysTreeCtrl::SelectKey(int keyId)
{
    Expand(GetRootItem());
    for (const wxTreeItemId& entityNode : entityNodes_) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = GetFirstChild(entityNode, cookie); child.IsOk();
             child = GetNextChild(entityNode, cookie)) {
            const MetadataKeysTreeItemData* data = Data(child);
            if (data == nullptr || data->kind != kKeysNodeKey || data->keyId != keyId)
                continue;
            Expand(entityNode);
            Expand(child);
            // SelectItem would otherwise add to the selection, and commands such as New and Paste
            // need exactly one item.
            UnselectAll();
            SelectItem(child);
            EnsureVisible(child);
            return true;
        }
    }
    return false;
}

// Returns a list of its own, so callers can change the selection or delete nodes while going
// through it.
std::vector<wxTreeItemId> MetadataKeysTreeCtrl::SelectedNodes() const
{
    wxArrayTreeItemIds selections;
    GetSelections(selections);
    return std::vector<wxTreeItemId>(selections.begin(), selections.end());
}
