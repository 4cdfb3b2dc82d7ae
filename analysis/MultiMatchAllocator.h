#pragma once

#include "core/multimatch/MultiMatchMemory.h"

#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// MultiMatchAllocator: the allocator of the large flat arrays of a
// multi-match run (numbered links, candidates, their scratch). Blocks of at
// least kMultiMatchHugeBytes are mapped on their own in huge pages (see
// core/multimatch/MultiMatchMemory.h for why); smaller ones come from
// operator new.
template <class T>
using MultiMatchAllocator = MultiMatchBlockAllocator<T, MultiMatchLargeBlocks>;

// A vector whose storage comes from MultiMatchAllocator.
template <class T>
using MultiMatchVector = std::vector<T, MultiMatchAllocator<T>>;

// MultiMatchAllocator that leaves new elements default-initialised: resize()
// writes nothing into the new elements of a trivial type, so the first
// writes, which may run on the worker threads, take the page faults too,
// instead of one thread filling zeros first. Only for arrays whose every
// element is written before it is read.
template <class T>
struct MultiMatchUnfilledAllocator : MultiMatchAllocator<T> {
    MultiMatchUnfilledAllocator() = default;
    template <class U>
    MultiMatchUnfilledAllocator(const MultiMatchUnfilledAllocator<U>& /*other*/)  // NOLINT(google-explicit-constructor)
    {
    }

    template <class U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

// A vector whose storage comes from MultiMatchUnfilledAllocator.
template <class T>
using MultiMatchUnfilledVector = std::vector<T, MultiMatchUnfilledAllocator<T>>;
