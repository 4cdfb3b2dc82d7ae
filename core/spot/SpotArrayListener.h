#pragma once

#include <cstddef>
#include <cstdint>

class Gel;
struct Spot;

// SpotArrayListener: holds addresses of a gel's spot records (a cached
// selection, a window's current spot) and must follow them when the gel's
// spot array moves. `oldBase` is the old buffer's address (already freed:
// compare addresses, never read through it); the record at index i of the
// old buffer is now newBase[i], for i below `count`.
class SpotArrayListener {
public:
    virtual void OnSpotArrayMoved(Gel& gel, uintptr_t oldBase, std::size_t count, Spot* newBase) = 0;

protected:
    ~SpotArrayListener() = default;
};
