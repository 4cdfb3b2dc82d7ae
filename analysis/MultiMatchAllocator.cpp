#include "analysis/MultiMatchAllocator.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__linux__)

namespace {

std::size_t MappedBytes(std::size_t bytes)
{
    return (bytes + kHugeBytes - 1) / kHugeBytes * kHugeBytes;
}

}  // namespace

// Huge pages need a mapping aligned to their size: one huge page more is
// mapped and the unaligned head and the tail are given back.
void* MultiMatchAllocateHuge(std::size_t bytes)
{
    const std::size_t size = MappedBytes(bytes);
    const std::size_t mapped = size + kHugeBytes;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugeBytes - 1) / kHugeBytes * kHugeBytes;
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

void MultiMatchFreeHuge(void* block, std::size_t bytes)
{
    if (block != nullptr)
        munmap(block, MappedBytes(bytes));
}

#else

void* MultiMatchAllocateHuge(std::size_t bytes)
{
    return ::operator new(bytes);
}

void MultiMatchFreeHuge(void* block, std::size_t /*bytes*/)
{
    ::operator delete(block);
}

#endif
