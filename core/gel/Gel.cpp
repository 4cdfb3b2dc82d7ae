/*
 * Implements a gel's identity, the life of its raw pixels, its display range and its landmark,
 * crop and puzzle queries. Most getters go through Info(), which loads the stored attributes on
 * first use, while experiment services are reached through Context(), which may be null. Pixels
 * are held by a use count: AcquireImage maps or loads them, and the last ReleaseImage drops them
 * unless the keep flag is set. Code that changes pixels first needs an owned buffer
 * (MakeRawImageOwned) and afterwards calls MarkImageChanged, which sets that flag and refreshes
 * what is derived from the image. The range is computed on demand, with equal minimum and maximum
 * as the sign that this is still to be done.
 */
#include "core/gel/Gel.h"

#include "core/base/CoreServices.h"
#include "core/helpers/Crc32.h"
#include "core/helpers/Euid.h"
#include "core/gel/GelContext.h"
#include "core/gel/GelImageAnalysis.h"
#include "core/gel/GelImageFile.h"
#include "core/gel/GelLists.h"
#include "core/journal/OperationCodes.h"
#include "core/gel/ModelOperations.h"
#include "core/settings/CoreSettings.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// A gel outside any experiment (an average being built, a test's) reaches
// the current session.
CoreServices* CoreOf(Experiment* experiment)
{
    const GelContext* context = GelContextOf(experiment);
    return context != nullptr ? context->GelCore() : GetCoreServices();
}

Experiment* ExperimentOfGroup(GelGroup* group)
{
    const GelGroupLink* link = GelGroupLinkOf(group);
    return link != nullptr ? link->GroupExperiment() : nullptr;
}

// Zero means the size is not known and gives an empty text. 123456 micrometres give "123.5 mm".
std::string MillimetreText(uint32_t micrometres)
{
    if (micrometres == 0)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.1f mm", micrometres * 0.001);
    return text;
}

// "id" and an operation id, or a counter that keeps apart the files of gels
// of one name ("id57", "id57_2", "id_2").
bool IsImageFileIdSuffix(const std::string& suffix)
{
    if (suffix.size() <= 2 || suffix.compare(0, 2, "id") != 0)
        return false;
    const auto digitsFrom = [&](std::size_t at) {
        while (at < suffix.size() && suffix[at] >= '0' && suffix[at] <= '9')
            ++at;
        return at;
    };
    // The digits after "id" may be missing only when "_" and a number follow: "id57" and "id_2"
    // pass, while "id" and "id57_" do not.
    const std::size_t end = digitsFrom(2);
    if (end == suffix.size())
        return true;
    return suffix[end] == '_' && end + 1 < suffix.size() && digitsFrom(end + 1) == suffix.size();
}

}  // namespace

std::string GelNameFromPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);  // the extension
    // The second dot is looked for only after the extension is gone, and its suffix goes only when
    // it is a known one: "a/x.id57_2.tif" gives "x", but "x.v2.tif" keeps "x.v2".
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) {
        const std::string suffix = name.substr(dot + 1);
        if (suffix == "gel" || IsImageFileIdSuffix(suffix))
            name.erase(dot);
    }
    return name;
}

std::string GelEuidOfName(const std::string& name)
{
    std::string euid;
    EncodeEuidDigits(euid, Crc32OfString(name));
    return euid;
}

// The experiment is looked up from the group here and then kept. The calibration is given a
// pointer to the live CalibRotated setting rather than a copy, so it follows later changes of it,
// and the settings must outlive its use.
Gel::Gel(GelGroup* group, int id)
    : experiment_(ExperimentOfGroup(group)), id_(id), group_(group), info_(*this, CoreOf(ExperimentOfGroup(group))),
      histogram_(std::make_unique<GelHistogram>(*this))
{
    // Spot records reach their gel through this conversion.
    static const bool hostInstalled = [] {
        // The function-local static makes the installation run once, with the first gel built,
        // however many follow.
        InstallSpotHostOfGel([](Gel* gel) -> SpotHost* { return gel; });
        return true;
    }();
    (void)hostInstalled;
    spots_.SetHost(this, this);
    if (GelContext* context = Context()) {
        context->GelSettings().EnsureLoaded();
        info_.GetCalibration().SetRotatedReference(&context->GelSettings().Live().CalibRotated);
    }
}

// The context is told first, while the gel is still whole. A view of the file has to be given back
// before mapping_ closes, since raw_ would otherwise point into a mapping that is gone.
Gel::~Gel()
{
    // Superspots, matches and the gel set let go of the gel.
    if (GelContext* context = Context())
        context->ReleaseGel(*this, false);
    // Whoever held this gel as the IPS gel of a triplet lets go of it.
    ClearGelReferencesTo(this);
    // A released image has already let go of its view.
    if (!raw_.owned && raw_.pixels != nullptr)
        raw_.ReleaseBuffer();
    mapping_.Close();
}

// Asks the present group on each call, whereas experiment_ was fixed at construction. After
// SetGroup this id follows the new group, but GetExperiment does not.
int Gel::GetExperimentId() const
{
    const GelGroupLink* link = GelGroupLinkOf(group_);
    return link != nullptr ? link->GroupSourceExperimentId() : 0;
}

void Gel::DetachFromExperiment()
{
    // The context lets go of the gel before the list is cleared, while the spots it may refer to
    // still exist. The flag true marks a gel that lives on; the destructor passes false.
    if (GelContext* context = Context())
        context->ReleaseGel(*this, true);
    spots_.Clear();
}

GelContext* Gel::Context() const
{
    return GelContextOf(experiment_);
}

CoreServices* Gel::GetCore() const
{
    return CoreOf(experiment_);
}

void Gel::TellAboutSpots(const std::string& text)
{
    if (CoreServices* core = GetCore())
        core->Ask(text, true, false);
}

// Code that runs while the attributes are being loaded uses InfoRecord() instead, which does not
// start a load.
GelInfo& Gel::Info()
{
    info_.EnsureLoaded();
    return info_;
}

// ---- Names ------------------------------------------------------------------

std::string Gel::GetName()
{
    return GelNameFromPath(FilePath());
}

const std::string& Gel::FilePath()
{
    return Info().FilePath();
}

void Gel::SetFilePath(std::string path)
{
    Info().SetFilePathInMemory(std::move(path));
}

std::string Gel::GetFileName()
{
    const std::string& path = FilePath();
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const std::string& Gel::GetEuid()
{
    if (euid_.empty())
        euid_ = GelEuidOfName(GetName());
    return euid_;
}

std::string Gel::GetWidthMmText() const
{
    return MillimetreText(physicalWidth_);
}

std::string Gel::GetHeightMmText() const
{
    return MillimetreText(physicalHeight_);
}

std::string Gel::GetDescription()
{
    return GetFileName() + " (" + std::to_string(raw_.width) + "x" + std::to_string(raw_.height) + ") - " +
           std::to_string(SpotCount()) + " spots (" + std::to_string(ActiveSpotCount()) + " active) -" +
           Info().Annotation();
}

std::string Gel::GetSizeDescription()
{
    return GetFileName() + " ( width = " + std::to_string(raw_.width) + ", height = " + std::to_string(raw_.height) +
           ", num. spots = " + std::to_string(ActiveSpotCount()) + " )";
}

// ---- Images -----------------------------------------------------------------

bool Gel::AcquireImage()
{
    // The count goes up before anything can fail, so a failed call must be balanced by
    // ReleaseImage as well. GelImageLock does this on every path.
    ++raw_.useCount;
    if (raw_.pixels != nullptr)
        return true;
    // Attributes read anew open the file they name (ForgetGelImageFile).
    info_.EnsureLoaded();
    // Loading the attributes may itself have brought in the pixels, so they are checked again
    // before a second load is started.
    if (raw_.pixels != nullptr)
        return true;
    if (raw_.mappedFile != nullptr || mapping_.IsOpen())
        return MapRawImage();
    return LoadImage(raw_, -1);
}

void Gel::ReleaseImage()
{
    // The count stops at 0, so a surplus release cannot make it negative and upset the next user's
    // count.
    if (raw_.useCount > 0)
        --raw_.useCount;
    if (raw_.useCount > 0 || raw_.pixels == nullptr)
        return;
    const int rows = raw_.height, width = raw_.width, stride = raw_.stride;
    if (raw_.owned) {
        // Kept pixels hold changes that the file may not have yet; freeing them here would lose
        // these. They stay in memory without a user.
        if (raw_.keep)
            return;
        raw_.FreeBuffer();
    } else {
        if (mapping_.IsMapped())
            mapping_.Unmap();
        raw_.pixels = nullptr;
    }
    // A released image keeps its size for the views and the file writer.
    raw_.height = rows;
    raw_.width = width;
    raw_.stride = stride;
}

// The size must already be in raw_, since only the bare pixel block is mapped. On failure the
// mapping is undone and raw_ stays without pixels.
bool Gel::MapRawImage()
{
    if (!mapping_.IsOpen())
        return false;
    // The pixel block is used in place as uint16 values: little-endian, as
    // the file stores them.
    static_assert(std::endian::native == std::endian::little);
    const uint8_t* view = mapping_.Map();
    if (view == nullptr)
        return false;
    const int rows = raw_.height, width = raw_.width, stride = raw_.stride;
    // Two bytes for each pixel, counted by stride and not by width: 1000 rows with a stride of
    // 1200 need 2400000 bytes. The 64-bit factors keep large sizes from overflowing, and a shorter
    // file is refused, since reading past its end would fail later.
    const uint64_t needed = 2 * static_cast<uint64_t>(rows) * static_cast<uint64_t>(stride);
    if (rows <= 0 || width <= 0 || stride < width || mapping_.Size() < needed) {
        mapping_.Unmap();
        return false;
    }
    // The count belongs to the gel's users and not to the buffer, so it is carried over when raw_
    // is replaced.
    const int32_t users = raw_.useCount;
    if (reinterpret_cast<uintptr_t>(view) % alignof(uint16_t) != 0) {
        // A block at an odd offset (a file not written here) cannot be read
        // in place; it is copied, and the copy is freed like a view.
        Image16 copy(rows, width, stride);
        if (copy.pixels != nullptr)
            std::memcpy(copy.pixels, view, static_cast<size_t>(needed));
        mapping_.Unmap();
        if (copy.pixels == nullptr)
            return false;
        raw_ = std::move(copy);
        // The copy equals the file, so the last release may free it and a later AcquireImage maps
        // the file again.
        raw_.keep = false;
    } else {
        // The view is never written: every change copies it first
        // (MakeRawImageOwned).
        raw_.pixels = reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(view));
        raw_.owned = false;
        raw_.mappedFile = &mapping_;
    }
    raw_.height = rows;
    raw_.width = width;
    raw_.stride = stride;
    raw_.useCount = users;
    return true;
}

// Call this before writing to raw_ pixels, with the image acquired: without pixels it returns
// false. Pointers to the old pixels are not valid after a copy was made.
bool Gel::MakeRawImageOwned()
{
    if (raw_.owned)
        return raw_.pixels != nullptr;
    if (raw_.pixels == nullptr)
        return false;
    // The copy is complete before the view is given up, so when memory runs out the gel still has
    // its readable view.
    Image16 copy;
    copy.CopyFrom(raw_);
    if (copy.pixels == nullptr)
        return false;
    const int users = raw_.useCount;
    raw_.ReleaseBuffer();  // unmaps
    raw_ = std::move(copy);
    raw_.useCount = users;
    // The copy is about to differ from the file, so the last release must not drop it.
    raw_.keep = true;
    return true;
}

bool Gel::SetLoadError(std::optional<std::string> message)
{
    loadError_ = std::move(message);
    return false;
}

std::string Gel::ImageFailure() const
{
    // An empty load error still counts for HasLoadError but says nothing to the user, so the next
    // source is tried.
    if (loadError_ && !loadError_->empty())
        return *loadError_;
    if (!mapping_.LastError().empty())
        return mapping_.LastError();
    return "the image has no pixels";
}

// To be called after raw pixels were changed in place. The processed image is only marked stale
// and rebuilt when needed, but the thumbnail is rebuilt at once. The intensity range is left
// alone; ComputeIntensityRange sets it after this call.
void Gel::MarkImageChanged()
{
    raw_.keep = true;
    processedValid_ = false;
    modificationTime_ = static_cast<int32_t>(std::time(nullptr));
    BuildThumbnail();
}

// Only settles the path and records it in the attributes under the operation; no pixels are
// written here.
std::string Gel::MakeImageFilePath(int operation, const std::string& baseName)
{
    std::string folder;
    if (GelContext* context = Context())
        folder = context->GelsFolder(true);
    const std::string path = folder + "/" + GelImageFileName(baseName, operation);
    Info().SetFilePath(operation, path);
    return path;
}

void Gel::SetNewImagePath(std::string path)
{
    pickerImagePath_ = std::move(path);
}

// ---- Display range ----------------------------------------------------------

void Gel::GetIntensityRange(int* minimum, int* maximum, bool useUserRange)
{
    // A user maximum of -1, the initial value, means that no user range is set; the user minimum
    // alone does not count.
    if (useUserRange && userMaximum_ > -1) {
        if (minimum != nullptr)
            *minimum = userMinimum_;
        if (maximum != nullptr)
            *maximum = userMaximum_;
        return;
    }
    if (imageMinimum_ == imageMaximum_)
        ComputeIntensityRange(raw_);
    if (minimum != nullptr)
        *minimum = imageMinimum_;
    if (maximum != nullptr)
        *maximum = imageMaximum_;
}

void Gel::ComputeIntensityRange(Image16& image)
{
    // A preview or thumbnail is measured as it is; only the raw image needs
    // its pixels held (and loaded) for the time.
    std::optional<GelImageLock> lock;
    if (&image == &raw_)
        lock.emplace(*this);
    if (HasLoadError() || image.pixels == nullptr) {
        imageMinimum_ = 0;
        imageMaximum_ = 65535;
        return;
    }
    const bool mayInvert = !Info().HasIntensityScaling();
    // The analysis may invert the pixels in place, which a read-only view of the file does not
    // allow, so the copy comes first. If it cannot be made, the range stays as it was.
    if (mayInvert && &image == &raw_ && !MakeRawImageOwned())
        return;
    const gelanalysis::DisplayRange range = gelanalysis::ComputeDisplayRangeAutoInvert(image, mayInvert);
    if (range.inverted && &image == &raw_)
        MarkImageChanged();
    int low = std::clamp(range.low, 0, 65535);
    int high = std::clamp(range.high, 0, 65535);
    // An image of one grey value still gets a range: the maximum goes up,
    // or at the top of the scale the minimum goes down, rather than wrap.
    if (high <= low) {
        // A flat image of 500 gets 500..501, one of 65535 gets 65534..65535. Unequal ends matter
        // because equal ones mean "not yet computed" and would start the work again at each
        // request.
        high = low;
        if (high < 65535)
            ++high;
        else
            --low;
    }
    imageMinimum_ = static_cast<uint16_t>(low);
    imageMaximum_ = static_cast<uint16_t>(high);
}

// If the other gel's range is not computed yet, its equal values are copied, and this gel works
// out its own at the next request.
void Gel::CopyIntensityRange(const Gel* other)
{
    imageMinimum_ = other != nullptr ? other->imageMinimum_ : 0;
    imageMaximum_ = other != nullptr ? other->imageMaximum_ : 65535;
}

void Gel::SetDisplayRange(int colourMode, int minimum, int maximum)
{
    if (colourMode >= 0)
        colourDisplay_ = colourMode != 0;
    if (minimum >= 0)
        userMinimum_ = minimum;
    if (maximum >= 0)
        userMaximum_ = maximum;
}

void Gel::ApplyHistogramLines()
{
    histogram_->SetColourMode(colourDisplay_);
    // Reads the record as it stands, without starting a load, so the attributes must be there
    // already. A negative line leaves the user value as it is.
    GelInfo& info = InfoRecord();
    const int minimum = info.HistogramLine(colourDisplay_ ? GelInfo::kMinLineColour : GelInfo::kMinLine);
    const int maximum = info.HistogramLine(colourDisplay_ ? GelInfo::kMaxLineColour : GelInfo::kMaxLine);
    if (minimum >= 0)
        userMinimum_ = minimum;
    if (maximum >= 0)
        userMaximum_ = maximum;
}

GelHistogram& Gel::GetHistogram()
{
    if (!histogram_->IsComputed()) {
        // The pixels must stay in memory from the range to the end of Compute. The lock that
        // ComputeIntensityRange takes inside this one only raises the count.
        GelImageLock lock(*this);
        if (imageMinimum_ == imageMaximum_)
            ComputeIntensityRange(raw_);
        histogram_->Compute(imageMinimum_, imageMaximum_);
    }
    return *histogram_;
}

// ---- Calibration, landmarks, crop polygon, MFA, puzzle ------------------------

void Gel::SetCalibration(const Calibration& calibration)
{
    GelInfo& info = Info();
    info.GetCalibration().Assign(calibration);
    static_cast<void>(info.SaveCalibration());  // a refusal was reported; the gel keeps what is stored
}

// Overwrites whatever the slot holds, a set landmark or a freed one.
void Gel::SetLandmark(int slot, int x, int y)
{
    if (slot < 0 || slot >= kLandmarkSlots)
        return;
    auto& landmark = landmarks_[static_cast<size_t>(slot)];
    if (!landmark)
        landmark = std::make_unique<GelLandmark>();
    *landmark = {x, y, -1};
}

void Gel::ToggleLandmark(int x, int y)
{
    for (auto& landmark : landmarks_) {
        if (!landmark || landmark->state != -1)
            continue;
        const int64_t dx = landmark->x - int64_t{x};
        const int64_t dy = landmark->y - int64_t{y};
        // Nearer than 8 pixels counts as a hit: an offset of (5, 6) gives 61 and frees the
        // landmark, (8, 0) gives 64 and does not. The first hit in slot order is taken, not the
        // nearest.
        if (dx * dx + dy * dy < 64) {
            landmark->state = -2;
            return;
        }
    }
    // Reached only without a hit. A slot that was never used or was freed (-2) takes the new
    // landmark.
    for (auto& landmark : landmarks_) {
        if (!landmark)
            landmark = std::make_unique<GelLandmark>();
        else if (landmark->state != -2)
            continue;
        *landmark = {x, y, -1};
        return;
    }
}

// A freed slot still returns its landmark, so callers must check for state -1 and not only for
// null. The gel keeps ownership.
const GelLandmark* Gel::Landmark(int slot) const
{
    if (slot < 0 || slot >= kLandmarkSlots)
        return nullptr;
    return landmarks_[static_cast<size_t>(slot)].get();
}

// For an MFA gel with an IPS gel the reference leads into that other gel's record, so a change
// through it shows on the gels that share the polygon.
OutlinePolygon& Gel::GetCropPolygon()
{
    GelInfo& info = Info();
    if (info.MfaIndex() > 0 && info.IpsGel() != nullptr)
        return info.IpsGel()->Info().CropPolygon();
    return info.CropPolygon();
}

bool Gel::CanModifyCropPolygon()
{
    // A gel that takes part in a triplet without being its IPS gel uses a polygon that is not its
    // own, so it may not edit it.
    if (GetMfaIndex() > 0 && !IsIpsGel())
        return false;
    const GelContext* context = Context();
    return context != nullptr && context->AllowsGelOperation(OperationCode::MODIFY_CROP_POLYGON);
}

bool Gel::RemoveCropPolygon(int code)
{
    if (experiment_ == nullptr)
        return false;
    return modeloperations::SetCropPolygon(*experiment_, {this}, nullptr, code);
}

Gel* Gel::GetIpsGel()
{
    return Info().IpsGel();
}

bool Gel::IsIpsGel()
{
    return Info().IpsGel() == this;
}

int Gel::GetPuzzleFractionId()
{
    const std::string& text = Info().PuzzleFractionId();
    if (text.empty())
        return -1;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number that fits: "12" gives 12, while "12a" and 3000000000 give
    // -1. The range check matters where long has more than 32 bits, as the cast would cut the
    // value.
    if (end == text.c_str() || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return -1;
    return static_cast<int>(value);
}

const std::string& Gel::GetPuzzleGradientInfo()
{
    // The function returns a reference, so the empty answer needs a string that outlives the call.
    static const std::string kNone;
    GelContext* context = Context();
    if (context == nullptr)
        return kNone;
    const std::string* info = context->GelGradientInfo(Info().PuzzleGradientId());
    return info != nullptr ? *info : kNone;
}

int Gel::GetPuzzleGradientValue()
{
    const std::string& text = GetPuzzleGradientInfo();
    int value = 0;
    constexpr std::string_view kShift = "Shift = ";
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + at, end - at);
        if (line.size() > kShift.size() && line.substr(0, kShift.size()) == kShift) {
            // strtol needs a terminated string, which a view into the text is not. Text after the
            // digits is accepted, and a line without a usable number leaves the earlier value.
            const std::string number(line.substr(kShift.size()));
            char* stop = nullptr;
            const long v = std::strtol(number.c_str(), &stop, 10);
            if (stop != number.c_str() && v >= INT32_MIN && v <= INT32_MAX)
                value = static_cast<int>(v);
        }
        // Skips a whole run of line ends, so CR LF and blank lines yield no empty lines. In "Shift
        // = 5\r\nShift = 12 mm" the first line ends at 9, the next starts at 11, and the result is
        // 12.
        at = text.find_first_not_of("\r\n", end);
        if (at == std::string::npos)
            break;
    }
    return value;
}
