// Group statistics of a superspot: averages by averaging mode, coefficients
// of variation, frequencies, the regulation factor and the two-sample tests
// on log intensities, with the rules for spots that do not count.
#include "model/results/ColumnValueServices.h"
#include "model/results/GroupStatistics.h"

#include "tests/model/results/ResultsTableFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace {

// Builds groups by hand so that each statistic can be checked against numbers worked out on paper.
// A test may make several groups; each gets gels and a superspot of its own, so flags set on one
// do not reach another.
class GroupStatisticsTest : public ResultsTableFixture {
protected:
    // One group of `intensities.size()` gels with the given puzzle fractions
    // (empty: none) and one superspot spanning them; the spots of the group.
    std::vector<Spot*> Group(const std::vector<float>& intensities, const std::vector<std::string>& fractions = {},
                             const std::vector<uint32_t>& flags = {})
    {
        // Names come from the running counts of groups and gels, which keeps them distinct when a
        // test calls this several times.
        const int group = AddGroup("G" + std::to_string(groups_.size()), {255, 200, 0});
        std::vector<int> gels;
        for (size_t i = 0; i < intensities.size(); ++i) {
            gels.push_back(AddGel(group, "g" + std::to_string(gels_.size())));
            // Only gels with an entry in the list get a fraction, so an omitted list leaves all of
            // them without one. An empty string still goes through SetPuzzleInfo.
            if (i < fractions.size())
                EXPECT_TRUE(GelAt(gels.back()).InfoRecord().SetPuzzleInfo(fractions[i], ""));
        }
        // Made without spots; they are attached one by one below, once they are stored in their
        // gels.
        SuperSpot& superSpot = AddSuperSpot(static_cast<int>(groups_.size()), {});
        for (size_t i = 0; i < intensities.size(); ++i) {
            // A negative intensity stands for a missing protein: the gel was created above and
            // stays in the group, but gets no spot. An intensity of 0 does create a spot, which is
            // a separate case.
            if (intensities[i] < 0.0f)
                continue;  // no spot on that gel
            Gel& gel = GelAt(gels[i]);
            Spot spot;
            spot.id = gel.Spots().GetCount() + 1;
            spot.intensity = intensities[i];
            spot.flags = i < flags.size() ? flags[i] : 0;
            // Called after intensity and flags are set and before the spot is appended, so that
            // the stored spot carries the result.
            spot.UpdateActive();
            gel.Spots().AppendSpot(spot);
            // The links must point to the spot inside the gel's list and not to the local one,
            // which ends with this pass. Each gel here receives a single spot, so no later append
            // can move it.
            Spot& stored = gel.Spots()[gel.Spots().GetCount() - 1];
            stored.gel = &gel;
            stored.SetSuperSpot(&superSpot);
            superSpot.AddSpot(&gel, &stored);
        }
        // One entry per gel in gel order, gels without a spot included; the statistics rely on the
        // position to tell which gel an entry stands for.
        std::vector<Spot*> spots;
        for (int gel : gels)
            spots.push_back(superSpot.GetSpotOnGel(&GelAt(gel)));
        return spots;
    }
};

TEST_F(GroupStatisticsTest, AveragesFollowTheAveragingModeOfTheGroup)
{
    // The logarithms differ by ln 4, and two values have a sample deviation of their difference
    // divided by the root of 2, here about 0.98. The expected coefficient is exp(0.98) - 1, about
    // 1.67.
    const double sd = std::log(4.0) / std::sqrt(2.0);  // sample deviation of ln 100, ln 400
    struct Row {
        const char* name;
        std::vector<float> intensities;
        std::vector<std::string> fractions;
        int mode;
        float average;
        float cv;
    };
    // Mode 0 has no fractions, mode 1 has them on all gels, and mode 2 has them on some, which
    // leaves no average. In mode 1 each run is averaged and the runs are added: A with 10 and 30
    // gives 20, plus 5 for B makes 25. In the last row the two A gels are parted by B, so 10 + 5 +
    // 30 makes 45 where joining them would give 25.
    const Row rows[] = {
        {"no fractions: geometric mean", {100.0f, 400.0f}, {}, 0, 200.0f, static_cast<float>(std::exp(sd) - 1.0)},
        {"fraction runs summed", {10.0f, 30.0f, 5.0f}, {"A", "A", "B"}, 1, 25.0f, -1.0f},
        {"mixed fractions", {10.0f, 30.0f}, {"A", ""}, 2, -1.0f, -1.0f},
        {"one spot has no deviation", {50.0f}, {}, 0, 50.0f, -1.0f},
        {"no spot at all", {-1.0f, -1.0f}, {}, 0, -1.0f, -1.0f},
        {"non-adjacent equal fractions are separate runs", {10.0f, 5.0f, 30.0f}, {"A", "B", "A"}, 1, 45.0f, -1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<Spot*> spots = Group(row.intensities, row.fractions);
        EXPECT_EQ(results::GetAveragingMode(spots), row.mode);
        EXPECT_NEAR(results::GroupAverageIntensity(spots), row.average, 1e-3);
        EXPECT_NEAR(results::GroupCoefficientOfVariation(spots), row.cv, 1e-6);
    }
}

TEST_F(GroupStatisticsTest, FractionCoefficientOfVariationPoolsTheRunVariances)
{
    // Runs A {10, 20} (mean 15, variance 50) and B {4, 8} (mean 6, variance 8).
    const std::vector<Spot*> spots = Group({10.0f, 20.0f, 4.0f, 8.0f}, {"A", "A", "B", "B"});
    // Both variances and means add up over the runs: 50 + 8 = 58 and 15 + 6 = 21, so the
    // coefficient is the root of 58 over 21, about 0.36.
    EXPECT_NEAR(results::GroupCoefficientOfVariation(spots), std::sqrt(58.0) / 21.0, 1e-6);
    EXPECT_NEAR(results::GroupAverageIntensity(spots), 21.0, 1e-5);
}

TEST_F(GroupStatisticsTest, ExcludedSpotsAndSpotsWithoutIntensityDoNotCount)
{
    const std::vector<Spot*> reference = Group({100.0f, 100.0f});
    // Two reasons not to count side by side: the first spot has an intensity but is flagged as
    // excluded, the second has no flag but an intensity of 0.
    const std::vector<Spot*> invalid = Group({100.0f, 0.0f}, {}, {results::kExcludedFromStatistics, 0});
    EXPECT_LT(results::GroupAverageIntensity(invalid), 0.0f);
    EXPECT_EQ(results::CountValidSpots(invalid), 0);
    // The reference has valid spots and the group has none, which reads as a protein missing from
    // the group: factor 0, not -1.
    EXPECT_FLOAT_EQ(results::GroupRegulationFactor(reference, invalid), 0.0f);

    // The flag takes the 900 out, so the average is the geometric mean of 100 and 400, which is
    // 200. With the third spot it would be about 330.
    const std::vector<Spot*> mixed = Group({100.0f, 400.0f, 900.0f}, {}, {0, 0, 0x100});
    EXPECT_EQ(results::CountValidSpots(mixed), 2);
    EXPECT_NEAR(results::GroupAverageIntensity(mixed), 200.0f, 1e-3);
}

TEST_F(GroupStatisticsTest, RegulationFactorIsZeroForAMissingProteinAndUnavailableWithoutAverages)
{
    const std::vector<Spot*> reference = Group({100.0f, 400.0f});  // average 200
    const std::vector<Spot*> doubled = Group({400.0f, 400.0f});
    const std::vector<Spot*> absent = Group({-1.0f, -1.0f});
    const std::vector<Spot*> mixed = Group({10.0f, 30.0f}, {"A", ""});
    // The rows refer to the vectors above instead of copying them, so those have to live as long
    // as the table of rows.
    struct Row {
        const char* name;
        const std::vector<Spot*>& reference;
        const std::vector<Spot*>& group;
        float factor;
    };
    // The factor is the group's average over the reference's, here 400 / 200 = 2. Zero needs a
    // reference that has the protein; a missing reference or a mixed group on either side gives
    // -1.
    const Row rows[] = {
        {"twice the reference", reference, doubled, 2.0f},
        {"missing from the group", reference, absent, 0.0f},
        {"missing from the reference", absent, doubled, -1.0f},
        // A protein on no gel of either side has no factor, not a full
        // down-regulation that would sort first and fill the lowest class.
        {"missing from both", absent, absent, -1.0f},
        {"a mixed group has no average and so no factor", reference, mixed, -1.0f},
        {"a mixed reference", mixed, doubled, -1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(results::GroupRegulationFactor(row.reference, row.group), row.factor, 1e-5);
    }
}

// Marking a gel as an average gel takes effect on spots that were collected before, since the
// statistics ask the gel at the time of the call.
TEST_F(GroupStatisticsTest, FrequenciesSkipAverageGels)
{
    const std::vector<Spot*> spots = Group({10.0f, 20.0f, 30.0f});
    spots[2]->gel->SetAverageGel(true);
    EXPECT_EQ(results::CountValidSpots(spots), 2);
    EXPECT_EQ(results::GroupFrequency(spots), 2);
    // The superspot of the first valid spot counts its spots on the gels
    // that are not average gels.
    EXPECT_EQ(results::GroupGlobalFrequency(spots), 2);
    // With no valid spot there is no superspot to ask, and the result is 1 rather than 0 or -1.
    const std::vector<Spot*> none = Group({-1.0f});
    EXPECT_EQ(results::GroupGlobalFrequency(none), 1);
}

// An average gel ticked "Include in analysis" holds its group's mean: as one
// more replicate it shrank the variances, and with three real gels per group
// T < 0.05 went from 21 to 51 rows, most of them unchanged proteins.
TEST_F(GroupStatisticsTest, AverageGelsLeaveEveryGroupStatistic)
{
    // In the second case the fifth gel has no fraction while the other four have one. If it
    // counted, the group would become mixed and lose its average altogether, so it has to be left
    // out before the averaging mode is chosen.
    const struct {
        const char* name;
        std::vector<float> reference;
        std::vector<float> group;
        std::vector<std::string> groupFractions;
    } cases[] = {
        {"plain gels", {100.0f, 150.0f, 300.0f, 180.0f}, {200.0f, 320.0f, 900.0f, 430.0f}, {}},
        {"an average gel without the fraction of its group's gels", {100.0f, 150.0f, 300.0f, 180.0f},
         {10.0f, 30.0f, 5.0f, 9.0f, 14.0f}, {"A", "A", "B", "B", ""}},
    };
    using Pair = std::pair<std::span<Spot* const>, std::span<Spot* const>>;
    // Each statistic is wrapped to take both sides and return a double, so that one loop can cover
    // them all; those that describe one group only look at the second side.
    const struct {
        const char* name;
        std::function<double(const Pair&)> value;
    } statistics[] = {
        {"Avg", [](const Pair& p) { return results::GroupAverageIntensity(p.second); }},
        {"CV", [](const Pair& p) { return results::GroupCoefficientOfVariation(p.second); }},
        {"averaging mode", [](const Pair& p) { return results::GetAveragingMode(p.second); }},
        {"Grp.Frq.", [](const Pair& p) { return results::GroupFrequency(p.second); }},
        {"Fac", [](const Pair& p) { return results::GroupRegulationFactor(p.first, p.second); }},
        {"T", [](const Pair& p) { return results::GroupTTest(p.first, p.second); }},
        {"F", [](const Pair& p) { return results::GroupFTest(p.first, p.second); }},
        {"M-Whit.", [](const Pair& p) { return results::GroupMannWhitneyTest(p.first, p.second); }},
        {"KS", [](const Pair& p) { return results::GroupKolmogorovSmirnovTest(p.first, p.second); }},
        {"Param. T-test", [](const Pair& p) { return results::GroupParametricTTest(p.first, p.second, 2.0f); }},
        {"Param. MW-test",
         [](const Pair& p) { return results::GroupParametricMannWhitneyTest(p.first, p.second, 2.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last gel of each side is the side's average gel.
        const std::vector<Spot*> reference = Group(c.reference);
        const std::vector<Spot*> group = Group(c.group, c.groupFractions);
        // Marked only after both groups are built. The average gel stays in the lists handed over,
        // so the statistics themselves have to skip it.
        reference.back()->gel->SetAverageGel(true);
        group.back()->gel->SetAverageGel(true);
        // The same spots without the last entry, which is what the results with average gels are
        // measured against.
        const std::vector<Spot*> realReference(reference.begin(), reference.end() - 1);
        const std::vector<Spot*> realGroup(group.begin(), group.end() - 1);
        for (const auto& statistic : statistics) {
            SCOPED_TRACE(statistic.name);
            const double withAverages = statistic.value({reference, group});
            // Compared exactly and not within a tolerance: once the average gel is skipped, the
            // same values go through the same steps in the same order, so even the last bit should
            // agree.
            EXPECT_EQ(withAverages, statistic.value({realReference, realGroup}));
            // The shared samples of an export give the same.
            const results::LogSampleReuse reuse;
            EXPECT_EQ(statistic.value({reference, group}), withAverages);
        }
    }
}

// A result of -1 means that a test cannot be made. One spot has no variance, and fractions rule
// the tests out even though both gels are valid.
TEST_F(GroupStatisticsTest, TestsNeedTwoVariedValidSpotsOnEachSideWithoutFractions)
{
    const std::vector<Spot*> varied = Group({100.0f, 150.0f, 300.0f});
    const std::vector<Spot*> other = Group({200.0f, 320.0f, 900.0f});
    const std::vector<Spot*> single = Group({100.0f});
    const std::vector<Spot*> constant = Group({100.0f, 100.0f, 100.0f});
    const std::vector<Spot*> constantToo = Group({50.0f, 50.0f});
    const std::vector<Spot*> fractions = Group({100.0f, 300.0f}, {"A", "A"});
    struct Row {
        const char* name;
        const std::vector<Spot*>& reference;
        const std::vector<Spot*>& group;
        bool available;
        bool availableWithConstantSamples;  // rank tests run on constant samples
    };
    // Samples without any variance leave T and F nothing to divide by, so these give -1. The rank
    // tests only compare the order of values, and 100 against 50 can still be ordered.
    const Row rows[] = {
        {"two varied groups", varied, other, true, true},
        {"a group of one gel", varied, single, false, false},
        {"a reference of one gel", single, other, false, false},
        {"puzzle fractions", varied, fractions, false, false},
        {"constant samples", constant, constantToo, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const float t = results::GroupTTest(row.reference, row.group);
        const float f = results::GroupFTest(row.reference, row.group);
        const float mw = results::GroupMannWhitneyTest(row.reference, row.group);
        const float ks = results::GroupKolmogorovSmirnovTest(row.reference, row.group);
        const float pt = results::GroupParametricTTest(row.reference, row.group, 2.0f);
        const float pmw = results::GroupParametricMannWhitneyTest(row.reference, row.group, 2.0f);
        if (row.available) {
            // The exact values are not the point here; any available result has to be a
            // probability between 0 and 1.
            for (float p : {t, f, mw, ks, pt, pmw}) {
                EXPECT_GE(p, 0.0f);
                EXPECT_LE(p, 1.0f);
            }
        } else {
            EXPECT_FLOAT_EQ(t, -1.0f);
            EXPECT_FLOAT_EQ(f, -1.0f);
            EXPECT_FLOAT_EQ(pt, -1.0f);
            // Compares two truth values: the rank tests must give a result exactly where the row
            // says so, and a negative one otherwise.
            EXPECT_EQ(mw >= 0.0f, row.availableWithConstantSamples);
            EXPECT_EQ(ks >= 0.0f, row.availableWithConstantSamples);
        }
    }
}

// Sharing samples between calls can go wrong when a pair changes on one side only, when the sides
// are swapped or when a side has no samples at all. The sequence of pairs steps through these
// changes, so samples kept from an earlier pair would show up as a different result.
TEST_F(GroupStatisticsTest, SharedLogSamplesGiveEveryTestWhatItGivesAlone)
{
    const std::vector<Spot*> a = Group({100.0f, 150.0f, 300.0f, 90.0f});
    const std::vector<Spot*> b = Group({200.0f, 320.0f, 900.0f});
    const std::vector<Spot*> c = Group({310.0f, 95.0f, 100.0f, 160.0f});
    // Gels with and without puzzle fractions: no samples on either side.
    const std::vector<Spot*> d = Group({120.0f, 130.0f, 140.0f}, {"F1", "", ""});
    // Pairs in the order an export asks them: the same pair again, swapped
    // sides, a pair sharing one side, and back to the first; one reference
    // for several groups in turn, one of them without samples, and that
    // one as the reference.
    const std::pair<const std::vector<Spot*>*, const std::vector<Spot*>*> pairs[] = {
        {&a, &b}, {&a, &b}, {&b, &a}, {&c, &b}, {&a, &c}, {&a, &b}, {&a, &d}, {&a, &c},
        {&a, &b}, {&d, &b}, {&d, &a}, {&a, &d}, {&a, &b}};
    // All six tests run on one pair before the next pair comes, and their results are kept in a
    // fixed order so that whole lists can be compared.
    const auto allTests = [](const std::vector<Spot*>& reference, const std::vector<Spot*>& group) {
        return std::vector<float>{results::GroupKolmogorovSmirnovTest(reference, group),
                                  results::GroupTTest(reference, group),
                                  results::GroupFTest(reference, group),
                                  results::GroupMannWhitneyTest(reference, group),
                                  results::GroupParametricTTest(reference, group, 2.0f),
                                  results::GroupParametricMannWhitneyTest(reference, group, 2.0f)};
    };
    // Collected before the sharing object exists, so these are the results each test gives by
    // itself.
    std::vector<std::vector<float>> alone;
    for (const auto& [reference, group] : pairs)
        alone.push_back(allTests(*reference, *group));
    // In force from here to the end of the test, across all pairs, which is what lets samples of
    // one pair meet the next.
    const results::LogSampleReuse reuse;
    for (size_t i = 0; i < std::size(pairs); ++i) {
        SCOPED_TRACE(i);
        // Equality is exact, as shared samples are meant to be the very same numbers and not close
        // ones; the trace names the position in the sequence.
        EXPECT_EQ(allTests(*pairs[i].first, *pairs[i].second), alone[i]);
    }
}

TEST_F(GroupStatisticsTest, LogSamplesLeaveOutSpotsThatCannotCount)
{
    // The middle gel has no spot here, and in the group below the middle spot is flagged. Both
    // gaps close up, so index 1 is the third gel's value, 400 and 30, and positions in the samples
    // no longer match gel numbers.
    const std::vector<Spot*> reference = Group({100.0f, -1.0f, 400.0f});
    const std::vector<Spot*> group = Group({10.0f, 20.0f, 30.0f}, {}, {0, 0x100, 0});
    const results::LogIntensities samples = results::CollectLogIntensities(reference, group);
    ASSERT_EQ(samples.reference.size(), 2u);
    ASSERT_EQ(samples.group.size(), 2u);
    EXPECT_FLOAT_EQ(samples.reference[1], std::log(400.0f));
    EXPECT_FLOAT_EQ(samples.group[1], std::log(30.0f));
}

// The unqualified call goes to the core's own function and not to the one in results. After the
// registration it gives the geometric mean, the root of 100 times 400, which is 200; the
// registration has to come before the call.
TEST_F(GroupStatisticsTest, TheCoreEstimatesWithTheGeometricMeanOnceRegistered)
{
    const std::vector<Spot*> spots = Group({100.0f, 400.0f});
    RegisterColumnValueServices();
    EXPECT_NEAR(GroupAverageIntensity(std::span<Spot* const>(spots)), 200.0f, 1e-3);
}

}  // namespace
