#include "analysis/ImageStatistics.h"
#include "analysis/SpotDetection.h"
#include "analysis/WorkerPool.h"

#include "tests/analysis/DetectionGels.h"
#include "tests/support/RecordingProgressScope.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

int CountActive(const DetailedSpotList& spots)
{
    return static_cast<int>(std::count_if(spots.begin(), spots.end(), [](const auto& s) { return s->active; }));
}

DetailedSpotList Detect(const Image16& image, const DetectionParameters& parameters = {}, std::string* text = nullptr)
{
    DetailedSpotList spots;
    RunSpotDetection(parameters, nullptr, image, nullptr, nullptr, spots, text);
    return spots;
}

// Every field the detector writes.
void ExpectSameSpots(const DetailedSpotList& a, const DetailedSpotList& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const DetailedSpot& p = *a[i];
        const DetailedSpot& q = *b[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(p.x, q.x);
        ASSERT_EQ(p.y, q.y);
        ASSERT_EQ(p.r, q.r);
        ASSERT_EQ(p.flags, q.flags);
        ASSERT_EQ(p.active, q.active);
        ASSERT_EQ(p.intensity, q.intensity);
        ASSERT_EQ(p.weightedX, q.weightedX);
        ASSERT_EQ(p.weightedY, q.weightedY);
        ASSERT_EQ(p.outline.points, q.outline.points);
        ASSERT_EQ(p.outline.backgroundLevel, q.outline.backgroundLevel);
        ASSERT_EQ(p.outline.secondBackgroundLevel, q.outline.secondBackgroundLevel);
        ASSERT_EQ(p.outline.peakLevel, q.outline.peakLevel);
        ASSERT_EQ(p.borderLevel, q.borderLevel);
        ASSERT_EQ(p.minimumGray, q.minimumGray);
        ASSERT_EQ(p.maximumGray, q.maximumGray);
    }
}

// The isolated-spot gel: 1024 x 1024, background 2000, noise 20, 100 round
// spots of sigma 4..10 and amplitude 600..20000, 40 pixels apart at least,
// median filtered with radius 3. Rendered once for the tests that share it.
const synthgel::Gel& IsolatedGel()
{
    static const synthgel::Gel gel = detectiongels::IsolatedSpotGel(1024, 1024, 10, 10, 1);
    return gel;
}

// Its spots with the default parameters, detected once.
const DetailedSpotList& IsolatedSpots()
{
    static const DetailedSpotList spots = Detect(IsolatedGel().image);
    return spots;
}

TEST(SpotDetection, IsolatedSpotsAreFoundOnceEachWithin1PixelOfTheirCentres)
{
    const synthgel::Gel& gel = IsolatedGel();
    const DetailedSpotList& spots = IsolatedSpots();
    EXPECT_EQ(CountActive(spots), 100);
    const std::vector<int> nearest = detectiongels::NearestActiveSpots(spots, gel.truth, 1.0);
    for (std::size_t t = 0; t < gel.truth.size(); ++t)
        EXPECT_GE(nearest[t], 0) << "true spot " << t << " at " << gel.truth[t].x << ", " << gel.truth[t].y;
    std::vector<int> sorted = nearest;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());  // one spot per true spot
}

TEST(SpotDetection, IntensitiesAreProportionalToVolumesAndRadiiGrowWithSigma)
{
    const synthgel::Gel& gel = IsolatedGel();
    const DetailedSpotList& spots = IsolatedSpots();
    const std::vector<int> nearest = detectiongels::NearestActiveSpots(spots, gel.truth, 1.0);
    // The median filter of the preparation already takes up to 10 % of a
    // narrow spot's volume; the detector can only measure what is left, so
    // the volumes compared are those of the noise-free gel prepared alike
    // (summed over 5 sigma around each spot).
    synthgel::GelSpec clean;
    clean.rows = clean.columns = 1024;
    clean.background = 2000;
    clean.spots = gel.truth;
    const Image16 prepared = detectiongels::MedianFiltered(synthgel::Render(clean).image, 3);
    std::vector<double> ratios;
    std::vector<std::pair<double, float>> radii;  // sigma, radius
    for (std::size_t t = 0; t < gel.truth.size(); ++t) {
        ASSERT_GE(nearest[t], 0);
        const synthgel::Spot& truth = gel.truth[t];
        const int reach = static_cast<int>(5 * truth.sigmaX);
        double volume = 0;
        for (int y = static_cast<int>(truth.y) - reach; y <= static_cast<int>(truth.y) + reach; ++y)
            for (int x = static_cast<int>(truth.x) - reach; x <= static_cast<int>(truth.x) + reach; ++x)
                volume += *prepared.PixelAt(y, x) - 2000.0;
        const DetailedSpot& spot = *spots[static_cast<std::size_t>(nearest[t])];
        ratios.push_back(spot.intensity / volume);
        radii.emplace_back(truth.sigmaX, spot.r);
    }
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("intensity / prepared volume: %.4f .. %.4f, median %.4f, largest / smallest %.4f\n", sorted.front(),
                sorted.back(), median, sorted.back() / sorted.front());
    // Each within 4 % of the median; any two within 7 % of each other.
    for (double ratio : ratios)
        EXPECT_NEAR(ratio, median, 0.04 * median);
    EXPECT_LT(sorted.back() / sorted.front(), 1.07);
    // The kept area is the 1/e contour of a Gaussian, radius sigma sqrt(2);
    // radii follow sigma to within half a pixel and never shrink by more as
    // sigma grows.
    std::sort(radii.begin(), radii.end());
    for (std::size_t i = 0; i < radii.size(); ++i) {
        EXPECT_NEAR(radii[i].second, radii[i].first * std::sqrt(2.0), 0.5) << "sigma " << radii[i].first;
        if (i > 0) {
            EXPECT_GE(radii[i].second, radii[i - 1].second - 0.5f) << "sigma " << radii[i].first;
        }
    }
}

TEST(SpotDetection, CrowdedGelsAreFoundWithHighRecallAndPrecision)
{
    // 2000 spots of sigma 3..7 and amplitude 100..20000 at random on 2048 x
    // 2048 pixels, overlaps allowed. Two Gaussians closer than about 1.5
    // times their summed widths form a single maximum that no detector can
    // split, so recall and precision are counted over the strong spots
    // (amplitude above 10 x the noise) without such a merging neighbour, and
    // over the detections outside the merged clusters (3 sigma around each
    // spot that has such a neighbour); the overall recall is printed beside
    // them.
    constexpr double kNoise = 20;
    const synthgel::Gel gel = detectiongels::CrowdedGel(2048, 2048, 2000, kNoise, 5);
    const DetailedSpotList spots = Detect(gel.image);
    std::vector<synthgel::Spot> separable;
    std::vector<synthgel::Spot> merged;
    for (std::size_t t = 0; t < gel.truth.size(); ++t) {
        const synthgel::Spot& a = gel.truth[t];
        bool alone = true;
        for (std::size_t u = 0; u < gel.truth.size() && alone; ++u) {
            const synthgel::Spot& b = gel.truth[u];
            const double width = std::max(a.sigmaX, a.sigmaY) + std::max(b.sigmaX, b.sigmaY);
            alone = u == t || std::hypot(a.x - b.x, a.y - b.y) > 1.5 * width;
        }
        (alone ? separable : merged).push_back(a);
    }
    DetailedSpotList outsideClusters;
    for (const auto& spot : spots) {
        const bool inCluster = std::any_of(merged.begin(), merged.end(), [&](const synthgel::Spot& m) {
            return std::hypot(spot->x - m.x, spot->y - m.y) <= 3.0 * std::max(m.sigmaX, m.sigmaY);
        });
        if (!inCluster)
            outsideClusters.push_back(std::make_unique<DetailedSpot>(*spot));
    }
    const detectiongels::MatchFigures all = detectiongels::MatchToTruth(spots, gel.truth, 2.0, 10 * kNoise);
    const detectiongels::MatchFigures apart = detectiongels::MatchToTruth(spots, separable, 2.0, 10 * kNoise);
    // Faint separable spots stay in the truth so that finding them does not
    // count against precision.
    const detectiongels::MatchFigures apartFound =
        detectiongels::MatchToTruth(outsideClusters, separable, 2.0, 10 * kNoise);
    std::printf("crowded gel: %d strong true spots, %d active spots; overall recall %.3f, precision %.3f; "
                "without a merging neighbour: %d spots, recall %.3f, precision %.3f (%d detections)\n",
                all.truths, all.found, all.Recall(), all.Precision(), apart.truths, apart.Recall(),
                apartFound.Precision(), apartFound.found);
    EXPECT_GE(apart.Recall(), 0.97);
    EXPECT_GE(apartFound.Precision(), 0.97);
    EXPECT_GE(all.Precision(), 0.95);
    EXPECT_GE(all.Recall(), 0.75);  // the overlaps cost the rest
}

TEST(SpotDetection, ResultsDoNotDependOnTheNumberOfThreads)
{
    const synthgel::Gel gel = detectiongels::CrowdedGel(700, 900, 300, 20, 8, 0.02);
    DetectionParameters craters;
    craters.CraterDetection = true;
    DetailedSpotList many, one;
    RunSpotDetection(craters, nullptr, gel.image, nullptr, nullptr, many);
    SetAnalysisThreadCount(1);
    RunSpotDetection(craters, nullptr, gel.image, nullptr, nullptr, one);
    SetAnalysisThreadCount(0);
    ASSERT_GT(CountActive(many), 100);
    ExpectSameSpots(many, one);
}

// Two round spots on a flat background with light noise, median filtered.
Image16 Pair(double x2, double y2, double sigma2, double amplitude2)
{
    synthgel::GelSpec spec;
    spec.rows = spec.columns = 160;
    spec.background = 1000;
    spec.noiseSigma = 10;
    spec.spots = {{70, 80, 6, 6, 8000}, {x2, y2, sigma2, sigma2, amplitude2}};
    return detectiongels::MedianFiltered(synthgel::Render(spec).image, 3);
}

TEST(SpotDetection, APairOfSpotsTwoAndAHalfSigmaApartGivesTwoSpots)
{
    struct Row {
        const char* name;
        Image16 image;
    };
    // With equal widths a weaker spot 2.5 sigma from a four times higher one
    // is no maximum of the sum (its top slides into the flank): 4:1 is taken
    // in volume here (equal heights, the first twice as wide, 2.5 of its
    // sigma apart), and in height 2.5 sigma apart along both axes.
    const Row rows[] = {
        {"4:1 in volume", Pair(70 + 15, 80, 3, 8000)},
        {"4:1 in height, 2.5 sigma along both axes", Pair(70 + 15, 80 + 15, 6, 2000)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DetailedSpotList spots = Detect(row.image);
        EXPECT_EQ(CountActive(spots), 2);
    }
}

TEST(SpotDetection, ASinglePixelPeakEndsInactiveForItsRadius)
{
    Image16 image = synthgel::FlatImage(100, 100, 1000);
    *image.PixelAt(50, 50) = 30000;
    const DetailedSpotList spots = Detect(image);
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_FALSE(spots[0]->active);
    EXPECT_NE(spots[0]->flags & DetailedSpot::kSmallRadius, 0u);
    EXPECT_EQ(spots[0]->x, 50.0f);
}

TEST(SpotDetection, ASaturatedDonutIsOneCraterSpotThatCoversItsRimSpots)
{
    synthgel::GelSpec spec;
    spec.rows = spec.columns = 256;
    spec.background = 1000;
    spec.noiseSigma = 3;
    synthgel::Spot donut{128, 128, 8, 8, 120000};
    donut.donut = true;
    spec.spots = {donut, {60, 60, 5, 5, 6000}, {190, 70, 4, 4, 9000}};
    const synthgel::Gel gel = synthgel::Render(spec);
    DetectionParameters parameters;
    parameters.CraterDetection = true;
    std::string text;
    const DetailedSpotList spots = Detect(gel.image, parameters, &text);
    int craters = 0, covered = 0;
    for (const auto& spot : spots) {
        if ((spot->flags & DetailedSpot::kCrater) != 0 && spot->active) {
            ++craters;
            EXPECT_NEAR(spot->x, 128, 1);
            EXPECT_NEAR(spot->weightedX, 128, 1);
            EXPECT_GT(spot->r, 8);
        }
        if ((spot->flags & DetailedSpot::kUnderCrater) != 0) {
            ++covered;
            EXPECT_FALSE(spot->active);
            EXPECT_LT(std::hypot(spot->pixelX - 128, spot->pixelY - 128), 16);
        }
    }
    EXPECT_EQ(craters, 1) << text;
    EXPECT_GE(covered, 1);
    // The two ordinary spots stay.
    EXPECT_EQ(CountActive(spots), 3);
    // Without crater detection no spot is a crater.
    for (const auto& spot : Detect(gel.image))
        EXPECT_EQ(spot->flags & DetailedSpot::kCrater, 0u);
}

TEST(SpotDetection, AManualNoiseLevelSkipsTheEstimateAndShowsInTheNotes)
{
    DetectionParameters parameters;
    parameters.NoiseEstimate = 25;
    std::string text;
    DetailedSpotList spots;
    const SpotDetectionResult result =
        RunSpotDetection(parameters, nullptr, IsolatedGel().image, nullptr, nullptr, spots, &text);
    EXPECT_NE(text.find("DPAR Noise           = 25.00\n"), std::string::npos) << text;
    EXPECT_EQ(result.derived.Noise, 25.0f);
    // Crater limits are derived whether or not crater detection is on.
    EXPECT_GT(result.derived.CrtrMinLmt, 0);
    EXPECT_NE(text.find("DPAR CrtrMinLmt"), std::string::npos);
    EXPECT_FALSE(result.cancelled);
}

TEST(SpotDetection, DerivedLimitsFollowTheCentralHistogram)
{
    // The central window holds 1000 and 3000 in equal parts.
    Image16 image = synthgel::FlatImage(100, 100, 1000);
    for (int r = 0; r < 100; ++r)
        for (int c = 50; c < 100; ++c)
            *image.PixelAt(r, c) = 3000;
    DetectionParameters parameters;
    parameters.NoiseEstimate = 10;
    DerivedDetectionParameters derived;
    derived.Noise = 10;
    DeriveDetectionLimits(parameters, image, derived);
    EXPECT_EQ(derived.HstgLow, 1000);   // 50 %: the last of the 1000s
    EXPECT_EQ(derived.HstgHigh, 3000);  // 99 %
    EXPECT_EQ(derived.StrtLmt, 3200);
    EXPECT_EQ(derived.CrtrCntrLmt, 2);   // 10 x 0.25
    EXPECT_EQ(derived.CrtrRghnLmt, 5);   // 10 x 0.5
    EXPECT_EQ(derived.CrtrMinLmt, 2200);  // 40 % low + 60 % high
    EXPECT_EQ(derived.CrtrBrdrLmt, 2500);
    EXPECT_EQ(derived.CrtrBrdrCntrLmt, 300);
    // Limits that would pass 65535 stay at it instead of wrapping.
    Image16 bright = synthgel::FlatImage(100, 100, 65535);
    DeriveDetectionLimits(parameters, bright, derived);
    EXPECT_EQ(derived.StrtLmt, 65535);
    parameters.CraterMinContrast = 1e9f;
    DeriveDetectionLimits(parameters, bright, derived);
    EXPECT_EQ(derived.CrtrCntrLmt, 65535);
}

TEST(SpotDetection, ACancelAfterThePixelStatisticsLeavesAnEmptyList)
{
    RecordingProgressScope scope;
    scope.onYield = [&] {
        if (!scope.texts.empty() && scope.texts.back() == "Calculating pixel statistics...")
            scope.Cancel();
    };
    DetailedSpotList spots;
    spots.push_back(std::make_unique<DetailedSpot>());
    const SpotDetectionResult result =
        RunSpotDetection(DetectionParameters(), nullptr, IsolatedGel().image, nullptr, nullptr, spots);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(spots.empty());
}

TEST(SpotDetection, ProgressShowsEachStepInOrder)
{
    RecordingProgressScope scope;
    DetectionParameters parameters;
    parameters.CraterDetection = true;
    DetailedSpotList spots;
    RunSpotDetection(parameters, nullptr, IsolatedGel().image, nullptr, nullptr, spots);
    const std::vector<std::string> expected = {
        "Detecting noise level...", "Calculating pixel statistics...", "Filter crater spots...",
        "Spot merging...",          "Spot quantification...",          "Find spot domains...",
        "Crater spot quantification..."};
    EXPECT_EQ(scope.texts, expected);
    EXPECT_GT(scope.fractions.size(), 10u);
}

TEST(SpotDetection, BadImagesGiveNoSpots)
{
    Image16 checker(64, 64);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c)
            *checker.PixelAt(r, c) = ((r + c) % 2) ? 65535 : 0;
    synthgel::GelSpec small;
    small.rows = small.columns = 30;
    small.noiseSigma = 50;
    small.spots = {{15, 15, 3, 3, 9000}};
    struct Row {
        const char* name;
        Image16 image;
        bool empty;  // otherwise: no crash is all that is asked
    };
    Row rows[] = {
        {"0 x 0", Image16(0, 0), true},
        {"1 x 1", synthgel::FlatImage(1, 1, 500), true},
        {"30 x 30 with a spot", synthgel::Render(small).image, true},
        {"31 x 31 flat", synthgel::FlatImage(31, 31, 500), true},
        {"constant", synthgel::FlatImage(200, 300, 1234), true},
        {"all 0", synthgel::FlatImage(200, 300, 0), true},
        {"all 65535", synthgel::FlatImage(200, 300, 65535), true},
        {"checkerboard", std::move(checker), false},
        {"1 x 10000", synthgel::FlatImage(1, 10000, 7), true},
        {"10000 x 1", synthgel::FlatImage(10000, 1, 7), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text;
        const DetailedSpotList spots = Detect(row.image, {}, &text);
        if (row.empty) {
            EXPECT_TRUE(spots.empty());
        }
        EXPECT_NE(text.find("DPAR Noise"), std::string::npos);
    }
}

TEST(SpotDetection, NonFiniteParametersCountAsTheirDefaults)
{
    const Image16& image = IsolatedGel().image;
    DetectionParameters broken;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    broken.ContrastLimit = nan;
    broken.RadiusLimit = nan;
    broken.IntensityLimit = std::numeric_limits<float>::infinity();
    broken.NoiseEstimate = nan;
    broken.AnalysisContrastLimit = nan;
    broken.CraterUpperReference = nan;
    broken.BorderContrast = -std::numeric_limits<float>::infinity();
    ExpectSameSpots(Detect(image, broken), IsolatedSpots());
}

TEST(SpotDetection, ALargeGelCompletes)
{
    // 8000 x 8000 (64 MP): a flat background with a grid of 400 spots.
    Image16 image = synthgel::FlatImage(8000, 8000, 1000);
    ASSERT_FALSE(image.IsEmpty());
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            const int cy = 200 + 400 * i, cx = 200 + 400 * j;
            for (int dy = -20; dy <= 20; ++dy)
                for (int dx = -20; dx <= 20; ++dx)
                    *image.PixelAt(cy + dy, cx + dx) =
                        static_cast<uint16_t>(1000 + 5000 * std::exp(-(dx * dx + dy * dy) / 50.0));
        }
    const DetailedSpotList spots = Detect(image);
    EXPECT_EQ(CountActive(spots), 400);
}

// An 8-bit grey PNG as 16-bit pixels (v * 257), or an empty image.
Image16 LoadGrayPng(const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return {};
    png.format = PNG_FORMAT_GRAY;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&png);
        return {};
    }
    Image16 image(static_cast<int>(png.height), static_cast<int>(png.width));
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c)
            *image.PixelAt(r, c) = static_cast<uint16_t>(bytes[static_cast<std::size_t>(r) * png.width + c] * 257);
    return image;
}

TEST(SpotDetection, ARealPlasmaGelGivesAPlausibleSpotCount)
{
    const std::filesystem::path data = testenv::SharedDataDir();
    if (data.empty() || !std::filesystem::exists(data / "gels" / "plasma-2de-gray.png"))
        GTEST_SKIP() << "no real gel scans: ../shared/data/gels/plasma-2de-gray.png is absent";
    Image16 gel = LoadGrayPng((data / "gels" / "plasma-2de-gray.png").string());
    ASSERT_FALSE(gel.IsEmpty());
    // As the program brings a loaded gel into shape: dark spots on a light
    // background become bright spots, then the median filter of the
    // detection source.
    const DisplayRangeResult range = ComputeDisplayRange(gel, 0, false, true);
    EXPECT_TRUE(range.inverted);
    const Image16 source = detectiongels::MedianFiltered(gel, 3);
    std::string text;
    const DetailedSpotList spots = Detect(source, {}, &text);
    const int active = CountActive(spots);
    std::printf("plasma gel %dx%d: %zu spots, %d active\n%s", source.width, source.height, spots.size(), active,
                text.c_str());
    EXPECT_GE(active, 150);
    EXPECT_LE(active, 3000);
    for (const auto& spot : spots)
        if (spot->active) {
            ASSERT_GE(spot->r, 4.0f);
            ASSERT_FALSE(spot->outline.points.empty());
        }
}

}  // namespace
