#pragma once

#include "model/metadata/MetadataAnnotation.h"

#include <algorithm>
#include <functional>

class DatabaseManager;

// ObjectAnnotations: every annotation of one object: its value table, read
// from the database by the first Get with a key id and kept in the
// annotation cache for the connection.
//
// An object is (object id, experiment id, entity); the experiment id is the
// experiment's for experiments, groups and gels, and 0 (stored as an empty
// exper_id) for superspots, whose ids are global. Rows of one value: an
// "MD_VALUE_DEF" row below the key with the value's MD_VALUE_NAME,
// MD_VALUE_SUFFIX and MD_VALUE_COMMENT rows below it.
//
// Each change is one journaled StoredChange, or part of the caller's work
// when it gives the operation; the cache follows the database: it takes a
// change only once it is stored (inside other work, once written, and
// MetadataWork reads it again when that work is not stored after all). The
// writers stop at the first refused statement, and a change is stored whole
// or not at all: a value the store cannot take (longer than the value
// column) leaves the old values. The operation belongs to the object's
// experiment, so that its operation history lists the change and can undo
// it; a superspot's rows carry none, so its changes go to the experiment it
// was reached through (SetJournalExperiment).
class ObjectAnnotations {
public:
    ObjectAnnotations() = default;
    ObjectAnnotations(int objectId, int experimentId, int entity)
        : objectId_(objectId), experimentId_(experimentId), entity_(entity)
    {
    }

    int ObjectId() const { return objectId_; }
    int ExperimentId() const { return experimentId_; }
    int Entity() const { return entity_; }
    // The experiment whose journal takes the object's operations: its own;
    // for a superspot the one set last (0, none, until then).
    int JournalExperimentId() const { return experimentId_ > 0 ? experimentId_ : journalExperimentId_; }
    // The experiment through which the user reaches a superspot (superspot
    // ids are global, and an experiment built from others shares them);
    // ignored for objects that have an experiment of their own.
    void SetJournalExperiment(int experimentId) { journalExperimentId_ = std::max(experimentId, 0); }
    bool IsLoaded() const { return loaded_; }
    MetadataValueTable& Table() { return table_; }
    const MetadataValueTable& Table() const { return table_; }

    // The key's row (the empty template when the object has none), reading
    // the object first unless it is loaded. Key id -1 reads every row but
    // leaves the object marked not loaded and answers the template.
    const MetadataAnnotation& Get(int keyId);

    // Replaces the object's stored values of the key by `values` (with
    // `endOld`: the old values and their rows end) and the cached row's
    // values too. `db` null: the registry's database; `operation`
    // negative: its own MD_ANNOT_MODIFY change, else the caller's work's
    // operation, which the caller commits (an import of many values is then
    // one transaction). False, with nothing changed here or in the database,
    // when the key has no row, the key is not stored, the operation cannot
    // begin or a write (or its own commit) is refused.
    [[nodiscard]] bool Store(int keyId, const MetadataValueList& values, bool endOld, DatabaseManager* db,
                             int operation);
    // Appends the values to the key's row (making the row when missing) and,
    // unless `noStore`, stores the whole row under its own operation. When
    // that store fails the row is as it was.
    [[nodiscard]] bool SetValues(int keyId, const MetadataValueList& values, bool noStore);
    // MD_ANNOT_DELETE: ends the object's values of the key and drops the
    // row once that is stored. Nothing happens (false) when there is no row,
    // the operation cannot begin or its ending is refused.
    [[nodiscard]] bool Delete(int keyId);
    // Stores every row, in ascending key id, without ending old rows, under
    // the caller's operation or (negative) one MD_ANNOT_MODIFY change of its
    // own; false at the first refusal, after which nothing of it may be
    // stored.
    [[nodiscard]] bool StoreAll(DatabaseManager* db, int operation);
    // The next Get reads the object again (its cached rows may show a change
    // that was not stored).
    void MarkUnread() { loaded_ = false; }

private:
    void Read(bool markLoaded);
    // The rows of the values under the operation; false at the first
    // refusal.
    [[nodiscard]] bool WriteValues(DatabaseManager& db, int operation, int keyId, const MetadataValueList& values,
                                   bool endOld) const;

    bool loaded_ = false;
    MetadataValueTable table_;
    int objectId_ = 0;
    int experimentId_ = 0;
    int entity_ = 0;
    int journalExperimentId_ = 0;
};

// The cached annotations of the object, made (not loaded) on first request.
// References stay valid until ClearMetadataCaches.
ObjectAnnotations& GetObjectAnnotations(int objectId, int experimentId, int entity);
// Forgets every cached object.
void ClearAnnotationCache();
// Visits every cached object in the cache's order (object id, experiment id,
// entity); the visitor must not add or forget objects.
void ForEachCachedAnnotations(const std::function<void(const ObjectAnnotations&)>& visit);
// Forgets one cached object, so that its next use reads it again.
void ForgetObjectAnnotations(int objectId, int experimentId, int entity);
// Marks one cached object (if cached) to be read again at its next Get; the
// references to it stay valid.
void MarkObjectAnnotationsUnread(int objectId, int experimentId, int entity);
