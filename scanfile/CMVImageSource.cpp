/*
 * Opens a scan or TIFF-family file and copies its pixels into a caller's 16-bit buffer. Both ways
 * of opening end in TakeFields, which checks the scan record and caches its sizes, units and
 * scaling for the copy functions. A copy claims the pixels, converts them row by row and releases
 * them; the calibrated copy also claims the quantity table in between. Counters record the open
 * claims and file uses, so that Close and the destructor can give back what an exception left
 * held. Where both kinds of image are possible, the scan is tested before the gel image.
 */
#include "scanfile/CMVImageSource.h"

#include "scanfile/CMVException.h"
#include "scanfile/CMVGelImage.h"
#include "scanfile/CMVSFile.h"
#include "scanfile/CMVTiffReader.h"
#include "scanfile/SfErrors.h"
#include "scanfile/SfuPath.h"
#include "scanfile/SfuText.h"
#include "scanfile/SfuTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A fixed record field as text: it need not be terminated in the file.
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    // strnlen stops at N, so a field filled to its last character gives exactly N characters and
    // nothing beyond it is read.
    return std::string(field, strnlen(field, N));
}

}  // namespace

CMVImageSource::CMVImageSource() = default;

CMVImageSource::~CMVImageSource()
{
    // The scan and the gel image can point back to this object as their source, so they go first,
    // while its members still exist.
    Close();
    // A file still held (an exception between acquire and release) is
    // closed with the source.
    while (fileUses_ > 0)
        ReleaseFile();
}

std::unique_ptr<CMVImageSource> CMVImageSource::OpenScanFile(const std::string& path)
{
    try {
        auto source = std::make_unique<CMVImageSource>();
        if (!source->LoadScanFile(path))
            return nullptr;
        return source;
    } catch (...) {
        // Every failure of the library, and a failed allocation, means the
        // file cannot be imported; the caller reports it.
        return nullptr;
    }
}

std::unique_ptr<CMVImageSource> CMVImageSource::OpenTiffFile(const std::string& path)
{
    try {
        return LoadTiffFile(path);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<CMVImageSource> CMVImageSource::LoadTiffFile(const std::string& path)
{
    std::string directory, name;
    sfu_split_path(path, directory, name);
    CMVTiffReader reader;
    // Each step adds to the reader's state and BuildScan uses it at the end. A step that throws
    // leaves the function before any source exists.
    reader.Open(name, path);
    reader.ReadHeader(true);
    reader.ReadTagTables();
    reader.ReadSoftware();
    reader.ReadDateTime();
    reader.ReadMakeModel();
    reader.ReadDimensions();
    reader.ReadPhotometric();
    reader.ReadSamplesPerPixel();
    reader.ReadBitsPerSample();
    reader.ReadCompression();
    reader.ReadResolution();
    reader.ReadMDTags();
    reader.ReadMelanieTags();
    reader.ReadStrips();
    reader.ScanMinMax();
    reader.ReadGrayResponseUnit();
    reader.ReadGrayResponseCurve();
    auto source = std::make_unique<CMVImageSource>();
    source->AttachScan(reader.BuildScan(source.get()));
    return source;
}

bool CMVImageSource::LoadScanFile(const std::string& path)
{
    // AcquireFile opens path_, so it must be set before this object is handed to scn_load as the
    // source.
    path_ = path;
    scan_.reset();
    gelImage_.reset();
    if (!sfu_is_scan_file(path.c_str()))
        return false;
    scan_ = scn_load(this);
    if (!scan_)
        return false;
    TakeFields();
    return true;
}

void CMVImageSource::AttachScan(std::unique_ptr<CMVScan> scan)
{
    // The old contents are dropped before the null check, so a null scan raises the exception and
    // leaves the source empty.
    path_.clear();
    scan_.reset();
    gelImage_.reset();
    if (!scan)
        throw CMVException("as");
    scan_ = std::move(scan);
    scan_->source = this;
    TakeFields();
}

void CMVImageSource::AttachGelImage(std::unique_ptr<CMVGelImage> image)
{
    // With the scan gone, the tests of scan_ in the claim and copy functions fall through to the
    // gel image.
    scan_.reset();
    gelImage_ = std::move(image);
    if (!gelImage_)
        throw CMVException("ag");
    // A gel image read from a file of its own keeps that source.
    if (!gelImage_->source)
        gelImage_->source = this;
    pixelType_ = 1;
    width_ = gelImage_->width;
    height_ = gelImage_->height;
}

void CMVImageSource::TakeFields()
{
    const SCN& r = scan_->rec;
    // Sizes the pixel copies rely on: a header with an empty image or a
    // pixel size the library does not have is not a scan it can read.
    if (r.nxpix == 0 || r.nypix == 0 || (r.bytes_per_pix != 1 && r.bytes_per_pix != 2))
        throw CMVSFileException(kSfBadFormat);
    pixelType_ = r.bytes_per_pix > 1 ? 1 : 0;
    unitNumber_ = scn_unit_number(scn_qty_units(scan_.get()));
    width_ = r.nxpix;
    height_ = r.nypix;
    // Stored in tenths: 125 becomes 12.5.
    sizeX_ = r.img_size_x * 0.1f;
    sizeY_ = r.img_size_y * 0.1f;
    pixelWidth_ = scan_->pixelWidth;
    pixelHeight_ = scan_->pixelHeight;
    mdKind_ = scan_->mdScalingKind;
    mdScale_ = scan_->mdScale;
    SetDates(sfu_parse_time(FieldText(r.creation_date).c_str(), 513));
    lastUseTime_ = sfu_parse_time(FieldText(r.last_use_date).c_str(), 513);
    sfu_copy_ellipsis(scan_->rec.last_use_date, sfu_format_time(lastUseTime_, 513), sizeof r.last_use_date, false);
}

void CMVImageSource::SetDates(int64_t seconds)
{
    creationTime_ = lastUseTime_ = seconds;
    // Without a scan only the two times are set, as there is no record to write the text into.
    if (!scan_)
        return;
    const std::string text = sfu_format_time(seconds, 513);
    sfu_copy_ellipsis(scan_->rec.last_use_date, text.c_str(), sizeof scan_->rec.last_use_date, false);
    sfu_copy_ellipsis(scan_->rec.creation_date, text.c_str(), sizeof scan_->rec.creation_date, false);
}

void CMVImageSource::Close()
{
    if (scan_) {
        // Claims are left over when an exception came between claim and release. The table goes
        // before the pixels, the reverse of the order in which ReadPixelsCalibrated takes them,
        // and both go before Destroy.
        while (qtyClaims_ > 0) {
            scn_release_qty_table(scan_.get());
            --qtyClaims_;
        }
        while (pixelClaims_ > 0) {
            scan_->ReleasePixels(pixelsChanged_, true);
            --pixelClaims_;
        }
        scan_->Destroy();
    }
    pixelClaims_ = 0;
    qtyClaims_ = 0;
    pixelsChanged_ = false;
    scan_.reset();
    // A gel image's claims are not released one by one; its destructor frees the pixels whatever
    // the count.
    gelImage_.reset();
    path_.clear();
}

int CMVImageSource::GetMaxPixelValue() const
{
    if (scan_)
        return scn_scanner_range(scan_.get());
    // Gel pixels are 16-bit, so this fixed range makes kModeEightToSixteen copy them with factor
    // 1.
    if (gelImage_)
        return 65535;
    return 0;
}

bool CMVImageSource::IsCalibrated() const
{
    return scan_ && scn_is_calibrated(scan_.get());
}

CMVSFile* CMVImageSource::AcquireFile()
{
    // Only the first user opens the file; nested users share it. The count goes up after the open
    // has succeeded, so a failed open needs no ReleaseFile.
    if (fileUses_ == 0) {
        std::unique_ptr<CMVSFile> file = sf_open(path_.c_str(), CMVSFile::kModeRead, false);
        if (!file)
            throw CMVSFileException(kSfFileNotFound);
        statusR_ = file->HasStatusR();
        version21_ = file->IsVersion21();
        statusS_ = file->HasStatusS();
        writable_ = false;
        // The result is kept so that the last ReleaseFile can set the switch again.
        savedSwitch_ = sf_clear_global_switch();
        file_ = std::move(file);
    }
    ++fileUses_;
    return file_.get();
}

void CMVImageSource::ReleaseFile()
{
    // A call without a matching acquire is ignored, and with two users the first release only
    // lowers the count to 1.
    if (fileUses_ <= 0 || --fileUses_ > 0)
        return;
    file_->Close();
    file_.reset();
    if (savedSwitch_)
        sf_set_global_switch();
}

void CMVImageSource::GetPixels16(uint16_t* buffer, bool bottomUp, int mode, int target)
{
    if (!buffer)
        return;
    switch (mode) {
    case kModeRaw:
        ReadPixelsScaled(buffer, bottomUp, 1);
        break;
    case kModeEightToSixteen:
        // Factor 256 moves an 8-bit value into the high byte: 255 becomes 65280, not 65535.
        ReadPixelsScaled(buffer, bottomUp, GetMaxPixelValue() <= 256 ? 256 : 1);
        break;
    case kModeCalibrated:
        // Target 0 means no scaling, so kModeCalibratedTarget with target 0 gives the same result
        // as this mode.
        ReadPixelsCalibrated(buffer, bottomUp, 0);
        break;
    case kModeCalibratedTarget:
        ReadPixelsCalibrated(buffer, bottomUp, target);
        break;
    default:
        break;
    }
}

void CMVImageSource::ClaimScanPixels()
{
    // The copies only read, so no own buffer is asked for and a gel image may be mapped.
    const int result = scan_ ? scan_->ClaimPixels(false) : gelImage_ ? gelImage_->ClaimPixels(false) : -1;
    if (result != 0)
        throw CMVMemoryException("Unable to claim image buffer");
    // Counted only after success, so that Close never gives back a claim that was not obtained.
    ++pixelClaims_;
}

void CMVImageSource::ReleasePixels(bool changed)
{
    const int result = scan_ ? scan_->ReleasePixels(changed, true)
                       : gelImage_ ? gelImage_->ReleasePixels(changed, true)
                                   : -1;
    if (result != 0)
        throw CMVMemoryException("Unable to release image buffer");
    if (--pixelClaims_ == 0)
        pixelsChanged_ = false;
}

std::size_t CMVImageSource::SourceRow(int r, bool bottomUp) const
{
    // With a height of 100, output row 0 comes from source row 99 and output row 99 from source
    // row 0.
    return static_cast<std::size_t>(bottomUp ? height_ - 1 - r : r);
}

void CMVImageSource::CopyRowScaled(uint16_t* out, std::size_t row, int factor) const
{
    const std::size_t w = static_cast<std::size_t>(width_);
    if (scan_ && scan_->Pixels8()) {
        const uint8_t* src = scan_->Pixels8() + row * w;
        // The callers pass 1 or 256, so the largest product is 255 x 256 = 65280 and needs no
        // limit.
        for (std::size_t c = 0; c < w; ++c)
            out[c] = static_cast<uint16_t>(src[c] * factor);
        return;
    }
    const uint16_t* src = (scan_ ? scan_->Pixels16() : gelImage_->Pixels()) + row * w;
    // Unscaled 16-bit rows are copied whole. With factor 256 a pixel of 300 would give 76800 and
    // is held at 65535 below.
    if (factor == 1) {
        std::memcpy(out, src, w * sizeof(uint16_t));
        return;
    }
    // A 16-bit pixel above the range that asked for scaling saturates
    // rather than wrapping around.
    for (std::size_t c = 0; c < w; ++c)
        out[c] = static_cast<uint16_t>(std::min<uint32_t>(uint32_t{src[c]} * static_cast<uint32_t>(factor), 65535));
}

void CMVImageSource::CopyRowThroughTable(uint16_t* out, std::size_t row, const uint16_t* table, uint32_t length,
                                         double factor) const
{
    const std::size_t w = static_cast<std::size_t>(width_);
    // The length must be at least 1, or this wraps to the largest uint32_t; ReadPixelsCalibrated
    // refuses an empty table first.
    const uint32_t last = length - 1;
    // Pixels beyond the table (above the scanner range) take its last entry.
    auto lookUp = [&](uint32_t v) -> uint16_t {
        // With 256 entries, a pixel of 300 takes entry 255.
        const uint16_t t = table[std::min(v, last)];
        if (factor == 1.0)
            return t;
        // The fraction is cut off, so 127.7 gives 127. The clamp comes before the cast because
        // converting a double outside the uint16_t range is undefined.
        return static_cast<uint16_t>(std::clamp(std::trunc(factor * t), 0.0, 65535.0));
    };
    if (scan_->Pixels8()) {
        const uint8_t* src = scan_->Pixels8() + row * w;
        for (std::size_t c = 0; c < w; ++c)
            out[c] = lookUp(src[c]);
    } else {
        const uint16_t* src = scan_->Pixels16() + row * w;
        for (std::size_t c = 0; c < w; ++c)
            out[c] = lookUp(src[c]);
    }
}

void CMVImageSource::ReadPixelsScaled(uint16_t* buffer, bool bottomUp, int factor)
{
    // The row pointers hold only while the pixels are claimed, so the whole loop stays between
    // this call and ReleasePixels.
    ClaimScanPixels();
    const std::size_t w = static_cast<std::size_t>(width_);
    for (int r = 0; r < height_; ++r)
        CopyRowScaled(buffer + static_cast<std::size_t>(r) * w, SourceRow(r, bottomUp), factor);
    ReleasePixels(false);
}

void CMVImageSource::ReadPixelsCalibrated(uint16_t* buffer, bool bottomUp, int target)
{
    // The quantity table belongs to a scan; with a gel image the buffer is left untouched.
    if (!scan_)
        return;
    const int largest = scn_max_pix(scan_.get());
    ClaimScanPixels();
    uint16_t* table = scn_claim_qty_table(scan_.get());
    if (!table || scan_->qtyTableLen == 0) {
        // The table is not yet in qtyClaims_, so Close would not release it; it is given back here
        // before the exception.
        if (table)
            scn_release_qty_table(scan_.get());
        ReleasePixels(false);
        throw CMVMemoryException("Unable to claim qty table");
    }
    ++qtyClaims_;
    const uint32_t length = scan_->qtyTableLen;
    double factor = 1.0;
    if (target != 0) {
        // A negative maximum is read as entry 0, and one beyond the table as the last entry.
        const uint16_t top = table[std::min<uint32_t>(static_cast<uint32_t>(std::max(largest, 0)), length - 1)];
        // A table that is 0 at the largest pixel cannot be scaled to a
        // target; the values stay as they are.
        if (top != 0)
            factor = static_cast<double>(target) / top;
    }
    const std::size_t w = static_cast<std::size_t>(width_);
    for (int r = 0; r < height_; ++r)
        CopyRowThroughTable(buffer + static_cast<std::size_t>(r) * w, SourceRow(r, bottomUp), table, length, factor);
    // Released and uncounted in step, so that Close does not release the table a second time.
    scn_release_qty_table(scan_.get());
    --qtyClaims_;
    ReleasePixels(false);
}
