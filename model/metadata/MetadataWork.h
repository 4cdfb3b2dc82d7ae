#pragma once

class DatabaseManager;

// MetadataWork: the metadata changes made inside other running work (an
// operation, an import, a stored change around them). Such a change is part
// of that work's transaction: its rows are stored or taken back only with
// the work, while the registry and the annotation cache take it in at once,
// so that the rest of the work can build on it (an import files the key it
// created and stores values below it).
//
// Each such change is noted with its journal operation. When the last hold
// on the database's work ends (the manager's work end hook), every noted
// operation is looked up in the journal: one that is not there (the work
// failed, was stopped or was taken back before it was committed) took its
// rows with it, and memory forgets what it changed: a key is read again from
// the database (or leaves the registry when it is not stored), an object's
// annotations are read again at their next use. A change made outside other
// work is committed (or not) before the caches take it in, and is not noted.
//
// User-interface thread only, like the caches it keeps honest.

// A key of the entity was created, changed or deleted under the operation.
// Nothing is noted unless the database holds work.
void NoteKeyChangedInWork(DatabaseManager& db, int operation, int entity, int keyId);
// An object's annotations were stored or deleted under the operation.
// Nothing is noted unless the database holds work.
void NoteAnnotationsChangedInWork(DatabaseManager& db, int operation, int objectId, int experimentId, int entity);

// The database manager's work end hook: checks the notes of that database
// against its journal and undoes in memory what is not stored.
void SettleMetadataWork(DatabaseManager& db);
// Drops every note (the caches were emptied and read again anyway).
void ForgetMetadataWork();
// Whether notes wait for the end of their work (tests).
bool HasMetadataWorkNotes();
