#pragma once

#include "core/journal/ObjectInfoStore.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class MetadataKey;
class MetadataRegistry;

// The rules of the windows that define metadata keys (the keys window, its
// tree and the key dialog), kept free of windows so that each is checked
// alone: which entities the windows offer, when a key definition is
// complete, when a name clashes with another key, what the tree lets the
// user rename and which tools a selection enables.

// The text without white space at both ends.
std::string TrimmedText(std::string_view text);

// Whether the keys window lists the entity and the key dialog offers it:
// Experiment, Gel Group, Gel and Superspot (entities 2 to 5).
bool IsKeysWindowEntity(int entity);
// The entity's position in the key dialog's entity choice (its rank among
// the offered entities); -1 for an entity that is not offered.
int EntityToChoiceIndex(int entity);
// The entity at that position of the choice; -1 outside it.
int ChoiceIndexToEntity(int index);

// Whether the key dialog may be confirmed: a name, and for an option type
// (3, 4) at least one option of which one is a default selection.
bool IsKeyDefinitionComplete(const std::string& name, int valueType, std::size_t optionCount,
                             std::size_t selectedCount);

// Whether `name` (already trimmed) may not be given to a key of `entity`:
// the registry holds a key of that name (trimmed, any case) and the name is
// not the edited key's own `oldName` in any case. `oldName` is empty for a
// new key.
bool KeyNameIsTaken(MetadataRegistry& registry, const std::string& name, const std::string& oldName, int entity);
// "Key '<name>' already exists."
std::string KeyExistsMessage(const std::string& name);

// The most characters one text of a key (name, comment, URL prefix, a
// value's text, comment or suffix) can be stored with: the size of the
// object info's text column. A longer one would be refused by the database
// while the rest of the key is written.
inline constexpr std::size_t kKeyTextChars = ObjectInfoStore::kValueChars;
// Empty when every text of the key fits; else the message that says which
// one is too long, e.g. "The comment of key 'Stain' has 5000 characters;
// at most 4000 can be stored."
std::string KeyTextTooLongMessage(const MetadataKey& key);

// The node kinds of the keys tree; the root has none (-1).
enum KeysTreeNodeKind : int {
    kKeysNodeRoot = -1,
    kKeysNodeEntity = 0,
    kKeysNodeKey = 1,
    kKeysNodeComment = 2,
    kKeysNodeType = 3,
    kKeysNodeOptionHeading = 4,
    kKeysNodeOption = 5,
    kKeysNodeUrlPrefix = 6,
};
// Which part of an option a line under it shows: its text (the option's own
// line), its URL suffix or its comment.
enum class OptionLineField { Text, Suffix, Comment };

inline constexpr const char* kOptionSuffixLabel = "URL-Suffix: ";
inline constexpr const char* kOptionCommentLabel = "Comment: ";
// Key comments longer than this are shown cut in the tree.
inline constexpr std::size_t kTreeCommentLength = 128;

// The first 128 characters of the comment (whole UTF-8 characters).
std::string TreeCommentText(const std::string& comment);
// The value an in-place edit of an option's line gives its field: the
// edited label without its leading "URL-Suffix: " or "Comment: " (when the
// user kept it), trimmed at both ends.
std::string OptionLineValue(const std::string& label, OptionLineField field);

// What the start of an in-place edit does with a node.
enum class LabelEditStart {
    Refuse,     // entity, comment, URL-prefix nodes, the root, built-in keys
    InPlace,    // key names and option lines
    KeyDialog,  // type and option-heading nodes open the key dialog instead
};
LabelEditStart LabelEditStartFor(int kind, bool builtInKey);
inline bool CanEditLabel(int kind, bool builtInKey) { return LabelEditStartFor(kind, builtInKey) != LabelEditStart::Refuse; }

// Tool bits of the keys window: edit, paste, copy, delete.
inline constexpr int kToolMaskEdit = 1;
inline constexpr int kToolMaskPaste = 2;
inline constexpr int kToolMaskCopy = 4;
inline constexpr int kToolMaskDelete = 8;

struct KeysTreeSelectedNode {
    int kind = kKeysNodeRoot;
    bool builtInKey = false;
};
// The tools a selection enables: one key 13 (0 for a built-in key), one
// entity 2 with something copied (else 0), several keys none of them
// built in 14 with something copied (else 12); anything else 0. -1 for an empty selection, which
// leaves the tools as they are.
int KeysToolMask(const std::vector<KeysTreeSelectedNode>& selection, bool clipboardEmpty);
