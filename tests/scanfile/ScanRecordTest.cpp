/*
 * Checks that generated scan files load into the right CMVScan values, that damaged ones end in a
 * known error code, and that quantity tables and dates come out as exact numbers. The loading
 * tests write bytes to a temporary directory and pass them through CMVPathSource to scn_load.
 * Tests that need something broken assemble the blocks themselves: 128 for the field dictionary,
 * 129 for the header segment and 130 for the pixels. The table tests use no file; they fill in a
 * CMVScan record and then claim its table.
 */
#include "scanfile/CMVScan.h"

#include "scanfile/CMVException.h"
#include "scanfile/CMVSFile.h"
#include "scanfile/SfSegment.h"
#include "scanfile/SfuTime.h"
#include "tests/scanfile/CapturedLog.h"
#include "tests/support/ScanFileWriter.h"
#include "tests/support/SegmentWriter.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace testscan;

namespace {

class ScanRecordTest : public ::testing::Test {
protected:
    // The source stays in the fixture because pixels are read after the load, through the file it
    // acquires. A second Load replaces path and source, so an earlier scan then has no source
    // left; give each call its own name when two files must exist together.
    std::unique_ptr<CMVScan> Load(const ScanSpec& spec, const std::string& name = "scan.1sc")
    {
        path = dir.WriteFile(name, ScanFileBytes(spec));
        source = std::make_unique<CMVPathSource>(path.string());
        return scn_load(source.get());
    }
    // Returns -1 when the load succeeds, which no expected code equals, so a wrongly accepted file
    // shows up as a mismatch. Other exception types are not caught and fail the test.
    int LoadCode(const std::string& bytes)
    {
        path = dir.WriteFile("bad.1sc", bytes);
        CMVPathSource src(path.string());
        try {
            scn_load(&src);
        } catch (const CMVSFileException& e) {
            return e.Code();
        }
        return -1;
    }
    testenv::TempDir dir;
    std::filesystem::path path;
    std::unique_ptr<CMVPathSource> source;
    CapturedLog quiet;
};

}  // namespace

TEST_F(ScanRecordTest, GeneratedEightAndSixteenBitScansLoadTheirHeaderValues)
{
    for (int bpp : {1, 2}) {
        SCOPED_TRACE(bpp);
        ScanSpec spec;
        spec.bytesPerPixel = bpp;
        spec.nx = 8;
        spec.ny = 6;
        spec.scannerMaxpix = bpp == 1 ? 255 : 4095;
        auto scan = Load(spec);
        EXPECT_EQ(scan->rec.nxpix, 8);
        EXPECT_EQ(scan->rec.nypix, 6);
        EXPECT_EQ(scan->rec.bytes_per_pix, bpp);
        EXPECT_FLOAT_EQ(scan->rec.img_size_x, 3.5f);
        EXPECT_STREQ(scan->rec.creation_date, "13-Dec-2026 19:30");
        EXPECT_STREQ(scan->rec.scanner, "Test Scanner");
        EXPECT_EQ(scan->rec.qinf.scanner_maxpix, spec.scannerMaxpix);
        EXPECT_EQ(scan->rec.qinf.qty_units, 5);
        ASSERT_NE(scan->rec.desc, nullptr);
        EXPECT_STREQ(scan->rec.desc, "a generated scan");
        EXPECT_EQ(scan->rec.m_scnId, 0x123456789LL);
        // scn_load has given the file back by now, so the pixel read below needs its own acquire
        // and release.
        EXPECT_EQ(source->UseCount(), 0);
        EXPECT_NEAR(scan->pixelWidth, 35.0f / 8, 1e-6);
        CMVSFile* file = source->AcquireFile();
        scn_read_pixels(scan.get(), file);
        source->ReleaseFile();
        ASSERT_EQ(scn_compute_stats(scan.get()), 0);
        // The 5 and 7 are ny - 1 and nx - 1; the maximum of 87 fits in one byte, so both depths
        // can share it.
        EXPECT_EQ(scan->rec.max_pix, 5 * 16 + 7);
        EXPECT_EQ(scan->rec.min_pix, 1);
    }
}

TEST_F(ScanRecordTest, IntelAndMotorolaTwinsLoadEqual)
{
    ScanSpec intel;
    intel.grayResponse = {0, 10, 100, 1000, 4000};
    intel.grayFactor = 0.5f;
    ScanSpec motorola = intel;
    motorola.bigEndian = true;
    auto a = Load(intel, "intel.1sc");
    auto b = Load(motorola, "motorola.1sc");
    EXPECT_EQ(a->rec.nxpix, b->rec.nxpix);
    EXPECT_EQ(a->rec.m_scnId, b->rec.m_scnId);
    EXPECT_EQ(a->rec.qinf.scanner_maxpix, b->rec.qinf.scanner_maxpix);
    EXPECT_EQ(a->rec.qinf.qty_range, b->rec.qinf.qty_range);
    EXPECT_STREQ(a->rec.desc, b->rec.desc);
    // Fixed numbers are checked as well, since comparing the twins alone would miss an error that
    // hits both alike.
    for (CMVScan* s : {a.get(), b.get()}) {
        ASSERT_EQ(s->rec.qinf.gray_response_len, 5u);
        const uint16_t* gray = scn_claim_gray_response(s);
        ASSERT_NE(gray, nullptr);
        EXPECT_EQ(gray[3], 1000);
        EXPECT_EQ(gray[4], 4000);
        scn_release_gray_response(s);
        EXPECT_FLOAT_EQ(s->rec.qinf.gray_response_factor, 0.5f);
    }
}

// Each row edits the layout given to ScanFileBytes, and check looks at a value that must survive
// the edit. The ids used are 6 for scanner, 11 for nxpix, 12 for nypix and 14 for bytes_per_pix.
TEST_F(ScanRecordTest, FileDictionaryVariantsMapByFieldId)
{
    struct Row {
        const char* name;
        std::function<void(std::vector<RecordDef>&)> edit;
        std::function<void(const CMVScan&)> check;
    };
    // In the row with a count of 5, "Test Scanner" has room for four letters and a NUL, so nothing
    // of the default "Unknown" may show after "Test".
    const Row rows[] = {
        {"shifted offsets",
         [](auto& l) {
             auto& scn = *FindRecordDef(l, 1000);
             // The record must grow with its fields, because a field that ends past the record
             // size is refused with code 22.
             scn.size += 16;
             for (auto& f : scn.fields)
                 if (f.offset >= 296)
                     f.offset += 16;
         },
         [](const CMVScan& s) { EXPECT_EQ(s.rec.nxpix, 4); EXPECT_STREQ(s.rec.desc, "a generated scan"); }},
        {"reordered offsets",
         [](auto& l) {
             auto& scn = *FindRecordDef(l, 1000);
             std::swap(FindFieldDef(scn, 11)->offset, FindFieldDef(scn, 12)->offset);
         },
         [](const CMVScan& s) { EXPECT_EQ(s.rec.nxpix, 4); EXPECT_EQ(s.rec.nypix, 3); }},
        {"unknown field skipped",
         [](auto& l) { FindRecordDef(l, 1000)->fields.push_back({99, "future", 6, 1, 1500}); },
         [](const CMVScan& s) { EXPECT_EQ(s.rec.nxpix, 4); }},
        {"missing field keeps its default",
         [](auto& l) {
             auto& f = FindRecordDef(l, 1000)->fields;
             f.erase(std::remove_if(f.begin(), f.end(), [](const FieldDef& d) { return d.id == 6; }), f.end());
         },
         [](const CMVScan& s) { EXPECT_STREQ(s.rec.scanner, "Unknown"); }},
        {"smaller count keeps the rest",
         [](auto& l) { FindFieldDef(*FindRecordDef(l, 1000), 6)->count = 5; },
         [](const CMVScan& s) { EXPECT_STREQ(s.rec.scanner, "Test"); }},
        {"float into u16 rounds",
         [](auto& l) {
             auto* f = FindFieldDef(*FindRecordDef(l, 1000), 11);
             f->type = 9;
             // A four-byte float at 304 would run into nypix at 306, so it moves to 1500, where it
             // still fits the 1512-byte record.
             f->offset = 1500;
         },
         [](const CMVScan& s) { EXPECT_EQ(s.rec.nxpix, 4); }},
        {"enum by declared size",
         [](auto& l) {
             auto* f = FindFieldDef(*FindRecordDef(l, 1000), 14);
             f->type = 21;
             f->size = 2;
         },
         [](const CMVScan& s) { EXPECT_EQ(s.rec.bytes_per_pix, 1); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScanSpec spec;
        row.edit(spec.layout);
        auto scan = Load(spec);
        row.check(*scan);
    }
}

TEST_F(ScanRecordTest, AFileWithoutEndianAndIdGetsNativeOrderAndANewIdentity)
{
    ScanSpec spec;
    spec.writeEndianAndId = false;
    auto scan = Load(spec);
    EXPECT_EQ(scan->rec.m_endian, 0);
    const int64_t ms = sfu_time_ms();
    // The id holds a millisecond clock value above its low 15 bits, so the shift recovers the
    // time. The clock is read after the load, and one minute of slack covers a slow run.
    EXPECT_NEAR(static_cast<double>(scan->rec.m_scnId >> 15), static_cast<double>(ms), 60000.0);
}

// The number in the description counts as well as the wording: the same text is refused with id 1
// and accepted with id 7. A missing file answers false and does not throw.
TEST_F(ScanRecordTest, ScanFileIdsTellScanFiles)
{
    const ScanSpec spec;
    const auto one = dir.WriteFile("one.1sc", ScanFileBytes(spec, "Marvello Scan File - ID 1"));
    const auto seven = dir.WriteFile("seven.1sc", ScanFileBytes(spec, "Marvello Scan File - ID 7"));
    const auto kvt = dir.WriteFile("kvt.1sc", ScanFileBytes(spec, "KVT Scan File - ID 3"));
    EXPECT_FALSE(sfu_is_scan_file(one.c_str()));
    EXPECT_TRUE(sfu_is_scan_file(seven.c_str()));
    EXPECT_TRUE(sfu_is_scan_file(kvt.c_str()));
    EXPECT_EQ(sfu_scan_file_id(seven.c_str()), 7);
    EXPECT_FALSE(sfu_is_scan_file((dir / "missing").c_str()));
}

TEST_F(ScanRecordTest, BadSegmentsGiveTheirCodes)
{
    const ScanSpec spec;
    const std::string good = ScanHeaderSegment(spec);
    // Puts seg between a good dictionary and a good pixel block, so the resulting code comes from
    // that segment.
    auto withHeader = [&](const std::string& seg) {
        ScanFileWriter w;
        w.Description("Marvello Scan File - ID 7");
        w.AddBlock(128, 0, FileDictionarySegment(spec.layout, false), 1);
        w.AddBlock(129, 0, seg, 1);
        w.AddBlock(130, 0, ScanPixels(spec), 1);
        return w.Bytes();
    };
    auto segment = [&](std::function<void(SegmentWriter&)> build) {
        SegmentWriter w(false);
        build(w);
        return w.Bytes();
    };
    std::string badOrder = ScanFileBytes(spec);
    ScanFileWriter orderWriter;
    orderWriter.Description("Marvello Scan File - ID 7");
    orderWriter.AddBlock(128, 0, FileDictionarySegment(spec.layout, false), 1);
    // The last argument is the block's byte order; the header bytes themselves are good.
    orderWriter.AddBlock(129, 0, good, 3);
    orderWriter.AddBlock(130, 0, ScanPixels(spec), 1);
    struct Row {
        const char* name;
        std::string file;
        int code;
    };
    // Codes 6 and 7 share one message, so the number is what tells them apart. The K rows
    // overwrite bytes 4 to 7 of a good segment and the D row bytes 0 to 3. A K of zero is bad
    // format, 11, while a K or D too large for the block is an early end, 1.
    const Row rows[] = {
        {"no end preamble", withHeader(segment([](SegmentWriter& w) {
             w.Add(16, 0x10, std::string("abc\0", 4), 1).EndPreamble(false);
         })), 1},
        {"L smaller than the preamble", withHeader(segment([](SegmentWriter& w) {
             // L sits in bytes 10 and 11, low byte first, and becomes 4. The explicit length is
             // needed because a plain literal would stop at the zero byte.
             w.Add(16, 0x10, "x", 1);
         }).replace(10, 2, std::string("\x04\x00", 2))), 6},
        {"data not a whole number of records", withHeader(segment([](SegmentWriter& w) {
             w.Add(1000, 0x10, std::string(1513, '\0'), 1512);
         })), 6},
        {"unknown type", withHeader(segment([](SegmentWriter& w) { w.Add(4242, 0x10, "abcd", 4); })), 8},
        {"K = 0", withHeader(good.substr(0, 4) + std::string(4, '\0') + good.substr(8)), 11},
        {"block byte order 3", orderWriter.Bytes(), 7},
        {"D beyond the block", withHeader(std::string("\xF0\xFF\xFF\x7F", 4) + good.substr(4)), 1},
        {"K of 2^32 - 1", withHeader(good.substr(0, 4) + std::string("\xFF\xFF\xFF\xFF", 4) + good.substr(8)), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LoadCode(row.file), row.code);
    }
}

TEST_F(ScanRecordTest, BadDictionariesAreRefusedWithCode22)
{
    struct Row {
        const char* name;
        std::function<void(std::vector<RecordDef>&)> edit;
    };
    // A record that contains itself, directly or through another, would make a walk through nested
    // records endless. In the last row a field at 1500 has 12 bytes left in the 1512-byte record,
    // and field 8 is longer than that.
    const Row rows[] = {
        {"record contains itself", [](auto& l) { FindRecordDef(l, 1003)->fields[0].type = 1003; }},
        {"record types contain each other", [](auto& l) { FindRecordDef(l, 1003)->fields[0].type = 1004; }},
        {"record size 0", [](auto& l) { FindRecordDef(l, 1002)->size = 0; }},
        {"field beyond its record", [](auto& l) { FindFieldDef(*FindRecordDef(l, 1000), 8)->offset = 1500; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScanSpec spec;
        // The edit goes to a copy, so the header is still written with the good layout and the
        // dictionary block alone is at fault.
        std::vector<RecordDef> broken = spec.layout;
        row.edit(broken);
        ScanFileWriter w;
        w.Description("Marvello Scan File - ID 7");
        w.AddBlock(128, 0, FileDictionarySegment(broken, false), 1);
        w.AddBlock(129, 0, ScanHeaderSegment(spec), 1);
        w.AddBlock(130, 0, ScanPixels(spec), 1);
        EXPECT_EQ(LoadCode(w.Bytes()), 22);
    }
}

TEST_F(ScanRecordTest, AStringWithoutNulIsTerminated)
{
    ScanSpec spec;
    spec.desc = "";
    SegmentWriter w(false);
    std::vector<RecordDef> layout = spec.layout;
    const std::string header = ScanHeaderSegment(spec);
    // Rebuild the header with desc pointing at string data without a NUL.
    Packer p(1512, false);
    // Each Int takes offset, value and width in bytes. The sizes 4, 3 and 1 match the default spec
    // behind the pixel block, and offset 296 holds the reference for desc.
    p.Text(0, "3.2").Int(304, 4, 2).Int(306, 3, 2).Int(310, 1, 2).Int(296, 0x2000, 4);
    // The second item must carry the same 0x2000 that the record refers to. Its five letters have
    // no NUL, so the loader has to add one for the string to end.
    w.Add(1000, 0x1000, p.Bytes(), 1512).Add(16, 0x2000, "NOEND", 1);
    ScanFileWriter f;
    f.Description("Marvello Scan File - ID 7");
    f.AddBlock(128, 0, FileDictionarySegment(layout, false), 1);
    f.AddBlock(129, 0, w.Bytes(), 1);
    f.AddBlock(130, 0, ScanPixels(spec), 1);
    path = dir.WriteFile("nul.1sc", f.Bytes());
    CMVPathSource src(path.string());
    auto scan = scn_load(&src);
    ASSERT_NE(scan->rec.desc, nullptr);
    EXPECT_STREQ(scan->rec.desc, "NOEND");
}

TEST(ScanDates, FormatsAndParsesInUtc)
{
    const char* old = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv; afterwards old is just
    // compared with null.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "UTC", 1);
    // Adding 512 to a date style appends a 24-hour time: 2 gives the date alone, 514 gives date
    // and time.
    EXPECT_STREQ(sfu_format_time(1797190200, 513), "13-Dec-2026 19:30");
    EXPECT_STREQ(sfu_format_time(1797190200, 514), "December 13, 2026 19:30");
    EXPECT_STREQ(sfu_format_time(1797190200, 2), "December 13, 2026");
    // Zero stands for no date in both directions: it formats as "unknown", and the parser returns
    // it for text it cannot read.
    EXPECT_STREQ(sfu_format_time(0, 513), "unknown");
    EXPECT_STREQ(sfu_format_time(1797190200, 4), "2026-12-13T19:30:00Z");
    EXPECT_EQ(sfu_parse_time("13-Dec-2026 19:30", 513), 1797190200);
    EXPECT_EQ(sfu_parse_time("December 13, 2026 19:30", 514), 1797190200);
    EXPECT_EQ(sfu_parse_time("2026-12-13T19:30:00Z", 4), 1797190200);
    EXPECT_EQ(sfu_parse_time("12/13/2026 7:30", 513), 0);  // month 13
    const int64_t noon = sfu_parse_time("13-Dec-2026 12:05 PM", 256 | 1);
    EXPECT_EQ(sfu_parse_time("13-Dec-2026 12:05 AM", 256 | 1), noon);
    EXPECT_EQ(sfu_parse_time("13-Dec-2026 1:05 PM", 256 | 1), noon + 3600);
    EXPECT_EQ(sfu_parse_time("not a date", 513), 0);
    // Months count from 0, so September is 8. A three-letter or full name matches; a length in
    // between gives -1.
    EXPECT_EQ(sfu_month_index("sep"), 8);
    EXPECT_EQ(sfu_month_index("September"), 8);
    EXPECT_EQ(sfu_month_index("Sept"), -1);
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
}

namespace {

// Needs no source, since the tables are worked out from the record's numbers. In the tests below
// qtyUnits selects the kind of table: 5 is linear, 6 logarithmic, and 0 goes through the
// calibration steps.
std::unique_ptr<CMVScan> TableScan(int bpp, int range, int scannerUnits, int qtyUnits)
{
    auto scan = std::make_unique<CMVScan>(nullptr, 10, 10, bpp, 1.0f, 1.0f);
    scan->rec.qinf.scanner_maxpix = static_cast<uint16_t>(range);
    scan->rec.qinf.scanner_units = static_cast<int16_t>(scannerUnits);
    scan->rec.qinf.qty_units = static_cast<int16_t>(qtyUnits);
    scan->rec.qinf.scanner_maxqty = 100;
    scan->rec.qinf.qty_range = 100;
    return scan;
}

}  // namespace

TEST(QuantityTable, LinearTablesFollowTheScannerRange)
{
    CapturedLog quiet;
    struct Row {
        int range;
        int step;
        double c;
    };
    // The step is the whole part of 65535 / range. For 4095 that is 16, so the top entry is 4095 *
    // 16 = 65520 and stays below full scale; for 65534 it is 1. c equals the top entry, which
    // therefore converts back to the quantity 100.
    for (const Row row : {Row{65535, 1, 65535}, Row{4095, 16, 65520}, Row{65534, 1, 65534}}) {
        SCOPED_TRACE(row.range);
        auto scan = TableScan(2, row.range, 5, 5);
        const uint16_t* t = scn_claim_qty_table(scan.get());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t[1], row.step);
        EXPECT_EQ(t[row.range], std::min(65535, row.range * row.step));
        EXPECT_DOUBLE_EQ(scan->qtyPerUnit, 100 / row.c);
        scn_release_qty_table(scan.get());
    }
}

TEST(QuantityTable, LogarithmicTableRunsFromZeroToFullScale)
{
    auto scan = TableScan(2, 4095, 5, 6);
    const uint16_t* t = scn_claim_qty_table(scan.get());
    // Zero has no logarithm, so entry 0 has to be set to 0 as a special case.
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[4095], 65535);
    EXPECT_LT(t[100], t[200]);
    scn_release_qty_table(scan.get());
}

TEST(QuantityTable, DegenerateInputsLeaveTheTableCleared)
{
    CapturedLog log;
    auto steps = TableScan(2, 4095, 5, 0);
    steps->rec.qinf.calstep_count = 2;
    steps->rec.qinf.calstep_raw[0] = 100;
    // Equal raw values leave no distance to interpolate over, so the curve is rejected and its
    // points are logged.
    steps->rec.qinf.calstep_raw[1] = 100;
    const uint16_t* t = scn_claim_qty_table(steps.get());
    EXPECT_EQ(t[4095], 0);
    EXPECT_TRUE(log.Contains("bad calcurve data: raw not increasing"));
    EXPECT_TRUE(log.Contains(" 0)     100"));
    EXPECT_TRUE(log.Contains(" 1)     100"));

    auto many = TableScan(2, 4095, 5, 0);
    many->rec.qinf.calstep_count = 101;
    EXPECT_EQ(scn_claim_qty_table(many.get())[10], 0);

    auto beyond = TableScan(2, 4095, 5, 0);
    beyond->rec.qinf.calstep_count = 1;
    // One past the scanner range of 4095, so this step would lie outside the table.
    beyond->rec.qinf.calstep_raw[0] = 4096;
    EXPECT_EQ(scn_claim_qty_table(beyond.get())[10], 0);

    auto grayZero = TableScan(2, 3, 5, 5);
    const uint16_t curve[4] = {0, 0, 0, 0};
    scn_set_gray_response(grayZero.get(), curve, 4, 1.0f);
    // Set after the curve is installed, so the range is 3 whatever that call left there, and index
    // 3 is the last entry. A curve of zeros offers no top value to scale by.
    grayZero->rec.qinf.scanner_maxpix = 3;
    EXPECT_EQ(scn_claim_qty_table(grayZero.get())[3], 0);
}

TEST(QuantityTable, CalibrationCurveInterpolatesInOpticalDensity)
{
    auto scan = TableScan(2, 4095, 5, 0);
    // With a range of 3, one unit of quantity is 65535 / 3 = 21845 table units, so the steps 1 and
    // 2 land on 21845 and 43690.
    scan->rec.qinf.qty_range = 3;
    scan->rec.qinf.calstep_count = 2;
    scan->rec.qinf.calstep_raw[0] = 1000;
    scan->rec.qinf.calstep_raw[1] = 3000;
    scan->rec.qinf.calstep_qty[0] = 1;
    scan->rec.qinf.calstep_qty[1] = 2;
    const uint16_t* t = scn_claim_qty_table(scan.get());
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1000], 21845);
    EXPECT_EQ(t[3000], 43690);
    // Only bounded, because interpolation in optical density need not give the straight-line
    // middle of 32767.5.
    EXPECT_LE(t[2000], t[3000]);
    EXPECT_EQ(t[4095], 65535);
}

TEST(QuantityTable, OldFormulaTakesTheExponentAsCoefficient)
{
    auto scan = std::make_unique<CMVScan>(nullptr, 10, 10, 1, 1.0f, 1.0f);
    // With a coefficient of 0.0, the exponent 2.5 is used as the coefficient.
    scn_set_formula(scan.get(), 0, 0, 0.0, 2.5);
    const uint16_t* t = scn_claim_qty_table(scan.get());
    EXPECT_DOUBLE_EQ(scan->rec.formula.c_pro, 2.5);
    // Eight-bit values are spread by 256, so entry 255 is 65280; times 2.5 / 256 that is 637.5,
    // the same as 255 * 2.5.
    EXPECT_EQ(t[255], 256 * 255);
    EXPECT_DOUBLE_EQ(scan->qtyPerUnit, 2.5 / 256);
    EXPECT_STREQ(scn_unit_name(9, false), "MDD");
    EXPECT_STREQ(scn_unit_name(0, true), "Optical Density");
    EXPECT_STREQ(scn_unit_name(10, false), "unknown");
}

TEST(ScanDefaults, NewScansHaveTheirRanges)
{
    // Zero sizes are enough here, since the ranges follow from the bytes per pixel.
    CMVScan eight(nullptr, 0, 0, 1, 0, 0);
    EXPECT_EQ(eight.rec.max_OD, 255);
    EXPECT_EQ(eight.rec.pix_at_max_OD, 255);
    EXPECT_DOUBLE_EQ(eight.rec.formula.c_pro, 1.0);
    CMVScan sixteen(nullptr, 0, 0, 2, 0, 0);
    EXPECT_EQ(sixteen.rec.max_OD, 65535);
    EXPECT_STREQ(sixteen.rec.filevers, "3.2");
    EXPECT_STREQ(sixteen.rec.user_id, "pcuser");
    const int64_t id = sixteen.rec.m_scnId;
    // With both flags false the existing id must come back, not a new one.
    EXPECT_EQ(sixteen.GetScanId(false, false), id);
}

TEST(ScanSweep, EveryTruncationAndFlipOfAScanFileEndsCleanly)
{
    testenv::TempDir dir;
    CapturedLog quiet;
    ScanSpec spec;
    spec.grayResponse = {1, 2, 3};
    const std::string bytes = ScanFileBytes(spec);
    // A damaged file may load or be refused with a CMVException, so no result is compared; another
    // exception or a crash fails the test. src is declared before scan and so outlives it.
    auto attempt = [&](const std::string& b) {
        const auto p = dir.WriteFile("s.1sc", b);
        CMVPathSource src(p.string());
        try {
            auto scan = scn_load(&src);
            CMVSFile* f = src.AcquireFile();
            scn_read_pixels(scan.get(), f);
            src.ReleaseFile();
            scn_compute_stats(scan.get());
            scn_claim_qty_table(scan.get());
        } catch (const CMVException&) {
        }
    };
    // The steps 11 and 7 keep the run short, and being odd they still reach each alignment of 2-,
    // 4- and 8-byte fields. The first length is 0, an empty file.
    for (std::size_t n = 0; n < bytes.size(); n += 11)
        attempt(bytes.substr(0, n));
    for (std::size_t off = 0; off < bytes.size(); off += 7)
        attempt(FlipByte(bytes, off));
}
