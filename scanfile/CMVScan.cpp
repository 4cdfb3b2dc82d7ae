/*
 * Builds scan records, loads them from container files and keeps the values derived from them:
 * calibration tables, pixel statistics and geometry. scn_load borrows the file from its source,
 * scn_read_header fills the record through ScanAllocator and takes ownership of its strings, and
 * scn_after_read then brings older records into the current form. The gray response and the
 * quantity table are counted by claim and release pairs, and large ones are kept by handle while
 * nobody uses them. Setters that affect the quantity table free it, and the next claim builds it
 * anew.
 */
#include "scanfile/CMVScan.h"

#include "scanfile/CMVException.h"
#include "scanfile/CMVSFile.h"
#include "scanfile/SfErrors.h"
#include "scanfile/SfuMemory.h"
#include "scanfile/SfuPath.h"
#include "scanfile/SfuText.h"
#include "scanfile/SfuTime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Copies text into a fixed record field, cut and terminated.
template <std::size_t N>
void SetField(char (&field)[N], const char* text)
{
    // N comes from the array type, so the limit follows the field's declared size.
    sfu_copy_ellipsis(field, text, N, false);
}

// A fixed record field as text: it need not be terminated in the file.
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

void StampLastUse(CMVScan* scan)
{
    sfu_copy_ellipsis(scan->rec.last_use_date, sfu_format_now(513), 25, false);
}

// The scan allocator: the header goes into the scan itself, gray responses
// into arrays of their own, everything else into the scan's load arena.
void* ScanAllocator(std::size_t bytes, uint16_t type, const SFSegmentStats&, void* context)
{
    // The context is the scan that scn_read_header passed to ReadSegment.
    auto* scan = static_cast<CMVScan*>(context);
    if (!scan)
        return nullptr;
    // A header record larger than SCN is refused, as it would write past the end of rec.
    if (type == kScnRecordType)
        return bytes <= sizeof(SCN) ? &scan->rec : nullptr;
    if (type == kScnGrayResponseType) {
        // Rounds up to whole 16-bit values: 5 bytes give 3. The array is not adopted yet but noted
        // in pendingGray, so it can be freed if the read fails or no record points to it.
        uint16_t* gray = scn_alloc_gray_response(scan, static_cast<uint32_t>((bytes + 1) / 2), false);
        if (gray)
            scan->pendingGray.push_back(gray);
        return gray;
    }
    // An empty request still gets one byte, so its pointer is a real one.
    scan->loadArena.push_back(std::make_unique<uint8_t[]>(bytes ? bytes : 1));
    return scan->loadArena.back().get();
}

void FreeGrayArray(uint16_t* data)
{
    // The array may be a named block or come from calloc, depending on its length. A nonzero
    // result from sfu_named_free is taken to mean that it was not a named block.
    if (data && sfu_named_free(data) != 0)
        std::free(data);
}

// Gives a string that points into the load arena a malloc'd copy of its own,
// so that setters and Destroy can free it.
void OwnString(char*& slot)
{
    char* text = slot;
    // Cleared first, so that sfu_set_string does not find the arena pointer as the slot's old
    // string.
    slot = nullptr;
    if (text)
        sfu_set_string(&slot, text, "scan");
}

}  // namespace

CMVPathSource::CMVPathSource(std::string path) : path_(std::move(path)) {}

CMVPathSource::~CMVPathSource() = default;

// The first user opens the file and later ones share it. The count rises only after success, so a
// failed call needs no release; every successful call needs one.
CMVSFile* CMVPathSource::AcquireFile()
{
    if (uses_ == 0)
        file_ = sf_open(path_.c_str(), CMVSFile::kModeRead, false);
    if (!file_)
        throw CMVSFileException(kSfFileNotFound);
    ++uses_;
    return file_.get();
}

void CMVPathSource::ReleaseFile()
{
    // Surplus calls are ignored. The last release closes the file, and the next AcquireFile opens
    // it again.
    if (uses_ > 0 && --uses_ == 0) {
        file_->Close();
        file_.reset();
    }
}

CMVScan::CMVScan(CMVScanFileSource* src, int nxpix, int nypix, int bytesPerPixel, float sizeX, float sizeY)
    : source(src)
{
    SetField(rec.filevers, "3.2");
    SetField(rec.creation_date, sfu_format_now(513));
    // Copied from the creation date rather than formatted again, so both dates agree in a new
    // scan.
    SetField(rec.last_use_date, rec.creation_date);
    SetField(rec.user_id, sfu_default_user());
    SetField(rec.scanner, "Unknown");
    rec.nxpix = static_cast<uint16_t>(nxpix);
    rec.nypix = static_cast<uint16_t>(nypix);
    rec.bytes_per_pix = static_cast<int16_t>(bytesPerPixel);
    rec.img_size_x = sizeX;
    rec.img_size_y = sizeY;
    rec.data_fmt = 2;
    rec.size_mode = 1;
    // The largest pixel value of the format serves as both the pixel limit and the quantity limit,
    // so a new scan starts with a factor c_pro of 1.
    const uint16_t top = bytesPerPixel == 1 ? 255 : 65535;
    rec.max_OD = top;
    rec.pix_at_max_OD = top;
    rec.qinf.qty_range = rec.max_OD;
    rec.qinf.scanner_maxqty = rec.max_OD;
    rec.qinf.scanner_maxpix = rec.pix_at_max_OD;
    rec.qinf.qty_units = 5;
    rec.qinf.scanner_units = 5;
    // -1 stands for "no formula" throughout; the quantity information in qinf applies then.
    rec.formula.type = -1;
    rec.formula.c_pro = rec.max_OD / rec.pix_at_max_OD;
    rec.formula.c_exp = 0;
    scn_init_image_state(&rec.imgstate);
    rec.m_scnId = static_cast<int64_t>(sfu_random_id());
    // The object's address keeps the block names of scans that exist at the same time apart.
    std::snprintf(blockName, sizeof blockName, "scn0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
    // scn_load passes zero sizes; its geometry is computed in scn_after_read, once the header has
    // supplied the real ones.
    if (nxpix && nypix)
        scn_compute_geometry(this);
}

CMVScan::~CMVScan()
{
    Destroy();
}

// Strings and tables go first, the arena last. Everything freed singly here must have an
// allocation of its own, which is why scn_read_header copies the strings out of the arena.
void CMVScan::Destroy()
{
    rec.desc = static_cast<char*>(sfu_xfree(rec.desc, "scan"));
    rec.history = static_cast<char*>(sfu_xfree(rec.history, "scan"));
    rec.dtct_parm_name = static_cast<char*>(sfu_xfree(rec.dtct_parm_name, "scan"));
    scn_free_param_strings(this);
    FreePixels();
    scn_free_qty_table(this);
    scn_free_cached_tables(this);
    scn_free_gray_response(this);
    // Holds arrays only after a read that failed; a successful one empties the list. The failed
    // read also cleared gray_response_data, so no array is freed twice.
    for (uint16_t* g : pendingGray)
        FreeGrayArray(g);
    pendingGray.clear();
    loadArena.clear();
}

// An id of 0 means that none was assigned, so a new one is drawn even without regenerate. With
// mark false the scan does not count as changed by that.
int64_t CMVScan::GetScanId(bool regenerate, bool mark)
{
    if (regenerate || rec.m_scnId == 0) {
        rec.m_scnId = static_cast<int64_t>(sfu_random_id());
        if (mark)
            scn_mark_changed(this, true);
    }
    return rec.m_scnId;
}

std::unique_ptr<CMVScan> scn_load(CMVScanFileSource* source)
{
    auto scan = std::make_unique<CMVScan>(source, 0, 0, 1, 0.0f, 0.0f);
    // Outside the try block, because a failed acquire leaves nothing to release.
    CMVSFile* file = source ? source->AcquireFile() : nullptr;
    try {
        scn_read_header(scan.get(), file);
        scn_after_read(scan.get());
    } catch (...) {
        if (source)
            source->ReleaseFile();
        throw;
    }
    // No null test is needed: without a source, file is null and scn_read_header has already
    // thrown.
    source->ReleaseFile();
    return scan;
}

void scn_read_header(CMVScan* scan, CMVSFile* file)
{
    if (!file || !scan)
        throw CMVException(kSfLibraryTag);
    // Must come before ReadSegment, which matches the segment against the file's own dictionary
    // when one is loaded.
    file->LoadDictionary(kSfBlockDictionary, 0);
    // The constructor has drawn a random id. Both fields are set to values that show, after the
    // read, whether the file supplied them.
    scan->rec.m_scnId = 0;
    scan->rec.m_endian = 0xFFFF;
    SFRoot root;
    try {
        file->ReadSegment(kSfBlockScanHeader, 0, scn_header_dictionary(), &root, ScanAllocator, scan);
    } catch (...) {
        // Pointers read so far may point into records that were never
        // fixed up: the scan must not free them.
        scan->rec.desc = scan->rec.history = scan->rec.dtct_parm_name = nullptr;
        // With pointer and count cleared, scn_free_param_strings finds nothing to free in Destroy.
        scan->rec.m_prm_str = nullptr;
        scan->rec.m_prm_str_used = 0;
        scan->rec.qinf.gray_response_data = nullptr;
        scan->rec.qinf.gray_response_len = 0;
        throw;
    }
    // A file that has neither gets native order and, from scn_after_read, a
    // new identity made of the load time and random bits.
    if (scan->rec.m_endian == 0xFFFF && scan->rec.m_scnId == 0)
        scan->rec.m_endian = 0;
    // The strings the scan owns get copies of their own; sub-record strings
    // stay in the load arena.
    OwnString(scan->rec.desc);
    OwnString(scan->rec.history);
    OwnString(scan->rec.dtct_parm_name);
    char** params = scan->rec.m_prm_str;
    // A negative count from the file is treated as none.
    const int used = std::max<int>(0, scan->rec.m_prm_str_used);
    // The pointer array lies in the arena as well, so it is detached here and replaced by one that
    // scn_free_param_strings can free.
    scan->rec.m_prm_str = nullptr;
    scan->rec.m_prm_str_used = 0;
    if (params && used > 0) {
        scan->rec.m_prm_str = static_cast<char**>(sfu_xcalloc(static_cast<std::size_t>(used), sizeof(char*), "scan"));
        scan->rec.m_prm_str_used = static_cast<int16_t>(used);
        // Slots not reached yet are null from sfu_xcalloc, so an exception part way leaves only
        // owned strings or nulls behind.
        for (int i = 0; i < used; ++i) {
            scan->rec.m_prm_str[i] = params[i];
            OwnString(scan->rec.m_prm_str[i]);
        }
    }
    // Gray responses that no pointer took are freed now.
    for (uint16_t* g : scan->pendingGray)
        if (g != scan->rec.qinf.gray_response_data)
            FreeGrayArray(g);
    // Any array that is left now belongs to the record, so the list must not free it again.
    scan->pendingGray.clear();
    if (scan->rec.qinf.gray_response_data == nullptr)
        scan->rec.qinf.gray_response_len = 0;
}

void scn_after_read(CMVScan* scan)
{
    SCN& r = scan->rec;
    ScnQtyInfo& q = r.qinf;
    const std::string version = FieldText(r.filevers);
    // A blank or unreadable version gives 0 and counts as old. Old records get their quantity
    // fields from max_OD and pix_at_max_OD, with units and bias set to 0.
    if (std::atof(version.c_str()) < 3.1) {
        q.qty_range = q.scanner_maxqty = r.max_OD;
        q.qty_units = 0;
        q.blackIsZero = 0;
        q.scanner_units = 0;
        q.scanner_bias = 0;
        q.scanner_maxpix = r.pix_at_max_OD;
    } else if (r.formula.type != -1) {
        q.qty_units = r.formula.units;
        q.scanner_maxpix = r.pix_at_max_OD;
        q.scanner_maxqty = r.max_OD;
    }
    scn_check_image_state(&r.imgstate);
    // For these two units a range above 5 is replaced by 3; a range of exactly 5 is kept.
    if ((q.qty_units == 6 || q.qty_units == 7) && q.qty_range > 5) {
        q.qty_range = 3;
        q.scanner_maxqty = 3;
    }
    scn_adopt_gray_response(scan);
    scn_compute_geometry(scan);
    // Records without a description of their own get one from the two older fields: "Gel A" and
    // "run 2" become two lines, and a single filled field is used alone. The result is cut to 1023
    // characters.
    if (!r.desc || !r.desc[0]) {
        const std::string description = FieldText(r.old_description);
        const std::string comment = FieldText(r.old_comment);
        const bool hasDescription = !sfu_is_blank(description.c_str());
        const bool hasComment = !sfu_is_blank(comment.c_str());
        std::string text = hasDescription && hasComment ? description + "\n" + comment
                           : hasDescription            ? description
                           : hasComment                ? comment
                                                       : std::string();
        if (text.size() > 1023)
            text.resize(1023);
        if (!text.empty())
            sfu_set_string(&r.desc, text.c_str(), "scan");
    }
    // The 32-bit id steps in when the file has no 64-bit one. Otherwise a random id is drawn,
    // without marking the freshly loaded scan as changed.
    if (r.m_scnId == 0) {
        if ((static_cast<uint64_t>(r.m_scnId) >> 32) == 0 && r.m_id32 != 0)
            r.m_scnId = r.m_id32;
        else
            scan->GetScanId(true, false);
    }
}

// The callback turns AllocPixels' result into a bool, with 0 counting as success.
void scn_read_pixels(CMVScan* scan, CMVSFile* file)
{
    if (!scan)
        throw CMVException(kSfLibraryTag);
    // 16-bit values are taken as stored; ClaimPixels swaps them when
    // "m_endian" says so.
    scan->pixelBuffer.ReadBlock(file, scan->PixelBytes(), [scan] { return scan->AllocPixels() == 0; });
}

// Looks for a known tag in the header description and reads the decimal number behind it; strtoll
// skips leading blanks and stops at the first character that is no digit. A CMVException, such as
// the one for a null path, gives 0, the same as no id.
int64_t sfu_scan_file_id(const char* path)
{
    try {
        char text[81];
        sf_read_description(text, sizeof text, path);
        for (const char* tag : {"Marvello Scan File - ID", "KVT Scan File - ID"}) {
            if (const char* at = std::strstr(text, tag)) {
                const long long id = std::strtoll(at + std::strlen(tag), nullptr, 10);
                if (id != 0)
                    return id;
            }
        }
    } catch (const CMVException&) {
    }
    return 0;
}

bool sfu_is_scan_file(const char* path)
{
    // Ids 0 and 1 and negative numbers do not count as scan files.
    return sfu_scan_file_id(path) >= 2;
}

uint16_t* scn_alloc_gray_response(CMVScan* scan, uint32_t length, bool adopt)
{
    if (!scan)
        return nullptr;
    uint16_t* data = nullptr;
    NamedBlock* handle = nullptr;
    // From 1024 values on the array is a named block with a handle, below that plain calloc memory
    // without one. scn_adopt_gray_response uses the same limit, so the two must change together.
    if (length > 1023) {
        data = static_cast<uint16_t*>(sfu_named_alloc(scan->blockName, "GrayResponse", std::size_t{length} * 2));
        if (data) {
            std::memset(data, 0, std::size_t{length} * 2);
            handle = sfu_named_lookup(data);
        }
    } else {
        data = static_cast<uint16_t*>(std::calloc(length ? length : 1, 2));
    }
    // An adopted array starts with one use held by the caller, who has to give it back with
    // scn_release_gray_response.
    if (data && adopt) {
        scan->rec.qinf.gray_response_data = data;
        scan->rec.qinf.gray_response_len = length;
        scan->grayResponseHandle = handle;
        scan->grayResponseUses = 1;
    }
    return data;
}

void scn_free_gray_response(CMVScan* scan)
{
    if (!scan)
        return;
    // Freed by handle where there is one, since the data pointer is null while the block is not in
    // use.
    if (scan->grayResponseHandle)
        sfu_named_free_handle(scan->grayResponseHandle);
    else
        FreeGrayArray(scan->rec.qinf.gray_response_data);
    scan->rec.qinf.gray_response_data = nullptr;
    scan->rec.qinf.gray_response_len = 0;
    scan->grayResponseHandle = nullptr;
    scan->grayResponseUses = 0;
}

uint16_t* scn_claim_gray_response(CMVScan* scan)
{
    if (!scan)
        return nullptr;
    // The data was put aside after its last use; the handle brings it back, possibly at another
    // address, so do not keep old pointers.
    if (!scan->rec.qinf.gray_response_data && scan->grayResponseHandle)
        scan->rec.qinf.gray_response_data = static_cast<uint16_t*>(sfu_named_claim(scan->grayResponseHandle));
    // Only a claim that returns data counts as a use, so a null result needs no release.
    if (scan->rec.qinf.gray_response_data)
        ++scan->grayResponseUses;
    return scan->rec.qinf.gray_response_data;
}

void scn_release_gray_response(CMVScan* scan)
{
    if (!scan || scan->grayResponseUses <= 0)
        return;
    // A small array has no handle; its pointer is the only reference and has to stay.
    if (--scan->grayResponseUses == 0 && scan->grayResponseHandle)
        scan->rec.qinf.gray_response_data = nullptr;
}

bool scn_adopt_gray_response(CMVScan* scan)
{
    ScnQtyInfo& q = scan->rec.qinf;
    if (!q.gray_response_data || q.gray_response_len == 0)
        return false;
    // Loading holds no use of the response, so a large one is put aside by handle until somebody
    // claims it. If no handle comes back, the pointer is kept.
    if (q.gray_response_len >= 1024) {
        scan->grayResponseHandle = sfu_named_release(q.gray_response_data);
        if (scan->grayResponseHandle)
            q.gray_response_data = nullptr;
    }
    scan->grayResponseUses = 0;
    return true;
}

uint16_t* scn_alloc_qty_table(CMVScan* scan)
{
    const uint32_t range = scan->rec.qinf.scanner_maxpix;
    if (range == 0)
        return nullptr;
    if (scan->rec.bytes_per_pix > 1) {
        // Pixel values 0 to range are all valid indices, hence the extra entry: a range of 65535
        // needs 65536 entries.
        const std::size_t entries = std::size_t{range} + 1;
        scan->qtyTable = static_cast<uint16_t*>(sfu_named_alloc(scan->blockName, "QtyTable", entries * 2));
        scan->qtyTableLen = scan->qtyTable ? static_cast<uint32_t>(entries) : 0;
        if (scan->qtyTable) {
            std::memset(scan->qtyTable, 0, entries * 2);
            scan->qtyTableHandle = sfu_named_lookup(scan->qtyTable);
        }
    } else {
        // Always 256 entries, whatever the range, so every 8-bit pixel value is a valid index.
        scan->qtyTable = static_cast<uint16_t*>(sfu_xcalloc(256, 2, "qty"));
        scan->qtyTableLen = 256;
    }
    scan->qtyTableUses = 1;
    return scan->qtyTable;
}

// Pays no attention to the use count: table pointers claimed earlier are invalid afterwards. Most
// setters get here through Touch, so do not hold a table across them.
void scn_free_qty_table(CMVScan* scan)
{
    if (!scan)
        return;
    if (scan->qtyTableHandle)
        sfu_named_free_handle(scan->qtyTableHandle);
    else
        std::free(scan->qtyTable);
    scan->qtyTable = nullptr;
    scan->qtyTableLen = 0;
    scan->qtyTableHandle = nullptr;
    scan->qtyTableUses = 0;
}

uint16_t* scn_claim_qty_table(CMVScan* scan)
{
    if (!scan)
        return nullptr;
    // Three cases follow: the table is in place, it is held only by handle, or it has to be built.
    // Each non-null result needs one scn_release_qty_table.
    if (scan->qtyTable) {
        ++scan->qtyTableUses;
        return scan->qtyTable;
    }
    if (scan->qtyTableHandle) {
        scan->qtyTable = static_cast<uint16_t*>(sfu_named_claim(scan->qtyTableHandle));
        if (scan->qtyTable)
            ++scan->qtyTableUses;
        return scan->qtyTable;
    }
    if (!scn_alloc_qty_table(scan))
        return nullptr;
    // Without a formula the table comes from the quantity information. Formula tables are built
    // for 8-bit data only; 16-bit data logs a message and keeps the zeros from allocation.
    if (scan->rec.formula.type == -1)
        scn_build_qty_table(scan);
    else if (scan->rec.bytes_per_pix > 1)
        sfu_debug_printf("%s(): scaling not supported on 16-bit data.\n", kSfLibraryTag);
    else
        scn_build_formula_table(scan);
    scan->qtyTableUses = 1;
    return scan->qtyTable;
}

void scn_release_qty_table(CMVScan* scan)
{
    if (!scan || scan->qtyTableUses <= 0)
        return;
    // Only a named block is put aside at the last release. The small 8-bit table stays in place,
    // ready for the next claim.
    if (--scan->qtyTableUses == 0 && scan->qtyTableHandle) {
        sfu_named_release(scan->qtyTable);
        scan->qtyTable = nullptr;
    }
}

void scn_free_cached_tables(CMVScan* scan)
{
    for (void*& t : scan->cachedTables) {
        if (t)
            sfu_named_free(t);
        t = nullptr;
    }
}

void scn_free_param_strings(CMVScan* scan)
{
    if (scan->rec.m_prm_str)
        for (int i = 0; i < scan->rec.m_prm_str_used; ++i)
            std::free(scan->rec.m_prm_str[i]);
    std::free(scan->rec.m_prm_str);
    scan->rec.m_prm_str = nullptr;
    scan->rec.m_prm_str_used = 0;
}

double scn_max_quantity(CMVScan* scan)
{
    const ScnQtyInfo& q = scan->rec.qinf;
    // Takes the first nonzero of three stored limits. Only when all are 0 is the table claimed,
    // and if need be built, to use its last entry times qtyPerUnit.
    if (q.qty_range != 0)
        return q.qty_range;
    if (q.scanner_maxqty != 0)
        return q.scanner_maxqty;
    if (scan->rec.max_OD != 0)
        return scan->rec.max_OD;
    const uint16_t* table = scn_claim_qty_table(scan);
    const double v = table && scan->qtyTableLen ? table[scan->qtyTableLen - 1] * scan->qtyPerUnit : 0.0;
    scn_release_qty_table(scan);
    return v;
}

int scn_scanner_range(const CMVScan* scan)
{
    // A scanner range of 0 counts as not set and falls back to pix_at_max_OD.
    return scan->rec.qinf.scanner_maxpix ? scan->rec.qinf.scanner_maxpix : scan->rec.pix_at_max_OD;
}

int scn_qty_units(const CMVScan* scan)
{
    if (!scan)
        return -1;
    return scan->rec.formula.type == -1 ? scan->rec.qinf.qty_units : scan->rec.formula.units;
}

bool scn_is_calibrated(const CMVScan* scan)
{
    if (!scan)
        return false;
    // Without a formula, a scan is calibrated when its units differ from the scanner's. A new scan
    // has 5 for both and is therefore not calibrated.
    if (scan->rec.formula.type == -1)
        return scan->rec.qinf.qty_units != scan->rec.qinf.scanner_units;
    return scan->rec.formula.units == 0 || scan->rec.formula.units == 4;
}

int scn_unit_number(int units)
{
    // Shifts 0 to 8 to 1 to 9; anything outside that range becomes 1, so 8 gives 9 and 9 gives 1.
    return units >= 0 && units <= 8 ? units + 1 : 1;
}

bool scn_pixels_changed(const CMVScan* scan)
{
    return scan && scan->pixelsChanged;
}

int scn_max_pix(CMVScan* scan)
{
    // Both values at 0 mean that no statistics exist yet. An entirely blank image looks the same
    // and is computed again on each call.
    if (scan->rec.min_pix == 0 && scan->rec.max_pix == 0)
        scn_compute_stats(scan);
    return scan->rec.max_pix;
}

namespace {

// The common steps of every setter.
void Touch(CMVScan* scan, bool freeTable)
{
    // The table depends on the calibration values, so it is dropped and the next claim rebuilds it
    // from the new ones.
    if (freeTable)
        scn_free_qty_table(scan);
    scan->attributesChanged = true;
    StampLastUse(scan);
}

}  // namespace

double scn_set_qty_range(CMVScan* scan, double value)
{
    if (!scan)
        return 0;
    // Read before Touch, as the old maximum may have to come from the table that Touch frees.
    const double old = scn_max_quantity(scan);
    Touch(scan, true);
    scan->rec.qinf.qty_range = static_cast<float>(value);
    scan->rec.qinf.scanner_maxqty = static_cast<float>(value);
    return old;
}

// Sets the units in both places, so scn_qty_units gives the same answer with or without a formula.
// A caller passes freeTable false to keep the current table.
int scn_set_qty_units(CMVScan* scan, int value, bool freeTable)
{
    if (!scan)
        return 0;
    const int old = scan->rec.qinf.qty_units;
    Touch(scan, freeTable);
    scan->rec.qinf.qty_units = static_cast<int16_t>(value);
    scan->rec.formula.units = static_cast<int16_t>(value);
    return old;
}

int scn_set_black_is_zero(CMVScan* scan, int value)
{
    if (!scan)
        return 0;
    const int old = scan->rec.qinf.blackIsZero;
    Touch(scan, true);
    scan->rec.qinf.blackIsZero = static_cast<int16_t>(value);
    return old;
}

// The range also sets the size of a 16-bit quantity table, so the old table cannot be kept. The
// value is stored in 16 bits and has to lie between 0 and 65535.
int scn_set_scanner_range(CMVScan* scan, int value)
{
    if (!scan)
        return 0;
    const int old = scan->rec.qinf.scanner_maxpix;
    Touch(scan, true);
    scan->rec.qinf.scanner_maxpix = static_cast<uint16_t>(value);
    scan->rec.pix_at_max_OD = static_cast<uint16_t>(value);
    return old;
}

// Keeps the three quantity limits equal, max_OD included, which scn_set_qty_range leaves alone.
double scn_set_scanner_maxqty(CMVScan* scan, double value)
{
    if (!scan)
        return 0;
    const double old = scan->rec.qinf.scanner_maxqty;
    Touch(scan, true);
    scan->rec.qinf.scanner_maxqty = static_cast<float>(value);
    scan->rec.qinf.qty_range = static_cast<float>(value);
    scan->rec.max_OD = static_cast<float>(value);
    return old;
}

int scn_set_scanner_units(CMVScan* scan, int value)
{
    if (!scan)
        return 0;
    const int old = scan->rec.qinf.scanner_units;
    Touch(scan, true);
    scan->rec.qinf.scanner_units = static_cast<int16_t>(value);
    return old;
}

int scn_set_scanner_bias(CMVScan* scan, int value)
{
    if (!scan)
        return 0;
    const int old = scan->rec.qinf.scanner_bias;
    Touch(scan, true);
    scan->rec.qinf.scanner_bias = static_cast<uint16_t>(value);
    return old;
}

int scn_set_gray_response(CMVScan* scan, const uint16_t* data, int length, float factor)
{
    if (!scan)
        return 0;
    if (!data || length <= 0)
        return -1;
    // 65536 entries cover every 16-bit pixel value; a longer response is cut, not refused.
    if (length > 65536) {
        sfu_debug_printf("%s(): invalid length(%d).\n", kSfLibraryTag, length);
        length = 65536;
    }
    // An existing response is not replaced: call scn_free_gray_response first. The handle is
    // tested too, because the data pointer is null while a large response is not in use.
    if (scan->rec.qinf.gray_response_data || scan->grayResponseHandle) {
        sfu_debug_printf("%s(): gray response already present.\n", kSfLibraryTag);
        return -1;
    }
    uint16_t* gray = scn_alloc_gray_response(scan, static_cast<uint32_t>(length), true);
    if (!gray)
        return -1;
    std::memcpy(gray, data, static_cast<std::size_t>(length) * 2);
    scan->rec.qinf.gray_response_len = static_cast<uint32_t>(length);
    scan->rec.qinf.gray_response_factor = factor;
    // The last entry times the factor becomes the maximum: 4000 with a factor of 0.001 gives 4.0.
    // This must precede the release, after which the scan may no longer point to the array.
    scn_set_scanner_maxqty(scan, static_cast<double>(gray[length - 1]) * factor);
    scn_release_gray_response(scan);
    return 0;
}

// Passing -1 as the type turns the formula off and brings the quantity information in qinf back
// into use. The cached tables are dropped along with the quantity table.
void scn_set_formula(CMVScan* scan, int type, int units, double coefficient, double exponent)
{
    if (!scan)
        return;
    Touch(scan, true);
    scan->rec.formula.type = static_cast<int16_t>(type);
    scan->rec.formula.units = static_cast<int16_t>(units);
    scan->rec.formula.c_pro = coefficient;
    scan->rec.formula.c_exp = exponent;
    scn_free_cached_tables(scan);
}

void scn_mark_changed(CMVScan* scan, bool flag)
{
    if (!scan)
        return;
    if (flag) {
        scan->attributesChanged = true;
        StampLastUse(scan);
    } else {
        // Clearing resets both change flags, whichever of the two mark functions is called;
        // setting raises only its own.
        scan->attributesChanged = false;
        scan->pixelsChanged = false;
    }
}

void scn_mark_pixels_changed(CMVScan* scan, bool flag)
{
    if (!scan)
        return;
    if (flag) {
        scan->pixelsChanged = true;
        StampLastUse(scan);
    } else {
        scan->attributesChanged = false;
        scan->pixelsChanged = false;
    }
}

int scn_compute_stats(CMVScan* scan)
{
    if (!scan)
        return -1;
    // Without a source the pixels can only come from the scan itself.
    if (!scan->source && !scan->pixelBuffer.Data() && !scan->pixelBuffer.Handle())
        return -1;
    // Holds the pixels in memory for the loop; the ReleasePixels at the end gives this claim back.
    if (scan->ClaimPixels(false) != 0)
        return -1;
    const bool wide = scan->rec.bytes_per_pix > 1;
    // Pixels above the scanner range are clamped in the scan's own buffer;
    // a read-only mapping of the file is left alone and only counted as
    // clamped.
    const bool writable = !scan->pixelBuffer.IsMapped();
    uint8_t* p8 = scan->Pixels8();
    uint16_t* p16 = scan->Pixels16();
    // Widened before multiplying, since two 16-bit sizes can exceed 32-bit signed arithmetic.
    const uint64_t count = uint64_t{scan->rec.nxpix} * scan->rec.nypix;
    const uint32_t range = scan->rec.qinf.scanner_maxpix;
    const uint32_t typeMax = wide ? 65535 : 255;
    uint32_t minimum = typeMax, maximum = 0;
    uint64_t sum = 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t v = wide ? p16[i] : p8[i];
        // A range of 0 switches clamping off. Otherwise the clamped value enters the statistics
        // even where the pixel itself is left unchanged.
        if (range && v > range) {
            v = range;
            if (writable) {
                if (wide)
                    p16[i] = static_cast<uint16_t>(v);
                else
                    p8[i] = static_cast<uint8_t>(v);
            }
        }
        // Zero pixels are left out of the minimum but do count in the mean.
        if (v > 0 && v < minimum)
            minimum = v;
        maximum = std::max(maximum, v);
        sum += v;
    }
    scan->rec.min_pix = static_cast<uint16_t>(maximum == 0 || minimum == typeMax ? 0 : minimum);
    scan->rec.max_pix = static_cast<uint16_t>(maximum);
    // Adding half the count rounds to the nearest whole number: pixels 0, 10 and 22 give (32 + 1)
    // / 3 = 11, with minimum 10 and maximum 22.
    scan->rec.mean_pix = static_cast<uint16_t>(count ? (sum + count / 2) / count : 0);
    scan->ReleasePixels(false, false);
    return 0;
}

// Derives the size of a pixel and the centre of the last one. With 100 pixels across and a size of
// 5.0, w is 50, a pixel is 0.5 wide and lastX is 50 - 0.25 = 49.75. A zero pixel count returns -1
// before any division and leaves the old values.
int scn_compute_geometry(CMVScan* scan)
{
    if (!scan || scan->rec.nxpix == 0 || scan->rec.nypix == 0)
        return -1;
    const float w = scan->rec.img_size_x * 10.0f;
    const float h = scan->rec.img_size_y * 10.0f;
    scan->pixelWidth = w / scan->rec.nxpix;
    scan->pixelHeight = h / scan->rec.nypix;
    scan->halfPixelWidth = scan->pixelWidth / 2;
    scan->lastX = w - scan->halfPixelWidth;
    scan->halfPixelHeight = scan->pixelHeight / 2;
    scan->lastY = h - scan->halfPixelHeight;
    return 0;
}

void scn_init_image_state(ScnImgState* s)
{
    *s = ScnImgState{};
    // These three start at 1; the other members keep the defaults of ScnImgState.
    s->high_frac = 1;
    s->gamma = 1;
    s->aspect = 1;
}

bool scn_check_image_state(ScnImgState* s)
{
    // Written as positive range tests, so a NaN read from a file fails them and leads to a reset.
    const bool inRange = s->low_frac >= 0 && s->low_frac <= 1 && s->high_frac >= 0 && s->high_frac <= 1;
    // A state of 0 forces the defaults even when both fractions are in range. The result tells
    // whether the state was reset.
    if (s->state != 0 && inRange)
        return false;
    scn_init_image_state(s);
    return true;
}
