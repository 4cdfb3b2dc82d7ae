/*
 * Turns rows that describe record types into dictionaries that can be searched by type and whose
 * field sizes are known. Building copies static specs into storage shared by the whole process;
 * resolving then sorts the rows and works out sizes and flags, visiting nested record types first.
 * Lookup of a user type is a binary search, so the records must be sorted before it is used. Types
 * below 22 bypass the dictionary and come from two constant tables, one per layout. The bootstrap
 * dictionaries, which describe the rows themselves, are built the same way on first use.
 */
#include "scanfile/SfDictionary.h"

#include "scanfile/SfBytes.h"
#include "scanfile/SfErrors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Transient mark of a record being resolved (cycle detection).
constexpr uint16_t kInProgress = 0x8000;
// Record types nest at most this deep; deeper (or cyclic) dictionaries are
// refused rather than followed on the stack.
constexpr int kMaxNesting = 32;

// The position of a row in kBuiltins is its type number, so rows must not be reordered or left
// out.
struct BuiltinSpec {
    const char* name;
    uint32_t fileSize;
    uint16_t flags;
};

// Sizes in the file layout; string and pointer types are pointer-sized in the
// program layout.
constexpr std::array<BuiltinSpec, 22> kBuiltins = {{
    {"", 0, 0},
    {"signed byte", 1, kSfRecPlain},       {"unsigned byte", 1, kSfRecPlain},
    {"signed short", 2, kSfRecPlain},      {"unsigned short", 2, kSfRecPlain},
    {"signed long", 4, kSfRecPlain},       {"unsigned long", 4, kSfRecPlain},
    {"signed long_8", 8, kSfRecPlain},     {"unsigned long_8", 8, kSfRecPlain},
    {"float", 4, kSfRecPlain},             {"double", 8, kSfRecPlain},
    {"16 byte real", 16, kSfRecPlain},     {"complex", 8, kSfRecPlain},
    {"complex double", 16, kSfRecPlain},   {"32 byte complex", 32, kSfRecPlain},
    {"string", 4, kSfRecPlain | kSfRecStrings}, {"string data", 1, kSfRecPlain},
    {"pointer", 4, 0},                     {"shared pointer", 4, 0},
    {"offset", 4, 0},                      {"shared offset", 4, 0},
    {"enum", 0, kSfRecEnum},
}};

// String data (16) lies between string (15) and the pointer types (17 to 20) but is a single byte
// in both layouts, so it is excluded.
bool IsPointerType(uint16_t t)
{
    return t == kSfString || (t >= kSfPointer && t <= kSfSharedOffset);
}

// The built-in rows of one layout: every row has version 1 and one field of
// its own type (string data has the field of a signed byte).
struct BuiltinTable {
    // Each record row points at its field inside this same object. The table must therefore be
    // filled in place; a copy would still point into the original.
    explicit BuiltinTable(bool program)
    {
        for (uint16_t t = 0; t < kBuiltins.size(); ++t) {
            // With 8-byte pointers, type 17 gets size 8 in the program table and 4 in the file
            // table.
            const uint32_t size = program && IsPointerType(t) ? static_cast<uint32_t>(sizeof(void*)) : kBuiltins[t].fileSize;
            fields[t].type = t == kSfStringData ? uint16_t{kSfSByte} : t;
            fields[t].id = 1;
            fields[t].count = 1;
            fields[t].size = size;
            // The names are string literals behind a cast, so nothing may write through them.
            fields[t].name = const_cast<char*>(kBuiltins[t].name);
            records[t].type = t;
            // Marked resolved from the start, because these rows never pass through ResolveRecord.
            records[t].flags = static_cast<uint16_t>(kBuiltins[t].flags | kSfRecResolved);
            records[t].version = 1;
            // Row 0 only keeps the table indexable by type number: it has no field and size 0.
            records[t].nfields = t == 0 ? 0 : 1;
            records[t].fields = t == 0 ? nullptr : &fields[t];
            records[t].size = size;
            records[t].name = const_cast<char*>(kBuiltins[t].name);
        }
        if (program)
            fields[kSfString].pointerType = kSfStringData;
    }
    std::array<SfField, 22> fields{};
    std::array<SfRecord, 22> records{};
};

// Function-local statics, so the tables are ready even when another static initializer asks for
// them first.
const BuiltinTable& Builtins(bool program)
{
    static const BuiltinTable file(false);
    static const BuiltinTable prog(true);
    return program ? prog : file;
}

// Pass user types only: their rows belong to d, while a type below 22 would yield a row of the
// constant table that all dictionaries share.
SfRecord* FindMutable(SfDictionary* d, uint16_t type)
{
    return const_cast<SfRecord*>(sf_find_record(d, type));
}

// Resolves the contained records before their container, so that their sizes and flags are final
// when read. After a failure the in-progress mark can remain on the records being walked, so
// sf_resolve_dictionary clears the marks before each run.
int ResolveRecord(SfDictionary* d, SfRecord* r, int depth)
{
    // A record contained in several others is worked out only once.
    if (r->flags & kSfRecResolved)
        return 0;
    // Meeting a marked record again means that it contains itself, directly or through others. The
    // outermost record has depth 0, so depth 32 is still accepted and 33 is refused.
    if ((r->flags & kInProgress) || depth > kMaxNesting)
        return kSfBadDictionary;
    if ((r->nfields && !r->fields) || r->size == 0)
        return kSfBadDictionary;
    r->flags |= kInProgress;
    bool plain = true;
    bool strings = false;
    for (uint16_t i = 0; i < r->nfields; ++i) {
        SfField& f = r->fields[i];
        if (f.type >= kSfFirstUserType) {
            SfRecord* sub = FindMutable(d, f.type);
            if (!sub) {
                // A missing type is logged and does not end the run: the field keeps its declared
                // size, which the range check below uses, and leaves the flags as they are.
                sfu_debug_printf("Record type %1d is missing.\n", f.type);
            } else {
                if (const int rc = ResolveRecord(d, sub, depth + 1); rc != 0)
                    return rc;
                f.size = sub->size;
                plain = plain && (sub->flags & kSfRecPlain);
                strings = strings || (sub->flags & kSfRecStrings);
            }
        } else {
            // The built-in enum row has size 0, so the field is first turned into an unsigned
            // integer of its declared size: 1 gives an unsigned byte, 2 an unsigned short,
            // anything else a 4-byte unsigned long.
            if (f.type == kSfEnum)
                f.type = f.size == 1 ? kSfUByte : f.size == 2 ? kSfUShort : kSfULong;
            const SfRecord& b = Builtins(d->programLayout).records[f.type];
            f.size = b.size;
            plain = plain && (b.flags & kSfRecPlain);
            strings = strings || (b.flags & kSfRecStrings);
        }
        // Computed in 64 bits, because 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits
        // and pass the check.
        const uint64_t end = static_cast<uint64_t>(static_cast<uint32_t>(f.offset)) +
                             static_cast<uint64_t>(f.count) * f.size;
        // The end may equal the record size: a 4-byte field at offset 32 just fits a record of 36
        // bytes.
        if (f.offset < 0 || end > r->size)
            return kSfBadDictionary;
    }
    // The plain bit is recomputed from the fields, while a strings bit already set is kept. A
    // record of a short and a string ends up both plain and with strings; one pointer field is
    // enough to clear plain.
    r->flags = static_cast<uint16_t>((r->flags & ~(kInProgress | kSfRecPlain)) | (plain ? kSfRecPlain : 0) |
                                     (strings ? kSfRecStrings : 0) | kSfRecResolved);
    return 0;
}

// Keeps the rows of dictionaries built from static tables.
struct DictionaryStore {
    std::mutex mutex;
    // Deques, because appending to them leaves existing elements where they are. Dictionaries
    // already handed out, and their pointers to rows, stay valid as more are built.
    std::deque<std::vector<SfField>> fields;
    std::deque<std::vector<SfRecord>> records;
    std::deque<SfDictionary> dictionaries;
};

DictionaryStore& Store()
{
    static DictionaryStore store;
    return store;
}


// Offsets follow the compiler's layout of SfField, so a member can move without an edit here, but
// its ID must stay the same to match the file rows.
const SfFieldSpec kFieldRowProgram[] = {
    {1, "type", kSfUShort, 1, offsetof(SfField, type)},
    {2, "ID", kSfUShort, 1, offsetof(SfField, id)},
    {3, "count", kSfULong, 1, offsetof(SfField, count)},
    {4, "offset", kSfSLong, 1, offsetof(SfField, offset)},
    {5, "name", kSfString, 1, offsetof(SfField, name)},
    {6, "default", kSfPointer, 1, offsetof(SfField, defaultValue), 0, 0, 0, nullptr, 1},
    {7, "size", kSfULong, 1, offsetof(SfField, size)},
    {8, "flags", kSfUShort, 1, offsetof(SfField, flags)},
    {9, "pointer type", kSfUShort, 1, offsetof(SfField, pointerType)},
    {10, "alloc used ID", kSfUShort, 1, offsetof(SfField, allocUsedId)},
    {11, "alloc avail ID", kSfUShort, 1, offsetof(SfField, allocAvailId)},
    {12, "alloc count", kSfULong, 1, offsetof(SfField, allocCount)},
};
// In the "fields" row, 100 is the type pointed at and 4 is the ID of "number of fields", the count
// that belongs to the pointer.
const SfFieldSpec kRecordRowProgram[] = {
    {1, "type", kSfUShort, 1, offsetof(SfRecord, type)},
    {2, "flags", kSfUShort, 1, offsetof(SfRecord, flags)},
    {3, "version", kSfUShort, 1, offsetof(SfRecord, version)},
    {4, "number of fields", kSfUShort, 1, offsetof(SfRecord, nfields)},
    {5, "fields", kSfPointer, 1, offsetof(SfRecord, fields), kSfFieldRecordType, 4},
    {6, "size", kSfULong, 1, offsetof(SfRecord, size)},
    {7, "name", kSfString, 1, offsetof(SfRecord, name)},
};
// The programLayout member has no row here, since it is not part of a stored dictionary. The 4 in
// "records" is the ID of "nrecs".
const SfFieldSpec kDictionaryRowProgram[] = {
    {1, "type", kSfUShort, 1, offsetof(SfDictionary, type)},
    {2, "flags", kSfUShort, 1, offsetof(SfDictionary, flags)},
    {3, "version", kSfUShort, 1, offsetof(SfDictionary, version)},
    {4, "nrecs", kSfUShort, 1, offsetof(SfDictionary, nrecs)},
    {5, "records", kSfPointer, 1, offsetof(SfDictionary, records), kSfRecordRecordType, 4},
    {6, "name", kSfString, 1, offsetof(SfDictionary, name)},
};

// Fixed offsets with 4-byte string and pointer slots; the last field starts at 32 and ends at 36,
// the record size given in MakeBootstrap.
const SfFieldSpec kFieldRowFile[] = {
    {1, "type", kSfUShort, 1, 0},        {2, "ID", kSfUShort, 1, 2},
    {3, "count", kSfULong, 1, 4},        {4, "offset", kSfSLong, 1, 8},
    {5, "name", kSfString, 1, 12},       {6, "default", kSfPointer, 1, 16, 0, 0, 0, nullptr, 1},
    {7, "size", kSfULong, 1, 20},        {8, "flags", kSfUShort, 1, 24},
    {9, "pointer type", kSfUShort, 1, 26}, {10, "alloc used ID", kSfUShort, 1, 28},
    {11, "alloc avail ID", kSfUShort, 1, 30}, {12, "alloc count", kSfULong, 1, 32},
};
const SfFieldSpec kRecordRowFile[] = {
    {1, "type", kSfUShort, 1, 0},
    {2, "flags", kSfUShort, 1, 2},
    {3, "version", kSfUShort, 1, 4},
    {4, "number of fields", kSfUShort, 1, 6},
    {5, "fields", kSfPointer, 1, 8, kSfFieldRecordType, 4},
    {6, "size", kSfULong, 1, 12},
    {7, "name", kSfString, 1, 16},
};
const SfFieldSpec kDictionaryRowFile[] = {
    {1, "type", kSfUShort, 1, 0},   {2, "flags", kSfUShort, 1, 2},
    {3, "version", kSfUShort, 1, 4}, {4, "nrecs", kSfUShort, 1, 6},
    {5, "records", kSfPointer, 1, 8, kSfRecordRecordType, 4},
    {6, "name", kSfString, 1, 12},
};

// The row counts 12, 7 and 6 are written out and must follow the tables above. The layout flag has
// to agree with the chosen tables: with 8-byte pointers, the file's "name" slot at 12 would end at
// 20, beyond the 16 bytes of a Dictionary.
SfDictionary* MakeBootstrap(bool program)
{
    // A local array is enough, because sf_make_dictionary copies the specs into its own rows.
    const SfRecordSpec records[] = {
        {kSfFieldRecordType, "Field", 0, 1000, program ? sizeof(SfField) : 36,
         program ? kFieldRowProgram : kFieldRowFile, 12},
        {kSfRecordRecordType, "Record", 0, 1000, program ? sizeof(SfRecord) : 20,
         program ? kRecordRowProgram : kRecordRowFile, 7},
        {kSfDictionaryRecordType, "Dictionary", 0, 1000, program ? sizeof(SfDictionary) : 16,
         program ? kDictionaryRowProgram : kDictionaryRowFile, 6},
    };
    return sf_make_dictionary(0, 1000, "Bootstrap Dictionary", records, 3, program);
}

}  // namespace

const SfRecord* sf_builtin_record(uint16_t type, bool programLayout)
{
    return type < kSfFirstUserType ? &Builtins(programLayout).records[type] : nullptr;
}

// Built on the first call; later calls return the same object, so a change made through the
// pointer reaches all its users.
SfDictionary* sf_bootstrap_dictionary()
{
    static SfDictionary* d = MakeBootstrap(true);
    return d;
}

SfDictionary* sf_bootstrap_file_dictionary()
{
    static SfDictionary* d = MakeBootstrap(false);
    return d;
}

// Sorting comes first because resolving looks up nested types by binary search. The two dictionary
// flags make a repeated call skip finished work. An empty dictionary is valid and needs no record
// array.
int sf_resolve_dictionary(SfDictionary* d)
{
    if (!d)
        return kSfBadDictionary;
    if (d->nrecs && !d->records)
        return kSfBadDictionary;
    if (!(d->flags & kSfDictSorted)) {
        // A stable sort keeps rows of equal type in their given order, so a lookup finds the first
        // of them.
        std::stable_sort(d->records, d->records + d->nrecs,
                         [](const SfRecord& a, const SfRecord& b) { return a.type < b.type; });
        for (uint16_t i = 0; i < d->nrecs; ++i) {
            SfRecord& r = d->records[i];
            if (r.nfields && !r.fields)
                return kSfBadDictionary;
            if (r.fields)
                std::stable_sort(r.fields, r.fields + r.nfields,
                                 [](const SfField& a, const SfField& b) { return a.offset < b.offset; });
        }
        // Set only once every field array is sorted, so that a call that failed midway sorts again
        // next time.
        d->flags |= kSfDictSorted;
    }
    if (!(d->flags & kSfDictResolved)) {
        // Marks left by a failed run, or already present in the rows, would otherwise look like a
        // cycle.
        for (uint16_t i = 0; i < d->nrecs; ++i)
            d->records[i].flags &= static_cast<uint16_t>(~kInProgress);
        for (uint16_t i = 0; i < d->nrecs; ++i) {
            // Built-in type numbers are never looked up in a dictionary.
            if (d->records[i].type < kSfFirstUserType)
                continue;
            if (const int rc = ResolveRecord(d, &d->records[i], 0); rc != 0)
                return rc;
        }
        d->flags |= kSfDictResolved;
    }
    return 0;
}

// Without a dictionary, a built-in type gives the file-layout row, with 4-byte strings and
// pointers.
const SfRecord* sf_find_record(const SfDictionary* d, uint16_t type)
{
    if (type < kSfFirstUserType)
        return sf_builtin_record(type, d ? d->programLayout : false);
    if (!d || !d->records || d->nrecs == 0)
        return nullptr;
    const SfRecord* begin = d->records;
    const SfRecord* end = begin + d->nrecs;
    const SfRecord* it =
        std::lower_bound(begin, end, type, [](const SfRecord& r, uint16_t t) { return r.type < t; });
    // The search stops at the first type not below the wanted one: looking for 101 among 100 and
    // 102 stops at 102, hence the test for equality.
    return it != end && it->type == type ? it : nullptr;
}

// A linear scan, because fields are sorted by offset and not by ID. If an ID occurs twice in a
// sorted record, the lower offset wins.
const SfField* sf_find_field(const SfRecord* record, uint16_t id)
{
    if (!record || !record->fields)
        return nullptr;
    for (uint16_t i = 0; i < record->nfields; ++i)
        if (record->fields[i].id == id)
            return &record->fields[i];
    return nullptr;
}

// Does nothing when the record has no such field or data is null. Signed and unsigned types share
// a case since only the low bits are stored: 0x12345 in an unsigned short becomes 0x2345.
void sf_set_related(uint16_t fieldId, const SfRecord* record, uint64_t value, uint8_t* data)
{
    const SfField* f = sf_find_field(record, fieldId);
    if (!f || !data)
        return;
    uint8_t* at = data + f->offset;
    switch (f->type) {
    case kSfSByte:
    case kSfUByte: *at = static_cast<uint8_t>(value); break;
    case kSfSShort:
    case kSfUShort: sfbytes::StoreNative<uint16_t>(at, static_cast<uint16_t>(value)); break;
    case kSfSLong:
    case kSfULong: sfbytes::StoreNative<uint32_t>(at, static_cast<uint32_t>(value)); break;
    case kSfSLong8:
    case kSfULong8: sfbytes::StoreNative<uint64_t>(at, value & 0xFFFFFFFFu); break;
    default: sfu_debug_printf("sf_set_related() for non integral type.\n"); break;
    }
}

// Rows are copied, but names and default values are kept as pointers into the specs, so those must
// live as long as the dictionary. The lock is held until resolving is done, which does not take it
// again.
SfDictionary* sf_make_dictionary(uint16_t type, uint16_t version, const char* name, const SfRecordSpec* specs,
                                 std::size_t nrecs, bool programLayout)
{
    DictionaryStore& s = Store();
    std::lock_guard lock(s.mutex);
    // Created at full length and never resized, so the address from data() stays good.
    std::vector<SfRecord>& records = s.records.emplace_back(nrecs);
    for (std::size_t i = 0; i < nrecs; ++i) {
        const SfRecordSpec& rs = specs[i];
        std::vector<SfField>& fields = s.fields.emplace_back(rs.nfields);
        for (std::size_t k = 0; k < rs.nfields; ++k) {
            const SfFieldSpec& fs = rs.fields[k];
            SfField& f = fields[k];
            f.type = fs.type;
            f.id = fs.id;
            f.count = fs.count;
            f.offset = static_cast<int32_t>(fs.offset);
            f.name = const_cast<char*>(fs.name);
            f.defaultValue = const_cast<void*>(fs.defaultValue);
            // Decides the integer type of an enum when resolving; for other built-in types it is
            // replaced by the table's size.
            f.size = fs.declaredSize;
            f.pointerType = fs.pointerType;
            f.allocUsedId = fs.allocUsedId;
            f.allocAvailId = fs.allocAvailId;
        }
        records[i].type = rs.type;
        records[i].flags = rs.flags;
        records[i].version = rs.version;
        records[i].nfields = static_cast<uint16_t>(rs.nfields);
        records[i].fields = fields.data();
        records[i].size = static_cast<uint32_t>(rs.size);
        records[i].name = const_cast<char*>(rs.name);
    }
    SfDictionary& d = s.dictionaries.emplace_back();
    d.type = type;
    d.version = version;
    d.nrecs = static_cast<uint16_t>(nrecs);
    d.records = records.data();
    d.name = const_cast<char*>(name);
    // Must be set before resolving, which takes the size of strings and pointers from it.
    d.programLayout = programLayout;
    sf_resolve_dictionary(&d);
    return &d;
}
