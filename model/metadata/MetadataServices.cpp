/*
 * Connects the metadata registry and the object annotations to the core, which reaches them
 * through interfaces whose implementations stand here. InstallMetadataServices hands the core
 * pointers to these objects and sets two database hooks; UninstallMetadataServices takes them
 * back. A call usually goes to GetMetadataRegistry, which loads the keys on first use, and then
 * with a key id to the annotations of one object. The objects have no data members: what they
 * share is the process-wide registry and the annotation cache. Superspot annotations are always
 * looked up under experiment 0.
 */
#include "model/metadata/MetadataServices.h"

#include "core/database/DatabaseManager.h"
#include "core/exchange/PackageMetadata.h"
#include "core/gel/DescriptionAnnotation.h"
#include "core/experiment/ExperimentSearch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/multimatch/SuperSpotMetadataLoading.h"
#include "model/metadata/MetadataKeyImport.h"
#include "model/metadata/MetadataKeyText.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/MetadataWork.h"
#include "model/metadata/MetadataXml.h"
#include "model/metadata/ObjectAnnotations.h"

#include <algorithm>

namespace {

// Keeps the order and count of the values. The last field is the selected mark, which is false
// here because it belongs to a key's default values.
MetadataValueList ToValues(const std::vector<SuperSpotAnnotationValue>& values)
{
    MetadataValueList out;
    out.reserve(values.size());
    for (const SuperSpotAnnotationValue& v : values)
        out.push_back(MetadataValue{v.text, v.comment, v.urlSuffix, false});
    return out;
}

class SuperSpotTexts final : public SuperSpotMetadata {
public:
    std::optional<int32_t> FindDescriptionKey() override
    {
        MetadataRegistry& registry = GetMetadataRegistry();
        const auto it = registry.FindKey("Description", kEntitySuperSpot);
        // The flag is tested first because a failed FindKey returns the map's end, which must not
        // be read. A key that is only filed for display counts as missing, so callers never get
        // its id -1.
        if (!registry.LastFindSucceeded() || !it->second.IsStored())
            return std::nullopt;
        return it->second.GetId();
    }

    std::vector<SuperSpotAnnotationValue> ReadValues(int32_t superSpotId, int32_t keyId) override
    {
        std::vector<SuperSpotAnnotationValue> out;
        for (const MetadataValue& v : GetObjectAnnotations(superSpotId, 0, kEntitySuperSpot).Get(keyId).values)
            out.push_back(SuperSpotAnnotationValue{v.text, v.comment, v.urlSuffix, 0});
        return out;
    }

    bool IsPresent(int32_t superSpotId, int32_t keyId) override
    {
        return GetObjectAnnotations(superSpotId, 0, kEntitySuperSpot).Get(keyId).present;
    }

    // Gives the key an empty row when it has none, then stores the values under the operation.
    // `made` remembers who added the row: after a failed store only a row added here is taken out
    // again, while one that was there before stays in the table.
    bool Store(int operation, int32_t experimentId, int32_t superSpotId, int32_t keyId,
               const std::vector<SuperSpotAnnotationValue>& values) override
    {
        ObjectAnnotations& annotations = GetObjectAnnotations(superSpotId, 0, kEntitySuperSpot);
        // The annotations are looked up under experiment 0, so the caller's experiment reaches
        // them only through this call, which has to come before the store.
        annotations.SetJournalExperiment(experimentId);
        annotations.Get(keyId);
        const bool made = annotations.Table().FindRow(keyId) == nullptr;
        if (made)
            annotations.Table().Set(keyId, MetadataAnnotation{});
        if (annotations.Store(keyId, ToValues(values), true, nullptr, operation))
            return true;
        // A row made for a store that did not happen would show as stored.
        if (made)
            annotations.Table().Remove(keyId);
        return false;
    }

    // Changes the cached table only: unlike Store it takes no operation and does not call the
    // annotations' Store. The row is built new from the given values, so nothing of an earlier row
    // is merged in.
    void SetValues(int32_t superSpotId, int32_t keyId, const std::vector<SuperSpotAnnotationValue>& values) override
    {
        ObjectAnnotations& annotations = GetObjectAnnotations(superSpotId, 0, kEntitySuperSpot);
        annotations.Get(keyId);
        MetadataAnnotation row;
        row.values = ToValues(values);
        annotations.Table().Set(keyId, row);
    }
};

class SuperSpotServices final : public SuperSpotMetadataServices {
public:
    // Also begins a new use of metadata, in which a "Description" key refused earlier may be tried
    // once more.
    void UseCore(Core* core) override { SetMetadataCore(core); }

    bool SetDescription(int32_t superSpotId, const std::string& text, const std::string& urlSuffix,
                        const std::string& comment) override
    {
        // With both flags false a missing "Description" key is created, and the value is stored in
        // the database, not just kept in memory.
        return SetDescriptionAnnotation(text, urlSuffix, comment, kEntitySuperSpot, superSpotId, 0, false, false);
    }

    bool HasAnyAnnotation(int32_t superSpotId) override
    {
        ObjectAnnotations& annotations = GetObjectAnnotations(superSpotId, 0, kEntitySuperSpot);
        const MetadataRegistry::KeyMap& keys = GetMetadataRegistry().KeysOfEntity(kEntitySuperSpot);
        // The result of Get is not used, since the question is about the whole table and not this
        // key; the smallest key id merely serves as one to ask with. Without superspot keys there
        // is no id, and the table is judged as it stands.
        if (!keys.empty())
            annotations.Get(keys.begin()->first);
        return !annotations.Table().IsEmpty();
    }

    // The ids ascend, as the map is ordered by id. Keys filed unstored are passed over.
    std::vector<int32_t> SuperSpotKeys() override
    {
        std::vector<int32_t> ids;
        for (const auto& [id, key] : GetMetadataRegistry().KeysOfEntity(kEntitySuperSpot)) {
            if (key.IsStored())
                ids.push_back(id);
        }
        return ids;
    }
};

class DescriptionSink final : public DescriptionAnnotationSink {
public:
    // The object's name becomes the value, its old text the comment. A
    // Description that carries the text already (a move whose end of the old
    // text was not stored, a package that brought both, an earlier read-only
    // open in this connection) gets no second value.
    bool MoveToDescription(int objectKind, int objectId, int experimentId, const std::string& objectName,
                           const std::string& text, bool readOnly) override
    {
        if (HoldsText(objectKind, objectId, experimentId, text))
            return true;
        return SetDescriptionAnnotation(objectName, {}, text, objectKind, objectId, experimentId, false, readOnly);
    }

private:
    // Compares with the comments, not the value texts, because the move puts the old text there.
    // Moving "old note" of object "Gel 1" gives a value with text "Gel 1" and comment "old note";
    // once that is under a stored key, a second move finds the comment and adds nothing. The match
    // is exact, including case and blanks.
    static bool HoldsText(int entity, int objectId, int experimentId, const std::string& text)
    {
        MetadataRegistry& registry = GetMetadataRegistry();
        const auto it = registry.FindKey("Description", entity);
        // A key that is only shown (-1) has nothing stored below it.
        if (!registry.LastFindSucceeded() || !it->second.IsStored())
            return false;
        const MetadataAnnotation& row = GetObjectAnnotations(objectId, experimentId, entity).Get(it->first);
        return row.present && std::any_of(row.values.begin(), row.values.end(),
                                          [&](const MetadataValue& value) { return value.comment == text; });
    }
};

// Superspot ids are global: their annotations carry no experiment, whatever
// experiment the package or document is about.
int AnnotationExperiment(int experimentId, int entity)
{
    // For experiment 7 a superspot is looked up under 0 and other objects under 7. Export, import
    // and XML all pass through here, so they agree on where an object's annotations are.
    return entity == kEntitySuperSpot ? 0 : experimentId;
}

class PackageTexts final : public PackageMetadata {
public:
    std::string ExportKeys() override { return GetMetadataRegistry().ExportKeys(); }

    std::string ExportObjectAnnotations(int experimentId, int objectId, int entity) override
    {
        // The leading :: is essential: without it the method would call itself without end. The
        // free function also takes the object id before the experiment id, the reverse of this
        // method.
        return ::ExportObjectAnnotations(objectId, AnnotationExperiment(experimentId, entity), entity);
    }

    bool ImportKeys(const std::string& text) override
    {
        MetadataKeyLists lists;
        if (!ParseMetadataKeysText(text, lists))
            return false;
        // A refusal was told and fails the package's import, which counts
        // the database's reports; the text itself was sound.
        static_cast<void>(ImportMetadataKeys(lists, true, true));
        return true;
    }

    void ImportObjectAnnotations(int operation, const std::string& text, int objectId, int experimentId,
                                 int entity) override
    {
        // A text cut short stores nothing of the object; a refusal was told
        // and fails the package's import, which counts the database's
        // reports.
        static_cast<void>(::ImportObjectAnnotations(nullptr, operation, text, objectId,
                                                    AnnotationExperiment(experimentId, entity), entity));
    }

    std::string MetadataXml(int objectId, int experimentId, int entity) override
    {
        return MetadataXmlText(objectId, AnnotationExperiment(experimentId, entity), entity);
    }
};

class KeyIndex final : public MetadataKeyIndex {
public:
    // Looks in each entity's map, so the pairs ascend by entity, with at most one per entity, and
    // an unknown id gives an empty list. IsStored is not asked, so -1 finds keys filed only for
    // display.
    std::vector<std::pair<int, std::string>> EntitiesOfKey(int keyId) override
    {
        std::vector<std::pair<int, std::string>> out;
        MetadataRegistry& registry = GetMetadataRegistry();
        for (int entity = 0; entity < kMetadataEntityCount; ++entity) {
            if (const MetadataKey* key = registry.FindById(entity, keyId))
                out.emplace_back(entity, key->GetName());
        }
        return out;
    }
};

// The core gets plain pointers to these objects, so they must outlive their installation and must
// not be deleted by a receiver.
SuperSpotTexts g_superSpotTexts;
SuperSpotServices g_superSpotServices;
DescriptionSink g_descriptionSink;
PackageTexts g_packageTexts;
KeyIndex g_keyIndex;

}  // namespace

void InstallMetadataServices()
{
    SetSuperSpotMetadata(&g_superSpotTexts);
    SetSuperSpotMetadataServices(&g_superSpotServices);
    SetDescriptionAnnotationSink(&g_descriptionSink);
    SetPackageMetadata(&g_packageTexts);
    DatabaseManager::SetConnectionResetHook(&ClearMetadataCaches);
    DatabaseManager::SetWorkEndHook(&SettleMetadataWork);
}

void UninstallMetadataServices()
{
    SetSuperSpotMetadata(nullptr);
    SetSuperSpotMetadataServices(nullptr);
    SetDescriptionAnnotationSink(nullptr);
    SetPackageMetadata(nullptr);
    DatabaseManager::SetConnectionResetHook(nullptr);
    DatabaseManager::SetWorkEndHook(nullptr);
    // With the work-end hook removed, notes still kept would no longer be settled through it, so
    // they are dropped last.
    ForgetMetadataWork();
}

// Handed out directly and not through a setter, so it works whether or not the services are
// installed.
MetadataKeyIndex& GetMetadataKeyIndex() { return g_keyIndex; }
