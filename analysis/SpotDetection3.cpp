#include "analysis/SpotDetection3.h"

#include "analysis/CraterSpots.h"
#include "analysis/DiscFilters.h"
#include "analysis/PlateauRuns.h"
#include "analysis/SpotQuantification.h"
#include "analysis/WorkerPool.h"

#include "core/base/ProgressScope.h"
#include "core/base/ThreadStart.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <limits>
#include <system_error>
#include <utility>

namespace {

// A candidate must be the brightest within this disc.
constexpr int kMaximumRadius = 4;
// Outlines are 16-bit points.
constexpr int kMaxSide = std::numeric_limits<int16_t>::max();
// The largest disc must fit the image.
constexpr int kMinSide = 2 * kLargestScale + 1;

SpotDetectionResult Cancelled(SpotDetectionResult result, DetailedSpotList& spots)
{
    spots.clear();
    result.cancelled = true;
    return result;
}

// Where the scale loop spends its time, summed over the scales. Plateau
// growing may overlap the next scale's erosion (see ExtractAllScales): its
// time is that of the thread that grows, and `waiting` the part of it the
// loop had to wait for.
struct ScaleLoopTimes {
    double erosions = 0;
    double maxima = 0;
    double runs = 0;
    double plateaus = 0;
    double waiting = 0;
};

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Clears the frame of `radius` pixels inside the eroded image's place in
// the mask (rows and columns scale .. scale + size - 1), which the marking
// of maxima leaves alone; the marking writes every pixel within, and the
// plateau runs read nothing outside. Stale marks of a finer scale outside
// that place are never read again, since the place shrinks with the scale.
void ClearMaskFrame(Image8& mask, const Image16& eroded, int scale, int radius)
{
    const int rows = eroded.height;
    const int columns = eroded.width;
    const int frame = std::min(radius, std::max(rows, columns));
    for (int i = 0; i < rows; ++i) {
        uint8_t* row = mask.RowAt(i + scale) + scale;
        if (i < frame || i >= rows - frame) {
            std::memset(row, 0, static_cast<std::size_t>(columns));
            continue;
        }
        const int side = std::min(frame, columns);
        std::memset(row, 0, static_cast<std::size_t>(side));
        std::memset(row + columns - side, 0, static_cast<std::size_t>(side));
    }
}

// The candidates of every scale, fine to coarse. False when cancelled.
//
// Each scale is eroded, its maxima marked and its plateau runs found on all
// threads; the runs are then united into plateaus on a thread of their own
// (with more than one thread) while the next scale is eroded into the same
// rasters, which the runs no longer need. Each scale's candidates are
// appended in scale order, as one after the other would.
bool ExtractAllScales(const Image16& source, ScaleCandidateList& candidates, ScaleLoopTimes& times)
{
    using Clock = std::chrono::steady_clock;
    const bool overlap = AnalysisThreadCount() > 1;
    Image16 eroded;
    Image8 mask;
    if (!mask.Reallocate(source.height, source.width, 0))
        return true;
    mask.Fill(0);
    PlateauRuns runs;
    ScaleCandidateList found;
    double growing = 0;
    std::future<void> grower;
    const auto collect = [&] {
        if (!grower.valid())
            return;
        const auto start = Clock::now();
        grower.get();
        times.waiting += MillisecondsSince(start);
        times.plateaus += growing;
        candidates.insert(candidates.end(), found.begin(), found.end());
        found.clear();
    };
    for (int scale = 0; scale <= kLargestScale; ++scale) {
        auto start = Clock::now();
        bool goOn = DiscMinimumFilter(source, eroded, scale);
        times.erosions += MillisecondsSince(start);
        if (goOn) {
            start = Clock::now();
            ClearMaskFrame(mask, eroded, scale, kMaximumRadius);
            goOn = MarkLocalMaximaMask(eroded, mask, kMaximumRadius, scale);
            times.maxima += MillisecondsSince(start);
        }
        // The runs of the scale before are free once its plateaus are grown.
        collect();
        if (!goOn)
            return false;
        start = Clock::now();
        runs.Find(eroded, mask, scale);
        times.runs += MillisecondsSince(start);
        if (!overlap) {
            start = Clock::now();
            runs.Grow(candidates);
            times.plateaus += MillisecondsSince(start);
            continue;
        }
        try {
            CheckThreadStart();
            grower = std::async(std::launch::async, [&] {
                const auto begin = Clock::now();
                runs.Grow(found);
                growing = MillisecondsSince(begin);
            });
        } catch (const std::system_error&) {
            // No thread to be had: the plateaus grow here, as with one
            // thread.
            start = Clock::now();
            runs.Grow(candidates);
            times.plateaus += MillisecondsSince(start);
        }
    }
    collect();
    return true;
}

// The crater seeds: minima at or above the crater centre limit.
void AppendCraterSeeds(const Image16& source, uint16_t centreLimit, DetailedSpotList& spots)
{
    Image8 mask;
    if (!MarkLocalMinimaMask(source, mask, kMaximumRadius) || mask.IsEmpty())
        return;
    for (int row = 0; row < source.height; ++row) {
        const uint16_t* pixels = source.RowAt(row);
        uint8_t* marks = mask.RowAt(row);
        for (int column = 0; column < source.width; ++column)
            if (pixels[column] < centreLimit)
                marks[column] = 0;
    }
    ScaleCandidateList seeds;
    ExtractScaleCandidates(source, mask, seeds, 0);
    for (const ScaleCandidate& c : seeds) {
        auto spot = std::make_unique<DetailedSpot>(nullptr, c.x, c.y, 1.0f, c.value, 1.0f);
        spot->flags |= DetailedSpot::kCrater | DetailedSpot::kCraterSeed;
        spot->intensity = 1.0f;
        spot->listIndex = static_cast<int32_t>(spots.size());
        spots.push_back(std::move(spot));
    }
}

}  // namespace

void DetectionSpotGrid::Build(const DetailedSpotList& spots, int width, int height)
{
    spots_ = &spots;
    grid_.Build(
        static_cast<int>(spots.size()), width, height,
        [&](int i) {
            const DetailedSpot& s = *spots[static_cast<std::size_t>(i)];
            return std::pair<float, float>(s.x, s.y);
        },
        [&](int i) { return spots[static_cast<std::size_t>(i)]->active; });
}

void DeactivateSpotsNearCrater(const DetailedSpot& crater, const DetectionSpotGrid& grid)
{
    for (const int32_t packed : crater.pointPairs) {
        grid.Query(static_cast<float>(PackedColumn(packed)), static_cast<float>(PackedRow(packed)), 1,
                   [](DetailedSpot& spot) {
                       if (spot.active && (spot.flags & DetailedSpot::kCrater) == 0 &&
                           spot.RadiusFactor() < kCraterProofScore)
                           spot.Reject(DetailedSpot::kUnderCrater);
                   });
    }
}

void QuantifyCraterSpots3(const DerivedDetectionParameters& derived, DetailedSpotList& spots, const Image16& source)
{
    // The shared stage floods, measures and tests the craters; without a
    // label image it deactivates nothing: this detector has no seed cells,
    // so covered spots are found by their distance instead.
    QuantifyCraterSpots(derived, spots, source, SpotLabelImage(), {});
    DetectionSpotGrid grid;
    grid.Build(spots, source.width, source.height);
    for (const auto& spot : spots)
        if (spot->active && (spot->flags & DetailedSpot::kCrater) != 0)
            DeactivateSpotsNearCrater(*spot, grid);
}

SpotDetectionResult RunSpotDetection3(const DetectionParameters& parameters, const Image16* quantificationImage,
                                      const Image16& source, DetailedSpotList& spots, std::string* derivedText)
{
    SpotDetectionResult result;
    DetectionStepClock clock(result.steps);
    spots.clear();
    spots.shrink_to_fit();
    DetectionParameters p = parameters;
    p.Sanitize();

    DerivedDetectionParameters& derived = result.derived;
    derived.Clear();
    derived.Noise = DetectionNoiseLevel(p, source, nullptr);
    DeriveDetectionLimits(p, source, derived);
    clock.Mark("noise and limits");
    // Tops below the middle of the grey range start their domains at one
    // pixel: a faint top's scale says more about the noise than its size.
    const int middleLevel = (static_cast<int>(derived.HstgLow) + derived.HstgHigh) * 50 / 100;
    if (derivedText)
        *derivedText = derived.Format();
    if (!ProgressShouldContinue())
        return Cancelled(result, spots);
    if (source.IsEmpty() || source.height < kMinSide || source.width < kMinSide || source.height > kMaxSide ||
        source.width > kMaxSide)
        return result;

    ScaleCandidateList candidates;
    ScaleLoopTimes times;
    if (!ExtractAllScales(source, candidates, times) || !ProgressShouldContinue())
        return Cancelled(result, spots);
    clock.Mark("scales");
    // The parts of "scales"; plateau growing may overlap the erosions.
    result.steps.push_back({"scale erosions", times.erosions});
    result.steps.push_back({"scale maxima", times.maxima});
    result.steps.push_back({"scale plateau runs", times.runs});
    result.steps.push_back({"scale plateaus", times.plateaus});
    result.steps.push_back({"scale plateau wait", times.waiting});
    std::vector<DetectionStep> choiceSteps;
    DetectionStepClock choiceClock(choiceSteps);
    ChooseScaleCandidates(candidates, source.width, source.height, &choiceClock);
    for (const ScaleCandidate& c : candidates) {
        if (!c.chosen || c.absorbed)
            continue;
        const float radius = c.value < middleLevel ? 1.0f : static_cast<float>(c.scale + 1);
        auto spot = std::make_unique<DetailedSpot>(nullptr, c.x, c.y, radius, c.value, c.score);
        spot->intensity = 1.0f;
        spot->listIndex = static_cast<int32_t>(spots.size());
        spots.push_back(std::move(spot));
    }
    candidates = ScaleCandidateList();
    if (p.CraterDetection)
        AppendCraterSeeds(source, derived.CrtrMinLmt, spots);
    clock.Mark("choice");
    result.steps.insert(result.steps.end(), choiceSteps.begin(), choiceSteps.end());

    const Image16* quantification = quantificationImage ? quantificationImage : &source;
    if (!QuantifySpots(p, derived, spots, quantification, source, nullptr, nullptr, DomainMode::Disc))
        return Cancelled(result, spots);
    YieldForProgress();
    if (!ProgressShouldContinue())
        return Cancelled(result, spots);
    clock.Mark("quantification");
    if (p.CraterDetection) {
        QuantifyCraterSpots3(derived, spots, source);
        clock.Mark("craters");
    }
    YieldForProgress();
    if (!ProgressShouldContinue())
        return Cancelled(result, spots);
    return result;
}
