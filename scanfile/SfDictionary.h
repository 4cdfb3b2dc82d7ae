#pragma once

#include <cstddef>
#include <cstdint>

// Self-describing records: the rows of a dictionary.
//
// A dictionary describes record types field by field. Two layouts exist:
// the program layout, in which string and pointer fields are pointer-sized
// and offsets come from offsetof on the program's structs, and the file
// layout, in which they are 4-byte slots that hold the writing program's
// addresses. A file's own dictionary (block 128) is in file layout; the
// library's built-in dictionaries are in program layout. Fields of the two
// are matched by record type and field ID.
//
// These three rows are themselves described by the bootstrap dictionary, so
// a file's dictionary is read like any other segment.

// Record flags.
inline constexpr uint16_t kSfRecPlain = 1;      // holds no pointers
inline constexpr uint16_t kSfRecStrings = 2;    // holds strings
inline constexpr uint16_t kSfRecResolved = 4;
inline constexpr uint16_t kSfRecNoClear = 16;   // allocations are not cleared
inline constexpr uint16_t kSfRecEnum = 64;
// Dictionary flags.
inline constexpr uint16_t kSfDictSorted = 1;
inline constexpr uint16_t kSfDictResolved = 2;
// Field flags.
inline constexpr uint16_t kSfFieldNoRelated = 2;  // do not set the related count fields

// Built-in types.
enum SfType : uint16_t {
    kSfSByte = 1, kSfUByte = 2, kSfSShort = 3, kSfUShort = 4, kSfSLong = 5, kSfULong = 6,
    kSfSLong8 = 7, kSfULong8 = 8, kSfFloat = 9, kSfDouble = 10, kSfString = 15, kSfStringData = 16,
    kSfPointer = 17, kSfSharedPointer = 18, kSfOffset = 19, kSfSharedOffset = 20, kSfEnum = 21,
};
inline constexpr uint16_t kSfFirstUserType = 22;

struct SfField {
    uint16_t type = 0;
    uint16_t id = 0;
    uint32_t count = 0;
    int32_t offset = 0;
    char* name = nullptr;
    void* defaultValue = nullptr;  // count elements, or null for zero
    uint32_t size = 0;             // of one element; set when resolved
    uint16_t flags = 0;
    uint16_t pointerType = 0;
    uint16_t allocUsedId = 0;
    uint16_t allocAvailId = 0;
    uint32_t allocCount = 0;
};

struct SfRecord {
    uint16_t type = 0;
    uint16_t flags = 0;
    uint16_t version = 0;
    uint16_t nfields = 0;
    SfField* fields = nullptr;
    uint32_t size = 0;
    char* name = nullptr;
};

struct SfDictionary {
    uint16_t type = 0;
    uint16_t flags = 0;
    uint16_t version = 0;
    uint16_t nrecs = 0;
    SfRecord* records = nullptr;
    char* name = nullptr;
    // Not a stored field: true for the program's own dictionaries, whose
    // string and pointer slots are pointer-sized.
    bool programLayout = false;
};

// Type numbers of the bootstrap records.
inline constexpr uint16_t kSfFieldRecordType = 100;
inline constexpr uint16_t kSfRecordRecordType = 101;
inline constexpr uint16_t kSfDictionaryRecordType = 102;

// The bootstrap dictionary (type 0, version 1000) in program layout, and the
// same rows as a file lays them out (Field 36, Record 20, Dictionary 16
// bytes). Both are resolved.
SfDictionary* sf_bootstrap_dictionary();
SfDictionary* sf_bootstrap_file_dictionary();

// The built-in row of a type below 22 in the given layout, or null.
const SfRecord* sf_builtin_record(uint16_t type, bool programLayout);

// Sorts (records by type, fields by offset) and resolves a dictionary once.
// Returns 0, or 22 when the dictionary is unusable: a record type that
// contains itself or nests too deeply, a user record of size 0, a field that
// reaches beyond its record, or rows whose arrays are missing.
int sf_resolve_dictionary(SfDictionary* dictionary);
// The row of a type: the built-in table below 22, else a binary search in
// the sorted records; null when absent.
const SfRecord* sf_find_record(const SfDictionary* dictionary, uint16_t type);
// The first field with that ID, or null.
const SfField* sf_find_field(const SfRecord* record, uint16_t id);
// Stores value into the integer field of that ID of the record data.
void sf_set_related(uint16_t fieldId, const SfRecord* record, uint64_t value, uint8_t* data);
// True when records of this row need their pointers or strings fixed up.
inline bool sf_needs_fixup(const SfRecord* record)
{
    return !(record->flags & kSfRecPlain) || (record->flags & kSfRecStrings);
}

// Builds a program-layout dictionary from static tables (for the library's
// built-in dictionaries). The rows live as long as the program.
struct SfFieldSpec {
    uint16_t id;
    const char* name;
    uint16_t type;
    uint32_t count;
    std::size_t offset;
    uint16_t pointerType = 0;
    uint16_t allocUsedId = 0;
    uint16_t allocAvailId = 0;
    const void* defaultValue = nullptr;
    uint32_t declaredSize = 0;  // element size of enumerations and "default"
};
struct SfRecordSpec {
    uint16_t type;
    const char* name;
    uint16_t flags;
    uint16_t version;
    std::size_t size;
    const SfFieldSpec* fields;
    std::size_t nfields;
};
SfDictionary* sf_make_dictionary(uint16_t type, uint16_t version, const char* name, const SfRecordSpec* records,
                                 std::size_t nrecs, bool programLayout);
