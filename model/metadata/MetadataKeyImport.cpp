#include "model/metadata/MetadataKeyImport.h"

#include "core/base/ProgressScope.h"
#include "model/metadata/MetadataRegistry.h"

namespace {

KeyConflictResolver* g_resolver = nullptr;
MetadataRefreshHook g_refresh = nullptr;

}  // namespace

KeyConflictResolver* GetKeyConflictResolver() { return g_resolver; }

KeyConflictResolver* SetKeyConflictResolver(KeyConflictResolver* resolver)
{
    KeyConflictResolver* previous = g_resolver;
    g_resolver = resolver;
    return previous;
}

void SetMetadataRefreshHook(MetadataRefreshHook hook) { g_refresh = hook; }

namespace {

// Tells the open panel of what changed (when asked to) and answers.
bool NotifyAfter(bool changed, bool refreshPanel, bool answer)
{
    if (changed && refreshPanel)
        NotifyMetadataChanged();
    return answer;
}

}  // namespace

void NotifyMetadataChanged()
{
    if (g_refresh != nullptr)
        g_refresh();
}

bool ImportMetadataKeys(MetadataKeyLists& lists, bool keepNewOnCancel, bool refreshPanel)
{
    MetadataRegistry& registry = GetMetadataRegistry();
    bool changed = false;
    std::vector<std::pair<int, std::size_t>> newKeys;
    std::vector<KeyConflict> conflicts;
    for (int entity = 0; entity < kMetadataEntityCount; ++entity) {
        std::vector<MetadataKey>& list = lists[static_cast<std::size_t>(entity)];
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i].SetEntity(entity);
            const auto it = registry.FindKeyOf(list[i]);
            if (!registry.LastFindSucceeded()) {
                newKeys.emplace_back(entity, i);
                continue;
            }
            if (!it->second.IsBuiltIn() && !it->second.SameDefinition(list[i]))
                conflicts.push_back(KeyConflict{&it->second, entity, i, true});
        }
    }

    if (!conflicts.empty()) {
        KeyConflictResolver* resolver = GetKeyConflictResolver();
        const bool confirmed = resolver != nullptr && resolver->Resolve(conflicts);
        if (confirmed) {
            for (const KeyConflict& conflict : conflicts) {
                if (conflict.skip)
                    continue;
                MetadataKey* existing = registry.FindById(conflict.entity, conflict.key->GetId());
                if (existing == nullptr)
                    continue;
                // Merged on a copy: the registry takes it only once stored,
                // so that it shows what the database holds.
                MetadataKey merged = *existing;
                merged.SetId(existing->GetId());
                merged.MergeFrom(lists[static_cast<std::size_t>(conflict.entity)][conflict.index]);
                // The first refusal (told by the database's dialog) ends the
                // import: the next key would meet it again.
                if (!merged.Modify())
                    return NotifyAfter(changed, refreshPanel, false);
                *existing = merged;
                changed = true;
            }
        } else if (!keepNewOnCancel) {
            return false;
        }
    }

    // Each key is its own operation, so a file of thousands takes a while:
    // progress is shown, and Cancel keeps the keys created so far.
    for (std::size_t done = 0; done < newKeys.size(); ++done) {
        if (done % 50 == 0 && !ProgressStep(static_cast<double>(done) / static_cast<double>(newKeys.size())))
            break;
        const auto& [entity, index] = newKeys[done];
        MetadataKey& key = lists[static_cast<std::size_t>(entity)][index];
        key.SetId(-1);
        if (!key.Create())
            return NotifyAfter(changed, refreshPanel, false);
        registry.File(key);
        changed = true;
    }
    return NotifyAfter(changed, refreshPanel, true);
}
