#include "model/metadata/MetadataRegistry.h"

#include "core/experiment/Core.h"
#include "core/base/OutputFile.h"
#include "core/base/ProgressScope.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/GroupRows.h"
#include "model/metadata/MetadataKeyText.h"
#include "model/metadata/MetadataWork.h"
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

// The stored key of that id as the registry files it: read from its rows,
// with one empty selected default value when it has none. False when the
// key has no name row (damage, not a key) or is not stored.
bool ReadKey(int keyId, int entity, MetadataKey& key)
{
    key = MetadataKey();
    key.SetId(keyId);
    if (!key.Load())
        return false;
    key.SetEntity(entity);
    if (key.DefaultValues().empty())
        key.DefaultValues().push_back(MetadataValue{{}, {}, {}, true});
    return true;
}

// The uses of metadata begun so far (SetMetadataCore), and the one in which
// a "Description" key could not be created: within that use no other
// attempt is made, so that one refusal gives one message.
int g_uses = 0;
int g_failedUse = -1;

// Whether a missing "Description" key may be created now: not again in the
// use where its creation failed, nor in work that a refusal stopped (a batch
// line, a command under a progress scope); the next use tries again.
bool MayCreateDescriptionKey()
{
    if (g_failedUse == g_uses)
        return false;
    const ProgressScope* scope = ProgressScope::Current();
    return scope == nullptr || !scope->StoppedAfterFailure();
}

}  // namespace

Core* MetadataRegistry::GetCore() const { return core_ != nullptr ? core_ : ::GetCore(); }

void SetMetadataCore(Core* core)
{
    MetadataRegistry& registry = Registry();
    registry.SetCore(core);
    ++g_uses;
    // A new use of metadata: the "Description" keys whose creation was
    // refused before are tried again, once.
    if (registry.IsLoaded() && registry.DescriptionKeysMissing() && !g_ensuring && MetadataDatabase() != nullptr) {
        g_ensuring = true;
        static_cast<void>(registry.EnsureDescriptionKeys());  // a refusal was told; the next use tries again
        g_ensuring = false;
    }
}

DatabaseManager* MetadataDatabase()
{
    Core* core = Registry().GetCore();
    DatabaseManager* db = core != nullptr ? core->Database() : nullptr;
    return db != nullptr && db->IsOpen() ? db : nullptr;
}

int MetadataErrorsTold()
{
    const DatabaseManager* db = MetadataDatabase();
    return db != nullptr ? db->ReportedErrorCount() : 0;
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
            // A key row without its name row is damage, not a key.
            if (ReadKey(id, entity, key))
                map.insert_or_assign(id, std::move(key));
        }
    }
}

bool MetadataRegistry::EnsureDescriptionKeys()
{
    // While the database shows an earlier state nothing can be stored: a
    // missing key is filed unstored, and the next SetDescriptionAnnotation
    // of its entity stores it.
    const DatabaseManager* db = MetadataDatabase();
    const bool pastState = db != nullptr && db->HistoryOperation() != 0;
    // The first key the database refuses ends the round: the others would
    // meet the same refusal, each with its own message.
    descriptionKeysMissing_ = false;
    for (int entity = 0; entity < kMetadataEntityCount; ++entity) {
        if (DescriptionKey(entity, pastState) == nullptr) {
            descriptionKeysMissing_ = true;
            return false;
        }
    }
    return true;
}

MetadataKey* MetadataRegistry::DescriptionKey(int entity, bool noDatabase)
{
    MetadataKey probe = NewTextKeyProbe(kDescription, entity);
    probe.SetBuiltIn(true);
    KeyMap& map = KeysOfEntity(entity);
    auto it = FindKeyOf(probe);
    MetadataKey* key = nullptr;
    if (it != map.end() && (it->second.IsStored() || noDatabase)) {
        key = &it->second;
    } else {
        // Missing, or only shown so far (a read-only experiment asked
        // first). In read-only mode the key is shown, never stored (id -1),
        // and nothing is stored below it; otherwise it is filed only once it
        // is stored, so that the registry shows what the database holds.
        probe.DefaultValues().push_back(MetadataValue{{}, {}, {}, true});
        if (!noDatabase) {
            if (!MayCreateDescriptionKey())
                return nullptr;
            if (!probe.Create()) {
                g_failedUse = g_uses;
                return nullptr;
            }
            if (it != map.end())
                map.erase(it);
        }
        key = &File(probe);
    }
    key->SetBuiltIn(true);
    key->SetName(kDescription);
    return key;
}

bool MetadataRegistry::Reread(int entity, int keyId)
{
    if (!loaded_ || keyId < 1)
        return false;
    KeyMap& map = KeysOfEntity(entity);
    MetadataKey key;
    if (MetadataDatabase() == nullptr || !ReadKey(keyId, entity, key)) {
        map.erase(keyId);
        return false;
    }
    // The entity's "Description" key keeps its mark, as the load's check
    // gives it.
    const auto before = map.find(keyId);
    const bool builtIn = before != map.end() && before->second.IsBuiltIn();
    MetadataKey& filed = File(key);
    if (builtIn) {
        filed.SetBuiltIn(true);
        filed.SetName(kDescription);
    }
    return true;
}

void MetadataRegistry::Clear()
{
    for (KeyMap& map : keys_)
        map.clear();
    loaded_ = false;
    descriptionKeysMissing_ = false;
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
            static_cast<void>(registry.EnsureDescriptionKeys());  // a refusal was told; the next use tries again
        g_ensuring = false;
    }
    return registry;
}

void RereadMetadataKey(int entity, int keyId)
{
    static_cast<void>(Registry().Reread(entity, keyId));  // a key that is not stored has left the registry
}

bool SetDescriptionAnnotation(const std::string& text, const std::string& urlSuffix, const std::string& comment,
                              int entity, int objectId, int experimentId, bool keyOnly, bool noDatabase)
{
    MetadataRegistry& registry = GetMetadataRegistry();
    MetadataKey* key = registry.DescriptionKey(entity, noDatabase);
    if (key == nullptr)
        return false;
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
    // The entity's own "Description" key is made as the registry makes it
    // (built-in); a refusal of it counts as one of that key.
    if (EqualNamesLoosely(name, kDescription)) {
        const MetadataKey* description = registry.DescriptionKey(entity, false);
        return description != nullptr ? description->GetId() : -1;
    }
    probe.DefaultValues().push_back(MetadataValue{{}, {}, {}, true});
    // Filed only once stored: a refused creation leaves the registry as it
    // was.
    if (!probe.Create())
        return -1;
    return registry.File(probe).GetId();
}

void ClearMetadataCaches()
{
    Registry().Clear();
    ClearAnnotationCache();
    // What the notes would check is read again from the database.
    ForgetMetadataWork();
}
