/*
 * Tests decoding PNG, JPEG, TIFF, BMP and GIF bytes into a 16-bit grey image that takes the blue
 * component of each pixel. Writers from a helper header encode a picture computed from row and
 * column, the decoder reads it back, and the same formula gives the expected value, so no image
 * files need to be stored. The table of eight-bit cases serves both the pixel comparison and the
 * damage sweeps. The other tests cover full 16-bit depth, choosing the format by content, unusable
 * files and headers that claim enormous sizes. A refusal must leave the image without pixels.
 */
#include "core/image/CommonImageFile.h"

#include "tests/core/image/ImageFileWriters.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using imagefiles::GreyRamp;
using imagefiles::Rgb;
using Bytes = std::vector<uint8_t>;

// Odd sizes, so that row padding and part-filled bytes come into play: a 24-bit BMP row has 69
// bytes and is padded to 72, and a 1-bit row ends inside its third byte.
constexpr int kWidth = 23;
constexpr int kHeight = 17;

// Red, green and blue all different, so that taking another channel shows.
Rgb Colourful(int row, int column)
{
    return {static_cast<uint16_t>((row * 13) % 256), static_cast<uint16_t>((column * 11) % 256),
            static_cast<uint16_t>((row * 5 + column * 9) % 256)};
}

// Compares the decoded image with the expected value of every pixel; a
// tolerance serves the lossy format.
void ExpectPixels(const Image16& image, const std::function<int(int, int)>& expected, int tolerance = 0)
{
    // A failed ASSERT leaves only this helper, not the calling test, but it does keep the loop
    // below from reading pixels of an image with the wrong size.
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    ASSERT_EQ(image.stride, kWidth);
    // Counts each pixel beyond the tolerance, but only the first three are reported one by one, so
    // a wrong decoder does not flood the log.
    int wrong = 0;
    for (int i = 0; i < kHeight; ++i)
        for (int j = 0; j < kWidth; ++j)
            if (std::abs(int{*image.PixelAt(i, j)} - expected(i, j)) > tolerance && ++wrong < 4)
                ADD_FAILURE() << "pixel (" << i << ", " << j << ") is " << *image.PixelAt(i, j) << ", expected "
                              << expected(i, j);
    EXPECT_EQ(wrong, 0);
}

int Blue(int i, int j)
{
    return Colourful(i, j).b;
}

// The ramp is grey, so its blue component stands for the grey level.
int Ramp(int i, int j)
{
    return GreyRamp(i, j).b;
}

// One encoded file with the formula for its decoded pixels. The tolerance stays 0, meaning an
// exact match, unless a row sets it.
struct FormatCase {
    const char* name;
    Bytes bytes;
    std::function<int(int, int)> expected;
    int tolerance = 0;
};

std::vector<FormatCase> EightBitCases()
{
    using namespace imagefiles;
    const auto palette = [](int bits) {
        // The pixel keeps only the low bits as its palette index, and the entries are spread
        // evenly from 0 to 255. With 4 bits, index 5 gives 5 * 255 / 15 = 85; with 1 bit there is
        // just 0 or 255. bits is captured by value because this lambda outlives the call that
        // makes it.
        return [bits](int i, int j) {
            const int entries = 1 << bits;
            return (Ramp(i, j) & (entries - 1)) * 255 / (entries - 1);
        };
    };
    // Formats with fewer bits lose precision in a fixed way, which the formulas repeat. A 16-bit
    // BMP keeps five bits of blue, so 200 becomes 25 and comes back as 25 * 255 / 31 = 205. A
    // 4-bit grey level is multiplied by 17, which takes 15 to 255.
    return {
        {"PNG grey", Png(kWidth, kHeight, {0, 8, false}, GreyRamp), Ramp},
        {"PNG grey 4-bit", Png(kWidth, kHeight, {0, 4, false}, GreyRamp), [](int i, int j) { return (Ramp(i, j) & 15) * 17; }},
        {"PNG RGB", Png(kWidth, kHeight, {2, 8, false}, Colourful), Blue},
        {"PNG RGBA", Png(kWidth, kHeight, {6, 8, false}, Colourful), Blue},
        {"PNG grey+alpha", Png(kWidth, kHeight, {4, 8, false}, GreyRamp), Ramp},
        {"PNG palette", Png(kWidth, kHeight, {3, 8, false}, GreyRamp), Ramp},
        {"PNG interlaced RGB", Png(kWidth, kHeight, {2, 8, true}, Colourful), Blue},
        {"JPEG grey", Jpeg(kWidth, kHeight, true, GreyRamp), Ramp, 3},
        {"TIFF grey", Tiff(kWidth, kHeight, {1, 8, false, false}, GreyRamp), Ramp},
        {"TIFF grey white is zero", Tiff(kWidth, kHeight, {1, 8, true, false}, GreyRamp),
         [](int i, int j) { return 255 - Ramp(i, j); }},
        {"TIFF RGB", Tiff(kWidth, kHeight, {3, 8, false, false}, Colourful), Blue},
        {"TIFF tiled grey", Tiff(kWidth, kHeight, {1, 8, false, true}, GreyRamp), Ramp},
        {"BMP 24-bit", Bmp(kWidth, kHeight, {24}, Colourful), Blue},
        {"BMP 24-bit top-down", Bmp(kWidth, kHeight, {24, true}, Colourful), Blue},
        {"BMP 32-bit", Bmp(kWidth, kHeight, {32}, Colourful), Blue},
        {"BMP 32-bit bit fields", Bmp(kWidth, kHeight, {32, false, false, false, true}, Colourful), Blue},
        {"BMP 16-bit", Bmp(kWidth, kHeight, {16}, Colourful), [](int i, int j) { return (Blue(i, j) >> 3) * 255 / 31; }},
        {"BMP 16-bit bit fields", Bmp(kWidth, kHeight, {16, false, false, false, true}, Colourful),
         [](int i, int j) { return (Blue(i, j) >> 3) * 255 / 31; }},
        {"BMP 8-bit palette", Bmp(kWidth, kHeight, {8}, GreyRamp), palette(8)},
        {"BMP 4-bit palette", Bmp(kWidth, kHeight, {4}, GreyRamp), palette(4)},
        {"BMP 1-bit palette", Bmp(kWidth, kHeight, {1}, GreyRamp), palette(1)},
        {"BMP RLE8", Bmp(kWidth, kHeight, {8, false, true}, GreyRamp), palette(8)},
        {"BMP RLE4", Bmp(kWidth, kHeight, {4, false, true}, GreyRamp), palette(4)},
        {"BMP OS/2 header", Bmp(kWidth, kHeight, {8, false, false, true}, GreyRamp), palette(8)},
        {"GIF", Gif(kWidth, kHeight, false, GreyRamp), Ramp},
        {"GIF interlaced", Gif(kWidth, kHeight, true, GreyRamp), Ramp},
    };
}

TEST(CommonImageFile, EveryFormatGivesTheBlueComponentOfEachPixel)
{
    for (const FormatCase& row : EightBitCases()) {
        SCOPED_TRACE(row.name);
        Image16 image;
        ASSERT_TRUE(DecodeCommonImage(row.bytes, image));
        ExpectPixels(image, row.expected, row.tolerance);
    }
}

TEST(CommonImageFile, JpegInColourGivesTheBlueChannelWithinTheLossOfCompression)
{
    // Smooth colours, which a JPEG keeps closely.
    const auto smooth = [](int i, int j) {
        // Blue runs only from 80 to 118 over the whole picture.
        return Rgb{static_cast<uint16_t>(100 + i), static_cast<uint16_t>(50 + j), static_cast<uint16_t>(80 + i + j)};
    };
    Image16 image;
    ASSERT_TRUE(DecodeCommonImage(imagefiles::Jpeg(kWidth, kHeight, false, smooth), image));
    ExpectPixels(image, [](int i, int j) { return 80 + i + j; }, 4);
}

TEST(CommonImageFile, SixteenBitGreyPngAndTiffKeepAllSixteenBits)
{
    const auto deep = [](int i, int j) {
        // The largest value is 16 * 3001 + 22 * 17 + 1 = 48391, which fits 16 bits. Neighbours in
        // a row differ by 17, so a decoder that dropped the low byte would be caught.
        const auto v = static_cast<uint16_t>(i * 3001 + j * 17 + 1);
        return Rgb{v, v, v};
    };
    const auto expected = [&](int i, int j) { return int{deep(i, j).b}; };
    for (const auto& [name, bytes] : std::vector<std::pair<const char*, Bytes>>{
             {"PNG", imagefiles::Png(kWidth, kHeight, {0, 16, false}, deep)},
             {"PNG interlaced", imagefiles::Png(kWidth, kHeight, {0, 16, true}, deep)},
             {"TIFF", imagefiles::Tiff(kWidth, kHeight, {1, 16, false, false}, deep)}}) {
        SCOPED_TRACE(name);
        Image16 image;
        ASSERT_TRUE(DecodeCommonImage(bytes, image));
        ExpectPixels(image, expected);
    }
}

TEST(CommonImageFile, FormatComesFromTheContentNotTheName)
{
    testenv::TempDir dir;
    const Bytes jpeg = imagefiles::Jpeg(kWidth, kHeight, true, GreyRamp);
    // JPEG bytes under a PNG name: a loader that went by the extension would pick the wrong
    // decoder.
    const auto path = dir.WriteFile("renamed.png", std::string(jpeg.begin(), jpeg.end()));
    Image16 image;
    ASSERT_TRUE(LoadCommonImageFile(path.string(), image));
    ExpectPixels(image, Ramp, 3);
    EXPECT_EQ(SniffCommonImageFormat(jpeg), CommonImageFormat::Jpeg);
}

TEST(CommonImageFile, MissingEmptyAndUnknownFilesAreCleanFailures)
{
    testenv::TempDir dir;
    const struct {
        const char* name;
        std::string path;
    } rows[] = {
        {"missing", (dir / "none.png").string()},
        {"empty", dir.WriteFile("empty.png", "").string()},
        {"text", dir.WriteFile("text.png", "not an image at all").string()},
        {"folder", dir.Path().string()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts with pixels of its own, so the checks below show that a failed load clears an
        // earlier picture and does not merely leave an empty one empty.
        Image16 image(3, 3);
        EXPECT_FALSE(LoadCommonImageFile(row.path, image));
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.width, 0);
    }
}

// Highest byte first, as PNG stores its numbers. The four bytes from at onwards must already
// exist.
void PutBe32(Bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v >> 24);
    b[at + 1] = static_cast<uint8_t>(v >> 16);
    b[at + 2] = static_cast<uint8_t>(v >> 8);
    b[at + 3] = static_cast<uint8_t>(v);
}

// Each format's header rewritten to claim 40000 x 40000 pixels (1.6 billion,
// 3.2 GB at 16 bits); the rest of the file stays small.
std::vector<std::pair<const char*, Bytes>> HugeHeaders()
{
    std::vector<std::pair<const char*, Bytes>> out;

    Bytes png = imagefiles::Png(kWidth, kHeight, {0, 8, false}, GreyRamp);
    PutBe32(png, 16, 40000);  // IHDR width and height, then its CRC again
    PutBe32(png, 20, 40000);
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from offset 12, and is
    // stored right after them at 29. Without a new one the file could be refused for its checksum
    // and the size limit would go untested.
    PutBe32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    out.emplace_back("PNG", png);

    Bytes jpeg = imagefiles::Jpeg(kWidth, kHeight, true, GreyRamp);
    // Starts after the two-byte start marker and looks for the frame header. The sizes are stored
    // high byte first, so 40000, or 0x9C40, is written as 9C 40.
    for (size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1)) {  // SOF: height, width at +5, +7
            jpeg[i + 5] = 0x9C, jpeg[i + 6] = 0x40, jpeg[i + 7] = 0x9C, jpeg[i + 8] = 0x40;
            break;
        }
    out.emplace_back("JPEG", jpeg);

    Bytes bmp = imagefiles::Bmp(kWidth, kHeight, {24}, Colourful);
    // Width is at offset 18 and height at 22, each four bytes with the lowest first, so 40000 is
    // 40 9C 00 00.
    for (const size_t at : {18u, 22u})
        bmp[at] = 0x40, bmp[at + 1] = 0x9C, bmp[at + 2] = 0, bmp[at + 3] = 0;
    out.emplace_back("BMP", bmp);
    Bytes rle = imagefiles::Bmp(kWidth, kHeight, {8, false, true}, GreyRamp);
    for (const size_t at : {18u, 22u})
        rle[at] = 0x40, rle[at + 1] = 0x9C, rle[at + 2] = 0, rle[at + 3] = 0;
    out.emplace_back("BMP RLE8", rle);

    Bytes gif = imagefiles::Gif(kWidth, kHeight, false, GreyRamp);
    // Skips the 13 bytes of header and screen descriptor and a table of 256 three-byte colours, so
    // that a colour byte equal to 0x2C is not taken for the descriptor.
    for (size_t i = 13 + 768; i + 9 < gif.size(); ++i)
        if (gif[i] == 0x2C) {  // image descriptor: width, height at +5, +7
            gif[i + 5] = 0x40, gif[i + 6] = 0x9C, gif[i + 7] = 0x40, gif[i + 8] = 0x9C;
            break;
        }
    out.emplace_back("GIF", gif);

    Bytes tiff = imagefiles::Tiff(kWidth, kHeight, {1, 8, false, false}, GreyRamp);
    // Bytes 4 to 7 give the offset of the directory, lowest byte first. The directory is a
    // two-byte count followed by 12-byte entries, each with its tag at the start and its value at
    // +8. Tags 256 and 257 are width and height.
    const uint32_t ifd = uint32_t{tiff[4]} | (uint32_t{tiff[5]} << 8) | (uint32_t{tiff[6]} << 16) | (uint32_t{tiff[7]} << 24);
    const unsigned entries = tiff[ifd] | (tiff[ifd + 1] << 8);
    for (unsigned e = 0; e < entries; ++e) {
        const size_t at = ifd + 2 + 12 * e;
        const unsigned tag = tiff[at] | (tiff[at + 1] << 8);
        if (tag == 256 || tag == 257)
            tiff[at + 8] = 0x40, tiff[at + 9] = 0x9C;
    }
    out.emplace_back("TIFF", tiff);
    return out;
}

TEST(CommonImageFile, AHeaderClaimingFortyThousandSquarePixelsIsRefusedBeforeAllocating)
{
    for (const auto& [name, bytes] : HugeHeaders()) {
        SCOPED_TRACE(name);
        Image16 image;
        EXPECT_FALSE(DecodeCommonImage(bytes, image));
        EXPECT_EQ(image.pixels, nullptr);
    }
}

// Every truncation and every byte flipped in turn: the decoders may accept
// or refuse what they get, but must end cleanly (AddressSanitizer watches).
TEST(CommonImageFile, TruncationAndByteFlipSweepsEndCleanly)
{
    std::vector<FormatCase> cases = EightBitCases();
    cases.push_back({"PNG 16-bit", imagefiles::Png(9, 7, {0, 16, false}, GreyRamp), Ramp});
    for (const FormatCase& row : cases) {
        SCOPED_TRACE(row.name);
        const Bytes& good = row.bytes;
        // The stride keeps the sweep to at most 400 decodes per file: below 400 bytes each length
        // is tried, while a file of 1000 bytes goes in steps of 3.
        for (size_t n = 0; n < good.size(); n += 1 + good.size() / 400) {
            Image16 image;
            const bool ok = DecodeCommonImage(std::span<const uint8_t>(good.data(), n), image);
            // Whatever the decoder decides, its answer and the image must agree: pixels after a
            // success, none after a refusal.
            EXPECT_EQ(ok, image.pixels != nullptr) << "truncated to " << n;
        }
        Bytes bad = good;
        for (size_t i = 0; i < bad.size(); i += 1 + bad.size() / 400) {
            bad[i] ^= 0xFF;
            Image16 image;
            const bool ok = DecodeCommonImage(bad, image);
            EXPECT_EQ(ok, image.pixels != nullptr) << "flipped byte " << i;
            // The second XOR restores the byte, so each round decodes a file with exactly one
            // damaged byte.
            bad[i] ^= 0xFF;
        }
    }
}

}  // namespace
