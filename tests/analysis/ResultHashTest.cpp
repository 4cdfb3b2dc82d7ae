#include "tests/analysis/ResultHash.h"

#include "analysis/IntensityCalibration.h"
#include "analysis/MultiMatchComputation.h"
#include "analysis/SpotDetection.h"
#include "analysis/SpotDetection3.h"
#include "analysis/WorkerPool.h"
#include "tests/analysis/DetectionGels.h"
#include "tests/analysis/MultiMatchGels.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

// Restores the default thread count when a test ends, passed or not.
struct ThreadCountScope {
    ~ThreadCountScope() { SetAnalysisThreadCount(0); }
};

std::string Hex(uint64_t value)
{
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// The hashes were taken before the detectors were made faster; a change
// that alters any spot, outline or level of these gels shows here. (Rows of
// bench/ResultHashes.cpp's detection cases, which hold more of them.)
TEST(ResultHashes, DetectorsGiveTheSpotsTheyGaveBeforeOnOneThreadAndOnEight)
{
    struct Row {
        const char* name;
        int rows, columns, spots;
        double noise;
        uint64_t seed;
        double craters;
        const char* standard;
        const char* scaleSpace;
    };
    const Row rows[] = {
        // One gel with craters reaches every stage; the other cases cost
        // too much under the sanitizers for every test run.
        {"crowded 700 x 900 with craters", 700, 900, 300, 20, 8, 0.02, "eccb20657a8d4aa0", "bdb3d47f0ef96994"},
    };
    ThreadCountScope restore;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const synthgel::Gel gel =
            detectiongels::CrowdedGel(row.rows, row.columns, row.spots, row.noise, row.seed, row.craters);
        DetectionParameters parameters;
        parameters.CraterDetection = row.craters > 0.0;
        for (const int threads : {1, 8}) {
            SCOPED_TRACE(threads);
            SetAnalysisThreadCount(threads);
            DetailedSpotList spots;
            RunSpotDetection(parameters, nullptr, gel.image, nullptr, nullptr, spots);
            EXPECT_EQ(Hex(resulthash::HashSpots(spots)), row.standard);
            spots.clear();
            RunSpotDetection3(parameters, nullptr, gel.image, spots);
            EXPECT_EQ(Hex(resulthash::HashSpots(spots)), row.scaleSpace);
        }
    }
}

// The detector as the detection driver runs it: the source filtered once
// more than the image that is quantified, and an exponential intensity
// calibration, under which the sums of a spot depend on the order its
// pixels are added in. Taken before the detectors were made faster.
TEST(ResultHashes, ACalibratedDetectionGivesTheSpotsItGaveBeforeOnOneThreadAndOnEight)
{
    ThreadCountScope restore;
    const synthgel::Gel gel = detectiongels::CrowdedGel(400, 500, 150, 20, 22, 0.0);
    const Image16 source = detectiongels::MedianFiltered(gel.image, 1);
    const IntensityCalibration calibration(2.5, 1e-4, 0.0);
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        SetAnalysisThreadCount(threads);
        DetailedSpotList spots;
        RunSpotDetection(DetectionParameters(), &gel.image, source, &calibration, &calibration, spots);
        EXPECT_GT(spots.size(), 100u);
        EXPECT_EQ(Hex(resulthash::HashSpots(spots)), "02a4d309a72d073c");
    }
}

// Multi-matching may change on purpose (better groups), so here the groups
// of eight threads must only equal those of one: same order, members,
// values and conflict sums.
// Pair matching's vectors, meshes and secondary vectors on generated pairs,
// as they were before the speed work (rows of bench/ResultHashes.cpp's
// "pairmatch" cases).
TEST(ResultHashes, PairMatchingGivesTheVectorsAndMeshesItGaveBeforeOnOneThreadAndOnEight)
{
    struct Row {
        const char* name;
        int spots;
        matchpairs::Mapping mapping;
        uint64_t seed;
        const char* hash;
    };
    const Row rows[] = {
        {"shift-300", 300, matchpairs::Shift(12, -7), 1, "cc4378e16dca3a9c"},
        {"wave-600", 600, matchpairs::ShiftAndWave(20, 10, 8, 400), 3, "a26bafe3a6803af6"},
    };
    ThreadCountScope restore;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        matchpairs::PairSpec spec;
        spec.spots = row.spots;
        spec.width = spec.height = static_cast<int>(2000.0 * std::sqrt(row.spots / 2000.0));
        spec.mapping = row.mapping;
        spec.seed = row.seed;
        for (const int threads : {1, 8}) {
            SetAnalysisThreadCount(threads);
            EXPECT_EQ(Hex(resulthash::HashPairMatching(spec)), row.hash) << threads << " threads";
        }
    }
}

TEST(ResultHashes, AllPairsMultiMatchingGivesTheSameGroupsOnOneThreadAndOnEight)
{
    RegisterMultiMatchComputation();
    ThreadCountScope restore;
    for (const int gels : {6, 12}) {
        SCOPED_TRACE(gels);
        multimatchgels::Spec spec;
        spec.gels = gels;
        spec.proteins = 300;
        spec.wrongVectors = 0.04;
        spec.seed = static_cast<uint64_t>(gels);
        multimatchgels::GelSet set(spec);
        SetAnalysisThreadCount(1);
        const uint64_t one = resulthash::HashOnePhaseGroups(set);
        SetAnalysisThreadCount(8);
        EXPECT_EQ(resulthash::HashOnePhaseGroups(set), one);
    }
}

}  // namespace
