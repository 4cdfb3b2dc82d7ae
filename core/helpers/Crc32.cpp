#include "core/helpers/Crc32.h"

#include "core/base/LittleEndian.h"

constinit const Crc32Table g_crc32Table{};

uint32_t Crc32OfString(std::string_view text)
{
    constexpr int kStep = Crc32Table::kSlices;
    const Crc32Table& t = g_crc32Table;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    size_t n = text.size();
    uint32_t crc = 0xFFFFFFFFu;
    // kStep bytes per step: byte i of the block, followed by kStep - 1 - i
    // more bytes, contributes slice kStep - 1 - i of its value; only the
    // first four lookups wait for the previous step's result.
    for (; n >= kStep; p += kStep, n -= kStep) {
        uint32_t next = 0;
        for (int w = 0; w < kStep / 4; ++w) {
            const uint32_t word = LoadU32le(p + 4 * w) ^ (w == 0 ? crc : 0);
            for (int b = 0; b < 4; ++b)
                next ^= t.Slice(kStep - 1 - (4 * w + b), (word >> (8 * b)) & 0xFF);
        }
        crc = next;
    }
    for (; n > 0; ++p, --n)
        crc = (crc >> 8) ^ t[(crc ^ *p) & 0xFF];
    return ~crc;
}
