/*
 * Checks a writer for uncompressed RGB TIFF files in three ways: against a stored golden file, by
 * reading the result back with libtiff, and by decoding the header bytes directly.
 * EncodeRgbTiffHeader yields the bytes before the pixels, EncodeRgbTiff the whole file in memory,
 * and WriteRgbTiffFile puts it on disk and reports a result code. Tests that write do so in a
 * temporary folder of their own. The small readers below take the numbers as little-endian, which
 * is the byte order the header declares.
 */
#include "viewer/RgbTiffFile.h"

#include "tests/support/TestEnv.h"

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Red, green, blue / white, black, brown: every channel differs somewhere.
const std::vector<uint8_t> kThreeByTwo = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 64, 32};

// A file that cannot be opened gives an empty vector, so a missing golden file shows up as a
// mismatch.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint16_t U16At(const std::vector<uint8_t>& bytes, std::size_t at)
{
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Each byte is widened before the shift. As a plain int, a top byte of 128 or more shifted by 24
// would run into the sign bit.
uint32_t U32At(const std::vector<uint8_t>& bytes, std::size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// Entry i of the directory starts at 16 + 12 i.
std::size_t EntryAt(int i) { return 16 + 12 * static_cast<std::size_t>(i); }

// Lets unique_ptr close the file when a test leaves early through a failed ASSERT. unique_ptr does
// not call it for null, so a failed TIFFOpen needs no extra care.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

}  // namespace

TEST(RgbTiffFile, AThreeByTwoPictureIs158BytesAndMatchesTheGoldenFile)
{
    const std::vector<uint8_t> file = EncodeRgbTiff(3, 2, kThreeByTwo);
    // 8 bytes of file header, 6 for the three bit depths, 2 for the entry count, 10 x 12 for the
    // entries and 4 for the next directory make 140; the pixels add 3 x 2 x 3 = 18.
    ASSERT_EQ(file.size(), 158u);
    const fs::path golden = fs::path(TQ_SOURCE_DIR) / "tests/viewer/golden/rgb-3x2.tif";
    EXPECT_EQ(file, ReadBytes(golden)) << "the golden file was written from the format's table, by hand";
}

TEST(RgbTiffFile, LibtiffReadsThePixelsBack)
{
    testenv::TempDir dir;
    const fs::path path = dir / "rgb.tif";
    ASSERT_EQ(WriteRgbTiffFile(path, 3, 2, kThreeByTwo), RgbTiffWriteResult::Written);
    EXPECT_EQ(fs::file_size(path), 158u);
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path.c_str(), "r"));
    ASSERT_NE(tiff, nullptr);
    // TIFFGetField takes untyped variable arguments and writes through the pointers, so these
    // types must match the tags: 32 bits for width and length, 16 for the others.
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, bits = 0, photometric = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(samples, 3);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff.get())));
    for (uint32_t y = 0; y < height; ++y) {
        ASSERT_EQ(TIFFReadScanline(tiff.get(), row.data(), y), 1);
        // Each scanline holds 3 x 3 = 9 bytes, so two of them rebuild the 18 input bytes.
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    EXPECT_EQ(pixels, kThreeByTwo);
}

TEST(RgbTiffFile, SizesAboveAShortAreWrittenAsLong)
{
    struct Row {
        const char* name;
        int width;
        int height;
        uint16_t widthType;
        uint16_t heightType;
    };
    // Type 3 is a 16-bit SHORT and type 4 a 32-bit LONG. Width and height choose theirs
    // separately, as the mixed rows show.
    const Row rows[] = {
        {"1 x 1", 1, 1, 3, 3},
        {"65535 x 1, the largest short", 65535, 1, 3, 3},
        {"65536 x 1, the first long", 65536, 1, 4, 3},
        {"70000 x 1", 70000, 1, 4, 3},
        {"1 x 70000", 1, 70000, 3, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto header = EncodeRgbTiffHeader(row.width, row.height);
        ASSERT_TRUE(header.has_value());
        const std::vector<uint8_t> bytes(header->begin(), header->end());
        EXPECT_EQ(U16At(bytes, EntryAt(1)), 256);
        EXPECT_EQ(U16At(bytes, EntryAt(1) + 2), row.widthType);
        EXPECT_EQ(U32At(bytes, EntryAt(1) + 4), 1u);
        // Reading 32 bits works for both types: a SHORT sits in the first two bytes of the value
        // field and the other two must be zero.
        EXPECT_EQ(U32At(bytes, EntryAt(1) + 8), static_cast<uint32_t>(row.width));
        EXPECT_EQ(U16At(bytes, EntryAt(2)), 257);
        EXPECT_EQ(U16At(bytes, EntryAt(2) + 2), row.heightType);
        EXPECT_EQ(U32At(bytes, EntryAt(2) + 8), static_cast<uint32_t>(row.height));
        EXPECT_EQ(U32At(bytes, EntryAt(8) + 8), static_cast<uint32_t>(row.width * row.height * 3))
            << "StripByteCounts";
    }
}

TEST(RgbTiffFile, A70000PixelWideFileReadsBackWithItsWidth)
{
    testenv::TempDir dir;
    const fs::path path = dir / "wide.tif";
    std::vector<uint8_t> rgb(70000u * 3u);
    // The pattern repeats every 251 bytes, which is no multiple of the 3 bytes of a pixel, so
    // neighbouring repeats do not line up with the channels.
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i % 251);
    ASSERT_EQ(WriteRgbTiffFile(path, 70000, 1, rgb), RgbTiffWriteResult::Written);
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path.c_str(), "r"));
    ASSERT_NE(tiff, nullptr);
    uint32_t width = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    EXPECT_EQ(width, 70000u) << "a SHORT would have wrapped to 4464";
    std::vector<uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tiff.get())));
    ASSERT_EQ(TIFFReadScanline(tiff.get(), row.data(), 0), 1);
    EXPECT_EQ(row, rgb);
}

TEST(RgbTiffFile, TheHeaderFollowsTheFormatTableEntryByEntry)
{
    const auto header = EncodeRgbTiffHeader(300, 200);
    ASSERT_TRUE(header.has_value());
    const std::vector<uint8_t> b(header->begin(), header->end());
    EXPECT_EQ(b[0], 'I');
    EXPECT_EQ(b[1], 'I');
    EXPECT_EQ(U16At(b, 2), 42);
    // The directory starts at 14, right after the three bit depths at 8, 10 and 12.
    EXPECT_EQ(U32At(b, 4), 14u);
    EXPECT_EQ(U16At(b, 8), 8);
    EXPECT_EQ(U16At(b, 10), 8);
    EXPECT_EQ(U16At(b, 12), 8);
    EXPECT_EQ(U16At(b, 14), 10);
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    // The entries stand in ascending tag order, as TIFF demands. Three SHORTs need 6 bytes and do
    // not fit the 4-byte value field, so entry 258 holds their offset, 8. Entry 273 points to the
    // pixels at 140, and 279 is 300 x 200 x 3 = 180000.
    const Entry expected[] = {{254, 4, 1, 0},   {256, 3, 1, 300}, {257, 3, 1, 200},         {258, 3, 3, 8},
                              {259, 3, 1, 1},   {262, 3, 1, 2},   {273, 4, 1, 140},         {277, 3, 1, 3},
                              {279, 4, 1, 180000}, {284, 3, 1, 1}};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(expected[i].tag);
        EXPECT_EQ(U16At(b, EntryAt(i)), expected[i].tag);
        EXPECT_EQ(U16At(b, EntryAt(i) + 2), expected[i].type);
        EXPECT_EQ(U32At(b, EntryAt(i) + 4), expected[i].count);
        EXPECT_EQ(U32At(b, EntryAt(i) + 8), expected[i].value);
    }
    // The ten entries end at 16 + 10 x 12 = 136, where the offset of the next directory follows.
    EXPECT_EQ(U32At(b, 136), 0u) << "no further directory";
}

TEST(RgbTiffFile, BadSizesAndPathsAreRefusedWithoutAFile)
{
    EXPECT_FALSE(EncodeRgbTiffHeader(0, 5).has_value());
    EXPECT_FALSE(EncodeRgbTiffHeader(5, -1).has_value());
    EXPECT_FALSE(EncodeRgbTiffHeader(40000, 40000).has_value()) << "4.8 GB do not fit 32-bit offsets";
    EXPECT_TRUE(EncodeRgbTiff(3, 2, std::vector<uint8_t>(17)).empty()) << "one byte short";

    testenv::TempDir dir;
    const fs::path missingFolder = dir / "missing" / "x.tif";
    EXPECT_EQ(WriteRgbTiffFile(missingFolder, 3, 2, kThreeByTwo), RgbTiffWriteResult::CannotOpen);
    EXPECT_FALSE(fs::exists(missingFolder));
    const fs::path wrongSize = dir / "short.tif";
    // The size is refused before a file is created: the folder exists here, yet nothing is left in
    // it.
    EXPECT_EQ(WriteRgbTiffFile(wrongSize, 3, 2, std::vector<uint8_t>(5)), RgbTiffWriteResult::BadSize);
    EXPECT_FALSE(fs::exists(wrongSize));
}
