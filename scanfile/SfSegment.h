#pragma once

#include "scanfile/MovableHeap.h"
#include "scanfile/SfDictionary.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

// Segments: blocks of self-describing records (blocks 128 and 129).
//
// Layout, in the block's byte order: D (u32, offset of the type directory),
// K (u32, number of directory entries, at least 1), then the records from
// byte 8 up to D, each a preamble and its data, ended by a preamble without
// data; the directory of K 14-byte entries (type u16, singles u32, multiples
// u32, element count u32) at D. A short preamble is type (u16, top bit
// clear), length L (u16) and old address (u32); a long one has the top bit
// set and a u32 length. L counts the preamble.
//
// Every length is checked against the bytes that remain in the segment before
// anything is read or allocated.

// Buffered reader over a block of a stream (or a memory image): windows of
// 8192 bytes in a buffer of two windows. Positions are relative to the start
// of the segment; nothing past its length is ever read.
class SFSegmentReader {
public:
    static constexpr std::size_t kWindow = 8192;

    SFSegmentReader(std::FILE* stream, uint64_t offset, uint64_t length, int byteOrder);
    SFSegmentReader(std::span<const uint8_t> image, int byteOrder);

    // Copies up to count bytes; fewer at the end of the segment (end flag set).
    std::size_t Read(uint8_t* destination, std::size_t count);
    void Seek(uint64_t position);
    uint64_t Tell() const { return base_ + cursor_; }
    uint64_t Length() const { return length_; }
    int ByteOrder() const { return byteOrder_; }
    bool AtEnd() const { return end_; }
    int LastError() const { return error_; }

private:
    bool Fill();

    std::FILE* stream_ = nullptr;
    uint64_t offset_ = 0;  // of the segment in the stream
    std::span<const uint8_t> image_;
    uint64_t length_ = 0;
    int byteOrder_ = 1;
    std::vector<uint8_t> buffer_;
    uint64_t base_ = 0;        // segment position of buffer_[0]
    std::size_t filled_ = 0;   // valid bytes in buffer_
    std::size_t cursor_ = 0;
    bool end_ = false;
    int error_ = 0;
};

// Directory entry of one record type, with its old-to-new address tables.
struct SFTypeCount {
    uint16_t type = 0;
    bool noFixup = false;
    uint32_t singles = 0;    // capacity of the singles table
    uint32_t multiples = 0;  // capacity of the runs table
    uint32_t count = 0;      // elements of this type
    struct Single {
        uint32_t oldAddress;
        uint8_t* newAddress;
    };
    struct Run {
        uint32_t oldAddress;
        uint8_t* newAddress;
        uint32_t count;
    };
    std::vector<Single> singleTable;
    std::vector<Run> runTable;
};

// Allocation statistics of a segment's directory, handed to allocators.
struct SFSegmentStats {
    uint64_t totalBytes = 0;   // program record size x element count over all types
    uint64_t allocations = 0;  // singles + multiples over all types
};

// Returns memory for `bytes` bytes of records of `type`, or null to refuse.
using SFAllocator = void* (*)(std::size_t bytes, uint16_t type, const SFSegmentStats& stats, void* context);

// What a segment read gives back: its first record.
struct SFRoot {
    void* address = nullptr;
    uint32_t count = 0;
    uint16_t type = 0;
};

// Reads the records of the segment the reader is at, mapping the file
// dictionary's records onto the program dictionary's by type and ID. Both
// dictionaries must be resolved. Returns 0 or a library error code.
int sf_read_segsub(SFSegmentReader& reader, const SfDictionary* program, const SfDictionary* file,
                   SFAllocator allocator, void* context, SFRoot* root);

// The allocator that every record read without a caller's allocator uses:
// checked allocation (sfu_xcalloc), owned by the caller.
void* sf_default_allocator(std::size_t bytes, uint16_t type, const SFSegmentStats& stats, void* context);

// A file's own dictionary and the moveable heap that holds it.
struct SfDictionaryHolder {
    SfDictionaryHolder() = default;
    ~SfDictionaryHolder() { mm_free(&heap); }
    SfDictionaryHolder(const SfDictionaryHolder&) = delete;
    SfDictionaryHolder& operator=(const SfDictionaryHolder&) = delete;

    MMHeap heap;
    SfDictionary* root = nullptr;
};
