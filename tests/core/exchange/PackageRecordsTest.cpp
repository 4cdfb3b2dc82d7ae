// The record layer of experiment packages: records, the checks of lengths
// against the file, the spot record stream, package paths and image names.

#include "core/spot/DetailedSpot.h"
#include "core/exchange/ExperimentPackage.h"
#include "core/base/LittleEndian.h"
#include "core/exchange/PackageRecordStream.h"
#include "core/exchange/PackageRecords.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the record layer by comparing exact bytes and by reading them back. Tests build files
// either through the package writers or by hand, where a length can disagree with its payload. The
// fixture keeps one path in a temporary directory: writing closes the file before its bytes are
// returned, and opening bytes overwrites that path and hands out a new reader. Spots pass through
// a stream that is pointed at a file and set to write or read before each use. The last two tests
// touch no files and check only path and image name rules.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Record(char tag, const std::string& payload)
{
    uint8_t length[4];
    StoreU32le(static_cast<uint32_t>(payload.size()), length);
    return std::string(1, tag) + std::string(reinterpret_cast<char*>(length), 4) + payload;
}

// Takes the length separately from the payload, so a record can announce bytes that do not follow;
// Record derives it and cannot disagree with itself.
std::string RecordWithLength(char tag, uint32_t length, const std::string& payload)
{
    uint8_t b[4];
    StoreU32le(length, b);
    return std::string(1, tag) + std::string(reinterpret_cast<char*>(b), 4) + payload;
}

std::unique_ptr<DetailedSpot> SpotWithPoints(int points)
{
    auto spot = std::make_unique<DetailedSpot>(nullptr, 12.5f, 40.25f, 3.0f, 7, 1.5f);
    spot->id = 9;
    spot->flags = 0x200;
    spot->intensity = 1234.5f;
    // Splitting the index over x and y makes each point distinct: point 5999 becomes (999, 5). A
    // lost or reordered point therefore shows when the outlines are compared.
    for (int i = 0; i < points; ++i)
        spot->outline.points.push_back({static_cast<int16_t>(i % 1000), static_cast<int16_t>(i / 1000)});
    return spot;
}

class PackageRecordsTest : public ::testing::Test {
protected:
    std::string Write(const std::function<void(PackageFile&)>& body)
    {
        PackageFile file;
        EXPECT_TRUE(file.OpenForWriting(Path()));
        body(file);
        // Close must come before ReadAll, which opens the path separately and would otherwise miss
        // bytes not yet written out.
        EXPECT_TRUE(file.Close()) << file.Error();
        return ReadAll(Path());
    }

    // The returned reference lasts only until the next call, which replaces the reader.
    PackageFile& OpenBytes(const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of this statement, so the bytes are on file
        // before the reader opens them.
        std::ofstream(Path(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        reader_ = std::make_unique<PackageFile>();
        EXPECT_TRUE(reader_->OpenForReading(Path()));
        return *reader_;
    }

    std::string Path() const { return (dir_ / "p.exp").string(); }

    testenv::TempDir dir_;
    std::unique_ptr<PackageFile> reader_;
};

TEST_F(PackageRecordsTest, RecordsAreATagALittleEndianLengthAndThePayload)
{
    const std::string bytes = Write([](PackageFile& f) {
        WriteFileMagic("EXPERIMENT", f);
        WriteIntRecord('!', f, 2);
        WriteTextRecord('"', f, "run 7");
        WriteTextRecord('&', f, "");
        WriteByteRecord('/', f, 1);
    });
    // The explicit size 4 keeps the zero bytes of the integer; without it the string would end
    // after the first byte.
    EXPECT_EQ(bytes, std::string("EXPERIMENT") + Record('!', std::string("\x02\0\0\0", 4)) + Record('"', "run 7") +
                         Record('&', "") + Record('/', "\x01"));
}

TEST_F(PackageRecordsTest, WrittenRecordsReadBackAndUnexpectedLengthsArePassedOver)
{
    const std::string bytes = Write([](PackageFile& f) {
        WriteFileMagic("EXPERIMENT", f);
        // This value lies far beyond the range of a float, so a detour through single precision
        // could not return it.
        WriteDoubleRecord('f', f, -2.5e300);
        WriteTextRecord('t', f, "abc");  // an int32 is expected here
        WriteIntRecord('u', f, -7);
    });
    PackageFile& f = OpenBytes(bytes);
    EXPECT_TRUE(CheckFileMagic("EXPERIMENT", f));
    uint8_t tag = 0;
    double real = 0;
    int32_t value = 0;
    ASSERT_TRUE(ReadTag(f, tag));
    EXPECT_TRUE(ReadDoublePayload(f, real));
    EXPECT_EQ(real, -2.5e300);
    ASSERT_TRUE(ReadTag(f, tag));
    // The text has 3 bytes where an integer needs 4. The read fails, but the file stays usable and
    // stands at the next tag, so -7 is still found.
    EXPECT_FALSE(ReadIntPayload(f, value));
    EXPECT_TRUE(f.Ok());
    ASSERT_TRUE(ReadTag(f, tag));
    EXPECT_TRUE(ReadIntPayload(f, value));
    EXPECT_EQ(value, -7);
    // Running out of bytes exactly between two records is a normal end: no tag is returned and no
    // error is set.
    EXPECT_FALSE(ReadTag(f, tag));
    EXPECT_TRUE(f.Ok());
}

TEST_F(PackageRecordsTest, DamagedLengthsAreCleanErrorsThatStopTheReading)
{
    struct Row {
        const char* name;
        std::string bytes;
    };
    const std::vector<Row> rows = {
        {"negative length", RecordWithLength('"', 0xFFFFFFFFu, "")},
        {"length above the cap", RecordWithLength('"', 0x7FFFFFFFu, "")},
        {"length past the end", RecordWithLength('"', 10, "abc")},
        {"length cut short", std::string("\"\x01\x00", 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PackageFile& f = OpenBytes(row.bytes);
        uint8_t tag = 0;
        std::string text;
        // The tag is intact in each row, even the 3-byte one, so the failure has to come from
        // reading the length or the payload.
        ASSERT_TRUE(ReadTag(f, tag));
        EXPECT_FALSE(ReadTextPayload(text, f));
        EXPECT_FALSE(f.Ok());
        EXPECT_FALSE(f.Error().empty());
        // The error sticks: after a bad length the position of the next record is unknown, so no
        // further tag may be read.
        EXPECT_FALSE(ReadTag(f, tag));
    }
}

TEST_F(PackageRecordsTest, ASpotWithMoreOutlinePointsThanTheOldBufferHeldRoundTrips)
{
    // 87 + 8 x 4,086 bytes no longer fit the 32,768 bytes of the old buffer.
    const auto spot = SpotWithPoints(6000);
    PackageRecordStream stream;
    const std::string bytes = Write([&](PackageFile& f) {
        stream.SetFile(&f);
        stream.SetWriting(true);
        // Serialize writes the length and payload but not the tag, so the caller supplies it, and
        // reads it again before loading the spot.
        f.WriteBytes("1", 1);
        EXPECT_TRUE(spot->Serialize(stream));
    });
    // One tag byte, four length bytes and a payload of 87 + 48,000 make 48,092 bytes.
    ASSERT_EQ(bytes.size(), 5 + 87 + 8 * 6000u);
    PackageFile& f = OpenBytes(bytes);
    uint8_t tag = 0;
    ASSERT_TRUE(ReadTag(f, tag));
    stream.SetFile(&f);
    stream.SetWriting(false);
    DetailedSpot read(nullptr);
    ASSERT_TRUE(read.Serialize(stream));
    EXPECT_EQ(read.outline.points, spot->outline.points);
    EXPECT_EQ(read.id, 9);
    EXPECT_EQ(read.intensity, 1234.5f);
    // Being at the end shows that the spot consumed its whole payload.
    EXPECT_TRUE(f.AtEnd());
}

TEST_F(PackageRecordsTest, EveryTruncationOfASpotRecordIsACleanError)
{
    const auto spot = SpotWithPoints(5);
    PackageRecordStream stream;
    // No tag is written here, so the cuts start inside the length field. Five points give 4 + 87 +
    // 40 = 131 bytes, cut at 0 to 130; the whole record is left out because it would load.
    const std::string bytes = Write([&](PackageFile& f) {
        stream.SetFile(&f);
        stream.SetWriting(true);
        ASSERT_TRUE(spot->Serialize(stream));
    });
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        PackageFile& f = OpenBytes(bytes.substr(0, n));
        stream.SetFile(&f);
        stream.SetWriting(false);
        DetailedSpot read(nullptr);
        EXPECT_FALSE(read.Serialize(stream));
    }
}

TEST(PackagePaths, AnExtensionOtherThanExpGetsExpAppended)
{
    struct Row {
        const char* path;
        const char* folder;
        const char* name;
    };
    // Only a final .exp, in either case, is dropped from the name. Other dots belong to it, and a
    // bare name yields the folder ".".
    const Row rows[] = {
        {"/out/run7", "/out", "run7"},
        {"/out/run7.EXP", "/out", "run7"},
        {"/out/gel.run1", "/out", "gel.run1"},
        {"/out/result.xml.exp", "/out", "result.xml"},
        {"run7", ".", "run7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        std::string folder, name;
        ExpExchanger::PackagePaths(row.path, folder, name);
        EXPECT_EQ(folder, row.folder);
        EXPECT_EQ(name, row.name);
    }
    EXPECT_EQ(ExpExchanger::ExperimentNameOf("/in/gel.run1.exp"), "gel.run1");
    // Unlike PackagePaths, which accepts a name without extension, this gives an empty name for
    // one.
    EXPECT_EQ(ExpExchanger::ExperimentNameOf("/in/noextension"), "");
}

TEST(PackageImageNames, OnlyPlainFileNamesInsideThePackageFolderAreTaken)
{
    struct Row {
        const char* name;
        // A std::string rather than a char pointer, so that the row with an embedded NUL keeps all
        // three characters.
        std::string image;
        bool taken;
    };
    const Row rows[] = {
        {"plain", "gel1.tif", true},
        {"dots inside", "gel..1.tif", true},
        {"empty", "", false},
        {"parent", "..", false},
        {"self", ".", false},
        {"parent path", "../x", false},
        {"absolute", "/etc/passwd", false},
        {"subfolder", "sub/gel.tif", false},
        {"backslash", "..\\x", false},
        {"NUL inside", std::string("a\0b", 3), false},
        {"the package file", "run7.exp", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The second argument is the package's own file name, which is refused as an image
        // although it is otherwise a plain name.
        EXPECT_EQ(ExpExchanger::IsPlainImageName(row.image, "run7.exp"), row.taken);
    }
}

}  // namespace
