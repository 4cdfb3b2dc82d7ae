/*
 * Answers small questions for the windows that edit metadata keys, working on the arguments alone
 * except for the registry lookup in KeyNameIsTaken. Both entity conversions rest on
 * IsKeysWindowEntity, so a change of its range moves the choice positions in both directions
 * together. The message functions build text to show, and the tree functions map a node kind, a
 * label or a selection to what the tree does with it.
 */
#include "model/metadata/MetadataKeyEditing.h"

#include "core/database/SqlParam.h"
#include "model/metadata/MetadataEntity.h"
#include "model/metadata/MetadataKey.h"
#include "model/metadata/MetadataRegistry.h"

#include <algorithm>
#include <string_view>
#include <utility>

std::string TrimmedText(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    // Text of white space alone has no first character to keep; without this return, npos would
    // reach substr as a position and throw.
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

bool IsKeysWindowEntity(int entity) { return entity >= kEntityExperiment && entity <= kEntitySuperSpot; }

int EntityToChoiceIndex(int entity)
{
    if (!IsKeysWindowEntity(entity))
        return -1;
    int rank = 0;
    // Counts the offered entities below this one: for entity 4 the entities 2 and 3 count, so the
    // index is 2.
    for (int e = 0; e < entity; ++e)
        rank += IsKeysWindowEntity(e) ? 1 : 0;
    return rank;
}

int ChoiceIndexToEntity(int index)
{
    int rank = 0;
    for (int e = 0; e < kMetadataEntityCount; ++e) {
        if (!IsKeysWindowEntity(e))
            continue;
        // Tested before the count goes up, so index 0 gives the first offered entity; a negative
        // index matches no rank and ends in -1.
        if (rank == index)
            return e;
        ++rank;
    }
    return -1;
}

bool IsKeyDefinitionComplete(const std::string& name, int valueType, std::size_t optionCount,
                             std::size_t selectedCount)
{
    if (name.empty())
        return false;
    if (valueType == kValueTypeSingleSelect || valueType == kValueTypeMultiSelect)
        return optionCount > 0 && selectedCount > 0;
    return true;
}

bool KeyNameIsTaken(MetadataRegistry& registry, const std::string& name, const std::string& oldName, int entity)
{
    // The edited key may keep its name or change only its case.
    if (!oldName.empty() && EqualIgnoringCase(name, oldName))
        return false;
    return registry.HasKey(name, entity);
}

std::string KeyExistsMessage(const std::string& name) { return "Key '" + name + "' already exists."; }

std::string KeyTextTooLongMessage(const MetadataKey& key)
{
    // Pointers into the key, so no text is copied; their order decides which one is reported when
    // several are too long.
    std::vector<std::pair<const char*, const std::string*>> texts{
        {"name", &key.GetName()}, {"comment", &key.GetComment()}, {"URL prefix", &key.GetUrlPrefix()}};
    for (const MetadataValue& value : key.DefaultValues()) {
        texts.emplace_back("default value", &value.text);
        texts.emplace_back("default value comment", &value.comment);
        texts.emplace_back("default value URL suffix", &value.urlSuffix);
    }
    for (const auto& [what, text] : texts) {
        const std::size_t chars = Utf8Length(*text);
        if (chars <= kKeyTextChars)
            continue;
        // The name is told apart by its address, not its content, so a comment with the same words
        // is still reported as a comment.
        const std::string subject = text == &key.GetName() ? std::string("The key name")
                                                           : std::string("The ") + what + " of key '" + key.GetName() + "'";
        return subject + " has " + std::to_string(chars) + " characters; at most " + std::to_string(kKeyTextChars) +
               " can be stored.";
    }
    return {};
}

std::string TreeCommentText(const std::string& comment)
{
    // Count characters, not bytes, so that no character is cut in half.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < comment.size(); ++i) {
        const auto byte = static_cast<unsigned char>(comment[i]);
        // Continuation bytes (10xxxxxx) belong to a character already counted: "é" is C3 A9, of
        // which only C3 counts. The cut therefore falls on the first byte of character 129, and a
        // comment of exactly 128 comes back whole.
        if ((byte & 0xC0) == 0x80)
            continue;
        if (characters == kTreeCommentLength)
            return comment.substr(0, i);
        ++characters;
    }
    return comment;
}

std::string OptionLineValue(const std::string& label, OptionLineField field)
{
    std::string_view text(label);
    // The Text field has no label, so an option whose own text starts with "Comment: " keeps those
    // words.
    const std::string_view prefix = field == OptionLineField::Suffix    ? std::string_view(kOptionSuffixLabel)
                                    : field == OptionLineField::Comment ? std::string_view(kOptionCommentLabel)
                                                                        : std::string_view();
    if (!prefix.empty()) {
        // The label without its trailing blank counts too, as the editor may
        // have dropped it.
        const std::string_view bare = prefix.substr(0, prefix.size() - 1);
        if (text.substr(0, prefix.size()) == prefix)
            text.remove_prefix(prefix.size());
        else if (text.substr(0, bare.size()) == bare)
            text.remove_prefix(bare.size());
    }
    return TrimmedText(text);
}

// The builtInKey flag matters for a key node alone. CanEditLabel counts KeyDialog as editable too.
LabelEditStart LabelEditStartFor(int kind, bool builtInKey)
{
    switch (kind) {
    case kKeysNodeKey:
        return builtInKey ? LabelEditStart::Refuse : LabelEditStart::InPlace;
    case kKeysNodeOption:
        return LabelEditStart::InPlace;
    case kKeysNodeType:
    case kKeysNodeOptionHeading:
        return LabelEditStart::KeyDialog;
    default:
        return LabelEditStart::Refuse;
    }
}

int KeysToolMask(const std::vector<KeysTreeSelectedNode>& selection, bool clipboardEmpty)
{
    // As an int, -1 has every tool bit set, so a caller must test for it before looking at single
    // bits.
    if (selection.empty())
        return -1;
    if (selection.size() == 1) {
        const KeysTreeSelectedNode& node = selection.front();
        if (node.kind == kKeysNodeKey)
            return node.builtInKey ? 0 : kToolMaskEdit | kToolMaskCopy | kToolMaskDelete;
        if (node.kind == kKeysNodeEntity)
            return clipboardEmpty ? 0 : kToolMaskPaste;
        return 0;
    }
    // A built-in key enables nothing alone, and neither in company: deleting
    // it would end every description of its entity.
    const bool allKeys = std::all_of(selection.begin(), selection.end(), [](const KeysTreeSelectedNode& node) {
        return node.kind == kKeysNodeKey && !node.builtInKey;
    });
    if (!allKeys)
        return 0;
    // Paste can be enabled for several keys although one key alone never offers it: 4 + 8 = 12,
    // and 14 with something copied.
    return kToolMaskCopy | kToolMaskDelete | (clipboardEmpty ? 0 : kToolMaskPaste);
}
