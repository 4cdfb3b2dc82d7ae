#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// Byte-order helpers of the scan-file library. Every multi-byte value of a
// file is decoded from a byte span through these, never by casting the bytes
// to a struct: the file's layout and byte order need not match the program's.
// The caller has checked that `off + width` lies inside the span.
namespace sfbytes {

// Byte order codes used throughout the library: 1 Intel (little-endian),
// 2 Motorola (big-endian).
inline constexpr int kIntel = 1;
inline constexpr int kMotorola = 2;

inline uint16_t U16le(std::span<const uint8_t> b, std::size_t off)
{
    return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}
inline uint16_t U16be(std::span<const uint8_t> b, std::size_t off)
{
    return static_cast<uint16_t>((b[off] << 8) | b[off + 1]);
}
inline uint32_t U32le(std::span<const uint8_t> b, std::size_t off)
{
    return static_cast<uint32_t>(b[off]) | (static_cast<uint32_t>(b[off + 1]) << 8) |
           (static_cast<uint32_t>(b[off + 2]) << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}
inline uint32_t U32be(std::span<const uint8_t> b, std::size_t off)
{
    return (static_cast<uint32_t>(b[off]) << 24) | (static_cast<uint32_t>(b[off + 1]) << 16) |
           (static_cast<uint32_t>(b[off + 2]) << 8) | static_cast<uint32_t>(b[off + 3]);
}
inline uint64_t U64le(std::span<const uint8_t> b, std::size_t off)
{
    return static_cast<uint64_t>(U32le(b, off)) | (static_cast<uint64_t>(U32le(b, off + 4)) << 32);
}
inline uint64_t U64be(std::span<const uint8_t> b, std::size_t off)
{
    return (static_cast<uint64_t>(U32be(b, off)) << 32) | static_cast<uint64_t>(U32be(b, off + 4));
}

// In the given byte order (kMotorola is big-endian, anything else little).
inline uint16_t U16(std::span<const uint8_t> b, std::size_t off, int order)
{
    return order == kMotorola ? U16be(b, off) : U16le(b, off);
}
inline uint32_t U32(std::span<const uint8_t> b, std::size_t off, int order)
{
    return order == kMotorola ? U32be(b, off) : U32le(b, off);
}
inline uint64_t U64(std::span<const uint8_t> b, std::size_t off, int order)
{
    return order == kMotorola ? U64be(b, off) : U64le(b, off);
}

inline void PutU16le(std::span<uint8_t> b, std::size_t off, uint16_t v)
{
    b[off] = static_cast<uint8_t>(v);
    b[off + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32le(std::span<uint8_t> b, std::size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutU64le(std::span<uint8_t> b, std::size_t off, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Native-memory access for the library's own in-memory layouts (heaps and
// records that hold native values at byte offsets); memcpy keeps them free
// of alignment and aliasing traps.
template <typename T>
inline T LoadNative(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
inline void StoreNative(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

}  // namespace sfbytes
