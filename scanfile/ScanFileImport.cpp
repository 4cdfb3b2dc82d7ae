#include "scanfile/ScanFileImport.h"

#include "core/base/Image16.h"
#include "core/image/CommonImageFile.h"
#include "scanfile/BasImageReader.h"
#include "scanfile/CMVException.h"
#include "scanfile/CMVImageSource.h"

#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace {

// trunc(size x 10000) as an int32. The sizes are floats: 3.5 mm stored as
// 0.35f is 0.34999999, which must not truncate to 3499, so a product within
// float precision of a whole number counts as that number. A size that is
// not a number, or beyond what the record holds, comes from a damaged file
// and gives 0.
int32_t Micrometres(float size)
{
    const double product = static_cast<double>(size) * 10000.0;
    const double whole = std::nearbyint(product);
    const double v = std::fabs(product - whole) <= std::fabs(product) * 1e-6 ? whole : std::trunc(product);
    if (!std::isfinite(v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(v);
}

// Opens the file and copies its pixels into a new image that replaces the
// target only when everything succeeded.
bool ImportOpened(std::unique_ptr<CMVImageSource> source, Image16& image, ImportedImageInfo& info, bool mdScaling)
{
    if (!source)
        return false;
    Image16 pixels;
    if (!pixels.Allocate(source->Height(), source->Width()) || pixels.IsEmpty())
        return false;
    ImportedImageInfo out;
    int mode = source->IsCalibrated()                 ? CMVImageSource::kModeCalibrated
               : source->GetMaxPixelValue() <= 256    ? CMVImageSource::kModeEightToSixteen
                                                      : CMVImageSource::kModeRaw;
    if (mdScaling && source->MDScalingKind() != 0) {
        mode = CMVImageSource::kModeRaw;
        const double scale = source->MDScale();
        switch (source->MDScalingKind()) {
        case 1:
            out.logScale = scale;
            break;
        case 2:
            out.squareRootScale = scale;
            break;
        default:
            out.linearScale = scale;
            break;
        }
    }
    source->GetPixels16(pixels.pixels, true, mode, 0);
    out.sizeX = Micrometres(source->SizeX());
    out.sizeY = Micrometres(source->SizeY());
    source->Close();
    // The target keeps its use count and keep flag; its old buffer goes.
    const int32_t uses = image.useCount;
    const bool keep = image.keep;
    image = std::move(pixels);
    image.useCount = uses;
    image.keep = keep;
    info = out;
    return true;
}

using OpenFunction = std::unique_ptr<CMVImageSource> (*)(const std::string&);

// The library's message on one line: its texts end with a line feed and
// indent a second line ("x.tif is compressed.\n  Only uncompressed ...").
std::string OneLine(const std::string& text)
{
    std::string line;
    bool blank = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t') {
            blank = !line.empty();
            continue;
        }
        if (blank)
            line.push_back(' ');
        blank = false;
        line.push_back(c);
    }
    return line;
}

bool Import(OpenFunction open, const std::string& path, Image16& image, ImportedImageInfo& info, bool mdScaling)
{
    // The library's failures (opening, claims, tables) and allocation
    // failures end the import as a failed read; the library's own words on
    // why go to the loader.
    try {
        return ImportOpened(open(path), image, info, mdScaling);
    } catch (const CMVException& e) {
        info.failure = OneLine(e.What());
        return false;
    } catch (const std::bad_alloc&) {
        info.failure = "There is not enough memory for the image.";
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// A TIFF of one grey value, read by the common decoder. The scanner reader
// refuses such a file as blank, but the program writes one itself when it
// stores a copy of a flat picture (a PNG of one value) and must read its own
// copy back; a compressed one the decoder reads anyway. False, with the
// target untouched, for any other file.
bool LoadUniformTiffFile(const std::string& path, Image16& target)
{
    Image16 decoded;
    if (!LoadCommonImageFile(path, decoded) || decoded.IsEmpty())
        return false;
    const uint16_t value = *decoded.PixelAt(0, 0);
    for (int r = 0; r < decoded.height; ++r) {
        const uint16_t* row = decoded.RowAt(r);
        for (int c = 0; c < decoded.width; ++c)
            if (row[c] != value)
                return false;
    }
    target = std::move(decoded);
    return true;
}

}  // namespace

bool ReadScanFileImage(const std::string& path, Image16& image, ImportedImageInfo& info)
{
    return Import(&CMVImageSource::OpenScanFile, path, image, info, false);
}

bool ReadTiffFamilyImage(const std::string& path, Image16& image, ImportedImageInfo& info)
{
    // The raising form, so that a refused file is refused with the reader's
    // reason.
    if (Import(&CMVImageSource::LoadTiffFile, path, image, info, true))
        return true;
    // The scanner reader takes uncompressed files only, but scans are often
    // saved with LZW or Deflate now: libtiff reads those as a common image
    // file does (8-bit grey as stored, a palette as the blue level of its
    // colour map). A picture of one value, refused as blank, is read the
    // same way. A file libtiff cannot read either keeps the scanner reader's
    // reason.
    Image16 decoded;
    if (!LoadCompressedTiffFile(path, decoded) && !LoadUniformTiffFile(path, decoded))
        return false;
    const int32_t uses = image.useCount;
    const bool keep = image.keep;
    image = std::move(decoded);
    image.useCount = uses;
    image.keep = keep;
    info = ImportedImageInfo{};
    return true;
}

void RegisterScanFileReaders()
{
    scanimport::Readers readers;
    readers.scanFile = &ReadScanFileImage;
    readers.tiffFamily = &ReadTiffFamilyImage;
    readers.bas = [](const std::string& path, Image16& image, BasImageInfo& info) {
        return ReadBasImage(path, image, info);
    };
    scanimport::SetReaders(std::move(readers));
}
