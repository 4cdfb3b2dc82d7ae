#include "scanfile/CMVException.h"
#include "scanfile/CMVImageSource.h"
#include "scanfile/CMVScan.h"
#include "scanfile/CMVTiffReader.h"
#include "scanfile/ScanFileImport.h"
#include "tests/scanfile/CapturedLog.h"
#include "tests/scanfile/ImportTestSupport.h"
#include "tests/support/ScanFileWriter.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TiffWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using testscan::TiffWriter;

namespace {

constexpr uint32_t kW = 6;
constexpr uint32_t kH = 4;

// Stored sample (r, c) of the generated images: distinct, never all equal.
uint32_t Sample(uint32_t r, uint32_t c, int bits)
{
    return bits == 16 ? 100 + r * 700 + c * 13 : 1 + r * 10 + c;
}

std::vector<uint32_t> Samples(int bits, uint32_t w = kW, uint32_t h = kH)
{
    std::vector<uint32_t> v;
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c)
            v.push_back(Sample(r, c, bits));
    return v;
}

// A grey image with a centimetre resolution of 10 pixels (6 x 4 mm), a
// scanner name, and its tags deliberately out of order.
TiffWriter Gray(bool big, int bits, uint32_t rowsPerStrip = 0)
{
    TiffWriter w(big);
    w.Short(296, {3});
    w.Rational(282, 10, 1);
    w.Rational(283, 10, 1);
    w.Ascii(271, "Test Scanner Inc");
    w.Short(262, {1});
    w.Image(kW, kH, bits, 1, Samples(bits), rowsPerStrip);
    return w;
}

struct Refusal {
    int code = 0;
    std::string message;
};

class TiffReaderTest : public ::testing::Test {
protected:
    std::string Write(const std::string& bytes, const std::string& name = "t.tif")
    {
        return dir.WriteFile(name, bytes).string();
    }
    // The grey 8-bit fixture after an edit.
    std::unique_ptr<CMVImageSource> LoadEdited(const std::function<void(TiffWriter&)>& edit)
    {
        TiffWriter w = Gray(false, 8);
        edit(w);
        return Load(w.Bytes());
    }
    std::unique_ptr<CMVImageSource> Load(const std::string& bytes)
    {
        try {
            return CMVImageSource::LoadTiffFile(Write(bytes));
        } catch (const CMVException& e) {
            ADD_FAILURE() << "refused: " << e.What();
        }
        return nullptr;
    }
    Refusal RefusalOf(const std::string& bytes)
    {
        try {
            CMVImageSource::LoadTiffFile(Write(bytes));
        } catch (const CMVTIFFException& e) {
            return {e.Code(), e.What()};
        } catch (const CMVException& e) {
            return {-1, e.What()};
        }
        return {};
    }
    // The whole reader road into a 16-bit image.
    bool Import(const std::string& bytes, Image16& image, ImportedImageInfo& info)
    {
        return ReadTiffFamilyImage(Write(bytes), image, info);
    }

    testenv::TempDir dir;
    CapturedLog log;
    importtest::ScopedUtc utc;
};

}  // namespace

TEST_F(TiffReaderTest, PlainEightBitFilesAreScaledBy256InFileOrder)
{
    Image16 image;
    ImportedImageInfo info;
    ASSERT_TRUE(Import(Gray(false, 8).Bytes(), image, info));
    ASSERT_EQ(image.height, static_cast<int>(kH));
    ASSERT_EQ(image.width, static_cast<int>(kW));
    for (uint32_t r = 0; r < kH; ++r)
        for (uint32_t c = 0; c < kW; ++c)
            EXPECT_EQ(*image.PixelAt(static_cast<int>(r), static_cast<int>(c)), Sample(r, c, 8) * 256);
    EXPECT_EQ(info.sizeX, 6000);
    EXPECT_EQ(info.sizeY, 4000);
    EXPECT_EQ(info.logScale + info.squareRootScale + info.linearScale, 0.0);

    auto source = Load(Gray(false, 8).Bytes());
    ASSERT_TRUE(source);
    CMVScan* scan = source->Scan();
    EXPECT_EQ(scan->rec.size_mode, 1);
    EXPECT_STREQ(scan->rec.scanner, "Test Scanner Inc");
    EXPECT_EQ(source->GetMaxPixelValue(), 255);
    EXPECT_FALSE(source->IsCalibrated());
    // The scan holds the rows bottom-up.
    ASSERT_EQ(scan->ClaimPixels(false), 0);
    EXPECT_EQ(scan->Pixels8()[0], Sample(kH - 1, 0, 8));
    EXPECT_EQ(scan->Pixels8()[(kH - 1) * kW + 2], Sample(0, 2, 8));
    scan->ReleasePixels(false, false);
}

TEST_F(TiffReaderTest, LittleAndBigEndianTwinsGiveTheSameImage)
{
    struct Row {
        const char* name;
        std::function<TiffWriter(bool)> make;
    };
    const Row rows[] = {
        {"8-bit", [](bool big) { return Gray(big, 8); }},
        {"16-bit in strips of 3 rows", [](bool big) { return Gray(big, 16, 3); }},
        {"16-bit with a maximum sample value",
         [](bool big) { return Gray(big, 16).Short(281, {3000}); }},
        {"Molecular Dynamics in the second directory",
         [](bool big) {
             TiffWriter w = Gray(big, 16);
             w.Long(33445, {2}, 1).Rational(33446, 1, 20000, 1);
             return w;
         }},
        {"palette",
         [](bool big) {
             TiffWriter w = Gray(big, 8);
             std::vector<uint32_t> map;
             for (int plane = 0; plane < 3; ++plane)
                 for (uint32_t i = 0; i < 256; ++i)
                     map.push_back((i * (plane + 1) * 97) % 65536);
             return w.Short(262, {3}).Short(320, map);
         }},
        {"gray response curve",
         [](bool big) {
             std::vector<uint32_t> curve;
             for (uint32_t i = 0; i < 256; ++i)
                 curve.push_back(i * 3 + 1);
             return Gray(big, 8).Short(291, curve).Short(290, {3});
         }},
        {"RGB",
         [](bool big) {
             TiffWriter w = Gray(big, 8);
             std::vector<uint32_t> rgb;
             for (uint32_t v : Samples(8))
                 rgb.insert(rgb.end(), {v, 255 - v, (v * 7) % 256});
             return w.Image(kW, kH, 8, 3, rgb).Short(262, {2});
         }},
        {"offset through a pointer", [](bool big) { return Gray(big, 8).StripOffsetPointer(true); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Image16 little, big;
        ImportedImageInfo littleInfo, bigInfo;
        ASSERT_TRUE(Import(row.make(false).Bytes(), little, littleInfo));
        ASSERT_TRUE(Import(row.make(true).Bytes(), big, bigInfo));
        ASSERT_EQ(little.width, big.width);
        ASSERT_EQ(little.height, big.height);
        EXPECT_TRUE(std::equal(little.pixels, little.pixels + little.BufferPixels(), big.pixels));
        EXPECT_EQ(littleInfo.sizeX, bigInfo.sizeX);
        EXPECT_EQ(littleInfo.squareRootScale, bigInfo.squareRootScale);
        const uint32_t distinct = static_cast<uint32_t>(std::set<uint16_t>(little.pixels, little.pixels + 24).size());
        EXPECT_GT(distinct, 3u);
    }
}

TEST_F(TiffReaderTest, SixteenBitValuesAreRawOrScaledByTheirScannerRange)
{
    struct Row {
        const char* name;
        uint32_t maxSample;  // 0: no tag
        int range;
        int factor;
    };
    const Row rows[] = {
        {"maximum 3000 gives range 4095, raw", 3000, 4095, 1},
        {"no maximum gives range 65535, raw", 0, 65535, 1},
        {"maximum 255 gives range 255, x256 saturated", 255, 255, 256},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TiffWriter w = Gray(false, 16);
        if (row.maxSample)
            w.Short(281, {row.maxSample});
        auto source = Load(w.Bytes());
        ASSERT_TRUE(source);
        EXPECT_EQ(source->GetMaxPixelValue(), row.range);
        EXPECT_EQ(source->PixelType(), 1);
        Image16 image;
        ImportedImageInfo info;
        ASSERT_TRUE(Import(w.Bytes(), image, info));
        EXPECT_EQ(*image.PixelAt(1, 2), std::min<uint32_t>(Sample(1, 2, 16) * row.factor, 65535));
    }
}

TEST_F(TiffReaderTest, ColourAndPaletteImagesBecomeInvertedGrey)
{
    std::vector<uint32_t> rgb;
    for (uint32_t v : Samples(8))
        rgb.insert(rgb.end(), {v * 3, 255 - v, (v * 7) % 256});
    TiffWriter colour = Gray(false, 8);
    colour.Image(kW, kH, 8, 3, rgb).Short(262, {2});
    Image16 image;
    ImportedImageInfo info;
    ASSERT_TRUE(Import(colour.Bytes(), image, info));
    for (uint32_t i = 0; i < kW * kH; ++i) {
        const double grey = rgb[3 * i] * 0.33 + rgb[3 * i + 1] * 0.45 + rgb[3 * i + 2] * 0.22;
        ASSERT_EQ(image.pixels[i], (255 - static_cast<int>(grey)) * 256) << i;
    }

    // A map of full 16-bit entries keeps each grey's high byte, one of 8-bit
    // entries its low byte.
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide);
        std::vector<uint32_t> map;
        for (int plane = 0; plane < 3; ++plane)
            for (uint32_t i = 0; i < 256; ++i)
                map.push_back(wide ? (i * 257 + plane * 1000) % 65536 : (i + plane * 20) % 256);
        TiffWriter palette = Gray(false, 8);
        palette.Short(262, {3}).Short(320, map);
        ASSERT_TRUE(Import(palette.Bytes(), image, info));
        for (uint32_t i = 0; i < kW * kH; ++i) {
            const uint32_t index = Samples(8)[i];
            const auto grey = static_cast<uint32_t>(
                std::round(map[index] * 0.33 + map[256 + index] * 0.45 + map[512 + index] * 0.22));
            const uint32_t byte = wide ? grey >> 8 : grey & 0xFF;
            ASSERT_EQ(image.pixels[i], (255 - byte) * 256) << i;
        }
    }
}

TEST_F(TiffReaderTest, PhysicalSizeFollowsTheResolutionRules)
{
    struct Row {
        const char* name;
        std::function<void(TiffWriter&)> edit;
        double width, height;  // millimetres
        int sizeMode;
    };
    const double at300 = 0.084666667;
    const Row rows[] = {
        {"centimetres", [](TiffWriter&) {}, 6, 4, 1},
        {"inches", [](TiffWriter& w) { w.Short(296, {2}).Rational(282, 254, 1).Rational(283, 127, 1); }, 0.6,
         0.8, 1},
        {"no unit: width 100, height by the aspect",
         [](TiffWriter& w) { w.Short(296, {1}).Rational(282, 2, 1).Rational(283, 1, 1); }, 100,
         100.0 * 4 * 2 / (6 * 1), 2},
        {"no unit tag: inches", [](TiffWriter& w) { w.Remove(296).Rational(282, 1, 1).Rational(283, 1, 1); },
         25.4 * 6, 25.4 * 4, 1},
        {"no unit tag and too wide for inches: centimetres",
         [](TiffWriter& w) { w.Remove(296).Rational(282, 1, 10).Rational(283, 1, 10); },
         25.4 * 60 * 0.39370078740157477, 25.4 * 40 * 0.39370078740157477, 2},
        {"no resolution: 300 dpi", [](TiffWriter& w) { w.Remove(282).Remove(283); }, 6 * at300, 4 * at300, 2},
        {"zero numerator: 300 dpi", [](TiffWriter& w) { w.Rational(282, 0, 1); }, 6 * at300, 4 * at300, 2},
        {"OPTIMAS takes the height from the x resolution",
         [](TiffWriter& w) { w.Ascii(305, "OPTIMAS 6.51").Rational(283, 5, 1); }, 6, 4, 1},
        {"Vistrel camera", [](TiffWriter& w) { w.Ascii(271, "Vistrel GelCam"); }, 6, 4, 2},
        {"Quorix-S camera", [](TiffWriter& w) { w.Ascii(271, "Quorix-S 1000"); }, 6, 4, 2},
        {"no description", [](TiffWriter& w) { w.Remove(271); }, 6, 4, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto source = LoadEdited(row.edit);
        ASSERT_TRUE(source);
        EXPECT_NEAR(source->Scan()->rec.img_size_x, row.width, 1e-3);
        EXPECT_NEAR(source->Scan()->rec.img_size_y, row.height, 1e-3);
        EXPECT_EQ(source->Scan()->rec.size_mode, row.sizeMode);
    }
}

TEST_F(TiffReaderTest, MolecularDynamicsCodingsGiveRawValuesAndTheirScale)
{
    struct Row {
        const char* name;
        uint32_t fileTag;
        uint32_t numerator, denominator;  // 0/0: no scale tag
        int ifd;
        double logScale, squareRootScale, linearScale;
        int qtyUnits;
    };
    const Row rows[] = {
        {"logarithmic with its scale", 0, 1, 20000, 0, 1.0 / 20000, 0, 0, 8},
        {"logarithmic by default", 0, 0, 0, 0, 1.0 / 13107, 0, 0, 8},
        {"square root in the second directory", 2, 0, 0, 1, 0, 1.0 / 21471, 0, 8},
        {"linear OD", 1, 0, 0, 0, 0, 0, 1.526, 2},
        {"linear counts", 3, 3, 2, 1, 0, 0, 1.5, 5},
        {"linear 128", 128, 0, 0, 0, 0, 0, 0.001, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TiffWriter w = Gray(false, 16);
        w.Remove(271);
        w.Long(33445, {row.fileTag}, row.ifd);
        if (row.denominator)
            w.Rational(33446, row.numerator, row.denominator, row.ifd);
        Image16 image;
        ImportedImageInfo info;
        ASSERT_TRUE(Import(w.Bytes(), image, info));
        EXPECT_EQ(*image.PixelAt(2, 3), Sample(2, 3, 16));
        EXPECT_DOUBLE_EQ(info.logScale, row.logScale);
        EXPECT_DOUBLE_EQ(info.squareRootScale, row.squareRootScale);
        EXPECT_DOUBLE_EQ(info.linearScale, row.linearScale);
        auto source = Load(w.Bytes());
        ASSERT_TRUE(source);
        EXPECT_STREQ(source->Scan()->rec.scanner, "Molecular Dynamics (Imported)");
        EXPECT_EQ(source->Scan()->rec.qinf.qty_units, row.qtyUnits);
        EXPECT_EQ(source->Scan()->rec.qinf.scanner_units, 9);
        EXPECT_EQ(source->Scan()->rec.formula.type, -1);
        EXPECT_EQ(source->MDScalingKind(), row.logScale ? 1 : row.squareRootScale ? 2 : 3);
    }
    const Refusal r = RefusalOf(Gray(false, 16).Long(33445, {5}).Bytes());
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(r.message, "Unrecognized M/D filetag in t.tif\n");
}

TEST_F(TiffReaderTest, MolecularDynamicsFilesWithoutCodingGetScannerRanges)
{
    struct Row {
        const char* name;
        int bits;
        std::function<void(TiffWriter&)> edit;
        int range;
        double maxQty;
        int units;
    };
    const Row rows[] = {
        {"8-bit optical density to 3", 8, [](TiffWriter&) {}, 255, 3, 6},
        {"12-bit data to 3", 16, [](TiffWriter&) {}, 4095, 3, 6},
        {"deeper data to 4", 16,
         [](TiffWriter& w) {
             std::vector<uint32_t> v = Samples(16);
             v[0] = 5000;
             w.Image(kW, kH, 16, 1, v);
         },
         65535, 4, 6},
        {"O.D. units", 16, [](TiffWriter& w) { w.Ascii(33452, "o.d. units"); }, 65535, 65535, 2},
        {"maker files are plain", 8, [](TiffWriter& w) { w.Ascii(305, "Marvello Imager"); }, 255, 255, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TiffWriter w = Gray(false, row.bits);
        w.Ascii(271, "Molecular Dynamics").Ascii(272, "Storm 860");
        row.edit(w);
        auto source = Load(w.Bytes());
        ASSERT_TRUE(source);
        const CMVScan* scan = source->Scan();
        EXPECT_EQ(scan->rec.qinf.scanner_maxpix, row.range);
        EXPECT_FLOAT_EQ(scan->rec.qinf.scanner_maxqty, static_cast<float>(row.maxQty));
        EXPECT_EQ(scan->rec.qinf.qty_units, row.units);
        EXPECT_EQ(scan->rec.qinf.scanner_units, row.units);
    }
}

TEST_F(TiffReaderTest, TextsNameTheScannerAndTheDate)
{
    struct Row {
        const char* name;
        std::function<void(TiffWriter&)> edit;
        const char* scanner;
        const char* program;
    };
    const Row rows[] = {
        {"make and model", [](TiffWriter& w) { w.Ascii(271, "Molecular Dynamics").Ascii(272, "Storm 860"); },
         "Molecular Dynamics  Storm 860", ""},
        {"software only", [](TiffWriter& w) { w.Remove(271).Ascii(305, "ImageQuant 5.2 for gels"); },
         "ImageQuant 5.2 for ", "ImageQuant 5.2 for "},
        {"nothing", [](TiffWriter& w) { w.Remove(271); }, "Unknown (Imported)", ""},
        {"texts of four characters are not texts", [](TiffWriter& w) { w.Ascii(271, "abc").Ascii(305, "xyz"); },
         "Unknown (Imported)", ""},
        {"Melanie table",
         [](TiffWriter& w) {
             const std::string table = w.MelanieTable({{40002, 3, 1, 7}, {40001, 4, 1, 9}});
             w.Raw(36864, TiffWriter::kUndefined, static_cast<uint32_t>(table.size()), table);
         },
         "Melanie File (Imported)", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto source = LoadEdited(row.edit);
        ASSERT_TRUE(source);
        EXPECT_STREQ(source->Scan()->rec.scanner, row.scanner);
        EXPECT_STREQ(source->Scan()->rec.prog_name, row.program);
    }

    TiffWriter dated = Gray(false, 8);
    dated.Ascii(306, "2026:12:13 19:30:00");
    const std::string path = Write(dated.Bytes());
    CMVTiffReader reader;
    reader.Open("t.tif", path);
    reader.ReadHeader(true);
    reader.ReadTagTables();
    reader.ReadDateTime();
    char text[25];
    ASSERT_TRUE(reader.GetDateTime(text, sizeof text));
    EXPECT_STREQ(text, "December 13, 2026 19:30");
    auto source = CMVImageSource::OpenTiffFile(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->CreationTime(), 1797190200);
    EXPECT_STREQ(source->Scan()->rec.creation_date, "13-Dec-2026 19:30");

    TiffWriter partial = Gray(false, 8);
    partial.Ascii(306, "2026:12:13");
    CMVTiffReader second;
    second.Open("p.tif", Write(partial.Bytes(), "p.tif"));
    second.ReadHeader(true);
    second.ReadTagTables();
    second.ReadDateTime();
    ASSERT_TRUE(second.GetDateTime(text, sizeof text));
    EXPECT_STREQ(text, "December 13, 2026 00:00");
}

TEST_F(TiffReaderTest, TheMelanieTableIsKeptSorted)
{
    TiffWriter w = Gray(false, 8);
    const std::string table = w.MelanieTable({{40002, 3, 1, 7}, {40001, 4, 1, 9}});
    w.Raw(36864, TiffWriter::kUndefined, static_cast<uint32_t>(table.size()), table);
    CMVTiffReader reader;
    reader.Open("t.tif", Write(w.Bytes()));
    reader.ReadHeader(true);
    reader.ReadTagTables();
    EXPECT_EQ(reader.ReadMelanieTags(), 0);
    EXPECT_TRUE(reader.IsMelanie());
    ASSERT_EQ(reader.MelanieTags().size(), 2u);
    EXPECT_EQ(reader.MelanieTags()[0].tag, 40001);

    TiffWriter flagOnly = Gray(false, 8);
    flagOnly.Raw(36864, TiffWriter::kUndefined, 1, std::string(1, '\0'));
    CMVTiffReader plain;
    plain.Open("f.tif", Write(flagOnly.Bytes(), "f.tif"));
    plain.ReadHeader(true);
    plain.ReadTagTables();
    EXPECT_EQ(plain.ReadMelanieTags(), -1);
    EXPECT_TRUE(plain.IsMelanie());
}

TEST_F(TiffReaderTest, GrayResponseCurvesCalibrateTheImage)
{
    std::vector<uint32_t> curve;
    for (uint32_t i = 0; i < 256; ++i)
        curve.push_back(i * 3 + 1);
    TiffWriter w = Gray(false, 8);
    w.Short(291, curve).Short(290, {3});
    auto source = Load(w.Bytes());
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->IsCalibrated());
    const CMVScan* scan = source->Scan();
    EXPECT_EQ(scan->rec.qinf.gray_response_len, 256u);
    EXPECT_FLOAT_EQ(scan->rec.qinf.gray_response_factor, 0.001f);
    EXPECT_EQ(scan->rec.qinf.qty_units, 6);
    EXPECT_EQ(scan->rec.qinf.scanner_maxpix, 255);

    // Calibrated: the logarithmic table of the scanner range.
    Image16 image;
    ImportedImageInfo info;
    ASSERT_TRUE(Import(w.Bytes(), image, info));
    const uint32_t v = Sample(1, 1, 8);
    EXPECT_EQ(*image.PixelAt(1, 1), std::nearbyint(std::log10(256.0 / (256 - v)) * 65535 / std::log10(256.0)));

    std::vector<uint32_t> wide(4096);
    for (uint32_t i = 0; i < wide.size(); ++i)
        wide[i] = i;
    auto deep = Load(Gray(false, 16).Short(291, wide).Bytes());
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->Scan()->rec.qinf.scanner_maxpix, 4095);
}

TEST_F(TiffReaderTest, BadFilesAreRefusedWithTheirMessageAndCode)
{
    std::vector<uint32_t> curve256(256, 5), curve1024(1024, 5), curve300(300, 5), curve100(100, 5),
        zeros(256, 0);
    auto gray = [](int bits) { return Gray(false, bits); };
    auto patched = [](std::string bytes, std::size_t at, uint32_t value) {
        testscan::PutU32At(bytes, at, value, false);
        return bytes;
    };
    const std::string good = gray(8).Bytes();
    const uint32_t directory = gray(8).DirectoryOffset(0);
    const auto entries = static_cast<uint8_t>(good[directory]) | (static_cast<uint8_t>(good[directory + 1]) << 8);
    std::string hugeCount = good;
    hugeCount[directory] = hugeCount[directory + 1] = '\xFF';
    struct Row {
        const char* name;
        std::string bytes;
        int code;
        std::string message;
        // The reader refuses it, but the import reads it with the common
        // decoder: a picture of one value, which the program itself writes.
        bool importReadsIt = false;
    };
    const Row rows[] = {
        {"under 8 bytes", good.substr(0, 7), 5, "t.tif is too short to be a Tiff file.\n"},
        {"IM", "IM" + good.substr(2), 6, "t.tif has an incorrect Tiff endian.\n"},
        {"version 43", gray(8).Header(std::string("II\x2B\0", 4)).Bytes(), 7, "t.tif has an incorrect Tiff version.\n"},
        {"directory past the end", patched(good, 4, 0xFFFFFF00u), 7,
         "t.tif has an invalid Tiff header.\n    The tag table cannot be found.\n"},
        {"tag table past the end", hugeCount, 7,
         "t.tif has an invalid tags table.\n"},
        {"second directory past the end",
         patched(good, directory + 2 + 12 * entries, static_cast<uint32_t>(good.size() + 10)), 7,
         "Invalid MD Tiff tags in t.tif\n"},
        {"compressed", gray(8).Short(259, {5}).Bytes(), 8,
         "t.tif is compressed.\n  Only uncompressed images may be loaded.\n"},
        {"4 samples", gray(8).Short(277, {4}).Bytes(), 8,
         "t.tif has too many samples/pixel (4).\n   Up to 3 are supported.\n"},
        {"12 bits", gray(8).Short(258, {12}).Bytes(), 7,
         "t.tif is a 12 bit image.\n  Only 8 and 16 bit images may be loaded.\n"},
        {"all pixels equal", gray(8).Image(kW, kH, 8, 1, std::vector<uint32_t>(kW * kH, 9)).Bytes(), 7,
         "t.tif is blank.\n", true},
        {"all pixels 0", gray(16).Image(kW, kH, 16, 1, std::vector<uint32_t>(kW * kH, 0)).Bytes(), 7,
         "t.tif is blank.\n", true},
        {"no width", gray(8).Remove(256).Bytes(), 7, "The X dimension is missing in t.tif\n"},
        {"no rows", gray(8).Remove(257).Bytes(), 7, "The Y dimension is missing in t.tif\n"},
        {"width 0", gray(8).Short(256, {0}).Bytes(), 7, "t.tif has an invalid image size (0 x 4).\n"},
        {"width beyond 65535", gray(8).Long(256, {70000}).Bytes(), 7, "t.tif has an invalid image size (70000 x 4).\n"},
        {"photometric 5", gray(8).Short(262, {5}).Bytes(), 8, "Unsupported Photometric Interpretation. (5)\n"},
        {"no bits per sample", gray(8).Remove(258).Bytes(), 7, "The BitsPerSample tag is missing in t.tif\n"},
        {"bits per sample as a long", gray(8).Long(258, {8}).Bytes(), 7,
         "The BitsPerSample tag is not a short in t.tif\n"},
        {"bits per sample count 0", gray(8).Raw(258, TiffWriter::kShort, 0, "").Bytes(), 7,
         "The BitsPerSample count (0) is invalid in t.tif\n"},
        {"48-bit colour", gray(8).Short(258, {16, 16, 16}).Short(277, {3}).Bytes(), 7,
         "Only 24-bit rgb color is supported in t.tif\n"},
        {"colour with one sample", gray(8).Short(262, {2}).Bytes(), 7,
         "Only 24-bit rgb color is supported in t.tif\n"},
        {"palette without a map", gray(8).Short(262, {3}).Bytes(), 7,
         "Tiff header error in t.tif\n   This is a palette color image requiring a\n   color map but the color "
         "map is missing.\n"},
        {"16-bit palette", gray(16).Short(262, {3}).Short(320, std::vector<uint32_t>(768, 1)).Bytes(), 7,
         "Unsupported format in t.tif\n   This is a 16 bit palette color image.\n   Only 8 bit images of this "
         "type are supported.\n"},
        {"colour map too short", gray(8).Short(262, {3}).Short(320, std::vector<uint32_t>(700, 1)).Bytes(), 7,
         "Tiff header error in t.tif\n   The color map is too short.\n"},
        {"Cyber software without a palette", gray(8).Ascii(305, "CyberImage 2").Bytes(), 7,
         "sflib(): expect m_scaling_table.\n"},
        {"no strips", gray(8).Remove(273).Bytes(), 7, "No image data in t.tif\n"},
        {"strip past the end", gray(8).Long(273, {100000}).Bytes(), 7,
         "Image format error in t.tif\n   Invalid strip offset.\n"},
        {"too few strips", Gray(false, 8, 1).Long(273, {8, 14}).Bytes(), 7,
         "Image format error in t.tif\n   Too few strips.\n"},
        {"one of several strips past the end", Gray(false, 8, 2).Long(273, {8, 9000}).Bytes(), 7,
         "Image format error in t.tif\n   Invalid strip offset.\n"},
        {"two short strip offsets", gray(8).Short(273, {8, 8}).Bytes(), 7,
         "Image format error in t.tif\n   Invalid strip offset.\n"},
        {"rows per strip 0", gray(8).Short(278, {0}).Bytes(), 7,
         "Image format error in t.tif\n   Invalid rows per strip.\n"},
        {"curve of 1024 on 8 bits", gray(8).Short(291, curve1024).Bytes(), 8,
         "Gray Response Curve size(1024) in t.tif is unsupported.\n  an 8-bit file must have a 256 element GRC.\n"},
        {"curve of 256 on 16 bits", gray(16).Short(291, curve256).Bytes(), 8,
         "Gray Response Curve size(256) in t.tif is unsupported.\n  an 8-bit file must have a 256 element GRC.\n"},
        {"curve of 300", gray(8).Short(291, curve300).Bytes(), 8,
         "Gray Response Curve size(300) in t.tif is unsupported.\n  only sizes 256, 1024, 4096, and 65536 are "
         "supported.\n"},
        {"curve of 100", gray(8).Short(291, curve100).Bytes(), 7, "The gray response curve is too short in t.tif\n"},
        {"curve past the end", gray(8).Raw(291, TiffWriter::kShort, 4096, TiffWriter(false).Words(curve256)).Bytes(),
         7, "The gray response curve is too short in t.tif\n"},
        {"curve of zeros", gray(8).Short(291, zeros).Bytes(), 7, "Gray response curve is null in t.tif\n"},
        {"Melanie count below its table",
         gray(8).Raw(36864, TiffWriter::kUndefined, 14, TiffWriter(false).MelanieTable({{1, 3, 1, 0}, {2, 3, 1, 0}}))
             .Bytes(),
         7, "t.tif has an invalid Melanie tags table.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Refusal r = RefusalOf(row.bytes);
        EXPECT_EQ(r.code, row.code);
        EXPECT_EQ(r.message, row.message);
        Image16 image;
        ImportedImageInfo info;
        importtest::MarkTarget(image, info);
        if (row.importReadsIt) {
            EXPECT_TRUE(Import(row.bytes, image, info));
            EXPECT_EQ(image.width, static_cast<int32_t>(kW));
            EXPECT_EQ(image.height, static_cast<int32_t>(kH));
            continue;
        }
        EXPECT_FALSE(Import(row.bytes, image, info));
        EXPECT_TRUE(importtest::TargetUntouched(image, info));
    }
    CMVTiffReader reader;
    try {
        reader.Open("none.tif", (dir.Path() / "none.tif").string());
        ADD_FAILURE() << "a missing file opened";
    } catch (const CMVTIFFException& e) {
        EXPECT_EQ(e.Code(), 2);
        EXPECT_EQ(e.What(), "Error reading none.tif\n");
    }
}

TEST_F(TiffReaderTest, StripsAreFoundThroughEveryOffsetForm)
{
    struct Row {
        const char* name;
        TiffWriter writer;
    };
    const Row rows[] = {
        {"one LONG", Gray(false, 8)},
        {"LONG offsets of strips of one row", Gray(false, 8, 1)},
        {"LONG offsets of strips of three rows", Gray(false, 16, 3)},
        {"one SHORT", Gray(false, 8).StripOffsetShort(true)},
        {"a pointer to the offset", Gray(false, 16).StripOffsetPointer(true)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto source = Load(row.writer.Bytes());
        ASSERT_TRUE(source);
        Image16 image;
        ImportedImageInfo info;
        ASSERT_TRUE(Import(row.writer.Bytes(), image, info));
        const bool wide = source->PixelType() == 1;
        for (uint32_t r = 0; r < kH; ++r)
            for (uint32_t c = 0; c < kW; ++c)
                ASSERT_EQ(*image.PixelAt(static_cast<int>(r), static_cast<int>(c)),
                          wide ? Sample(r, c, 16) : Sample(r, c, 8) * 256);
    }
}

TEST_F(TiffReaderTest, UnknownFieldTypesAreReportedAndSkipped)
{
    TiffWriter w = Gray(false, 8);
    w.Raw(40000, 13, 1, "abcd");
    auto source = Load(w.Bytes());
    EXPECT_TRUE(source);
    EXPECT_TRUE(log.Contains("Unknown tiff tag: ttype 40000  dtype 13  count 1"));
}

TEST_F(TiffReaderTest, ALenientHeaderCheckAnswersMinusOne)
{
    const std::string good = Gray(false, 8).Bytes();
    for (const std::string& bytes : {"IM" + good.substr(2), Gray(false, 8).Header(std::string("II\x2B\0", 4)).Bytes()}) {
        CMVTiffReader reader;
        reader.Open("t.tif", Write(bytes));
        EXPECT_EQ(reader.ReadHeader(false), -1);
    }
    CMVTiffReader reader;
    reader.Open("t.tif", Write(Gray(true, 8).Bytes()));
    EXPECT_EQ(reader.ReadHeader(false), 0);
    EXPECT_TRUE(reader.BigEndian());
}

TEST_F(TiffReaderTest, PixelStepsBeforeTheStripsRaiseTheBareCode10)
{
    CMVTiffReader reader;
    reader.Open("t.tif", Write(Gray(false, 8).Bytes()));
    try {
        reader.ScanMinMax();
        ADD_FAILURE() << "no exception";
    } catch (const CMVTIFFException& e) {
        EXPECT_EQ(e.Code(), 10);
        EXPECT_EQ(e.What(), "");
    }
    CMVScan scan(nullptr, static_cast<int>(kW), static_cast<int>(kH), 1, 1, 1);
    EXPECT_THROW(reader.Read8(&scan), CMVTIFFException);
    EXPECT_THROW(reader.Read16(&scan), CMVTIFFException);
    EXPECT_THROW(reader.ReadScaled(&scan), CMVTIFFException);
}
