/*
 * Checks the CRC-32 table and the string function against independent sources: zlib's own table
 * and function, a bit-by-bit calculation and fixed known values. Table and function are tested
 * separately, so a wrong entry can be told from a wrong loop.
 */
#include "core/helpers/Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace {

uint32_t ZlibCrc(std::string_view s)
{
    return static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}

TEST(Crc32, TableEqualsZlibsTable)
{
    const z_crc_t* zlibTable = get_crc_table();
    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(g_crc32Table[i], zlibTable[i]) << i;
}

TEST(Crc32, TableEntriesAreTheBytesShiftedOutWithTheReflectedPolynomial)
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Each round shifts out the lowest bit and, if it was 1, folds in the polynomial; eight
        // rounds use up the index byte.
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        ASSERT_EQ(g_crc32Table[i], c) << i;
    }
}

TEST(Crc32, KnownValues)
{
    struct Row {
        const char* name;
        std::string text;
        uint32_t crc;
    };
    const Row rows[] = {
        {"empty", "", 0},
        {"check string", "123456789", 0xCBF43926u},
        {"one letter", "a", 0xE8B7BE43u},
        {"pangram", "The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {"zero bytes count", std::string(4, '\0'), 0x2144DF1Cu},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Crc32OfString(row.text), row.crc);
        EXPECT_EQ(ZlibCrc(row.text), row.crc);
    }
}

TEST(Crc32, EqualsZlibForEveryLengthAndAlignment)
{
    std::mt19937 random(12345);
    // The largest offset and length, 7 + 4096 = 4103, must fit in these 4112 bytes.
    std::string data(4096 + 16, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    for (size_t offset = 0; offset < 8; ++offset)
        for (size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 100u, 1000u, 4096u}) {
            // The view does not copy, so the start address really moves with the offset.
            const std::string_view s(data.data() + offset, length);
            ASSERT_EQ(Crc32OfString(s), ZlibCrc(s)) << "offset " << offset << " length " << length;
        }
}

}  // namespace
