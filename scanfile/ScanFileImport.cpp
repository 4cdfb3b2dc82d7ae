#include "scanfile/ScanFileImport.h"

#include "core/base/Image16.h"
#include "core/image/CommonImageFile.h"
#include "scanfile/BasImageReader.h"
#include "scanfile/CMVException.h"
#include "scanfile/CMVImageSource.h"
#include "scanfile/CMVScan.h"
#include "scanfile/CMVTiffReader.h"
#include "scanfile/SfErrors.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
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
    if (!pixels.Allocate(source->Height(), source->Width())) {
        info.problem = ImageReadProblem::NoMemory;
        return false;
    }
    if (pixels.IsEmpty()) {
        info.problem = ImageReadProblem::Damaged;
        return false;
    }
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

using OpenFunction = std::function<std::unique_ptr<CMVImageSource>(const std::string&)>;

ImageReadProblem ProblemOfTiffCode(int code)
{
    switch (code) {
    case CTIFFEnums::kTooShort:
    case CTIFFEnums::kBadByteOrder:
        return ImageReadProblem::NotThisKind;
    // Reads and seeks fail where a table or a strip lies beyond the end.
    case CTIFFEnums::kReadError:
    case CTIFFEnums::kSeekError:
        return ImageReadProblem::Truncated;
    case CTIFFEnums::kUnsupported:
        return ImageReadProblem::Unsupported;
    case CTIFFEnums::kNoMemory:
        return ImageReadProblem::NoMemory;
    default:
        return ImageReadProblem::Damaged;
    }
}

ImageReadProblem ProblemOfScanFileCode(int code)
{
    switch (code) {
    case kSfEndOfFile:
        return ImageReadProblem::Truncated;
    case kSfUnrecognized:
    case kSfUnrecognized7:
    case kSfOldFormat:
        return ImageReadProblem::NotThisKind;
    case kSfAllocRefused:
    case kSfMemoryFull:
        return ImageReadProblem::NoMemory;
    default:
        return ImageReadProblem::Damaged;
    }
}

// Whether a TIFF file ends before its first tag table does: the reader
// calls a table it cannot find invalid, but a file cut short (a copy broken
// off, a full disk) is what the user must be told of.
bool TiffEndsBeforeItsTagTable(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    uint8_t head[8] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return false;
    const bool big = head[0] == 'M';
    if (!((head[0] == 'I' && head[1] == 'I') || (big && head[1] == 'M')))
        return false;
    const auto u32 = [big](const uint8_t* p) {
        return big ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                   : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    };
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    if (error)
        return false;
    const uint64_t table = u32(head + 4);
    if (table + 2 > size)
        return true;
    uint8_t count[2] = {};
    in.seekg(static_cast<std::streamoff>(table));
    if (!in.read(reinterpret_cast<char*>(count), sizeof count))
        return true;
    const uint64_t entries = big ? (uint64_t{count[0]} << 8 | count[1]) : (uint64_t{count[1]} << 8 | count[0]);
    return table + 2 + entries * 12 > size;
}

// The scan-file reader's opening, with the reason of a refusal kept: the
// library's own entry point turns every failure into a null result.
std::unique_ptr<CMVImageSource> OpenScanFileWithReason(const std::string& path, ImportedImageInfo& info)
{
    if (!sfu_is_scan_file(path.c_str())) {
        info.problem = ImageReadProblem::NotThisKind;
        return nullptr;
    }
    auto source = std::make_unique<CMVImageSource>();
    if (!source->LoadScanFile(path)) {
        info.problem = ImageReadProblem::Damaged;
        return nullptr;
    }
    return source;
}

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
    } catch (const CMVTIFFException& e) {
        info.failure = OneLine(e.What());
        info.problem = ProblemOfTiffCode(e.Code());
        return false;
    } catch (const CMVSFileException& e) {
        info.failure = OneLine(e.What());
        info.problem = ProblemOfScanFileCode(e.Code());
        return false;
    } catch (const CMVMemoryException& e) {
        info.failure = OneLine(e.What());
        info.problem = ImageReadProblem::NoMemory;
        return false;
    } catch (const CMVException& e) {
        info.failure = OneLine(e.What());
        info.problem = ImageReadProblem::Damaged;
        return false;
    } catch (const std::bad_alloc&) {
        info.failure = "There is not enough memory for the image.";
        info.problem = ImageReadProblem::NoMemory;
        return false;
    } catch (const std::exception&) {
        info.problem = ImageReadProblem::Damaged;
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
    return Import([&info](const std::string& file) { return OpenScanFileWithReason(file, info); }, path, image, info,
                  false);
}

bool ReadTiffFamilyImage(const std::string& path, Image16& image, ImportedImageInfo& info)
{
    // The raising form, so that a refused file is refused with the reader's
    // reason.
    if (Import(&CMVImageSource::LoadTiffFile, path, image, info, true))
        return true;
    if (info.problem == ImageReadProblem::Damaged && TiffEndsBeforeItsTagTable(path))
        info.problem = ImageReadProblem::Truncated;
    // The scanner reader takes uncompressed files only, but scans are often
    // saved with LZW or Deflate now: libtiff reads those as a common image
    // file does (8-bit grey as stored, a palette as the blue level of its
    // colour map). A picture of one value, refused as blank, is read the
    // same way. A file libtiff cannot read either keeps the scanner reader's
    // reason.
    Image16 decoded;
    CommonImageRefusal refusal;
    if (!LoadCompressedTiffFile(path, decoded, &refusal) && !LoadUniformTiffFile(path, decoded)) {
        // A compressed file is read by libtiff alone: its reason replaces
        // the scanner reader's, which refuses every compressed file.
        switch (refusal.cause) {
        case CommonImageRefusal::Cause::TooLarge:
            info.problem = ImageReadProblem::TooLarge;
            info.failure = TooLargeImageText(refusal.width, refusal.height);
            break;
        case CommonImageRefusal::Cause::CutShort:
            info.problem = ImageReadProblem::Truncated;
            info.failure.clear();
            break;
        case CommonImageRefusal::Cause::Damaged:
            info.problem = ImageReadProblem::Damaged;
            info.failure.clear();
            break;
        case CommonImageRefusal::Cause::None:
            break;
        }
        return false;
    }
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
