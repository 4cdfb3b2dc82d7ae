/*
 * Checks the gel image file, which is a sequence of tagged records and at the same time a TIFF
 * that other programs can open. The writer returns where the full image's pixels start and how
 * many bytes they take, and the reader returns the attributes, the thumbnail and that same place
 * instead of the full image. The layout is checked byte by byte and through libtiff, then the
 * rules for file names, then hand-built older and damaged files, and last a write that fails part
 * way. Each test that touches the disk works in a temporary folder.
 */
#include "core/gel/GelImageFile.h"
#include "core/gel/Gel.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include <sys/resource.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Neighbouring pixels differ, so shifted or swapped rows and columns show up. Values wrap at 16
// bits: row 66 starts at 66000 - 65536 = 464. Padding beyond the width gets 0xDEAD, which would
// betray padding written to the file.
Image16 Ramp(int rows, int columns, int stride = 0)
{
    Image16 image(rows, columns, stride);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < image.stride; ++j)
            *image.PixelAt(i, j) = static_cast<uint16_t>(j < columns ? i * 1000 + j * 7 : 0xDEAD);
    return image;
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads four bytes with the lowest first. Each is widened before the shift, since a byte shifted
// by 24 as a plain int could overflow. The caller must make sure that at + 3 is inside the buffer.
uint32_t U32At(const Bytes& b, size_t at)
{
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

// Each field has a different nonzero value, so a mixed-up or dropped field cannot pass unnoticed.
GelImageAttributes SomeAttributes()
{
    GelImageAttributes a;
    a.modificationTime = 1797190200;
    a.preparedImage = 1;
    a.imageMinimum = 120;
    a.imageMaximum = 54321;
    a.physicalWidth = 200000;
    a.physicalHeight = 160000;
    return a;
}

// A small file written by the writer, for the reader's tests.
std::string WriteSmall(const testenv::TempDir& dir, const std::string& name = "small.tif")
{
    const std::string path = (dir / name).string();
    uint64_t offset = 0, bytes = 0;
    EXPECT_FALSE(WriteGelImageFile(path, SomeAttributes(), Ramp(2, 3), Ramp(5, 6), offset, bytes));
    return path;
}

TEST(GelImageFile, LaysOutRecordsAndDirectoryAtTheDocumentedOffsets)
{
    testenv::TempDir dir;
    const std::string path = (dir / "gel.tif").string();
    uint64_t offset = 0, bytes = 0;
    ASSERT_FALSE(WriteGelImageFile(path, SomeAttributes(), Ramp(144, 180), Ramp(800, 1000), offset, bytes));
    // The thumbnail record starts at 74; its tag, length, rows, columns and stride take 17 bytes,
    // so its pixels start at 91 and end at 91 + 2 * 144 * 180 = 51931. There the full image's
    // record starts, and another 17 bytes lead to 51948.
    EXPECT_EQ(offset, 51948u);
    EXPECT_EQ(bytes, 1600000u);

    const Bytes file = ReadAll(path);
    ASSERT_EQ(file.size(), 51948u + 1600000u + 6 + 114);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 2), "II");
    EXPECT_EQ(file[2], 42);
    // Bytes 4 to 7 of a TIFF header give the place of the first directory. This sum and the one at
    // the end of the test both come to 1651954, the directory lying behind the pixels and a 6-byte
    // record.
    EXPECT_EQ(U32At(file, 4), 114u + 2 * (800000u + 25920u));
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "GELE");
    EXPECT_EQ(file[12], '!');
    EXPECT_EQ(U32At(file, 17), 3u);
    EXPECT_EQ(file[74], '*');
    EXPECT_EQ(U32At(file, 79), 144u);  // thumbnail rows, then its pixels at 91
    EXPECT_EQ(file[91] | (file[92] << 8), 0);
    EXPECT_EQ(file[51931], '+');
    EXPECT_EQ(file[51948 + 1600000], 'Z');
    EXPECT_EQ(file[51948 + 2] | (file[51948 + 3] << 8), 7);  // pixel (0, 1) of the full image
    EXPECT_EQ(U32At(file, 4), 51948u + 1600000u + 6);
}

TEST(GelImageFile, LibtiffReadsOneSixteenBitWhiteIsZeroImageWithOurPixels)
{
    testenv::TempDir dir;
    const std::string path = (dir / "gel.tif").string();
    const Image16 raw = Ramp(37, 53);
    uint64_t offset = 0, bytes = 0;
    ASSERT_FALSE(WriteGelImageFile(path, SomeAttributes(), Ramp(3, 4), raw, offset, bytes));

    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t width = 0, height = 0;
    // Starts at 99 because the expected white-is-zero value is 0, which a missing tag would
    // otherwise seem to deliver.
    uint16_t bits = 0, samples = 0, photometric = 99;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    EXPECT_EQ(width, 53u);
    EXPECT_EQ(height, 37u);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
    // Holds exactly one scanline, 53 samples of two bytes; libtiff writes a whole line into it
    // without being told its size.
    std::vector<uint16_t> row(53);
    for (uint32_t i = 0; i < height; ++i) {
        ASSERT_EQ(TIFFReadScanline(tif, row.data(), i, 0), 1);
        ASSERT_TRUE(std::equal(row.begin(), row.end(), raw.RowAt(static_cast<int>(i)))) << "row " << i;
    }
    // The thumbnail must not appear as a second TIFF image, so no further directory may follow.
    EXPECT_EQ(TIFFReadDirectory(tif), 0);  // one image only
    TIFFClose(tif);
}

TEST(GelImageFile, TiffinfoShowsOneSixteenBitGreyImage)
{
    if (std::system("command -v tiffinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tiffinfo is not installed (package libtiff-tools)";
    testenv::TempDir dir;
    const std::string path = WriteSmall(dir);
    const std::string out = (dir / "info.txt").string();
    // Error output goes into the same file, because the check for warnings below searches that
    // text. The quotes keep a path with blanks in one piece.
    ASSERT_EQ(std::system(("tiffinfo '" + path + "' >'" + out + "' 2>&1").c_str()), 0);
    const Bytes text = ReadAll(out);
    const std::string info(text.begin(), text.end());
    EXPECT_NE(info.find("Image Width: 6 Image Length: 5"), std::string::npos) << info;
    EXPECT_NE(info.find("Bits/Sample: 16"), std::string::npos) << info;
    EXPECT_NE(info.find("min-is-white"), std::string::npos) << info;
    // First and last hit are the same place only if the heading does not occur twice.
    EXPECT_EQ(info.find("TIFF Directory"), info.rfind("TIFF Directory")) << info;
    EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
}

TEST(GelImageFile, ReadingBackGivesTheAttributesThumbnailAndWhereThePixelsLie)
{
    testenv::TempDir dir;
    const std::string path = (dir / "gel.tif").string();
    const Image16 raw = Ramp(21, 34, 40);  // a stride above the width is written as the width
    const Image16 thumb = Ramp(4, 7);
    uint64_t offset = 0, bytes = 0;
    ASSERT_FALSE(WriteGelImageFile(path, SomeAttributes(), thumb, raw, offset, bytes));

    GelImageFileContents c;
    ASSERT_EQ(ReadGelImageFile(path, c), GelImageReadResult::Read);
    EXPECT_EQ(c.version, 3);
    EXPECT_EQ(c.attributes.modificationTime, 1797190200);
    EXPECT_EQ(c.attributes.preparedImage, 1);
    EXPECT_EQ(c.attributes.imageMinimum, 120);
    EXPECT_EQ(c.attributes.imageMaximum, 54321);
    EXPECT_EQ(c.attributes.physicalWidth, 200000u);
    EXPECT_EQ(c.attributes.physicalHeight, 160000u);
    ASSERT_EQ(c.thumbnail.height, 4);
    ASSERT_EQ(c.thumbnail.width, 7);
    EXPECT_EQ(*c.thumbnail.PixelAt(3, 6), *thumb.PixelAt(3, 6));
    EXPECT_EQ(c.rows, 21);
    EXPECT_EQ(c.columns, 34);
    EXPECT_EQ(c.stride, 34);
    EXPECT_EQ(c.pixelOffset, offset);
    EXPECT_EQ(c.pixelBytes, bytes);
    const Bytes file = ReadAll(path);
    // The last pixel, index 20 * 34 + 33 = 713, is reached with the width 34. Had the writer kept
    // the stride of 40, the value 20231 would lie elsewhere.
    const size_t at = c.pixelOffset + 2 * (20 * 34 + 33);
    EXPECT_EQ(file[at] | (file[at + 1] << 8), *raw.PixelAt(20, 33));
}

TEST(GelImageFile, NamesCarryTheOperationAndNeverLeaveTheirFolder)
{
    EXPECT_EQ(GelImageFileName("B12", 57), "B12.id57.tif");
    // Just a positive operation adds an ".id" part; 0 and -1 both give the plain name.
    EXPECT_EQ(GelImageFileName("B12", 0), "B12.tif");
    EXPECT_EQ(GelImageFileName("B12", -1), "B12.tif");
    // Separators and a pair of dots turn into underscores, one for each character, while a single
    // dot inside a name stays.
    EXPECT_EQ(SafeGelFileName("../x"), "___x");
    EXPECT_EQ(SafeGelFileName("a\\b/c"), "a_b_c");
    EXPECT_EQ(SafeGelFileName(".."), "__");
    EXPECT_EQ(SafeGelFileName("gel 1.5"), "gel 1.5");

    testenv::TempDir dir;
    std::filesystem::create_directory(dir / "exp1");
    const std::string path = (dir / "exp1" / GelImageFileName("../x", 3)).string();
    uint64_t offset = 0, bytes = 0;
    ASSERT_FALSE(WriteGelImageFile(path, {}, Image16{}, Ramp(2, 2), offset, bytes));
    EXPECT_TRUE(std::filesystem::exists(dir / "exp1" / "___x.id3.tif"));
    // The folder exp1 is the one entry, so the name with "../" wrote nothing beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

TEST(GelImageFile, ASecondGelOfOneNameInOneOperationGetsAFileOfItsOwnThatKeepsTheName)
{
    testenv::TempDir dir;
    const std::string folder = dir.Path().string();
    struct Row {
        const char* name;
        int operation;
        std::vector<std::string> expected;  // the names given one after the other
    } rows[] = {
        {"a", 9, {"a.id9.tif", "a.id9_2.tif", "a.id9_3.tif"}},
        {"b", -1, {"b.tif", "b.id_2.tif", "b.id_3.tif"}},
        {"../c", 4, {"___c.id4.tif", "___c.id4_2.tif"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const std::string& expected : row.expected) {
            // The first gel gets the plain name and the counter starts at 2. Without an operation
            // number a bare ".id" still stands before the counter, as in "b.id_2.tif", which lets
            // GelNameFromPath cut it off again.
            const std::string name = FreeGelImageFileName(folder, row.name, row.operation);
            EXPECT_EQ(name, expected);
            // The name counts as taken once a file of that name exists, so the file has to be
            // created before the next turn asks.
            std::ofstream(dir / name) << "taken";
            // The file keeps the gel's name, so it is found as before.
            EXPECT_EQ(GelNameFromPath(folder + "/" + name), SafeGelFileName(row.name));
        }
    }
    // Another operation's name is not disturbed by the counters.
    EXPECT_EQ(FreeGelImageFileName(folder, "a", 90), "a.id90.tif");
    // Files of older versions, whose names had zeros there, keep their names.
    EXPECT_EQ(GelNameFromPath(folder + "/a.id009.tif"), "a");
}

// Each further gel of one name got one more '0' in its file name, found by
// probing every shorter name first: the 250th gel of a name had no file name
// the file system takes ("File name too long").
TEST(GelImageFile, ManyGelsOfOneNameGetShortNamesOfTheirOwn)
{
    testenv::TempDir dir;
    const std::string folder = dir.Path().string();
    std::set<std::string> names;
    for (int i = 0; i < 300; ++i) {
        const std::string name = FreeGelImageFileName(folder, "gel", 57);
        // The counter may grow by digits only: the 300th name, with _300, is the longest allowed,
        // at 16 characters.
        ASSERT_LE(name.size(), std::string("gel.id57_300.tif").size()) << name;
        uint64_t offset = 0, bytes = 0;
        ASSERT_FALSE(WriteGelImageFile(folder + "/" + name, {}, Image16{}, Ramp(2, 2), offset, bytes)) << name;
        EXPECT_EQ(GelNameFromPath(folder + "/" + name), "gel");
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 300u);
    // A gap left by a removed file does no harm: the name found is free.
    std::filesystem::remove(dir / "gel.id57_100.tif");
    // Whether the gap is filled or the count goes on is left open; the name must be free and still
    // lead back to the gel.
    const std::string reused = FreeGelImageFileName(folder, "gel", 57);
    EXPECT_FALSE(std::filesystem::exists(dir / reused)) << reused;
    EXPECT_EQ(GelNameFromPath(folder + "/" + reused), "gel");
}

TEST(GelImageFile, OtherFormatsAreLeftToTheirReaders)
{
    testenv::TempDir dir;
    const std::string small = WriteSmall(dir);
    const Bytes bytes = ReadAll(small);
    // The first three rows hold a valid gel image and differ just in the file extension, which is
    // enough to turn them away. The last two have the right extension and fail by content.
    const struct {
        const char* name;
        std::string file;
        Bytes content;
    } rows[] = {
        {"scan.tiff", "scan.tiff", bytes},
        {"upper case .PNG", "gel.PNG", bytes},
        {".inf", "gel.inf", bytes},
        {"no GELE at 0 or 8", "scan.tif", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 'X', 'Y', 'Z', 'W', 0, 0}},
        {"shorter than a head", "tiny.tif", Bytes{'G', 'E'}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (dir / row.file).string();
        WriteAll(path, row.content);
        GelImageFileContents c;
        EXPECT_EQ(ReadGelImageFile(path, c), GelImageReadResult::OtherFormat);
    }
    GelImageFileContents c;
    EXPECT_EQ(ReadGelImageFile((dir / "missing.tif").string(), c), GelImageReadResult::CannotOpen);
}

// A file of the older form: "GELE" first, then records as given.
struct OldFile {
    Bytes bytes{'G', 'E', 'L', 'E'};
    // Appends the tag, a four-byte length with the lowest byte first, and the payload. A given
    // length replaces the true one, so that a record can claim more or less than it carries; -7 is
    // written as 0xFFFFFFF9. Returning the object allows chained calls.
    OldFile& Record(uint8_t tag, const Bytes& payload, std::optional<int32_t> length = std::nullopt)
    {
        bytes.push_back(tag);
        const auto n = static_cast<uint32_t>(length.value_or(static_cast<int32_t>(payload.size())));
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<uint8_t>(n >> (8 * k)));
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return *this;
    }
    OldFile& Int(uint8_t tag, int32_t v)
    {
        return Record(tag, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 24)});
    }
    // An image record of rows x columns, stride = columns; `pixels` may claim
    // other sizes than it carries.
    OldFile& Image(uint8_t tag, int32_t rows, int32_t columns, size_t pixels,
                   std::optional<int32_t> length = std::nullopt)
    {
        Bytes payload;
        for (const int32_t v : {rows, columns, columns})
            for (int k = 0; k < 4; ++k)
                payload.push_back(static_cast<uint8_t>(v >> (8 * k)));
        // Adds two bytes for each pixel behind the twelve bytes of rows, columns and stride.
        payload.resize(payload.size() + 2 * pixels, 0x11);
        return Record(tag, payload, length);
    }
};

GelImageReadResult ReadBytes(const Bytes& bytes, GelImageFileContents& c)
{
    // The folder lasts until this function returns, so a caller can look at the contents but can
    // no longer open the file they came from.
    testenv::TempDir dir;
    const std::string path = (dir / "old.tif").string();
    WriteAll(path, bytes);
    return ReadGelImageFile(path, c);
}

TEST(GelImageFile, OlderFilesAreReadAndTheirSpotRecordsPassedOver)
{
    GelImageFileContents c;
    const Bytes version2 = OldFile{}
                               .Int('!', 2)
                               .Record('1', Bytes(48, 0x7F))
                               .Record('(', {'n', 'o', 't', 'e'})
                               .Record('K', {'t', 'e', 'c', 'h'})
                               .Record('/', {1})
                               .Image('+', 3, 4, 12)
                               .bytes;
    ASSERT_EQ(ReadBytes(version2, c), GelImageReadResult::Read);
    EXPECT_EQ(c.version, 2);
    EXPECT_EQ(c.annotation, "note");
    EXPECT_EQ(c.techNotes, "tech");
    EXPECT_EQ(c.averageGel, uint8_t{1});
    EXPECT_EQ(c.rows, 3);
    // The magic word, then every record with its 5-byte head: 4 + 9 + 53 + 9 + 9 + 6 = 90. The
    // image's own head and its three sizes add 17, so the pixels start at 107.
    EXPECT_EQ(c.pixelOffset, 4u + 9 + 53 + 9 + 9 + 6 + 5 + 12);
}

TEST(GelImageFile, DamagedOrLaterFilesAreRefused)
{
    // Apart from the row without one, each file ends up with a full image record, so the refusal
    // comes from the damage named. The 40000 x 40000 image would need 3.2 billion bytes, more than
    // a signed 32-bit number holds, but claims 20.
    const struct {
        const char* name;
        Bytes bytes;
        GelImageReadResult expected;
    } rows[] = {
        {"version 4", OldFile{}.Int('!', 4).Image('+', 2, 2, 4).bytes, GelImageReadResult::Refused},
        {"'+' claims more bytes than the file holds", OldFile{}.Int('!', 3).Image('+', 2, 2, 4, 5000).bytes,
         GelImageReadResult::Refused},
        {"'*' claims more bytes than the file holds",
         OldFile{}.Image('*', 2, 2, 4, 1 << 30).Image('+', 2, 2, 4).bytes, GelImageReadResult::Refused},
        {"'+' sizes beyond its length", OldFile{}.Image('+', 40000, 40000, 4, 12 + 8).bytes,
         GelImageReadResult::Refused},
        {"negative record length", OldFile{}.Int('!', 3).Record('D', {}, -7).Image('+', 2, 2, 4).bytes,
         GelImageReadResult::Refused},
        {"no full image", OldFile{}.Int('!', 3).Image('*', 2, 2, 4).bytes, GelImageReadResult::Refused},
        {"a cut record head", [] {
             // The image is complete; behind it stand two bytes where a record head needs five.
             Bytes b = OldFile{}.Image('+', 2, 2, 4).bytes;
             b.push_back('D');
             b.push_back(1);
             return b;
         }(),
         GelImageReadResult::Refused},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GelImageFileContents c;
        EXPECT_EQ(ReadBytes(row.bytes, c), row.expected);
    }
}

TEST(GelImageFile, ARecordOfAnotherLengthIsPassedOver)
{
    GelImageFileContents c;
    // The records '?' and '.' carry two bytes where a number of another size is due, so width and
    // prepared state keep their defaults. The thumbnail claims 9 x 9 pixels, 162 bytes, but brings
    // 4. Reading still goes on to the full image, since each length is true and leads to the next
    // record.
    const Bytes bytes =
        OldFile{}.Record('?', {5, 0}).Int(0x40, 777).Record('.', {1, 2}).Image('*', 9, 9, 2).Image('+', 2, 3, 6).bytes;
    ASSERT_EQ(ReadBytes(bytes, c), GelImageReadResult::Read);
    EXPECT_EQ(c.attributes.physicalWidth, 0u);
    EXPECT_EQ(c.attributes.physicalHeight, 777u);
    EXPECT_EQ(c.attributes.preparedImage, 0);
    EXPECT_EQ(c.thumbnail.pixels, nullptr);  // its sizes did not fit its length
    EXPECT_EQ(c.columns, 3);
}

TEST(GelImageFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    testenv::TempDir dir;
    const std::string path = WriteSmall(dir, "gel.id5.tif");
    const Bytes before = ReadAll(path);

    // The file size limit makes the writes fail part way (EFBIG); the signal
    // it would send is ignored for the time.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Far below the 20000 bytes of the image. Just the soft limit is lowered, because a process
    // may raise that again up to the hard one.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    uint64_t offset = 0, bytes = 0;
    const auto cause = WriteGelImageFile(path, SomeAttributes(), Image16{}, Ramp(100, 100), offset, bytes);
    // Limit and signal handler are restored before the next assertion, which could leave the test
    // early and let later tests run under the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(cause.has_value());
    EXPECT_NE(cause->find("cannot write '" + path + "'"), std::string::npos) << *cause;
    // The path still holds the complete old image, so a failed write must not have touched it.
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);

    const auto missing = WriteGelImageFile((dir / "no" / "x.tif").string(), {}, Image16{}, Ramp(2, 2), offset, bytes);
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("cannot create a file beside"), std::string::npos) << *missing;
}

TEST(GelImageFile, TruncationAndByteFlipSweepEndsCleanly)
{
    testenv::TempDir dir;
    const Bytes good = ReadAll(WriteSmall(dir));
    const std::string path = (dir / "sweep.tif").string();
    // Both outcomes are acceptable, a refusal or a read, but a read must report a pixel range that
    // lies inside the file, since the pixels are later fetched from there.
    const auto check = [&](const Bytes& bytes, const std::string& what) {
        WriteAll(path, bytes);
        GelImageFileContents c;
        const GelImageReadResult result = ReadGelImageFile(path, c);
        if (result == GelImageReadResult::Read) {
            EXPECT_LE(c.pixelOffset + c.pixelBytes, bytes.size()) << what;
        }
    };
    for (size_t n = 0; n < good.size(); ++n)
        check(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)), "truncated to " + std::to_string(n));
    Bytes bad = good;
    for (size_t i = 0; i < bad.size(); ++i) {
        // Flipping the same bits again afterwards restores the byte, so each check sees a file
        // with exactly one damaged byte.
        bad[i] ^= 0xFF;
        check(bad, "flipped byte " + std::to_string(i));
        bad[i] ^= 0xFF;
    }
}

}  // namespace
