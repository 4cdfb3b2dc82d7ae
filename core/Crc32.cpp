#include "core/Crc32.h"

#include "core/LittleEndian.h"

constinit const Crc32Table g_crc32Table{};

uint32_t Crc32OfString(std::string_view text)
{
    const Crc32Table& t = g_crc32Table;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    size_t n = text.size();
    uint32_t crc = 0xFFFFFFFFu;
    // Eight bytes per step: the remainders of the eight bytes at their
    // distances from the end of the block are independent table lookups.
    for (; n >= 8; p += 8, n -= 8) {
        const uint32_t lo = LoadU32le(p) ^ crc;
        const uint32_t hi = LoadU32le(p + 4);
        crc = t.Slice(7, lo & 0xFF) ^ t.Slice(6, (lo >> 8) & 0xFF) ^ t.Slice(5, (lo >> 16) & 0xFF) ^
              t.Slice(4, lo >> 24) ^ t.Slice(3, hi & 0xFF) ^ t.Slice(2, (hi >> 8) & 0xFF) ^
              t.Slice(1, (hi >> 16) & 0xFF) ^ t.Slice(0, hi >> 24);
    }
    for (; n > 0; ++p, --n)
        crc = (crc >> 8) ^ t[(crc ^ *p) & 0xFF];
    return ~crc;
}
