/*
 * Builds a temporary gel from a cutter's camera image and ties it to a scanner gel through the
 * experiment's match matrix. Loading runs in a fixed order: read the file, scale, prepare, detect
 * spots, match; each step works on what the one before left in the gel. The object owns the gel
 * and its group, while the match lives in the matrix and is looked up again whenever it is needed.
 * Scale and border are recorded on the way, since later position conversion has to undo both.
 */
#include "export/PickerImage.h"

#include "analysis/GelImageTransformations.h"
#include "analysis/PairMatchDriver.h"
#include "analysis/SpotDetectionDriver.h"
#include "core/base/ProgressScope.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/GelInfo.h"
#include "core/match/MatchMatrix.h"
#include "core/match/MatchVector.h"
#include "core/match/PairMatch.h"
#include "core/settings/CoreSettings.h"
#include "core/spot/SpotDetectionService.h"
#include "core/spot/SpotList.h"

#include <algorithm>

namespace {

// Replaces the gel's raw pixels by `image`, which the gel keeps (nothing
// of the picker gel is ever written to a file).
void ReplaceRawImage(Gel& gel, Image16&& image)
{
    Image16& raw = gel.RawImage();
    // The replacement happens while LoadAndMatch holds a GelImageLock, so the user count in place
    // has to survive the move, which would otherwise bring in the new image's count.
    const int32_t users = raw.useCount;
    raw = std::move(image);
    raw.useCount = users;
    gel.MarkImageChanged();
}

bool Continue()
{
    YieldForProgress();
    return ProgressShouldContinue();
}

}  // namespace

PickerImage::PickerImage(Gel& scannerGel) : scannerGel_(scannerGel) {}

PickerImage::~PickerImage()
{
    // Matches refer to the picker gel and the gel was built on the group's pointer, so they go in
    // the order matches, gel, group.
    if (Experiment* experiment = scannerGel_.GetExperiment())
        experiment->GetMatchMatrix().RemoveMatchesOfGel(gel_.get());
    gel_.reset();
    group_.reset();
}

PairMatch* PickerImage::FindMatch() const
{
    Experiment* experiment = scannerGel_.GetExperiment();
    return experiment != nullptr ? experiment->GetMatchMatrix().FindMatch(&scannerGel_, gel_.get()) : nullptr;
}

std::unique_ptr<PickerImage> PickerImage::LoadAndMatch(Gel& scannerGel, const std::string& path,
                                                       const std::string& reference)
{
    Experiment* experiment = scannerGel.GetExperiment();
    if (experiment == nullptr)
        return nullptr;
    // Plain new, because make_unique cannot reach the private constructor. From here on an early
    // return destroys the object, and its destructor clears away gel, group and match.
    std::unique_ptr<PickerImage> picker(new PickerImage(scannerGel));
    picker->group_ = std::make_unique<GelGroup>(experiment, 0, 0, 0);
    picker->group_->SetColour(RgbColour{150, 150, 149});
    picker->gel_ = std::make_unique<Gel>(picker->group_.get(), 0);
    Gel& gel = *picker->gel_;
    gel.SetFilePath(path);
    gel.SetNewImagePath(reference);

    SetProgressText("Load picker image...");
    {
        GelImageLock image(gel);
        if (!image.Ok() || gel.HasLoadError() || gel.RawImage().width <= 0 || gel.RawImage().height <= 0)
            return nullptr;

        SetProgressText("Scale picker image...");
        int scannerWidth = 0;
        int scannerHeight = 0;
        {
            // The scanner image is needed only for its size, so its lock ends at once.
            GelImageLock scanner(scannerGel);
            scannerWidth = scannerGel.RawImage().width;
            scannerHeight = scannerGel.RawImage().height;
        }
        if (scannerWidth <= 0 || scannerHeight <= 0)
            return nullptr;
        // The smaller ratio keeps the result within the scanner gel on both axes: a 1000 x 1000
        // image against a scanner gel 2000 wide and 1600 high gets min(1.6, 2.0) = 1.6.
        double scale = std::min(static_cast<double>(scannerHeight) / gel.RawImage().height,
                                static_cast<double>(scannerWidth) / gel.RawImage().width);
        experiment->Settings().EnsureLoaded();
        const double setting = experiment->Settings().Live().PickerImageScale;
        Image16 scaled;
        ScaleUpImage(gel, scaled, setting, scale);
        picker->scale_ = scale;
        // When scaling yields no pixels, the gel keeps the image as loaded.
        if (scaled.pixels != nullptr && scaled.width > 0 && scaled.height > 0)
            ReplaceRawImage(gel, std::move(scaled));

        const int scaledWidth = gel.RawImage().width;
        Image16 prepared;
        GelProcessor processor;
        if (!processor.PrepareSourceImage(gel, prepared))
            return nullptr;
        if (prepared.pixels != nullptr) {
            // Half the change in width, taken before the image is moved away: 1600 columns growing
            // to 1620 give 10, shrinking to 1594 give -3.
            picker->border_ = (prepared.width - scaledWidth) / 2;
            ReplaceRawImage(gel, std::move(prepared));
            gel.SetPreparedImage(true);
        }
    }
    if (!Continue())
        return nullptr;

    SetProgressText("Detect spots on picker image...");
    if (!spotdetection::DetectSpotsOnGels(-1, gel) || !Continue())
        return nullptr;  // the user was told why

    SetProgressText("Match picker image spots with scanner gel spots...");
    PairMatch* match = experiment->GetMatchMatrix().GetOrCreateMatch(-1, &scannerGel, &gel);
    if (match == nullptr || !Continue())
        return nullptr;
    return picker;
}

bool PickerImage::RedoMatching()
{
    PairMatch* match = FindMatch();
    return match != nullptr && match->Recompute(-1, true, false);
}

bool PickerImage::TransformSpotsToPickerImage()
{
    PairMatch* match = FindMatch();
    if (match == nullptr)
        return false;
    // A cancelled or impossible match leaves no meshes to send the spots through.
    if (!match->Recompute(-1, false, true))
        return false;
    gel_->DetachFromExperiment();
    TransferSpotsThroughMatch(*match, scannerGel_, *gel_);
    const float factor = scannerGel_.Info().GelNormFactor();
    gel_->Info().SetNormFactor(-1, factor);
    gel_->SetNormFactor(scannerGel_.NormFactor());
    // The old vectors belong to the detected spots just replaced. They are cleared only after the
    // transfer, which still goes through this match.
    match->Vectors().Reset(0);
    SpotList& pickerSpots = gel_->Spots();
    SpotList& scannerSpots = scannerGel_.Spots();
    // Pairing by index holds only if no spot was lost on the way; with unequal counts, index i
    // could name two different spots.
    if (pickerSpots.GetCount() == scannerSpots.GetCount()) {
        for (int i = 0; i < pickerSpots.GetCount(); ++i)
            match->AddVector(-1, &pickerSpots[i], &scannerSpots[i], MatchVector::kPrimary);
    }
    return true;
}
