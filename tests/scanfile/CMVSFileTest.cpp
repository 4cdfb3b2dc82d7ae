/*
 * Tests reading, mapping, updating and compacting of the block container behind sf_open. Two files
 * worked out byte by byte fix the format, and ScanFileWriter is checked against them before its
 * output serves the other tests. A file starts with 136 header bytes and a 4-byte block count,
 * followed by a table whose entry 0 stands for the file and links the blocks into a ring through
 * prev and next. Reading must leave a file untouched, while closing in update mode may cut or
 * compact it. Errors are mostly compared by the code of the CMVSFileException, which CodeOf
 * extracts.
 */
#include "scanfile/CMVSFile.h"

#include "scanfile/CMVException.h"
#include "scanfile/SfErrors.h"
#include "tests/support/ScanFileWriter.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

using testscan::ScanFileWriter;

namespace {

// Takes ints because values above 0x7F would be refused as a narrowing conversion in a list of
// char.
std::string HexBytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

// 6 characters, 72 blanks and the line end make up the fixed 80 bytes.
std::string DescriptionField()
{
    return "golden" + std::string(72, ' ') + "\r\n";
}

// Worked out by hand: a version 2.0 Motorola file with one 4-byte pixel block.
std::string GoldenV20Motorola()
{
    // The text parts are 2, 26, 4, 24 and 80 bytes long, so the block count starts at 136 and the
    // table at 140.
    std::string f = "\xAF\xAF";
    f += "Stable File Version 2.0 \r\n";
    f += "  \r\n";
    f += "Motorola Format       \r\n";
    f += DescriptionField();
    f += HexBytes({0, 0, 0, 2});
    f += HexBytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xB8, 0, 1, 0, 1});
    f += HexBytes({0, 0x82, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0xB4, 0, 0, 0, 4, 0, 1, 0, 1});
    f += HexBytes({1, 2, 3, 4});
    return f;
}

// Worked out by hand: a version 2.1 Intel file, status "RS", a 2-byte pixel
// block and a 6-byte free block whose first spare word is 0x11223344.
std::string GoldenV21Intel()
{
    std::string f = "\xAF\xAF";
    f += "Stable File V2.1(CFR)   \r\n";
    f += "RS\r\n";
    f += "Intel Format          \r\n";
    f += DescriptionField();
    f += HexBytes({3, 0, 0, 0});
    std::string zeros16(16, '\0');
    f += HexBytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1, 0}) + zeros16;
    f += HexBytes({0x82, 0, 1, 0, 0, 0, 0, 0, 0xF8, 0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 0}) + zeros16;
    f += HexBytes({1, 0, 1, 0, 0, 0, 0, 0, 0xFA, 0, 0, 0, 6, 0, 0, 0, 1, 0, 1, 0}) +
         HexBytes({0x44, 0x33, 0x22, 0x11}) + std::string(12, '\0');
    f += HexBytes({0xAB, 0xCD, 0, 0, 0, 0, 0, 0});
    return f;
}

// Neighbouring bytes differ by 7 and the seed shifts the start: seed 1 gives 1, 8, 15. Blocks with
// different seeds are told apart, and a read at a wrong offset shows.
std::string Pattern(std::size_t n, int seed)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed)) & 0xFF);
    return s;
}

// A scan-file-like container: dictionary, header and pixel blocks with free
// space between and behind them.
ScanFileWriter ScanLike(bool v21, bool motorola)
{
    ScanFileWriter w;
    w.Version21(v21).Motorola(motorola).Description("Marvello Scan File - ID 7");
    // The slots are numbered in the order of adding: 1 is type 128, 2 is free, 3 is type 129, 4 is
    // type 130 and 5 is free. With entry 0 the table has 6 entries, and tests below rely on these
    // numbers.
    w.AddBlock(128, 0, Pattern(24, 1), 1).AddFree(16).AddBlock(129, 0, Pattern(40, 2), 1);
    w.AddBlock(130, 0, Pattern(12, 3), 1).AddFree(8);
    return w;
}

std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The bytes of a block, read through a block handle.
std::string BlockBytes(CMVSFile& file, uint16_t type, uint32_t id)
{
    auto handle = file.OpenBlock(type, id, false);
    std::string bytes(handle->size, '\0');
    sf_read_block(*handle, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    // The handle is given back to the file, and false says that nothing was written through it.
    file.ReleaseBlock(std::move(handle), false);
    return bytes;
}

// The code of the CMVSFileException that f raises, or -1.
int CodeOf(const std::function<void()>& f)
{
    // Exceptions of other types are not caught here and fail the test, so -1 means that f returned
    // normally.
    try {
        f();
    } catch (const CMVSFileException& e) {
        return e.Code();
    }
    return -1;
}

class CMVSFileTest : public ::testing::Test {
protected:
    std::filesystem::path Write(const std::string& bytes, const std::string& name = "scan.1sc")
    {
        return dir.WriteFile(name, bytes);
    }
    std::unique_ptr<CMVSFile> Open(const std::filesystem::path& p, int mode = CMVSFile::kModeRead)
    {
        return sf_open(p.c_str(), mode, false);
    }
    int OpenCode(const std::string& bytes)
    {
        const auto p = Write(bytes);
        // The file object is dropped at once; just the outcome of opening it matters.
        return CodeOf([&] { Open(p); });
    }
    testenv::TempDir dir;
};

}  // namespace

TEST_F(CMVSFileTest, GoldenVersion20MotorolaFileReadsAsWorkedOutByHand)
{
    auto file = Open(Write(GoldenV20Motorola()));
    EXPECT_EQ(file->Version(), CMVSFile::kVersion20);
    EXPECT_FALSE(file->IsVersion21());
    EXPECT_EQ(file->ByteOrder(), 1);
    ASSERT_EQ(file->Table().size(), 2u);
    // 140 bytes of header and count plus two entries of 20 bytes put the pixel block at 180. Its 4
    // bytes end the file at 184, which entry 0 holds as its size.
    EXPECT_EQ(file->Table()[0].size, 184u);
    EXPECT_EQ(file->Table()[0].next, 1);
    const SFBlockEntry* pixels = file->FindBlock(130, 0);
    ASSERT_NE(pixels, nullptr);
    // This is the byte order noted for the content of the block. It stays as stored, although the
    // table itself has been converted.
    EXPECT_EQ(pixels->byteOrder, 2);
    EXPECT_EQ(pixels->offset, 180u);
    EXPECT_EQ(pixels->size, 4u);
    EXPECT_EQ(BlockBytes(*file, 130, 0), HexBytes({1, 2, 3, 4}));
    const std::string header(file->HeaderImage().begin(), file->HeaderImage().end());
    // The header in memory already says Intel, because the table is converted when the file is
    // opened.
    EXPECT_EQ(header.substr(32, 24), "Intel Format          \r\n");
}

TEST_F(CMVSFileTest, GoldenVersion21IntelFileReadsAsWorkedOutByHand)
{
    auto file = Open(Write(GoldenV21Intel()));
    EXPECT_TRUE(file->IsVersion21());
    EXPECT_EQ(file->StatusFlags(), 3);
    EXPECT_TRUE(file->HasStatusR());
    EXPECT_TRUE(file->HasStatusS());
    ASSERT_EQ(file->Table().size(), 3u);
    // Version 2.1 entries have 36 bytes: 140 + 3 * 36 = 248 is where the pixels start, 250 the
    // free block, and 256 the end of the file.
    EXPECT_EQ(file->Table()[0].size, 256u);
    EXPECT_EQ(file->Table()[2].type, kSfBlockFree);
    EXPECT_EQ(file->Table()[2].offset, 250u);
    EXPECT_EQ(file->Table()[2].spare[0], 0x11223344u);
    EXPECT_EQ(BlockBytes(*file, 130, 0), HexBytes({0xAB, 0xCD}));
    // The result lists positions in the table, not block types.
    EXPECT_EQ(file->BlocksInFileOrder(), (std::vector<uint16_t>{1, 2}));
}

TEST_F(CMVSFileTest, TestWriterReproducesTheHandWorkedBytes)
{
    ScanFileWriter v20;
    v20.Version21(false).Motorola(true).Description("golden").AddBlock(130, 0, HexBytes({1, 2, 3, 4}));
    EXPECT_EQ(v20.Bytes(), GoldenV20Motorola());
    ScanFileWriter v21;
    v21.Status("RS").Description("golden").AddBlock(130, 0, HexBytes({0xAB, 0xCD}));
    // The free block is added as an ordinary block of type 1, since this form also takes the spare
    // words.
    v21.AddBlock(1, 0, std::string(6, '\0'), 1, {0x11223344, 0, 0, 0});
    EXPECT_EQ(v21.Bytes(), GoldenV21Intel());
}

TEST_F(CMVSFileTest, IntelMotorolaAndVersion20FilesGiveTheSameBlockTable)
{
    struct Variant {
        const char* name;
        bool v21;
        bool motorola;
    };
    const Variant variants[] = {{"v2.1 Intel", true, false}, {"v2.1 Motorola", true, true}, {"v2.0", false, false}};
    std::vector<std::vector<SFBlockEntry>> tables;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        ScanFileWriter w = ScanLike(v.v21, v.motorola);
        auto file = Open(Write(w.Bytes(), std::string(v.name) + ".1sc"));
        EXPECT_EQ(file->ByteOrder(), 1);
        std::vector<SFBlockEntry> table(file->Table().begin(), file->Table().end());
        // Offsets are compared from the end of the table, whose size differs.
        const uint32_t tableEnd = static_cast<uint32_t>(w.TableOffset() + table.size() * w.EntrySize());
        for (std::size_t i = 1; i < table.size(); ++i)
            table[i].offset -= tableEnd;
        // Entry 0 holds the size of the whole file, table included, so it needs the same
        // correction.
        table[0].size -= tableEnd;
        tables.push_back(table);
        EXPECT_EQ(BlockBytes(*file, 129, 0), Pattern(40, 2));
    }
    for (std::size_t v = 1; v < tables.size(); ++v) {
        SCOPED_TRACE(variants[v].name);
        ASSERT_EQ(tables[v].size(), tables[0].size());
        for (std::size_t i = 0; i < tables[0].size(); ++i) {
            SCOPED_TRACE(i);
            // The spare words are left out of the comparison, because version 2.0 does not store
            // them.
            const SFBlockEntry& a = tables[0][i];
            const SFBlockEntry& b = tables[v][i];
            EXPECT_EQ(a.type, b.type);
            EXPECT_EQ(a.byteOrder, b.byteOrder);
            EXPECT_EQ(a.id, b.id);
            EXPECT_EQ(a.offset, b.offset);
            EXPECT_EQ(a.size, b.size);
            EXPECT_EQ(a.prev, b.prev);
            EXPECT_EQ(a.next, b.next);
        }
    }
}

TEST_F(CMVSFileTest, SpareWordsAreZeroInVersion20AndTakenAsStoredFromMotorola)
{
    for (bool motorola : {false, true}) {
        SCOPED_TRACE(motorola ? "Motorola" : "Intel");
        ScanFileWriter w;
        w.Motorola(motorola).AddBlock(130, 0, "ab", 1, {0x01020304, 0, 0, 0xA0B0C0D0});
        auto file = Open(Write(w.Bytes()));
        const SFBlockEntry* e = file->FindBlock(130, 0);
        ASSERT_NE(e, nullptr);
        // The other fields are converted from Motorola order, but the spare words are not: the
        // bytes 01 02 03 04 are read as 0x04030201.
        EXPECT_EQ(e->spare[0], motorola ? 0x04030201u : 0x01020304u);
        EXPECT_EQ(e->spare[3], motorola ? 0xD0C0B0A0u : 0xA0B0C0D0u);
    }
    ScanFileWriter v20;
    // The sevens have no place in the shorter entries, so the reader must supply zeros.
    v20.Version21(false).AddBlock(130, 0, "ab", 1, {7, 7, 7, 7});
    auto file = Open(Write(v20.Bytes()));
    EXPECT_EQ(file->FindBlock(130, 0)->spare, (std::array<uint32_t, 4>{}));
}

TEST_F(CMVSFileTest, StatusCodesSetTheirFlagsAndUnknownCodesNone)
{
    struct Row {
        const char* code;
        bool v21;
        int flags;
        bool r;
        bool s;
    };
    // R adds 1, S adds 2 and D adds 4, so RS gives 3 and RD gives 5. The last row shows that
    // version 2.0 still sets the flag for S, while HasStatusS is false there.
    const Row rows[] = {
        {"  ", true, 0, false, false}, {"R ", true, 1, true, false}, {"S ", true, 2, false, true},
        {"RS", true, 3, true, true},   {"D ", true, 4, false, false}, {"RD", true, 5, true, false},
        {"XY", true, 0, false, false}, {"S ", false, 2, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.code) + (row.v21 ? " v2.1" : " v2.0"));
        ScanFileWriter w;
        w.Version21(row.v21).Status(row.code).AddBlock(130, 0, "x");
        auto file = Open(Write(w.Bytes()));
        EXPECT_EQ(file->StatusFlags(), row.flags);
        EXPECT_EQ(file->HasStatusR(), row.r);
        EXPECT_EQ(file->HasStatusS(), row.s);
    }
}

TEST_F(CMVSFileTest, FindBlockNeverReturnsEntryZeroOrTypeZero)
{
    ScanFileWriter w = ScanLike(true, false);
    // Adds unused slots of type 0, so a search for type 0 has more than entry 0 that it could
    // wrongly return.
    w.ExtraSlots(2);
    auto file = Open(Write(w.Bytes()));
    EXPECT_EQ(file->FindBlock(0, 0), nullptr);
    EXPECT_EQ(file->FindBlock(131, 0), nullptr);
    EXPECT_EQ(file->FindBlock(130, 1), nullptr);
    const SFBlockEntry* e = file->FindBlock(130, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e, &file->Table()[0]);
    // FindBlock answers null for an absent block, whereas OpenBlock raises code 24.
    EXPECT_EQ(CodeOf([&] { file->OpenBlock(131, 0, false); }), 24);
}

TEST_F(CMVSFileTest, BlocksInFileOrderFollowTheRingNotTheSlots)
{
    ScanFileWriter w = ScanLike(true, false);
    // The first block now stands in slot 5 and the last in slot 1, so going through the slots
    // would give the reverse of the file order.
    w.ReverseSlots(true);
    auto file = Open(Write(w.Bytes()));
    const std::vector<uint16_t> order = file->BlocksInFileOrder();
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order, (std::vector<uint16_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(file->Table()[order[0]].type, 128);
    EXPECT_EQ(file->Table()[order[3]].type, 130);
    EXPECT_EQ(BlockBytes(*file, 130, 0), Pattern(12, 3));
}

TEST_F(CMVSFileTest, ReadingPastTheEndOfABlockIsCodeOne)
{
    auto file = Open(Write(ScanLike(true, false).Bytes()));
    auto handle = file->OpenBlock(130, 0, false);
    uint8_t buffer[16];
    // The block has 12 bytes. After 10 of them 2 are left, so asking for 3 must fail, although the
    // buffer has room for 16.
    sf_read_block(*handle, buffer, 10);
    EXPECT_EQ(CodeOf([&] { sf_read_block(*handle, buffer, 3); }), 1);
}

TEST_F(CMVSFileTest, MapViewOfTheFileGivesBlock130sBytes)
{
    auto file = Open(Write(ScanLike(true, false).Bytes()));
    const SFBlockEntry* e = file->FindBlock(130, 0);
    ASSERT_NE(e, nullptr);
    // The argument is the number of bytes needed from the start of the file, and the returned
    // pointer stands at byte 0. The block is therefore found at its offset from base, and base is
    // what has to be unmapped.
    const uint8_t* base = file->MapView(static_cast<uint64_t>(e->offset) + e->size);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base) + e->offset, e->size), Pattern(12, 3));
    sf_unmap_view(base);
}

TEST_F(CMVSFileTest, MapViewPastTheEndOfTheFileIsRefusedWithoutABusError)
{
    const auto p = Write(ScanLike(true, false).Bytes());
    auto file = Open(p);
    const uint64_t size = std::filesystem::file_size(p);
    try {
        // 16384 bytes more than the file has would reach into pages with no file behind them,
        // where touching the memory raises a bus error. The call must therefore refuse beforehand.
        file->MapView(size + 4096 * 4);
        FAIL() << "mapped past the end";
    } catch (const CMVWin32ErrorException& e) {
        EXPECT_NE(e.SystemError(), 0);
    }
}

TEST_F(CMVSFileTest, AFileOpenedForReadingIsNeverWrittenNorMappedWritable)
{
    // Plenty of interior free space: update mode would compact this file.
    ScanFileWriter w;
    w.AddBlock(128, 0, Pattern(10, 1)).AddFree(500).AddBlock(130, 0, Pattern(10, 2)).AddFree(100);
    const std::string bytes = w.Bytes();
    const auto p = Write(bytes);
    // Set back an hour, so that a write made during the test would change the time visibly.
    std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // Read back rather than calculated, because the file system may round the time it stores.
    const auto stamp = std::filesystem::last_write_time(p);
    {
        auto file = Open(p);
        // Code 5 answers each request for write access to a file that was opened for reading.
        EXPECT_EQ(CodeOf([&] { file->OpenBlock(130, 0, true); }), 5);
        EXPECT_EQ(CodeOf([&] { file->MapViewForWrite(0); }), 5);
        file->Close();
    }
    EXPECT_EQ(ReadFile(p), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(p), stamp);
}

TEST_F(CMVSFileTest, BadHeadersGiveTheirCodes)
{
    ScanFileWriter good = ScanLike(true, false);
    const std::string valid = good.Bytes();
    // The padding takes the text past 136 bytes. The length is checked before the signature, so
    // the same text on its own gives code 1 instead of 30.
    std::string oldFormat = "#SF-1.0\n" + std::string(300, 'o');
    std::string copyright = "copyright = Marvello\n" + std::string(300, 'c');
    ScanFileWriter badOrder = ScanLike(true, false);
    badOrder.OrderText("PDP-11 Format");
    ScanFileWriter hugeCount = ScanLike(true, false);
    // A table of that many entries would need far more bytes than the file has. Multiplying by the
    // entry size in 32 bits would overflow and could hide this.
    hugeCount.CountOverride(0xFFFFFFFFu);
    ScanFileWriter hugeCountMotorola = ScanLike(true, true);
    // 0xFFFFFFFF reads the same in either byte order, so this case tests the same limit on the
    // converting path.
    hugeCountMotorola.CountOverride(0xFFFFFFFFu);
    struct Row {
        const char* name;
        std::string bytes;
        int code;
    };
    // The cut lengths sit on the limits: 135 is one byte short of the header, 138 ends in the
    // middle of the count, and 140 + 36 * 3 leaves three of the six entries.
    const Row rows[] = {
        {"old format", oldFormat, 30},
        {"copyright line", copyright, 30},
        {"unknown signature", "Some other file" + std::string(300, 'x'), 6},
        {"byte order neither Intel nor Motorola", badOrder.Bytes(), 8},
        {"header under 136 bytes", valid.substr(0, 135), 1},
        {"old format under 136 bytes", "#SF-1.0\n", 1},
        {"no block count", valid.substr(0, 138), 1},
        {"table cut short", valid.substr(0, 140 + 36 * 3), 1},
        {"block count 0xFFFFFFFF", hugeCount.Bytes(), 1},
        {"Motorola block count 0xFFFFFFFF", hugeCountMotorola.Bytes(), 1},
        {"empty file", "", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OpenCode(row.bytes), row.code);
    }
}

TEST_F(CMVSFileTest, OldFormatFileCarriesItsFirst128BytesAsDetail)
{
    const std::string bytes = "#SF-1.0\n" + Pattern(300, 40);
    const auto p = Write(bytes);
    try {
        Open(p);
        FAIL() << "opened";
    } catch (const CMVSFileException& e) {
        EXPECT_EQ(e.Code(), 30);
        EXPECT_STREQ(e.Message(), "Old format file");
        // The detail ends at the first zero byte or after 128 bytes. The pattern reaches zero at
        // its index 104, as 104 * 7 + 40 = 768, so with the 8 bytes in front 112 bytes are
        // expected.
        EXPECT_EQ(e.Detail(), std::string(bytes.c_str(), std::min<std::size_t>(128, std::strlen(bytes.c_str()))));
        EXPECT_EQ(e.Detail().rfind("#SF-1.0\n", 0), 0u);
    }
}

TEST_F(CMVSFileTest, MissingFileIsCode13AndNullPathGivesNoFile)
{
    EXPECT_EQ(CodeOf([&] { sf_open((dir / "missing.1sc").c_str(), 0, false); }), 13);
    // Without a path and without the create flag the result is a null pointer, not an exception.
    EXPECT_EQ(sf_open(nullptr, 0, false), nullptr);
    try {
        sf_open((dir / "missing.1sc").c_str(), 0, false);
    } catch (const CMVSFileException& e) {
        EXPECT_STREQ(e.Message(), "File not found.");
    }
}

TEST_F(CMVSFileTest, ABlockBeyondTheEndOfTheFileIsRefused)
{
    ScanFileWriter w = ScanLike(true, false);
    w.EditEntries([](std::vector<ScanFileWriter::Entry>& t) {
        for (auto& e : t)
            if (e.type == 130)
                e.size = 0xFFFFFF00u;
    });
    // Opening still succeeds; the bad size is found when the block is opened or mapped, or when
    // the ring is walked.
    auto file = Open(Write(w.Bytes()));
    EXPECT_EQ(CodeOf([&] { file->OpenBlock(130, 0, false); }), 1);
    const SFBlockEntry* e = file->FindBlock(130, 0);
    EXPECT_THROW(file->MapView(static_cast<uint64_t>(e->offset) + e->size), CMVWin32ErrorException);
    EXPECT_EQ(CodeOf([&] { file->BlocksInFileOrder(); }), 11);
}

TEST_F(CMVSFileTest, BrokenRingsAreWalkedBoundedlyAndRefused)
{
    struct Row {
        const char* name;
        std::function<void(std::vector<ScanFileWriter::Entry>&)> edit;
    };
    // Each edit breaks one rule of the ring. Setting t[3].next to 2 makes slots 2 and 3 point at
    // each other, so a walk that merely waits for entry 0 would never end. An offset of 100 lies
    // in front of the end of the table at 356.
    const Row rows[] = {
        {"loop before the end", [](auto& t) { t[3].next = 2; }},
        {"next beyond the table", [](auto& t) { t[2].next = 400; }},
        {"next into entry 0", [](auto& t) { t[2].next = 0; }},
        {"back link disagrees", [](auto& t) { t[4].prev = 1; }},
        {"first block not linked back", [](auto& t) { t[1].prev = 3; }},
        {"unused slot in the ring", [](auto& t) { t[3].type = 0; }},
        {"blocks overlap", [](auto& t) { t[3].offset = t[2].offset; }},
        {"block inside the table", [](auto& t) { t[1].offset = 100; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScanFileWriter w = ScanLike(true, false);
        w.EditEntries(row.edit);
        const std::string bytes = w.Bytes();
        const auto p = Write(bytes);
        {
            auto file = Open(p);
            EXPECT_EQ(CodeOf([&] { file->BlocksInFileOrder(); }), 11);
        }
        // Update mode must not compact or cut a file whose ring is broken.
        auto file = Open(p, CMVSFile::kModeUpdate);
        // Closing in update mode walks the ring before it moves or cuts anything, so the error
        // comes while the file is still unchanged.
        EXPECT_EQ(CodeOf([&] { file->Close(); }), 11);
        EXPECT_EQ(ReadFile(p), bytes);
    }
}

TEST_F(CMVSFileTest, UpdateCloseCompactsWhenInteriorFreeSpaceExceedsAQuarter)
{
    ScanFileWriter w;
    w.Description("compact me");
    // The data adds up to 10 + 20 + 16 = 46 bytes and the free space between the blocks to 350.
    // The file has 392 + 404 = 796 bytes, so 350 is well above a quarter.
    w.AddBlock(128, 0, Pattern(10, 1)).AddFree(200).AddBlock(129, 0, Pattern(20, 2)).AddFree(150);
    w.AddBlock(130, 0, Pattern(16, 3)).AddFree(8);
    const auto p = Write(w.Bytes());
    // Seven entries: entry 0 and the six blocks added above. The table keeps its size when the
    // file is compacted.
    const std::size_t tableEnd = 140 + 7 * 36;
    std::ostringstream progress;
    {
        auto file = Open(p, CMVSFile::kModeUpdate);
        file->SetProgressStream(&progress);
        file->Close();
    }
    EXPECT_EQ(progress.str(), "Compressing file\nFile size reduced to " + std::to_string(tableEnd + 46) + "\n");
    // 392 bytes up to the end of the table plus 46 bytes of data: 438 are left of 796.
    EXPECT_EQ(std::filesystem::file_size(p), tableEnd + 46);
    auto file = Open(p);
    EXPECT_EQ(BlockBytes(*file, 128, 0), Pattern(10, 1));
    EXPECT_EQ(BlockBytes(*file, 129, 0), Pattern(20, 2));
    EXPECT_EQ(BlockBytes(*file, 130, 0), Pattern(16, 3));
    EXPECT_EQ(file->Table()[0].size, tableEnd + 46);
    const std::vector<uint16_t> order = file->BlocksInFileOrder();
    // The three free blocks have become one of size 0 at the end of the ring.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(file->Table()[order[0]].type, 128);
    EXPECT_EQ(file->Table()[order[1]].type, 129);
    EXPECT_EQ(file->Table()[order[2]].type, 130);
    EXPECT_EQ(file->Table()[order[3]].type, kSfBlockFree);
    EXPECT_EQ(file->Table()[order[3]].size, 0u);
    // The second block now follows directly behind the 10 bytes of the first.
    EXPECT_EQ(file->Table()[order[1]].offset, tableEnd + 10);
    const std::string header(file->HeaderImage().begin(), file->HeaderImage().end());
    EXPECT_EQ(header.substr(0, 2), "\xAF\xAF");
    EXPECT_EQ(header.substr(56, 10), "compact me");
}

TEST_F(CMVSFileTest, UpdateCloseBelowAQuarterOnlyCutsTheTrailingFreeBlock)
{
    ScanFileWriter w;
    // Just 20 bytes are free between the blocks of a 904-byte file, far below a quarter. The 64
    // free bytes at the end can go without moving a block, which leaves 840.
    w.AddBlock(128, 0, Pattern(400, 1)).AddFree(20).AddBlock(130, 0, Pattern(100, 2)).AddFree(64);
    const std::string before = w.Bytes();
    const auto p = Write(before);
    std::ostringstream progress;
    {
        auto file = Open(p, CMVSFile::kModeUpdate);
        file->SetProgressStream(&progress);
        file->Close();
    }
    EXPECT_EQ(progress.str().find("Compressing"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(p), before.size() - 64);
    auto file = Open(p);
    EXPECT_EQ(BlockBytes(*file, 128, 0), Pattern(400, 1));
    EXPECT_EQ(BlockBytes(*file, 130, 0), Pattern(100, 2));
    // The free block between the two others stays as it was.
    EXPECT_EQ(file->Table()[2].size, 20u);
}

TEST_F(CMVSFileTest, UpdateCloseOfAMotorolaFileWritesItBackInIntelOrder)
{
    ScanFileWriter w = ScanLike(false, true);
    const auto p = Write(w.Bytes());
    Open(p, CMVSFile::kModeUpdate)->Close();
    const std::string after = ReadFile(p);
    // Compared with the header text at offset 32, where the file said Motorola before. The version
    // text at offset 2 stays, so the short entries are kept too.
    EXPECT_EQ(after.substr(32, 24), "Intel Format          \r\n");
    EXPECT_EQ(after.substr(2, 26), "Stable File Version 2.0 \r\n");
    auto file = Open(p);
    EXPECT_FALSE(file->IsVersion21());
    EXPECT_EQ(BlockBytes(*file, 128, 0), Pattern(24, 1));
    EXPECT_EQ(BlockBytes(*file, 130, 0), Pattern(12, 3));
}

TEST_F(CMVSFileTest, AWrittenBlockGetsIntelOrderInTheWrittenBackTable)
{
    ScanFileWriter w;
    // Both blocks are marked with byte order 2, and there is no free space. A change in the table
    // can then come from the write alone.
    w.AddBlock(128, 0, Pattern(10, 1), 2).AddBlock(130, 0, Pattern(8, 2), 2);
    const auto p = Write(w.Bytes());
    {
        auto file = Open(p, CMVSFile::kModeUpdate);
        auto handle = file->OpenBlock(130, 0, true);
        const std::string fresh = "NEWBYTES";
        sf_write_block(*handle, reinterpret_cast<const uint8_t*>(fresh.data()), fresh.size());
        // The 8 bytes written have filled the block, so one more byte is refused with code 1; a
        // block does not grow.
        EXPECT_EQ(CodeOf([&] { sf_write_block(*handle, reinterpret_cast<const uint8_t*>("x"), 1); }), 1);
        // True reports that the block was written, which marks its entry as Intel order and the
        // table as changed.
        file->ReleaseBlock(std::move(handle), true);
        EXPECT_TRUE(file->TableChanged());
        file->Close();
    }
    auto file = Open(p);
    EXPECT_EQ(BlockBytes(*file, 130, 0), "NEWBYTES");
    EXPECT_EQ(file->FindBlock(130, 0)->byteOrder, 1);
    // The block that was not written keeps its mark, since its content has not been converted.
    EXPECT_EQ(file->FindBlock(128, 0)->byteOrder, 2);
}

TEST_F(CMVSFileTest, ReadDescriptionCopiesAtMost80CharactersOfTheHeaderOnly)
{
    ScanFileWriter w = ScanLike(true, false);
    w.CountOverride(0xFFFFFFFFu);  // the table is never read
    const auto p = Write(w.Bytes());
    char text[128];
    sf_read_description(text, sizeof text, p.c_str());
    // The whole field is copied with its padding, so the length is 80 and not that of the visible
    // text.
    EXPECT_EQ(std::strlen(text), 80u);
    EXPECT_EQ(std::string(text).rfind("Marvello Scan File - ID 7 ", 0), 0u);
    char shortText[10];
    sf_read_description(shortText, sizeof shortText, p.c_str());
    // A buffer of 10 takes 9 characters and the closing zero.
    EXPECT_STREQ(shortText, "Marvello ");
    try {
        sf_read_description(nullptr, 10, p.c_str());
        FAIL() << "no exception";
    } catch (const CMVException& e) {
        EXPECT_STREQ(e.Message(), kSfLibraryTag);
    }
    EXPECT_THROW(sf_read_description(text, sizeof text, nullptr), CMVException);
}

TEST_F(CMVSFileTest, ACreatedFileLivesInMemoryOnly)
{
    // With the create flag no path is needed. The result has no file behind it, so Flush must
    // throw, while Close is allowed.
    auto file = sf_open(nullptr, 0, true);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsMemoryImage());
    EXPECT_FALSE(file->IsOpen());
    EXPECT_EQ(file->Version(), 0);
    EXPECT_EQ(CodeOf([&] { file->OpenBlock(130, 0, false); }), 24);
    EXPECT_THROW(file->Flush(), CMVException);
    file->Close();
}

TEST_F(CMVSFileTest, GlobalSwitchReturnsItsPreviousState)
{
    // The switch is shared by the whole process, so its state is noted here and restored at the
    // end for other tests. Clearing it first gives the calls below a known start: setting returns
    // false, setting again true, clearing true.
    const bool initial = sf_clear_global_switch();
    EXPECT_FALSE(sf_set_global_switch());
    EXPECT_TRUE(sf_set_global_switch());
    EXPECT_TRUE(sf_clear_global_switch());
    if (initial)
        sf_set_global_switch();
}
