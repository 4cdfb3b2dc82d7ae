#pragma once

#include "core/multimatch/MultiMatchMemory.h"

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
