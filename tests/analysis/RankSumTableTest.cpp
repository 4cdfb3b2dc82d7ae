/*
 * Checks the exact distribution of the rank-sum statistic U, the p values drawn from it and the
 * statistic itself. Small tables are compared with an enumeration of all arrangements, larger ones
 * with known properties of the distribution and the normal approximation. The p value tested is
 * the probability of a U strictly below x. The statistic is compared with a direct count of pairs
 * in which a tie is worth one half.
 */
#include "analysis/RankSumTable.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <vector>

namespace {

// The reference: every way of placing a values of sample 1 among a + b
// positions (bit set = sample 1), with U the number of sample-2 values before
// each sample-1 value, summed.
std::vector<double> EnumeratedCounts(int a, int b)
{
    // U runs from 0, with all of sample 1 in front, to a * b, with all of it behind, hence the one
    // extra slot.
    std::vector<double> counts(static_cast<std::size_t>(a * b + 1), 0.0);
    // The shift needs a + b below 32. The tests go up to 8 + 8, which is 65,536 masks.
    for (uint32_t mask = 0; mask < (1u << (a + b)); ++mask) {
        if (std::popcount(mask) != a)
            continue;
        int u = 0, seen2 = 0;
        for (int pos = 0; pos < a + b; ++pos) {
            // With the order 2, 1, 2, 1 the first sample-1 value has one sample-2 value before it
            // and the second has two, so u = 3.
            if (mask & (1u << pos))
                u += seen2;
            else
                ++seen2;
        }
        ++counts[static_cast<std::size_t>(u)];
    }
    return counts;
}

TEST(RankSumTable, CountsForTwoAndTwoAreOneOneTwoOneOne)
{
    const RankSumTable table(2);
    // The counts add up to 6, the ways to choose 2 positions out of 4.
    const double expected[] = {1, 1, 2, 1, 1};
    for (int u = 0; u <= 4; ++u) {
        SCOPED_TRACE(u);
        EXPECT_EQ(table.Count(2, 2, u), expected[u]);
    }
    EXPECT_EQ(table.Count(2, 2, 5), 0.0);
    EXPECT_EQ(table.Count(2, 2, -1), 0.0);
}

TEST(RankSumTable, CountsEqualBruteForceEnumerationUpToEight)
{
    const RankSumTable table(8);
    for (int a = 0; a <= 8; ++a)
        for (int b = 0; b <= 8; ++b) {
            SCOPED_TRACE(testing::Message() << a << " x " << b);
            const std::vector<double> expected = EnumeratedCounts(a, b);
            // Exact equality is fair here, as counts of this size are whole numbers that a double
            // holds without rounding.
            for (int u = 0; u <= a * b; ++u)
                ASSERT_EQ(table.Count(a, b, u), expected[static_cast<std::size_t>(u)]) << "u " << u;
        }
}

TEST(RankSumTable, PValuesEqualBruteForceEnumerationUpToEight)
{
    RankSumTable table(8);
    for (int a = 1; a <= 8; ++a)
        for (int b = 1; b <= 8; ++b) {
            SCOPED_TRACE(testing::Message() << a << " x " << b);
            const std::vector<double> counts = EnumeratedCounts(a, b);
            double total = 0;
            for (double c : counts)
                total += c;
            // Half steps test x on and between the whole values of U, and the ends go past both
            // limits of its range.
            for (double x = -1.0; x <= a * b + 2.0; x += 0.5) {
                double below = 0;
                for (int u = 0; u <= a * b; ++u)
                    if (u < x)
                        below += counts[static_cast<std::size_t>(u)];
                ASSERT_NEAR(table.GetPValue(x, a, b), below / total, 1e-12) << "x " << x;
            }
        }
}

TEST(RankSumTable, PValueExamples)
{
    RankSumTable table(2);
    // No U lies below 0. Below 1 lies only U = 0, one arrangement of the six, and below 4.5 lie
    // all of them.
    EXPECT_EQ(table.GetPValue(0, 2, 2), 0.0);
    EXPECT_DOUBLE_EQ(table.GetPValue(1, 2, 2), 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(table.GetPValue(4.5, 2, 2), 1.0);
    // The sum stops at a x b: far beyond it the probability is 1, not more.
    EXPECT_DOUBLE_EQ(table.GetPValue(1e9, 2, 2), 1.0);
    EXPECT_EQ(table.GetPValue(std::nan(""), 2, 2), 0.0);
}

TEST(RankSumTable, TableGrowsOnlyForLargerSamples)
{
    RankSumTable table(5);
    EXPECT_EQ(table.Size(), 5);
    // The larger sample decides: 4 and 5 fit a table of 5, while 3 and 6 need one of 6.
    table.EnsureSize(4, 5);
    EXPECT_EQ(table.Size(), 5);
    table.EnsureSize(3, 6);
    EXPECT_EQ(table.Size(), 6);
    // Asking for a p value beyond the table grows it instead of reading past it.
    EXPECT_DOUBLE_EQ(table.GetPValue(1, 9, 1), 1.0 / 10.0);
    // Samples of 9 and 1 need a table of 9. They have 10 arrangements, of which one gives U = 0,
    // hence the 1 / 10.
    EXPECT_EQ(table.Size(), 9);
}

TEST(RankSumTable, LargestExactTableGivesProbabilitiesWithoutOverflow)
{
    const int n = RankSumTable::kMaxExactSize;
    RankSumTable table(0);
    // The distribution is symmetric about n * n / 2. Half a step above the mean takes in the
    // weight at the mean itself, so the result lies a little over one half.
    const double atMean = table.GetPValue(n * n / 2.0 + 0.5, n, n);
    EXPECT_GT(atMean, 0.5);
    EXPECT_LT(atMean, 0.53);
    EXPECT_DOUBLE_EQ(table.GetPValue(n * n + 1.0, n, n), 1.0);
    EXPECT_GT(table.GetPValue(1, n, n), 0.0);  // 1 / (100 over 50): tiny, not 0 or NaN
}

TEST(RankSumTable, SamplesBeyondTheExactTableUseTheNormalApproximation)
{
    RankSumTable table(0);
    const int a = 60, b = 80;
    EXPECT_EQ(table.GetPValue(0, a, b), 0.0);
    EXPECT_LT(table.GetPValue(0.5, a, b), 1e-20);
    EXPECT_NEAR(table.GetPValue(a * b / 2.0 + 0.5, a, b), 0.5, 0.01);
    EXPECT_DOUBLE_EQ(table.GetPValue(a * b + 5.0, a, b), 1.0);
    // Large samples must not make the table grow past its exact limit.
    EXPECT_LE(table.Size(), RankSumTable::kMaxExactSize);
    // 1.96 deviations below the mean (2400, deviation sqrt(4800 * 141 / 12)).
    const double deviation = std::sqrt(4800.0 * 141.0 / 12.0);
    // The deviation is sqrt(56400), about 237.5, so x is about 1934.5, and a normal distribution
    // has 2.5 percent below that point.
    EXPECT_NEAR(table.GetPValue(2400 - 1.96 * deviation, a, b), 0.025, 0.001);
}

TEST(RankSum, StatisticCountsThePairsWithTheSecondSampleBelow)
{
    struct Row {
        const char* name;
        std::vector<float> s1, s2;
        double u;
    };
    // In the last row 1 beats 0 for one point, NaN beats 0 for another, and NaN against NaN adds
    // one half: 2.5.
    const std::vector<Row> rows = {
        {"all above", {3, 4}, {1, 2}, 4.0},
        {"all below", {1, 2}, {3, 4}, 0.0},
        {"one tie", {2}, {2}, 0.5},
        {"three tied values get the mean rank 2", {2, 2}, {2}, 1.0},
        {"unsorted input", {9, 1, 5}, {4, 8}, 3.0},
        {"empty first sample", {}, {1, 2}, 0.0},
        {"empty second sample", {1, 2}, {}, 0.0},
        {"both empty", {}, {}, 0.0},
        {"NaN sorts last and ties with NaN", {std::nanf(""), 1}, {std::nanf(""), 0}, 2.5},
    };
    // Copied, not referenced, because ComputeRankSum sorts the samples it is given and the table
    // is const.
    for (Row row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(ComputeRankSum(row.s1, row.s2), row.u);
    }
}

TEST(RankSum, SamplesAreSortedAscendingInPlace)
{
    std::vector<float> s1 = {5, 3, 9, 1}, s2 = {7, 2};
    ComputeRankSum(s1, s2);
    EXPECT_EQ(s1, (std::vector<float>{1, 3, 5, 9}));
    EXPECT_EQ(s2, (std::vector<float>{2, 7}));
}

TEST(RankSum, StatisticEqualsThePairCountOnRandomSamplesWithTies)
{
    uint32_t state = 12345;
    // Keeps the top 8 bits of the state, since the low bits of such a generator repeat after short
    // periods.
    const auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 24; };
    for (int trial = 0; trial < 200; ++trial) {
        // Sizes run from 0 to 8, so empty samples occur too. Only six different values are drawn,
        // which makes ties frequent.
        std::vector<float> s1(next() % 9), s2(next() % 9);
        for (float& v : s1)
            v = static_cast<float>(next() % 6);
        for (float& v : s2)
            v = static_cast<float>(next() % 6);
        double pairs = 0;
        for (float x : s1)
            for (float y : s2)
                pairs += y < x ? 1.0 : (y == x ? 0.5 : 0.0);
        ASSERT_DOUBLE_EQ(ComputeRankSum(s1, s2), pairs) << "trial " << trial;
    }
}

}  // namespace
