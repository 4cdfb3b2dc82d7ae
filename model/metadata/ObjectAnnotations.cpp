#include "model/metadata/ObjectAnnotations.h"

#include "core/database/DatabaseManager.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/journal/StoredChange.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/MetadataWork.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace {

const std::string kValueDefinition = "MD_VALUE_DEF";

// Ordered by object id, then experiment id, then entity.
using CacheKey = std::tuple<int, int, int>;
std::map<CacheKey, ObjectAnnotations>& Cache()
{
    static std::map<CacheKey, ObjectAnnotations> cache;
    return cache;
}

// Whether the value repeats one read before it in the Description of an
// experiment, a group or a gel. Older versions moved such an object's old
// text to its Description at every open, storing the same value again each
// time; the repeats are shown once (and an edit of the Description stores
// it once). Other keys, and superspots, keep every value as stored.
bool RepeatsMovedText(int entity, const MetadataKey& key, const MetadataValueList& read, const MetadataValue& value)
{
    if (!key.IsBuiltIn() || (entity != kEntityExperiment && entity != kEntityGroup && entity != kEntityGel))
        return false;
    return std::any_of(read.begin(), read.end(), [&](const MetadataValue& earlier) { return earlier.SameTexts(value); });
}

}  // namespace

ObjectAnnotations& GetObjectAnnotations(int objectId, int experimentId, int entity)
{
    auto [it, inserted] =
        Cache().try_emplace(CacheKey{objectId, experimentId, entity}, objectId, experimentId, entity);
    (void)inserted;
    return it->second;
}

void ClearAnnotationCache() { Cache().clear(); }

void ForEachCachedAnnotations(const std::function<void(const ObjectAnnotations&)>& visit)
{
    for (const auto& [key, object] : Cache())
        visit(object);
}

void ForgetObjectAnnotations(int objectId, int experimentId, int entity)
{
    Cache().erase(CacheKey{objectId, experimentId, entity});
}

void MarkObjectAnnotationsUnread(int objectId, int experimentId, int entity)
{
    if (const auto it = Cache().find(CacheKey{objectId, experimentId, entity}); it != Cache().end())
        it->second.MarkUnread();
}

void ObjectAnnotations::Read(bool markLoaded)
{
    table_.Clear();
    MetadataRegistry& registry = GetMetadataRegistry();
    const MetadataRegistry::KeyMap& keys = registry.KeysOfEntity(entity_);
    for (const auto& [keyId, key] : keys) {
        (void)key;
        table_.MarkKnown(keyId);
    }
    if (markLoaded)
        loaded_ = true;
    DatabaseManager* db = MetadataDatabase();
    if (db == nullptr || objectId_ <= 0)
        return;
    ObjectInfoQuery query;
    query.experiment = experimentId_ > 0 ? experimentId_ : 0;
    query.objectType = std::string(MetadataEntityObjectType(entity_));
    query.objectId = objectId_;
    query.infoType = kValueDefinition;
    query.levels = 2;
    // The reader gives each definition row after the rows below it.
    std::map<int, MetadataValue> pending;
    for (const ObjectInfoRow& row : ObjectInfoStore(*db).ReadObjectInfo(query)) {
        if (row.infoType != kValueDefinition || row.objectType != query.objectType) {
            MetadataValue& value = pending[row.parentId];
            if (row.infoType == "MD_VALUE_NAME")
                value.text = row.text;
            else if (row.infoType == "MD_VALUE_COMMENT")
                value.comment = row.text;
            else if (row.infoType == "MD_VALUE_SUFFIX")
                value.urlSuffix = row.text;
            continue;
        }
        MetadataValue value;
        if (const auto it = pending.find(row.id); it != pending.end()) {
            value = std::move(it->second);
            pending.erase(it);
        }
        const auto key = keys.find(row.parentId);
        if (key == keys.end())
            continue;
        MetadataAnnotation* annotation = table_.FindRow(row.parentId);
        if (annotation == nullptr)
            annotation = &table_.AppendRow(row.parentId);
        value.state = false;
        if (RepeatsMovedText(entity_, key->second, annotation->values, value))
            continue;
        annotation->values.push_back(std::move(value));
    }
}

const MetadataAnnotation& ObjectAnnotations::Get(int keyId)
{
    if (loaded_ && keyId != -1)
        return table_.Row(keyId);
    Read(keyId != -1);
    return keyId == -1 ? table_.Rows().front() : table_.Row(keyId);
}

bool ObjectAnnotations::WriteValues(DatabaseManager& db, int operation, int keyId, const MetadataValueList& values,
                                    bool endOld) const
{
    const std::string objectType = MetadataEntityObjectType(entity_);
    const int experiment = experimentId_ > 0 ? experimentId_ : 0;
    ObjectInfoStore store(db);
    // Ending the definitions ends their value rows too, so that no replaced
    // text stays current (a search would still find it).
    if (endOld &&
        !store.InvalidateObjectInfo(operation, keyId, experiment, objectType, objectId_, kValueDefinition, -1, 0))
        return false;
    // The first refused insert (reported) ends the writing: no definition
    // stands without its text, and the change around it stores nothing.
    const std::string none;
    for (const MetadataValue& value : values) {
        const int definition = store.InsertObjectInfo(operation, keyId, experiment, objectType, objectId_,
                                                      kValueDefinition, 0, &none, false);
        if (definition < 1 ||
            store.InsertObjectInfo(operation, definition, experiment, objectType, objectId_, "MD_VALUE_NAME", 0,
                                   &value.text, false) < 1 ||
            store.InsertObjectInfo(operation, definition, experiment, objectType, objectId_, "MD_VALUE_SUFFIX", 0,
                                   &value.urlSuffix, false) < 1 ||
            store.InsertObjectInfo(operation, definition, experiment, objectType, objectId_, "MD_VALUE_COMMENT", 0,
                                   &value.comment, false) < 1)
            return false;
    }
    return true;
}

bool ObjectAnnotations::Store(int keyId, const MetadataValueList& values, bool endOld, DatabaseManager* db,
                              int operation)
{
    // A key that is not stored has no row to hang values below.
    if (table_.FindRow(keyId) == nullptr || keyId < 1)
        return false;
    if (db == nullptr)
        db = MetadataDatabase();
    if (db == nullptr)
        return false;
    const MetadataValueList copy = values;  // `values` may be the row's own list
    // Its own change unless the caller's work gives the operation; either
    // way the old values end in the transaction that writes the new ones.
    std::optional<StoredChange> own;
    if (operation < 0) {
        own.emplace(db, "MD_ANNOT_MODIFY", JournalExperimentId());
        operation = own->Operation();
    }
    if (operation < 1 || !WriteValues(*db, operation, keyId, copy, endOld) || (own && !own->Commit()))
        return false;
    if (MetadataAnnotation* row = table_.FindRow(keyId))
        row->values = copy;
    NoteAnnotationsChangedInWork(*db, operation, objectId_, experimentId_, entity_);
    return true;
}

bool ObjectAnnotations::SetValues(int keyId, const MetadataValueList& values, bool noStore)
{
    MetadataAnnotation* row = table_.FindRow(keyId);
    const bool hadRow = row != nullptr;
    const MetadataValueList before = hadRow ? row->values : MetadataValueList{};
    if (!hadRow) {
        table_.Set(keyId, MetadataAnnotation{});
        row = table_.FindRow(keyId);
    }
    for (const MetadataValue& value : values)
        row->values.push_back(MetadataValue{value.text, value.comment, value.urlSuffix, false});
    if (noStore)
        return true;
    if (Store(keyId, row->values, true, nullptr, -1))
        return true;
    // Nothing was stored: the cache keeps what the database has.
    if (hadRow)
        table_.FindRow(keyId)->values = before;
    else
        table_.Remove(keyId);
    return false;
}

bool ObjectAnnotations::Delete(int keyId)
{
    if (table_.FindRow(keyId) == nullptr)
        return false;
    DatabaseManager* db = MetadataDatabase();
    if (db == nullptr)
        return false;
    // The row goes only once its ending is stored, so that a window never
    // shows a deletion that was not stored.
    StoredChange change(db, "MD_ANNOT_DELETE", JournalExperimentId());
    if (!change.Begun() ||
        !ObjectInfoStore(*db).InvalidateObjectInfo(change.Operation(), keyId, experimentId_ > 0 ? experimentId_ : 0,
                                                   std::string(MetadataEntityObjectType(entity_)), objectId_,
                                                   kValueDefinition, -1, 0) ||
        !change.Commit())
        return false;
    table_.Remove(keyId);
    NoteAnnotationsChangedInWork(*db, change.Operation(), objectId_, experimentId_, entity_);
    return true;
}

bool ObjectAnnotations::StoreAll(DatabaseManager* db, int operation)
{
    std::vector<int> keyIds;
    for (const auto& [keyId, index] : table_.Index()) {
        if (index > 0 && table_.FindRow(keyId) != nullptr)
            keyIds.push_back(keyId);
    }
    if (keyIds.empty())
        return true;
    if (db == nullptr)
        db = MetadataDatabase();
    if (db == nullptr)
        return false;
    // One operation for every row: its own unless the caller's work gives
    // one; the first row the store refuses ends it, and none is stored.
    std::optional<StoredChange> own;
    if (operation < 0) {
        own.emplace(db, "MD_ANNOT_MODIFY", JournalExperimentId());
        operation = own->Operation();
    }
    if (operation < 1)
        return false;
    for (const int keyId : keyIds) {
        const MetadataValueList values = table_.FindRow(keyId)->values;
        if (!Store(keyId, values, false, db, operation))
            return false;
    }
    return !own || own->Commit();
}
