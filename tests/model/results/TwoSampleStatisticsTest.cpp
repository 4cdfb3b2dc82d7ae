/*
 * Checks the two-sample statistics against results that can be worked out by hand: first the
 * helper functions, then each test built on them. A p-value of -1 stands for "no answer"
 * throughout, as for samples that are too small or have no variance. The exact Mann-Whitney
 * probabilities come from a table shared between calls, so they are also compared with a
 * RankSumTable built anew for each question. Samples handed to the Kolmogorov-Smirnov test come
 * back sorted, which is part of what is checked.
 */
#include "model/results/TwoSampleStatistics.h"

#include "analysis/RankSumTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using Sample = std::vector<float>;

// The squared deviations of 1 to 4 from 2.5 add up to 5, divided by n - 1 = 3. For one value n - 1
// is 0, so the variance is set to 0 instead of being divided; an empty sample has mean 0.
TEST(TwoSampleStatistics, MeanAndVarianceUseTheCorrectedFormAndZeroForOneValue)
{
    const Sample four = {1.0f, 2.0f, 3.0f, 4.0f};
    const stats::MeanVariance mv = stats::ComputeMeanVariance(four);
    EXPECT_FLOAT_EQ(mv.mean, 2.5f);
    EXPECT_NEAR(mv.variance, 5.0f / 3.0f, 1e-6);

    const Sample one = {7.0f};
    EXPECT_FLOAT_EQ(stats::ComputeMeanVariance(one).mean, 7.0f);
    EXPECT_FLOAT_EQ(stats::ComputeMeanVariance(one).variance, 0.0f);
    EXPECT_FLOAT_EQ(stats::ComputeMeanVariance(Sample{}).mean, 0.0f);
}

// The closed forms are x^a for b = 1, 1 - (1 - x)^b for a = 1, and one half at x = 0.5 when a
// equals b. Outside 0 to 1 the answer is 0 on both sides, so an x of 1.1 is not treated as 1.
TEST(TwoSampleStatistics, IncompleteBetaMatchesItsClosedForms)
{
    struct Row {
        const char* name;
        double a, b, x, expected;
    };
    const Row rows[] = {
        {"uniform", 1.0, 1.0, 0.3, 0.3},
        {"power a", 3.0, 1.0, 0.6, std::pow(0.6, 3.0)},
        {"power b", 1.0, 4.0, 0.2, 1.0 - std::pow(0.8, 4.0)},
        {"symmetric half", 2.5, 2.5, 0.5, 0.5},
        {"at 0", 2.0, 3.0, 0.0, 0.0},
        {"at 1", 2.0, 3.0, 1.0, 1.0},
        {"below the domain", 2.0, 3.0, -0.1, 0.0},
        {"above the domain", 2.0, 3.0, 1.1, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(stats::IncompleteBeta(row.a, row.b, row.x), row.expected, 1e-6);
    }
}

// Gamma(n) is (n - 1)!, so Gamma(5) = 24, and Gamma(0.5) is the square root of pi, with pi taken
// from acos(-1).
TEST(TwoSampleStatistics, LogGammaMatchesFactorials)
{
    EXPECT_NEAR(stats::LogGamma(1.0), 0.0, 1e-6);
    EXPECT_NEAR(stats::LogGamma(5.0), std::log(24.0), 1e-6);
    EXPECT_NEAR(stats::LogGamma(0.5), 0.5 * std::log(std::acos(-1.0)), 1e-6);
}

// At 0 the terms of the alternating series never shrink, so it cannot settle and the answer is 1.
// At 1 the first two terms are enough: 2 * (exp(-2) - exp(-8)) = 0.2700.
TEST(TwoSampleStatistics, KolmogorovSmirnovSeriesSettlesOrGivesOne)
{
    EXPECT_DOUBLE_EQ(stats::KolmogorovSmirnovProbability(0.0), 1.0);
    EXPECT_NEAR(stats::KolmogorovSmirnovProbability(1.0), 0.27, 1e-4);
}

// The single value stands first in four of the calls and second in the two parametric ones. The
// samples are not const because the Kolmogorov-Smirnov test sorts them in place.
TEST(TwoSampleStatistics, EveryTestRefusesASampleOfOneValue)
{
    Sample one = {1.0f};
    Sample five = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    EXPECT_EQ(stats::WelchTTest(one, five).p, -1.0f);
    EXPECT_EQ(stats::FTest(one, five).p, -1.0f);
    EXPECT_EQ(stats::MannWhitneyTest(one, five).p, -1.0f);
    EXPECT_EQ(stats::KolmogorovSmirnovTest(one, five).p, -1.0f);
    EXPECT_EQ(stats::ParametricTTest(five, one, 2.0f), -1.0f);
    EXPECT_EQ(stats::ParametricMannWhitneyTest(five, one, 2.0f), -1.0f);
}

TEST(TwoSampleStatistics, SamplesWithoutVarianceGiveNoTOrFTest)
{
    const Sample a = {2.0f, 2.0f, 2.0f};
    const Sample b = {5.0f, 5.0f};
    EXPECT_EQ(stats::WelchTTest(a, b).p, -1.0f);
    EXPECT_EQ(stats::FTest(a, b).p, -1.0f);
    // One sample with variance is enough for the t-test, not for the F-test.
    const Sample c = {4.0f, 6.0f};
    // `a` adds nothing to the squared standard error and `c` adds 2 / 2 = 1, so t = (2 - 5) / 1 =
    // -3 exists. The F ratio would still have a variance of 0 below the line.
    EXPECT_GT(stats::WelchTTest(a, c).p, 0.0f);
    EXPECT_EQ(stats::FTest(a, c).p, -1.0f);
}

TEST(TwoSampleStatistics, WelchTTestWithTwoDegreesOfFreedomMatchesTheClosedForm)
{
    // Equal variances and two values each give df = 2, where the two-sided
    // p-value is 1 - |t| / sqrt(t^2 + 2).
    const Sample a = {0.0f, 2.0f};
    const Sample b = {4.0f, 6.0f};
    const stats::TestResult r = stats::WelchTTest(a, b);
    // The means are 1 and 5 and both variances 2, so the squared standard error is 2/2 + 2/2 = 2.
    // The sign shows that the second mean is taken from the first. The p-value comes to about
    // 0.106.
    const double t = -4.0 / std::sqrt(2.0);
    EXPECT_NEAR(r.statistic, t, 1e-5);
    EXPECT_NEAR(r.p, 1.0 - std::fabs(t) / std::sqrt(t * t + 2.0), 1e-5);
}

// Either order must give F = 4 / 1 = 4 and p = 2 / (1 + 4) = 0.4, so callers need not know which
// sample varies more.
TEST(TwoSampleStatistics, FTestPutsTheLargerVarianceOnTop)
{
    // Variances 1 and 4 with two degrees of freedom each: p = 2 / (1 + F).
    const Sample a = {0.0f, 1.0f, 2.0f};
    const Sample b = {0.0f, 2.0f, 4.0f};
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "in order");
        const stats::TestResult r = swapped ? stats::FTest(b, a) : stats::FTest(a, b);
        EXPECT_FLOAT_EQ(r.statistic, 4.0f);
        EXPECT_NEAR(r.p, 0.4, 1e-5);
    }
}

// The smaller of the two possible U values counts, so the order of the samples does not matter. A
// tied pair counts one half: "one tie" has U = 0.5, reported as 1, but its p is still that of U =
// 0. For "identical", 4 of the 6 arrangements have U at most 2; doubled, that is 8/6, which is cut
// to 1.
TEST(TwoSampleStatistics, MannWhitneyGivesTheExactTwoSidedProbabilityOfTheSeenU)
{
    struct Row {
        const char* name;
        Sample a, b;
        int u;
        double p;
    };
    // Fully separated samples have the smallest U, 0; its exact probability
    // is one arrangement out of C(m + n, n), counted on both sides.
    const Row rows[] = {
        {"separated 2 and 2", {1, 2}, {3, 4}, 0, 2.0 / 6.0},
        {"separated 3 and 3", {4, 5, 6}, {1, 2, 3}, 0, 2.0 / 20.0},
        {"one tie", {1, 2}, {2, 3}, 1, 2.0 / 6.0},
        {"interleaved", {1, 3}, {2, 4}, 1, 4.0 / 6.0},
        {"identical", {1, 2}, {1, 2}, 2, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const stats::MannWhitneyResult r = stats::MannWhitneyTest(row.a, row.b);
        EXPECT_EQ(r.u, row.u);
        EXPECT_NEAR(r.p, row.p, 1e-6);
    }
}

TEST(TwoSampleStatistics, MannWhitneyAnswersAskedAgainEqualThoseOfAFreshTable)
{
    // Sizes asked in a mixed order, a large one between them growing the
    // shared table, each several times with other values; ties give half
    // values of U.
    const int sizes[][2] = {{3, 4}, {10, 10}, {2, 2}, {3, 4}, {25, 30}, {4, 3}, {10, 10}, {2, 9}, {3, 4}};
    // The fixed seed repeats the same samples on every run. With only 13 levels, ties are
    // frequent, and certain in the samples of 25 and 30 values.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> level(0, 12);
    for (int round = 0; round < 3; ++round) {
        for (const auto& size : sizes) {
            Sample a;
            Sample b;
            for (int i = 0; i < size[0]; ++i)
                a.push_back(static_cast<float>(level(random)));
            for (int i = 0; i < size[1]; ++i)
                b.push_back(static_cast<float>(level(random)));
            // MannWhitneyU works on copies, so MannWhitneyTest below gets the values in the order
            // they were drawn.
            Sample sortedA = a;
            Sample sortedB = b;
            const double u = stats::MannWhitneyU(sortedA, sortedB);
            RankSumTable fresh;
            fresh.EnsureSize(size[0], size[1]);
            // The table is asked half a step above U, and the one-sided probability is doubled and
            // cut at 1. The comparison below is exact, so growing the shared table must not change
            // even the last bit of an answer.
            const double expected = std::min(1.0, 2.0 * fresh.GetPValue(u + 0.5, size[0], size[1]));
            const stats::MannWhitneyResult r = stats::MannWhitneyTest(a, b);
            EXPECT_EQ(r.p, expected) << size[0] << " and " << size[1] << " values, U " << u;
        }
    }
}

// The samples do not overlap, so the gap is 1. With 3 and 3 values the effective size is 9 / 6 =
// 1.5, and sqrt(1.5) + 0.12 + 0.11 / sqrt(1.5) = 1.4346 put into the series gives 0.0326217. The
// sorted order left in both arguments is checked too.
TEST(TwoSampleStatistics, KolmogorovSmirnovSortsItsSamplesAndMeasuresTheLargestGap)
{
    Sample a = {3.0f, 1.0f, 2.0f};
    Sample b = {6.0f, 4.0f, 5.0f};
    const stats::TestResult r = stats::KolmogorovSmirnovTest(a, b);
    EXPECT_FLOAT_EQ(r.statistic, 1.0f);
    EXPECT_NEAR(r.p, 0.0326217, 1e-5);
    EXPECT_EQ(a, (Sample{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(b, (Sample{4.0f, 5.0f, 6.0f}));

    Sample same1 = {1.0f, 2.0f, 3.0f};
    Sample same2 = {1.0f, 2.0f, 3.0f};
    EXPECT_FLOAT_EQ(stats::KolmogorovSmirnovTest(same1, same2).statistic, 0.0f);
}

// The samples are on a natural log scale: adding log(4) = 1.386 makes them four times higher, and
// the factor 2 is a shift of log(2) = 0.693 to be exceeded.
TEST(TwoSampleStatistics, ParametricTestsAnswerWhetherTheSecondSampleLiesBeyondTheFactor)
{
    const Sample base = {1.0f, 1.7f, 2.1f, 3.4f, 4.0f};
    Sample fourfold;
    for (float v : base)
        fourfold.push_back(v + std::log(4.0f));

    // Four times higher is more than twice higher: small p; asked the other
    // way round, large p.
    EXPECT_LT(stats::ParametricTTest(base, fourfold, 2.0f), 0.5f);
    EXPECT_GT(stats::ParametricTTest(fourfold, base, 2.0f), 0.5f);
    EXPECT_LT(stats::ParametricMannWhitneyTest(base, fourfold, 2.0f), 0.5f);
    EXPECT_GT(stats::ParametricMannWhitneyTest(fourfold, base, 2.0f), 0.5f);

    // A factor at most 1 asks for a fall: the swapped samples now answer yes.
    EXPECT_LT(stats::ParametricTTest(fourfold, base, 0.5f), 0.5f);
    EXPECT_LT(stats::ParametricMannWhitneyTest(fourfold, base, 0.5f), 0.5f);

    // A caller's own table gives the same answer as the shared one.
    RankSumTable own;
    EXPECT_FLOAT_EQ(stats::ParametricMannWhitneyTest(base, fourfold, 2.0f, &own),
                    stats::ParametricMannWhitneyTest(base, fourfold, 2.0f));

    // A factor that is no ratio cannot be tested.
    for (const float factor : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(stats::ParametricTTest(base, fourfold, factor), -1.0f);
        EXPECT_EQ(stats::ParametricMannWhitneyTest(base, fourfold, factor), -1.0f);
    }
}

// Every comparison with NaN is false, so sorting with a bare "<" would have no consistent order.
// Here NaN ranks above all numbers and equal to itself.
TEST(TwoSampleStatistics, CompareFloatsOrdersAscendingWithNanLast)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(stats::CompareFloats(1.0f, 2.0f), -1);
    EXPECT_EQ(stats::CompareFloats(2.0f, 1.0f), 1);
    EXPECT_EQ(stats::CompareFloats(2.0f, 2.0f), 0);
    EXPECT_EQ(stats::CompareFloats(nan, 2.0f), 1);
    EXPECT_EQ(stats::CompareFloats(2.0f, nan), -1);
    EXPECT_EQ(stats::CompareFloats(nan, nan), 0);
}

}  // namespace
