/*
 * Translates between stored numbers and names for entities and value types, using two constant
 * tables indexed by those numbers, and holds text comparisons for names. Number-to-name lookups
 * check the range before indexing; name-to-number lookups scan their table and have a fixed answer
 * for no match. The loose comparison is built from trimming plus lowering character by character.
 */
#include "model/metadata/MetadataEntity.h"

#include <cctype>

namespace {

struct EntityRow {
    const char* displayName;
    const char* objectType;
    bool listed;
};

// The order must follow the MetadataEntity numbers, since the position is the index: entry 5 is
// Superspot, matching kEntitySuperSpot.
constexpr std::array<EntityRow, kMetadataEntityCount> kEntities{{
    {"Other", "UNKNOWN", false},
    {"Folder", "FOLDER", false},
    {"Experiment", "EXPERIMENT", true},
    {"Gel Group", "GROUP", true},
    {"Gel", "GEL", true},
    {"Superspot", "SUPERSPOT", true},
    {"Spot", "SPOT", false},
}};

constexpr std::array<const char*, 5> kValueTypeNames{
    "OTHER", "Single Line Text", "Multi Line Text", "Single Select Option", "Multi Select Option"};

// The cast matters: isspace is undefined for negative values other than EOF, and a plain char can
// be negative.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The result points into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

const char* MetadataEntityDisplayName(int entity)
{
    return IsValidMetadataEntity(entity) ? kEntities[static_cast<std::size_t>(entity)].displayName : "Other";
}

const char* MetadataEntityObjectType(int entity)
{
    return IsValidMetadataEntity(entity) ? kEntities[static_cast<std::size_t>(entity)].objectType : "UNKNOWN";
}

bool IsListedMetadataEntity(int entity)
{
    return IsValidMetadataEntity(entity) && kEntities[static_cast<std::size_t>(entity)].listed;
}

int MetadataEntityByObjectType(std::string_view name)
{
    for (int e = 0; e < kMetadataEntityCount; ++e) {
        if (EqualIgnoringCase(name, kEntities[static_cast<std::size_t>(e)].objectType))
            return e;
    }
    // Same answer as for "UNKNOWN" itself, so a caller cannot tell the two apart.
    return 0;
}

const char* MetadataValueTypeName(int type)
{
    return type >= 0 && type < static_cast<int>(kValueTypeNames.size()) ? kValueTypeNames[static_cast<std::size_t>(type)]
                                                                         : kValueTypeNames[0];
}

int GetValueTypeByName(std::string_view name)
{
    for (std::size_t t = 0; t < kValueTypeNames.size(); ++t) {
        if (EqualIgnoringCase(name, kValueTypeNames[t]))
            return static_cast<int>(t);
    }
    // Differs from 0, so an unmatched name stays distinct from "OTHER".
    return kValueTypeUnknown;
}

bool EqualNamesLoosely(std::string_view a, std::string_view b)
{
    return EqualIgnoringCase(Trimmed(a), Trimmed(b));
}

std::string LooseForm(std::string_view text)
{
    std::string out(Trimmed(text));
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
