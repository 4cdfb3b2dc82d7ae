#pragma once

#include <cstddef>

// Memory of the multi-match tables and runs. Filling fresh memory costs one
// page fault per page, and where a fault is slow (tens of microseconds on
// some virtual machines) filling the tens of megabytes of a 50-gel table or
// run in 4 kB pages costs more than the work done in them. So large blocks
// are mapped on their own and asked to be backed by 2 MB pages, and the
// many small link slot arrays of a table's rows are cut from such blocks.
// Without huge pages everything works the same, in small pages.

// Blocks of this size and larger are worth mapping on their own: one huge
// page.
inline constexpr std::size_t kMultiMatchHugeBytes = std::size_t{2} << 20;

// At least `bytes` bytes (a multiple of kMultiMatchHugeBytes is mapped),
// aligned to a huge page. When the memory cannot be mapped the process's
// allocation-failure handler runs, as for operator new (it ends the run);
// without one std::bad_alloc is thrown. Give it back with the same size.
void* MultiMatchMapHuge(std::size_t bytes);
void MultiMatchUnmapHuge(void* block, std::size_t bytes);

// Blocks of up to kLinkPoolMaxBytes bytes come from a pool of huge blocks:
// sizes are rounded up to 64 bytes (a cache line), a freed block is kept for
// the next of its size, and when no block is in use any more the pool gives
// its memory back but one huge block, as a table is dropped after its run.
// Larger blocks come from operator new. Thread-safe.
inline constexpr std::size_t kLinkPoolMaxBytes = 4096;
void* MultiMatchLinkAllocate(std::size_t bytes);
void MultiMatchLinkFree(void* block, std::size_t bytes);

// Blocks of at least kMultiMatchHugeBytes mapped on their own in huge pages,
// smaller ones from operator new: for the large flat arrays of a run.
void* MultiMatchLargeAllocate(std::size_t bytes);
void MultiMatchLargeFree(void* block, std::size_t bytes);

// A stateless allocator (any two compare equal) over a pair of block
// functions: Blocks::Allocate(bytes) and Blocks::Free(block, bytes).
template <class T, class Blocks>
struct MultiMatchBlockAllocator {
    using value_type = T;

    MultiMatchBlockAllocator() = default;
    template <class U>
    MultiMatchBlockAllocator(const MultiMatchBlockAllocator<U, Blocks>& /*other*/)  // NOLINT(google-explicit-constructor)
    {
    }

    T* allocate(std::size_t count) { return static_cast<T*>(Blocks::Allocate(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) { Blocks::Free(block, count * sizeof(T)); }

    template <class U>
    bool operator==(const MultiMatchBlockAllocator<U, Blocks>& /*other*/) const
    {
        return true;
    }
};

struct MultiMatchLinkBlocks {
    static void* Allocate(std::size_t bytes) { return MultiMatchLinkAllocate(bytes); }
    static void Free(void* block, std::size_t bytes) { MultiMatchLinkFree(block, bytes); }
};

struct MultiMatchLargeBlocks {
    static void* Allocate(std::size_t bytes) { return MultiMatchLargeAllocate(bytes); }
    static void Free(void* block, std::size_t bytes) { MultiMatchLargeFree(block, bytes); }
};

// The allocator of a row's link slots.
template <class T>
using MultiMatchLinkAllocator = MultiMatchBlockAllocator<T, MultiMatchLinkBlocks>;
