#pragma once

#include <array>
#include <string>
#include <string_view>

// The kinds of object a metadata key annotates, and the value types of keys.
//
// Entities are stored by their index (the key row's MDK_ENTITY) and an
// annotation row carries the entity's object-type name. Gel groups are
// "GROUP" here: the groups' own attribute rows use "GEL_GROUP" and the
// superspots' "SUPER_SPOT", which metadata never reads or writes.
enum MetadataEntity : int {
    kEntityOther = 0,
    kEntityFolder = 1,
    kEntityExperiment = 2,
    kEntityGroup = 3,
    kEntityGel = 4,
    kEntitySuperSpot = 5,
    kEntitySpot = 6,
};
inline constexpr int kMetadataEntityCount = 7;

// "Other", "Folder", "Experiment", "Gel Group", "Gel", "Superspot", "Spot";
// "Other" for a number outside 0 to 6.
const char* MetadataEntityDisplayName(int entity);
// "UNKNOWN", "FOLDER", "EXPERIMENT", "GROUP", "GEL", "SUPERSPOT", "SPOT";
// "UNKNOWN" outside 0 to 6.
const char* MetadataEntityObjectType(int entity);
// Whether the keys window lists the entity's keys (Experiment, Gel Group,
// Gel and Superspot), which are also the keys of a keys file.
bool IsListedMetadataEntity(int entity);
// The entity whose object-type name equals `name` without regard to case; 0
// when none does.
int MetadataEntityByObjectType(std::string_view name);
// Whether `entity` is 0 to 6.
inline bool IsValidMetadataEntity(int entity) { return entity >= 0 && entity < kMetadataEntityCount; }

enum MetadataValueType : int {
    kValueTypeOther = 0,
    kValueTypeSingleLine = 1,
    kValueTypeMultiLine = 2,
    kValueTypeSingleSelect = 3,
    kValueTypeMultiSelect = 4,
};
// What GetValueTypeByName answers for a name outside the table; no valid type.
inline constexpr int kValueTypeUnknown = 5;

// "OTHER", "Single Line Text", "Multi Line Text", "Single Select Option",
// "Multi Select Option"; "OTHER" outside 0 to 4.
const char* MetadataValueTypeName(int type);
// The type whose name equals `name` without regard to case, or 5.
int GetValueTypeByName(std::string_view name);

// Equal after trimming white space at both ends and lowering the case (ASCII)
// of each: how key names, comments and prefixes are matched.
bool EqualNamesLoosely(std::string_view a, std::string_view b);
// Equal byte for byte except for the case of ASCII letters.
bool EqualIgnoringCase(std::string_view a, std::string_view b);
// `text` trimmed at both ends and in lower case (ASCII).
std::string LooseForm(std::string_view text);
