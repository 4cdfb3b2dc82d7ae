#pragma once

#include <cstddef>
#include <cstdint>

struct NamedBlock;

// The moveable heap: a small-block heap inside one named block (SfuMemory.h).
// Its users hold the descriptor; the data pointer is valid only between
// mm_reclaim and mm_release. Positions inside the heap are byte offsets from
// the start of the block, so a moved block needs only its outside pointers
// relocated; the relocation callback does that for the heap's user.
//
// Small-block heap layout (all values native, at byte offsets):
//   0..63   header: first block (64), end, free-list head, rover, minimum
//           remainder for splitting, mode flags, operation counters.
//   64..end blocks, each starting with its size (a multiple of 8, at least
//           16; bit 0 set while used). A used block holds its owner (a
//           pointer-sized value) at +8 and its data from +16; a free block
//           holds the offsets of the previous and next free block (0: none)
//           at +8 and +12.

using MMRelocate = void (*)(void* context, uint8_t* newData, uint8_t* oldData);

struct MMHeap {
    uint8_t* data = nullptr;        // null while released
    NamedBlock* handle = nullptr;
    MMRelocate relocate = nullptr;
    uint8_t* lastData = nullptr;    // where the block was when last seen
    std::size_t size = 0;
    void* context = nullptr;
    uint16_t moved = 0;             // the last reclaim or growth found the block moved
    uint16_t flags = 0;             // kMMGrowable, kMMLocked
    char name[32] = {};
    char auxName[32] = {};
};

inline constexpr uint16_t kMMGrowable = 1u << 1;
inline constexpr uint16_t kMMLocked = 1u << 2;

// Makes the named block and the small-block heap in it; a callback makes the
// heap growable. -1 on failure (nothing is left allocated), else 0.
int mm_setup(MMHeap* heap, const char* name, const char* auxName, std::size_t size, MMRelocate relocate,
             void* context);
// Allocates a piece (old null) or resizes old; the piece's address or null.
void* mm_alloc(MMHeap* heap, void* old, std::size_t size, const char* owner);
// Gives up the pointer, keeping the handle; clears the moved flag and the lock.
int mm_release(MMHeap* heap);
// Claims the pointer again; calls the relocation callback when the block
// moved. 0, or -1 for a heap that was never set up or whose block is gone.
int mm_reclaim(MMHeap* heap);
// Frees the named block and clears the descriptor.
void mm_free(MMHeap* heap);

// Small-block heap over a caller's block (8-aligned, at least 80 bytes).
enum SbmResult : int { kSbmOk = 0, kSbmCorrupted = 1, kSbmFull = 2, kSbmBadFree = 3 };
inline constexpr uint32_t kSbmFrontCut = 1;  // mode bit 0: pieces cut from the front

const char* sbm_result_text(int result);
int sbm_init(uint8_t* block, std::size_t size, std::size_t minRemainder, uint32_t mode);
// The data offset of a new piece in *dataOffset.
int sbm_alloc(uint8_t* block, std::size_t size, uintptr_t owner, uint32_t* dataOffset);
// Resizes the piece at oldOffset (0: allocate); the new offset in *dataOffset.
int sbm_realloc(uint8_t* block, uint32_t oldOffset, std::size_t size, uintptr_t owner, uint32_t* dataOffset);
int sbm_free(uint8_t* block, uint32_t dataOffset);
// The block itself has already grown to newSize bytes.
int sbm_grow(uint8_t* block, std::size_t newSize);
