/*
 * Reads a segment of records that describe themselves and rebuilds them in memory in the program's
 * own layout. The type directory comes first, because its counts bound the address tables and give
 * the allocator its totals. Records are then converted field by field, while each one's old
 * address is noted beside its new one. Pointers are translated last, since a record may point at
 * one that comes later in the segment. Input passes through a reader limited to the segment's
 * length. A file's own dictionary is loaded by the same path, described by the bootstrap
 * dictionary and placed in a moveable heap, and later reads then use it to interpret the file.
 */
#include "scanfile/SfSegment.h"

#include "scanfile/CMVException.h"
#include "scanfile/CMVSFile.h"
#include "scanfile/SfBytes.h"
#include "scanfile/SfErrors.h"
#include "scanfile/SfuMemory.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

namespace {

// One read never allocates more than this for a single record run; a file
// dictionary that maps tiny file records onto large program records could
// otherwise ask for far more than the file holds.
constexpr uint64_t kMaxRunBytes = uint64_t{1} << 30;

// Numbers the dictionary heaps within the process, so their auxiliary names run "#1", "#2" and so
// on. It is atomic, so loads on different threads get different numbers.
std::atomic<int> gDictionaryCounter{0};

// Program field and record for each file record and field, by type and ID.
struct FieldMap {
    struct Entry {
        const SfRecord* program = nullptr;
        std::vector<const SfField*> fields;  // per file field, in order
    };
    // Keyed by the address of the file record, so the file dictionary must stay where it is for as
    // long as the map is in use.
    std::unordered_map<const SfRecord*, Entry> entries;

    // Builds the entry on first use and returns the stored one afterwards. ReadElements holds the
    // returned reference while nested records add further entries; that works because an
    // unordered_map keeps references to its elements valid when it grows.
    const Entry& For(const SfRecord* fileRecord, const SfDictionary* program)
    {
        auto [it, added] = entries.try_emplace(fileRecord);
        if (added) {
            it->second.program = sf_find_record(program, fileRecord->type);
            // One slot is stored per file field, null included, so that index i in this list
            // matches fields[i] of the file record.
            for (uint16_t i = 0; i < fileRecord->nfields; ++i)
                it->second.fields.push_back(sf_find_field(it->second.program, fileRecord->fields[i].id));
        }
        return it->second;
    }
};

int64_t RoundToInt(float f)
{
    if (!std::isfinite(f))
        return 0;
    const double r = std::nearbyint(static_cast<double>(f));
    return static_cast<int64_t>(std::clamp(r, -9.2e18, 9.2e18));
}

// Converts one element of built-in type `src` (bytes at in, file byte
// order) into the program's type `dst` at out. Returns false when the pair
// is not supported (nothing stored); *message names the diagnostic.
bool ConvertElement(uint16_t dst, uint16_t src, const uint8_t* in, std::size_t srcSize, uint8_t* out, int order,
                    const char** message)
{
    const std::span<const uint8_t> b(in, srcSize);
    auto u16 = [&] { return sfbytes::U16(b, 0, order); };
    auto u32 = [&] { return sfbytes::U32(b, 0, order); };
    auto f32 = [&] { return std::bit_cast<float>(u32()); };
    auto put16 = [&](uint64_t v) { sfbytes::StoreNative<uint16_t>(out, static_cast<uint16_t>(v)); };
    auto put32 = [&](uint64_t v) { sfbytes::StoreNative<uint32_t>(out, static_cast<uint32_t>(v)); };
    auto put64 = [&](uint64_t v) { sfbytes::StoreNative<uint64_t>(out, v); };
    // Type and element size must both fit, because the size comes from the file's dictionary and
    // need not be the usual one for the type. Without the size test the lambdas could read beyond
    // the element.
    const bool s16 = srcSize == 2 && (src == kSfSShort || src == kSfUShort);
    const bool s32 = srcSize == 4 && (src == kSfSLong || src == kSfULong);
    const bool s64 = srcSize == 8 && (src == kSfSLong8 || src == kSfULong8);
    const bool sFloat = srcSize == 4 && src == kSfFloat;
    switch (dst) {
    case kSfSByte:
    case kSfUByte:
    case kSfStringData:
        // Byte targets take the first stored byte of the element, whatever its source type; only
        // an empty element is refused.
        if (srcSize == 0)
            return false;
        *out = in[0];
        return true;
    case kSfSShort:
    case kSfUShort:
        // Signed and unsigned targets share this code because the low 16 bits are the same for
        // both. A 32-bit source is cut, not clamped: 0x00012345 is stored as 0x2345.
        if (s16) put16(u16());
        else if (s32) put16(u32());
        else if (sFloat) put16(static_cast<uint64_t>(RoundToInt(f32())));
        else { *message = "Unsupported conversion in sfx_short().\n"; return false; }
        return true;
    case kSfSLong:
        // Sign extension depends on the source type: the bytes 0xFFFF become -1 from a signed
        // short, but 65535 from an unsigned one on the next branch.
        if (s16 && src == kSfSShort) put32(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(u16()))));
        else if (s16) put32(u16());
        else if (s32) put32(u32());
        else { *message = "Unsupported conversion in sfx_ulong().\n"; return false; }
        return true;
    case kSfULong:
        if (srcSize == 1 && src == kSfUByte) put32(in[0]);
        else if (s16) put32(u16());
        else if (s32) put32(u32());
        else if (sFloat) put32(static_cast<uint64_t>(RoundToInt(f32())));
        else { *message = "%s(): Unsupported conversion. from_type %d  from_format %d.\n"; return false; }
        return true;
    case kSfSLong8:
        if (s32 && src == kSfSLong) put64(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(u32()))));
        else if (s32) put64(u32());
        else if (s64) put64(sfbytes::U64(b, 0, order));
        else { *message = "Unsupported conversion in sfx_ulong().\n"; return false; }
        return true;
    case kSfULong8:
        // A source type from kSfSShort to kSfFloat that does not fit is refused without a message;
        // one outside that range also names a diagnostic.
        if (s32) put64(u32());
        else if (s64) put64(sfbytes::U64(b, 0, order));
        else if (src < kSfSShort || src > kSfFloat) { *message = "%s(): Unsupported conversion. from_type %d  from_format %d.\n"; return false; }
        else return false;
        return true;
    case kSfFloat:
        if (s16 && src == kSfSShort) sfbytes::StoreNative<float>(out, static_cast<int16_t>(u16()));
        else if (s16) sfbytes::StoreNative<float>(out, u16());
        else if (sFloat) sfbytes::StoreNative<float>(out, f32());
        else { *message = "Unsupported conversion in sfx_float().\n"; return false; }
        return true;
    case kSfDouble:
        if (srcSize == 8 && src == kSfDouble) sfbytes::StoreNative<double>(out, std::bit_cast<double>(sfbytes::U64(b, 0, order)));
        else { *message = "Unsupported conversion in sfx_double().\n"; return false; }
        return true;
    case kSfString:
    case kSfPointer:
    case kSfSharedPointer:
        // The writer's address, fixed up after the last record.
        if (srcSize == 4 && (src == kSfString || src == kSfPointer || src == kSfSharedPointer)) {
            // The 32-bit address is widened with zeros to the size of a pointer. Translate relies
            // on this when it takes the slot's value back as a 32-bit key.
            sfbytes::StoreNative<uintptr_t>(out, u32());
            return true;
        }
        return false;
    default:
        return false;
    }
}

// One segment read: the two dictionaries, the allocator and the tables.
class SegmentRead {
public:
    SegmentRead(SFSegmentReader& reader, const SfDictionary* program, const SfDictionary* file, SFAllocator allocator,
                void* context)
        : r_(reader), program_(program), file_(file), allocator_(allocator), context_(context)
    {
    }

    int Run(SFRoot* root);

private:
    int ReadDirectory(uint64_t& regionEnd);
    int ReadRecords(uint64_t regionEnd);
    int ReadElements(const SfRecord* fileRec, const SfRecord* progRec, uint8_t* at, uint32_t n, uint64_t start,
                     int depth);
    int ReadBuiltinField(const SfField& ff, const SfField& pf, uint8_t* dst, bool sameRecord, uint64_t position,
                         uint64_t& consumed);
    void FixReferences();
    void Translate(const SfRecord* rec, uint8_t* at, int depth);
    SFTypeCount* Directory(uint16_t type);
    bool Lookup(uint16_t type, uint32_t oldAddress, uint8_t** newAddress, uint32_t* count);

    SFSegmentReader& r_;
    const SfDictionary* program_;
    const SfDictionary* file_;
    SFAllocator allocator_;
    void* context_;
    // Filled and sorted by ReadDirectory and not resized afterwards, so the pointers that
    // Directory returns stay valid during the record and fix-up passes.
    std::vector<SFTypeCount> directory_;
    // Records the directory has no room for (more than it counts, or a type
    // it does not list): nothing points at them, but their own pointers
    // still hold the writer's addresses until FixReferences clears them.
    struct Unlisted {
        uint16_t type;
        uint8_t* memory;
        uint32_t count;
    };
    std::vector<Unlisted> unlisted_;
    // Complete before the first record is read, so an allocator can size one heap for the whole
    // segment on its first call.
    SFSegmentStats stats_;
    FieldMap map_;
    SFRoot root_;
};

// A linear search that returns the first entry of the type, or null. If a type is listed twice,
// recording and lookup therefore both use the same entry.
SFTypeCount* SegmentRead::Directory(uint16_t type)
{
    for (SFTypeCount& t : directory_)
        if (t.type == type)
            return &t;
    return nullptr;
}

int SegmentRead::ReadDirectory(uint64_t& regionEnd)
{
    const int order = r_.ByteOrder();
    uint8_t head[8];
    r_.Seek(0);
    if (r_.Read(head, 8) != 8)
        return kSfEndOfFile;
    const uint32_t d = sfbytes::U32(head, 0, order);
    const uint32_t k = sfbytes::U32(head, 4, order);
    if (k == 0)
        return kSfBadFormat;
    // The sum is formed in 64 bits so that a large offset or count cannot wrap. With a length of
    // 100 and two entries, the directory may start at 72 at the latest (72 + 28 = 100); a start
    // below 8 would overlap the header.
    if (d < 8 || static_cast<uint64_t>(d) + uint64_t{14} * k > r_.Length())
        return kSfEndOfFile;
    regionEnd = d;
    // Each record needs at least a short preamble, which bounds the counts.
    const uint64_t maxRecords = r_.Length() / 8;
    uint64_t records = 0;
    r_.Seek(d);
    directory_.resize(k);
    for (SFTypeCount& t : directory_) {
        uint8_t e[14];
        if (r_.Read(e, 14) != 14)
            return kSfEndOfFile;
        t.type = sfbytes::U16(e, 0, order);
        t.singles = sfbytes::U32(e, 2, order);
        t.multiples = sfbytes::U32(e, 6, order);
        t.count = sfbytes::U32(e, 10, order);
        const SfRecord* fileRec = sf_find_record(file_, t.type);
        if (!fileRec)
            return kSfUnknownRecordType;
        // ReadRecords files string data as singles whatever their length, so both counts are
        // merged into the capacity of that one table.
        if (t.type == kSfStringData) {
            t.singles += t.multiples;
            t.multiples = 0;
        }
        records += uint64_t{t.singles} + t.multiples;
        // Counts that the segment could not hold are refused before the tables are reserved. In a
        // segment of 1000 bytes at most 125 records are accepted, and 100 elements of 12 bytes
        // fail because 1200 exceeds 1000.
        if (records > maxRecords || (fileRec->size && uint64_t{t.count} * fileRec->size > r_.Length()))
            return kSfBadFormat;
        const SfRecord* progRec = sf_find_record(program_, t.type);
        t.noFixup = !progRec || !sf_needs_fixup(progRec);
        // Uses the program's record size, not the file's, since the memory will hold the program's
        // layout.
        if (progRec)
            stats_.totalBytes += uint64_t{progRec->size} * t.count;
        stats_.allocations += uint64_t{t.singles} + t.multiples;
    }
    for (SFTypeCount& t : directory_) {
        t.singleTable.reserve(t.singles);
        t.runTable.reserve(t.multiples);
    }
    // Types with the most records move to the front, which shortens the linear search in
    // Directory; types with equal numbers keep their order in the file. The sums are 64-bit so
    // that they cannot wrap.
    std::stable_sort(directory_.begin(), directory_.end(), [](const SFTypeCount& a, const SFTypeCount& b) {
        return uint64_t{a.singles} + a.multiples > uint64_t{b.singles} + b.multiples;
    });
    return 0;
}

// Converts the elements that both sides have room for and reports through consumed how many file
// bytes they took. With 4 elements in the file and 6 in the program, 4 are converted and the last
// 2 keep the default value or zero.
int SegmentRead::ReadBuiltinField(const SfField& ff, const SfField& pf, uint8_t* dst, bool sameRecord,
                                  uint64_t position, uint64_t& consumed)
{
    const uint32_t n = std::min(ff.count, pf.count);
    // The default goes in before the conversion, so it also stays in place for elements whose
    // conversion is refused. When file and program share the very same record the counts are equal
    // and no filling is done.
    if (!sameRecord) {
        const std::size_t bytes = static_cast<std::size_t>(pf.count) * pf.size;
        if (pf.defaultValue)
            std::memcpy(dst, pf.defaultValue, bytes);
        else
            std::memset(dst, 0, bytes);
    }
    r_.Seek(position);
    const char* message = nullptr;
    uint8_t element[32];
    for (uint32_t e = 0; e < n; ++e) {
        if (ff.size > sizeof element)
            return kSfBadDictionary;
        if (r_.Read(element, ff.size) != ff.size)
            return kSfEndOfFile;
        // A refused element does not stop the read. The message is kept until after the loop, so a
        // long array gives one diagnostic and not one per element.
        ConvertElement(pf.type, ff.type, element, ff.size, dst + static_cast<std::size_t>(e) * pf.size, r_.ByteOrder(),
                       &message);
    }
    if (message)
        sfu_debug_printf(message, kSfLibraryTag, ff.type, r_.ByteOrder());
    consumed = uint64_t{n} * ff.size;
    return 0;
}

// Places n file elements, starting at segment position start, into program memory at `at`. Nested
// records recurse; built-in fields go to ReadBuiltinField. Program fields that the file lacks are
// not visited and keep what ReadRecords left in the memory.
int SegmentRead::ReadElements(const SfRecord* fileRec, const SfRecord* progRec, uint8_t* at, uint32_t n,
                              uint64_t start, int depth)
{
    // Ends the recursion when a dictionary describes a record that contains itself, directly or
    // through others.
    if (depth > 40)
        return kSfBadDictionary;
    const FieldMap::Entry& entry = map_.For(fileRec, program_);
    for (uint32_t e = 0; e < n; ++e) {
        const uint64_t base = start + uint64_t{e} * fileRec->size;
        uint8_t* dst = at + static_cast<std::size_t>(e) * progRec->size;
        uint64_t g = 0;
        for (uint16_t i = 0; i < fileRec->nfields; ++i) {
            const SfField& ff = fileRec->fields[i];
            const auto fo = static_cast<uint64_t>(ff.offset);
            // g is the end of the file bytes used so far in this element, so fields must come in
            // ascending order without overlap. After a field at offset 4 that took 8 bytes, g is
            // 12 and a field at offset 8 is skipped.
            if (fo < g) {
                sfu_debug_printf("Field offset out of order. record #%1d, field #%1d.\n", fileRec->type, ff.id);
                continue;
            }
            // Records of built-in types are matched to the program's first field directly; user
            // types go by the field IDs resolved in the map. A file field without a partner is
            // passed over, which is harmless to the rest because each field is read at its own
            // offset.
            const SfField* pf = fileRec->type < kSfFirstUserType ? &progRec->fields[0] : entry.fields[i];
            if (!pf)
                continue;
            uint64_t consumed = 0;
            if (ff.type >= kSfFirstUserType) {
                const SfRecord* subFile = sf_find_record(file_, ff.type);
                const SfRecord* subProg = sf_find_record(program_, pf->type);
                if (!subFile || !subProg || pf->type != ff.type)
                    continue;
                // The smaller count protects the program's array; surplus file elements are left
                // unread.
                const uint32_t count = std::min(ff.count, pf->count);
                if (const int rc = ReadElements(subFile, subProg, dst + pf->offset, count, base + fo, depth + 1); rc != 0)
                    return rc;
                consumed = uint64_t{count} * subFile->size;
            } else if (pf->type < kSfFirstUserType) {
                if (const int rc = ReadBuiltinField(ff, *pf, dst + pf->offset, fileRec == progRec, base + fo, consumed);
                    rc != 0)
                    return rc;
            }
            g = fo + consumed;
        }
    }
    return 0;
}

// Walks the records from byte 8 and succeeds only on a preamble without data. Reaching the
// directory before that preamble counts as an unexpected end of file.
int SegmentRead::ReadRecords(uint64_t regionEnd)
{
    const int order = r_.ByteOrder();
    r_.Seek(8);
    for (;;) {
        uint8_t pre[10];
        if (r_.Tell() + 8 > regionEnd || r_.Read(pre, 2) != 2)
            return kSfEndOfFile;
        const uint16_t rawType = sfbytes::U16(pre, 0, order);
        // The top bit selects the form and is not part of the type: 0x8010 is a ten-byte preamble
        // for type 0x10.
        const bool longForm = (rawType & 0x8000) != 0;
        const uint16_t type = rawType & 0x7FFF;
        const std::size_t preSize = longForm ? 10 : 8;
        if (r_.Tell() - 2 + preSize > regionEnd || r_.Read(pre + 2, preSize - 2) != preSize - 2)
            return kSfEndOfFile;
        const uint64_t length = longForm ? sfbytes::U32(pre, 2, order) : sfbytes::U16(pre, 2, order);
        const uint32_t oldAddress = sfbytes::U32(pre, longForm ? 6 : 4, order);
        if (length < preSize)
            return kSfUnrecognized;
        // The end mark is recognised before the type is looked up, so its type may be unknown to
        // the dictionaries.
        if (length == preSize)
            return 0;
        const uint64_t start = r_.Tell();
        const uint64_t dataLength = length - preSize;
        // The checks on the preamble keep start at or below regionEnd, so this subtraction cannot
        // wrap.
        if (dataLength > regionEnd - start)
            return kSfEndOfFile;
        const SfRecord* fileRec = sf_find_record(file_, type);
        if (!fileRec) {
            sfu_debug_printf("\nUnknown record type %1d.\n", type);
            return kSfUnknownRecordType;
        }
        if (fileRec->size == 0)
            return kSfBadDictionary;
        // Rounding up and multiplying back exposes a partial element. With 12-byte elements, 24
        // bytes give 2 and pass, while 30 bytes give 3, and 36 differs from 30.
        const uint64_t n = (dataLength + fileRec->size - 1) / fileRec->size;
        if (n * fileRec->size != dataLength) {
            sfu_debug_printf("Bad record size:  size = %1d, type = %1d.\n", static_cast<int>(dataLength), type);
            return kSfUnrecognized;
        }
        const SfRecord* progRec = type >= kSfFirstUserType ? map_.For(fileRec, program_).program
                                                           : sf_find_record(program_, type);
        // A type that the program does not know is skipped by the seek at the end of the loop. It
        // gets no table entry, so pointers to it become null later.
        if (progRec && progRec->size > 0) {
            // String data get one more byte, so that every string ends.
            const uint64_t bytes = uint64_t{progRec->size} * n + (type == kSfStringData ? 1 : 0);
            if (bytes > kMaxRunBytes)
                return kSfAllocRefused;
            auto* memory = static_cast<uint8_t*>(allocator_(static_cast<std::size_t>(bytes), type, stats_, context_));
            if (!memory)
                return kSfAllocRefused;
            if (!(progRec->flags & kSfRecNoClear))
                std::memset(memory, 0, static_cast<std::size_t>(bytes));
            // The memory is registered before its elements are read, so that FixReferences also
            // reaches a record whose reading fails halfway.
            bool listed = false;
            if (SFTypeCount* t = Directory(type)) {
                if (n == 1 || type == kSfStringData) {
                    // The table stops at the capacity announced by the directory; further records
                    // go to unlisted_.
                    if (t->singleTable.size() < t->singles) {
                        t->singleTable.push_back({oldAddress, memory});
                        listed = true;
                    }
                } else if (t->runTable.size() < t->multiples) {
                    t->runTable.push_back({oldAddress, memory, static_cast<uint32_t>(n)});
                    listed = true;
                }
            }
            if (!listed)
                unlisted_.push_back({type, memory, type == kSfStringData ? 1u : static_cast<uint32_t>(n)});
            if (const int rc = ReadElements(fileRec, progRec, memory, static_cast<uint32_t>(n), start, 0); rc != 0)
                return rc;
            // The root is the first record of a type the program knows, and it is set only once
            // that record has been read completely.
            if (!root_.address)
                root_ = {memory, static_cast<uint32_t>(n), type};
        }
        // An absolute seek is needed because the field reads jump about and may leave bytes of the
        // record unread.
        r_.Seek(start + dataLength);
    }
}

// Needs both tables sorted by old address, which FixReferences does first. Only the start of a
// record matches: for a run written at 0x1000 with 16-byte elements, a pointer to 0x1010 finds
// nothing. The address must also be filed under the type the pointer declares. Singles are
// searched before runs.
bool SegmentRead::Lookup(uint16_t type, uint32_t oldAddress, uint8_t** newAddress, uint32_t* count)
{
    SFTypeCount* t = Directory(type);
    if (!t)
        return false;
    const auto s = std::lower_bound(t->singleTable.begin(), t->singleTable.end(), oldAddress,
                                    [](const SFTypeCount::Single& a, uint32_t v) { return a.oldAddress < v; });
    if (s != t->singleTable.end() && s->oldAddress == oldAddress) {
        *newAddress = s->newAddress;
        *count = 1;
        return true;
    }
    const auto m = std::lower_bound(t->runTable.begin(), t->runTable.end(), oldAddress,
                                    [](const SFTypeCount::Run& a, uint32_t v) { return a.oldAddress < v; });
    if (m != t->runTable.end() && m->oldAddress == oldAddress) {
        *newAddress = m->newAddress;
        *count = m->count;
        return true;
    }
    return false;
}

// Works on memory in the program's layout, hence the program dictionary. Each slot must be
// translated just once, since a second pass would look up the new address as though it were an old
// one.
void SegmentRead::Translate(const SfRecord* rec, uint8_t* at, int depth)
{
    if (depth > 40)
        return;
    for (uint16_t i = 0; i < rec->nfields; ++i) {
        const SfField& f = rec->fields[i];
        if (f.type >= kSfFirstUserType) {
            const SfRecord* sub = sf_find_record(program_, f.type);
            if (sub && sf_needs_fixup(sub))
                for (uint32_t e = 0; e < f.count; ++e)
                    Translate(sub, at + f.offset + static_cast<std::size_t>(e) * f.size, depth + 1);
            continue;
        }
        if (f.type != kSfString && f.type != kSfPointer && f.type != kSfSharedPointer)
            continue;
        // A string field always refers to string data; the other pointer kinds name their target
        // type in the field.
        const uint16_t pointed = f.type == kSfString ? uint16_t{kSfStringData} : f.pointerType;
        for (uint32_t e = 0; e < f.count; ++e) {
            uint8_t* slot = at + f.offset + static_cast<std::size_t>(e) * f.size;
            const auto stored = sfbytes::LoadNative<uintptr_t>(slot);
            if (stored == 0)
                continue;
            uint8_t* target = nullptr;
            uint32_t n = 0;
            // A value wider than 32 bits cannot be an old address, and narrowing it could hit some
            // other record by chance. It is cleared, as is an address that is not in the tables,
            // so no address from the writer is left in the slot.
            if (stored > std::numeric_limits<uint32_t>::max() ||
                !Lookup(pointed, static_cast<uint32_t>(stored), &target, &n)) {
                target = nullptr;
                n = 0;
            }
            sfbytes::StoreNative<uintptr_t>(slot, reinterpret_cast<uintptr_t>(target));
            // Both related IDs receive the number of elements found at the target. A pointer that
            // was cleared passes 0, so that the count goes with the null; a pointer that was null
            // from the start does not get here.
            if (!(f.flags & kSfFieldNoRelated)) {
                if (f.allocUsedId)
                    sf_set_related(f.allocUsedId, rec, n, at);
                if (f.allocAvailId)
                    sf_set_related(f.allocAvailId, rec, n, at);
            }
        }
    }
}

// Sorts all tables before translating anything, because a record of one type may point into the
// table of any other. The two loops over the directory must therefore stay separate.
void SegmentRead::FixReferences()
{
    for (SFTypeCount& t : directory_) {
        std::sort(t.singleTable.begin(), t.singleTable.end(),
                  [](const auto& a, const auto& b) { return a.oldAddress < b.oldAddress; });
        std::sort(t.runTable.begin(), t.runTable.end(),
                  [](const auto& a, const auto& b) { return a.oldAddress < b.oldAddress; });
    }
    for (SFTypeCount& t : directory_) {
        if (t.noFixup && t.type != kSfString)
            continue;
        const SfRecord* rec = sf_find_record(program_, t.type);
        if (!rec)
            continue;
        for (const auto& s : t.singleTable)
            Translate(rec, s.newAddress, 0);
        for (const auto& m : t.runTable)
            for (uint32_t e = 0; e < m.count; ++e)
                Translate(rec, m.newAddress + static_cast<std::size_t>(e) * rec->size, 0);
    }
    for (const Unlisted& u : unlisted_) {
        const SfRecord* rec = sf_find_record(program_, u.type);
        if (!rec || !sf_needs_fixup(rec))
            continue;
        for (uint32_t e = 0; e < u.count; ++e)
            Translate(rec, u.memory + static_cast<std::size_t>(e) * rec->size, 0);
    }
}

int SegmentRead::Run(SFRoot* root)
{
    uint64_t regionEnd = 0;
    int rc = ReadDirectory(regionEnd);
    if (rc == 0)
        rc = ReadRecords(regionEnd);
    // Runs after a failed read too, so that the records already handed out by the allocator do not
    // keep the writer's addresses. The root is passed back in that case as well.
    FixReferences();
    if (root)
        *root = root_;
    return rc;
}

// The dictionary heap moved: shift every pointer inside the dictionary.
void RelocateDictionary(void* context, uint8_t* newData, uint8_t* oldData)
{
    auto* holder = static_cast<SfDictionaryHolder*>(context);
    const std::ptrdiff_t delta = newData - oldData;
    // Keeps null as null and moves other pointers by the distance between the two heaps: from
    // 0x1000 to 0x5000, a pointer 0x1200 becomes 0x5200.
    auto shift = [delta](auto*& p) {
        if (p)
            p = reinterpret_cast<std::remove_reference_t<decltype(p)>>(reinterpret_cast<uint8_t*>(p) + delta);
    };
    // The order matters: each pointer is shifted before it is followed, as the structures now live
    // at the new place. The root is null while the dictionary is still being read.
    shift(holder->root);
    SfDictionary* d = holder->root;
    if (!d)
        return;
    shift(d->records);
    shift(d->name);
    for (uint16_t i = 0; d->records && i < d->nrecs; ++i) {
        SfRecord& r = d->records[i];
        shift(r.fields);
        shift(r.name);
        for (uint16_t k = 0; r.fields && k < r.nfields; ++k) {
            shift(r.fields[k].name);
            shift(r.fields[k].defaultValue);
        }
    }
}

// Creates the heap on the first call and serves all records from it, so the memory belongs to the
// holder and goes when the holder is destroyed.
void* DictionaryAllocator(std::size_t bytes, uint16_t, const SFSegmentStats& stats, void* context)
{
    auto* holder = static_cast<SfDictionaryHolder*>(context);
    if (!holder->heap.handle) {
        // Room for the whole segment plus 32 bytes per allocation: 5000 bytes in 40 records with a
        // first request of 200 give 5000 + 1280 + 200 + 1024 = 7504.
        const uint64_t size = stats.totalBytes + 32 * stats.allocations + bytes + 1024;
        if (size > (uint64_t{1} << 30))
            return nullptr;
        char aux[32];
        std::snprintf(aux, sizeof aux, "#%1d", ++gDictionaryCounter);
        if (mm_setup(&holder->heap, "Dictionary", aux, static_cast<std::size_t>(size), RelocateDictionary, holder) != 0)
            return nullptr;
        // During the read the address tables hold raw pointers into this heap and the holder has
        // no root yet, so RelocateDictionary could not repair a move. Keep this together with the
        // full size reckoned above.
        holder->heap.flags &= static_cast<uint16_t>(~kMMGrowable);
    }
    return mm_alloc(&holder->heap, nullptr, bytes, "Dictionary");
}

}  // namespace

SFSegmentReader::SFSegmentReader(std::FILE* stream, uint64_t offset, uint64_t length, int byteOrder)
    : stream_(stream), offset_(offset), length_(length), byteOrder_(byteOrder), buffer_(2 * kWindow)
{
}

SFSegmentReader::SFSegmentReader(std::span<const uint8_t> image, int byteOrder)
    : image_(image), length_(image.size()), byteOrder_(byteOrder)
{
}

bool SFSegmentReader::Fill()
{
    if (!stream_)
        return false;
    // When the buffer is used up, its second window slides to the front, so that short seeks
    // backwards still find their bytes. With 16384 bytes filled and the cursor at 16384, both drop
    // to 8192 while base_ rises by 8192; Tell gives the same position as before.
    if (filled_ == buffer_.size() && cursor_ >= kWindow) {
        std::memmove(buffer_.data(), buffer_.data() + kWindow, kWindow);
        base_ += kWindow;
        filled_ -= kWindow;
        cursor_ -= kWindow;
    }
    const uint64_t left = length_ - std::min(length_, base_ + filled_);
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(left, buffer_.size() - filled_));
    if (want == 0)
        return false;
    // The stream is positioned before each read, so other reads on the same stream in between do
    // no harm.
    if (::fseeko(stream_, static_cast<off_t>(offset_ + base_ + filled_), SEEK_SET) != 0) {
        error_ = errno;
        return false;
    }
    const std::size_t got = std::fread(buffer_.data() + filled_, 1, want, stream_);
    // A short read alone is no error; only the stream's error flag records one. EIO stands in when
    // errno is 0, as a LastError of 0 means that nothing failed.
    if (got < want && std::ferror(stream_))
        error_ = errno ? errno : EIO;
    filled_ += got;
    return got > 0;
}

std::size_t SFSegmentReader::Read(uint8_t* destination, std::size_t count)
{
    if (!stream_) {
        const uint64_t at = base_ + cursor_;
        const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(count, at < length_ ? length_ - at : 0));
        if (n)
            std::memcpy(destination, image_.data() + at, n);
        cursor_ += n;
        end_ = n < count;
        return n;
    }
    std::size_t done = 0;
    while (done < count) {
        if (cursor_ >= filled_ && !Fill()) {
            end_ = true;
            break;
        }
        const std::size_t n = std::min(count - done, filled_ - cursor_);
        std::memcpy(destination + done, buffer_.data() + cursor_, n);
        cursor_ += n;
        done += n;
    }
    return done;
}

void SFSegmentReader::Seek(uint64_t position)
{
    end_ = false;
    if (!stream_) {
        base_ = 0;
        cursor_ = static_cast<std::size_t>(std::min(position, length_));
        return;
    }
    // A position within the buffered bytes, or just behind them, needs no input: only the cursor
    // moves.
    if (position >= base_ && position <= base_ + filled_) {
        cursor_ = static_cast<std::size_t>(position - base_);
        return;
    }
    // Starts a new buffer on a window boundary; the mask works because kWindow is a power of two.
    // Position 20000 gives base_ 16384 and cursor_ 3616, so some bytes before the target are
    // buffered too.
    base_ = position & ~static_cast<uint64_t>(kWindow - 1);
    filled_ = 0;
    cursor_ = static_cast<std::size_t>(position - base_);
}

int sf_read_segsub(SFSegmentReader& reader, const SfDictionary* program, const SfDictionary* file,
                   SFAllocator allocator, void* context, SFRoot* root)
{
    if (reader.ByteOrder() != sfbytes::kIntel && reader.ByteOrder() != sfbytes::kMotorola)
        return kSfUnrecognized7;
    try {
        SegmentRead read(reader, program, file, allocator ? allocator : sf_default_allocator, context);
        const int rc = read.Run(root);
        // A failed read looks like the end of the segment to the code above, so the reader's
        // stored errno is consulted to report the real cause.
        if (rc == kSfEndOfFile && reader.LastError())
            return sf_error_from_code(reader.LastError());
        return rc;
    } catch (const std::bad_alloc&) {
        // Memory exceptions become return codes here. They leave Run before its last steps, so the
        // caller's root is not written in that case.
        return kSfMemoryFull;
    } catch (const CMVMemoryException&) {
        return kSfAllocRefused;
    }
}

void* sf_default_allocator(std::size_t bytes, uint16_t, const SFSegmentStats&, void*)
{
    return sfu_xcalloc(1, bytes, "segment");
}

void CMVSFile::ReadSegment(uint16_t type, uint32_t id, SfDictionary* program, SFRoot* root, SFAllocator allocator,
                           void* context)
{
    if (!program)
        program = sf_bootstrap_dictionary();
    if (sf_resolve_dictionary(program) != 0)
        throw CMVSFileException(kSfBadDictionary);
    SfDictionary* file = sf_bootstrap_file_dictionary();
    // Calls mm_release on every way out, the exceptions included. The heap is entered only after
    // mm_reclaim succeeded, so a failed call is not released.
    struct HeapRelease {
        MMHeap* heap = nullptr;
        ~HeapRelease()
        {
            if (heap)
                mm_release(heap);
        }
    } release;
    if (dictionary_ && dictionary_->root) {
        if (mm_reclaim(&dictionary_->heap) != 0)
            throw CMVSFileException(kSfMemoryFull);
        release.heap = &dictionary_->heap;
        // Read after mm_reclaim, because a heap that moved has its root updated by
        // RelocateDictionary. The address then has to hold for the whole read.
        file = dictionary_->root;
    }
    if (sf_resolve_dictionary(file) != 0)
        throw CMVSFileException(kSfBadDictionary);
    int rc = 0;
    if (memoryImage_) {
        SFSegmentReader reader(image_, imageByteOrder_);
        rc = sf_read_segsub(reader, program, file, allocator, context, root);
    } else {
        auto handle = OpenBlock(type, id, false);
        SFSegmentReader reader(handle->stream, handle->offset, handle->size, handle->byteOrder);
        rc = sf_read_segsub(reader, program, file, allocator, context, root);
        // The block is given back before the result is examined, so a failed read does not keep it
        // open.
        ReleaseBlock(std::move(handle), false);
    }
    if (rc != 0)
        throw CMVSFileException(rc);
}

void CMVSFile::LoadDictionary(uint16_t type, uint32_t id)
{
    // Dropping the old dictionary first makes ReadSegment fall back on the bootstrap file
    // dictionary, which describes dictionaries themselves. If the load fails, the file is left
    // without a dictionary of its own.
    dictionary_.reset();
    auto holder = std::make_unique<SfDictionaryHolder>();
    SFRoot root;
    ReadSegment(type, id, sf_bootstrap_dictionary(), &root, DictionaryAllocator, holder.get());
    if (root.type != kSfDictionaryRecordType || !root.address)
        throw CMVSFileException(kSfBadDictionary);
    holder->root = static_cast<SfDictionary*>(root.address);
    holder->root->programLayout = false;
    // Resolve once now, so that a bad dictionary fails here, not on use.
    if (sf_resolve_dictionary(holder->root) != 0)
        throw CMVSFileException(kSfBadDictionary);
    // Comes last, after the raw pointers into the heap have been used. The heap keeps the holder's
    // address as its context; moving the unique_ptr does not change that address.
    mm_release(&holder->heap);
    dictionary_ = std::move(holder);
}
