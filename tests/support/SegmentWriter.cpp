/*
 * Builds the bytes of segments and, from them, whole scan files for tests. Packer fills fixed-size
 * records at given offsets, and SegmentWriter strings records together with preambles and a
 * closing type directory. One layout table is both written out as the dictionary segment and used
 * to place the values in the header segment, so a test that edits the layout changes both.
 * Pointers are plain numbers: a field holds the old address under which its target record is
 * added. ScanFileBytes joins dictionary, header and pixels in one container.
 */
#include "tests/support/SegmentWriter.h"

#include "tests/support/ScanFileWriter.h"

#include <bit>
#include <map>

namespace testscan {

// Emits the low `width` bytes and drops the rest, so a negative number cast to 64 bits keeps its
// two's complement form. 0x1234 in two bytes gives 12 34 big-endian (shifts 8, 0) and 34 12
// little-endian (shifts 0, 8).
std::string PackInt(uint64_t value, int width, bool bigEndian)
{
    std::string s;
    for (int i = 0; i < width; ++i) {
        const int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
        s.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    return s;
}

Packer& Packer::Int(std::size_t offset, uint64_t value, int width)
{
    // Replaces as many bytes as it writes, which keeps the record's length. The field must lie
    // inside the record: a write across the end would lengthen it, and an offset beyond the end
    // throws.
    bytes_.replace(offset, static_cast<std::size_t>(width), PackInt(value, width, big_));
    return *this;
}

Packer& Packer::F32(std::size_t offset, float value)
{
    return Int(offset, std::bit_cast<uint32_t>(value), 4);
}

Packer& Packer::F64(std::size_t offset, double value)
{
    return Int(offset, std::bit_cast<uint64_t>(value), 8);
}

Packer& Packer::Text(std::size_t offset, const std::string& text)
{
    // No terminator is written; the zeros from the constructor serve as one when the text is
    // shorter than its field.
    bytes_.replace(offset, text.size(), text);
    return *this;
}

SegmentWriter& SegmentWriter::Add(uint16_t type, uint32_t oldAddress, std::string data, uint32_t recordSize,
                                  bool longForm)
{
    records_.push_back({type, oldAddress, std::move(data), recordSize, longForm || type & 0x8000});
    return *this;
}

std::string SegmentWriter::Bytes() const
{
    std::string body;
    std::map<uint16_t, Entry> directory;
    for (const Record& r : records_) {
        // The size field counts the preamble: 8 bytes short, 10 long. With 65527 data bytes the
        // total is 65535 and still fits two bytes; one more byte forces the long form, marked by
        // the top bit of the type.
        const bool longForm = r.longForm || r.data.size() + 8 > 0xFFFF;
        if (longForm) {
            body += PackInt(r.type | 0x8000u, 2, big_);
            body += PackInt(r.data.size() + 10, 4, big_);
        } else {
            body += PackInt(r.type, 2, big_);
            body += PackInt(r.data.size() + 8, 2, big_);
        }
        body += PackInt(r.oldAddress, 4, big_);
        body += r.data;
        // The map sorts the directory by type, whatever order the records were added in.
        Entry& e = directory.try_emplace(r.type, Entry{r.type, 0, 0, 0}).first->second;
        // 60 bytes of 20-byte elements count as 3; element size 0 counts as 0 instead of dividing
        // by zero. Type 16 is a single whatever its length, but its elements still go into count.
        const uint32_t n = r.recordSize ? static_cast<uint32_t>(r.data.size() / r.recordSize) : 0;
        if (n == 1 || r.type == 16)
            ++e.singles;
        else
            ++e.multiples;
        e.count += n;
    }
    if (endPreamble_)
        body += PackInt(0, 2, big_) + PackInt(8, 2, big_) + PackInt(0, 4, big_);
    std::vector<Entry> entries;
    if (hasOverride_)
        entries = override_;
    else
        for (const auto& [type, e] : directory)
            entries.push_back(e);
    // By default D is where the directory starts: 8 bytes for D and K plus the body. An override
    // changes these two numbers only, not what follows them.
    std::string out = PackInt(hasHeader_ ? d_ : 8 + body.size(), 4, big_);
    out += PackInt(hasHeader_ ? k_ : entries.size(), 4, big_);
    out += body;
    for (const Entry& e : entries)
        out += PackInt(e.type, 2, big_) + PackInt(e.singles, 4, big_) + PackInt(e.multiples, 4, big_) +
               PackInt(e.count, 4, big_);
    return out;
}

// A field row is id, name, type, count and offset, plus pointerType and the alloc ids for
// pointers. A type from 1000 up embeds another record of this list, so sizes and offsets depend on
// each other: `formula` at 368 plus the 24 bytes of ScnFormula ends at 392, where `imgstate`
// starts. Rows need not follow offset order, since lookups go by id.
std::vector<RecordDef> ScanHeaderFileLayout()
{
    // Types: 1 signed byte .. 10 double, 15 string, 17 pointer.
    return {
        {1000, "SCN", 16, 1512, {
            {1, "filevers", 2, 6, 0}, {2, "creation_date", 2, 25, 6}, {3, "last_use_date", 2, 25, 31},
            {4, "user_id", 2, 20, 56}, {5, "prog_name", 2, 20, 76}, {6, "scanner", 2, 40, 96},
            {7, "old_description", 2, 80, 136}, {8, "old_comment", 2, 80, 216}, {31, "desc", 15, 1, 296},
            {9, "pH_orient", 3, 1, 300}, {10, "Mr_orient", 3, 1, 302}, {11, "nxpix", 4, 1, 304},
            {12, "nypix", 4, 1, 306}, {13, "data_fmt", 3, 1, 308}, {14, "bytes_per_pix", 3, 1, 310},
            {32, "m_endian", 4, 1, 1472}, {15, "max_OD", 9, 1, 312}, {16, "pix_at_max_OD", 4, 1, 316},
            {17, "img_size_x", 9, 1, 320}, {18, "img_size_y", 9, 1, 324}, {19, "min_pix", 4, 1, 328},
            {20, "max_pix", 4, 1, 330}, {21, "mean_pix", 4, 1, 332}, {22, "norm_pix", 4, 1, 1250},
            {23, "bkgd_pix", 4, 1, 1252}, {34, "data_ceiling", 4, 1, 334}, {35, "data_floor", 4, 1, 336},
            {29, "m_id32", 6, 1, 1476}, {43, "m_scnId", 7, 1, 1480}, {37, "history", 15, 1, 1240},
            {26, "color", 3, 1, 1244}, {27, "light_mode", 3, 1, 1246}, {28, "size_mode", 3, 1, 1248},
            {38, "faint_loc", 1003, 1, 1256}, {39, "small_loc", 1003, 1, 1264}, {40, "large_box", 1004, 1, 1272},
            {41, "bkgd_box", 1004, 1, 1288}, {42, "dtct_parm_name", 15, 1, 1304}, {24, "cal", 1001, 1, 340},
            {25, "formula", 1002, 1, 368}, {30, "imgstate", 1005, 1, 392}, {33, "qinf", 1006, 1, 456},
            {36, "params", 1010, 1, 1096}, {45, "m_prm_str_used", 3, 1, 1320},
            {46, "m_prm_str", 17, 1, 1324, 15, 45, 45}, {47, "m_dataArea", 1004, 1, 1328}}},
        {1001, "ScnCalibInfo", 0, 24, {
            {1, "calfmt", 3, 1, 0}, {2, "dettyp", 3, 1, 2}, {3, "isotop", 3, 1, 4}, {4, "gel_run_date", 6, 1, 8},
            {5, "cnts_loaded", 5, 1, 12}, {6, "xpo_start_date", 6, 1, 16}, {7, "xpo_length", 9, 1, 20}}},
        {1002, "ScnFormula", 0, 24, {
            {1, "type", 3, 1, 0}, {2, "units", 3, 1, 2}, {3, "c_pro", 10, 1, 8}, {4, "c_exp", 10, 1, 16}}},
        {1003, "ScnImgloc", 0, 8, {{1, "x", 5, 1, 0}, {2, "y", 5, 1, 4}}},
        {1004, "ScnImgbox", 0, 16, {{1, "first", 1003, 1, 0}, {2, "last", 1003, 1, 8}}},
        {1005, "ScnImgState", 0, 64, {
            {1, "in", 1004, 1, 8}, {2, "out", 1004, 1, 24}, {3, "mincon", 9, 1, 0}, {4, "maxcon", 9, 1, 4},
            {5, "state", 6, 1, 48}, {6, "gamma", 9, 1, 52}, {7, "aspect", 10, 1, 56}, {8, "low_frac", 9, 1, 40},
            {9, "high_frac", 9, 1, 44}}},
        {1006, "ScnQtyInfo", 16, 640, {
            {1, "qty_range", 9, 1, 0}, {2, "qty_units", 3, 1, 4}, {3, "blackIsZero", 3, 1, 6},
            {4, "scanner_maxpix", 4, 1, 8}, {5, "scanner_units", 3, 1, 10}, {6, "scanner_bias", 4, 1, 12},
            {7, "scanner_maxqty", 9, 1, 16}, {8, "calstep_count", 4, 1, 20}, {9, "calstep_raw", 4, 100, 22},
            {10, "calstep_qty", 9, 100, 224}, {11, "calstep_qty_offset", 9, 1, 624},
            {12, "gray_response_data", 17, 1, 628, 1011, 13}, {13, "gray_response_len", 6, 1, 632},
            {14, "gray_response_factor", 9, 1, 636}}},
        {1011, "GrayResponseData", 0, 2, {{1, "GR_Data", 4, 1, 0}}},
        {1007, "ScnCrdloc", 0, 8, {{1, "x", 9, 1, 0}, {2, "y", 9, 1, 4}}},
        {1008, "ScnCrdres", 0, 8, {{1, "x", 9, 1, 0}, {2, "y", 9, 1, 4}}},
        {1009, "ScnCrdbox", 0, 16, {{1, "first", 1007, 1, 0}, {2, "last", 1007, 1, 8}}},
        {1010, "ScnParams", 0, 144, {
            {1, "resolution", 1008, 1, 0}, {2, "scan_area", 1009, 1, 8}, {3, "exposure_time", 9, 1, 24},
            {4, "light_mode", 3, 1, 36}, {9, "filter_name1", 15, 1, 48}, {32, "app_name", 15, 1, 136},
            {33, "flat_field", 4, 1, 140}}},
    };
}

// Null when the type is absent. The pointer aims into the vector, so it does not survive adding or
// removing records.
RecordDef* FindRecordDef(std::vector<RecordDef>& records, uint16_t type)
{
    for (RecordDef& r : records)
        if (r.type == type)
            return &r;
    return nullptr;
}

FieldDef* FindFieldDef(RecordDef& record, uint16_t id)
{
    for (FieldDef& f : record.fields)
        if (f.id == id)
            return &f;
    return nullptr;
}

std::string FileDictionarySegment(const std::vector<RecordDef>& records, bool big)
{
    // Old addresses of the writing program, made up but distinct.
    uint32_t next = 0x10000;
    // Yields 0x10100, then 0x10200 and so on. Each address is stored in the row that points and
    // used again as the old address of the record pointed to; the two must match for the link to
    // resolve.
    auto address = [&next] { return next += 0x100; };
    SegmentWriter w(big);
    Packer dict(16, big);
    const uint32_t recordsAddress = address();
    const uint32_t dictName = address();
    dict.Int(0, 1000, 2).Int(4, 1000, 2).Int(6, records.size(), 2).Int(8, recordsAddress, 4).Int(12, dictName, 4);
    w.Add(102, address(), dict.Bytes(), 16);
    // Rows are gathered first because a single 101 record holds them together, while field runs
    // and names become separate records after it.
    std::string recordRows;
    std::vector<std::pair<uint32_t, std::string>> strings{{dictName, "Scan Header"}};
    std::vector<std::pair<uint32_t, std::string>> fieldRuns;
    for (const RecordDef& r : records) {
        Packer row(20, big);
        const uint32_t fieldsAddress = address();
        const uint32_t name = address();
        strings.push_back({name, r.name});
        row.Int(0, r.type, 2).Int(2, r.flags, 2).Int(4, 1000, 2).Int(6, r.fields.size(), 2);
        row.Int(8, fieldsAddress, 4).Int(12, r.size, 4).Int(16, name, 4);
        recordRows += row.Bytes();
        std::string fieldRows;
        for (const FieldDef& f : r.fields) {
            Packer fr(36, big);
            const uint32_t fname = address();
            strings.push_back({fname, f.name});
            fr.Int(0, f.type, 2).Int(2, f.id, 2).Int(4, f.count, 4).Int(8, static_cast<uint32_t>(f.offset), 4);
            fr.Int(12, fname, 4).Int(20, f.size, 4).Int(26, f.pointerType, 2);
            fr.Int(28, f.allocUsedId, 2).Int(30, f.allocAvailId, 2);
            fieldRows += fr.Bytes();
        }
        fieldRuns.push_back({fieldsAddress, fieldRows});
    }
    w.Add(101, recordsAddress, recordRows, 20);
    for (const auto& [addr, rows] : fieldRuns)
        w.Add(100, addr, rows, 36);
    for (const auto& [addr, text] : strings)
        w.Add(16, addr, text + std::string(1, '\0'), 1);
    return w.Bytes();
}

namespace {

// Writes a builtin field of the layout (when the layout has it).
void Put(Packer& p, RecordDef& rec, uint16_t id, uint64_t value)
{
    // A field the layout lacks is skipped, so a test can drop fields. The width follows the type
    // code: 3 takes two bytes, 6 four, 7 eight. Type 9 goes through int64_t to float so that
    // negative values keep their sign.
    if (const FieldDef* f = FindFieldDef(rec, id)) {
        const int width = f->type <= 2 ? 1 : f->type <= 4 ? 2 : f->type <= 6 || f->type == 9 || f->type >= 15 ? 4 : 8;
        if (f->type == 9)
            p.F32(f->offset, static_cast<float>(static_cast<int64_t>(value)));
        else
            p.Int(f->offset, value, width);
    }
}

void PutFloat(Packer& p, RecordDef& rec, uint16_t id, float value)
{
    if (const FieldDef* f = FindFieldDef(rec, id))
        p.F32(f->offset, value);
}

void PutText(Packer& p, RecordDef& rec, uint16_t id, const std::string& text)
{
    // Cut to count - 1 characters so a zero byte remains at the end: `filevers` has count 6 and
    // keeps at most 5.
    if (const FieldDef* f = FindFieldDef(rec, id))
        p.Text(f->offset, text.substr(0, f->count - 1));
}

}  // namespace

std::string ScanHeaderSegment(const ScanSpec& s)
{
    // A copy, since the Find functions need non-const records. Types 1000 and 1006 must be in the
    // layout, as the results are dereferenced at once; so must 1002 while field 25 exists.
    std::vector<RecordDef> layout = s.layout;
    RecordDef& scn = *FindRecordDef(layout, 1000);
    RecordDef& qinf = *FindRecordDef(layout, 1006);
    Packer p(scn.size, s.bigEndian);
    PutText(p, scn, 1, s.filevers);
    PutText(p, scn, 2, s.creationDate);
    PutText(p, scn, 3, s.creationDate);
    PutText(p, scn, 6, s.scanner);
    Put(p, scn, 11, static_cast<uint64_t>(s.nx));
    Put(p, scn, 12, static_cast<uint64_t>(s.ny));
    Put(p, scn, 13, 2);
    Put(p, scn, 14, static_cast<uint64_t>(s.bytesPerPixel));
    PutFloat(p, scn, 15, static_cast<float>(s.scannerMaxpix));
    Put(p, scn, 16, static_cast<uint64_t>(s.scannerMaxpix));
    PutFloat(p, scn, 17, s.imgSizeX);
    PutFloat(p, scn, 18, s.imgSizeY);
    if (s.writeEndianAndId) {
        Put(p, scn, 32, s.endian);
        Put(p, scn, 43, static_cast<uint64_t>(s.scnId));
    }
    // These tie the pointer fields to the records added below under the same addresses. Without
    // text or gray data the field stays zero and its record is left out.
    const uint32_t descAddress = 0x2000;
    const uint32_t grayAddress = 0x3000;
    if (!s.desc.empty())
        Put(p, scn, 31, descAddress);
    // Formula type -1: the scan has quantity information.
    if (const FieldDef* formula = FindFieldDef(scn, 25)) {
        RecordDef& fr = *FindRecordDef(layout, 1002);
        // The field's offset inside the nested record is added to that of the record itself, 368 +
        // 0 in the default layout. 0xFFFF is -1 in two bytes.
        p.Int(static_cast<std::size_t>(formula->offset + FindFieldDef(fr, 1)->offset), 0xFFFF, 2);
    }
    if (const FieldDef* q = FindFieldDef(scn, 33)) {
        // Built as a record of its own, with offsets from 0, then copied whole into the outer one:
        // by default 640 bytes at 456, ending at 1096 where `params` begins.
        Packer qp(qinf.size, s.bigEndian);
        PutFloat(qp, qinf, 1, s.qtyRange);
        Put(qp, qinf, 2, static_cast<uint64_t>(s.qtyUnits));
        Put(qp, qinf, 4, static_cast<uint64_t>(s.scannerMaxpix));
        Put(qp, qinf, 5, static_cast<uint64_t>(s.scannerUnits));
        PutFloat(qp, qinf, 7, s.scannerMaxqty);
        if (!s.grayResponse.empty()) {
            Put(qp, qinf, 12, grayAddress);
            PutFloat(qp, qinf, 14, s.grayFactor);
        }
        p.Text(static_cast<std::size_t>(q->offset), qp.Bytes());
    }
    SegmentWriter w(s.bigEndian);
    w.Add(1000, 0x1000, p.Bytes(), scn.size);
    if (!s.desc.empty())
        w.Add(16, descAddress, s.desc + std::string(1, '\0'), 1);
    if (!s.grayResponse.empty()) {
        std::string gray;
        for (uint16_t v : s.grayResponse)
            gray += PackInt(v, 2, s.bigEndian);
        w.Add(1011, grayAddress, gray, 2);
    }
    return w.Bytes();
}

std::string ScanPixels(const ScanSpec& s)
{
    std::string out;
    // Row 1, column 2 gives 18: one byte 0x12, followed by 0x00 with two-byte pixels. Single bytes
    // wrap to 0 at row 16.
    for (int r = 0; r < s.ny; ++r)
        for (int c = 0; c < s.nx; ++c)
            out += PackInt(static_cast<uint64_t>(r * 16 + c), s.bytesPerPixel > 1 ? 2 : 1, false);
    return out;
}

std::string ScanFileBytes(const ScanSpec& s, const std::string& description)
{
    ScanFileWriter w;
    const uint16_t order = s.bigEndian ? 2 : 1;
    w.Motorola(s.bigEndian).Description(description);
    w.AddBlock(128, 0, FileDictionarySegment(s.layout, s.bigEndian), order);
    w.AddBlock(129, 0, ScanHeaderSegment(s), order);
    // The pixels are marked 1 whatever the other blocks use, because ScanPixels ignores the spec's
    // byte order.
    w.AddBlock(130, 0, ScanPixels(s), 1);
    return w.Bytes();
}

}  // namespace testscan
