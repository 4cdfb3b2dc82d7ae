/*
 * Checks ReadBasImage on pairs of a text header (inf or pcb) and a raw data file, both written to
 * a temporary folder. A BasImageSpec describes the picture; the writer helpers turn it into header
 * text and data bytes, and ExpectPixels compares what was read with the same description. One test
 * uses hand-made bytes and numbers instead, so that an error shared by writer and reader would
 * show. The rest cover rotation, the intensity factors a and b, refused headers, short data, huge
 * sizes and files damaged byte by byte.
 */
#include "scanfile/BasImageReader.h"

#include "core/base/Image16.h"
#include "tests/support/BasFileWriter.h"
#include "tests/support/ScanFileWriter.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using testscan::BasImageSpec;

namespace {

class BasImageReaderTest : public ::testing::Test {
protected:
    // Writes a header and the described file's data; returns the header path.
    std::filesystem::path WriteInf(const BasImageSpec& spec, const std::string& firstLine = "BAS_IMAGE_FILE",
                                   const std::string& lineEnd = "\n")
    {
        // The base name is fixed, so a second call in the same test replaces the pair written
        // before.
        return testscan::WriteBasPair(dir.Path(), "plate", "inf", testscan::InfHeaderText(spec, firstLine, lineEnd),
                                      testscan::BasDataBytes(spec));
    }
    std::filesystem::path WritePcb(const BasImageSpec& spec, const std::string& lineEnd = "\n")
    {
        return testscan::WriteBasPair(dir.Path(), "plate", "pcb", testscan::PcbHeaderText(spec, lineEnd),
                                      testscan::BasDataBytes(spec));
    }
    // Stride equal to width means that rows follow each other without padding. A failed ASSERT
    // leaves just this helper, so the calling test goes on.
    void ExpectPixels(const Image16& image, const BasImageSpec& spec)
    {
        ASSERT_EQ(image.height, spec.rows);
        ASSERT_EQ(image.width, spec.width);
        ASSERT_EQ(image.stride, spec.width);
        for (int r = 0; r < spec.rows; ++r)
            for (int c = 0; c < spec.width; ++c)
                ASSERT_EQ(*image.PixelAt(r, c), testscan::BasValue(spec, r, c)) << r << "," << c;
    }
    testenv::TempDir dir;
};

}  // namespace

TEST_F(BasImageReaderTest, GoldenInfHeaderAndBigEndianDataLoadAsWorkedOutByHand)
{
    // After the first line and two text lines come x resolution 50, y resolution 75, a 16, width
    // 2, height 2, sensitivity 1000 and latitude 4. The line order is all that gives the values
    // their meaning.
    const std::string header = "BAS_IMAGE_FILE\nplate\nx\n50\n75\n16\n2\n2\n1000\n4\n";
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    const std::string data("\x01\x02\xFF\x00\x00\x10\x80\x00", 8);
    const auto path = testscan::WriteBasPair(dir.Path(), "golden", "inf", header, data);
    Image16 image;
    BasImageInfo info;
    ASSERT_TRUE(ReadBasImage(path.string(), image, info));
    EXPECT_EQ(info.xResolution, 50);
    EXPECT_EQ(info.yResolution, 75);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.height, 2);
    // The high byte is stored first: 01 02 reads as 0x0102. Read the other way round it would be
    // 0x0201.
    EXPECT_EQ(*image.PixelAt(0, 0), 0x0102);
    EXPECT_EQ(*image.PixelAt(0, 1), 0xFF00);
    EXPECT_EQ(*image.PixelAt(1, 0), 0x0010);
    EXPECT_EQ(*image.PixelAt(1, 1), 0x8000);
    // The expected scale is b = ln(10) * latitude / 65536 and a = 10^(-latitude / 2) * (y * x *
    // 0.4 / sensitivity). With these numbers the bracket is 3750 * 0.4 / 1000 = 1.5, and a is 0.01
    // * 1.5 = 0.015.
    EXPECT_DOUBLE_EQ(info.b, std::log(10.0) * 4 / 65536);
    EXPECT_DOUBLE_EQ(info.a, std::pow(10.0, -2.0) * (75.0 * 50.0 * 0.4 / 1000.0));
}

TEST_F(BasImageReaderTest, BothHeaderKindsLoadWithBigEndianValues)
{
    BasImageSpec spec;
    spec.width = 5;
    spec.rows = 3;
    // Fifteen values for 3 rows of 5. Pairs such as 0x0001 and 0x0100, or 0xABCD and 0xCDAB, turn
    // into each other when the bytes are swapped, so a wrong byte order cannot go unnoticed.
    spec.values = {0x0001, 0x0100, 0xFFFF, 0x1234, 0x8000, 1, 2, 3, 4, 5, 0xABCD, 0xCDAB, 0, 65534, 42};
    struct Row {
        const char* name;
        bool pcb;
        const char* lineEnd;
        const char* firstLine;
    };
    const Row rows[] = {
        {"inf", false, "\n", "BAS_IMAGE_FILE"},
        {"inf with CRLF", false, "\r\n", "BAS_IMAGE_FILE"},
        {"FLA inf", false, "\n", "FLA_IMAGE_FILE"},
        {"pcb", true, "\n", ""},
        {"pcb with CRLF", true, "\r\n", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The pcb rows have no first line of their own, so their empty firstLine is not used.
        const auto path = row.pcb ? WritePcb(spec, row.lineEnd) : WriteInf(spec, row.firstLine, row.lineEnd);
        Image16 image;
        BasImageInfo info;
        ASSERT_TRUE(ReadBasImage(path.string(), image, info));
        EXPECT_EQ(info.xResolution, 100);
        EXPECT_EQ(info.yResolution, 100);
        EXPECT_EQ(info.width, 5);
        EXPECT_EQ(info.height, 3);
        ExpectPixels(image, spec);
    }
}

TEST_F(BasImageReaderTest, Rotation90Of2000By1000GivesRowsOf1000Values)
{
    BasImageSpec spec;
    spec.rotation = 90;
    spec.width = 1000;  // stored values per row
    spec.rows = 2000;
    // Confirms that the header really names the sides the other way round, width 2000 and height
    // 1000. Otherwise the test would not show that the reader swaps them back for 90 degrees.
    const std::string text = testscan::PcbHeaderText(spec);
    ASSERT_NE(text.find("width = 2000"), std::string::npos);
    ASSERT_NE(text.find("height\t= 1000"), std::string::npos);
    const auto path = WritePcb(spec);
    Image16 image;
    BasImageInfo info;
    ASSERT_TRUE(ReadBasImage(path.string(), image, info));
    EXPECT_EQ(info.width, 1000);
    EXPECT_EQ(info.height, 2000);
    ExpectPixels(image, spec);
}

TEST_F(BasImageReaderTest, RotationZeroKeepsWidthAsRowLength)
{
    // The image must have two rows of six values at each of these angles, 270 included.
    for (int rotation : {0, 180, 270}) {
        SCOPED_TRACE(rotation);
        BasImageSpec spec;
        spec.rotation = rotation;
        spec.width = 6;
        spec.rows = 2;
        Image16 image;
        BasImageInfo info;
        ASSERT_TRUE(ReadBasImage(WritePcb(spec).string(), image, info));
        ExpectPixels(image, spec);
    }
}

// At 100 micrometres and sensitivity 4000 the bracket in a is 100 * 100 * 0.4 / 4000 = 1, which
// leaves a = 10^-2.5. At the value 32768, half of 65536, exp(b * value) is 10^2.5, so the product
// is 1.
TEST_F(BasImageReaderTest, IntensityOfHalfRangeIsOneForLatitude5Sensitivity4000And100Micrometres)
{
    BasImageSpec spec;
    spec.latitude = 5;
    spec.sensitivity = 4000;
    Image16 image;
    BasImageInfo info;
    ASSERT_TRUE(ReadBasImage(WritePcb(spec).string(), image, info));
    EXPECT_EQ(info.xResolution, 100);  // "0.100" millimetres
    EXPECT_NEAR(info.a, std::pow(10.0, -2.5), 1e-15);
    EXPECT_DOUBLE_EQ(info.b, std::log(10.0) * 5 / 65536);
    EXPECT_NEAR(info.a * std::exp(info.b * 32768), 1.0, 1e-12);
}

TEST_F(BasImageReaderTest, UpperCaseDataNameIsFound)
{
    BasImageSpec spec;
    // The header extension stays in lower case while the data file gets IMG, so the reader must
    // try more than one spelling.
    const auto path = testscan::WriteBasPair(dir.Path(), "upper", "inf", testscan::InfHeaderText(spec),
                                             testscan::BasDataBytes(spec), "IMG");
    Image16 image;
    BasImageInfo info;
    ASSERT_TRUE(ReadBasImage(path.string(), image, info));
    ExpectPixels(image, spec);
}

TEST_F(BasImageReaderTest, BadHeadersAreRefused)
{
    BasImageSpec spec;
    BasImageSpec zeroY = spec;
    zeroY.yResolutionUm = 0;
    const std::string inf = testscan::InfHeaderText(spec);
    const std::string pcb = testscan::PcbHeaderText(spec);
    // Renames the first occurrence of a key so that the reader no longer knows it. The key must be
    // present, since replace throws when given the position of a failed find.
    auto without = [](std::string text, const std::string& key) {
        const auto at = text.find(key);
        text.replace(at, key.size(), "Unknown");
        return text;
    };
    struct Row {
        const char* name;
        const char* extension;
        std::string header;
    };
    // Appending a line to a valid pcb header is enough to spoil it, because a later key replaces
    // an earlier one. The latitude case cuts the inf text just behind the line end before "5", so
    // the last value is missing but the lines before it are whole.
    const Row rows[] = {
        {"first line with trailing blanks", "inf", testscan::InfHeaderText(spec, "BAS_IMAGE_FILE  ")},
        {"other first line", "inf", testscan::InfHeaderText(spec, "TIF_IMAGE_FILE")},
        {"y resolution 0", "inf", testscan::InfHeaderText(zeroY)},
        {"missing latitude line", "inf", inf.substr(0, inf.find("\n5\n") + 1)},
        {"not a number", "inf", "BAS_IMAGE_FILE\na\nb\nx\n100\n16\n4\n3\n4000\n5\n"},
        {"upper-case extension", "INF", inf},
        {"other extension", "txt", inf},
        {"pcb without Rotation", "pcb", without(pcb, "Rotation")},
        {"pcb without GradLevels", "pcb", without(pcb, "GradLevels")},
        {"pcb without xResolution", "pcb", without(pcb, "xResolution")},
        {"pcb width not a number", "pcb", without(pcb, "width = 4") + "\nwidth = four\n"},
        {"pcb sensitivity 0", "pcb", pcb + "\nSensitivity = 0\n"},
        {"pcb negative height", "pcb", pcb + "\nheight = -3\n"},
        {"pcb infinite resolution", "pcb", pcb + "\nxResolution = inf\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The data is complete and fits the unspoilt header, so a refusal must come from the
        // header or its extension.
        const auto path = testscan::WriteBasPair(dir.Path(), "bad", row.extension, row.header,
                                                 testscan::BasDataBytes(spec));
        Image16 image;
        BasImageInfo info;
        EXPECT_FALSE(ReadBasImage(path.string(), image, info));
        std::filesystem::remove(path);
    }
}

TEST_F(BasImageReaderTest, LaterPcbKeysReplaceEarlierOnesAndTheLastLineCounts)
{
    BasImageSpec spec;
    spec.latitude = 4;
    // Two values compete: 9 in the first line and 4 in the last. If the reader dropped a last line
    // without a line end, or kept the first value, b would come out with 9.
    std::string text = "Latitude = 9\n" + testscan::PcbHeaderText(spec);
    ASSERT_EQ(text.back(), '4');  // the last line, without a line end, holds Latitude
    const auto path = testscan::WriteBasPair(dir.Path(), "keys", "pcb", text, testscan::BasDataBytes(spec));
    Image16 image;
    BasImageInfo info;
    ASSERT_TRUE(ReadBasImage(path.string(), image, info));
    EXPECT_DOUBLE_EQ(info.b, std::log(10.0) * 4 / 65536);
}

TEST_F(BasImageReaderTest, ShortOrMissingDataLeavesTheImageUntouched)
{
    BasImageSpec spec;
    // The image starts with its own 2 by 2 pixels of value 7. Comparing the pixel pointer
    // afterwards shows that the buffer was not even replaced.
    Image16 image(2, 2);
    image.Fill(7);
    uint16_t* before = image.pixels;
    // A single missing byte must be enough to refuse the data.
    const auto shortPath = testscan::WriteBasPair(dir.Path(), "short", "inf", testscan::InfHeaderText(spec),
                                                  testscan::ShrinkBy(testscan::BasDataBytes(spec), 1));
    BasImageInfo info;
    EXPECT_FALSE(ReadBasImage(shortPath.string(), image, info));
    EXPECT_EQ(info.width, 4);  // the header values stay
    EXPECT_EQ(image.pixels, before);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(*image.PixelAt(1, 1), 7);

    // Now the header is there but its data file is not.
    std::filesystem::remove(dir / "short.img");
    EXPECT_FALSE(ReadBasImage(shortPath.string(), image, info));
    EXPECT_EQ(image.pixels, before);
}

TEST_F(BasImageReaderTest, HugeSizesAreRefusedBeforeAllocating)
{
    BasImageSpec spec;
    // Each side fits a signed 32-bit integer, but their product is 4 * 10^18 pixels of two bytes.
    // The four bytes of data cannot match that, so the reader must refuse before asking for
    // memory.
    spec.width = 2000000000;
    spec.rows = 2000000000;
    const auto path = testscan::WriteBasPair(dir.Path(), "huge", "inf", testscan::InfHeaderText(spec), "tiny");
    Image16 image;
    BasImageInfo info;
    EXPECT_FALSE(ReadBasImage(path.string(), image, info));
    EXPECT_TRUE(image.IsEmpty());
}

TEST_F(BasImageReaderTest, TruncatedAndFlippedFilesEndCleanly)
{
    BasImageSpec spec;
    const std::string inf = testscan::InfHeaderText(spec);
    const std::string pcb = testscan::PcbHeaderText(spec);
    const std::string data = testscan::BasDataBytes(spec);
    for (const auto& [ext, header] : {std::pair<std::string, std::string>{"inf", inf}, {"pcb", pcb}}) {
        // For each position the header is once cut there and once has that byte changed. The
        // result is not checked, since some changes can leave a readable header; what matters is
        // that the call returns.
        for (std::size_t n = 0; n < header.size(); ++n) {
            Image16 image;
            BasImageInfo info;
            ReadBasImage(testscan::WriteBasPair(dir.Path(), "t", ext, header.substr(0, n), data).string(), image,
                         info);
            ReadBasImage(testscan::WriteBasPair(dir.Path(), "f", ext, testscan::FlipByte(header, n), data).string(),
                         image, info);
        }
        for (std::size_t n = 0; n < data.size(); ++n) {
            Image16 image;
            BasImageInfo info;
            // Here the header is intact and at least one data byte is missing, so each read must
            // fail.
            EXPECT_FALSE(ReadBasImage(
                testscan::WriteBasPair(dir.Path(), "d", ext, header, data.substr(0, n)).string(), image, info));
        }
    }
}
