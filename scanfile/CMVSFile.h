#pragma once

#include "scanfile/SfSegment.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The "Stable File" container of scan files (.1sc, .gsc).
//
// Layout: a 136-byte text header (marker bytes, signature, status code, byte
// order, description), the block count N at byte 136 in the file's byte
// order, a table of N entries (36 bytes in version 2.1, 20 in version 2.0)
// and the blocks at the offsets the table gives. Entry 0 is not a block: its
// next index names the first block in file order and its size holds the total
// size of the file. The blocks form a ring in file order (the first block's
// previous index names the last block).
//
// After loading, the table is held in native order and the header image says
// "Intel", so a write-back always stores Intel order. Every length read from
// the file is checked against the bytes that remain before anything is read
// or allocated; failures raise CMVSFileException with a code of the library's
// error table (SfErrors.h).
//
// A file opened for reading (mode 0) is never written and never mapped
// writable. Update mode (1) writes the table back and compacts free space on
// Close.

// One block table entry; every entry has the version 2.1 form in memory.
struct SFBlockEntry {
    uint16_t type = 0;       // 0 unused slot, 1 free space, others user blocks
    uint16_t byteOrder = 0;  // of the block's data: 1 Intel, 2 Motorola
    uint32_t id = 0;
    uint32_t offset = 0;     // of the block's first byte in the file
    uint32_t size = 0;       // in bytes
    uint16_t prev = 0;       // table index of the previous block in file order
    uint16_t next = 0;       // table index of the next block in file order
    std::array<uint32_t, 4> spare{};  // version 2.1 only; zero for 2.0
};

inline constexpr uint16_t kSfBlockUnused = 0;
inline constexpr uint16_t kSfBlockFree = 1;
inline constexpr uint16_t kSfBlockDictionary = 128;  // the file's own dictionary
inline constexpr uint16_t kSfBlockScanHeader = 129;  // the scan header segment
inline constexpr uint16_t kSfBlockPixels = 130;      // the pixel rows

// An opened block: its stream is positioned at the block's first byte and
// `consumed` counts the bytes read or written through sf_read_block and
// sf_write_block.
struct SFBlockHandle {
    std::FILE* stream = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint16_t byteOrder = 0;
    uint32_t index = 0;
    uint32_t consumed = 0;
};

class CMVSFile {
public:
    static constexpr std::size_t kHeaderSize = 136;
    static constexpr int kModeRead = 0;
    static constexpr int kModeUpdate = 1;
    static constexpr int kVersionOld = 1;
    static constexpr int kVersion20 = 2;
    static constexpr int kVersion21 = 3;

    ~CMVSFile();
    CMVSFile(const CMVSFile&) = delete;
    CMVSFile& operator=(const CMVSFile&) = delete;

    int Mode() const { return mode_; }
    int Version() const { return version_; }
    int ByteOrder() const { return byteOrder_; }
    bool IsWritable() const { return writable_; }
    uint8_t StatusFlags() const { return status_; }
    bool HasStatusR() const { return (status_ & 1) != 0; }
    bool IsVersion21() const { return version_ == kVersion21; }
    bool HasStatusS() const { return version_ == kVersion21 && (status_ & 2) != 0; }
    bool IsOpen() const { return stream_ != nullptr; }
    bool IsMemoryImage() const { return memoryImage_; }
    const std::string& Path() const { return path_; }
    std::span<const uint8_t, kHeaderSize> HeaderImage() const { return header_; }

    // The block table, entry 0 included.
    std::span<const SFBlockEntry> Table() const { return table_; }
    bool TableChanged() const { return tableChanged_; }
    // The entry of a user block by type and id; type 0 and entry 0 are never
    // found.
    const SFBlockEntry* FindBlock(uint16_t type, uint32_t id) const;
    // Table indices of the blocks in file order, walking the ring from the
    // first block. A ring that leaves the table, visits an unused slot, loops
    // early, disagrees with its back links or has blocks overlapping or past
    // the end of the file raises code 11; the walk never takes more than N
    // steps.
    std::vector<uint16_t> BlocksInFileOrder() const;

    // Opens a block for reading (or, in update mode, writing). Code 5 for
    // writing a file opened for reading, 24 for a block that is not there,
    // 1 for a block that reaches past the end of the file.
    std::unique_ptr<SFBlockHandle> OpenBlock(uint16_t type, uint32_t id, bool forWrite);
    // A written block gets byte order 1 and the table counts as changed.
    void ReleaseBlock(std::unique_ptr<SFBlockHandle> handle, bool written);

    // Maps the first `size` bytes of the file (0: all of it) read-only and
    // returns the base; sf_unmap_view undoes it. A size beyond the end of the
    // file is refused (touching such pages would kill the process). Failures
    // raise CMVWin32ErrorException with errno.
    const uint8_t* MapView(uint64_t size);
    // The same, writable and shared with the file; update mode only (code 5).
    uint8_t* MapViewForWrite(uint64_t size);

    // Reads one segment block with the program dictionary (null: the
    // bootstrap dictionary), matching it against the file's own dictionary
    // when one was loaded (else the bootstrap rows in file layout). The
    // allocator (null: checked allocation) provides the records' memory;
    // root receives the first record read. Failures raise the reader's code.
    void ReadSegment(uint16_t type, uint32_t id, SfDictionary* program, SFRoot* root, SFAllocator allocator,
                     void* context);
    // Reads the file's own dictionary from that block (scan files: 128, id 0)
    // into a moveable heap of its own, replacing an earlier one.
    void LoadDictionary(uint16_t type, uint32_t id);
    // The loaded file dictionary, or null. Its heap is released between
    // reads: use it only inside ReadSegment or after mm_reclaim.
    const SfDictionaryHolder* DictionaryHolder() const { return dictionary_.get(); }

    // Writes header and table back when the table changed (update mode).
    void Flush();
    // Ends the use of the file: in update mode compacts, formats the header
    // and writes back; then closes the stream. A file opened for reading is
    // only closed.
    void Close();

    // Where compaction reports "Compressing file" and "File size reduced
    // to N" (none by default).
    void SetProgressStream(std::ostream* stream) { progress_ = stream; }

    // The memory image of a created file (the data a segment is read from).
    void SetMemoryImage(std::vector<uint8_t> image, int byteOrder);
    std::span<const uint8_t> MemoryImage() const { return image_; }
    int MemoryImageByteOrder() const { return imageByteOrder_; }

private:
    friend std::unique_ptr<CMVSFile> sf_open(const char* path, int mode, bool create);
    friend void sf_read_description(char* buffer, std::size_t length, const char* path);

    CMVSFile() = default;
    void ReadHeader();
    void ReadBlockTable();
    void CloseStream() noexcept;
    uint64_t FileSize() const;
    [[noreturn]] void RaiseStreamError() const;
    void Compact();
    void MoveBytes(uint64_t destination, uint64_t source, uint64_t count);
    void FormatHeader();

    int mode_ = kModeRead;
    int version_ = 0;
    int byteOrder_ = 1;
    bool writable_ = false;
    uint8_t status_ = 0;
    std::array<uint8_t, kHeaderSize> header_{};
    std::vector<SFBlockEntry> table_;
    bool tableChanged_ = false;
    bool memoryImage_ = false;
    std::vector<uint8_t> image_;
    int imageByteOrder_ = 1;
    std::string path_;
    std::FILE* stream_ = nullptr;
    std::ostream* progress_ = nullptr;
    std::unique_ptr<SfDictionaryHolder> dictionary_;
};

// Opens the file at path (mode 0 read, 1 update). With create set, returns an
// empty in-memory file instead. A null path gives null; a missing file raises
// code 13; a failure leaves no object behind.
std::unique_ptr<CMVSFile> sf_open(const char* path, int mode, bool create);
// Copies the header's description (at most min(length, 81) - 1 characters and
// a NUL) of the file at path, reading the header only. Null arguments raise
// CMVException with the library tag.
void sf_read_description(char* buffer, std::size_t length, const char* path);
// Unmaps a view returned by MapView or MapViewForWrite.
void sf_unmap_view(const void* base);

// Reads count bytes of an opened block at its current position: code 1 when
// that would pass the block's end or the file ends first.
void sf_read_block(SFBlockHandle& handle, uint8_t* destination, std::size_t count);
// Writes count bytes into an opened block: code 1 past the block's end.
void sf_write_block(SFBlockHandle& handle, const uint8_t* source, std::size_t count);

// A library-wide switch (cleared at start) that the image source clears while
// it holds a scan file open; both return the previous value.
bool sf_clear_global_switch();
bool sf_set_global_switch();
