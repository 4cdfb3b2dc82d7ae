#pragma once

#include "scanfile/CMVPixelBuffer.h"
#include "scanfile/ScanHeader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMVSFile;
struct NamedBlock;

// What a scan needs of the source it was loaded from: shared use of the open
// scan file. The import facade implements it; CMVPathSource is the plain one.
class CMVScanFileSource {
public:
    virtual ~CMVScanFileSource() = default;
    // The open file (opened on first use); raises the container's exceptions.
    virtual CMVSFile* AcquireFile() = 0;
    virtual void ReleaseFile() = 0;
};

// Opens the path for reading on first acquire and closes it at the last
// release.
class CMVPathSource : public CMVScanFileSource {
public:
    explicit CMVPathSource(std::string path);
    ~CMVPathSource() override;
    CMVSFile* AcquireFile() override;
    void ReleaseFile() override;
    int UseCount() const { return uses_; }

private:
    std::string path_;
    std::unique_ptr<CMVSFile> file_;
    int uses_ = 0;
};

// CMVScan: one scanned image in memory. Its first part is the "SCN" record
// (read from block 129 through the "Scan Header" dictionary); the rest is the
// working state: pixels, quantity table, gray response, use counts and
// change flags. Image rows are kept as the file stores them: bottom-up (the
// file's first row is the buffer's last).
//
// Pixels are claimed and released (CMVPixelBuffer): mapped read-only from
// the scan file's block 130 when nothing needs to change them, else read into
// a named block "Scndata8" or "Scndata16" that is given up between uses.
class CMVScan {
public:
    // Bit of `status`: the 16-bit pixels were byte-swapped after reading.
    static constexpr uint32_t kStatusSwapped = 1;

    CMVScan(CMVScanFileSource* source, int nxpix, int nypix, int bytesPerPixel, float sizeX, float sizeY);
    ~CMVScan();
    CMVScan(const CMVScan&) = delete;
    CMVScan& operator=(const CMVScan&) = delete;

    // Frees strings, pixels, tables and the gray response.
    void Destroy();
    // m_scnId, made anew (sfu_random_id) when asked or when 0; with mark the
    // scan is marked changed.
    int64_t GetScanId(bool regenerate, bool mark);

    // nxpix x nypix x (1 or 2) bytes.
    std::size_t PixelBytes() const;
    // The pixels while claimed, in the type of "bytes_per_pix" (the other
    // one is null).
    uint8_t* Pixels8() const { return rec.bytes_per_pix > 1 ? nullptr : pixelBuffer.Data(); }
    uint16_t* Pixels16() const
    {
        return rec.bytes_per_pix > 1 ? reinterpret_cast<uint16_t*>(pixelBuffer.Data()) : nullptr;
    }

    // A new own buffer with the claim count 1; -1 when a buffer exists, the
    // pixels are mapped or the memory cannot be had.
    int AllocPixels();
    // AllocPixels (failure: CMVSFileException 10 "Memory full.") and reads
    // block 130 through the source; on failure nothing is held.
    void LoadPixels();
    // Reads the pixels when asked, then swaps the bytes of 16-bit pixels
    // when asked.
    void Prepare(bool read, bool swap);
    // Swaps every 16-bit pixel of the own buffer, clears "m_endian" and sets
    // kStatusSwapped.
    void SwapPixelBytes();
    // Maps block 130 read-only; false when it cannot be mapped (a block
    // shorter than the pixels, or 16-bit pixels at an odd offset).
    bool MapPixels();
    void UnmapPixels();
    // 0 with the pixels available, -1 without. An own buffer is used when
    // asked, when "data_fmt" is not 2, and for 16-bit pixels whose
    // "m_endian" is not 0 (they are swapped after reading).
    int ClaimPixels(bool needOwnBuffer);
    // One claim less; at the last the pixels are unmapped or given up. With
    // keep and changed the pixels are marked changed. -1 when none were
    // claimed.
    int ReleasePixels(bool keep, bool changed);
    void FreePixels();

    SCN rec{};

    int32_t mdScalingKind = 0;
    double mdScale = 1.0;
    float pixelWidth = 0, pixelHeight = 0, halfPixelWidth = 0, lastX = 0, halfPixelHeight = 0, lastY = 0;
    uint16_t* qtyTable = nullptr;
    uint32_t qtyTableLen = 0;
    double qtyPerUnit = 0.0;
    void* cachedTables[2] = {nullptr, nullptr};
    CMVPixelBuffer pixelBuffer;
    NamedBlock* grayResponseHandle = nullptr;
    NamedBlock* qtyTableHandle = nullptr;
    char blockName[32] = {};
    int grayResponseUses = 0;
    int qtyTableUses = 0;
    CMVScanFileSource* source = nullptr;
    bool pixelsChanged = false;
    bool attributesChanged = false;
    uint32_t status = 0;

    // Records read with the header (strings of sub-records and the like);
    // they live as long as the scan.
    std::vector<std::unique_ptr<uint8_t[]>> loadArena;
    // Gray responses allocated while reading, adopted or freed afterwards.
    std::vector<uint16_t*> pendingGray;
};

// Loading and recognition.
std::unique_ptr<CMVScan> scn_load(CMVScanFileSource* source);
void scn_read_header(CMVScan* scan, CMVSFile* file);
void scn_after_read(CMVScan* scan);
// Reads block 130 into the scan's own buffer, allocating it when there is
// none (code 10 when that fails). The block must hold all pixels (code 1).
void scn_read_pixels(CMVScan* scan, CMVSFile* file);
int64_t sfu_scan_file_id(const char* path);
bool sfu_is_scan_file(const char* path);

// Quantity table and gray response.
uint16_t* scn_claim_qty_table(CMVScan* scan);
void scn_release_qty_table(CMVScan* scan);
void scn_free_qty_table(CMVScan* scan);
uint16_t* scn_alloc_qty_table(CMVScan* scan);
uint16_t* scn_alloc_gray_response(CMVScan* scan, uint32_t length, bool adopt);
void scn_free_gray_response(CMVScan* scan);
uint16_t* scn_claim_gray_response(CMVScan* scan);
void scn_release_gray_response(CMVScan* scan);
bool scn_adopt_gray_response(CMVScan* scan);
void scn_free_cached_tables(CMVScan* scan);
void scn_free_param_strings(CMVScan* scan);
void scn_build_qty_table(CMVScan* scan);
void scn_build_formula_table(CMVScan* scan);
const char* scn_unit_name(int code, bool longName);

// Queries.
double scn_max_quantity(CMVScan* scan);
int scn_scanner_range(const CMVScan* scan);
int scn_qty_units(const CMVScan* scan);
bool scn_is_calibrated(const CMVScan* scan);
int scn_unit_number(int units);
bool scn_pixels_changed(const CMVScan* scan);
int scn_max_pix(CMVScan* scan);

// Setters: each returns the previous value, marks the attributes changed
// and frees the quantity table (scn_set_qty_units only when asked).
double scn_set_qty_range(CMVScan* scan, double value);
int scn_set_qty_units(CMVScan* scan, int value, bool freeTable);
int scn_set_black_is_zero(CMVScan* scan, int value);
int scn_set_scanner_range(CMVScan* scan, int value);
double scn_set_scanner_maxqty(CMVScan* scan, double value);
int scn_set_scanner_units(CMVScan* scan, int value);
int scn_set_scanner_bias(CMVScan* scan, int value);
int scn_set_gray_response(CMVScan* scan, const uint16_t* data, int length, float factor);
void scn_set_formula(CMVScan* scan, int type, int units, double coefficient, double exponent);
void scn_mark_changed(CMVScan* scan, bool flag);
void scn_mark_pixels_changed(CMVScan* scan, bool flag);

// Statistics and geometry.
int scn_compute_stats(CMVScan* scan);
int scn_compute_geometry(CMVScan* scan);
void scn_init_image_state(ScnImgState* state);
bool scn_check_image_state(ScnImgState* state);
