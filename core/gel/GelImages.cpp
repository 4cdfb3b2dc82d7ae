// Gel image loading, preparation, the derived images and the changes of the
// raw pixels: the image side of Gel.

#include "core/image/CommonImageFile.h"
#include "core/base/CoreServices.h"
#include "core/gel/Gel.h"
#include "core/gel/GelContext.h"
#include "core/settings/CoreSettings.h"
#include "core/gel/GelImageAnalysis.h"
#include "core/gel/GelImageStore.h"
#include "core/image/GreyLevels.h"
#include "core/image/ImageFilters.h"
#include "core/image/ImageTransform.h"
#include "core/image/ScanImageReaders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <span>

#include <sys/stat.h>

namespace {

enum class ImageKind { ScanFile, TiffFamily, Bas, Common };

// The file name's extension in lower case, without its dot; empty when the
// name has none.
std::string LowerExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The file kind by the extension of the path (without case); a Fuji path
// holding "~." is a temporary copy read as a common file.
ImageKind KindOfPath(const std::string& path)
{
    const std::string extension = LowerExtension(path);
    if (extension == "1sc" || extension == "gsc")
        return ImageKind::ScanFile;
    if (extension == "tsr" || extension == "gel" || extension == "tif" || extension == "tiff")
        return ImageKind::TiffFamily;
    if ((extension == "inf" || extension == "pcb") && path.find("~.") == std::string::npos)
        return ImageKind::Bas;
    return ImageKind::Common;
}

// What the user calls the file, by the extension they gave it: the head of
// the messages ("PNG image") and what the file should hold ("a PNG image").
struct FileKindName {
    std::string head;
    std::string expected;
};

constexpr const char* kKnownKinds = "an image of a known kind (PNG, JPEG, TIFF, BMP or GIF)";

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

FileKindName KindNameOf(ImageKind kind, const std::string& path)
{
    const std::string extension = LowerExtension(path);
    switch (kind) {
    case ImageKind::ScanFile:
        return {Upper(extension) + " scan file", "a " + Upper(extension) + " scan file"};
    case ImageKind::TiffFamily:
        if (extension == "tif" || extension == "tiff")
            return {"TIFF image", "a TIFF image"};
        return {Upper(extension) + " image", "a TIFF-based " + Upper(extension) + " image"};
    case ImageKind::Bas:
        return {"Fuji BAS image", "a Fuji BAS image"};
    case ImageKind::Common:
        break;
    }
    if (extension == "png")
        return {"PNG image", "a PNG image"};
    if (extension == "jpg" || extension == "jpeg" || extension == "jpe" || extension == "jfif")
        return {"JPEG image", "a JPEG image"};
    if (extension == "bmp")
        return {"BMP image", "a BMP image"};
    if (extension == "gif")
        return {"GIF image", "a GIF image"};
    return {"image file", kKnownKinds};
}

// The two failure texts of a file: it could not be read; it was read but
// holds no pixels.
struct LoadMessages {
    std::string failed;
    std::string noPicture;
};

LoadMessages MessagesFor(const FileKindName& name, const std::string& path)
{
    return {"The " + name.head + " '" + path + "' cannot be loaded.",
            "The " + name.head + " '" + path + "' holds no picture."};
}

const char* FormatName(CommonImageFormat format)
{
    switch (format) {
    case CommonImageFormat::Png:
        return "PNG";
    case CommonImageFormat::Jpeg:
        return "JPEG";
    case CommonImageFormat::Tiff:
        return "TIFF";
    case CommonImageFormat::Bmp:
        return "BMP";
    case CommonImageFormat::Gif:
        return "GIF";
    case CommonImageFormat::Unknown:
        break;
    }
    return nullptr;
}

// The format the file's first bytes announce.
CommonImageFormat SniffFile(std::FILE* file)
{
    uint8_t head[16] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    return SniffCommonImageFormat(std::span<const uint8_t>(head, got));
}

// A path the system refuses as too long: the whole path beyond PATH_MAX,
// or one of its names beyond NAME_MAX.
std::string TooLongPathReason(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return "The path is too long: it has " + std::to_string(path.size()) +
               " characters, the system takes at most " + std::to_string(PATH_MAX - 1) + ".";
    return "The path is too long: a name in it has more than the " + std::to_string(NAME_MAX) +
           " characters the system takes.";
}

// Why a read failed, in the words a user reads, for the line under the
// loader's message: what the file system says of a file that is missing or
// cannot be opened, else what the file's first bytes and the reader tell
// (not this kind of file, cut short, damaged).
std::string FailureReason(const std::string& path, ImageKind kind, const FileKindName& name,
                          const ImportedImageInfo& imported)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // The system does not look for a path past its limits: such a file
        // is not missing, its name cannot be used.
        if (ec.value() == ENAMETOOLONG)
            return TooLongPathReason(path);
        // A folder on the way that may not be searched hides the file.
        if (ec)
            return "The file cannot be reached: " + ec.message() + ".";
        return "The file does not exist.";
    }
    if (std::filesystem::is_directory(path, ec))
        return "The path names a folder, not a file.";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::string("The file cannot be read: ") + std::strerror(errno) + ".";
    const CommonImageFormat format = SniffFile(file);
    std::fclose(file);
    if (std::filesystem::file_size(path, ec) == 0 && !ec)
        return "The file is empty.";
    // The size cap, not the file, refused it: its header said how large.
    if (imported.problem == ImageReadProblem::TooLarge && !imported.failure.empty())
        return imported.failure;
    const char* holds = FormatName(format);
    ImageReadProblem problem = imported.problem;
    if (kind == ImageKind::Common)
        problem = holds == nullptr ? ImageReadProblem::NotThisKind : ImageReadProblem::Damaged;
    else if (kind == ImageKind::TiffFamily && holds != nullptr && format != CommonImageFormat::Tiff)
        problem = ImageReadProblem::NotThisKind;
    // A file that begins as a TIFF but is too short to be one is a cut TIFF.
    if (problem == ImageReadProblem::NotThisKind && kind == ImageKind::TiffFamily && format == CommonImageFormat::Tiff)
        problem = ImageReadProblem::Truncated;
    switch (problem) {
    case ImageReadProblem::NotThisKind:
        if (holds != nullptr)
            return std::string("The file holds a ") + holds + " image, not " + name.expected + ".";
        if (name.expected == kKnownKinds)
            return "The file is not " + name.expected + ".";
        return "The file is not " + name.expected + ", nor an image of any other kind this program reads.";
    case ImageReadProblem::Truncated:
        return "The file is cut short (truncated): it ends before its image does.";
    case ImageReadProblem::Damaged:
        if (kind == ImageKind::Common && name.expected != kKnownKinds && name.head != std::string(holds) + " image")
            return std::string("The file holds a ") + holds + " image, not " + name.expected +
                   ", and that image is cut short (truncated) or damaged.";
        if (kind == ImageKind::Common)
            return std::string("The ") + holds + " image in the file is cut short (truncated) or damaged.";
        return "The file is damaged: its contents do not make " + name.expected + ".";
    case ImageReadProblem::Unsupported:
        if (!imported.failure.empty())
            return imported.failure;
        return "The file is " + name.expected + " of a variant this program does not read.";
    case ImageReadProblem::NoMemory:
        return "There is not enough memory for the image.";
    case ImageReadProblem::TooLarge:
        return imported.failure.empty() ? "The image is too large." : imported.failure;
    case ImageReadProblem::None:
        break;
    }
    if (kind == ImageKind::Bas)
        return "The file or its image data file is cut short (truncated) or damaged.";
    return "The file cannot be read as " + name.expected + ".";
}

std::string WithReason(const std::string& message, const std::string& reason)
{
    return reason.empty() ? message : message + "\n" + reason;
}

uint32_t ClampToU32(int64_t v)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<uint32_t>::max()));
}

// The largest median and mean radii the settings may ask for; a disc of 100
// already spans 200 pixels, more than any spot.
constexpr int kMaxFilterRadius = 100;

}  // namespace

std::optional<std::string> GelImageFileProblem(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
        return "The gel image '" + path + "' is not a regular file.";
    Gel probe(nullptr, 0);
    probe.SetFilePath(path);
    const bool loaded = probe.AcquireImage();
    probe.ReleaseImage();
    if (loaded)
        return std::nullopt;
    return probe.LoadError().value_or("The gel image '" + path + "' cannot be loaded.");
}

bool Gel::LoadImage(Image16& target, int previewWidth)
{
    const std::string path = Info().FilePath();
    if (path.size() < 4)
        return false;
    const ImageKind kind = KindOfPath(path);
    const FileKindName name = KindNameOf(kind, path);
    const LoadMessages messages = MessagesFor(name, path);
    const bool preview = previewWidth >= 1;

    // A preview is read at full size into a scratch image first.
    Image16 scratch;
    Image16& read = preview ? scratch : target;
    const int32_t users = read.useCount;
    const bool keep = read.keep;
    ImportedImageInfo imported;
    BasImageInfo bas;
    bool ok = false;
    switch (kind) {
    case ImageKind::ScanFile:
        ok = scanimport::ReadScanFileImage(path, read, imported);
        break;
    case ImageKind::TiffFamily:
        ok = scanimport::ReadTiffFamilyImage(path, read, imported);
        break;
    case ImageKind::Bas:
        ok = scanimport::ReadBasImage(path, read, bas);
        break;
    case ImageKind::Common: {
        CommonImageRefusal refusal;
        ok = LoadCommonImageFile(path, read, &refusal);
        if (refusal.cause == CommonImageRefusal::Cause::TooLarge) {
            imported.problem = ImageReadProblem::TooLarge;
            imported.failure = TooLargeImageText(refusal.width, refusal.height);
        }
        break;
    }
    }
    read.useCount = users;
    read.keep = keep;
    const bool empty = read.pixels == nullptr || read.width <= 0 || read.height <= 0;
    if (!ok)
        return SetLoadError(WithReason(messages.failed, FailureReason(path, kind, name, imported)));
    if (empty)
        return SetLoadError(messages.noPicture);
    if (preview) {
        const int32_t targetUsers = target.useCount;
        ResampleNearest(scratch, target, PreviewRows(scratch, previewWidth), previewWidth);
        target.useCount = targetUsers;
        scratch.FreeBuffer();
    }

    GelInfo& info = Info();
    switch (kind) {
    case ImageKind::ScanFile:
        SetPhysicalSize(ClampToU32(imported.sizeX), ClampToU32(imported.sizeY));
        break;
    case ImageKind::TiffFamily:
        SetPhysicalSize(ClampToU32(imported.sizeX), ClampToU32(imported.sizeY));
        if (imported.logScale != 0)
            info.SetLogScaling(imported.logScale);
        else if (imported.squareRootScale != 0)
            info.SetSquareScaling(imported.squareRootScale);
        break;
    case ImageKind::Bas:
        SetPhysicalSize(ClampToU32(int64_t{bas.xResolution} * bas.width), ClampToU32(int64_t{bas.yResolution} * bas.height));
        info.SetDelogScaling(bas.a, bas.b);
        break;
    case ImageKind::Common:
        break;
    }
    PrepareLoadedImage(target);
    ComputeIntensityRange(target);
    if (&target == &raw_)
        BuildThumbnail();
    info.SetSourcePath(path);
    return true;
}

bool Gel::EnsureImage(Image16& image, int previewWidth)
{
    if (image.pixels != nullptr)
        return true;
    if (mapping_.IsOpen())
        return MapRawImage() && image.pixels != nullptr;
    return LoadImage(image, previewWidth);
}

void Gel::PrepareLoadedImage(Image16& image)
{
    if (HasLoadError() || image.pixels == nullptr)
        return;
    int factor = 0;
    if (GelContext* context = Context())
        factor = context->GelSettings().Live().ManualScalingFactor;
    const bool adjust = !Info().HasIntensityScaling();
    gelanalysis::ComputeDisplayRange(image, factor, adjust, adjust);
}

void Gel::BuildThumbnail()
{
    if (raw_.pixels == nullptr || raw_.height <= 0 || raw_.width <= 0)
        return;
    ResampleNearest(raw_, thumbnail_, PreviewRows(raw_, kThumbnailWidth), kThumbnailWidth);
}

const uint16_t* Gel::GetDisplayPixels()
{
    if (!showProcessed_)
        return raw_.pixels;
    int median = 3;
    int lowPass = 3;
    if (GelContext* context = Context()) {
        const CoreParameters& settings = context->GelSettings().Live();
        median = std::clamp(settings.MedianFilterRadius, 0, kMaxFilterRadius);
        lowPass = std::clamp(settings.LowPassFilterRadius, 0, kMaxFilterRadius);
    }
    if (processedValid_ && median == processedMedianRadius_ && lowPass == processedLowPassRadius_)
        return processed_.pixels;

    GelImageLock lock(*this);
    if (!lock.Ok())
        return nullptr;
    processedMedianRadius_ = median;
    processedLowPassRadius_ = lowPass;
    Image16 bordered;
    AddImageBorder(raw_, bordered, median, 0);
    if (median > 7)
        // Without progress the filter does not stop.
        static_cast<void>(CircularMedianFilter16(bordered, processed_, median, false));
    else
        // Without progress the filter does not stop.
        static_cast<void>(CircularMedianFilter8(bordered, processed_, median, false));

    // Few grey levels make a stepped image; smoothing hides the steps, the
    // more the fewer levels there are.
    // Noise on the steps does not count as levels (as for the detection
    // source, which this image shows).
    const int levels = CountEffectiveGreyLevels(processed_, 0, 65535);
    const int cap = levels <= 256 ? 3 : levels <= 500 ? 2 : levels <= 2000 ? 1 : 0;
    const int radius = std::min(lowPass, cap);
    if (radius > 0) {
        AddImageBorder(processed_, bordered, radius, 0);
        CircularMeanFilter(bordered, processed_, radius);
    }
    processedValid_ = true;
    return processed_.pixels;
}

// ---- Changes of the raw image -------------------------------------------------

void Gel::InvertImage(int operation)
{
    {
        GelImageLock lock(*this);
        if (HasLoadError() || GetCore() == nullptr || !lock.Ok() || !MakeRawImageOwned())
            return;
        ShowStatusText("Inverting source (" + GetName() + ") ...");
        for (int i = 0; i < raw_.height; ++i) {
            uint16_t* row = raw_.RowAt(i);
            for (int j = 0; j < raw_.width; ++j)
                row[j] = static_cast<uint16_t>(65535 - row[j]);
        }
        const uint16_t minimum = imageMinimum_;
        imageMinimum_ = static_cast<uint16_t>(65535 - imageMaximum_);
        imageMaximum_ = static_cast<uint16_t>(65535 - minimum);
        MarkImageChanged();
    }
    static_cast<void>(SaveGelImage(operation, *this));  // a failed save was shown as "Cannot save gel"
}

void Gel::RotateImage(int operation, double degrees)
{
    GelImageLock lock(*this);  // the size is known once the image was there
    const RotationTransform transform(degrees, raw_.width, raw_.height);
    TransformImage(transform, operation, transform.TargetWidth(), transform.TargetHeight());
}

void Gel::Rotate90(int operation, bool clockwise)
{
    GelImageLock lock(*this);
    const QuarterTurnTransform transform(clockwise, raw_.width, raw_.height);
    TransformImage(transform, operation, raw_.height, raw_.width);
}

void Gel::FlipImage(int operation, bool leftRight)
{
    GelImageLock lock(*this);
    const MirrorTransform transform(leftRight, raw_.width, raw_.height);
    TransformImage(transform, operation, raw_.width, raw_.height);
}

void Gel::TransformImage(const ImageTransform& transform, int operation, int newWidth, int newHeight)
{
    if (HasSpots()) {
        if (CoreServices* core = GetCore())
            core->Ask("Please delete spots before transforming the image", true, false);
        return;
    }
    {
        GelImageLock lock(*this);
        if (HasLoadError() || !lock.Ok())
            return;
        Image16 transformed;
        if (!TransformRaster(raw_, transform, newWidth, newHeight, transformed))
            return;
        // The millimetres follow the pixels: a quarter turn swaps them.
        const PhysicalSize physical = TransformedPhysicalSize(transform, {physicalWidth_, physicalHeight_}, raw_.width,
                                                              raw_.height, newWidth, newHeight);
        SetPhysicalSize(physical.width, physical.height);
        const int32_t users = raw_.useCount;
        raw_.ReleaseBuffer();  // unmaps a view of the old file
        raw_ = std::move(transformed);
        raw_.useCount = users;
        MarkImageChanged();
    }
    static_cast<void>(SaveGelImage(operation, *this));  // a failed save was shown as "Cannot save gel"

    OutlinePolygon& crop = GetCropPolygon();
    for (OutlinePoint& p : crop.outline.points) {
        int x = p.x;
        int y = p.y;
        transform.Forward(x, y);
        p = {TruncateToCoordinate(x), TruncateToCoordinate(y)};
    }
    if (crop.Count() > 0)
        Info().SaveCropPolygon(operation);
}
