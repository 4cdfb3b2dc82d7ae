// Files written by libtiff, an independent writer, must read as the values
// they were given; and the real palette scan must read as libtiff decodes it.

#include "core/base/Image16.h"
#include "core/image/CommonImageFile.h"
#include "scanfile/CMVException.h"
#include "scanfile/CMVImageSource.h"
#include "scanfile/ScanFileImport.h"
#include "tests/scanfile/CapturedLog.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Describes one picture for WriteWithLibTiff. The tests fill it by position, so a new field
// belongs at the end and the order of the others must stay.
struct LibTiffImage {
    uint32_t width = 0;
    uint32_t rows = 0;
    int bits = 8;
    int samples = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    // Zero puts all rows into one strip.
    uint32_t rowsPerStrip = 0;
    std::vector<uint32_t> values;  // rows x width x samples
    // Held as 256 reds, then 256 greens, then 256 blues.
    std::vector<uint16_t> map;     // 768 entries for palettes
    uint16_t compression = COMPRESSION_NONE;
    uint16_t predictor = PREDICTOR_NONE;
};

// Closing is also what makes libtiff write out the directory of a new file, so a written file is
// complete only once its handle is gone.
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Keeps libtiff's warnings about private tags off the test output.
class QuietLibTiff {
public:
    // The handlers are global to libtiff. Setting a null one silences it and returns the one
    // before, which the destructor puts back. Errors are silenced as well as warnings, since some
    // tests read files that libtiff cannot decode.
    QuietLibTiff() : warnings_(TIFFSetWarningHandler(nullptr)), errors_(TIFFSetErrorHandler(nullptr)) {}
    ~QuietLibTiff()
    {
        TIFFSetWarningHandler(warnings_);
        TIFFSetErrorHandler(errors_);
    }
    QuietLibTiff(const QuietLibTiff&) = delete;
    QuietLibTiff& operator=(const QuietLibTiff&) = delete;

private:
    TIFFErrorHandler warnings_;
    TIFFErrorHandler errors_;
};

// Writes the picture scanline by scanline and returns false if the file cannot be opened or a row
// fails. The values must number rows x width x samples, as they are indexed without a check. The
// handle closes on return, so the caller can read the file at once.
bool WriteWithLibTiff(const std::string& path, bool bigEndian, const LibTiffImage& img)
{
    // In libtiff's modes the second letter is the byte order, not binary mode: "wb" writes
    // big-endian (MM) and "wl" little-endian (II).
    TiffHandle t(TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl"));
    if (!t)
        return false;
    TIFFSetField(t.get(), TIFFTAG_IMAGEWIDTH, img.width);
    TIFFSetField(t.get(), TIFFTAG_IMAGELENGTH, img.rows);
    TIFFSetField(t.get(), TIFFTAG_BITSPERSAMPLE, img.bits);
    TIFFSetField(t.get(), TIFFTAG_SAMPLESPERPIXEL, img.samples);
    TIFFSetField(t.get(), TIFFTAG_PHOTOMETRIC, img.photometric);
    TIFFSetField(t.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t.get(), TIFFTAG_COMPRESSION, img.compression);
    // The predictor tag belongs to the codec, so libtiff accepts it only after the compression has
    // been set.
    if (img.predictor != PREDICTOR_NONE)
        TIFFSetField(t.get(), TIFFTAG_PREDICTOR, img.predictor);
    TIFFSetField(t.get(), TIFFTAG_ROWSPERSTRIP, img.rowsPerStrip ? img.rowsPerStrip : img.rows);
    // 254 pixels per inch are 10 per mm, so each pixel measures 0.1 mm and the expected sizes are
    // round numbers.
    TIFFSetField(t.get(), TIFFTAG_XRESOLUTION, 254.0f);
    TIFFSetField(t.get(), TIFFTAG_YRESOLUTION, 254.0f);
    TIFFSetField(t.get(), TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t.get(), TIFFTAG_MAKE, "LibTiff Writer");
    if (!img.map.empty()) {
        // libtiff copies the three tables during the call, so this local copy may go out of scope
        // right after it.
        std::vector<uint16_t> map = img.map;
        TIFFSetField(t.get(), TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
    }
    const std::size_t perRow = std::size_t{img.width} * static_cast<std::size_t>(img.samples);
    std::vector<uint8_t> row8(perRow);
    std::vector<uint16_t> row16(perRow);
    for (uint32_t r = 0; r < img.rows; ++r) {
        // Both buffers are filled and the bit depth picks one below. The narrowing keeps the low
        // bits, so an 8-bit picture needs values under 256: 300 would be stored as 44.
        for (std::size_t i = 0; i < perRow; ++i) {
            row8[i] = static_cast<uint8_t>(img.values[r * perRow + i]);
            row16[i] = static_cast<uint16_t>(img.values[r * perRow + i]);
        }
        void* data = img.bits == 16 ? static_cast<void*>(row16.data()) : static_cast<void*>(row8.data());
        if (TIFFWriteScanline(t.get(), data, r, 0) < 0)
            return false;
    }
    return true;
}

// The byte the reader keeps for each palette index: the entry's grey, its
// low byte for maps of 8-bit entries, else its high byte.
std::vector<uint32_t> PaletteBytes(const std::vector<uint16_t>& map)
{
    uint32_t largest = 0;
    std::vector<uint32_t> grey(256);
    for (uint32_t i = 0; i < 256; ++i) {
        // The weights add up to 1, so an entry with equal red, green and blue keeps its level. Red
        // 257, green 65278 and blue 100 give 84.81 + 29375.1 + 22, rounded to 29482.
        grey[i] = static_cast<uint32_t>(std::round(map[i] * 0.33 + map[256 + i] * 0.45 + map[512 + i] * 0.22));
        largest = std::max(largest, grey[i]);
    }
    // The largest grey of the whole map decides for all entries, so one grey of 256 or more
    // switches every entry to its high byte: 29482 becomes 115.
    for (uint32_t& g : grey)
        g = largest < 256 ? g & 0xFF : g >> 8;
    return grey;
}

}  // namespace

// Writes each kind of picture in both byte orders and compares every pixel with a formula applied
// to the values that were written, so the expectation does not depend on the reader.
TEST(LibTiffImport, BaselineFilesFromLibTiffReadAsWritten)
{
    testenv::TempDir dir;
    QuietLibTiff quiet;
    CapturedLog log;
    const uint32_t w = 9, h = 7;
    // Steps of 37 make neighbours differ, so a shifted or swapped pixel shows: with scale 256 the
    // values run 5, 42, 79 and so on to 227, then wrap to 8. With scale 60000 the 63 values end at
    // 2299 and never wrap, but need both bytes.
    auto values = [&](int samples, uint32_t scale) {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < w * h * static_cast<uint32_t>(samples); ++i)
            v.push_back((i * 37 + 5) % scale);
        return v;
    };
    // Red rises, green falls and blue rises more slowly, so mixing up the channels changes the
    // grey. The factor 257 stretches 0..255 to 0..65535, which puts this map on the high-byte path
    // of PaletteBytes.
    std::vector<uint16_t> map(768);
    for (uint32_t i = 0; i < 256; ++i) {
        map[i] = static_cast<uint16_t>(i * 257);
        map[256 + i] = static_cast<uint16_t>((255 - i) * 257);
        map[512 + i] = static_cast<uint16_t>(i * 100);
    }
    struct Row {
        const char* name;
        LibTiffImage image;
        std::function<uint32_t(const LibTiffImage&, uint32_t)> expected;  // by pixel index
    };
    // Grey files keep their direction, with 8-bit values moved to the high byte (5 becomes 1280),
    // while RGB and palette files come out inverted. The 7 rows do not divide evenly by 2, 3 or 4
    // rows per strip, so those files end in a short strip.
    const Row rows[] = {
        {"8-bit grey in strips of 2", {w, h, 8, 1, PHOTOMETRIC_MINISBLACK, 2, values(1, 256), {}},
         [](const LibTiffImage& img, uint32_t i) { return img.values[i] * 256; }},
        {"16-bit grey", {w, h, 16, 1, PHOTOMETRIC_MINISBLACK, 3, values(1, 60000), {}},
         [](const LibTiffImage& img, uint32_t i) { return img.values[i]; }},
        {"RGB", {w, h, 8, 3, PHOTOMETRIC_RGB, 0, values(3, 256), {}},
         [](const LibTiffImage& img, uint32_t i) {
             // The RGB grey is truncated, where the palette grey is rounded. The first pixel 5,
             // 42, 79 gives 37.93, kept as 37, and so (255 - 37) * 256 = 55808.
             const auto* px = &img.values[3 * i];
             return (255 - static_cast<uint32_t>(px[0] * 0.33 + px[1] * 0.45 + px[2] * 0.22)) * 256;
         }},
        {"palette", {w, h, 8, 1, PHOTOMETRIC_PALETTE, 4, values(1, 256), map},
         [](const LibTiffImage& img, uint32_t i) { return (255 - PaletteBytes(img.map)[img.values[i]]) * 256; }},
    };
    for (const Row& row : rows) {
        for (bool big : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (big ? " MM" : " II"));
            const std::string path = (dir / "lib.tif").string();
            ASSERT_TRUE(WriteWithLibTiff(path, big, row.image));
            Image16 image;
            ImportedImageInfo info;
            ASSERT_TRUE(ReadTiffFamilyImage(path, image, info));
            ASSERT_EQ(image.width, static_cast<int>(w));
            ASSERT_EQ(image.height, static_cast<int>(h));
            for (uint32_t i = 0; i < w * h; ++i)
                ASSERT_EQ(image.pixels[i], row.expected(row.image, i)) << i;
            // 9 pixels at 254 per inch: 0.9 mm.
            EXPECT_EQ(info.sizeX, 900);
            // Height differs from width, so exchanged axes would be noticed: 7 rows of 0.1 mm are
            // 700.
            EXPECT_EQ(info.sizeY, 700);
        }
    }
}

// Calls the scanner reader directly to see its refusal of LZW, then rewrites the same pixels
// uncompressed through libtiff and checks the reader against the palette formula. Without the
// shared scan the test is skipped, not failed.
TEST(LibTiffImport, TheRealPaletteScanIsRefusedCompressedAndReadsUncompressed)
{
    const std::filesystem::path data = testenv::SharedDataDir();
    const std::filesystem::path original = data / "gels" / "plasma-2de-palette-lzw.tif";
    if (data.empty() || !std::filesystem::exists(original))
        GTEST_SKIP() << "no real gel scans: ../shared/data/gels/plasma-2de-palette-lzw.tif is absent";
    QuietLibTiff quiet;
    CapturedLog log;
    try {
        CMVImageSource::LoadTiffFile(original.string());
        ADD_FAILURE() << "an LZW file was read";
    } catch (const CMVTIFFException& e) {
        EXPECT_EQ(e.Code(), 8);
        EXPECT_EQ(e.What(), "plasma-2de-palette-lzw.tif is compressed.\n  Only uncompressed images may be loaded.\n");
    }

    // libtiff decodes it; written again without compression, the reader
    // must give what the palette says.
    LibTiffImage img;
    {
        TiffHandle t(TIFFOpen(original.string().c_str(), "r"));
        ASSERT_TRUE(t);
        // libtiff stores these tags through a pointer to 16 bits, so they need 16-bit variables;
        // the int field for the bit depth could not be passed here.
        uint16_t bits = 0, photometric = 0;
        TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &img.width);
        TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &img.rows);
        TIFFGetFieldDefaulted(t.get(), TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(t.get(), TIFFTAG_PHOTOMETRIC, &photometric);
        ASSERT_EQ(bits, 8);
        ASSERT_EQ(photometric, PHOTOMETRIC_PALETTE);
        // The three tables stay the property of libtiff and vanish with the handle, so they are
        // copied into the map before this block ends.
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        ASSERT_EQ(TIFFGetField(t.get(), TIFFTAG_COLORMAP, &red, &green, &blue), 1);
        img.map.assign(red, red + 256);
        img.map.insert(img.map.end(), green, green + 256);
        img.map.insert(img.map.end(), blue, blue + 256);
        img.photometric = PHOTOMETRIC_PALETTE;
        std::vector<uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(t.get())));
        for (uint32_t r = 0; r < img.rows; ++r) {
            // Rows of a compressed strip have to be read in ascending order, because the decoder
            // only moves forward.
            ASSERT_GE(TIFFReadScanline(t.get(), line.data(), r, 0), 0);
            img.values.insert(img.values.end(), line.begin(), line.begin() + img.width);
        }
    }
    testenv::TempDir dir;
    const std::string copy = (dir / "plasma-uncompressed.tif").string();
    // 1128 rows make 70 full strips and a last one of 8 rows.
    img.rowsPerStrip = 16;
    ASSERT_TRUE(WriteWithLibTiff(copy, false, img));
    Image16 image;
    ImportedImageInfo info;
    ASSERT_TRUE(ReadTiffFamilyImage(copy, image, info));
    ASSERT_EQ(image.width, static_cast<int>(img.width));
    ASSERT_EQ(image.height, static_cast<int>(img.rows));
    EXPECT_EQ(image.width, 1136);
    EXPECT_EQ(image.height, 1128);
    const std::vector<uint32_t> bytes = PaletteBytes(img.map);
    // Each unequal pixel adds 1, so a failure reports one total instead of up to 1281408 separate
    // messages.
    uint64_t mismatches = 0;
    for (std::size_t i = 0; i < img.values.size(); ++i)
        mismatches += image.pixels[i] != (255 - bytes[img.values[i]]) * 256;
    EXPECT_EQ(mismatches, 0u);
}

// Compressed palette scans (LZW with the horizontal predictor, as scanner
// software saves them) load as grey: each pixel the blue level of its colour
// map entry, as for every common image file, so that a grey ramp map gives
// the indices themselves.
TEST(LibTiffImport, CompressedPaletteFilesReadAsTheBlueLevelOfTheirColourMap)
{
    testenv::TempDir dir;
    QuietLibTiff quiet;
    CapturedLog log;
    const uint32_t w = 23, h = 9;
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < w * h; ++i)
        indices.push_back((i * 37 + 5) % 256);
    // In the ramp all three channels hold the index. In the coloured map they differ, which shows
    // the channel used: index 101 has levels 101 red, 154 green and 50 blue, and 50 is expected.
    std::vector<uint16_t> ramp(768), colours(768);
    for (uint32_t i = 0; i < 256; ++i) {
        ramp[i] = ramp[256 + i] = ramp[512 + i] = static_cast<uint16_t>(i * 257);
        colours[i] = static_cast<uint16_t>(i * 257);
        colours[256 + i] = static_cast<uint16_t>((255 - i) * 257);
        colours[512 + i] = static_cast<uint16_t>((i / 2) * 257);
    }
    struct Row {
        const char* name;
        uint16_t compression;
        uint16_t predictor;
        std::vector<uint16_t> map;
        std::function<uint32_t(uint32_t)> expected;  // by index
    };
    const Row rows[] = {
        {"grey ramp, LZW, predictor 2", COMPRESSION_LZW, PREDICTOR_HORIZONTAL, ramp, [](uint32_t i) { return i; }},
        {"grey ramp, Deflate", COMPRESSION_ADOBE_DEFLATE, PREDICTOR_NONE, ramp, [](uint32_t i) { return i; }},
        {"colours, LZW, predictor 2", COMPRESSION_LZW, PREDICTOR_HORIZONTAL, colours,
         [](uint32_t i) { return i / 2; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The 9 rows at 4 per strip leave a last strip of one row. Unlike the uncompressed palette
        // files above, these are expected neither inverted nor multiplied by 256.
        LibTiffImage img{w, h, 8, 1, PHOTOMETRIC_PALETTE, 4, indices, row.map, row.compression, row.predictor};
        const std::string path = (dir / "palette.tif").string();
        ASSERT_TRUE(WriteWithLibTiff(path, false, img));
        Image16 image;
        // The use count and the failure text start with values that a fresh object would not show,
        // so the checks below can tell that the first is kept and the second cleared.
        image.useCount = 3;
        ImportedImageInfo info;
        info.failure = "stale";
        ASSERT_TRUE(ReadTiffFamilyImage(path, image, info));
        ASSERT_EQ(image.width, static_cast<int>(w));
        ASSERT_EQ(image.height, static_cast<int>(h));
        EXPECT_EQ(image.useCount, 3) << "the loader's use count stays";
        EXPECT_TRUE(info.failure.empty());
        for (uint32_t i = 0; i < w * h; ++i)
            ASSERT_EQ(image.pixels[i], row.expected(indices[i])) << "pixel " << i;
    }
}

// A compressed file that libtiff cannot decode either was refused with the
// scanner reader's reason ("is compressed. Only uncompressed images may be
// loaded."), though compressed files load: it is called damaged now, and
// the image is left alone.
TEST(LibTiffImport, ADamagedCompressedFileIsCalledDamagedNotRefusedForItsCompression)
{
    testenv::TempDir dir;
    QuietLibTiff quiet;
    CapturedLog log;
    const uint32_t w = 40, h = 30;
    std::vector<uint32_t> values(w * h);
    for (uint32_t i = 0; i < w * h; ++i)
        values[i] = (i * 7) % 256;
    // All 1200 pixels go into a single strip, so damage to the first strip reaches the whole
    // picture.
    LibTiffImage img{w, h, 8, 1, PHOTOMETRIC_MINISBLACK, h, values, {}, COMPRESSION_LZW, PREDICTOR_NONE};
    const std::string path = (dir / "cut.tif").string();
    ASSERT_TRUE(WriteWithLibTiff(path, false, img));
    // The strip's codes end after a few bytes: the pixels are gone.
    {
        TiffHandle t(TIFFOpen(path.c_str(), "r"));
        ASSERT_TRUE(t);
        uint64_t* offsets = nullptr;
        ASSERT_EQ(TIFFGetField(t.get(), TIFFTAG_STRIPOFFSETS, &offsets), 1);
        // The offset array belongs to the handle, so the value is taken out before the reset frees
        // it.
        const uint64_t strip = offsets[0];
        t.reset();
        // Opening for both input and output keeps the existing contents; output alone would empty
        // the file.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        // The first four bytes stay, so the strip still starts with valid codes. After them, nine
        // set bits read as code 511, far beyond the few table entries built so far, and decoding
        // fails.
        file.seekp(static_cast<std::streamoff>(strip) + 4);
        const std::string junk(40, '\xFF');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    Image16 image;
    ImportedImageInfo info;
    EXPECT_FALSE(ReadTiffFamilyImage(path, image, info));
    // The image started without pixels and must still have none, and the reason is given by the
    // problem value alone, with no text.
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(info.problem, ImageReadProblem::Damaged);
    EXPECT_EQ(info.failure, "");
}

// Regression: an uncompressed picture of one value, the program's own stored
// copy of a flat image, was refused as blank when read back, so that its
// gel showed an empty view and none of its spots after reopening.
TEST(LibTiffImport, APictureOfOneValueReadsBackWhateverItsCompression)
{
    testenv::TempDir dir;
    QuietLibTiff quiet;
    struct Row {
        const char* name;
        int bits;
        uint16_t compression;
        uint32_t value;
    };
    // The 8-bit file is expected back as 90 itself, not as 90 * 256 like the varied 8-bit grey
    // files of the first test.
    const Row rows[] = {
        {"16 bits uncompressed", 16, COMPRESSION_NONE, 23130},
        {"8 bits uncompressed", 8, COMPRESSION_NONE, 90},
        {"16 bits LZW", 16, COMPRESSION_LZW, 23130},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LibTiffImage flat;
        flat.width = 20;
        flat.rows = 12;
        flat.bits = row.bits;
        flat.compression = row.compression;
        flat.values.assign(std::size_t{flat.width} * flat.rows, row.value);
        const std::string path = (dir / (std::string(row.name) + ".tif")).string();
        ASSERT_TRUE(WriteWithLibTiff(path, false, flat));
        Image16 image;
        ImportedImageInfo info;
        ASSERT_TRUE(ReadTiffFamilyImage(path, image, info)) << info.failure;
        ASSERT_EQ(image.width, 20);
        ASSERT_EQ(image.height, 12);
        for (int r = 0; r < image.height; ++r)
            for (int c = 0; c < image.width; ++c)
                ASSERT_EQ(*image.PixelAt(r, c), row.value) << r << "," << c;
    }
    // Two values are no blank picture: a file the scanner reader refuses for
    // another reason stays refused.
    LibTiffImage damaged;
    damaged.width = 4;
    damaged.rows = 4;
    damaged.bits = 8;
    // This picture is flat too, so its pixels alone would not keep it from loading; the altered
    // header has to.
    damaged.values.assign(16, 9);
    const std::string path = (dir / "other.tif").string();
    ASSERT_TRUE(WriteWithLibTiff(path, false, damaged));
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(0);
        // A TIFF file begins with II or MM to give its byte order, and "IM" is neither. The rest
        // of the file stays as written.
        file.write("IM", 2);
    }
    Image16 image;
    ImportedImageInfo info;
    EXPECT_FALSE(ReadTiffFamilyImage(path, image, info));
}

// Reads the compressed scan through the TIFF reader and the PNG of the same gel through the common
// image loader, and expects equal pixels throughout. It is skipped unless both files are present.
TEST(LibTiffImport, TheRealLzwPaletteScanLoadsAsTheGreyScanOfTheSameGel)
{
    const std::filesystem::path data = testenv::SharedDataDir();
    const std::filesystem::path tiff = data / "gels" / "plasma-2de-palette-lzw.tif";
    const std::filesystem::path png = data / "gels" / "plasma-2de-gray.png";
    if (data.empty() || !std::filesystem::exists(tiff) || !std::filesystem::exists(png))
        GTEST_SKIP() << "no real gel scans: ../shared/data/gels/ is absent";
    QuietLibTiff quiet;
    CapturedLog log;
    Image16 image;
    ImportedImageInfo info;
    ASSERT_TRUE(ReadTiffFamilyImage(tiff.string(), image, info)) << info.failure;
    Image16 grey;
    ASSERT_TRUE(LoadCommonImageFile(png.string(), grey));
    ASSERT_EQ(image.width, 1136);
    ASSERT_EQ(image.height, 1128);
    // The sizes must agree before the loop, which walks the PNG's rows with the bounds of the TIFF
    // image.
    ASSERT_EQ(grey.width, image.width);
    ASSERT_EQ(grey.height, image.height);
    uint64_t differing = 0;
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c)
            differing += image.RowAt(r)[c] != grey.RowAt(r)[c];
    EXPECT_EQ(differing, 0u) << "the palette is a grey ramp over the grey scan's values";
}
