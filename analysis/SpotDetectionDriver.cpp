#include "analysis/SpotDetectionDriver.h"

#include "analysis/PreparedSource.h"
#include "analysis/SpotDetection3.h"
#include "analysis/SpotNormalization.h"

#include "core/base/CoreServices.h"
#include "core/database/DatabaseManager.h"
#include "core/spot/EditablePolygon.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/GelLists.h"
#include "core/image/GreyLevels.h"
#include "core/image/ImageFilters.h"
#include "core/base/Log.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "core/base/ProgressScope.h"
#include "core/base/ServiceSlot.h"
#include "core/base/ThreadStart.h"
#include "core/spot/SpotDetectionService.h"
#include "core/settings/SettingLimits.h"
#include "core/spot/SpotRowStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace {

ServiceSlot<SpotDetectionPipeline>& ScaleSpaceSlot()
{
    static ServiceSlot<SpotDetectionPipeline> slot;
    return slot;
}

// Sums of the driver's step times (DetectSpotsStepTimes).
class StepTimes {
public:
    void Add(const char* name, double milliseconds)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (DetectionStep& step : steps_) {
            if (std::string_view(step.name) == name) {
                step.milliseconds += milliseconds;
                return;
            }
        }
        steps_.push_back({name, milliseconds});
    }
    std::vector<DetectionStep> Get() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return steps_;
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        steps_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<DetectionStep> steps_;
};

StepTimes& DriverStepTimes()
{
    static StepTimes times;
    return times;
}

// Adds the time from its making to Stop, or to its end, to the step `name`.
class StepTimer {
public:
    explicit StepTimer(const char* name) : name_(name) {}
    ~StepTimer() { Stop(); }
    StepTimer(const StepTimer&) = delete;
    StepTimer& operator=(const StepTimer&) = delete;

    void Stop()
    {
        if (stopped_)
            return;
        stopped_ = true;
        DriverStepTimes().Add(name_, std::chrono::duration<double, std::milli>(
                                         std::chrono::steady_clock::now() - start_).count());
    }

private:
    const char* name_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool stopped_ = false;
};

// The median filter's 8-bit counters hold a disc of radius 7 (177 pixels);
// larger discs need the 16-bit ones.
constexpr int kLargestMedianRadiusFor8Bit = 7;

// A question of the driver, put through the core; without a core the answer
// is the one that changes nothing.
bool AskQuestion(Gel& gel, const std::string& text)
{
    CoreServices* core = gel.GetCore();
    return core != nullptr && core->Ask(text, false, true);
}

void CancelCurrentScope()
{
    if (ProgressScope* scope = ProgressScope::Current())
        scope->Cancel();
}

// The standard detector with the gel's intensity scaling as level and
// intensity calibration (none when the scaling is no scaling).
SpotDetectionResult RunStandardPipeline(const DetectionParameters& parameters, const Image16& quantificationImage,
                                        const Image16& source, const IntensityCalibration* calibration,
                                        DetailedSpotList& spots, std::string& notes)
{
    return RunSpotDetection(parameters, &quantificationImage, source, calibration, calibration, spots, &notes);
}

}  // namespace

std::vector<DetectionStep> DetectSpotsStepTimes()
{
    return DriverStepTimes().Get();
}

void ResetDetectSpotsStepTimes()
{
    DriverStepTimes().Reset();
}

std::vector<DetailedSpot*> SpotPointers(const DetailedSpotList& spots)
{
    std::vector<DetailedSpot*> pointers;
    pointers.reserve(spots.size());
    for (const auto& spot : spots)
        pointers.push_back(spot.get());
    return pointers;
}

std::unique_ptr<IntensityCalibration> GelIntensityScaling(Gel& gel)
{
    const GelInfo& info = gel.Info();
    if (info.DelogRange() == 0.0 && info.SquareScale() == 0.0)
        return nullptr;
    return std::make_unique<IntensityCalibration>(info.DelogScale(), info.DelogRange(), info.SquareScale());
}

SpotDetectionPipeline SetScaleSpacePipeline(SpotDetectionPipeline pipeline)
{
    return ScaleSpaceSlot().Exchange(std::move(pipeline));
}

// ---- Steps free of gels -------------------------------------------------

int LowPassRadius(int greyLevels, int configured)
{
    int cap = 0;
    if (greyLevels <= 256)
        cap = 3;
    else if (greyLevels <= 500)
        cap = 2;
    else if (greyLevels <= 2000)
        cap = 1;
    return std::max(0, std::min(cap, configured));
}

namespace {

// The median of the source preparation; with progress it yields before
// every block of rows and stops when the current scope is cancelled.
bool MedianFilterSource(const Image16& raw, const DetectionParameters& parameters, Image16& out, bool progress)
{
    const int median = std::max(0, parameters.MedianFilterRadius);
    if (median > kLargestMedianRadiusFor8Bit)
        return CircularMedianFilter16(raw, out, median, progress);
    return CircularMedianFilter8(raw, out, median, progress);
}

// The low-pass filter and the border that follow the median; `beforeBorder`
// runs just before the border is added.
template <class BeforeBorder>
void LowPassAndBorder(const DetectionParameters& parameters, Image16& out, BeforeBorder&& beforeBorder)
{
    // Effective levels, not distinct values: a staircase of 8-bit steps with
    // a little noise on it still needs its steps smoothed away, or the
    // detection finds spots in the noise of the step edges.
    const int lowPass = LowPassRadius(CountEffectiveGreyLevels(out, 0, 65535), parameters.LowPassFilterRadius);
    if (lowPass != 0) {
        Image16 smoothed;
        CircularMeanFilter(out, smoothed, lowPass);
        out = std::move(smoothed);
    }
    // Held to the settings' bound: the border sizes the image every later
    // step allocates.
    const int border = std::min(parameters.BorderToAdd, setting_limits::kMaxBorderToAdd);
    if (border > 0) {
        beforeBorder();
        Image16 bordered;
        AddImageBorder(out, bordered, border, 0);
        out = std::move(bordered);
    }
}

}  // namespace

bool PrepareDetectionSource(const Image16& raw, const DetectionParameters& parameters, const std::string& name,
                            Image16& out)
{
    SetProgressText("Median filtering (" + name + ") ...");
    {
        const StepTimer timer("median filter");
        MedianFilterSource(raw, parameters, out, true);
    }
    YieldForProgress();
    if (!ProgressShouldContinue())
        return false;

    const StepTimer timer("low-pass and border");
    LowPassAndBorder(parameters, out, [&] { SetProgressText("Adding borders (" + name + ") ..."); });
    return true;
}

bool PrepareDetectionSourceQuietly(const Image16& raw, const DetectionParameters& parameters,
                                   const std::atomic<bool>& stop, Image16& out)
{
    {
        const StepTimer timer("median filter");
        MedianFilterSource(raw, parameters, out, false);
    }
    if (stop.load(std::memory_order_relaxed))
        return false;
    const StepTimer timer("low-pass and border");
    LowPassAndBorder(parameters, out, [] {});
    return true;
}

void FlagWeakSpots(DetailedSpotList& spots, float limit, double normalization)
{
    const double bound = std::isfinite(limit) ? std::trunc(static_cast<double>(limit)) : 0.0;
    for (const auto& spot : spots) {
        if (static_cast<double>(spot->intensity) * normalization < bound)
            spot->flags |= Spot::kBelowIntensityLimit;
        spot->UpdateActive();
    }
}

void DropInactiveSpots(DetailedSpotList& spots)
{
    std::erase_if(spots, [](const std::unique_ptr<DetailedSpot>& spot) { return !spot->active; });
}

void ShiftSpotsByBorder(DetailedSpotList& spots, int rawWidth, int rawHeight, int sourceWidth, int sourceHeight)
{
    const int64_t dw = static_cast<int64_t>(rawWidth) - sourceWidth;
    const int64_t dh = static_cast<int64_t>(rawHeight) - sourceHeight;
    if (dw == 0 && dh == 0)
        return;
    const float sx = static_cast<float>(dw) * 0.5f;
    const float sy = static_cast<float>(dh) * 0.5f;
    for (const auto& spot : spots) {
        spot->x += sx;
        spot->y += sy;
        for (OutlinePoint& point : spot->outline.points) {
            point.x = TruncateToCoordinate(static_cast<double>(point.x + sx));
            point.y = TruncateToCoordinate(static_cast<double>(point.y + sy));
        }
    }
}

std::string TooManySpotsQuestion(const std::string& gelName, int activeSpots)
{
    return "Gel '" + gelName + "':\nA large number of " + std::to_string(activeSpots) +
           " spots were detected!\nThis can slow down the calculation!\nYou should adjust the parameters in the "
           "settings.\nDo you want to proceed the spot detection?";
}

std::vector<Gel*> DetectionSetOf(Gel& gel)
{
    const int index = gel.GetMfaIndex();
    Experiment* experiment = gel.GetExperiment();
    if (index <= 0 || experiment == nullptr)
        return {&gel};
    std::vector<Gel*> set;
    for (Gel* other : CollectExperimentGels(*experiment)) {
        if (other->GetMfaIndex() == index)
            set.push_back(other);
    }
    if (set.empty())
        set.push_back(&gel);
    return set;
}

// ---- The processor ------------------------------------------------------

GelProcessor::GelProcessor() = default;

GelProcessor::~GelProcessor() = default;

void GelProcessor::AnnounceNextGel(Gel* next)
{
    next_ = next;
}

void GelProcessor::EndDetectionRun()
{
    next_ = nullptr;
    if (ahead_ != nullptr) {
        ahead_->Stop();
        ahead_.reset();
    }
}

void GelProcessor::PrepareNextAhead(Gel& current, Gel* next)
{
    // Gels of an MFA set are prepared from their IPS gel's source, and
    // another experiment's settings would first have to be read from the
    // database: those gels are prepared in their turn.
    if (next == nullptr || next == &current || ahead_ != nullptr || next->HasSpots() || next->IsAverageGel() ||
        next->GetMfaIndex() > 0 || next->GetExperiment() == nullptr ||
        next->GetExperiment() != current.GetExperiment())
        return;
    StepTimer loading("loading");
    ahead_ = std::make_unique<PreparedSource>(*next, GetGelDetectionParameters(*next));
}

bool GelProcessor::TakePreparedSource(Gel& gel, Image16& source, bool& imageOk)
{
    if (ahead_ == nullptr || &ahead_->GetGel() != &gel)
        return false;
    const std::unique_ptr<PreparedSource> ahead = std::move(ahead_);
    imageOk = ahead->ImageOk();
    if (!imageOk)
        return true;
    if (gel.IsPreparedImage()) {
        const StepTimer waiting("source wait");
        if (!ahead->Wait())
            // False only on a cancel, which the detection reads next.
            static_cast<void>(PrepareSourceImage(gel, source));
        else
            source = std::move(ahead->Source());
        return true;
    }
    // The texts and the Cancel check of PrepareDetectionSource, around the
    // work the worker did meanwhile.
    SetProgressText("Median filtering (" + sourceName + ") ...");
    bool ready = false;
    {
        const StepTimer waiting("source wait");
        ready = ahead->Wait();
    }
    YieldForProgress();
    if (!ProgressShouldContinue()) {
        source = std::move(ahead->Source());
        return true;
    }
    if (!ready) {
        // The worker ran out of memory: prepare the source here.
        static_cast<void>(PrepareSourceImage(gel, source));  // false only on a cancel, which the detection reads next
        return true;
    }
    if (GetGelDetectionParameters(gel).BorderToAdd > 0)
        SetProgressText("Adding borders (" + sourceName + ") ...");
    source = std::move(ahead->Source());
    return true;
}

const DetectionParameters& GelProcessor::GetGelDetectionParameters(Gel& gel)
{
    if (Experiment* experiment = gel.GetExperiment()) {
        experiment->Settings().EnsureLoaded();
        return experiment->Settings().Live();
    }
    static const DetectionParameters defaults;
    return defaults;
}

bool GelProcessor::PrepareSourceImage(Gel& gel, Image16& out)
{
    if (gel.IsPreparedImage()) {
        out.Assign(gel.RawImage());
        return true;
    }
    return PrepareDetectionSource(gel.RawImage(), GetGelDetectionParameters(gel), gel.GetName(), out);
}

namespace {

// A gel whose image cannot be had (a file missing or cut short, no address
// space to map it) is not detected, and the user hears why: a run that went
// on without its spots would match and report a spotless gel. False, what
// the detection then answers.
bool TellImageUnreadable(Gel& gel)
{
    const std::string message = ImageUnreadableMessage(gel.GetName(), gel.ImageFailure());
    if (CoreServices* core = gel.GetCore())
        core->Ask(message, true, false);
    else
        LogWarning(message);
    return false;
}

}  // namespace

bool GelProcessor::DetectAndQuantifySpots(Gel& gel, Image16& source, DetailedSpotList& spots, std::string& notes)
{
    sourceName = gel.GetName();
    SetProgressText("Loading source (" + sourceName + ") ...");
    if (bool imageOk = false; TakePreparedSource(gel, source, imageOk)) {
        if (!imageOk)
            return TellImageUnreadable(gel);
    } else {
        StepTimer loading("loading");
        GelImageLock lock(gel);
        loading.Stop();
        if (gel.HasLoadError() || !lock.Ok())
            return TellImageUnreadable(gel);
        static_cast<void>(PrepareSourceImage(gel, source));  // false only on a cancel, which the detection reads next
    }
    // Outline points are 16-bit: the detectors give no spots beyond that
    // size, which the user must hear of rather than see an empty gel.
    if (source.width > kMaxDetectionSide || source.height > kMaxDetectionSide) {
        if (CoreServices* core = gel.GetCore())
            core->Ask(ImageTooLargeMessage(sourceName), true, false);
        return false;
    }

    Image16 ipsSource;
    const Image16* detectionSource = &source;
    if (gel.GetMfaIndex() > 0 && !gel.IsIpsGel()) {
        Gel* ips = gel.GetIpsGel();
        if (ips == nullptr) {
            if (!AskQuestion(gel, "No IPS gel found for '" + sourceName + "'.\nProceed with standard spot detection?")) {
                CancelCurrentScope();
                gel.DetachFromExperiment();
                return false;
            }
        } else {
            SetProgressText("Loading source (" + ips->GetName() + ") ...");
            StepTimer loading("loading");
            GelImageLock lock(*ips);
            loading.Stop();
            if (ips->HasLoadError() || !lock.Ok())
                return TellImageUnreadable(*ips);
            // False only on a cancel, which the detection reads next.
            static_cast<void>(PrepareSourceImage(*ips, ipsSource));
            // The triplet's images are registered on each other; an IPS
            // source of another size would be read beyond this gel's image.
            if (ipsSource.width == source.width && ipsSource.height == source.height)
                detectionSource = &ipsSource;
            else
                LogWarning("gel " + sourceName + ": the IPS gel " + ips->GetName() +
                           " has another size; detecting on the gel's own image");
        }
    }

    YieldForProgress();
    if (!ProgressShouldContinue())
        return false;

    gel.DetachFromExperiment();
    SetProgressText("Detecting spots (" + sourceName + ") ...");
    const DetectionParameters& parameters = GetGelDetectionParameters(gel);
    const std::unique_ptr<IntensityCalibration> scaling = GelIntensityScaling(gel);
    SpotDetectionPipeline pipeline = RunStandardPipeline;
    if (parameters.SpotDetection3) {
        if (SpotDetectionPipeline scaleSpace = ScaleSpaceSlot().Get())
            pipeline = std::move(scaleSpace);
        else
            LogWarning("gel " + sourceName + ": the scale-space detector is not available; using the standard one");
    }
    StepTimer detecting("detection");
    const SpotDetectionResult result = pipeline(parameters, source, *detectionSource, scaling.get(), spots, notes);
    detecting.Stop();

    YieldForProgress();
    if (result.cancelled || !ProgressShouldContinue()) {
        spots.clear();
        gel.DetachFromExperiment();
        return false;
    }
    SetProgressText("Quantifying spots (" + sourceName + ") ...");
    return true;
}

bool GelProcessor::RenormalizeSpots(int operation, Gel& gel, const DetailedSpotList& spots)
{
    std::vector<const Spot*> records;
    records.reserve(spots.size());
    for (const auto& spot : spots)
        records.push_back(spot.get());
    return Renormalize(operation, gel, records);
}

bool GelProcessor::Renormalize(int operation, Gel& gel, std::span<const Spot* const> spots)
{
    if (spots.empty() || gel.IsAverageGel())
        return false;
    sourceName = gel.GetName();
    SetProgressText("Renormalizing spots (" + sourceName + ") ...");
    gel.Info().SetNormFactor(operation, ComputeGelNormFactor(GetGelDetectionParameters(gel), spots));
    return true;
}

void GelProcessor::FlagWeakSpots(Gel& gel, DetailedSpotList& spots)
{
    for (const auto& spot : spots)
        spot->gel = &gel;
    const double normalization = static_cast<double>(gel.Info().GelNormFactor()) * gel.NormFactor();
    ::FlagWeakSpots(spots, GetGelDetectionParameters(gel).FinalIntensityLimit, normalization);
}

bool GelProcessor::NormalizeAndClipSpots(int operation, Gel& gel, DetailedSpotList& spots)
{
    if (!RenormalizeSpots(operation, gel, spots))
        return false;
    SetProgressText("Intensity clipping (" + sourceName + ") ...");
    FlagWeakSpots(gel, spots);
    return true;
}

void GelProcessor::DropInactiveSpots(Gel& gel, DetailedSpotList& spots)
{
    if (!GetGelDetectionParameters(gel).StoreInactiveSpots)
        ::DropInactiveSpots(spots);
}

void GelProcessor::ShiftSpotsByBorder(Gel& gel, DetailedSpotList& spots, const Image16& source)
{
    ::ShiftSpotsByBorder(spots, gel.RawImage().width, gel.RawImage().height, source.width, source.height);
}

namespace {

// The gel set's working spots, one list per gel. `detectionIndex` keeps each
// remaining spot's place in the detector's list before inactive spots were
// dropped: the gels of an MFA set are detected from one source, so equal
// places name the same protein even where the gels dropped different spots.
struct GelDetection {
    Gel* gel = nullptr;
    DetailedSpotList spots;
    std::vector<int> detectionIndex;
};

// Drops the inactive spots as the settings say (into `dropped`, keeping the
// order of the others) and remembers where each remaining spot stood before.
void DropAndRemember(GelDetection& detection, DetailedSpotList& dropped)
{
    detection.detectionIndex.clear();
    const size_t n = detection.spots.size();
    if (GelProcessor::GetGelDetectionParameters(*detection.gel).StoreInactiveSpots) {
        for (size_t i = 0; i < n; ++i)
            detection.detectionIndex.push_back(static_cast<int>(i));
        return;
    }
    DetailedSpotList kept;
    kept.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        std::unique_ptr<DetailedSpot>& spot = detection.spots[i];
        if (spot->active) {
            kept.push_back(std::move(spot));
            detection.detectionIndex.push_back(static_cast<int>(i));
        } else {
            dropped.push_back(std::move(spot));
        }
    }
    detection.spots = std::move(kept);
}

// Numbers the spots 1, 2, 3 ... and appends them to the gel's spot list. The
// list was emptied before detection, so nothing points into it and nothing
// is rebased. A stored gel's spots leave their outlines behind (they load
// from the rows on demand); an unstored gel has no rows, so its spots keep
// them.
void GiveSpotsToGel(Gel& gel, const DetailedSpotList& spots, bool stored)
{
    SpotList& list = gel.Spots();
    for (size_t j = 0; j < spots.size(); ++j) {
        DetailedSpot& spot = *spots[j];
        spot.id = static_cast<int32_t>(j + 1);
        spot.gel = &gel;
        Spot copy(static_cast<const Spot&>(spot));
        if (!stored)
            copy = static_cast<const Spot&>(spot);
        list.AppendSpot(std::move(copy), true);
    }
}

// Stores what the set detected: for each gel the detection notes as its
// technical notes and no intensity clipping, then its spot rows (new rows
// only: the gel had none) and a commit, so that every gel is complete in the
// database before the next one is written.
//
// A gel's spot rows go in several statements and one commit: when any of
// them, or the commit, is refused (a full disk), what was sent is rolled
// back, the rows of the set's gels stored before are ended, and every gel of
// the set is left without spots, so that the next detection finds them
// spotless and detects them whole. The notes go first because they commit
// on their own, which must not carry half a gel's rows with it. False after
// such a failure (reported by the database layer).
bool StoreDetectionSet(int operation, std::vector<GelDetection>& set, const std::string& notes)
{
    std::vector<Gel*> stored;
    for (GelDetection& detection : set) {
        Gel& gel = *detection.gel;
        SetProgressText("Saving spots '" + gel.GetName() + "' ...");
        Experiment* experiment = gel.GetExperiment();
        DatabaseManager* db = experiment != nullptr ? experiment->GetOpenDatabase() : nullptr;
        const int errors = db != nullptr ? db->ReportedErrorCount() : 0;
        gel.Info().SetTechNotes(notes, operation);
        gel.Info().SetIntensityClip(operation, -1.0f, -1.0f);
        if (db == nullptr)
            continue;
        // The notes' own commits report a refusal but give no answer.
        if (db->ReportedErrorCount() == errors &&
            SpotRowStore(*db).StoreSpots(operation, gel, SpotPointers(detection.spots), false) && db->Commit()) {
            stored.push_back(&gel);
            continue;
        }
        // The detection fails either way.
        static_cast<void>(db->Rollback());
        for (Gel* done : stored)
            ExperimentStore(*db).DeleteGelData(operation, done->GetExperimentId(), done->DatabaseId());
        if (!stored.empty())
            (void)db->Commit();  // a refusal was reported; the set has failed either way
        for (GelDetection& member : set)
            member.gel->DetachFromExperiment();
        return false;
    }
    return true;
}

int GroupIndexOf(const Gel& gel)
{
    return gel.Group() != nullptr ? gel.Group()->GetIndex() : 0;
}

// The MFA set's gels are registered on their IPS gel: its first landmark
// anchors them at the origin unless the user set one, and each other gel's
// match with the IPS gel gets one primary vector per spot the two gels
// share. The match keeps its gels in group order (the IPS gel first on equal
// indices); each vector holds the spot of the match's second gel first.
void FillMfaMatches(int operation, Gel& ips, std::vector<GelDetection>& set, bool stored)
{
    const GelLandmark* first = ips.Landmark(0);
    if (first == nullptr || first->state == -2)
        ips.SetLandmark(0, 0, 0);
    Experiment* experiment = ips.GetExperiment();
    const auto ipsDetection =
        std::find_if(set.begin(), set.end(), [&](const GelDetection& d) { return d.gel == &ips; });
    if (experiment == nullptr || ipsDetection == set.end())
        return;
    std::unordered_map<int, Spot*> ipsSpotAt;
    for (size_t j = 0; j < ipsDetection->detectionIndex.size(); ++j)
        ipsSpotAt.emplace(ipsDetection->detectionIndex[j], ips.Spots().ItemAt(static_cast<int>(j)));

    MatchMatrix& matrix = experiment->GetMatchMatrix();
    for (GelDetection& detection : set) {
        Gel& gel = *detection.gel;
        if (&gel == &ips)
            continue;
        const bool ipsFirst = GroupIndexOf(ips) <= GroupIndexOf(gel);
        PairMatch* match = ipsFirst ? matrix.GetOrCreateMatch(0, &ips, &gel) : matrix.GetOrCreateMatch(0, &gel, &ips);
        if (match == nullptr)
            continue;
        match->EnsureLoaded();
        match->Vectors().Reset(0);
        for (size_t j = 0; j < detection.detectionIndex.size(); ++j) {
            const auto partner = ipsSpotAt.find(detection.detectionIndex[j]);
            if (partner == ipsSpotAt.end())
                continue;
            Spot* spot = gel.Spots().ItemAt(static_cast<int>(j));
            if (ipsFirst)
                match->AddVector(-1, spot, partner->second, MatchVector::kPrimary);
            else
                match->AddVector(-1, partner->second, spot, MatchVector::kPrimary);
        }
        if (stored)
            static_cast<void>(match->Save(operation));  // a refusal is reported and fails a batch line
        else
            match->RecountVectors(-1);
    }
}

}  // namespace

std::string ImageUnreadableMessage(const std::string& gelName, const std::string& reason)
{
    return "Gel '" + gelName + "': its image cannot be read (" + reason + ").\nNo spots were detected on it.";
}

std::string ImageTooLargeMessage(const std::string& gelName)
{
    return gelName + ": the image is too large for spot detection (at most " + std::to_string(kMaxDetectionSide) +
           " x " + std::to_string(kMaxDetectionSide) + " pixels).";
}

std::string DetectionSetTooLargeMessage(const std::string& gelName, int gels)
{
    return "Gel '" + gelName + "':\nIts MFA set holds " + std::to_string(gels) + " gels, but at most " +
           std::to_string(kMaxDetectionSetGels) +
           " gels can be detected together.\nSpot detection is stopped; no spots were stored.";
}

bool GelProcessor::DetectSpotsOnGels(int operation, Gel& gel)
{
    // A source prepared ahead for another gel is of no use any more.
    if (ahead_ != nullptr && &ahead_->GetGel() != &gel) {
        ahead_->Stop();
        ahead_.reset();
    }
    Gel* const next = std::exchange(next_, nullptr);
    if (gel.HasSpots() || gel.IsAverageGel())
        return true;
    const std::vector<Gel*> members = DetectionSetOf(gel);
    if (members.size() > static_cast<size_t>(kMaxDetectionSetGels)) {
        if (CoreServices* core = gel.GetCore())
            core->Ask(DetectionSetTooLargeMessage(gel.GetName(), static_cast<int>(members.size())), true, false);
        CancelCurrentScope();
        return false;
    }
    std::vector<GelDetection> set;
    for (Gel* member : members)
        set.push_back({member, {}, {}});
    const bool stored = gel.DatabaseId() > 0;

    std::string notes;
    // Spot records and source images, freed on a thread of their own once
    // the set is stored (the old gel's outlines and levels cost the user-
    // interface thread milliseconds to free).
    DetectionLeftovers leftovers;
    for (GelDetection& detection : set) {
        Gel& member = *detection.gel;
        Image16& source = leftovers.images.emplace_back();
        if (!DetectAndQuantifySpots(member, source, detection.spots, notes))
            return false;
        // The next gel's source is prepared while this set is flagged and
        // stored; the detector's threads are free again by now.
        if (&detection == &set.back())
            PrepareNextAhead(gel, next);
        const StepTimer timer("flagging");
        // The crop polygon is drawn on the raw image; the offset truncates
        // where the spot shift below keeps the exact half pixel.
        const int dx = (member.RawImage().width - source.width) / 2;
        const int dy = (member.RawImage().height - source.height) / 2;
        SpotList::ApplyCropFlags(member.GetCropPolygon(), SpotPointers(detection.spots), dx, dy);
        // False only when there was nothing to renormalize.
        static_cast<void>(NormalizeAndClipSpots(operation, member, detection.spots));
        DropAndRemember(detection, leftovers.spots.emplace_back());
        ShiftSpotsByBorder(member, detection.spots, source);
    }

    {
        const StepTimer timer("flagging");
        for (GelDetection& detection : set)
            GiveSpotsToGel(*detection.gel, detection.spots, stored);
    }

    const int limit = GetGelDetectionParameters(gel).SpotCountWarningLimit;
    for (GelDetection& detection : set) {
        Gel& member = *detection.gel;
        if (member.GetMfaIndex() > 0 && !member.IsIpsGel())
            continue;
        const int active = member.Spots().CountActiveSpots();
        if (active > limit && !AskQuestion(member, TooManySpotsQuestion(member.GetName(), active))) {
            CancelCurrentScope();
            // Every gel of the set took its spots above; none of them may
            // keep spots that are not stored.
            for (GelDetection& other : set)
                other.gel->DetachFromExperiment();
            return false;
        }
    }

    if (stored) {
        const StepTimer timer("storing");
        if (!StoreDetectionSet(operation, set, notes))
            return false;
    }

    if (Gel* ips = gel.GetMfaIndex() > 0 ? gel.GetIpsGel() : nullptr)
        FillMfaMatches(operation, *ips, set, stored);

    for (GelDetection& detection : set)
        leftovers.spots.push_back(std::move(detection.spots));
    FreeInBackground(std::move(leftovers));
    return true;
}

void GelProcessor::FreeInBackground(DetectionLeftovers leftovers)
{
    // Assigning waits for the previous thread; the spots are no one's but
    // these lists', so freeing them touches nothing the caller uses.
    try {
        freeing_ = StartJThread([owned = std::move(leftovers)]() mutable {
            owned.spots.clear();
            owned.images.clear();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the lists went down here, with the function
        // that held them.
    }
}

bool GelProcessor::RenormalizeSpots(int operation, Gel& gel)
{
    std::vector<const Spot*> spots;
    for (const Spot& spot : gel.Spots().Spots())
        spots.push_back(&spot);
    return Renormalize(operation, gel, spots);
}

namespace {

// The scale-space detector as a pipeline: it reads grey values only, so the
// gel's intensity scaling does not reach it.
SpotDetectionResult RunScaleSpacePipeline(const DetectionParameters& parameters, const Image16& quantificationImage,
                                          const Image16& source, const IntensityCalibration* /*calibration*/,
                                          DetailedSpotList& spots, std::string& notes)
{
    return RunSpotDetection3(parameters, &quantificationImage, source, spots, &notes);
}

}  // namespace

void RegisterSpotDetection()
{
    SetScaleSpacePipeline(RunScaleSpacePipeline);
    auto processor = std::make_shared<GelProcessor>();
    spotdetection::Services services;
    services.detectSpotsOnGels = [processor](int operation, Gel& gel) {
        return processor->DetectSpotsOnGels(operation, gel);
    };
    services.renormalizeSpots = [processor](int operation, Gel& gel) { return processor->RenormalizeSpots(operation, gel); };
    services.announceNextGel = [processor](Gel* next) { processor->AnnounceNextGel(next); };
    services.endDetectionRun = [processor] { processor->EndDetectionRun(); };
    spotdetection::SetServices(std::move(services));
}
