#include "core/multimatch/MultiMatchMemory.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

std::size_t MappedBytes(std::size_t bytes)
{
    return (bytes + kMultiMatchHugeBytes - 1) / kMultiMatchHugeBytes * kMultiMatchHugeBytes;
}

// Free blocks of one size class are chained through their first bytes.
struct FreeBlock {
    FreeBlock* next;
};

constexpr std::size_t kLine = 64;
constexpr std::size_t kClasses = kLinkPoolMaxBytes / kLine;

class LinkPool {
public:
    void* Allocate(std::size_t bytes)
    {
        const std::size_t size = SizeOf(bytes);
        const std::lock_guard<std::mutex> lock(mutex_);
        ++live_;
        FreeBlock*& head = free_[size / kLine - 1];
        if (head != nullptr) {
            FreeBlock* block = head;
            head = block->next;
            return block;
        }
        if (chunks_.empty() || used_ + size > kMultiMatchHugeBytes) {
            try {
                chunks_.push_back(MultiMatchMapHuge(kMultiMatchHugeBytes));
            } catch (...) {
                --live_;
                throw;
            }
            used_ = 0;
        }
        void* block = static_cast<char*>(chunks_.back()) + used_;
        used_ += size;
        return block;
    }

    void Free(void* block, std::size_t bytes)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        FreeBlock*& head = free_[SizeOf(bytes) / kLine - 1];
        head = new (block) FreeBlock{head};
        if (--live_ > 0)
            return;
        // Nothing in use: every table is gone, and so goes the memory but
        // the first chunk, which stays for the next blocks (a row made and
        // dropped alone would otherwise map and fault a chunk each time).
        for (std::size_t c = 1; c < chunks_.size(); ++c)
            MultiMatchUnmapHuge(chunks_[c], kMultiMatchHugeBytes);
        chunks_.resize(1);
        free_.fill(nullptr);
        used_ = 0;
    }

private:
    static std::size_t SizeOf(std::size_t bytes) { return bytes == 0 ? kLine : (bytes + kLine - 1) / kLine * kLine; }

    std::mutex mutex_;
    std::vector<void*> chunks_;
    std::size_t used_ = 0;  // bytes handed out of the last chunk
    std::array<FreeBlock*, kClasses> free_{};
    std::size_t live_ = 0;  // blocks handed out and not given back
};

LinkPool& ThePool()
{
    // Never destroyed: tables in static storage may free their links after
    // a pool in static storage would be gone.
    static LinkPool* pool = new LinkPool;
    return *pool;
}

}  // namespace

#if defined(__linux__)

// Huge pages need a mapping aligned to their size: one huge page more is
// mapped and the unaligned head and the tail are given back.
void* MultiMatchMapHuge(std::size_t bytes)
{
    const std::size_t size = MappedBytes(bytes);
    const std::size_t mapped = size + kMultiMatchHugeBytes;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // As operator new does: the process's allocation-failure handler ends
    // the run the way every other allocation failure does ("Not enough
    // memory", the protocol closed); only without one is the failure thrown.
    while (raw == MAP_FAILED) {
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
        raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kMultiMatchHugeBytes - 1) / kMultiMatchHugeBytes * kMultiMatchHugeBytes;
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::size_t tail = start + mapped - (aligned + size);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // Advice only: without it the block is the same, in small pages.
    madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void MultiMatchUnmapHuge(void* block, std::size_t bytes)
{
    if (block != nullptr)
        munmap(block, MappedBytes(bytes));
}

#else

void* MultiMatchMapHuge(std::size_t bytes)
{
    return ::operator new(MappedBytes(bytes), std::align_val_t{kMultiMatchHugeBytes});
}

void MultiMatchUnmapHuge(void* block, std::size_t /*bytes*/)
{
    ::operator delete(block, std::align_val_t{kMultiMatchHugeBytes});
}

#endif

// Under AddressSanitizer each slot array is a heap block of its own, aligned
// as a pooled one would be, so that the sanitizer still sees a write past
// its end; inside a pool chunk such a write would land in a neighbour.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolLinks = false;
#else
constexpr bool kPoolLinks = true;
#endif

void* MultiMatchLinkAllocate(std::size_t bytes)
{
    if (bytes > kLinkPoolMaxBytes)
        return ::operator new(bytes);
    if constexpr (!kPoolLinks)
        return ::operator new(bytes, std::align_val_t{kLine});
    return ThePool().Allocate(bytes);
}

void MultiMatchLinkFree(void* block, std::size_t bytes)
{
    if (block == nullptr)
        return;
    if (bytes > kLinkPoolMaxBytes)
        ::operator delete(block);
    else if constexpr (!kPoolLinks)
        ::operator delete(block, std::align_val_t{kLine});
    else
        ThePool().Free(block, bytes);
}

void* MultiMatchLargeAllocate(std::size_t bytes)
{
    if (bytes < kMultiMatchHugeBytes)
        return ::operator new(bytes);
    return MultiMatchMapHuge(bytes);
}

void MultiMatchLargeFree(void* block, std::size_t bytes)
{
    if (bytes < kMultiMatchHugeBytes)
        ::operator delete(block);
    else
        MultiMatchUnmapHuge(block, bytes);
}
