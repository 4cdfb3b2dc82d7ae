#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// MultiMatchAllocator: the allocator of the large flat arrays of a
// multi-match run (row links, candidates, their scratch). Blocks of at least
// kHugeBytes are mapped on their own and asked to be backed by 2 MB pages;
// smaller ones come from operator new. Filling fresh memory costs one page
// fault per page, and where a fault is slow (tens of microseconds on some
// virtual machines) filling the tens of megabytes of a 50-gel run in 4 kB
// pages costs more than the computation on them. Without huge pages the
// blocks still work, in small pages. Stateless: any two compare equal.
template <class T>
struct MultiMatchAllocator {
    using value_type = T;

    MultiMatchAllocator() = default;
    template <class U>
    MultiMatchAllocator(const MultiMatchAllocator<U>& /*other*/)  // NOLINT(google-explicit-constructor)
    {
    }

    T* allocate(std::size_t count);
    void deallocate(T* block, std::size_t count);

    template <class U>
    bool operator==(const MultiMatchAllocator<U>& /*other*/) const
    {
        return true;
    }
};

// The block functions behind MultiMatchAllocator: at least `bytes` bytes,
// aligned for any type; the size given back must be the one asked for.
void* MultiMatchAllocateHuge(std::size_t bytes);
void MultiMatchFreeHuge(void* block, std::size_t bytes);

// Blocks this large and larger are mapped on their own: the size of one
// huge page.
inline constexpr std::size_t kHugeBytes = std::size_t{2} << 20;

template <class T>
T* MultiMatchAllocator<T>::allocate(std::size_t count)
{
    if (count * sizeof(T) < kHugeBytes)
        return std::allocator<T>().allocate(count);
    return static_cast<T*>(MultiMatchAllocateHuge(count * sizeof(T)));
}

template <class T>
void MultiMatchAllocator<T>::deallocate(T* block, std::size_t count)
{
    if (count * sizeof(T) < kHugeBytes)
        std::allocator<T>().deallocate(block, count);
    else
        MultiMatchFreeHuge(block, count * sizeof(T));
}

// A vector whose storage comes from MultiMatchAllocator.
template <class T>
using MultiMatchVector = std::vector<T, MultiMatchAllocator<T>>;
