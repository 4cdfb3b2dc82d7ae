#include "analysis/SpotDetection3.h"

#include "analysis/CraterSpots.h"
#include "analysis/DiscFilters.h"
#include "analysis/SpotQuantification.h"
#include "analysis/WorkerPool.h"

#include "core/base/ProgressScope.h"

#include <array>
#include <future>
#include <limits>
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

// The candidates of every scale, fine to coarse. False when cancelled.
//
// Growing a scale's plateaus is one sequential scan, as long as the eroding
// and marking of a scale on all threads: with more than one thread it runs
// on a thread of its own while the next scale is eroded and marked into the
// other of two sets of rasters. Each scale's candidates are appended in
// scale order, as one after the other would.
bool ExtractAllScales(const Image16& source, ScaleCandidateList& candidates)
{
    struct ScaleRasters {
        Image16 eroded;
        Image8 mask;
        ScaleCandidateList found;
    };
    const bool overlap = AnalysisThreadCount() > 1;
    std::array<ScaleRasters, 2> rasters;
    for (int k = 0; k < (overlap ? 2 : 1); ++k)
        if (!rasters[static_cast<std::size_t>(k)].mask.Reallocate(source.height, source.width, 0))
            return true;
    std::future<void> growing;
    int grown = -1;  // the scale whose plateaus `growing` grows
    const auto collect = [&] {
        if (!growing.valid())
            return;
        growing.get();
        ScaleCandidateList& found = rasters[static_cast<std::size_t>(grown % 2)].found;
        candidates.insert(candidates.end(), found.begin(), found.end());
        found = ScaleCandidateList();
    };
    for (int scale = 0; scale <= kLargestScale; ++scale) {
        ScaleRasters& r = rasters[overlap ? static_cast<std::size_t>(scale % 2) : 0];
        bool goOn = DiscMinimumFilter(source, r.eroded, scale);
        if (goOn) {
            r.mask.Fill(0);
            goOn = MarkLocalMaximaMask(r.eroded, r.mask, kMaximumRadius, scale);
        }
        if (!goOn) {
            if (growing.valid())
                growing.wait();
            return false;
        }
        if (!overlap) {
            ExtractScaleCandidates(r.eroded, r.mask, candidates, scale);
            continue;
        }
        collect();
        grown = scale;
        growing = std::async(std::launch::async,
                             [&r, scale] { ExtractScaleCandidates(r.eroded, r.mask, r.found, scale); });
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
    if (!ExtractAllScales(source, candidates) || !ProgressShouldContinue())
        return Cancelled(result, spots);
    clock.Mark("scales");
    ChooseScaleCandidates(candidates, source.width, source.height);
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
