#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testscan {

// Packs values into bytes in one byte order, at given offsets of a record.
class Packer {
public:
    Packer(std::size_t size, bool bigEndian) : bytes_(size, '\0'), big_(bigEndian) {}
    Packer& Int(std::size_t offset, uint64_t value, int width);
    Packer& F32(std::size_t offset, float value);
    Packer& F64(std::size_t offset, double value);
    Packer& Text(std::size_t offset, const std::string& text);
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
    bool big_;
};

std::string PackInt(uint64_t value, int width, bool bigEndian);

// Writes a segment: D, K, the records with short or long preambles, an empty
// preamble, then the type directory. The directory is derived from the
// records (one record of one element a single, else a run) unless given.
class SegmentWriter {
public:
    explicit SegmentWriter(bool bigEndian) : big_(bigEndian) {}
    struct Record {
        uint16_t type;
        uint32_t oldAddress;
        std::string data;
        uint32_t recordSize;  // of one element in the file, to count elements
        bool longForm;
    };
    struct Entry {
        uint16_t type;
        uint32_t singles, multiples, count;
    };
    SegmentWriter& Add(uint16_t type, uint32_t oldAddress, std::string data, uint32_t recordSize,
                       bool longForm = false);
    SegmentWriter& EndPreamble(bool write) { endPreamble_ = write; return *this; }
    SegmentWriter& DirectoryOverride(std::vector<Entry> entries) { override_ = std::move(entries); hasOverride_ = true; return *this; }
    SegmentWriter& HeaderOverride(uint32_t d, uint32_t k) { d_ = d; k_ = k; hasHeader_ = true; return *this; }
    std::string Bytes() const;

private:
    bool big_;
    bool endPreamble_ = true;
    std::vector<Record> records_;
    std::vector<Entry> override_;
    bool hasOverride_ = false;
    uint32_t d_ = 0, k_ = 0;
    bool hasHeader_ = false;
};

// A record type of a file dictionary, laid out as the file stores it
// (4-byte slots for strings and pointers).
struct FieldDef {
    uint16_t id;
    std::string name;
    uint16_t type;
    uint32_t count;
    int32_t offset;
    uint16_t pointerType = 0;
    uint16_t allocUsedId = 0;
    uint16_t allocAvailId = 0;
    uint32_t size = 0;  // declared size (enumerations)
};
struct RecordDef {
    uint16_t type;
    std::string name;
    uint16_t flags;
    uint32_t size;
    std::vector<FieldDef> fields;
};

// The "Scan Header" records as a file lays them out: "SCN" is 1512 bytes.
std::vector<RecordDef> ScanHeaderFileLayout();
RecordDef* FindRecordDef(std::vector<RecordDef>& records, uint16_t type);
FieldDef* FindFieldDef(RecordDef& record, uint16_t id);

// Block 128: the dictionary as Dictionary, Record, Field and string records
// in the bootstrap layout.
std::string FileDictionarySegment(const std::vector<RecordDef>& records, bool bigEndian);

// What the scan header writer puts into block 129.
struct ScanSpec {
    bool bigEndian = false;
    int bytesPerPixel = 1;
    int nx = 4, ny = 3;
    std::string filevers = "3.2";
    std::string creationDate = "13-Dec-2026 19:30";
    std::string scanner = "Test Scanner";
    std::string desc = "a generated scan";
    float imgSizeX = 3.5f, imgSizeY = 2.5f;
    float qtyRange = 255;
    int qtyUnits = 5;
    int scannerUnits = 5;
    int scannerMaxpix = 255;
    float scannerMaxqty = 255;
    std::vector<uint16_t> grayResponse;  // empty: none
    float grayFactor = 1;
    bool writeEndianAndId = true;
    uint16_t endian = 0;
    int64_t scnId = 0x123456789LL;
    std::vector<RecordDef> layout = ScanHeaderFileLayout();
};
// Block 129 for the description, in its layout (fields the layout lacks are
// not written).
std::string ScanHeaderSegment(const ScanSpec& spec);
// The pixel rows: value(r, c) = (r * 16 + c) in the pixel size, native file
// order (little-endian).
std::string ScanPixels(const ScanSpec& spec);
// A whole scan file: container with blocks 128, 129 and 130.
std::string ScanFileBytes(const ScanSpec& spec, const std::string& description = "Marvello Scan File - ID 7");

}  // namespace testscan
