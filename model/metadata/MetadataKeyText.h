#pragma once

#include "model/metadata/MetadataEntity.h"
#include "model/metadata/MetadataKey.h"

#include <array>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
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
// Reads a keys file (as the keys window saves it) into the lists. The file
// is taken only when it is a keys file through and through: a regular file
// of text (UTF-8, no control characters but tab and line ends, so every name
// is text); every record of five fields, either a key (a kind of object the
// keys window lists, name, comment, URL prefix, a value-type name) or a
// default value of the key before it (empty first and last field); blank
// lines are passed over. Anything else is refused whole: false, the
// lists empty, and `error` (when given) names the file and the first bad
// line. A file that reads but holds no key gives true and empty lists.
bool LoadKeysCsvFile(const std::filesystem::path& path, MetadataKeyLists& lists, std::string* error = nullptr);
// LoadKeysCsvFile over the file's text: empty when it is a keys file (the
// lists filled), else "line N: " and what is wrong there (the lists empty).
std::string ReadKeysFileText(std::string_view text, MetadataKeyLists& lists);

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
