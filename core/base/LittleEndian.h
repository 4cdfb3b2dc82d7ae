#pragma once

#include <cstdint>

// Little-endian words over raw bytes, independent of the machine's byte order
// and alignment (compilers turn these into single loads and stores). The
// caller has checked that four bytes are there.

inline uint32_t LoadU32le(const uint8_t* b)
{
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

inline void StoreU32le(uint32_t v, uint8_t* b)
{
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
    b[2] = static_cast<uint8_t>(v >> 16);
    b[3] = static_cast<uint8_t>(v >> 24);
}
