/*
 * Tests saving, loading and refusing colour scheme files, and what happens to a loaded scheme
 * afterwards. A file is a 32-bit count followed by ten-byte records, each a position and six
 * colour bytes. The tests build such bytes by hand or take them from a golden file, decode them,
 * and in some cases fit the separators to a bar width and rebuild a colour table, the path a
 * loaded scheme takes. Refusals come back as an empty optional, so a result must be checked before
 * it is used.
 */
#include "core/image/ColourSchemeFile.h"

#include "core/image/ColourTables.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A file that cannot be opened yields an empty string rather than an error; the checks for 94
// bytes are what would reveal it.
std::string Golden()
{
    const auto path = std::filesystem::path(TQ_SOURCE_DIR) / "tests/core/image/golden/builtin-scheme.tqc";
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Lowest byte first, whatever the machine's own order: 10 becomes 0A 00 00 00. The cast to
// unsigned makes -1 come out as four FF bytes.
std::string Int32(std::int32_t value)
{
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((static_cast<std::uint32_t>(value) >> shift) & 0xFF));
    return out;
}

TEST(ColourSchemeFile, NineSeparatorsSaveAsTheNinetyFourGoldenBytes)
{
    testenv::TempDir dir;
    const std::string path = (dir / "builtin.tqc").string();
    ASSERT_TRUE(WriteColourSchemeFile(path, BuiltInSeparators()));
    // Four bytes of count and nine records of ten bytes: 4 + 9 * 10 = 94.
    EXPECT_EQ(std::filesystem::file_size(path), 94u);
    std::ifstream file(path, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(written, Golden());
}

// The scheme was written in place: a full disk left a file cut short that
// every later load refused, and a link planted under the name had its
// target overwritten.
TEST(ColourSchemeFile, ASchemeIsWrittenWholeOrNotAtAllAndNeverThroughALink)
{
    // The tmpfs has room for the old scheme's page and nothing more.
    testenv::ForEachFullDisk({{testenv::FullDiskKind::Tmpfs, 4096},
                              {testenv::FullDiskKind::WriteSeam, 0},
                              {testenv::FullDiskKind::WriteSeam, 50}},
                             [](const testenv::FullDisk& disk, int) {
        const auto path = disk.Folder() / "mine.tqc";
        // The temporary stream closes at the end of this statement, so the old scheme is on disk
        // before the new save starts.
        std::ofstream(path, std::ios::binary) << Golden();
        EXPECT_FALSE(WriteColourSchemeFile(path.string(), BuiltInSeparators()));
        std::ifstream file(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), Golden()) << "the old scheme stays";
    });
    testenv::TempDir dir;
    const auto victim = dir.WriteFile("victim", "victim");
    std::filesystem::create_symlink(victim, dir / "linked.tqc");
    ASSERT_TRUE(WriteColourSchemeFile((dir / "linked.tqc").string(), BuiltInSeparators()));
    std::ifstream file(victim, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "victim");
    // file_size follows links, so a link still in place would report the six bytes of the victim.
    // 94 shows that the name now holds the scheme itself.
    EXPECT_EQ(std::filesystem::file_size(dir / "linked.tqc"), 94u);
}

TEST(ColourSchemeFile, AGoldenFileReadIntoAWideBarDoublesItsPositions)
{
    testenv::TempDir dir;
    const auto path = dir.WriteFile("golden.tqc", Golden());
    auto separators = ReadColourSchemeFile(path.string());
    ASSERT_TRUE(separators.has_value());
    // The golden scheme ends at 570, so a width of 1140 scales by two: 32 becomes 64 and 479
    // becomes 958. Only positions change, not colours.
    FitSchemeToWidth(*separators, 1140);
    const int doubled[] = {0, 64, 126, 190, 254, 516, 782, 958, 1140};
    ASSERT_EQ(separators->size(), std::size(doubled));
    for (std::size_t i = 0; i < std::size(doubled); ++i)
        EXPECT_EQ((*separators)[i]->position, doubled[i]) << i;
    EXPECT_EQ((*separators)[1]->colourBelow, PackColour(2, 0, 58));
    // The bar of 1140 pixels at 4 entries a pixel reaches index 4560; the
    // rebuild writes only the table (ASan would see a write past it).
    ColourTableEntries table{};
    RebuildColourTable(*separators, 4.0, table);
    EXPECT_EQ(table[0], 0xC1E8FFu);
}

TEST(ColourSchemeFile, BadFilesAreRefused)
{
    const std::string record = Int32(10) + std::string("\1\2\3\4\5\6", 6);
    struct Row {
        std::string name;
        std::string bytes;
    };
    // The rows vary one well-formed layout, so each points at a single rule: at least two records,
    // a length that matches the count exactly, positions that do not decrease, and a last position
    // above zero. The short row has 4 + 10 + 9 = 23 bytes where 24 are due. The count of 2^31-1
    // would wrap a size worked out in 32 bits.
    const Row rows[] = {
        {"empty", ""},
        {"count only", Int32(0)},
        {"count -1", Int32(-1) + record + record},
        {"count 2^31-1", Int32(0x7FFFFFFF) + record + record},
        {"count 1", Int32(1) + record},
        {"one byte short", Int32(2) + Int32(0) + "\1\2\3\4\5\6" + record.substr(0, 9)},
        {"one byte long", Int32(2) + Int32(0) + "\1\2\3\4\5\6" + record + "x"},
        {"decreasing", Int32(2) + Int32(20) + "\1\2\3\4\5\6" + record},
        {"last not positive", Int32(2) + Int32(-5) + "\1\2\3\4\5\6" + Int32(0) + "\1\2\3\4\5\6"},
        {"six bytes of text", "scheme"},
    };
    testenv::TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(DecodeColourScheme(Bytes(row.bytes)).has_value());
        const auto path = dir.WriteFile("bad.tqc", row.bytes);
        EXPECT_FALSE(ReadColourSchemeFile(path.string()).has_value());
    }
    EXPECT_FALSE(ReadColourSchemeFile((dir / "missing.tqc").string()).has_value());
    // The counterpart of the rows above: the same records with positions 0 and 10 are accepted, so
    // the refusals do not come from the way the bytes are built.
    const std::string good = Int32(2) + Int32(0) + "\1\2\3\4\5\6" + record;
    EXPECT_TRUE(DecodeColourScheme(Bytes(good)).has_value());
}

TEST(ColourSchemeFile, TruncationAndByteFlipsEndInACleanLoadOrARefusal)
{
    const std::string golden = Golden();
    ASSERT_EQ(golden.size(), 94u);
    // The count in the file still says nine records, so no shorter prefix can match it.
    for (std::size_t length = 0; length < golden.size(); ++length)
        EXPECT_FALSE(DecodeColourScheme(Bytes(golden.substr(0, length))).has_value()) << length;
    for (std::size_t offset = 0; offset < golden.size(); ++offset) {
        // The masks flip the lowest bit, the highest bit and all bits; in the last byte of an
        // integer the highest bit is its sign.
        for (const unsigned char mask : {0x01, 0x80, 0xFF}) {
            std::string flipped = golden;
            flipped[offset] = static_cast<char>(flipped[offset] ^ mask);
            auto separators = DecodeColourScheme(Bytes(flipped));
            if (!separators)
                continue;
            // A flip in a colour byte or a position can still make a valid scheme. What loads must
            // then survive fitting and rebuilding, even with positions far from the bar.
            FitSchemeToWidth(*separators, 570);
            ColourTableEntries table{};
            RebuildColourTable(*separators, 4.0, table);
            EXPECT_GE(separators->size(), 2u);
        }
    }
}

TEST(ColourSchemeFile, TheNameIsTheTextAfterTheLastSlashOfEitherKind)
{
    EXPECT_EQ(SchemeFileName("/home/a/warm.tqc"), "warm.tqc");
    EXPECT_EQ(SchemeFileName("C:\\schemes\\cold.tqc"), "cold.tqc");
    EXPECT_EQ(SchemeFileName("a\\b/c.tqc"), "c.tqc");
    EXPECT_EQ(SchemeFileName("plain.tqc"), "plain.tqc");
}

}  // namespace
