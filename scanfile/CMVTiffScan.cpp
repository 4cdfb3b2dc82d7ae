// The TIFF reader's half that fills a scan: scaling kinds, palettes, the
// pixel readers, the Molecular Dynamics codings and the scan's attributes.

#include "scanfile/CMVTiffReader.h"

#include "scanfile/CMVException.h"
#include "scanfile/CMVScan.h"
#include "scanfile/SfErrors.h"
#include "scanfile/SfuText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr uint16_t kTagColorMap = 320;

// Luminance weights for colour to grey.
constexpr double kRed = 0.33;
// The three weights add up to 1, so a grey mixed from 16-bit entries stays within 65535 and one
// mixed from bytes within 255.
constexpr double kGreen = 0.45;
constexpr double kBlue = 0.22;

// Default scales of the Molecular Dynamics codings when the file gives none.
constexpr double kLogDefaultScale = 1.0 / 13107;
// Multiplies the square of a pixel value: with this default, pixel 65535 stands for about 200030.
constexpr double kSqrtDefaultScale = 1.0 / 21471;
// Multiplies the pixel value itself, 1.526 per step, for file tags 1 and 3.
constexpr double kLinearDefaultScale = 1526.0 / 1000;
constexpr double kLinear128DefaultScale = 1.0 / 1000;

// Rounds before clamping, so 65535.4 becomes 65535 and -0.3 becomes 0. The clamp has to precede
// the cast, because converting an out-of-range double to an unsigned integer is undefined.
uint16_t Clamp16(double v)
{
    return static_cast<uint16_t>(std::clamp(std::round(v), 0.0, 65535.0));
}

}  // namespace

// Picks the one route BuildScan follows for pixels and attributes. The order of the tests is the
// priority: a palette wins over a Molecular Dynamics tag, which wins over the software name, which
// wins over a gray response curve. An mdFileTag_ of -1 means the file has no such tag.
int CMVTiffReader::ClassifyScaling()
{
    if (palette_) {
        scalingKind_ = kScaleTable;
    } else if (mdFileTag_ != -1) {
        if (mdFileTag_ != 0 && mdFileTag_ != 1 && mdFileTag_ != 2 && mdFileTag_ != 3 && mdFileTag_ != 128)
            Fail("Unrecognized M/D filetag in " + name_ + "\n", CTIFFEnums::kBadContent);
        // Only tags 0, 1, 2, 3 and 128 get here, the same set ApplyMDScaling has cases for; a new
        // coding must be added in both places.
        scalingKind_ = kScaleMD;
    } else if (software_.compare(0, 5, "Cyber") == 0) {
        // ApplyPalette does nothing for these files, so their scaling table must already be filled
        // when ReadScaled runs, or the load fails there.
        scalingKind_ = kScaleTable;
    } else if (!grayCurve_.empty()) {
        scalingKind_ = kScaleGrayResponse;
    } else {
        scalingKind_ = kScaleNone;
    }
    return scalingKind_;
}

// Turns the colour map into a 256-entry grey table for ReadScaled and sets the scan's range and
// formula itself, since BuildScan calls no attribute method for table scans. Files without a
// palette pass through untouched.
void CMVTiffReader::ApplyPalette(CMVScan* scan)
{
    if (!palette_)
        return;
    if (pixelBits_ != 8)
        Fail("Unsupported format in " + name_ + "\n   This is a " + std::to_string(pixelBits_) +
                 " bit palette color image.\n   Only 8 bit images of this type are supported.\n",
             CTIFFEnums::kBadContent);
    const TiffTagEntry* e = Find(kTagColorMap);
    if (!e)
        Fail("Tiff header error in " + name_ +
                 "\n   This is a palette color image requiring a\n   color map but the color map is missing.\n",
             CTIFFEnums::kBadContent);
    // Three planes of 256 16-bit values, all of them inside the file.
    const uint64_t offset = U32(e->field.data());
    // The offset is compared with the file size before the subtraction; in the other order an
    // offset past the end would wrap to a huge remainder and pass.
    if (e->count < 768 || offset > fileSize_ || 768 * 2 > fileSize_ - offset)
        Fail("Tiff header error in " + name_ + "\n   The color map is too short.\n", CTIFFEnums::kBadContent);
    std::vector<uint8_t> bytes(768 * 2);
    ReadAt(offset, bytes.data(), bytes.size());
    uint32_t gray[256];
    uint32_t largest = 0;
    for (int i = 0; i < 256; ++i) {
        // The map holds all reds first, then all greens, then all blues, so the three parts of
        // entry i lie 256 values, or 512 bytes, apart.
        const double r = U16(bytes.data() + 2 * i);
        const double g = U16(bytes.data() + 2 * (256 + i));
        const double b = U16(bytes.data() + 2 * (512 + i));
        gray[i] = static_cast<uint32_t>(std::round(r * kRed + g * kGreen + b * kBlue));
        // The largest grey decides for the whole map whether its entries are 8-bit or 16-bit.
        // Entry (200, 100, 50) mixes to 66 + 45 + 11 = 122 and is kept as 122 if no grey reaches
        // 256; in a 16-bit map a grey of 32768 becomes 128.
        largest = std::max(largest, gray[i]);
    }
    // Maps written with 8-bit entries keep their low byte, proper 16-bit
    // maps their high byte.
    for (int i = 0; i < 256; ++i) {
        const uint8_t v = static_cast<uint8_t>(largest < 256 ? gray[i] & 0xFF : (gray[i] >> 8) & 0xFF);
        // Inversion goes into the table here, so ReadScaled must not invert palette pixels a
        // second time.
        scalingTable_[i] = invert_ ? static_cast<uint8_t>(255 - v) : v;
    }
    hasScalingTable_ = true;
    scn_set_scanner_maxqty(scan, 255);
    scn_set_scanner_range(scan, 255);
    scn_set_formula(scan, 0, 5, 1, 0);
}

// Fills an 8-bit scan with one grey byte per pixel. The pixels must be allocated already; a null
// scan or a missing buffer fails as kNotReady.
void CMVTiffReader::Read8(CMVScan* scan)
{
    CheckReady();
    uint8_t* out = scan ? scan->Pixels8() : nullptr;
    if (!out)
        Fail(std::string(), CTIFFEnums::kNotReady);
    // Colour files have 8-bit samples and 24-bit pixels: the sample size is
    // what this reader needs.
    if (sampleBits_ != 8)
        Fail(std::string(kSfLibraryTag) + "(): expect 8 bits per sample.\n", CTIFFEnums::kBadContent);
    uint8_t inversion[256];
    for (int i = 0; i < 256; ++i)
        inversion[i] = static_cast<uint8_t>(invert_ ? 255 - i : i);
    const std::size_t samples = static_cast<std::size_t>(samples_);
    for (uint32_t r = 0; r < rows_; ++r) {
        ReadRow(r);
        // File row 0 goes into the last row of the buffer, so the scan is stored bottom row first.
        // The row number is widened to size_t before the multiplication, which keeps large images
        // from overflowing 32 bits.
        uint8_t* dst = out + std::size_t{rows_ - 1 - r} * width_;
        const uint8_t* src = rowBuffer_.data();
        if (samples == 1) {
            // Single-sample rows are copied whole unless inverted, since the table would map each
            // byte to itself.
            if (invert_)
                for (uint32_t c = 0; c < width_; ++c)
                    dst[c] = inversion[src[c]];
            else
                std::memcpy(dst, src, width_);
            continue;
        }
        for (uint32_t c = 0; c < width_; ++c) {
            const uint8_t* px = src + c * samples;
            // The colour mix is cut off, not rounded: (10, 20, 30) gives 3.3 + 9 + 6.6 = 18.9,
            // stored as 18, or as 237 when inverted. Pixels with several samples that are not RGB
            // use their first sample alone.
            const uint8_t v = rgb_ ? static_cast<uint8_t>(px[0] * kRed + px[1] * kGreen + px[2] * kBlue) : px[0];
            dst[c] = inversion[v];
        }
    }
}

// The 16-bit counterpart of Read8, with the same bottom-up row order. It takes the first sample of
// each pixel and mixes no colours.
void CMVTiffReader::Read16(CMVScan* scan)
{
    CheckReady();
    uint16_t* out = scan ? scan->Pixels16() : nullptr;
    if (!out)
        Fail(std::string(), CTIFFEnums::kNotReady);
    if (sampleBits_ != 16)
        Fail(std::string(kSfLibraryTag) + "(): expect 16 bits per sample.\n", CTIFFEnums::kBadContent);
    const uint32_t samples = static_cast<uint32_t>(samples_);
    // Inversion mirrors values within the data range, not within 65535: for a range of 4096, top
    // is 4095, so 100 becomes 3995 and 5000 becomes 0.
    const uint32_t top = dataRange_ - 1;
    for (uint32_t r = 0; r < rows_; ++r) {
        ReadRow(r);
        uint16_t* dst = out + std::size_t{rows_ - 1 - r} * width_;
        const uint16_t* src = rowValues_.data();
        for (uint32_t c = 0; c < width_; ++c) {
            const uint32_t v = src[c * samples];
            // A value above the data range (a curve shorter than the
            // samples) inverts to 0, not to a wrapped value.
            dst[c] = static_cast<uint16_t>(invert_ ? (v <= top ? top - v : 0) : v);
        }
    }
}

// Maps each single-sample pixel through scalingTable_ to one byte. The table must be complete
// before the call, which is why BuildScan runs ApplyPalette first.
void CMVTiffReader::ReadScaled(CMVScan* scan)
{
    CheckReady();
    uint8_t* out = scan ? scan->Pixels8() : nullptr;
    if (!out)
        Fail(std::string(), CTIFFEnums::kNotReady);
    if (!hasScalingTable_)
        Fail(std::string(kSfLibraryTag) + "(): expect m_scaling_table.\n", CTIFFEnums::kBadContent);
    if (samples_ > 1)
        Fail(std::string(kSfLibraryTag) + "(): multiple samples per pixel not supported.\n", CTIFFEnums::kBadContent);
    for (uint32_t r = 0; r < rows_; ++r) {
        ReadRow(r);
        uint8_t* dst = out + std::size_t{rows_ - 1 - r} * width_;
        // 16-bit samples (Cyber files) beyond the table take its last entry.
        if (rowValues_.empty())
            for (uint32_t c = 0; c < width_; ++c)
                dst[c] = scalingTable_[rowBuffer_[c]];
        else
            for (uint32_t c = 0; c < width_; ++c)
                dst[c] = scalingTable_[std::min<uint32_t>(rowValues_[c], 255)];
    }
}

// Translates a Molecular Dynamics coding into scan attributes; the pixels themselves stay as read.
// Tags 0 and 2 need a response curve, while the linear tags need only a range and a top quantity.
// A scale in the file that is not positive gives way to the coding's default.
void CMVTiffReader::ApplyMDScaling(CMVScan* scan)
{
    scn_set_formula(scan, -1, scan->rec.formula.units, scan->rec.formula.c_pro, scan->rec.formula.c_exp);
    const double largest = largestPixel_;
    const std::string invalid = "Invalid MD Tiff tags in " + name_ + "\n";
    int kind = 0;
    double scale = 0;
    switch (mdFileTag_) {
    case 0: {
        kind = 1;
        scale = mdScale_ > 0 ? mdScale_ : kLogDefaultScale;
        scn_set_scanner_range(scan, ScannerRange());
        scn_set_scanner_units(scan, 9);
        // A logarithmic pixel p stands for 10^(p * scale) - 1. With the default scale and a
        // largest pixel of 13107 the exponent is 1, so f is 9.
        const double f = std::pow(10.0, largest * scale) - 1;
        // A largest pixel of 0 makes f zero and a huge scale makes it infinite; both would spoil
        // the division by f in the curve below.
        if (!std::isfinite(f) || f <= 0)
            Fail(invalid, CTIFFEnums::kBadContent);
        scn_set_qty_range(scan, f);
        scn_set_qty_units(scan, 8, true);
        // One entry for each value from 0 to the largest pixel. The curve is stretched to run from
        // 0 to 65535, and the factor f / 65535 passed with it brings an entry back to a quantity.
        std::vector<uint16_t> curve(static_cast<std::size_t>(largestPixel_) + 1);
        for (std::size_t i = 0; i < curve.size(); ++i)
            curve[i] = Clamp16(65535 / f * (std::pow(10.0, static_cast<double>(i) * scale) - 1));
        scn_set_gray_response(scan, curve.data(), static_cast<int>(curve.size()), static_cast<float>(f / 65535));
        break;
    }
    case 2: {
        kind = 2;
        scale = mdScale_ > 0 ? mdScale_ : kSqrtDefaultScale;
        scn_set_scanner_range(scan, ScannerRange());
        scn_set_scanner_units(scan, 9);
        // A square-root pixel p stands for scale * p * p, so the largest pixel gives the top
        // quantity.
        const double d = scale * largest * largest;
        if (!std::isfinite(d) || d <= 0)
            Fail(invalid, CTIFFEnums::kBadContent);
        scn_set_qty_range(scan, d);
        scn_set_qty_units(scan, 8, true);
        std::vector<uint16_t> curve(static_cast<std::size_t>(largestPixel_) + 1);
        for (std::size_t i = 0; i < curve.size(); ++i) {
            const double x = static_cast<double>(i);
            // The scale cancels out of the curve and survives only in the factor d / 65535. For a
            // largest pixel of 1000, entry 500 is a quarter of 65535, rounded to 16384.
            curve[i] = Clamp16(x * x * 65535 / (largest * largest));
        }
        scn_set_gray_response(scan, curve.data(), static_cast<int>(curve.size()), static_cast<float>(d / 65535));
        break;
    }
    // Tags 1 and 3 differ only in the quantity unit they set.
    case 1:
    case 3:
        kind = 3;
        scale = mdScale_ > 0 ? mdScale_ : kLinearDefaultScale;
        scn_set_black_is_zero(scan, blackIsZero_ ? 1 : 0);
        scn_set_scanner_bias(scan, 0);
        scn_set_scanner_range(scan, ScannerRange());
        scn_set_scanner_units(scan, 9);
        scn_set_scanner_maxqty(scan, largest * scale);
        scn_set_qty_units(scan, mdFileTag_ == 1 ? 2 : 5, true);
        break;
    // Unlike tags 1 and 3, this coding forces black to zero and takes its top quantity from the
    // scanner range, not from the largest pixel: a range of 4095 at the default scale gives 4.095.
    case 128:
        kind = 3;
        scale = mdScale_ > 0 ? mdScale_ : kLinear128DefaultScale;
        scn_set_black_is_zero(scan, 1);
        scn_set_scanner_bias(scan, 0);
        scn_set_scanner_units(scan, 9);
        scn_set_qty_units(scan, 6, true);
        scn_set_scanner_range(scan, ScannerRange());
        scn_set_scanner_maxqty(scan, ScannerRange() * scale);
        break;
    default:
        Fail("Unrecognized M/D filetag in " + name_ + "\n", CTIFFEnums::kBadContent);
    }
    // Kind 1 is logarithmic, 2 square root and 3 linear. The scale stored is the one really
    // applied, default included.
    scan->mdScalingKind = kind;
    scan->mdScale = scale;
}

// Passes the file's own curve on with its factor. ClassifyScaling picks this route only for a
// non-empty curve.
void CMVTiffReader::SetGrayResponseAttributes(CMVScan* scan)
{
    scn_set_formula(scan, -1, 0, 0, 0);
    scn_set_scanner_units(scan, 5);
    scn_set_qty_units(scan, 6, true);
    scn_set_black_is_zero(scan, blackIsZero_ ? 1 : 0);
    scn_set_scanner_range(scan, static_cast<int>(dataRange_ - 1));
    scn_set_scanner_bias(scan, 0);
    scn_set_gray_response(scan, grayCurve_.data(), static_cast<int>(grayCurve_.size()),
                          static_cast<float>(grayFactor_));
}

// Describes scans with neither table, coding nor curve. Unless a branch below says otherwise, the
// top quantity equals the scanner range.
void CMVTiffReader::SetPlainAttributes(CMVScan* scan)
{
    scn_set_black_is_zero(scan, blackIsZero_ ? 1 : 0);
    scn_set_scanner_bias(scan, 0);
    int range = ScannerRange();
    double maxQty = range;
    int units = 5;
    if (maker_ || !md_) {
        units = 5;
    } else if (mdUnits_.size() >= 4 && sfu_strnicmp(mdUnits_.c_str(), "O.D.", 4) == 0) {
        units = 2;
    } else {
        // Molecular Dynamics files without a coding: 8-bit and 12-bit
        // scanners recorded optical density up to 3, deeper ones up to 4.
        if (pixelBits_ <= 8 || (melanie_ && largestPixel_ < 256)) {
            range = 255;
            maxQty = 3;
        } else if (largestPixel_ < 4096) {
            range = 4095;
            maxQty = 3;
        } else {
            maxQty = 4;
        }
        units = 6;
    }
    scn_set_scanner_range(scan, range);
    scn_set_scanner_maxqty(scan, maxQty);
    scn_set_scanner_units(scan, units);
    scn_set_qty_units(scan, units, true);
}

// Runs the whole load: classify, create the scan, prepare the table, read the pixels, set the
// attributes. The returned pointer owns the scan, and a scan that is given up halfway is freed
// with it.
std::unique_ptr<CMVScan> CMVTiffReader::BuildScan(CMVScanFileSource* source)
{
    const int kind = ClassifyScaling();
    if (sampleBits_ > 16 || sampleBits_ <= 0)
        Fail("Unsupported data_range(" + std::to_string(dataRange_) + ") in " + name_ + "\n", CTIFFEnums::kBadContent);
    // Table scans take one byte per pixel even from 16-bit samples, because ReadScaled writes
    // bytes. Without a table, widths other than 8 and 16 pass the check above but are refused by
    // Read8 or Read16.
    const int bytesPerPixel = sampleBits_ > 8 && kind != kScaleTable ? 2 : 1;
    const std::string noMemory = "Insufficient memory to load " + name_ + "\n";
    try {
        auto scan = std::make_unique<CMVScan>(source, static_cast<int>(width_), static_cast<int>(rows_),
                                              bytesPerPixel, physicalWidth_, physicalHeight_);
        scan->rec.size_mode = static_cast<int16_t>(sizeMode_);
        // The texts describe this file only: the scan's defaults do not apply.
        scan->rec.prog_name[0] = '\0';
        scan->rec.scanner[0] = '\0';
        GetDateTime(scan->rec.creation_date, sizeof scan->rec.creation_date);
        GetSoftware(scan->rec.prog_name, sizeof scan->rec.prog_name);
        GetDescription(scan->rec.scanner, sizeof scan->rec.scanner);

        // A bad colour map fails here, before any memory is spent on pixels.
        if (kind == kScaleTable)
            ApplyPalette(scan.get());
        if (scan->AllocPixels() != 0)
            Fail(noMemory, CTIFFEnums::kNoMemory);

        if (kind == kScaleTable)
            ReadScaled(scan.get());
        else if (bytesPerPixel == 2)
            Read16(scan.get());
        else
            Read8(scan.get());

        if (kind == kScaleGrayResponse)
            SetGrayResponseAttributes(scan.get());
        else if (kind == kScaleMD)
            ApplyMDScaling(scan.get());
        else if (kind == kScaleNone)
            SetPlainAttributes(scan.get());

        scan->ReleasePixels(true, true);
        // The scanner text falls back to the program name, and after that to a fixed text.
        if (scan->rec.prog_name[0] && !scan->rec.scanner[0])
            sfu_copy_ellipsis(scan->rec.scanner, scan->rec.prog_name, sizeof scan->rec.scanner, false);
        if (!scan->rec.scanner[0])
            sfu_copy_ellipsis(scan->rec.scanner, "Unknown (Imported)", sizeof scan->rec.scanner, false);
        return scan;
    } catch (const std::bad_alloc&) {
        // A failed allocation anywhere above, a curve vector included, ends in the same error as
        // AllocPixels reporting failure.
        Fail(noMemory, CTIFFEnums::kNoMemory);
    }
}
