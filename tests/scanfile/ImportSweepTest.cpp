// Truncations and byte flips of small valid files must end in a clean
// result (an image or false), never a crash; AddressSanitizer and UBSan
// watch the reads.

#include "core/base/Image16.h"
#include "scanfile/ScanFileImport.h"
#include "tests/scanfile/CapturedLog.h"
#include "tests/support/ScanFileWriter.h"
#include "tests/support/SegmentWriter.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TiffWriter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testscan;

namespace {

using Reader = std::function<bool(const std::string&, Image16&, ImportedImageInfo&)>;

// Truncations at every `cutStep`-th byte, and flips of the bytes that
// `flipStep` walks to (it gives the step after each offset).
void Sweep(const std::string& bytes, const std::string& name, const Reader& read, std::size_t cutStep,
           const std::function<std::size_t(std::size_t)>& flipStep)
{
    testenv::TempDir dir;
    CapturedLog quiet;
    auto attempt = [&](const std::string& b) {
        const std::string path = dir.WriteFile(name, b).string();
        Image16 image;
        ImportedImageInfo info;
        if (read(path, image, info)) {
            // An image that loads is whole.
            ASSERT_FALSE(image.IsEmpty());
            ASSERT_EQ(image.stride, image.width);
        }
    };
    Image16 image;
    ImportedImageInfo info;
    ASSERT_TRUE(read(dir.WriteFile(name, bytes).string(), image, info)) << "the fixture itself must load";
    for (std::size_t n = 0; n < bytes.size(); n += cutStep)
        attempt(bytes.substr(0, n));
    for (std::size_t off = 0; off < bytes.size(); off += flipStep(off))
        attempt(FlipByte(bytes, off));
}

void Sweep(const std::string& bytes, const std::string& name, const Reader& read, std::size_t step)
{
    Sweep(bytes, name, read, step, [step](std::size_t) { return step; });
}

std::vector<uint32_t> Ramp(std::size_t count, uint32_t step)
{
    std::vector<uint32_t> v;
    for (std::size_t i = 0; i < count; ++i)
        v.push_back(static_cast<uint32_t>(1 + i * step));
    return v;
}

}  // namespace

TEST(ImportSweep, EveryTruncationAndFlipOfATiffEndsCleanly)
{
    // 16-bit in strips, a second directory with Molecular Dynamics tags, a
    // Melanie table, texts and a date.
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        TiffWriter w(big);
        w.Image(5, 4, 16, 1, Ramp(20, 97), 2);
        w.Rational(282, 10, 1).Rational(283, 10, 1).Short(296, {3}).Ascii(271, "Molecular Dynamics");
        w.Ascii(306, "2026:12:13 19:30:00").Ascii(33452, "O.D. of the scanner");
        w.Long(33445, {2}, 1).Rational(33446, 1, 20000, 1);
        const std::string table = w.MelanieTable({{2, 3, 1, 4}, {1, 4, 1, 9}});
        w.Raw(36864, TiffWriter::kUndefined, static_cast<uint32_t>(table.size()), table);
        // The big-endian twin runs the same code with swapped words: every
        // 3rd byte of it is enough.
        Sweep(w.Bytes(), "s.tif", ReadTiffFamilyImage, big ? 3 : 1);
    }
}

TEST(ImportSweep, EveryTruncationAndFlipOfAPaletteAndCurveTiffEndsCleanly)
{
    // The colour map is three quarters of the file: every 3rd byte of it
    // is enough.
    TiffWriter palette;
    palette.Image(4, 3, 8, 1, Ramp(12, 20));
    palette.Short(262, {3}).Short(320, Ramp(768, 85));
    Sweep(palette.Bytes(), "p.tif", ReadTiffFamilyImage, 3);

    TiffWriter curve(true);
    curve.Image(4, 3, 8, 1, Ramp(12, 20)).Short(291, Ramp(256, 3)).Short(290, {2});
    Sweep(curve.Bytes(), "c.tif", ReadTiffFamilyImage, 2);
}

TEST(ImportSweep, EveryTruncationAndFlipOfAScanFileEndsCleanly)
{
    // 16-bit, calibrated and byte-swapped: the claim, swap and quantity
    // table paths (8-bit scans have their own sweep in ScanRecordTest).
    ScanSpec spec;
    spec.bytesPerPixel = 2;
    spec.scannerMaxpix = 4095;
    spec.qtyUnits = 6;
    spec.endian = 1;
    // The file dictionary (block 128, the first) is most of the file and is
    // swept with the container: every 41st of its bytes, every 3rd byte of
    // the scan header and pixels, every byte of the container's table.
    const std::string bytes = ScanFileBytes(spec);
    const std::size_t tail = bytes.size() - ScanHeaderSegment(spec).size() - ScanPixels(spec).size();
    Sweep(bytes, "s.1sc", ReadScanFileImage, 29, [tail](std::size_t off) -> std::size_t {
        return off < 300 ? 1 : off < tail ? 41 : 3;
    });
}
