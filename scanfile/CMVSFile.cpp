/*
 * Loads a block container through one stdio stream, hands out blocks by type and id, and writes
 * the changed table back. sf_open must read the header before the table, because the header
 * decides the entry size and the byte order used to decode it. Block writes only mark the table as
 * changed; in update mode Close then compacts, formats the header image and flushes, in that
 * order. Open handles share the file's stream and its position, while mapped views use descriptors
 * of their own and a process-wide registry of lengths.
 */
#include "scanfile/CMVSFile.h"

#include "scanfile/CMVException.h"
#include "scanfile/SfBytes.h"
#include "scanfile/SfErrors.h"
#include "scanfile/SfuMemory.h"
#include "scanfile/SfuPath.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <ostream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Header fields: offset and width.
constexpr std::size_t kSignatureOffset = 2, kSignatureWidth = 26;
// The fields adjoin without gaps: 28 + 4 = 32, 32 + 24 = 56 and 56 + 80 = 136, which is
// kHeaderSize. Each width includes the CR LF that PutTextField puts at the end.
constexpr std::size_t kStatusOffset = 28, kStatusWidth = 4;
constexpr std::size_t kOrderOffset = 32, kOrderWidth = 24;
constexpr std::size_t kDescriptionOffset = 56, kDescriptionWidth = 80;
// The 20 bytes both versions share plus four 32-bit spare words.
constexpr std::size_t kEntrySize21 = 36;
constexpr std::size_t kEntrySize20 = 20;
// The 4-byte block count sits between header and table, so the table begins at 136 + 4 = 140.
constexpr uint64_t kTableOffset = CMVSFile::kHeaderSize + 4;
// Upper limit for the copy buffer in MoveBytes; larger blocks are moved in several passes.
constexpr std::size_t kMoverChunk = 131072;

constexpr const char* kSignature21 = "Stable File V2.1(CFR)";
constexpr const char* kSignature20 = "Stable File Version 2.0";

// The status codes in table order; a code's index is its flags.
constexpr std::array<const char*, 6> kStatusCodes = {"  ", "R ", "S ", "RS", "D ", "RD"};

std::atomic<bool> gGlobalSwitch{false};

// Views handed out by MapView, so that sf_unmap_view knows their lengths.
struct ViewRegistry {
    std::mutex mutex;
    std::map<const void*, std::size_t> lengths;
};

ViewRegistry& Views()
{
    // Built on first use, which C++ makes safe when several threads arrive at once.
    static ViewRegistry views;
    return views;
}

[[noreturn]] void Raise(int code)
{
    throw CMVSFileException(code);
}

// Compares a prefix only: the text's terminator is not matched, so "Intel" also accepts "Intel
// Format". Text that would run past the end of the bytes counts as no match.
bool StartsWith(std::span<const uint8_t> bytes, std::size_t offset, const char* text)
{
    const std::size_t n = std::strlen(text);
    return offset + n <= bytes.size() && std::memcmp(bytes.data() + offset, text, n) == 0;
}

// Writes a header text field: at most width - 1 characters, NUL and white
// space turned into blanks, blank-filled, the last two bytes CR LF.
void PutTextField(std::span<uint8_t> header, std::size_t offset, std::size_t width, const char* text)
{
    std::size_t i = 0;
    for (; text && text[i] && i < width - 1; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        header[offset + i] = (c == 0 || std::isspace(c)) ? ' ' : c;
    }
    for (; i < width; ++i)
        header[offset + i] = ' ';
    // CR LF overwrites the last two positions whatever was copied there, so at most width - 2
    // characters survive. A 21-character signature in a 26-byte field is followed by three blanks
    // and CR LF.
    header[offset + width - 2] = '\r';
    header[offset + width - 1] = '\n';
}

// The order argument applies to the entry's own numbers; e.byteOrder is a stored value that
// describes the block's data. For a version 2.0 entry the spare words keep their zero defaults.
// The caller guarantees that the whole entry lies inside b.
SFBlockEntry DecodeEntry(std::span<const uint8_t> b, std::size_t off, int order, bool v21)
{
    SFBlockEntry e;
    e.type = sfbytes::U16(b, off, order);
    e.byteOrder = sfbytes::U16(b, off + 2, order);
    e.id = sfbytes::U32(b, off + 4, order);
    e.offset = sfbytes::U32(b, off + 8, order);
    e.size = sfbytes::U32(b, off + 12, order);
    e.prev = sfbytes::U16(b, off + 16, order);
    e.next = sfbytes::U16(b, off + 18, order);
    // The spare words are taken as stored, whatever the file's byte order.
    if (v21)
        for (std::size_t k = 0; k < 4; ++k)
            e.spare[k] = sfbytes::U32le(b, off + 20 + 4 * k);
    return e;
}

// Stores Intel order only, so the header written along with these entries must say "Intel" too.
// The field offsets have to stay the same as in DecodeEntry.
void EncodeEntry(std::span<uint8_t> b, std::size_t off, const SFBlockEntry& e, bool v21)
{
    sfbytes::PutU16le(b, off, e.type);
    sfbytes::PutU16le(b, off + 2, e.byteOrder);
    sfbytes::PutU32le(b, off + 4, e.id);
    sfbytes::PutU32le(b, off + 8, e.offset);
    sfbytes::PutU32le(b, off + 12, e.size);
    sfbytes::PutU16le(b, off + 16, e.prev);
    sfbytes::PutU16le(b, off + 18, e.next);
    if (v21)
        for (std::size_t k = 0; k < 4; ++k)
            sfbytes::PutU32le(b, off + 20 + 4 * k, e.spare[k]);
}

// Maps the file's first `size` bytes (0: the whole file).
uint8_t* MapFile(const std::string& path, uint64_t size, bool writable)
{
    // Opens a descriptor of its own, so mapping neither needs the file's stream nor moves its
    // position.
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        throw CMVWin32ErrorException(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close may change errno.
        const int err = errno;
        ::close(fd);
        throw CMVWin32ErrorException(err);
    }
    const auto fileSize = static_cast<uint64_t>(st.st_size);
    if (size == 0)
        size = fileSize;
    // An empty file ends here as well, since its size is still 0 after the default was applied,
    // and mmap takes no zero length.
    if (!S_ISREG(st.st_mode) || size == 0 || size > fileSize) {
        ::close(fd);
        throw CMVWin32ErrorException(EINVAL);
    }
    void* view = ::mmap(nullptr, static_cast<std::size_t>(size), writable ? PROT_READ | PROT_WRITE : PROT_READ,
                        MAP_SHARED, fd, 0);
    // The mapping outlives its descriptor, so the descriptor can be closed whether or not mmap
    // succeeded; only errno has to be kept.
    const int err = errno;
    ::close(fd);
    if (view == MAP_FAILED)
        throw CMVWin32ErrorException(err);
    ViewRegistry& views = Views();
    std::lock_guard lock(views.mutex);
    // Without this entry sf_unmap_view would refuse the view, as munmap needs the length.
    views.lengths[view] = static_cast<std::size_t>(size);
    return static_cast<uint8_t*>(view);
}

// Raises the mapped run-time error of a failed call; never "no error".
[[noreturn]] void RaiseErrno()
{
    const int code = sf_error_from_errno();
    // A caller gets here only after a failure, so a code that says "no error" is replaced before
    // it can be raised.
    Raise(code == kSfNoError ? kSfUnrecognizedError : code);
}

// Seeks, raising the mapped run-time error.
void SeekTo(std::FILE* stream, uint64_t offset)
{
    // The seek does more than position the stream: on an update stream C requires one between
    // reading and writing, and MoveBytes relies on that.
    if (::fseeko(stream, static_cast<off_t>(offset), SEEK_SET) != 0) {
        RaiseErrno();
    }
}

}  // namespace

CMVSFile::~CMVSFile()
{
    try {
        Close();
    } catch (const CMVException&) {
        // A destructor cannot report; Close called explicitly does.
    }
    // After a Close that got to the stream this does nothing, because stream_ is already null.
    CloseStream();
}

// Setting the pointer to null makes a second call harmless. The result of fclose is dropped here;
// Close checks it itself where it matters.
void CMVSFile::CloseStream() noexcept
{
    if (stream_)
        std::fclose(stream_);
    stream_ = nullptr;
}

uint64_t CMVSFile::FileSize() const
{
    struct stat st {};
    // A size of 0 on failure makes the callers' bounds checks reject the access instead of letting
    // it through.
    if (!stream_ || ::fstat(::fileno(stream_), &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

void CMVSFile::RaiseStreamError() const
{
    Raise(sf_error_from_stream(stream_));
}

void CMVSFile::ReadHeader()
{
    // Serves IsWritable only; the permission checks in OpenBlock and MapViewForWrite go by mode_.
    writable_ = mode_ == kModeUpdate || sfu_file_access(path_.c_str()) == 6;
    // "r+b" needs an existing file and keeps its contents, unlike the "w" modes.
    stream_ = std::fopen(path_.c_str(), mode_ == kModeUpdate ? "r+b" : "rb");
    if (!stream_) {
        RaiseErrno();
    }
    try {
        if (std::fread(header_.data(), 1, kHeaderSize, stream_) != kHeaderSize)
            RaiseStreamError();
        if (StartsWith(header_, kSignatureOffset, kSignature21)) {
            version_ = kVersion21;
        } else if (StartsWith(header_, kSignatureOffset, kSignature20)) {
            version_ = kVersion20;
        } else {
            // Neither signature matched, so the start of the file is read again as text. The extra
            // zeroed element keeps the text terminated for the comparisons below.
            std::array<char, CMVSFileException::kDetailSize + 1> text{};
            SeekTo(stream_, 0);
            if (std::fread(text.data(), 1, CMVSFileException::kDetailSize, stream_) != CMVSFileException::kDetailSize)
                RaiseStreamError();
            if (std::strncmp(text.data(), "#SF-", 4) == 0)
                version_ = kVersionOld;
            else if (std::strncmp(text.data(), "copyright = ", 12) != 0)
                Raise(kSfUnrecognized);
            // Both older forms end in this exception, which carries the first kDetailSize bytes as
            // its detail; other content has already raised kSfUnrecognized.
            CMVSFileException old(kSfOldFormat);
            old.SetDetail(text.data(), CMVSFileException::kDetailSize);
            throw old;
        }
        status_ = 0;
        // The index found serves as a bit set: "RS" is entry 3, that is 1 for R plus 2 for S,
        // which HasStatusR and HasStatusS test. A code not in the list leaves the flags at 0.
        for (std::size_t i = 0; i < kStatusCodes.size(); ++i) {
            if (std::memcmp(header_.data() + kStatusOffset, kStatusCodes[i], 2) == 0) {
                status_ = static_cast<uint8_t>(i);
                break;
            }
        }
        if (StartsWith(header_, kOrderOffset, "Intel"))
            byteOrder_ = sfbytes::kIntel;
        else if (StartsWith(header_, kOrderOffset, "Motorola"))
            byteOrder_ = sfbytes::kMotorola;
        else
            Raise(kSfUnknownRecordType);
    } catch (...) {
        // With stream_ null, the Close in the destructor returns at once and does not attempt a
        // write-back.
        CloseStream();
        throw;
    }
}

// Needs version_ and byteOrder_ from ReadHeader. The count it reads includes entry 0, so a file
// without blocks still has one entry.
void CMVSFile::ReadBlockTable()
{
    std::array<uint8_t, 4> countBytes{};
    SeekTo(stream_, kHeaderSize);
    if (std::fread(countBytes.data(), 1, 4, stream_) != 4)
        RaiseStreamError();
    const uint32_t count = sfbytes::U32(countBytes, 0, byteOrder_);
    const bool v21 = version_ == kVersion21;
    const std::size_t entrySize = v21 ? kEntrySize21 : kEntrySize20;
    // The table must lie inside the file before anything is allocated for it.
    const uint64_t fileSize = FileSize();
    // Computed in 64 bits, as a large count times 36 does not fit in 32. Three version 2.1 entries
    // take 108 bytes, so such a file must have at least 140 + 108 = 248 bytes.
    const uint64_t tableBytes = static_cast<uint64_t>(count) * entrySize;
    // The first test keeps the subtraction in the second from wrapping below zero.
    if (fileSize < kTableOffset || tableBytes > fileSize - kTableOffset)
        Raise(kSfEndOfFile);
    std::vector<uint8_t> raw(static_cast<std::size_t>(tableBytes));
    if (!raw.empty() && std::fread(raw.data(), 1, raw.size(), stream_) != raw.size())
        RaiseStreamError();
    table_.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        table_[i] = DecodeEntry(raw, i * entrySize, byteOrder_, v21);
    // Set only after decoding, which still needed the file's own order. tableChanged_ stays false,
    // so a Motorola file that nobody changes is not rewritten just for having been loaded.
    byteOrder_ = sfbytes::kIntel;
    PutTextField(header_, kOrderOffset, kOrderWidth, "Intel Format");
}

// Searches in table order, so the first of several equal entries wins. The pointer refers into
// table_, and compaction may put another block into that slot.
const SFBlockEntry* CMVSFile::FindBlock(uint16_t type, uint32_t id) const
{
    if (type == kSfBlockUnused)
        return nullptr;
    for (std::size_t i = 1; i < table_.size(); ++i)
        if (table_[i].type == type && table_[i].id == id)
            return &table_[i];
    return nullptr;
}

std::vector<uint16_t> CMVSFile::BlocksInFileOrder() const
{
    std::vector<uint16_t> order;
    if (table_.size() < 2)
        return order;
    const std::size_t n = table_.size();
    // Without an open stream there is no size to compare with, so only the order of the blocks and
    // their overlap are checked.
    const uint64_t fileSize = stream_ ? FileSize() : UINT64_MAX;
    // The first block may not begin before this point: with three version 2.1 entries that is 140
    // + 108 = 248.
    const uint64_t tableEnd = kTableOffset + static_cast<uint64_t>(n) * (IsVersion21() ? kEntrySize21 : kEntrySize20);
    const uint16_t first = table_[0].next;
    std::vector<bool> seen(n, false);
    uint64_t previousEnd = tableEnd;
    // Seeds the back-link check with the first block's own value, so the first step passes; the
    // real comparison with the last block follows the loop. An index outside the table falls back
    // to entry 0 here and is rejected by the walk.
    uint16_t previous = table_[first < n ? first : 0].prev;
    for (uint16_t at = first;;) {
        if (at == 0 || at >= n || seen[at] || table_[at].type == kSfBlockUnused || table_[at].prev != previous)
            Raise(kSfBadFormat);
        const SFBlockEntry& e = table_[at];
        const uint64_t end = static_cast<uint64_t>(e.offset) + e.size;
        // Gaps between blocks are accepted, overlaps are not.
        if (e.offset < previousEnd || end > fileSize)
            Raise(kSfBadFormat);
        seen[at] = true;
        order.push_back(at);
        previousEnd = end;
        previous = at;
        at = e.next;
        // Tested before the next pass, since the first block is already marked as seen and a
        // properly closed ring would otherwise raise.
        if (at == first)
            break;
    }
    if (table_[first].prev != order.back())
        Raise(kSfBadFormat);
    return order;
}

std::unique_ptr<SFBlockHandle> CMVSFile::OpenBlock(uint16_t type, uint32_t id, bool forWrite)
{
    if (forWrite && mode_ != kModeUpdate)
        Raise(kSfPermission);
    const SFBlockEntry* e = FindBlock(type, id);
    if (!e)
        Raise(kSfBlockNotFound);
    // The table survives Close, so a block can be found although there is no stream left to read
    // it from.
    if (!stream_)
        Raise(27);
    if (static_cast<uint64_t>(e->offset) + e->size > FileSize())
        Raise(kSfEndOfFile);
    auto handle = std::make_unique<SFBlockHandle>();
    // Borrowed, not owned: the handle must not be used after the file closes its stream.
    handle->stream = stream_;
    handle->offset = e->offset;
    handle->size = e->size;
    handle->byteOrder = e->byteOrder;
    // Lets ReleaseBlock find the entry again without another search.
    handle->index = static_cast<uint32_t>(e - table_.data());
    SeekTo(stream_, e->offset);
    return handle;
}

// The handle is consumed in either case. The changed entry stays in memory until Flush or Close
// stores it.
void CMVSFile::ReleaseBlock(std::unique_ptr<SFBlockHandle> handle, bool written)
{
    if (handle && written && handle->index < table_.size()) {
        tableChanged_ = true;
        table_[handle->index].byteOrder = sfbytes::kIntel;
    }
}

const uint8_t* CMVSFile::MapView(uint64_t size)
{
    return MapFile(path_, size, false);
}

uint8_t* CMVSFile::MapViewForWrite(uint64_t size)
{
    if (mode_ != kModeUpdate)
        Raise(kSfPermission);
    // Pending buffered writes must reach the file before it is mapped.
    if (stream_)
        std::fflush(stream_);
    return MapFile(path_, size, true);
}

// Header, count and table go out as one image from offset 0. Changes to the header alone are not
// written, because an unchanged table returns early. No step here adds or removes table slots, so
// the image keeps its length and does not grow into the blocks.
void CMVSFile::Flush()
{
    if (!stream_)
        throw CMVException(kSfLibraryTag);
    if (!tableChanged_)
        return;
    const bool v21 = version_ == kVersion21;
    const std::size_t entrySize = v21 ? kEntrySize21 : kEntrySize20;
    std::vector<uint8_t> out(kHeaderSize + 4 + table_.size() * entrySize);
    std::memcpy(out.data(), header_.data(), kHeaderSize);
    sfbytes::PutU32le(out, kHeaderSize, static_cast<uint32_t>(table_.size()));
    for (std::size_t i = 0; i < table_.size(); ++i)
        EncodeEntry(out, kTableOffset + i * entrySize, table_[i], v21);
    SeekTo(stream_, 0);
    if (std::fwrite(out.data(), 1, out.size(), stream_) != out.size() || std::fflush(stream_) != 0)
        RaiseStreamError();
    // Cleared only after a successful write, so a failed Flush can be tried again.
    tableChanged_ = false;
}

// Refreshes the marker bytes, signature, status and order fields; the description keeps the bytes
// that were read from the file.
void CMVSFile::FormatHeader()
{
    header_[0] = 0xAF;
    header_[1] = 0xAF;
    PutTextField(header_, kSignatureOffset, kSignatureWidth, version_ == kVersion21 ? kSignature21 : kSignature20);
    PutTextField(header_, kStatusOffset, kStatusWidth, status_ < kStatusCodes.size() ? kStatusCodes[status_] : "  ");
    PutTextField(header_, kOrderOffset, kOrderWidth, "Intel Format");
}

// Copies from front to back, so overlapping ranges come out right only when the destination lies
// before the source, as it does in Compact. 300000 bytes move as 131072, 131072 and 37856.
void CMVSFile::MoveBytes(uint64_t destination, uint64_t source, uint64_t count)
{
    const std::size_t chunkSize = static_cast<std::size_t>(std::min<uint64_t>(count, kMoverChunk));
    auto* buffer = static_cast<uint8_t*>(sfu_named_alloc("block", "mover", chunkSize));
    if (!buffer)
        Raise(kSfMemoryFull);
    // Frees the buffer on the error paths too, where a raise leaves the loop.
    struct Free {
        uint8_t* p;
        ~Free() { sfu_named_free(p); }
    } guard{buffer};
    while (count > 0) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<uint64_t>(count, kMoverChunk));
        SeekTo(stream_, source);
        if (std::fread(buffer, 1, chunk, stream_) != chunk)
            RaiseStreamError();
        SeekTo(stream_, destination);
        if (std::fwrite(buffer, 1, chunk, stream_) != chunk)
            RaiseStreamError();
        source += chunk;
        destination += chunk;
        count -= chunk;
    }
}

void CMVSFile::Compact()
{
    // Validates the ring before anything moves: a damaged table must not make
    // compaction overwrite or cut away the file's data.
    const std::vector<uint16_t> order = BlocksInFileOrder();
    if (order.empty())
        return;
    const uint16_t first = order.front();
    uint64_t interiorFree = 0;
    for (uint16_t i : order)
        if (table_[i].type == kSfBlockFree)
            interiorFree += table_[i].size;
    // Free space at the end is left out of the sum, since truncation removes it without moving any
    // data.
    const SFBlockEntry& lastBlock = table_[order.back()];
    if (lastBlock.type == kSfBlockFree)
        interiorFree -= lastBlock.size;

    // Blocks are moved only when interior free space exceeds a quarter of the total. With a total
    // of 1000, 250 free bytes are left alone and 251 start the move.
    if (4 * interiorFree > table_[0].size) {
        if (progress_)
            *progress_ << "Compressing file\n";
        uint16_t prev = first;
        for (std::size_t k = 1; k < order.size(); ++k) {
            const uint16_t cur = order[k];
            SFBlockEntry& p = table_[prev];
            SFBlockEntry& c = table_[cur];
            // Two free neighbours become one and the second slot turns unused. prev stays on the
            // merged entry, so the next block is moved in front of all the space collected so far.
            if (p.type == kSfBlockFree && c.type == kSfBlockFree) {
                p.next = c.next;
                p.size += c.size;
                // When c was the last block, c.next is the first one, so this also updates the
                // ring's closing link.
                table_[c.next].prev = prev;
                c = SFBlockEntry{};
                tableChanged_ = true;
            } else if (p.type == kSfBlockFree) {
                // The block and the free space change places: a free entry of 100 bytes at 500 and
                // a block of 300 at 600 become a block at 500 and free space at 800. Both sizes
                // are saved because the assignments below overwrite them.
                const uint32_t moved = c.size;
                const uint32_t freeSize = p.size;
                MoveBytes(p.offset, c.offset, moved);
                // Only the contents change slots; prev and next stay, as the slots keep their
                // places in the ring. Entry pointers and handle indices taken earlier may now name
                // something else.
                p.type = c.type;
                p.byteOrder = c.byteOrder;
                p.id = c.id;
                p.spare = c.spare;
                p.size = moved;
                c.type = kSfBlockFree;
                c.byteOrder = sfbytes::kIntel;
                c.id = 0;
                c.offset = p.offset + moved;
                c.size = freeSize;
                c.spare = {};
                tableChanged_ = true;
                prev = cur;
            } else {
                prev = cur;
            }
        }
    }

    // Looked up through the ring again, because merging may have made another slot the last one.
    SFBlockEntry& last = table_[table_[first].prev];
    if (last.type == kSfBlockFree) {
        table_[0].size = table_[0].size > last.size ? table_[0].size - last.size : 0;
        // The entry stays in the ring as an empty free block, so no links need mending.
        last.size = 0;
        // The flush comes first so that moved data still in the stdio buffer reaches the file
        // before it is cut.
        if (std::fflush(stream_) != 0 || ::ftruncate(::fileno(stream_), static_cast<off_t>(last.offset)) != 0)
            RaiseErrno();
        if (progress_)
            *progress_ << "File size reduced to " << last.offset << "\n";
        tableChanged_ = true;
    }
}

void CMVSFile::Close()
{
    // Releases the dictionary on every way out, the early return and exceptions included.
    struct FreeDictionary {
        std::unique_ptr<SfDictionaryHolder>& holder;
        ~FreeDictionary() { holder.reset(); }
    } freeDictionary{dictionary_};
    if (memoryImage_ || !stream_)
        return;
    try {
        if (mode_ == kModeUpdate) {
            Compact();
            FormatHeader();
            Flush();
        }
    } catch (...) {
        // Closed before rethrowing, so the destructor's Close does not repeat the failed
        // write-back.
        CloseStream();
        throw;
    }
    const bool failed = std::fclose(stream_) != 0;
    // The stream is gone even when fclose fails, so the pointer is dropped before anything is
    // raised.
    stream_ = nullptr;
    if (failed && mode_ == kModeUpdate) {
        RaiseErrno();
    }
}

// Stores the bytes only; the flag behind IsMemoryImage is set by sf_open when it creates the file.
void CMVSFile::SetMemoryImage(std::vector<uint8_t> image, int byteOrder)
{
    image_ = std::move(image);
    imageByteOrder_ = byteOrder;
}

std::unique_ptr<CMVSFile> sf_open(const char* path, int mode, bool create)
{
    if (create) {
        // The constructor is private and open to this friend, which std::make_unique is not, hence
        // the plain new. The path is not looked at in this branch.
        std::unique_ptr<CMVSFile> file(new CMVSFile());
        file->memoryImage_ = true;
        file->mode_ = mode;
        return file;
    }
    if (!path)
        return nullptr;
    if (mode != CMVSFile::kModeRead && mode != CMVSFile::kModeUpdate)
        throw CMVException(kSfLibraryTag);
    if (!sfu_path_exists(path))
        Raise(kSfFileNotFound);
    std::unique_ptr<CMVSFile> file(new CMVSFile());
    file->path_ = path;
    file->mode_ = mode;
    file->ReadHeader();
    file->ReadBlockTable();
    return file;
}

void sf_read_description(char* buffer, std::size_t length, const char* path)
{
    if (!buffer || !path)
        throw CMVException(kSfLibraryTag);
    if (!sfu_path_exists(path))
        Raise(kSfFileNotFound);
    CMVSFile file;
    file.path_ = path;
    file.mode_ = CMVSFile::kModeRead;
    file.ReadHeader();
    // Room for the 80-byte field and a terminator. A length of 0 writes nothing, though the file
    // has been opened and its header checked by then.
    const std::size_t n = std::min<std::size_t>(length, kDescriptionWidth + 1);
    if (n == 0)
        return;
    std::size_t i = 0;
    // Stops at a NUL in the field; blanks and line-end bytes before one are copied as they stand.
    for (; i + 1 < n && file.header_[kDescriptionOffset + i] != 0; ++i)
        buffer[i] = static_cast<char>(file.header_[kDescriptionOffset + i]);
    buffer[i] = '\0';
}

void sf_unmap_view(const void* base)
{
    if (!base)
        return;
    std::size_t length = 0;
    {
        ViewRegistry& views = Views();
        std::lock_guard lock(views.mutex);
        const auto it = views.lengths.find(base);
        if (it == views.lengths.end()) {
            sfu_debug_printf("%s(): no mapped view at %p.\n", kSfLibraryTag, base);
            return;
        }
        length = it->second;
        // Removed while the view is still mapped: once munmap frees the address, another thread
        // may map and register a new view there.
        views.lengths.erase(it);
    }
    ::munmap(const_cast<void*>(base), length);
}

// Reads on from wherever the shared stream stands, without a seek. Using another handle of the
// same file in between moves that position.
void sf_read_block(SFBlockHandle& handle, uint8_t* destination, std::size_t count)
{
    // consumed never passes size as long as only these functions advance it, so the subtraction
    // cannot wrap.
    if (count > handle.size - handle.consumed)
        Raise(kSfEndOfFile);
    if (count > 0 && std::fread(destination, 1, count, handle.stream) != count)
        Raise(sf_error_from_stream(handle.stream));
    handle.consumed += static_cast<uint32_t>(count);
}

// A block cannot grow through this call. After writing, pass the handle to ReleaseBlock with
// written set, or the table will not count as changed.
void sf_write_block(SFBlockHandle& handle, const uint8_t* source, std::size_t count)
{
    if (count > handle.size - handle.consumed)
        Raise(kSfEndOfFile);
    if (count > 0 && std::fwrite(source, 1, count, handle.stream) != count)
        Raise(sf_error_from_stream(handle.stream));
    handle.consumed += static_cast<uint32_t>(count);
}

bool sf_clear_global_switch()
{
    // Exchange sets the value and fetches the old one in a single atomic step, so a caller can
    // restore what it found.
    return gGlobalSwitch.exchange(false);
}

bool sf_set_global_switch()
{
    return gGlobalSwitch.exchange(true);
}
