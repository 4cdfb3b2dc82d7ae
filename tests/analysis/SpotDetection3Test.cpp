/*
 * Checks the third spot detector against synthetic gels whose true spot positions are known, then
 * against unusable input, cancellation and crater settings. Most tests go through Detect3, which
 * runs the detector with the image itself as the source of the intensities. The isolated gel, its
 * spots and the first bright gel are built on first use and then shared as constants, so a test
 * must leave them unchanged. Tests that need the cancelled flag, a second image or a prefilled
 * list call RunSpotDetection3 directly. The last test skips detection and hands a hand-made list
 * to the crater step.
 */
#include "analysis/DiscFilters.h"
#include "analysis/ScaleCandidates.h"
#include "analysis/SpotDetection.h"
#include "analysis/SpotDetection3.h"

#include "analysis/WorkerPool.h"
#include "core/base/ThreadStart.h"

#include "tests/analysis/DetectionGels.h"
#include "tests/support/RecordingProgressScope.h"
#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// Rejected spots stay in the list with active cleared and flags giving the reason, so the size of
// the list is not the number of accepted spots.
int CountActive(const DetailedSpotList& spots)
{
    return static_cast<int>(std::count_if(spots.begin(), spots.end(), [](const auto& s) { return s->active; }));
}

// The null second argument stands for "no separate quantification image". The returned result is
// dropped here, so a test that must tell a cancelled run from an empty one cannot use this helper.
DetailedSpotList Detect3(const Image16& image, const DetectionParameters& parameters = {},
                         std::string* text = nullptr)
{
    DetailedSpotList spots;
    RunSpotDetection3(parameters, nullptr, image, spots, text);
    return spots;
}

// The isolated-spot gel of the standard detector's tests: 1024 x 1024,
// background 2000, noise 20, 100 round spots of sigma 4..10 and amplitude
// 600..20000, median filtered with radius 3.
const synthgel::Gel& IsolatedGel()
{
    static const synthgel::Gel gel = detectiongels::IsolatedSpotGel(1024, 1024, 10, 10, 1);
    return gel;
}

// Detection runs on the first call, under whatever thread settings hold at that moment, and later
// calls get the same list.
const DetailedSpotList& IsolatedSpots()
{
    static const DetailedSpotList spots = Detect3(IsolatedGel().image);
    return spots;
}

// A gel of round spots of sigma 2..12 on a 9 x 9 grid, 70 pixels apart,
// background 2000, noise 20, amplitudes 800..20000 with every third spot
// bright (40000..60000 above the background), median filtered with radius
// 3.
synthgel::Gel BrightSpotGel(uint64_t seed)
{
    synthgel::GelSpec spec;
    spec.rows = spec.columns = 700;
    spec.background = 2000;
    spec.noiseSigma = 20;
    spec.seed = seed;
    // One seed drives both the noise and the spot layout. The draws follow a fixed order (x, y,
    // sigma, amplitude), so adding or moving a draw changes every gel made from a given seed.
    synthgel::Random random(seed);
    for (int i = 0; i < 9; ++i) {
        for (int j = 0; j < 9; ++j) {
            synthgel::Spot s;
            // Grid centres run from 70 to 630 and the jitter adds at most 3, so a centre stays at
            // least 67 pixels from the edges of the 700 pixel image, more than five sigma of the
            // widest spot.
            s.x = 70 + 70 * j + random.Uniform(-3, 3);
            s.y = 70 + 70 * i + random.Uniform(-3, 3);
            s.sigmaX = s.sigmaY = random.Uniform(2, 12);
            // As 9 is divisible by 3, the test picks whole columns: j = 0, 3 and 6, which makes 27
            // bright spots out of 81. The brightest top is 60000 + 2000 = 62000, still below the
            // 16-bit maximum.
            s.amplitude = (i * 9 + j) % 3 == 0 ? random.Uniform(40000, 60000) : random.Uniform(800, 20000);
            spec.spots.push_back(s);
        }
    }
    synthgel::Gel gel = synthgel::Render(spec);
    gel.image = detectiongels::MedianFiltered(gel.image, 3);
    return gel;
}

const synthgel::Gel& BrightGel()
{
    static const synthgel::Gel gel = BrightSpotGel(3);
    return gel;
}

TEST(SpotDetection3, IsolatedSpotsAreFoundOnceEachWithin1PixelOfTheirCentres)
{
    const synthgel::Gel& gel = IsolatedGel();
    const DetailedSpotList& spots = IsolatedSpots();
    std::printf("isolated gel: %zu spots, %d active\n", spots.size(), CountActive(spots));
    // One entry per true spot: the index of an active spot within 1 pixel, or a negative value
    // when there is none.
    const std::vector<int> nearest = detectiongels::NearestActiveSpots(spots, gel.truth, 1.0);
    for (std::size_t t = 0; t < gel.truth.size(); ++t)
        EXPECT_GE(nearest[t], 0) << "true spot " << t << " at " << gel.truth[t].x << ", " << gel.truth[t].y
                                 << " sigma " << gel.truth[t].sigmaX << " amplitude " << gel.truth[t].amplitude;
    std::vector<int> sorted = nearest;
    // std::unique compares neighbours, so equal indices must be sorted together first. An
    // unchanged end then means that no detected spot serves two true spots.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // With 100 true spots matched to 100 different active spots, this count leaves no room for an
    // extra active spot between them.
    EXPECT_EQ(CountActive(spots), 100);
}

// The plateaus of each scale grow on a thread of their own while the next
// scale is eroded; when that thread cannot be started (no memory or threads
// left) they grow on the calling thread, with the same spots, instead of the
// start's exception ending the program.
TEST(SpotDetection3, TheSameSpotsAreFoundWhenNoThreadCanBeStarted)
{
    // Must be fetched before thread starts are refused: if this were the first use of the cached
    // list, it would otherwise be computed without threads and the comparison would prove nothing.
    const DetailedSpotList& threaded = IsolatedSpots();
    const int threadsBefore = AnalysisThreadCount();
    // Gives a count of at least 3 that differs from the current one: 1 becomes 3, 8 becomes 9.
    SetAnalysisThreadCount(std::max(threadsBefore, 2) + 1);
    // The call returns the earlier setting. It is put back right after the detection, before any
    // assertion can leave the test, so that later tests can start threads again.
    const int refusedBefore = RefuseThreadStarts(-1);
    const DetailedSpotList alone = Detect3(IsolatedGel().image);
    RefuseThreadStarts(refusedBefore);
    SetAnalysisThreadCount(0);
    ASSERT_EQ(alone.size(), threaded.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        SCOPED_TRACE(i);
        // Exact equality is meant, and by index: growing the plateaus on the calling thread may
        // change neither the values nor the order of the spots.
        EXPECT_EQ(alone[i]->x, threaded[i]->x);
        EXPECT_EQ(alone[i]->y, threaded[i]->y);
        EXPECT_EQ(alone[i]->active, threaded[i]->active);
        EXPECT_EQ(alone[i]->intensity, threaded[i]->intensity);
    }
}

TEST(SpotDetection3, BrightSpotsAreFoundAtTheirCentresFromTheFinestScales)
{
    // The check behind the extraction's ceiling: on this gel the crater
    // centre limit lies below the tops of the bright spots, so a ceiling
    // there would leave no candidate on them at the fine scales.
    const synthgel::Gel& gel = BrightGel();
    std::string text;
    const DetailedSpotList spots = Detect3(gel.image, {}, &text);
    DerivedDetectionParameters derived;
    // The limits are read back from the report of this very run, so the checks below use the
    // values the detector worked with.
    derived.Parse(text);
    ASSERT_GT(derived.CrtrMinLmt, 0);
    int bright = 0;
    for (const synthgel::Spot& s : gel.truth) {
        if (s.amplitude < 40000)
            continue;
        ++bright;
        SCOPED_TRACE("bright spot at " + std::to_string(s.x) + ", " + std::to_string(s.y) + " sigma " +
                     std::to_string(s.sigmaX));
        const int x = static_cast<int>(std::lround(s.x));
        const int y = static_cast<int>(std::lround(s.y));
        // Precondition for the rounds below: a ceiling can hide the spot only if its top really
        // lies above it. PixelAt takes the row first, hence y before x.
        ASSERT_GT(*gel.image.PixelAt(y, x), derived.CrtrMinLmt);
        // Scale 0 with and without the ceiling.
        Image8 mask(gel.image.height, gel.image.width);
        for (const uint16_t ceiling : {derived.CrtrMinLmt, kNoCeiling}) {
            // The mask is shared by both rounds and has to start empty in each, so that the
            // ceiling is the one thing that differs.
            mask.Fill(0);
            ASSERT_TRUE(MarkLocalMaximaMask(gel.image, mask, 4, 0));
            ScaleCandidateList candidates;
            ExtractScaleCandidates(gel.image, mask, candidates, 0, ceiling);
            // A candidate within 2 pixels of the true centre counts as being on the top. The
            // expectation flips with the round: none may be there under the crater limit, and at
            // least one must be there without a ceiling.
            const bool onTop = std::any_of(candidates.begin(), candidates.end(), [&](const ScaleCandidate& c) {
                return std::hypot(c.x - s.x, c.y - s.y) <= 2.0;
            });
            EXPECT_EQ(onTop, ceiling == kNoCeiling) << "ceiling " << ceiling;
        }
    }
    // The layout gives 27 bright spots; the check keeps the loop from passing because it skipped
    // nearly everything.
    ASSERT_GE(bright, 20);
    // Every bright spot is a spot within 1 pixel, chosen at a scale where its
    // top still stood above that limit. Those narrower than sigma 3 are
    // smaller than the default radius limit (4 pixels) once cut at 1/e of
    // their height, and stay inactive for that alone.
    for (const synthgel::Spot& s : gel.truth) {
        if (s.amplitude < 40000)
            continue;
        SCOPED_TRACE("bright spot at " + std::to_string(s.x) + ", " + std::to_string(s.y) + " sigma " +
                     std::to_string(s.sigmaX));
        // Inactive spots are searched too, since a narrow spot may be found in place and still be
        // rejected; its flags are examined below.
        const auto at = std::find_if(spots.begin(), spots.end(), [&](const auto& spot) {
            return std::hypot(spot->x - s.x, spot->y - s.y) <= 1.0;
        });
        ASSERT_NE(at, spots.end());
        const DetailedSpot& spot = **at;
        EXPECT_GT(spot.detectionLevel, derived.CrtrMinLmt);
        // A Gaussian falls to 1/e of its height at sqrt(2) sigma, so sigma 3 gives a radius of
        // about 4.2, just over the limit of 4, while sigma 2 gives about 2.8.
        if (s.sigmaX >= 3.0) {
            EXPECT_TRUE(spot.active) << "flags " << spot.flags;
        } else {
            // Compares the whole flag word, not one bit: an inactive narrow spot must carry the
            // radius flag and no other.
            EXPECT_EQ(spot.flags, spot.active ? 0u : DetailedSpot::kSmallRadius);
        }
    }
}

TEST(SpotDetection3, AtLeastNinetyPercentOfSpotsOfSigmaTwoToTwelveAreFoundWithin2Pixels)
{
    // What is missed are the narrowest spots (sigma below about 2.7): they
    // are found in place but their 1/e area is under the default radius
    // limit of 4 pixels, as with the standard detector.
    int truths = 0, matched = 0;
    const synthgel::Gel second = BrightSpotGel(4);
    for (const synthgel::Gel* g : {&BrightGel(), &second}) {
        const synthgel::Gel& gel = *g;
        const DetailedSpotList spots = Detect3(gel.image);
        const detectiongels::MatchFigures f = detectiongels::MatchToTruth(spots, gel.truth, 2.0, 0.0);
        std::printf("%d true spots, %d active, %d matched within 2 px\n", f.truths, f.found, f.matched);
        truths += f.truths;
        matched += f.matched;
        // Precision is required of each gel on its own and catches surplus active spots, whereas
        // the matches are summed over both gels and judged once at the end.
        EXPECT_GE(f.Precision(), 0.9);
    }
    // With 81 true spots in each gel, 0.9 of 162 is 145.8, so at least 146 must be matched. One
    // gel may fall short if the other makes up for it.
    EXPECT_GE(matched, 0.9 * truths);
}

TEST(SpotDetection3, TheDerivedLimitsAreReportedAsText)
{
    DetectionParameters parameters;
    parameters.NoiseEstimate = 25.0f;
    std::string text;
    Detect3(synthgel::FlatImage(100, 100, 500), parameters, &text);
    // Both values are known beforehand: the noise is given as a parameter and the flat image holds
    // the single grey value 500. The searched text includes padding and line end, so the layout of
    // the report is pinned as well.
    EXPECT_NE(text.find("DPAR Noise           = 25.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DPAR HstgLow         = 500\n"), std::string::npos) << text;
}

TEST(SpotDetection3, BadInputsGiveAnEmptyListWithoutCrashing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    DetectionParameters nanParameters;
    nanParameters.NoiseEstimate = nan;
    nanParameters.RadiusLimit = nan;
    nanParameters.ContrastLimit = nan;
    nanParameters.IntensityLimit = std::numeric_limits<float>::infinity();
    nanParameters.CraterLowerReference = nan;
    nanParameters.CraterUpperReference = nan;
    // Switched on so that the two crater references, which are NaN, belong to a run with crater
    // detection.
    nanParameters.CraterDetection = true;
    struct Row {
        const char* name;
        Image16 image;
        DetectionParameters parameters;
    };
    // An image just under the largest disc, with one clear spot.
    synthgel::GelSpec small;
    small.rows = small.columns = 60;
    small.background = 1000;
    small.spots = {{30, 30, 4, 4, 10000}};
    Row rows[] = {{"0 x 0", Image16(), {}},
                  {"1 x 1", synthgel::FlatImage(1, 1, 100), {}},
                  {"10 x 10", synthgel::FlatImage(10, 10, 100), {}},
                  {"60 x 60 with a spot", synthgel::Render(small).image, {}},
                  {"constant", synthgel::FlatImage(200, 300, 4321), {}},
                  {"all 65535", synthgel::FlatImage(200, 200, 65535), {}},
                  {"all 0 with craters", synthgel::FlatImage(200, 200, 0), nanParameters},
                  {"NaN parameters on a flat image", synthgel::FlatImage(150, 150, 2000), nanParameters}};
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        DetailedSpotList spots;
        // The list starts with one spot so that a run which returns early without clearing it is
        // noticed.
        spots.push_back(std::make_unique<DetailedSpot>(nullptr, 1.0f, 1.0f, 1.0f, 0, 1.0f));  // replaced
        const SpotDetectionResult result = RunSpotDetection3(row.parameters, nullptr, row.image, spots);
        EXPECT_TRUE(spots.empty());
        // An empty list from unusable input is not a cancellation; callers tell the two apart by
        // this flag.
        EXPECT_FALSE(result.cancelled);
    }
}

TEST(SpotDetection3, ParametersThatAreNotFiniteCountAsTheirDefaults)
{
    const synthgel::Gel gel = detectiongels::IsolatedSpotGel(300, 300, 3, 3, 9);
    DetectionParameters broken;
    broken.NoiseEstimate = std::numeric_limits<float>::quiet_NaN();
    broken.RadiusLimit = std::numeric_limits<float>::quiet_NaN();
    broken.BorderContrast = -std::numeric_limits<float>::infinity();
    const DetailedSpotList expected = Detect3(gel.image);
    const DetailedSpotList spots = Detect3(gel.image, broken);
    ASSERT_EQ(spots.size(), expected.size());
    // The 3 x 3 gel has nine spots. Without this check two equally empty lists would pass as
    // equal.
    EXPECT_EQ(CountActive(spots), 9);
    for (std::size_t i = 0; i < spots.size(); ++i) {
        EXPECT_EQ(spots[i]->x, expected[i]->x);
        EXPECT_EQ(spots[i]->flags, expected[i]->flags);
    }
}

TEST(SpotDetection3, CancelLeavesAnEmptyList)
{
    const synthgel::Gel gel = detectiongels::IsolatedSpotGel(300, 300, 3, 3, 9);
    // Yields happen in every erosion, after the last one, in quantification
    // and after it; cancelling at any of them empties the list.
    int yields = 0;
    {
        // The inner block ends this scope before the loop below opens its own, so the scopes never
        // nest and each counts its yields from the start.
        RecordingProgressScope scope;
        DetailedSpotList spots;
        RunSpotDetection3({}, nullptr, gel.image, spots);
        yields = scope.yields;
        ASSERT_GT(CountActive(spots), 0);
    }
    // Keeps the points below within the run and in ascending order: with 32 yields they are 1, 2,
    // 16, 16, 31 and 32.
    ASSERT_GT(yields, 31);
    for (int at : {1, 2, 16, yields / 2, yields - 1, yields}) {
        SCOPED_TRACE("cancel at yield " + std::to_string(at));
        RecordingProgressScope scope;
        scope.cancelAtYield = at;
        DetailedSpotList spots;
        const SpotDetectionResult result = RunSpotDetection3({}, nullptr, gel.image, spots);
        EXPECT_TRUE(result.cancelled);
        EXPECT_TRUE(spots.empty());
    }
}

TEST(SpotDetection3, SpotsCarryTheirPathScoreAndCandidateValue)
{
    const DetailedSpotList& spots = IsolatedSpots();
    ASSERT_FALSE(spots.empty());
    for (const auto& spot : spots) {
        // Holds for inactive spots as well: a spot enters the list only with a path score of at
        // least this value, which RadiusFactor returns.
        EXPECT_GE(spot->RadiusFactor(), kChooseScore);
        EXPECT_GT(spot->detectionLevel, 0);
        EXPECT_EQ(spot->flags & (DetailedSpot::kCrater | DetailedSpot::kCraterSeed), 0u);
        if (spot->active) {
            EXPECT_GT(spot->intensity, 0.0f);
            EXPECT_FALSE(spot->outline.points.empty());
        }
    }
}

TEST(SpotDetection3, ASecondQuantificationImageGivesTheIntensities)
{
    const synthgel::Gel gel = detectiongels::IsolatedSpotGel(300, 300, 3, 3, 9);
    Image16 doubled;
    doubled.CopyFrom(gel.image);
    // The product is computed as int and capped before it is narrowed: 40000 would give 80000 and
    // wrap to 14464, but becomes 65535.
    for (int y = 0; y < doubled.height; ++y)
        for (int x = 0; x < doubled.width; ++x)
            *doubled.PixelAt(y, x) = static_cast<uint16_t>(std::min(2 * *doubled.PixelAt(y, x), 65535));
    const DetailedSpotList own = Detect3(gel.image);
    DetailedSpotList spots;
    // Positions come from the detection image and intensities from the doubled one, so the spots
    // must stay in place while their values double.
    RunSpotDetection3({}, &doubled, gel.image, spots);
    ASSERT_EQ(spots.size(), own.size());
    for (std::size_t i = 0; i < spots.size(); ++i) {
        if (!own[i]->active)
            continue;
        EXPECT_EQ(spots[i]->x, own[i]->x);
        // The tolerance is 1 percent of the doubled value: an intensity of 1000 must become 1980
        // to 2020.
        EXPECT_NEAR(spots[i]->intensity, 2 * own[i]->intensity, 0.02 * own[i]->intensity);
    }
}

TEST(SpotDetection3, CraterSeedsBecomeCraterSpotsAndAnAcceptedCraterSilencesItsRim)
{
    // Donut spots: saturated rims around a lighter centre.
    synthgel::GelSpec spec;
    spec.rows = spec.columns = 400;
    spec.background = 2000;
    spec.noiseSigma = 20;
    spec.saturation = 60000;
    for (int k = 0; k < 4; ++k) {
        // The integer division k / 2 picks the row and k % 2 the column, which puts the centres at
        // 100 and 300 in both directions. The amplitude of 120000 is far above the saturation of
        // 60000, so the rim is cut to a flat plateau.
        synthgel::Spot donut{100.0 + 200 * (k % 2), 100.0 + 200 * (k / 2), 10, 10, 120000, true, 0.7};
        spec.spots.push_back(donut);
    }
    synthgel::Gel gel = synthgel::Render(spec);
    gel.image = detectiongels::MedianFiltered(gel.image, 3);

    DetectionParameters off;
    const DetailedSpotList plain = Detect3(gel.image, off);
    for (const auto& spot : plain)
        EXPECT_EQ(spot->flags & (DetailedSpot::kCrater | DetailedSpot::kCraterSeed), 0u);

    DetectionParameters on;
    on.CraterDetection = true;
    const DetailedSpotList spots = Detect3(gel.image, on);
    for (const synthgel::Spot& donut : gel.truth) {
        SCOPED_TRACE("donut at " + std::to_string(donut.x) + ", " + std::to_string(donut.y));
        int craters = 0;
        for (const auto& spot : spots) {
            // The distance stays below one sigma (10), so the check covers the centre of the donut
            // and leaves its outer flank out.
            const bool near = std::hypot(spot->x - donut.x, spot->y - donut.y) <= 8.0;
            if (!near || !spot->active)
                continue;
            if ((spot->flags & DetailedSpot::kCrater) != 0) {
                EXPECT_NE(spot->flags & DetailedSpot::kCraterSeed, 0u);
                ++craters;
            } else {
                EXPECT_GE(spot->RadiusFactor(), kCraterProofScore);  // the others fell under the crater
            }
        }
        EXPECT_GE(craters, 1);
    }
}

TEST(SpotDetection3, ACraterDeactivatesTheWeakSpotsWithin1PixelOfItsPixels)
{
    DetailedSpotList spots;
    // Returns a plain pointer that stays valid as the vector grows, because the list owns each
    // spot through its own allocation.
    const auto add = [&](float x, float y, float score) {
        spots.push_back(std::make_unique<DetailedSpot>(nullptr, x, y, 3.0f, 0, score));
        return spots.back().get();
    };
    DetailedSpot* crater = add(20, 20, 1.0f);
    crater->flags |= DetailedSpot::kCrater;
    // The crater covers x = 20 to 21 on row 20, so the distances of the spots to its right count
    // from x = 21.
    crater->pointPairs.Append(PackPosition(20, 20));
    crater->pointPairs.Append(PackPosition(21, 20));
    DetailedSpot* touching = add(22.5f, 20, 10.0f);   // 1.5 px: truncated to 1
    DetailedSpot* apart = add(23.0f, 20, 10.0f);      // 2 px
    DetailedSpot* strong = add(20, 21, 30.0f);        // proof score
    // Its score is as weak as the crater's own and it lies one pixel away, so its crater flag is
    // what must keep it active.
    DetailedSpot* otherCrater = add(20, 19, 1.0f);
    otherCrater->flags |= DetailedSpot::kCrater;
    DetectionSpotGrid grid;
    // The grid is built once all five spots are in the list, so that the search can meet each of
    // them, the crater included.
    grid.Build(spots, 50, 50);
    DeactivateSpotsNearCrater(*crater, grid);
    EXPECT_FALSE(touching->active);
    EXPECT_NE(touching->flags & DetailedSpot::kUnderCrater, 0u);
    EXPECT_TRUE(apart->active);
    EXPECT_TRUE(strong->active);
    EXPECT_TRUE(otherCrater->active);
    EXPECT_TRUE(crater->active);
}

}  // namespace
