#include "analysis/SpotDetection.h"

#include "analysis/CraterSpots.h"
#include "analysis/DiscFilters.h"
#include "analysis/ImageStatistics.h"
#include "analysis/LargePageBuffer.h"
#include "analysis/NoiseEstimation.h"
#include "analysis/SpotQuantification.h"
#include "analysis/SpotSeeds.h"
#include "analysis/Stripes.h"
#include "analysis/WorkerPool.h"

#include "core/base/ProgressScope.h"
#include "core/spot/SpotLink.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// A seed must be the brightest within this disc.
constexpr int kSeedRadius = 4;
// The local background: the source eroded by this disc. Seeds nearer the
// edge than this never become spots.
constexpr int kBackgroundRadius = 15;
// Seeds this close with no valley between them are one spot.
constexpr double kMergeReach = 2.0 * std::numbers::sqrt2;
// Outlines are 16-bit points.
constexpr int kMaxSide = std::numeric_limits<int16_t>::max();

// Truncates toward zero into 0..65535.
uint16_t GrayLimit(double value)
{
    if (!(value >= 1.0))
        return 0;
    return static_cast<uint16_t>(std::min(value, 65535.0));
}

// Truncates toward zero into the int range.
int IntLimit(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(value), double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

// The histogram rank of floor(n p / 100) (low) or ceil(n p / 100) (high),
// with the count kept within 0..n.
int PercentRank(const GrayHistogram& histogram, float percent, bool roundUp)
{
    const double n = static_cast<double>(histogram.Total());
    double k = n * static_cast<double>(percent) * 0.01;
    k = roundUp ? std::ceil(k) : std::floor(k);
    k = std::clamp(k, 0.0, n);
    return CumulativeRank(histogram, static_cast<uint64_t>(k));
}

// Removes the crater seeds whose source value lies below the crater centre
// limit (they cannot be the centre of a saturated spot).
void FilterCraterSeeds(const Image16& source, SpotLabelImage& labels, uint16_t minimum)
{
    for (int i = kBackgroundRadius; i < source.height - kBackgroundRadius; ++i) {
        const uint16_t* row = source.RowAt(i);
        uint32_t* cells = labels.RowAt(i);
        for (int j = kBackgroundRadius; j < source.width - kBackgroundRadius; ++j)
            if (HasFlag(cells[j], kFreeCell | kMinimumSeed) && (cells[j] & kMinimumSeed) != 0 && row[j] < minimum)
                cells[j] &= ~kMinimumSeed;
    }
}

SpotDetectionResult Cancelled(SpotDetectionResult result, DetailedSpotList& spots)
{
    spots.clear();
    result.cancelled = true;
    return result;
}

}  // namespace

float DetectionNoiseLevel(const DetectionParameters& parameters, const Image16& source,
                          const IntensityCalibration* calibration)
{
    if (parameters.NoiseEstimate != 0.0f)
        return parameters.NoiseEstimate;
    return static_cast<float>(EstimateNoise(source, calibration));
}

void DeriveDetectionLimits(const DetectionParameters& p, const Image16& source, DerivedDetectionParameters& derived)
{
    GrayHistogram histogram;
    CumulativeHistogram(CentralWindow(ViewOf(source)), histogram, 0, 65535, 1.0);
    derived.HstgLow = static_cast<uint16_t>(PercentRank(histogram, p.CraterLowerReference, false));
    derived.HstgHigh = static_cast<uint16_t>(PercentRank(histogram, p.CraterUpperReference, true));
    // In single precision, as the limits always were.
    const float low = derived.HstgLow;
    const float high = derived.HstgHigh;
    const float noise = derived.Noise;
    derived.StrtLmt = GrayLimit((static_cast<int>(derived.HstgLow) + derived.HstgHigh) * 80 / 100);
    derived.CrtrCntrLmt = GrayLimit(noise * p.CraterMinContrast);
    derived.CrtrRghnLmt = GrayLimit(noise * p.CraterMaxRoughness);
    derived.CrtrMinLmt = GrayLimit((low * (100.0f - p.CraterMinCenter) + high * p.CraterMinCenter) * 0.01f);
    derived.CrtrBrdrLmt = GrayLimit((low * (100.0f - p.CraterMinRidge) + high * p.CraterMinRidge) * 0.01f);
    derived.CrtrBrdrCntrLmt = GrayLimit((high - low) * p.CraterRidgeContrast * 0.01f);
    derived.PxlCntrLmt = 0;
}

SpotDetectionResult RunSpotDetection(const DetectionParameters& parameters, const Image16* quantificationImage,
                                     const Image16& source, const IntensityCalibration* levelCalibration,
                                     const IntensityCalibration* intensityCalibration, DetailedSpotList& spots,
                                     std::string* derivedText)
{
    SpotDetectionResult result;
    DetectionStepClock clock(result.steps);
    spots.clear();
    spots.shrink_to_fit();
    DetectionParameters p = parameters;
    p.Sanitize();

    SetProgressText("Detecting noise level...");
    DerivedDetectionParameters& derived = result.derived;
    derived.Clear();
    derived.Noise = DetectionNoiseLevel(p, source, intensityCalibration);
    clock.Mark("noise");
    if (!ProgressShouldContinue())
        return Cancelled(result, spots);

    SetProgressText("Calculating pixel statistics...");
    DeriveDetectionLimits(p, source, derived);
    clock.Mark("limits");
    if (derivedText)
        *derivedText = derived.Format();
    if (!ProgressShouldContinue())
        return Cancelled(result, spots);
    if (source.IsEmpty() || source.height > kMaxSide || source.width > kMaxSide)
        return result;
    const int seedContrastLimit = IntLimit(static_cast<double>(derived.Noise * p.AnalysisContrastLimit));

    // Every cell starts free, with the maxima marked in the same pass; the
    // stripes run on all threads, which also spreads the first touch of the
    // raster's pages.
    SpotLabelImage labels(source.height, source.width, SpotLabelImage::UnsetCells{});
    if (labels.Rows() != source.height)
        return result;
    if (!FillMarkingLocalMaxima(source, labels, kSeedRadius, kMaximumSeed, kFreeCell))
        return Cancelled(result, spots);
    YieldForProgress();
    if (!ProgressShouldContinue())
        return Cancelled(result, spots);
    if (p.CraterDetection) {
        if (!MarkLocalMinima(source, labels, kSeedRadius, kMinimumSeed))
            return Cancelled(result, spots);
        YieldForProgress();
    }

    clock.Mark("extremes");
    labels.SetBorder(kBackgroundRadius, kFreeCell);
    SeedSpots seeds;
    {
        // The background lives in this block only: it is gone before the
        // domain image exists, so that the rasters of a run stay within 8
        // bytes a pixel. It is the source eroded by the disc, without the
        // margin where the disc does not fit.
        const int backRows = std::max(source.height - 2 * kBackgroundRadius, 0);
        const int backColumns = std::max(source.width - 2 * kBackgroundRadius, 0);
        const LargePageBuffer<uint16_t> backBuffer(static_cast<std::size_t>(backRows) *
                                                   static_cast<std::size_t>(backColumns));
        const MutableGrayView background{backBuffer.Data(), backRows, backColumns, backColumns};
        const bool filtered = background.IsEmpty() || DiscMinimumRows(ViewOf(source), kBackgroundRadius, background);
        YieldForProgress();
        if (!filtered || !ProgressShouldContinue())
            return Cancelled(result, spots);
        clock.Mark("background");
        if (p.CraterDetection) {
            SetProgressText("Filter crater spots...");
            FilterCraterSeeds(source, labels, derived.CrtrMinLmt);
        }
        const GrayView view = ViewOf(source);
        const GrayView back = background;
        GrowSeedSpots(labels, view, back, kBackgroundRadius, seedContrastLimit, 0, kMaximumSeed, 0, seeds);
        // Without crater detection no cell carries the minimum bit: the
        // crater pass would read every cell and find nothing.
        if (p.CraterDetection)
            GrowSeedSpots(labels, view, back, kBackgroundRadius, -65536, derived.CrtrMinLmt, kMinimumSeed,
                          DetailedSpot::kCrater, seeds);
        clock.Mark("seeds");
    }
    MergeSeedsWithoutValley(ViewOf(source), labels, kMergeReach, IntLimit(derived.Noise * 0.5), DetailedSpot::kCrater,
                            seeds);
    SetProgressText("Spot merging...");
    FinishSeedMerging(seeds, labels, spots);
    seeds = SeedSpots();
    clock.Mark("merging");
    // Label cells refer to spots by their index now; quantification sorts
    // the list, so the crater stage keeps this table.
    std::vector<DetailedSpot*> spotOfCell;
    spotOfCell.reserve(spots.size());
    for (const auto& spot : spots)
        spotOfCell.push_back(spot.get());
    if (!ProgressShouldContinue())
        return Cancelled(result, spots);
    // Only the crater stage reads the labels after merging: without it they
    // go before quantification makes its domain raster, which keeps the
    // peak of a run at 6 bytes a pixel of rasters.
    if (!p.CraterDetection)
        labels = SpotLabelImage();

    SetProgressText("Spot quantification...");
    const Image16* quantification = quantificationImage ? quantificationImage : &source;
    if (!QuantifySpots(p, derived, spots, quantification, source, intensityCalibration, levelCalibration,
                       DomainMode::SeedPoint)) {
        result.cancelled = true;
        return result;
    }
    clock.Mark("quantification");
    if (p.CraterDetection) {
        SetProgressText("Crater spot quantification...");
        QuantifyCraterSpots(derived, spots, source, labels, spotOfCell);
        clock.Mark("craters");
    }

    // This detector makes no links itself; links that later stages add to
    // its spots are resolved the same way. Group tags come from the shared
    // generator's sequence, here started afresh for each run.
    std::vector<SpotLinkNode*> nodes;
    nodes.reserve(spots.size());
    for (const auto& spot : spots)
        nodes.push_back(&spot->links);
    int32_t tagState = 1;
    ResolveSpotLinks(nodes, 0, tagState);
    ResolveSpotLinks(nodes, SpotLink::kKind, tagState);
    clock.Mark("links");

    YieldForProgress();
    result.cancelled = !ProgressShouldContinue();
    return result;
}
