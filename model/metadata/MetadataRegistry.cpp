#include "model/metadata/MetadataRegistry.h"

#include "core/experiment/Core.h"
#include "core/base/OutputFile.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/GroupRows.h"
#include "model/metadata/MetadataKeyText.h"
#include "model/metadata/ObjectAnnotations.h"

#include <fstream>

namespace {

MetadataRegistry& Registry()
{
    static MetadataRegistry registry;
    return registry;
}

// Set while the registry loads or makes its Description keys, which look
// keys up through the registry themselves.
bool g_ensuring = false;

const char* const kDescription = "Description";

MetadataKey NewTextKeyProbe(const std::string& name, int entity)
{
    MetadataKey probe(name, entity, kValueTypeMultiLine);
    return probe;
}

}  // namespace

Core* MetadataRegistry::GetCore() const { return core_ != nullptr ? core_ : ::GetCore(); }

void SetMetadataCore(Core* core) { Registry().SetCore(core); }

DatabaseManager* MetadataDatabase()
{
    Core* core = Registry().GetCore();
    DatabaseManager* db = core != nullptr ? core->Database() : nullptr;
    return db != nullptr && db->IsOpen() ? db : nullptr;
}

void MetadataRegistry::Load()
{
    DatabaseManager* db = MetadataDatabase();
    if (db == nullptr)
        return;
    loaded_ = true;
    GroupRowStore rows(*db);
    for (int entity = 0; entity < kMetadataEntityCount; ++entity) {
        std::vector<int> ids;
        rows.ListMetadataKeys(entity, ids);
        KeyMap& map = keys_[static_cast<std::size_t>(entity)];
        map.clear();
        for (const int id : ids) {
            MetadataKey key;
            key.SetId(id);
            // A key row without its name row is damage, not a key.
            if (!key.Load())
                continue;
            key.SetEntity(entity);
            if (key.DefaultValues().empty())
                key.DefaultValues().push_back(MetadataValue{{}, {}, {}, true});
            map.insert_or_assign(id, std::move(key));
        }
    }
}

void MetadataRegistry::EnsureDescriptionKeys()
{
    // While the database shows an earlier state nothing can be stored: a
    // missing key is filed unstored, and the next SetDescriptionAnnotation
    // of its entity stores it.
    const DatabaseManager* db = MetadataDatabase();
    const bool pastState = db != nullptr && db->HistoryOperation() != 0;
    for (int entity = 0; entity < kMetadataEntityCount; ++entity)
        SetDescriptionAnnotation({}, {}, {}, entity, 0, 0, true, pastState);
}

void MetadataRegistry::Clear()
{
    for (KeyMap& map : keys_)
        map.clear();
    loaded_ = false;
}

MetadataRegistry::KeyMap& MetadataRegistry::KeysOfEntity(int entity)
{
    return keys_[static_cast<std::size_t>(IsValidMetadataEntity(entity) ? entity : 0)];
}

const MetadataRegistry::KeyMap& MetadataRegistry::KeysOfEntity(int entity) const
{
    return keys_[static_cast<std::size_t>(IsValidMetadataEntity(entity) ? entity : 0)];
}

MetadataRegistry::KeyMap::iterator MetadataRegistry::FindKeyOf(const MetadataKey& probe)
{
    KeyMap& map = KeysOfEntity(probe.GetEntity());
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (EqualNamesLoosely(it->second.GetName(), probe.GetName())) {
            lastFindSucceeded_ = true;
            return it;
        }
    }
    lastFindSucceeded_ = false;
    return map.end();
}

MetadataRegistry::KeyMap::iterator MetadataRegistry::FindKey(const std::string& name, int entity)
{
    return FindKeyOf(MetadataKey(name, entity));
}

bool MetadataRegistry::HasKey(const std::string& name, int entity)
{
    FindKey(name, entity);
    return lastFindSucceeded_;
}

MetadataKey* MetadataRegistry::FindById(int entity, int keyId)
{
    KeyMap& map = KeysOfEntity(entity);
    const auto it = map.find(keyId);
    return it != map.end() ? &it->second : nullptr;
}

MetadataKey& MetadataRegistry::File(const MetadataKey& key)
{
    KeyMap& map = KeysOfEntity(key.GetEntity());
    MetadataKey& filed = map[key.GetId()];
    filed = key;
    return filed;
}

void MetadataRegistry::Remove(int entity, int keyId) { KeysOfEntity(entity).erase(keyId); }

std::string MetadataRegistry::ExportKeys()
{
    if (MetadataDatabase() == nullptr)
        return {};
    if (!loaded_)
        GetMetadataRegistry();
    std::string text;
    for (int entity = 0; entity < kMetadataEntityCount; ++entity) {
        for (const auto& [id, key] : KeysOfEntity(entity)) {
            (void)id;
            AppendKeyRecords(text, key, "\n");
        }
    }
    return text;
}

bool MetadataRegistry::SaveKeysCsv(const std::filesystem::path& path)
{
    std::string error;
    return SaveKeysCsv(path, error);
}

bool MetadataRegistry::SaveKeysCsv(const std::filesystem::path& path, std::string& error)
{
    if (MetadataDatabase() == nullptr)
        return false;
    if (!loaded_)
        GetMetadataRegistry();
    std::string text;
    for (int entity = 0; entity < kMetadataEntityCount; ++entity) {
        if (!IsListedMetadataEntity(entity))
            continue;
        for (const auto& [id, key] : KeysOfEntity(entity)) {
            (void)id;
            AppendKeyRecords(text, key, "\r\n");
        }
    }
    return WriteWholeFile(path.string(), text, error);
}

MetadataRegistry& GetMetadataRegistry()
{
    MetadataRegistry& registry = Registry();
    if (!registry.IsLoaded() && !g_ensuring) {
        g_ensuring = true;
        registry.Load();
        if (registry.IsLoaded())
            registry.EnsureDescriptionKeys();
        g_ensuring = false;
    }
    return registry;
}

bool SetDescriptionAnnotation(const std::string& text, const std::string& urlSuffix, const std::string& comment,
                              int entity, int objectId, int experimentId, bool keyOnly, bool noDatabase)
{
    MetadataRegistry& registry = GetMetadataRegistry();
    MetadataKey probe = NewTextKeyProbe(kDescription, entity);
    probe.SetBuiltIn(true);
    auto it = registry.FindKeyOf(probe);
    MetadataKey* key = nullptr;
    if (it != registry.KeysOfEntity(entity).end() && it->second.IsStored()) {
        key = &it->second;
    } else {
        // Missing, or only shown so far (a read-only experiment asked first).
        if (it != registry.KeysOfEntity(entity).end())
            registry.KeysOfEntity(entity).erase(it);
        probe.DefaultValues().push_back(MetadataValue{{}, {}, {}, true});
        // A key whose creation failed is not filed: the registry shows what
        // the database holds. In read-only mode the key is shown, never
        // stored (id -1), and nothing is stored below it.
        if (!noDatabase && !probe.Create())
            return false;
        key = &registry.File(probe);
    }
    key->SetBuiltIn(true);
    key->SetName(kDescription);
    if (keyOnly)
        return true;
    const int keyId = key->GetId();
    ObjectAnnotations& annotations = GetObjectAnnotations(objectId, experimentId, entity);
    annotations.Get(keyId);
    return annotations.SetValues(keyId, {MetadataValue{text, comment, urlSuffix, false}}, noDatabase);
}

int EnsureMetadataKey(const std::string& name, int entity, bool noCreate)
{
    MetadataRegistry& registry = GetMetadataRegistry();
    MetadataKey probe = NewTextKeyProbe(name, entity);
    const auto it = registry.FindKeyOf(probe);
    if (it != registry.KeysOfEntity(entity).end())
        return it->second.GetId();
    if (noCreate)
        return -1;
    probe.DefaultValues().push_back(MetadataValue{{}, {}, {}, true});
    if (!probe.Create())
        return -1;
    return registry.File(probe).GetId();
}

void ClearMetadataCaches()
{
    Registry().Clear();
    ClearAnnotationCache();
}
