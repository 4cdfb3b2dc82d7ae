// What the user reads when a file is refused as a gel image: the loader's
// message names the file's kind by the name the user gave it and says in
// plain words what is wrong (missing, not an image, cut short), through the
// real readers of every kind.
#include "core/base/Image16.h"
#include "core/gel/Gel.h"
#include "core/helpers/Crc32.h"
#include "scanfile/ScanFileImport.h"
#include "tests/scanfile/CapturedLog.h"
#include "tests/support/SegmentWriter.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TiffWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testscan::ScanSpec;
using testscan::TiffWriter;

// Runs each test with the real readers registered and puts the previous set back afterwards, since
// the reader slots are shared by the whole process. Files go into a temporary directory, and the
// log is captured while the readers refuse them.
class RefusedGelFile : public ::testing::Test {
protected:
    void SetUp() override { RegisterScanFileReaders(); }
    void TearDown() override { scanimport::SetReaders(saved_); }

    std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) { return dir_.WriteFile(name, bytes).string(); }
    // Rounds down for an odd length, so the result is shorter than any non-empty input.
    static std::string Half(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

    static std::string GoodTiff()
    {
        std::vector<uint32_t> values(64 * 48);
        // The remainder keeps each value within 8 bits, and 251 is no multiple of the width 64, so
        // neighbouring rows differ.
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<uint32_t>(i % 251);
        TiffWriter tiff;
        // Tag 262 is the photometric interpretation; 1 means that zero is black.
        tiff.Image(64, 48, 8, 1, values).Short(262, {1});
        return tiff.Bytes();
    }

    testenv::TempDir dir_;
    CapturedLog quiet_;
    // This initialiser runs before SetUp(), so it takes out the set in force before the test.
    // Saving after the registration would restore the test's own readers instead.
    scanimport::Readers saved_ = scanimport::SetReaders({});
};

constexpr const char* kPngSignature = "\x89PNG\r\n\x1a\n";

// Each row pairs a file with the full message expected for it. The message quotes the path, so the
// expected text is put together from the path at run time.
TEST_F(RefusedGelFile, TheMessageNamesTheKindAndSaysWhatIsWrong)
{
    const std::string missing = "\nThe file does not exist.";
    const std::string notTiff = "\nThe file is not a TIFF image, nor an image of any other kind this program reads.";
    const std::string cut = "\nThe file is cut short (truncated): it ends before its image does.";
    const std::string png(kPngSignature, 8);
    struct Row {
        const char* name;
        std::string path;
        std::string message;
    };
    std::vector<Row> rows;
    // The extension alone decides the kind named in the message. Upper case counts the same as
    // lower case, and an extension of no image kind gives the neutral "image file".
    const struct {
        const char* extension;
        const char* kind;
    } kinds[] = {{"png", "PNG image"},  {"jpg", "JPEG image"}, {"jpeg", "JPEG image"},   {"bmp", "BMP image"},
                 {"gif", "GIF image"},  {"tif", "TIFF image"}, {"TIFF", "TIFF image"},   {"gel", "GEL image"},
                 {"tsr", "TSR image"},  {"1sc", "1SC scan file"}, {"gsc", "GSC scan file"}, {"inf", "Fuji BAS image"},
                 {"txt", "image file"}};
    // These files are never created, so there are no bytes from which a kind could be told.
    for (const auto& kind : kinds) {
        const std::string path = Path(std::string("absent.") + kind.extension);
        rows.push_back({kind.extension, path, "The " + std::string(kind.kind) + " '" + path + "' cannot be loaded." + missing});
    }
    const std::string text = Write("notanimage.tif", "These are the notes of the run, not a scan.\n");
    rows.push_back({"text named .tif", text, "The TIFF image '" + text + "' cannot be loaded." + notTiff});
    // Nothing can be recognised in zero bytes, yet the answer must be "empty" and not "not a TIFF
    // image".
    const std::string empty = Write("empty.tif", "");
    rows.push_back({"empty .tif", empty, "The TIFF image '" + empty + "' cannot be loaded.\nThe file is empty."});
    const std::string cutTiff = Write("cut.tif", Half(GoodTiff()));
    rows.push_back({"truncated TIFF", cutTiff, "The TIFF image '" + cutTiff + "' cannot be loaded." + cut});
    // A TIFF header has 8 bytes: byte order, the number 42 and the directory offset. Six bytes
    // keep the first two and half of the offset, so the file is still known as a TIFF and counts
    // as cut.
    const std::string headOnly = Write("head.tif", GoodTiff().substr(0, 6));
    rows.push_back({"TIFF cut inside its header", headOnly, "The TIFF image '" + headOnly + "' cannot be loaded." + cut});
    // The signature is enough to name the real kind; what follows it is no valid PNG, but the
    // mismatch with the extension is what gets reported.
    const std::string pngAsTif = Write("picture.tif", png + std::string(200, 'x'));
    rows.push_back({"PNG named .tif", pngAsTif,
                    "The TIFF image '" + pngAsTif + "' cannot be loaded.\nThe file holds a PNG image, not a TIFF image."});
    const std::string cutScan = Write("cut.1sc", Half(testscan::ScanFileBytes(ScanSpec{})));
    rows.push_back({"truncated scan file", cutScan, "The 1SC scan file '" + cutScan + "' cannot be loaded." + cut});
    const std::string textScan = Write("notes.1sc", "These are the notes of the run, not a scan.\n");
    rows.push_back({"text named .1sc", textScan,
                    "The 1SC scan file '" + textScan +
                        "' cannot be loaded.\nThe file is not a 1SC scan file, nor an image of any other kind this "
                        "program reads."});
    const std::string textPng = Write("notes.png", "These are the notes of the run, not a picture.\n");
    rows.push_back({"text named .png", textPng,
                    "The PNG image '" + textPng +
                        "' cannot be loaded.\nThe file is not a PNG image, nor an image of any other kind this program "
                        "reads."});
    // The signature agrees with the extension, so the kind is not in question and the missing
    // image data becomes the cause. The counted constructor keeps the zero bytes.
    const std::string cutPng = Write("cut.png", png + std::string(40, '\0'));
    rows.push_back({"cut PNG", cutPng,
                    "The PNG image '" + cutPng + "' cannot be loaded.\nThe PNG image in the file is cut short (truncated) "
                                                 "or damaged."});
    // Two things are wrong here, and the message has to give both: the kind differs from the
    // extension, and the image found is incomplete.
    const std::string tiffAsPng = Write("scan.png", Half(GoodTiff()));
    rows.push_back({"cut TIFF named .png", tiffAsPng,
                    "The PNG image '" + tiffAsPng +
                        "' cannot be loaded.\nThe file holds a TIFF image, not a PNG image, and that image is cut "
                        "short (truncated) or damaged."});
    // With no kind promised by the extension, the message lists the known kinds instead of denying
    // one.
    const std::string textOther = Write("notes.txt", "These are the notes of the run.\n");
    rows.push_back({"text named .txt", textOther,
                    "The image file '" + textOther +
                        "' cannot be loaded.\nThe file is not an image of a known kind (PNG, JPEG, TIFF, BMP or GIF)."});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A file that loads has no problem to report; the substitute text then makes the failed
        // comparison readable.
        EXPECT_EQ(GelImageFileProblem(row.path).value_or("(loaded)"), row.message);
    }
    // Shows that the uncut fixture loads, so the rows made from its halves fail because of the cut
    // and not because of the fixture.
    Image16 image;
    ImportedImageInfo info;
    EXPECT_TRUE(ReadTiffFamilyImage(Write("good.tif", GoodTiff()), image, info)) << "the whole fixture reads";
}

// Refusals that named a wrong cause: a path longer than the system takes
// read "The file does not exist."; a 16-bit TIFF whose pixels end early
// (its directory ahead of them, as many writers put it) read "damaged"
// where a PNG cut the same way reads "cut short"; a whole 8-bit PNG of
// 16,385 x 16,384 read "cut short (truncated) or damaged" and a deflate
// TIFF of 60,000 x 60,000 "is compressed. Only uncompressed images may be
// loaded", though compressed files load. Each now says what is wrong.
TEST_F(RefusedGelFile, EachRefusalNamesItsOwnCause)
{
    const std::string cut = "\nThe file is cut short (truncated): it ends before its image does.";
    const std::string tooLarge = "pixels, at most 268435456.";
    struct Row {
        const char* name;
        std::string path;
        std::string message;
    };
    std::vector<Row> rows;

    // The single name also exceeds 255 characters, so this row fixes the order of the checks: the
    // length of the whole path is reported first. The count is taken at run time because the
    // temporary directory is part of it.
    const std::string longPath = Path(std::string(4200, 'p') + ".png");
    rows.push_back({"a path longer than the system takes", longPath,
                    "The PNG image '" + longPath + "' cannot be loaded.\nThe path is too long: it has " +
                        std::to_string(longPath.size()) + " characters, the system takes at most 4095."});
    // The name has 304 characters, over the limit of 255, while the whole path stays below 4095
    // unless the temporary directory is itself very long.
    const std::string longName = Path(std::string(300, 'n') + ".tif");
    rows.push_back({"a name longer than the system takes", longName,
                    "The TIFF image '" + longName +
                        "' cannot be loaded.\nThe path is too long: a name in it has more than the 255 characters "
                        "the system takes."});

    // The largest index is 3071, giving 1000 + 39923 = 40923, so the values fit 16 bits and mostly
    // need both bytes.
    std::vector<uint32_t> values(64 * 48);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint32_t>(1000 + i * 13 % 50000);
    // 0 writes the pixels as one strip; 4 gives 48 / 4 = 12 strips. Both layouts must lead to the
    // same message.
    for (const uint32_t rowsPerStrip : {0u, 4u}) {
        TiffWriter tiff;
        tiff.DirectoryFirst(true).Image(64, 48, 16, 1, values, rowsPerStrip).Short(262, {1});
        const std::string whole = tiff.Bytes();
        // The cut below has to leave the directory whole. Were the pixels first, the file would
        // lose its directory and the row would test another case.
        ASSERT_LT(tiff.FirstStripOffset(), whole.size() / 4) << "the directory stands ahead of the pixels";
        const std::string name = "cut16-" + std::to_string(rowsPerStrip) + ".tif";
        // A row takes 64 * 2 = 128 bytes, so 20 rows and 7 bytes remain: the file ends in the
        // middle of a pixel in the 21st row.
        const std::string path = Write(name, whole.substr(0, tiff.FirstStripOffset() + 64 * 2 * 20 + 7));
        rows.push_back({rowsPerStrip == 0 ? "a 16-bit TIFF of one strip cut in its pixels"
                                          : "a 16-bit TIFF of strips cut in its pixels",
                        path, "The TIFF image '" + path + "' cannot be loaded." + cut});
        Image16 image;
        ImportedImageInfo info;
        EXPECT_TRUE(ReadTiffFamilyImage(Write("whole-" + name, whole), image, info)) << "the whole file reads";
    }
    {
        TiffWriter tiff;
        tiff.DirectoryFirst(true).Image(64, 48, 8, 1, values).Short(262, {1}).Short(259, {8});  // Deflate
        // Only 100 bytes of pixel data remain, and the message must name the cut, not a failure to
        // unpack or an unsupported compression.
        const std::string path = Write("cut-deflate.tif", tiff.Bytes().substr(0, tiff.FirstStripOffset() + 100));
        rows.push_back({"a deflate TIFF cut in its pixels", path,
                        "The TIFF image '" + path + "' cannot be loaded." + cut});
    }

    // Only the head a decoder reads before it refuses the size.
    const auto chunk = [](const std::string& type, const std::string& data) {
        // PNG stores its numbers with the high byte first; each cast keeps the low 8 bits of the
        // shifted value.
        const auto be32 = [](uint32_t v) {
            return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                               static_cast<char>(v)};
        };
        // The length counts the data alone, while the checksum covers type and data. A wrong
        // checksum could get the file refused as damaged before its size is looked at.
        return be32(static_cast<uint32_t>(data.size())) + type + data + be32(Crc32OfString(type + data));
    };
    // Width 0x4001 = 16385 and height 0x4000 = 16384 give 268451840 pixels, 16384 over the limit.
    // The 5 bytes behind them begin with the bit depth 8. The lengths are explicit because a plain
    // literal would end at its first zero byte.
    const std::string header = std::string("\0\0\x40\x01\0\0\x40\0", 8) + std::string("\x08\0\0\0\0", 5);
    const std::string png = Write("large.png", std::string(kPngSignature, 8) + chunk("IHDR", header) +
                                                   chunk("IDAT", std::string("\x78\x01", 2)) + chunk("IEND", ""));
    rows.push_back({"an 8-bit PNG of 16385 x 16384", png,
                    "The PNG image '" + png + "' cannot be loaded.\nThe image is too large: 16385 x 16384 " +
                        tooLarge});
    {
        TiffWriter tiff;
        tiff.Image(64, 48, 8, 1, values).Short(262, {1}).Short(259, {8});  // Deflate
        // Tags 256, 257 and 278 are width, height and rows per strip. 60000 * 60000 is 3600000000,
        // more than a signed 32-bit integer holds. The file has pixels for 64 x 48 only, so the
        // size must be judged before the missing data.
        tiff.Long(256, {60000}).Long(257, {60000}).Long(278, {60000});
        const std::string path = Write("large.tif", tiff.Bytes());
        rows.push_back({"a deflate TIFF of 60000 x 60000", path,
                        "The TIFF image '" + path + "' cannot be loaded.\nThe image is too large: 60000 x 60000 " +
                            tooLarge});
    }

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GelImageFileProblem(row.path).value_or("(loaded)"), row.message);
    }
}

}  // namespace
