// The replicate quality test on two gels made in memory: the factors it
// derives from the spread of the log intensity ratios, which pairs it uses,
// and the inputs that give no result.

#include "model/results/ReplicateQuality.h"

#include "core/base/HeapSort.h"
#include "tests/model/results/ResultsTableFixture.h"
#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kExcluded = 0x100;

// One superspot's spots on the two gels: an intensity (and flags) on each,
// or none.
struct Pair {
    std::optional<float> first;
    std::optional<float> second;
    uint32_t firstFlags = 0;
    uint32_t secondFlags = 0;
};

// The test in ten lines, in double precision: the ratios of the valid pairs
// by falling intensity product, the first `maximum` of them, and
// exp(t s / sqrt(a)).
double ReferenceMinimalFactor(const std::vector<Pair>& pairs, double t, int a, int maximum, bool zeroMean)
{
    std::vector<std::pair<double, double>> valid;  // product, ln ratio
    for (const Pair& p : pairs)
        if (p.first && p.second && *p.first > 0 && *p.second > 0 && !((p.firstFlags | p.secondFlags) & kExcluded))
            valid.push_back({double(*p.first) * *p.second, std::log(double(*p.first) / double(*p.second))});
    std::sort(valid.begin(), valid.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    valid.resize(std::min(valid.size(), std::size_t(maximum)));
    if (valid.size() < 100)
        return -1;
    double mean = 0, ss = 0;
    for (const auto& v : valid) mean += zeroMean ? 0 : v.second / double(valid.size());
    for (const auto& v : valid) ss += (v.second - mean) * (v.second - mean);
    return std::exp(t * std::sqrt(ss / double(valid.size() - 1)) / std::sqrt(double(a)));
}

class ReplicateQualityTest : public ResultsTableFixture {
protected:
    void SetUp() override
    {
        const int group = AddGroup("Replicates", kControlColour);
        AddGel(group, "r1");
        AddGel(group, "r2");
    }

    // Superspots 1, 2, ... with the pairs' spots, joined, in place of the
    // ones before.
    void Make(const std::vector<Pair>& pairs)
    {
        multiMatch_.ClearSuperSpots();
        for (const auto& gel : gels_)
            gel->Spots().Clear();
        int id = 0;
        for (const Pair& p : pairs) {
            ++id;
            if (p.first && p.second)
                AddSuperSpot(id, {{0, *p.first, p.firstFlags}, {1, *p.second, p.secondFlags}});
            else if (p.first)
                AddSuperSpot(id, {{0, *p.first, p.firstFlags}});
            else if (p.second)
                AddSuperSpot(id, {{1, *p.second, p.secondFlags}});
            else
                AddSuperSpot(id, {});
        }
        Join();
    }

    ReplicateQuality Run(double t = 2.0, int a = 2, int maximum = 500, bool zeroMean = false)
    {
        return ComputeMinimalSignificantFactor(multiMatch_, GelAt(0), GelAt(1), t, a, maximum, zeroMean);
    }
};

// n pairs of distinct intensities (the products differ) with the same
// intensity on both gels, times `factor` on the second.
std::vector<Pair> EqualPairs(int n, float factor = 1.0f)
{
    std::vector<Pair> pairs;
    for (int i = 0; i < n; ++i) {
        const auto intensity = static_cast<float>(100 + 7 * i);
        pairs.push_back({intensity, intensity * factor});
    }
    return pairs;
}

// Pairs whose ln ratios are +-d in turn, mirrored so that their mean is 0.
std::vector<Pair> SpreadPairs(int n, float ratio)
{
    std::vector<Pair> pairs;
    for (int i = 0; i < n; ++i) {
        const auto base = static_cast<float>(1000 + 13 * i);
        pairs.push_back(i % 2 == 0 ? Pair{base * ratio, base} : Pair{base, base * ratio});
    }
    return pairs;
}

// 99 ratios of 6:5 or 5:6 and one of 1:1 about a mean of 0: s = ln 1.2
// exactly (6k / 5k is 1.2 rounded once).
std::vector<Pair> LnOnePointTwoPairs()
{
    std::vector<Pair> pairs;
    for (int i = 1; i <= 99; ++i) {
        const auto six = static_cast<float>(6 * i);
        const auto five = static_cast<float>(5 * i);
        pairs.push_back(i % 2 == 0 ? Pair{six, five} : Pair{five, six});
    }
    pairs.push_back({1000.0f, 1000.0f});
    return pairs;
}

TEST_F(ReplicateQualityTest, IdenticalGelsGiveOneForEveryFactor)
{
    Make(EqualPairs(150));
    const ReplicateQuality q = Run();
    EXPECT_EQ(q.minimalSignificantFactor, 1.0);
    EXPECT_EQ(q.groupsFactorSpread, 1.0);
    EXPECT_EQ(q.averageFactorSpread, 1.0);
    EXPECT_EQ(q.replicateDeviationFactor, 1.0);
}

TEST_F(ReplicateQualityTest, NinetyNineUsablePairsGiveNoResultAHundredGiveOne)
{
    struct Row {
        const char* name;
        int usable;
        double expected;  // -1, or 1 for a result
    };
    const Row rows[] = {{"99 pairs", 99, -1.0}, {"100 pairs", 100, 1.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Pair> pairs = EqualPairs(row.usable);
        // Pairs that cannot be used do not count.
        pairs.push_back({500.0f, std::nullopt});
        pairs.push_back({0.0f, 500.0f});
        Make(pairs);
        const ReplicateQuality q = Run();
        EXPECT_EQ(q.minimalSignificantFactor, row.expected);
        EXPECT_EQ(q.replicateDeviationFactor, row.expected);
    }
}

// Replicate quality named the number of pairs asked for (500) where two
// gels shared 321: the pairs used are those the factors rest on.
TEST_F(ReplicateQualityTest, ThePairsUsedAreTheUsableOnesUpToTheNumberAskedFor)
{
    struct Row {
        const char* name;
        int usable;
        int maximum;
        int used;
    };
    const Row rows[] = {{"fewer usable pairs than asked for", 321, 500, 321},
                        {"more usable pairs than asked for", 321, 200, 200},
                        {"too few for a result", 99, 500, 99}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Pair> pairs = SpreadPairs(row.usable, 1.25f);
        // A pair without a spot on the second gel is not used.
        pairs.push_back({500.0f, std::nullopt});
        Make(pairs);
        EXPECT_EQ(Run(2.0, 2, row.maximum).pairsUsed, row.used);
    }
}

TEST_F(ReplicateQualityTest, ADeviationOfLnOnePointTwoGivesOnePointTwoToTheRootOfTwo)
{
    Make(LnOnePointTwoPairs());

    const ReplicateQuality q = Run(2.0, 2, 500, true);
    const double s = std::log(1.2);
    EXPECT_NEAR(q.minimalSignificantFactor, std::pow(1.2, std::sqrt(2.0)), 1e-12);
    EXPECT_NEAR(q.minimalSignificantFactor, 1.294, 5e-4);  // "about 1.294"
    EXPECT_NEAR(q.replicateDeviationFactor, 1.2, 1e-12);
    EXPECT_NEAR(q.averageFactorSpread, std::exp(s / 2.0), 1e-12);
    EXPECT_NEAR(q.groupsFactorSpread, std::exp(s / std::sqrt(2.0)), 1e-12);
}

TEST_F(ReplicateQualityTest, FourReplicatesAtTheFivePercentLevelNeedAFactorOf1Point1617)
{
    // s = ln 1.2 (a replicate deviation of 20%), four gels per group and
    // the single-sided trust factor of the 0.05 level.
    Make(LnOnePointTwoPairs());

    const ReplicateQuality q = Run(1.645, 4, 500, true);
    EXPECT_NEAR(q.replicateDeviationFactor, 1.2, 1e-12);
    EXPECT_NEAR(q.averageFactorSpread, std::pow(1.2, 1.0 / std::sqrt(8.0)), 1e-12);
    EXPECT_NEAR(q.averageFactorSpread, 1.0666, 1e-4);  // "about 1.0666"
    EXPECT_NEAR(q.groupsFactorSpread, 1.0954, 1e-4);  // "about 1.0954"
    EXPECT_NEAR(q.minimalSignificantFactor, std::pow(q.groupsFactorSpread, 1.645), 1e-12);
    EXPECT_NEAR(q.minimalSignificantFactor, 1.1617, 1e-4);  // "about 1.1617"
}

TEST_F(ReplicateQualityTest, ZeroMeanMattersOnlyWhenTheGelsDifferByAConstantFactor)
{
    struct Row {
        const char* name;
        float factor;
        bool differs;
    };
    const Row rows[] = {{"same scale", 1.0f, false}, {"second gel twice as bright", 2.0f, true}};
    double unscaled = 0.0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Pair> pairs = SpreadPairs(200, 1.25f);
        for (Pair& p : pairs)
            *p.second *= row.factor;
        Make(pairs);
        const double removed = Run(2.0, 3, 500, false).minimalSignificantFactor;
        const double kept = Run(2.0, 3, 500, true).minimalSignificantFactor;
        ASSERT_GT(removed, 1.0);
        if (row.factor == 1.0f)
            unscaled = removed;
        // The mean ratio is removed: a constant factor does not show.
        EXPECT_NEAR(removed, unscaled, 1e-6);
        if (row.differs)
            EXPECT_GT(kept, removed * 1.1);
        else
            EXPECT_NEAR(kept, removed, 1e-12);
    }
}

TEST_F(ReplicateQualityTest, TheLargestIntensityProductsAreUsedFirst)
{
    // 100 bright pairs of ratio 1 and 50 dim pairs of wild ratios: with at
    // most 100 pairs only the bright ones count.
    std::vector<Pair> pairs;
    for (int i = 0; i < 50; ++i)
        pairs.push_back({static_cast<float>(10 + i), static_cast<float>(3 * (10 + i))});
    for (const Pair& p : EqualPairs(100, 1.0f))
        pairs.push_back({*p.first * 100.0f, *p.second * 100.0f});
    Make(pairs);
    EXPECT_EQ(Run(2.0, 2, 100).minimalSignificantFactor, 1.0);
    EXPECT_GT(Run(2.0, 2, 150).minimalSignificantFactor, 1.0);
    // Fewer than 100 pairs allowed can never give a result.
    EXPECT_EQ(Run(2.0, 2, 10).minimalSignificantFactor, -1.0);

    // The ordering itself: after the heap sort the ten largest products
    // lead, largest first; missing and invalid spots count as 0.
    std::vector<Spot> spots(24);
    for (int i = 0; i < 24; ++i) {
        spots[static_cast<size_t>(i)].intensity = static_cast<float>((i * 7) % 24 + 1);
        spots[static_cast<size_t>(i)].gel = &GelAt(0);
    }
    spots[3].flags = kExcluded;
    std::vector<SpotPair> sorted;
    for (int i = 0; i < 12; ++i)
        sorted.push_back({&spots[static_cast<size_t>(2 * i)], &spots[static_cast<size_t>(2 * i + 1)]});
    sorted.push_back({&spots[5], nullptr});
    HeapSortWithCompare(sorted.data(), static_cast<int32_t>(sorted.size()), CompareSpotPairs);
    const auto product = [](const SpotPair& p) {
        const auto value = [](const Spot* s) {
            return s == nullptr || (s->flags & kExcluded) != 0 ? 0.0 : double(s->intensity);
        };
        return value(p.first) * value(p.second);
    };
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
        EXPECT_GE(product(sorted[i]), product(sorted[i + 1])) << "at " << i;
    EXPECT_EQ(product(sorted.back()), 0.0);
}

TEST_F(ReplicateQualityTest, ResultsEqualTheReferenceOnSeededSyntheticGels)
{
    // Two gels of one sample: the volumes of a synthetic gel's spots, and
    // the same spots with a lognormal error of 15% and a gel factor of 1.3;
    // some spots missing on either gel, excluded or of no intensity.
    const std::vector<synthgel::Spot> truth = synthgel::RandomSpots(700, 1000, 800, 2024);
    std::mt19937_64 random(77);
    std::lognormal_distribution<double> error(0.0, 0.15);
    std::uniform_int_distribution<int> fault(0, 39);
    std::vector<Pair> pairs;
    for (const synthgel::Spot& spot : truth) {
        Pair p{static_cast<float>(spot.Volume()), static_cast<float>(spot.Volume() * 1.3 * error(random))};
        switch (fault(random)) {
        case 0: p.first.reset(); break;
        case 1: p.second.reset(); break;
        case 2: p.firstFlags = kExcluded; break;
        case 3: *p.second = 0.0f; break;
        default: break;
        }
        pairs.push_back(p);
    }
    Make(pairs);

    struct Row {
        const char* name;
        double t;
        int a;
        int maximum;
        bool zeroMean;
    };
    const Row rows[] = {
        {"defaults of the command", 1.96, 3, 500, false},
        {"every pair, zero mean", 2.58, 1, 100000, true},
        {"the 150 brightest", 1.0, 6, 150, false},
        {"fewer than 100 allowed", 2.0, 2, 99, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double expected = ReferenceMinimalFactor(pairs, row.t, row.a, row.maximum, row.zeroMean);
        EXPECT_NEAR(Run(row.t, row.a, row.maximum, row.zeroMean).minimalSignificantFactor, expected, 1e-12);
    }
}

TEST_F(ReplicateQualityTest, InputsWithoutUsablePairsGiveNoResult)
{
    struct Row {
        const char* name;
        std::vector<Pair> pairs;
        int replicates;
        double trust = 2.0;
    };
    std::vector<Pair> excluded = EqualPairs(150);
    for (Pair& p : excluded)
        p.secondFlags = kExcluded;
    std::vector<Pair> dark = EqualPairs(150);
    for (Pair& p : dark)
        *p.first = 0.0f;
    std::vector<Pair> elsewhere(150);  // superspots without spots on the two gels
    const Row rows[] = {
        {"no superspots", {}, 2},
        {"superspots without spots on the gels", elsewhere, 2},
        {"every spot of the second gel excluded", excluded, 2},
        {"every spot of the first gel of intensity 0", dark, 2},
        {"no replicates", EqualPairs(150), 0},
        {"negative replicates", EqualPairs(150), -3},
        // -1 is what the dialog gives when no confidence level is chosen;
        // used as an exponent it would give the reciprocal of the spread.
        {"no confidence level chosen", EqualPairs(150), 2, -1.0},
        {"a trust factor of 0", EqualPairs(150), 2, 0.0},
        {"a trust factor that is not a number", EqualPairs(150), 2, std::nan("")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Make(row.pairs);
        const ReplicateQuality q = Run(row.trust, row.replicates);
        EXPECT_EQ(q.minimalSignificantFactor, -1.0);
        EXPECT_EQ(q.groupsFactorSpread, -1.0);
        EXPECT_EQ(q.averageFactorSpread, -1.0);
        EXPECT_EQ(q.replicateDeviationFactor, -1.0);
    }
}

}  // namespace
