#pragma once

#include "model/metadata/MetadataEntity.h"
#include "model/metadata/MetadataKey.h"

#include <array>
#include <filesystem>
#include <map>
#include <string>

class Core;
class DatabaseManager;

// MetadataRegistry: the process-wide set of metadata keys, one map per
// entity from key id to key, iterated in ascending id. Keys are read from
// the database once per connection (Load) and kept; the windows and imports
// add, change and remove keys through it after storing them.
//
// Names match loosely (EqualNamesLoosely), so two stored keys whose names
// differ only in case or surrounding blanks can both exist; a lookup takes
// the one with the smaller id.
//
// The registry reaches the database through its core (SetCore), or the
// process's core when none was set. Without an open database it stays
// empty and not loaded. User-interface thread only.
class MetadataRegistry {
public:
    using KeyMap = std::map<int, MetadataKey>;

    void SetCore(Core* core) { core_ = core; }
    Core* GetCore() const;
    bool IsLoaded() const { return loaded_; }

    // Reads every current key of every entity. Keys whose rows are damaged
    // (no name row) are left out.
    void Load();
    // Makes sure every entity has its stored "Description" key, creating the
    // missing ones entity by entity. The first creation the database refuses
    // (told once, by the database's error dialog) ends it: false, with
    // DescriptionKeysMissing set until a later round completes. A refusal is
    // not tried again in the use of metadata it happened in (see
    // SetMetadataCore), nor while a refusal stopped the running work.
    [[nodiscard]] bool EnsureDescriptionKeys();
    bool DescriptionKeysMissing() const { return descriptionKeysMissing_; }
    // The entity's "Description" key (Multi Line Text, one empty selected
    // default value, built-in, named exactly "Description"), created and
    // filed when it is missing; with `noDatabase` filed unstored (id -1)
    // instead. Null when its creation failed or may not be tried now.
    MetadataKey* DescriptionKey(int entity, bool noDatabase);
    // Files the key of that id as its stored rows are now (its built-in mark
    // kept), or takes it out of the registry when it is not stored. For a
    // key changed inside work that was not stored after all; false when the
    // key is gone or the registry is not loaded.
    bool Reread(int entity, int keyId);
    // Empties the maps; the next use loads again.
    void Clear();

    // The keys of the entity (entity 0's for a number outside 0 to 6).
    KeyMap& KeysOfEntity(int entity);
    const KeyMap& KeysOfEntity(int entity) const;
    // The first key, in ascending id, of the probe's entity whose name
    // matches the probe's loosely; the map's end when none. Sets the flag of
    // LastFindSucceeded.
    KeyMap::iterator FindKeyOf(const MetadataKey& probe);
    KeyMap::iterator FindKey(const std::string& name, int entity);
    bool HasKey(const std::string& name, int entity);
    bool LastFindSucceeded() const { return lastFindSucceeded_; }
    // The key of that id in the entity's map, or null.
    MetadataKey* FindById(int entity, int keyId);

    // Files the key in its entity's map under its id (replacing one there);
    // the filed copy.
    MetadataKey& File(const MetadataKey& key);
    // Takes the key out of its entity's map.
    void Remove(int entity, int keyId);

    // The records of every key of every entity (see MetadataKeyText.h);
    // empty without a database.
    std::string ExportKeys();
    // Writes the keys of the entities the keys window lists, as key and
    // value records with CR LF line ends, replacing the file. False when the
    // file cannot be written (the reason in `error`: "cannot write '<path>':
    // not a regular file") or there is no database; nothing is shown.
    bool SaveKeysCsv(const std::filesystem::path& path, std::string& error);
    bool SaveKeysCsv(const std::filesystem::path& path);

private:
    Core* core_ = nullptr;
    bool loaded_ = false;
    bool lastFindSucceeded_ = false;
    bool descriptionKeysMissing_ = false;
    std::array<KeyMap, kMetadataEntityCount> keys_;
};

// The registry, loaded (with every entity's "Description" key) on first use.
MetadataRegistry& GetMetadataRegistry();
// Sets the registry's core without loading it (GetMetadataRegistry would).
// Each call begins a new use of metadata (a window shows or edits metadata,
// an import or a superspot load starts): "Description" keys whose creation
// was refused are tried again then, once.
void SetMetadataCore(Core* core);
// The database the metadata layer writes to: the registry core's when it is
// open, else null.
DatabaseManager* MetadataDatabase();

// How many failures the metadata database has told in its own error dialog
// so far (0 without one): a window that compares it around a change adds no
// second message to a refusal the database told.
int MetadataErrorsTold();

// Makes sure the entity has its "Description" key (Multi Line Text,
// built-in; created unless `noDatabase`) and, unless `keyOnly`, adds the
// value (text, comment, suffix) to the object's Description annotation and
// stores it (in memory only with `noDatabase`, as a read-only experiment
// shows it). False when the key could not be created or the value stored;
// memory then holds neither.
bool SetDescriptionAnnotation(const std::string& text, const std::string& urlSuffix, const std::string& comment,
                              int entity, int objectId, int experimentId, bool keyOnly, bool noDatabase);

// The id of the entity's key of that name (loosely), creating a missing one
// as a Multi Line Text key unless `noCreate` ("Description" as the
// registry's built-in key); -1 when there is none or its creation failed (a
// refusal was told; the registry holds no key that is not stored).
int EnsureMetadataKey(const std::string& name, int entity, bool noCreate);

// MetadataRegistry::Reread on the process's registry.
void RereadMetadataKey(int entity, int keyId);

// Empties the registry and the annotation cache; installed as the database
// manager's connection reset hook, since both hold rows of the connection.
void ClearMetadataCaches();
