// The landmark fit of a pair match, its forward and inverse maps, the heap
// sort and the median shift.

#include "core/gel/Gel.h"
#include "core/base/HeapSort.h"
#include "core/match/PairTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Makes landmark pairs by sending points through a known map, so a fit has an exact answer to be
// measured against.
std::vector<LandmarkPair> Through(const PairTransform& truth, const std::vector<std::pair<double, double>>& points)
{
    std::vector<LandmarkPair> pairs;
    for (const auto& [x, y] : points) {
        double x1 = x;
        double y1 = y;
        // Forward overwrites its arguments, hence the copies: the original x and y are still
        // needed for the gel 0 side.
        truth.Forward(x1, y1);
        pairs.push_back({x, y, x1, y1});
    }
    return pairs;
}

void ExpectSameMap(const PairTransform& fit, const PairTransform& truth, float tolerance)
{
    EXPECT_NEAR(fit.a, truth.a, tolerance);
    EXPECT_NEAR(fit.b, truth.b, tolerance);
    EXPECT_NEAR(fit.c, truth.c, tolerance);
    EXPECT_NEAR(fit.d, truth.d, tolerance);
    // The translation gets 100 times the tolerance, because a small error in a linear term is
    // multiplied by coordinates of up to about 1000 and turns up again in the offset.
    EXPECT_NEAR(fit.tx, truth.tx, 100 * tolerance);
    EXPECT_NEAR(fit.ty, truth.ty, 100 * tolerance);
}

TEST(PairTransformFit, OneLandmarkPairGivesATranslation)
{
    PairTransform fit;
    const std::vector<LandmarkPair> pairs{{10, 20, 15, 18}};
    ASSERT_TRUE(FitPairTransform(pairs, fit));
    // 15 - 10 = 5 and 18 - 20 = -2. The linear part stays the identity, so its determinant and the
    // inverse of it are exactly 1.
    EXPECT_EQ(fit.tx, 5.0f);
    EXPECT_EQ(fit.ty, -2.0f);
    EXPECT_EQ(fit.a, 1.0f);
    EXPECT_EQ(fit.d, 1.0f);
    EXPECT_EQ(fit.b, 0.0f);
    EXPECT_EQ(fit.c, 0.0f);
    EXPECT_EQ(fit.inverseDeterminant, 1.0f);
    double x = 100, y = 7;
    fit.Forward(x, y);
    EXPECT_EQ(x, 105);
    EXPECT_EQ(y, 5);
}

TEST(PairTransformFit, ExactDataIsFittedExactlyBySimilarityAndAffine)
{
    const double angle = 0.3;
    const double scale = 1.2;
    PairTransform similarity;
    // a = d and c = -b make this a rotation with uniform scale, about 1.146 and 0.355 here.
    similarity.a = similarity.d = static_cast<float>(scale * std::cos(angle));
    similarity.b = static_cast<float>(scale * std::sin(angle));
    similarity.c = -similarity.b;
    similarity.tx = 12.5f;
    similarity.ty = -7.0f;
    PairTransform affine;
    // a differs from d and c from -b, so no similarity can reproduce this map and the fit needs
    // all six parameters.
    affine.a = 1.1f;
    affine.b = 0.2f;
    affine.c = -0.15f;
    affine.d = 0.9f;
    affine.tx = -30.0f;
    affine.ty = 45.0f;
    struct Row {
        const char* name;
        PairTransform truth;
        std::vector<std::pair<double, double>> points;
    };
    // Two pairs give four equations, just enough for a similarity's four unknowns. Four pairs give
    // eight equations for the six of an affine map.
    const Row rows[] = {
        {"similarity from two pairs", similarity, {{100, 200}, {900, 300}}},
        {"similarity from three pairs", similarity, {{100, 200}, {900, 300}, {400, 1200}}},
        {"affine from four pairs", affine, {{100, 200}, {900, 300}, {400, 1200}, {1000, 1000}}},
        {"affine from six pairs", affine, {{10, 20}, {900, 30}, {400, 1200}, {1000, 1000}, {5, 700}, {500, 500}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PairTransform fit;
        ASSERT_TRUE(FitPairTransform(Through(row.truth, row.points), fit));
        ExpectSameMap(fit, row.truth, 1e-5f);
        // Inverse after forward comes back to the start.
        double x = 321, y = 654;
        fit.Forward(x, y);
        fit.Inverse(x, y);
        // The parameters are floats, so the round trip returns only to within rounding.
        EXPECT_NEAR(x, 321, 1e-2);
        EXPECT_NEAR(y, 654, 1e-2);
    }
}

TEST(PairTransformFit, NoPairsFailAndLeaveTheTransform)
{
    PairTransform fit;
    // A marker value: if the failed fit wrote to its output, the 3 would be gone.
    fit.tx = 3.0f;
    EXPECT_FALSE(FitPairTransform({}, fit));
    EXPECT_EQ(fit.tx, 3.0f);
}

TEST(PairTransformFit, RepeatedOrCollinearLandmarksGiveAFiniteFit)
{
    struct Row {
        const char* name;
        std::vector<LandmarkPair> pairs;
    };
    // These landmarks do not determine a unique map. The collinear ones, for example, fix the
    // shift (1, 1) along x = y but say nothing about points off that line.
    const Row rows[] = {
        {"two equal pairs", {{50, 60, 55, 58}, {50, 60, 55, 58}}},
        {"three equal pairs", {{50, 60, 55, 58}, {50, 60, 55, 58}, {50, 60, 55, 58}}},
        {"four collinear pairs", {{0, 0, 1, 1}, {10, 10, 11, 11}, {20, 20, 21, 21}, {30, 30, 31, 31}}},
        {"four at one point", {{5, 5, 9, 9}, {5, 5, 9, 9}, {5, 5, 9, 9}, {5, 5, 9, 9}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PairTransform fit;
        ASSERT_TRUE(FitPairTransform(row.pairs, fit));
        for (float v : {fit.a, fit.b, fit.c, fit.d, fit.tx, fit.ty, fit.inverseDeterminant})
            EXPECT_TRUE(std::isfinite(v));
        // The minimum-norm fit still maps the landmarks onto their partners.
        for (const LandmarkPair& p : row.pairs) {
            double x = p.x0, y = p.y0;
            fit.Forward(x, y);
            EXPECT_NEAR(x, p.x1, 1e-3);
            EXPECT_NEAR(y, p.y1, 1e-3);
        }
        // Lies far from the landmarks, where the fit is not determined, so only finite results are
        // asked for.
        double x = 1e4, y = -1e4;
        fit.Inverse(x, y);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
    }
}

TEST(PairTransformFit, ANearSingularMapKeepsInverseDeterminantOne)
{
    // Every landmark of gel 0 lands on one point of gel 1: the linear part
    // is (near) zero.
    const std::vector<LandmarkPair> pairs{{0, 0, 7, 7}, {100, 0, 7, 7}, {0, 100, 7, 7}, {100, 100, 7, 7}};
    PairTransform fit;
    ASSERT_TRUE(FitPairTransform(pairs, fit));
    EXPECT_LT(std::fabs(fit.a * fit.d - fit.b * fit.c), 0.00001f);
    // The reciprocal of such a determinant would exceed 100000 or be infinite, so the 1 is kept.
    // Inverse gives no way back for such a map, as all points fall together.
    EXPECT_EQ(fit.inverseDeterminant, 1.0f);
}

TEST(PairTransformFit, LandmarksPairUpBySlotWhenSetOnBothGels)
{
    Gel gel0(nullptr, 1);
    Gel gel1(nullptr, 2);
    gel0.SetLandmark(3, 10, 20);
    gel1.SetLandmark(3, 15, 18);
    gel0.SetLandmark(5, 1, 1);  // only on gel 0
    gel1.SetLandmark(7, 2, 2);  // only on gel 1
    gel0.SetLandmark(9, 4, 4);
    gel1.SetLandmark(9, 8, 8);
    // Toggling at the position of an existing landmark removes it, which leaves slot 9 set on gel
    // 0 alone.
    gel1.ToggleLandmark(8, 8);  // frees slot 9 on gel 1
    const std::vector<LandmarkPair> pairs = CollectLandmarkPairs(gel0, gel1);
    // Of slots 3, 5, 7 and 9 only 3 is now set on both gels. The first argument supplies x0 and
    // y0, the second x1 and y1.
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].x0, 10);
    EXPECT_EQ(pairs[0].y1, 18);
}

TEST(HeapSortWithCompare, SortsBothWaysAgainstTheStandardSort)
{
    std::mt19937 random(42);
    // Only 101 different values exist, so the run of 1001 is sure to contain repeats.
    std::uniform_int_distribution<int> value(-50, 50);
    for (int n : {0, 1, 2, 3, 7, 64, 1001}) {
        SCOPED_TRACE(n);
        std::vector<int32_t> values(static_cast<std::size_t>(n));
        for (int32_t& v : values)
            v = value(random);
        std::vector<int32_t> ascending = values;
        HeapSortWithCompare(ascending.data(), n, [](int32_t p, int32_t q) { return p < q; });
        std::vector<int32_t> descending = values;
        // This comparison is true for equal values, which std::sort would not permit. The heap
        // sort has to cope with it and still end in descending order.
        HeapSortWithCompare(descending.data(), n, [](int32_t p, int32_t q) { return p >= q; });
        std::vector<int32_t> expected = values;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ascending, expected);
        std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(descending, expected);
    }
}

TEST(MedianOfDescending, TakesTheLowerMiddleForAnEvenCount)
{
    struct Row {
        const char* name;
        std::vector<float> values;
        float median;
    };
    // 1 2 3 4 sorted down is 4 3 2 1 with 3 and 2 in the middle: the lower one, 2, is taken and
    // not the mean 2.5. An empty list gives 0.
    const Row rows[] = {
        {"1 2 3 4", {1, 2, 3, 4}, 2},
        {"1 2 3", {1, 2, 3}, 2},
        {"shuffled with repeats", {5, -1, 5, 3, 0, 3}, 3},
        {"one", {7.5f}, 7.5f},
        {"none", {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Passes a copy, so the row's own list stays as written.
        std::vector<float> values = row.values;
        EXPECT_EQ(MedianOfDescending(values), row.median);
    }
}

}  // namespace
