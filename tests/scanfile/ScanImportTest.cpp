/*
 * Writes small scan and gel files and reads them back, both through the import functions that fill
 * an Image16 and through the source, scan and gel objects beneath them. Pixels there are claimed
 * and released in pairs: a claim either maps the file or fills an own block, and the release
 * arguments decide whether the pixels count as changed. Generated scans follow one formula, so an
 * expected value can be computed for any position. Tests that swap the global reader slots must
 * put the former set back.
 */
#include "scanfile/CMVException.h"
#include "scanfile/CMVGelImage.h"
#include "scanfile/CMVImageSource.h"
#include "scanfile/CMVSFile.h"
#include "scanfile/CMVScan.h"
#include "scanfile/ScanFileImport.h"
#include "scanfile/SfuMemory.h"
#include "tests/scanfile/CapturedLog.h"
#include "tests/scanfile/ImportTestSupport.h"
#include "tests/support/ScanFileWriter.h"
#include "tests/support/SegmentWriter.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace testscan;
using importtest::ScopedUtc;

namespace {

// A scan file whose pixel block is given (the writer's default block holds
// value(r, c) = r * 16 + c, little-endian).
std::string ScanWithPixels(const ScanSpec& spec, const std::string& pixels)
{
    ScanFileWriter w;
    w.Description("Marvello Scan File - ID 7");
    // Block 128 describes the layout of the header in block 129, and block 130 holds the pixels.
    // The header's sizes are not adjusted to the given pixels, so a block that is too short can be
    // made on purpose.
    w.AddBlock(128, 0, FileDictionarySegment(spec.layout, false), 1);
    w.AddBlock(129, 0, ScanHeaderSegment(spec), 1);
    w.AddBlock(130, 0, pixels, 1);
    return w.Bytes();
}

// The header still announces a full image here; only the block with its pixels is left out.
std::string NoPixelBlock(const ScanSpec& spec)
{
    ScanFileWriter w;
    w.Description("Marvello Scan File - ID 7");
    w.AddBlock(128, 0, FileDictionarySegment(spec.layout, false), 1);
    w.AddBlock(129, 0, ScanHeaderSegment(spec), 1);
    return w.Bytes();
}

// The value the generated scan holds at image row i, column c: the scan
// keeps its rows bottom-up and the import turns them over.
int ScanValue(const ScanSpec& spec, int i, int c)
{
    // With 5 rows, image row 0 is file row 4, so column 2 holds 4 * 16 + 2 = 66. Values stay
    // distinct only up to 16 columns.
    return (spec.ny - 1 - i) * 16 + c;
}

class ScanImportTest : public ::testing::Test {
protected:
    std::string Write(const ScanSpec& spec, const std::string& name = "scan.1sc")
    {
        return dir.WriteFile(name, ScanFileBytes(spec)).string();
    }
    testenv::TempDir dir;
    CapturedLog quiet;
    // The date test compares text from the header with fixed seconds, which holds only in a known
    // time zone.
    ScopedUtc utc;
};

}  // namespace

// A scan within the scanner's own units is copied or scaled by a whole factor; a calibrated one
// passes through a logarithmic table that spreads the scanner range over 0 to 65535.
TEST_F(ScanImportTest, ScansImportByTheirRangeAndCalibration)
{
    struct Row {
        const char* name;
        int bytesPerPixel;
        int scannerMaxpix;
        int qtyUnits;
        int factor;  // 0: through the logarithmic table
    };
    const Row rows[] = {
        {"8-bit range 255 is scaled by 256", 1, 255, 5, 256},
        {"8-bit range 4095 keeps its values", 1, 4095, 5, 1},
        {"16-bit range 4095 keeps its values", 2, 4095, 5, 1},
        {"calibrated 8-bit goes through the table", 1, 255, 6, 0},
        {"calibrated 16-bit goes through the table", 2, 4095, 6, 0},
        {"16-bit pixels above the range take the table's end", 2, 63, 6, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScanSpec spec;
        spec.bytesPerPixel = row.bytesPerPixel;
        spec.nx = 7;
        spec.ny = 5;
        spec.scannerMaxpix = row.scannerMaxpix;
        spec.qtyUnits = row.qtyUnits;
        // Held at 5 for all rows, so qtyUnits 5 agrees with the scanner and 6 differs from it,
        // which makes the calibrated rows.
        spec.scannerUnits = 5;
        Image16 image;
        ImportedImageInfo info;
        ASSERT_TRUE(ReadScanFileImage(Write(spec), image, info));
        ASSERT_EQ(image.height, 5);
        ASSERT_EQ(image.width, 7);
        EXPECT_EQ(image.stride, 7);
        // One more than the largest pixel, so big - v is at least 1 and the logarithm below stays
        // finite. At v = scannerMaxpix the quotient is big itself and the result is 65535.
        const double big = row.scannerMaxpix + 1.0;
        for (int i = 0; i < 5; ++i) {
            for (int c = 0; c < 7; ++c) {
                // The limit matters only for range 63, where the top image row holds 64 to 70. In
                // that range v = 48 gives log(64 / 16) / log(64) = 1/3, thus 21845.
                const int v = std::min(ScanValue(spec, i, c), row.scannerMaxpix);
                // The logarithmic table of the scanner range, computed here
                // from its definition.
                const int expected = row.factor ? v * row.factor
                                                : static_cast<int>(std::nearbyint(std::log10(big / (big - v)) *
                                                                                  65535 / std::log10(big)));
                ASSERT_EQ(*image.PixelAt(i, c), expected) << i << "," << c;
            }
        }
        // "img_size" 3.5 and 2.5: sizes 0.35 and 0.25 (floats just below),
        // whole micrometres 3500 and 2500.
        EXPECT_EQ(info.sizeX, 3500);
        EXPECT_EQ(info.sizeY, 2500);
        EXPECT_EQ(info.logScale, 0.0);
        EXPECT_EQ(info.squareRootScale, 0.0);
        EXPECT_EQ(info.linearScale, 0.0);
    }
}

TEST_F(ScanImportTest, SixteenBitPixelsWithEndianSetAreSwappedIntoAnOwnBuffer)
{
    ScanSpec spec;
    spec.bytesPerPixel = 2;
    spec.scannerMaxpix = 4095;
    spec.endian = 1;
    std::string swapped;
    // The added 0x100 puts something into the high byte. Read without swapping, the first pixel
    // would be 0x0001 instead of 0x0100.
    for (int r = 0; r < spec.ny; ++r)
        for (int c = 0; c < spec.nx; ++c)
            swapped += PackInt(static_cast<uint64_t>(r * 16 + c + 0x100), 2, true);
    const std::string path = dir.WriteFile("swapped.1sc", ScanWithPixels(spec, swapped)).string();

    auto source = CMVImageSource::OpenScanFile(path);
    ASSERT_TRUE(source);
    CMVScan* scan = source->Scan();
    ASSERT_EQ(scan->ClaimPixels(false), 0);
    // A mapping shows the file's bytes as they are, so pixels that need swapping must be copied
    // even though the caller did not ask for an own buffer.
    EXPECT_FALSE(scan->pixelBuffer.IsMapped());
    EXPECT_EQ(scan->Pixels16()[0], 0x100);
    // The record now describes the pixels in memory. Left at 1, it would call for a second swap.
    EXPECT_EQ(scan->rec.m_endian, 0);
    EXPECT_NE(scan->status & CMVScan::kStatusSwapped, 0u);
    scan->ReleasePixels(false, false);
    source->Close();

    Image16 image;
    ImportedImageInfo info;
    ASSERT_TRUE(ReadScanFileImage(path, image, info));
    EXPECT_EQ(*image.PixelAt(0, 2), ScanValue(spec, 0, 2) + 0x100);
    // The last image row is file row 0, so column 3 holds 3 plus the offset; range 4095 leaves the
    // values unscaled.
    EXPECT_EQ(*image.PixelAt(spec.ny - 1, 3), 3 + 0x100);
}

// Claims are counted: the second one returns the same address, and only the release that brings
// the count to zero removes the mapping.
TEST_F(ScanImportTest, AMappedScanIsMappedOnceAndUnmappedAtTheLastRelease)
{
    ScanSpec spec;  // 8-bit: any block offset can be mapped
    auto source = CMVImageSource::OpenScanFile(Write(spec));
    ASSERT_TRUE(source);
    CMVScan* scan = source->Scan();
    ASSERT_EQ(scan->ClaimPixels(false), 0);
    EXPECT_TRUE(scan->pixelBuffer.IsMapped());
    const uint8_t* first = scan->Pixels8();
    ASSERT_EQ(scan->ClaimPixels(false), 0);
    EXPECT_EQ(scan->Pixels8(), first);
    EXPECT_EQ(scan->pixelBuffer.Claims(), 2);
    // Row 1, column 1 in file order. Claimed pixels are not turned over; that happens only in the
    // import.
    EXPECT_EQ(first[spec.nx + 1], 16 + 1);
    // The mapping lives on without keeping the file in use.
    EXPECT_EQ(source->FileUses(), 0);
    EXPECT_EQ(scan->ReleasePixels(false, false), 0);
    EXPECT_TRUE(scan->pixelBuffer.IsMapped());
    EXPECT_EQ(scan->ReleasePixels(false, false), 0);
    EXPECT_FALSE(scan->pixelBuffer.IsMapped());
    EXPECT_EQ(scan->Pixels8(), nullptr);
    // A release without a matching claim is refused, so the count cannot fall below zero.
    EXPECT_EQ(scan->ReleasePixels(false, false), -1);
}

TEST_F(ScanImportTest, AnOwnBufferIsGivenUpAndTakenBackWithoutReadingAgain)
{
    ScanSpec spec;
    const std::string path = Write(spec);
    auto source = CMVImageSource::OpenScanFile(path);
    ASSERT_TRUE(source);
    CMVScan* scan = source->Scan();
    // The argument true asks for an own block, although this 8-bit scan could be mapped.
    ASSERT_EQ(scan->ClaimPixels(true), 0);
    EXPECT_FALSE(scan->pixelBuffer.IsMapped());
    EXPECT_TRUE(scan->pixelBuffer.InOwnBlock());
    EXPECT_EQ(scan->pixelBuffer.Claims(), 1);
    // The file holds 0 at this place, so a 99 found later can only come from the block.
    scan->Pixels8()[0] = 99;
    bool named = false;
    // Own pixel blocks are listed under a name and an auxiliary name; rfind() with position 0
    // tests for the prefix alone, as the rest varies.
    for (const NamedBlockInfo& b : sfu_named_list())
        named = named || (b.name == "Scndata8" && b.auxName.rfind("scn@0x", 0) == 0);
    EXPECT_TRUE(named);
    EXPECT_EQ(scan->ReleasePixels(true, true), 0);
    EXPECT_TRUE(scn_pixels_changed(scan));
    // The pointer is withdrawn although the block still exists: pixels may be used only between
    // claim and release.
    EXPECT_EQ(scan->Pixels8(), nullptr);
    // The file is gone: a second read would fail, the block answers.
    std::filesystem::remove(path);
    ASSERT_EQ(scan->ClaimPixels(false), 0);
    EXPECT_EQ(scan->Pixels8()[0], 99);
    scan->ReleasePixels(false, false);
    // Releasing merely gives up the claim. The block itself goes away here, after the last
    // release.
    scan->FreePixels();
    EXPECT_EQ(scan->pixelBuffer.State(), 0u);
}

TEST_F(ScanImportTest, SizesAndDatesComeFromTheHeader)
{
    ScanSpec spec;
    // The header value is ten times the size: 35 becomes 3.5, and that 35000 micrometres. 0.0001
    // becomes a tenth of a micrometre, which ends as 0.
    spec.imgSizeX = 35.0f;
    spec.imgSizeY = 0.0001f;
    auto source = CMVImageSource::OpenScanFile(Write(spec));
    ASSERT_TRUE(source);
    EXPECT_FLOAT_EQ(source->SizeX(), 3.5f);
    EXPECT_EQ(source->CreationTime(), 1797190200);
    EXPECT_EQ(source->LastUseTime(), 1797190200);
    EXPECT_STREQ(source->Scan()->rec.last_use_date, "13-Dec-2026 19:30");
    EXPECT_EQ(source->PixelType(), 0);
    EXPECT_EQ(source->UnitNumber(), 6);
    EXPECT_EQ(source->GetMaxPixelValue(), 255);
    EXPECT_FALSE(source->IsCalibrated());
    // The next Write() uses the same file name, so the source lets go of the file before it is
    // written anew.
    source.reset();

    Image16 image;
    ImportedImageInfo info;
    ASSERT_TRUE(ReadScanFileImage(Write(spec), image, info));
    EXPECT_EQ(info.sizeX, 35000);
    EXPECT_EQ(info.sizeY, 0);
}

// A failed read must not leave a half-filled result: image and info are marked beforehand and must
// carry the same marks afterwards.
TEST_F(ScanImportTest, UnreadableScansGiveFalseAndLeaveTheTarget)
{
    ScanSpec good;
    ScanSpec zeroWidth;
    zeroWidth.nx = 0;
    ScanSpec threeBytes;
    threeBytes.bytesPerPixel = 3;
    struct Row {
        const char* name;
        std::string bytes;
    };
    const Row rows[] = {
        {"not a scan file", "just some text"},
        {"a scan file with ID 1", ScanFileBytes(good, "Marvello Scan File - ID 1")},
        {"no pixel block", NoPixelBlock(good)},
        {"width 0", ScanFileBytes(zeroWidth)},
        {"three bytes per pixel", ScanFileBytes(threeBytes)},
        {"pixel block too short", ScanWithPixels(good, std::string(5, '\1'))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Image16 image;
        ImportedImageInfo info;
        importtest::MarkTarget(image, info);
        EXPECT_FALSE(ReadScanFileImage(dir.WriteFile("bad.1sc", row.bytes).string(), image, info));
        EXPECT_TRUE(importtest::TargetUntouched(image, info));
    }
    // Opening fails here before any content is looked at; the answer is the same plain false.
    Image16 image;
    ImportedImageInfo info;
    EXPECT_FALSE(ReadScanFileImage((dir.Path() / "missing.1sc").string(), image, info));
}

TEST_F(ScanImportTest, TheTargetKeepsItsFlagsAndTakesTheNewPixels)
{
    // The target starts with another size and with flags unlike a fresh image's. The import
    // replaces pixels and size but leaves keep and useCount to the caller.
    Image16 image(3, 3);
    image.keep = false;
    image.useCount = 2;
    ImportedImageInfo info;
    ScanSpec spec;
    ASSERT_TRUE(ReadScanFileImage(Write(spec), image, info));
    EXPECT_FALSE(image.keep);
    EXPECT_EQ(image.useCount, 2);
    EXPECT_TRUE(image.owned);
    EXPECT_EQ(image.width, spec.nx);
}

TEST(ScanFileReaders, TheCoreSlotsAnswerFalseUntilRegistered)
{
    testenv::TempDir dir;
    ScanSpec spec;
    const std::string path = dir.WriteFile("gel.1sc", ScanFileBytes(spec)).string();
    // Empties the slots and keeps what was in them. The checks below are EXPECTs, which do not end
    // the test, so a failed one still reaches the restoring call.
    const scanimport::Readers saved = scanimport::SetReaders({});
    Image16 image;
    ImportedImageInfo info;
    BasImageInfo bas;
    EXPECT_FALSE(scanimport::ReadersRegistered());
    EXPECT_FALSE(scanimport::ReadScanFileImage(path, image, info));
    EXPECT_FALSE(scanimport::ReadTiffFamilyImage(path, image, info));
    EXPECT_FALSE(scanimport::ReadBasImage(path, image, bas));
    RegisterScanFileReaders();
    EXPECT_TRUE(scanimport::ReadersRegistered());
    EXPECT_TRUE(scanimport::ReadScanFileImage(path, image, info));
    EXPECT_EQ(image.width, spec.nx);
    // Registered now, but the file is of another kind: false also means that a reader refused the
    // content.
    EXPECT_FALSE(scanimport::ReadTiffFamilyImage(path, image, info));
    EXPECT_FALSE(scanimport::ReadBasImage(path, image, bas));
    scanimport::SetReaders(saved);
}

TEST(ScanDefaults, SixteenBitScansAndIdsKeepTheirDefaults)
{
    // With a null source nothing can be loaded, so just the values set by the constructor are
    // seen.
    CMVScan scan(nullptr, 4, 4, 2, 1, 1);
    EXPECT_EQ(scan.rec.max_OD, 65535);
    EXPECT_EQ(scan.rec.pix_at_max_OD, 65535);
    EXPECT_DOUBLE_EQ(scan.rec.formula.c_pro, 1.0);
    EXPECT_STREQ(scan.rec.scanner, "Unknown");
    EXPECT_EQ(scan.rec.data_fmt, 2);
    EXPECT_EQ(scan.mdScale, 1.0);
    // Without a source or a buffer there are no pixels to claim.
    EXPECT_EQ(scn_compute_stats(&scan), -1);
    // An id exists after this call without the attributes counting as changed. Asking again
    // returns the same id; passing true first makes a new one and marks the change.
    const int64_t id = scan.GetScanId(false, false);
    EXPECT_NE(id, 0);
    EXPECT_EQ(scan.GetScanId(false, true), id);
    EXPECT_FALSE(scan.attributesChanged);
    EXPECT_NE(scan.GetScanId(true, true), id);
    EXPECT_TRUE(scan.attributesChanged);
}

namespace {

// A container whose block 130 holds 16-bit gel pixels in the given order.
std::string GelImageFile(const std::vector<uint16_t>& values, bool bigEndian)
{
    // The container gets neither dictionary nor header, so width, height and byte order must come
    // from whoever builds the gel image.
    std::string pixels;
    for (uint16_t v : values)
        pixels += PackInt(v, 2, bigEndian);
    ScanFileWriter w;
    w.Description("Gel Image File");
    w.AddBlock(130, 0, pixels, 1);
    return w.Bytes();
}

// The gel image takes a pointer to this source, so the holder is declared before the image and
// thereby outlives it.
class PathSourceFor {
public:
    explicit PathSourceFor(const std::string& path) : source(path) {}
    CMVPathSource source;
};

}  // namespace

TEST(GelImage, UnknownByteOrderKeepsTheOrderWithTheSmallerMean)
{
    testenv::TempDir dir;
    // A mostly dark gel: 0x0010 stored big-endian reads as 0x1000 natively.
    const std::vector<uint16_t> values = {0x10, 0x10, 0x10, 0x20, 0x10, 0x10};
    // The right order has a mean of 112 / 6, about 19; the wrong one turns 0x10 into 0x1000 and
    // reaches about 4779. The smaller mean wins, so both files must end with the same pixels.
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        PathSourceFor file(dir.WriteFile("gel.gel", GelImageFile(values, big)).string());
        CMVGelImage image(&file.source, 3, 2);
        ASSERT_EQ(image.ClaimPixels(false), 0);
        EXPECT_EQ(image.Pixels()[3], 0x20);
        EXPECT_EQ((image.flags & CMVGelImage::kFlagSwapped) != 0, big);
        // The order is settled after the first claim. If it stayed unknown, the next claim would
        // have to guess again on pixels already swapped.
        EXPECT_EQ(image.byteOrder, 0);
        EXPECT_EQ(image.maxPixel[0], 0x20);
        EXPECT_EQ(image.maxPixel[1], 0x20);
        EXPECT_EQ(image.ReleasePixels(true, true), 0);
        EXPECT_TRUE(image.changed);
        // Known and native now: the next claim takes the block back.
        ASSERT_EQ(image.ClaimPixels(false), 0);
        EXPECT_FALSE(image.pixelBuffer.IsMapped());
        EXPECT_EQ(gim_max_pixel(&image, true), 0x20);
        image.ReleasePixels(false, false);
    }
}

TEST(GelImage, NativeOrderMapsAndSwappedOrderClearsTheCorners)
{
    testenv::TempDir dir;
    std::vector<uint16_t> values(8 * 8, 0x0102);
    PathSourceFor native(dir.WriteFile("n.gel", GelImageFile(values, false)).string());
    CMVGelImage mapped(&native.source, 8, 8);
    mapped.byteOrder = 0;
    ASSERT_EQ(mapped.ClaimPixels(false), 0);
    EXPECT_TRUE(mapped.pixelBuffer.IsMapped());
    // Index 10 is row 1, column 2, inside the corner that the swapped case below clears; a mapped
    // image keeps it.
    EXPECT_EQ(mapped.Pixels()[10], 0x0102);
    mapped.ReleasePixels(false, false);

    PathSourceFor swapped(dir.WriteFile("s.gel", GelImageFile(values, false)).string());
    CMVGelImage image(&swapped.source, 8, 8);
    // The file is written in native order like the first one, so swapping on demand turns 0x0102
    // into 0x0201.
    image.byteOrder = 1;
    ASSERT_EQ(image.ClaimPixels(false), 0);
    EXPECT_EQ(image.Pixels()[0], 0);
    // Row 2, column 2 is still cleared, while index 3 in the top row keeps its swapped value, so
    // the cleared corner ends before column 3.
    EXPECT_EQ(image.Pixels()[2 * 8 + 2], 0);
    EXPECT_EQ(image.Pixels()[63], 0);
    EXPECT_EQ(image.Pixels()[3], 0x0201);
    EXPECT_NE(image.flags & CMVGelImage::kFlagSwapped, 0u);
    image.ReleasePixels(false, false);

    // The facade serves a gel image raw.
    CMVImageSource source;
    auto gel = std::make_unique<CMVGelImage>(&swapped.source, 8, 8);
    // Declared native this time, the same file gives its first pixel neither swapped nor cleared.
    gel->byteOrder = 0;
    source.AttachGelImage(std::move(gel));
    // GetPixels16() is given no length, so the buffer must have room for all 8 * 8 pixels.
    std::vector<uint16_t> out(64);
    source.GetPixels16(out.data(), false, CMVImageSource::kModeRaw, 0);
    EXPECT_EQ(out[0], 0x0102);
}
