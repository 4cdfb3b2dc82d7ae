#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CMVScan;
class CMVScanFileSource;

// Error codes of CMVTIFFException raised by the TIFF-family reader.
struct CTIFFEnums {
    enum ETIFFErrors : int {
        kReadError = 2,
        kSeekError = 4,
        kTooShort = 5,
        kBadByteOrder = 6,
        kBadContent = 7,
        kUnsupported = 8,
        kNoMemory = 9,
        kNotReady = 10,
    };
};

// One entry of a TIFF tag table: tag, field type, count and the 4-byte value
// field as the file stores it. Values that fit into four bytes lie in the
// field; longer ones at the offset it holds. Multi-byte numbers are decoded
// in the file's byte order when asked for, never by casting.
struct TiffTagEntry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    std::array<uint8_t, 4> field{};
};

// CMVTiffReader: the scan-file library's own reader of TIFF files from gel
// scanners, one object per file read.
//
// It accepts uncompressed images of 8 or 16 bits with up to three samples per
// pixel, in strips, and knows the private conventions of the scanner vendors:
// Molecular Dynamics coding tags (also in the second directory), the Melanie
// tag table, OPTIMAS resolutions, Cyber scaling, Vistrel and Quorix-S cameras,
// resolution tags in the wrong unit, palettes (turned to grey with the
// weights 0.33, 0.45, 0.22) and gray response curves. It fills a scan record
// (CMVScan) with the pixels, bottom-up (the file's first row is the buffer's
// last), the physical size in millimetres, dates, texts and the intensity
// scaling.
//
// The facade calls the steps in the order they are declared below. Each
// refusal raises CMVTIFFException with a message made of newline-ended lines
// and a CTIFFEnums code. Every offset and count from the file is checked
// against the file's size before anything is read or allocated; all size
// arithmetic is 64-bit.
class CMVTiffReader {
public:
    CMVTiffReader();
    ~CMVTiffReader();
    CMVTiffReader(const CMVTiffReader&) = delete;
    CMVTiffReader& operator=(const CMVTiffReader&) = delete;

    // Keeps the display name (used in messages) and the path; opens the
    // stream. Code 2 when the file cannot be read, 5 below 8 bytes.
    void Open(const std::string& displayName, const std::string& path);
    // Byte order mark ("II" or "MM") and version 42. With strict, failures
    // raise codes 6 and 7; without, they return -1. 0 when the header is good.
    int ReadHeader(bool strict);
    // The first directory and, when the file has one, the second.
    void ReadTagTables();
    void ReadSoftware();
    void ReadDateTime();
    void ReadMakeModel();
    void ReadDimensions();
    void ReadPhotometric();
    void ReadSamplesPerPixel();
    void ReadBitsPerSample();
    // Compression, then the minimum and maximum sample values.
    void ReadCompression();
    void ReadResolution();
    void ReadMDTags();
    // 0 when a Melanie tag table was read, -1 otherwise.
    int ReadMelanieTags();
    void ReadStrips();
    // Reads every sample once for the smallest and largest value; an image
    // whose values are all equal, or all 0, is refused as blank.
    void ScanMinMax();
    void ReadGrayResponseUnit();
    void ReadGrayResponseCurve();

    // Scaling kinds.
    static constexpr int kScaleNone = 0;
    static constexpr int kScaleGrayResponse = 1;
    static constexpr int kScaleTable = 2;
    static constexpr int kScaleMD = 3;
    // Decides and returns the scaling kind.
    int ClassifyScaling();
    // Copy a text into a buffer of the given size (cut, terminated); false
    // when the file had none.
    bool GetSoftware(char* buffer, std::size_t size) const;
    bool GetDateTime(char* buffer, std::size_t size) const;
    bool GetDescription(char* buffer, std::size_t size) const;
    // The smallest power of two from 256 to 65536 not below the maximum
    // sample value, minus 1.
    int ScannerRange() const;

    // Palette images: the scaling table from the colour map, and the scan's
    // quantity attributes.
    void ApplyPalette(CMVScan* scan);
    // Pixel readers: into the scan's claimed own buffer, bottom-up.
    void ReadScaled(CMVScan* scan);
    void Read16(CMVScan* scan);
    void Read8(CMVScan* scan);
    // Molecular Dynamics coding: the scan's attributes, kind and scale.
    void ApplyMDScaling(CMVScan* scan);

    // A new scan of the file's pixels and attributes (the import's
    // construction step). Raises as the steps do.
    std::unique_ptr<CMVScan> BuildScan(CMVScanFileSource* source);
    void SetGrayResponseAttributes(CMVScan* scan);
    void SetPlainAttributes(CMVScan* scan);

    // What the steps found, for the facade and for tests.
    bool BigEndian() const { return swap_; }
    const std::vector<TiffTagEntry>& MainTags() const { return mainTags_; }
    const std::vector<TiffTagEntry>& SecondTags() const { return secondTags_; }
    uint32_t Width() const { return width_; }
    uint32_t Rows() const { return rows_; }
    float PhysicalWidth() const { return physicalWidth_; }
    float PhysicalHeight() const { return physicalHeight_; }
    int SizeMode() const { return sizeMode_; }
    int SamplesPerPixel() const { return samples_; }
    int PixelBits() const { return pixelBits_; }
    int SampleBits() const { return sampleBits_; }
    uint32_t DataRange() const { return dataRange_; }
    uint32_t MinSampleValue() const { return minSample_; }
    uint32_t MaxSampleValue() const { return maxSample_; }
    uint32_t SmallestPixel() const { return smallestPixel_; }
    uint32_t LargestPixel() const { return largestPixel_; }
    bool IsOptimas() const { return optimas_; }
    bool IsMaker() const { return maker_; }
    bool IsPalette() const { return palette_; }
    bool IsRgb() const { return rgb_; }
    bool IsInverted() const { return invert_; }
    bool BlackIsZero() const { return blackIsZero_; }
    bool IsMolecularDynamics() const { return md_; }
    int MDFileTag() const { return mdFileTag_; }
    double MDScale() const { return mdScale_; }
    const std::string& MDUnits() const { return mdUnits_; }
    bool IsMelanie() const { return melanie_; }
    const std::vector<TiffTagEntry>& MelanieTags() const { return melanieTags_; }
    int ScalingKind() const { return scalingKind_; }
    const std::vector<uint16_t>& GrayResponseCurve() const { return grayCurve_; }
    double GrayResponseFactor() const { return grayFactor_; }
    const std::array<uint8_t, 256>& ScalingTable() const { return scalingTable_; }
    const std::vector<uint32_t>& StripOffsets() const { return stripOffsets_; }
    uint32_t RowsPerStrip() const { return rowsPerStrip_; }

private:
    [[noreturn]] void Fail(const std::string& text, int code) const;
    // Reads count bytes at a file offset; code 4 when the seek fails and 2
    // when the bytes are not all there.
    void ReadAt(uint64_t offset, uint8_t* destination, std::size_t count) const;
    uint16_t U16(const uint8_t* p) const;
    uint32_t U32(const uint8_t* p) const;
    // One directory at an offset, sorted by tag.
    std::vector<TiffTagEntry> ReadDirectory(uint64_t offset, const std::string& badTable,
                                            const std::string& shortRead, uint32_t* next);
    const TiffTagEntry* Find(uint16_t tag) const;
    const TiffTagEntry* FindEither(uint16_t tag) const;
    // The bytes of an entry's values (from the field or the offset), at most
    // limit bytes; texts that run past the end of the file are cut there.
    std::vector<uint8_t> ValueBytes(const TiffTagEntry& e, std::size_t limit, bool cutAtEnd) const;
    // Integer value i of a BYTE, SHORT or LONG entry (no value: nullopt).
    bool IntValue(const TiffTagEntry& e, uint32_t index, uint32_t* value) const;
    bool IntTag(uint16_t tag, uint32_t* value) const;
    // A RATIONAL's numerator and denominator.
    bool Rational(const TiffTagEntry& e, uint32_t* numerator, uint32_t* denominator) const;
    std::string TextValue(const TiffTagEntry& e, std::size_t readLimit, std::size_t keep) const;
    // Reads file row `row` (0 = first) into the row buffer; 16-bit samples
    // are decoded into rowValues_ as well.
    void ReadRow(uint32_t row);
    void CheckReady() const;

    std::string name_;
    std::string path_;
    std::FILE* stream_ = nullptr;
    uint64_t fileSize_ = 0;
    bool swap_ = false;
    std::vector<TiffTagEntry> mainTags_;
    std::vector<TiffTagEntry> secondTags_;

    std::string software_, dateTime_, description_;
    bool hasSoftware_ = false, hasDateTime_ = false, hasDescription_ = false;

    uint32_t width_ = 0;
    uint32_t rows_ = 0;
    uint64_t pixelCount_ = 0;
    float physicalWidth_ = 0;
    float physicalHeight_ = 0;
    int sizeMode_ = 1;
    bool optimas_ = false, maker_ = false, palette_ = false, rgb_ = false, invert_ = false;
    bool blackIsZero_ = false;
    int samples_ = 1;
    int firstBits_ = 0;
    int pixelBits_ = 0;
    int sampleBits_ = 0;
    uint32_t dataRange_ = 0;
    uint32_t minSample_ = 0;
    uint32_t maxSample_ = 0;
    std::vector<uint32_t> stripOffsets_;
    uint32_t rowsPerStrip_ = 0;
    std::vector<uint8_t> rowBuffer_;
    std::vector<uint16_t> rowValues_;
    // Where the stream stands, so that reading on needs no seek.
    mutable uint64_t streamPos_ = UINT64_MAX;
    std::vector<uint16_t> grayCurve_;
    double grayFactor_ = 0.01;
    std::array<uint8_t, 256> scalingTable_{};
    bool hasScalingTable_ = false;
    int scalingKind_ = kScaleNone;
    bool md_ = false;
    int mdFileTag_ = -1;
    uint32_t mdNumerator_ = 0, mdDenominator_ = 0;
    double mdScale_ = 0;
    std::string mdUnits_;
    bool melanie_ = false;
    std::vector<TiffTagEntry> melanieTags_;
    uint32_t smallestPixel_ = 65535;
    uint32_t largestPixel_ = 0;
};
