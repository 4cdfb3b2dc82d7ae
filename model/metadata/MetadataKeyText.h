#pragma once

#include "model/metadata/MetadataEntity.h"
#include "model/metadata/MetadataKey.h"

#include <array>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

class DatabaseManager;

// The texts in which keys and annotations travel: inside experiment
// packages (line feeds) and in the keys file (CR LF), in the field syntax of
// CsvFields.h.
//
// Key record: entity object-type name; name; comment; URL prefix;
// value-type name. Then one value record per default value: an empty field;
// the text, with "*" appended when selected; comment; URL suffix; an empty
// field. Every field is quoted.
//
// Annotation record, one per value: key name; value text; comment; URL
// suffix, all quoted. Older texts wrote the suffix unquoted, which reads the
// same unless it held ';' or '"'.

// One list of keys per entity.
using MetadataKeyLists = std::array<std::vector<MetadataKey>, kMetadataEntityCount>;

// Appends the key record and its value records, each ended by `lineEnd`.
void AppendKeyRecords(std::string& text, const MetadataKey& key, const char* lineEnd);

// Reads key records into the lists (emptied first); every key is
// normalized (MetadataKey::Normalize). An unknown object-type name gives
// entity 0, an unknown type name Multi Line Text. False when a value record
// comes before any key record; an empty text gives true and empty lists.
bool ParseMetadataKeyRecords(std::istream& in, MetadataKeyLists& lists);
bool ParseMetadataKeysText(const std::string& text, MetadataKeyLists& lists);
// Opens the file and parses it; false when it cannot be opened or parsed.
bool LoadKeysCsvFile(const std::filesystem::path& path, MetadataKeyLists& lists);

// The annotation records of the object's stored annotations, read afresh
// (not from the cache); empty when it has none.
std::string ExportObjectAnnotations(int objectId, int experimentId, int entity);
// Reads annotation records and stores every value whose key the entity
// has (others are dropped) under `operation`, duplicates kept. False, with
// nothing stored, when a record is cut short or does not hold four fields,
// and false at the first write the database refuses (told by its dialog;
// the operation's work must then not be stored). A cached copy of the
// object is read again on its next use.
[[nodiscard]] bool ImportObjectAnnotations(DatabaseManager* db, int operation, const std::string& text, int objectId,
                             int experimentId, int entity);
