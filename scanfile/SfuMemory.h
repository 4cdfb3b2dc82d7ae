#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Named blocks and checked allocation of the scan-file library.
//
// A named block is a registered allocation with a name and an aux name (each
// cut to 24 characters; null, empty or blank names become "noname" and
// "noauxname"). Its owner may give up the data pointer and keep only the
// handle (sfu_named_release), then claim the pointer again (sfu_named_claim).
// The data start 16 bytes into an allocation of round8(size) + 32 bytes, so
// they are 16-byte aligned. Sizes are limited to what an int32 holds.
//
// The registry is library-wide, in creation order, and guarded by a mutex.
struct NamedBlock {
    int32_t requestedSize = 0;
    int32_t allocatedSize = 0;
    char name[25] = {};
    char auxName[25] = {};
    uint8_t* data = nullptr;        // the address handed out
    uint8_t* allocation = nullptr;  // the underlying allocation (malloc)
};

// Allocates, registers and returns the data pointer; null when the memory
// cannot be had (nothing is registered then).
void* sfu_named_alloc(const char* name, const char* auxName, std::size_t size);
// Reallocates the block to round8(newSize) + 256 bytes, keeping its content.
// Returns the new data pointer, the old one when the reallocation failed (the
// block is unchanged), or null for an unknown pointer.
void* sfu_named_grow(void* data, std::size_t newSize);
// The handle of the block (and its registry position); the data stay.
NamedBlock* sfu_named_release(void* data, int* position = nullptr);
// The data pointer of a registered handle (and its position), or null.
void* sfu_named_claim(NamedBlock* handle, int* position = nullptr);
// The handle of a data pointer, or null.
NamedBlock* sfu_named_lookup(const void* data);
// Free the allocation and remove the block: -1 when it is not registered,
// else 0.
int sfu_named_free_handle(NamedBlock* handle);
int sfu_named_free(void* data);

// A copy of the registry's entries (name, aux name, requested size), in
// creation order, for diagnostics and tests.
struct NamedBlockInfo {
    std::string name;
    std::string auxName;
    int32_t size = 0;
};
std::vector<NamedBlockInfo> sfu_named_list();

// Checked allocation: every allocation of the library's record layer goes
// through these. Failure (or a count x size that overflows) raises
// CMVMemoryException "Memory allocation failed."; the tag is ignored.
void* sfu_xmalloc(std::size_t size, const char* tag);
void* sfu_xcalloc(std::size_t count, std::size_t size, const char* tag);
// Frees a non-null pointer; returns null.
void* sfu_xfree(void* pointer, const char* tag);
// Replaces the malloc'd text in the slot by a copy of text; a null text frees
// the old one and leaves null. Returns the new text.
char* sfu_set_string(char** slot, const char* text, const char* tag);
