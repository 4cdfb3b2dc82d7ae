/*
 * Keeps a registry of named heap blocks and offers malloc wrappers that throw where malloc returns
 * null. A named block is a malloc'd buffer plus a NamedBlock record; callers identify it by data
 * pointer or by record address, and a linear search under the registry mutex turns either into a
 * list position. The named functions report failure through their return value, while sfu_xmalloc
 * and sfu_xcalloc throw CMVMemoryException. A named data pointer lies inside its allocation, so it
 * must go back through sfu_named_free or sfu_named_free_handle, not through sfu_xfree.
 */
#include "scanfile/SfuMemory.h"

#include "scanfile/CMVException.h"
#include "scanfile/SfuText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace {

// The data start this far into the allocation; the slack at both ends is
// what round8(size) + 32 leaves.
constexpr std::size_t kDataOffset = 16;
// The 512 leave room for rounding and slack in the int32 size fields: the largest request,
// 2147483135, rounds up to 2147483136, and the 256 bytes that sfu_named_grow adds give 2147483392,
// still below 2147483647.
constexpr std::size_t kMaxSize = static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) - 512;

std::size_t Round8(std::size_t n)
{
    return (n + 7) & ~static_cast<std::size_t>(7);
}

// Handles are the addresses of these records, so each record has its own heap object; stored by
// value, they would move whenever the vector grew or lost an element.
struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<NamedBlock>> blocks;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

void CopyName(char (&dst)[25], const char* name, const char* fallback)
{
    const char* text = (!name || !*name || sfu_is_blank(name)) ? fallback : name;
    sfu_copy_ellipsis(dst, text, sizeof dst, false);
}

// Position of the block with this handle or data pointer, or -1; the
// registry mutex is held.
int FindLocked(const Registry& r, const NamedBlock* handle, const void* data)
{
    for (std::size_t i = 0; i < r.blocks.size(); ++i) {
        const NamedBlock* b = r.blocks[i].get();
        if ((handle && b == handle) || (data && b->data == data))
            return static_cast<int>(i);
    }
    return -1;
}

// The caller holds the mutex. The record does not own its allocation, so that must be freed before
// erase destroys the record. Later blocks move down by one, which makes positions returned earlier
// stale.
int FreeAt(Registry& r, int position)
{
    if (position < 0)
        return -1;
    std::free(r.blocks[static_cast<std::size_t>(position)]->allocation);
    r.blocks.erase(r.blocks.begin() + position);
    return 0;
}

}  // namespace

void* sfu_named_alloc(const char* name, const char* auxName, std::size_t size)
{
    if (size > kMaxSize)
        return nullptr;
    const std::size_t total = Round8(size) + 32;
    auto* allocation = static_cast<uint8_t*>(std::malloc(total));
    if (!allocation)
        return nullptr;
    auto block = std::make_unique<NamedBlock>();
    block->requestedSize = static_cast<int32_t>(size);
    block->allocatedSize = static_cast<int32_t>(total);
    CopyName(block->name, name, "noname");
    CopyName(block->auxName, auxName, "noauxname");
    block->allocation = allocation;
    block->data = allocation + kDataOffset;
    void* data = block->data;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.blocks.push_back(std::move(block));
    return data;
}

void* sfu_named_grow(void* data, std::size_t newSize)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const int pos = FindLocked(r, nullptr, data);
    if (pos < 0)
        return nullptr;
    NamedBlock& b = *r.blocks[static_cast<std::size_t>(pos)];
    // An oversized request ends like a failed reallocation, with the old pointer. That pointer
    // alone does not prove failure, since realloc may also grow in place; requestedSize tells the
    // cases apart.
    if (newSize > kMaxSize)
        return b.data;
    const std::size_t total = Round8(newSize) + 256;
    auto* grown = static_cast<uint8_t*>(std::realloc(b.allocation, total));
    if (!grown)
        return b.data;
    // realloc may have moved the memory, so data is derived from the new base. Data pointers kept
    // by callers may now dangle, while the handle stays the same.
    b.allocation = grown;
    b.data = grown + kDataOffset;
    b.requestedSize = static_cast<int32_t>(newSize);
    b.allocatedSize = static_cast<int32_t>(total);
    return b.data;
}

NamedBlock* sfu_named_release(void* data, int* position)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const int pos = data ? FindLocked(r, nullptr, data) : -1;
    if (position)
        *position = pos;
    return pos < 0 ? nullptr : r.blocks[static_cast<std::size_t>(pos)].get();
}

void* sfu_named_claim(NamedBlock* handle, int* position)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The handle is only compared by address until a match is found, so an unregistered one yields
    // null without being dereferenced.
    const int pos = handle ? FindLocked(r, handle, nullptr) : -1;
    if (position)
        *position = pos;
    return pos < 0 ? nullptr : handle->data;
}

NamedBlock* sfu_named_lookup(const void* data)
{
    // No lock is taken here: sfu_named_release locks the mutex itself, and std::mutex must not be
    // locked twice by one thread.
    return sfu_named_release(const_cast<void*>(data));
}

int sfu_named_free_handle(NamedBlock* handle)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return FreeAt(r, handle ? FindLocked(r, handle, nullptr) : -1);
}

int sfu_named_free(void* data)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return FreeAt(r, data ? FindLocked(r, nullptr, data) : -1);
}

std::vector<NamedBlockInfo> sfu_named_list()
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<NamedBlockInfo> list;
    list.reserve(r.blocks.size());
    for (const auto& b : r.blocks)
        list.push_back({b->name, b->auxName, b->requestedSize});
    return list;
}

void* sfu_xmalloc(std::size_t size, const char*)
{
    // malloc(0) may return null, which would be mistaken for a failure here, so at least one byte
    // is requested.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw CMVMemoryException("Memory allocation failed.");
    return p;
}

void* sfu_xcalloc(std::size_t count, std::size_t size, const char*)
{
    if (size && count > std::numeric_limits<std::size_t>::max() / size)
        throw CMVMemoryException("Memory allocation failed.");
    void* p = std::calloc(count ? count : 1, size ? size : 1);
    if (!p)
        throw CMVMemoryException("Memory allocation failed.");
    return p;
}

void* sfu_xfree(void* pointer, const char*)
{
    std::free(pointer);
    return nullptr;
}

char* sfu_set_string(char** slot, const char* text, const char* tag)
{
    if (!slot)
        return nullptr;
    if (!text) {
        *slot = static_cast<char*>(sfu_xfree(*slot, tag));
        return nullptr;
    }
    const std::size_t n = std::strlen(text) + 1;
    // A text taken from the slot itself stays valid until it is copied.
    auto* copy = static_cast<char*>(sfu_xmalloc(n, tag));
    std::memcpy(copy, text, n);
    // The old text is freed only now, so the slot keeps it when sfu_xmalloc throws.
    std::free(*slot);
    *slot = copy;
    return copy;
}
