#include "model/metadata/MetadataWork.h"

#include "core/database/DatabaseManager.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/ObjectAnnotations.h"

#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

struct Note {
    DatabaseManager* db = nullptr;
    int operation = 0;
    bool key = false;  // a key (entity, key id), else an object (object id, experiment id, entity)
    int entity = 0;
    int id = 0;
    int experimentId = 0;
};

std::vector<Note>& Notes()
{
    static std::vector<Note> notes;
    return notes;
}

void Add(DatabaseManager& db, const Note& note)
{
    // Outside other work the change was committed before the caches took
    // it in; a history view (operation 0) writes nothing.
    if (!db.WorkHeld() || note.operation < 1)
        return;
    Notes().push_back(note);
}

// Whether the journal holds the operation: its rows and its journal row are
// one transaction. A read that fails counts as not stored, so that memory
// reads again what the database holds.
bool OperationStored(DatabaseManager& db, int operation)
{
    bool stored = false;
    if (db.OpenQuery("SELECT id FROM tqt_operations WHERE id = ?", {SqlParam::Int(operation)}))
        stored = db.Fetch() == DatabaseManager::FetchResult::Row;
    db.CloseQuery();
    return stored;
}

}  // namespace

void NoteKeyChangedInWork(DatabaseManager& db, int operation, int entity, int keyId)
{
    Add(db, Note{&db, operation, true, entity, keyId, 0});
}

void NoteAnnotationsChangedInWork(DatabaseManager& db, int operation, int objectId, int experimentId, int entity)
{
    Add(db, Note{&db, operation, false, entity, objectId, experimentId});
}

void SettleMetadataWork(DatabaseManager& db)
{
    std::vector<Note>& notes = Notes();
    if (notes.empty() || db.WorkHeld())
        return;
    std::vector<Note> mine;
    std::vector<Note> others;
    for (Note& note : notes)
        (note.db == &db ? mine : others).push_back(note);
    notes = std::move(others);
    std::map<int, bool> stored;
    for (const Note& note : mine) {
        const auto [at, added] = stored.try_emplace(note.operation, false);
        if (added)
            at->second = OperationStored(db, note.operation);
    }
    // Each key and object once, in the order they were noted.
    std::set<std::pair<int, int>> keysDone;
    std::set<std::tuple<int, int, int>> objectsDone;
    for (const Note& note : mine) {
        if (stored[note.operation])
            continue;
        if (note.key) {
            if (keysDone.emplace(note.entity, note.id).second)
                RereadMetadataKey(note.entity, note.id);
        } else if (objectsDone.emplace(note.id, note.experimentId, note.entity).second) {
            MarkObjectAnnotationsUnread(note.id, note.experimentId, note.entity);
        }
    }
}

void ForgetMetadataWork() { Notes().clear(); }

bool HasMetadataWorkNotes() { return !Notes().empty(); }
