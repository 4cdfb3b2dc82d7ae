#pragma once

#include "model/metadata/MetadataKeyText.h"

#include <vector>

// A key being imported whose name and entity are those of a registry key
// with another definition. `skip` set: the import leaves the registry key
// alone; cleared: the imported key is merged into it.
struct KeyConflict {
    const MetadataKey* key = nullptr;  // the registry's key
    int entity = 0;                    // where the imported key is in the lists
    std::size_t index = 0;
    bool skip = true;
};

// Asks the user which conflicting keys to merge (the "Resolve Conflicts"
// dialog, installed by the metadata windows). Answers true for OK, with the
// skip flags set as the user left them; false for Cancel. Without an
// installed resolver, and in a batch run, the import takes Cancel.
class KeyConflictResolver {
public:
    virtual ~KeyConflictResolver() = default;
    virtual bool Resolve(std::vector<KeyConflict>& conflicts) = 0;
};
KeyConflictResolver* GetKeyConflictResolver();
// Installs one the caller keeps alive (null removes it); the previous one.
KeyConflictResolver* SetKeyConflictResolver(KeyConflictResolver* resolver);

// Told after an import created or merged keys, so that an open metadata
// panel shows its object again; installed by the metadata windows.
using MetadataRefreshHook = void (*)();
void SetMetadataRefreshHook(MetadataRefreshHook hook);
void NotifyMetadataChanged();

// Merges parsed keys into the registry: keys it lacks are created (each its
// own MD_KEY_CREATION), keys with the same definition and the built-in
// "Description" keys are left alone, and keys with another definition are
// offered to the resolver; those the user unchecks are merged
// (MetadataKey::MergeFrom) and stored (MD_KEY_MODIFY). When the resolver
// answers Cancel, nothing at all changes unless `keepNewOnCancel`, which
// creates the new keys and merges none. False for that Cancel without
// `keepNewOnCancel`, and when the database refused a key (told by its
// dialog): the import stops there, keeping the keys stored before it, and
// the refused key is neither stored nor filed. The lists are consumed:
// merged keys lose the options that matched. New keys are made under the
// current progress scope; its Cancel stops before the next one.
[[nodiscard]] bool ImportMetadataKeys(MetadataKeyLists& lists, bool keepNewOnCancel, bool refreshPanel);
