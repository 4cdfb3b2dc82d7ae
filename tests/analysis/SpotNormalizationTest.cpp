/*
 * Checks intensity normalization in its two stages: a factor for each gel from its own active
 * spots, then corrections between gels from matched spots. In the second stage CollectRatioPairs
 * picks the matched intensities, MakePairRatioRecord reduces them to a median ratio,
 * SolvePairNormalization turns the records into one logarithmic correction per gel, and
 * ApplyPairCorrections applies these to the factors. The expected numbers follow from small inputs
 * worked by hand, from synthetic gels of known scale, or from a second way of solving the same
 * equations.
 */
#include "analysis/SpotNormalization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct Spots {
    std::vector<Spot> records;
    // The pointers lead into records, so the view is valid only while this object lives and
    // records is not resized.
    std::vector<const Spot*> View() const
    {
        std::vector<const Spot*> view;
        for (const Spot& spot : records)
            view.push_back(&spot);
        return view;
    }
};

// An empty active list makes all spots active; otherwise it needs at least one entry per
// intensity, as it is indexed without a check.
Spots MakeSpots(const std::vector<float>& intensities, const std::vector<bool>& active = {})
{
    Spots spots;
    for (size_t i = 0; i < intensities.size(); ++i) {
        Spot spot;
        spot.intensity = intensities[i];
        spot.active = active.empty() ? true : static_cast<bool>(active[i]);
        spots.records.push_back(spot);
    }
    return spots;
}

DetectionParameters WithPoint(float point)
{
    DetectionParameters parameters;
    parameters.NormalizationPoint = point;
    return parameters;
}

TEST(SpotNormalization, GelFactorsFollowTheNormalizationPoint)
{
    std::vector<float> hundred;
    for (int i = 1; i <= 100; ++i)
        hundred.push_back(static_cast<float>(i));
    struct Row {
        const char* name;
        float point;
        Spots spots;
        float factor;
    };
    // The sign of the point selects the method: above 0 a percentile, 0 the sum of intensities,
    // below 0 no normalization. For point 95 on 1 to 100, index floor(0.05 * 100) = 5 counted from
    // the brightest is 95. The integral row adds 500 + 1500 and leaves out the inactive 9000.
    // Where no divisor above 0 results, the factor stays 1.
    const Row rows[] = {
        {"point 100 makes the brightest active spot 1", 100.0f, MakeSpots({3, 8, 5}), 1.0f / 8},
        {"inactive spots do not count", 100.0f, MakeSpots({3, 80, 5}, {true, false, true}), 1.0f / 5},
        {"point 95 takes the spot at 5 % from the top", 95.0f, MakeSpots(hundred), 1.0f / 95},
        {"point 0.001 takes the faintest", 0.001f, MakeSpots({3, 8, 5}), 1.0f / 3},
        {"a negative point means none", -1.0f, MakeSpots({3, 8, 5}), 1.0f},
        {"integral: a sum of 2000 gives 0.5", 0.0f, MakeSpots({500, 1500, 9000}, {true, true, false}), 0.5f},
        {"no active spot keeps 1", 95.0f, MakeSpots({3, 8}, {false, false}), 1.0f},
        {"an empty list keeps 1", 95.0f, MakeSpots({}), 1.0f},
        {"integral over no active spot keeps 1", 0.0f, MakeSpots({7}, {false}), 1.0f},
        {"a percentile spot of intensity 0 keeps 1", 100.0f, MakeSpots({0, 0}), 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FLOAT_EQ(ComputeGelNormFactor(WithPoint(row.point), row.spots.View()), row.factor);
    }
}

TEST(SpotNormalization, ActiveSpotsOfIntensityZeroStillCountAmongTheActiveOnes)
{
    // Four active spots (two of them 0) and inactive ones: the 50 % point is
    // index floor(0.5 * 4) = 2 of 8, 6, 0, 0, which is 0: the factor stays 1.
    const Spots spots = MakeSpots({0, 8, 0, 6, 9, 9}, {true, true, true, true, false, false});
    EXPECT_FLOAT_EQ(ComputeGelNormFactor(WithPoint(50.0f), spots.View()), 1.0f);
    // Index floor(0.25 * 4) = 1 of 8, 6, 0, 0 is 6. Without the zeros in the count it would be
    // index 0 and give 8.
    EXPECT_FLOAT_EQ(ComputeGelNormFactor(WithPoint(75.0f), spots.View()), 1.0f / 6);
}

TEST(SpotNormalization, MedianRatioOfFourGivesHalfAndDouble)
{
    // The ratios are 4, 4, 4, 1 and 20: the median stays at 4 despite the two outliers, where the
    // mean would be 6.6.
    std::vector<IntensityPair> pairs = {{4, 1}, {8, 2}, {40, 10}, {1, 1}, {100, 5}};
    const auto record = MakePairRatioRecord(0, 1, false, false, pairs);
    ASSERT_TRUE(record.has_value());
    EXPECT_DOUBLE_EQ(record->Median(), 4.0);
    EXPECT_EQ(record->pairCount, 5);
    // The single equation x0 - x1 = ln 4 has endless solutions; the one of smallest norm splits it
    // evenly into ln 2 and -ln 2.
    const std::vector<double> x = SolvePairNormalization(std::vector<PairRatioRecord>{*record}, 2);
    ASSERT_EQ(x.size(), 2u);
    EXPECT_NEAR(x[0], std::log(2.0), 1e-9);
    EXPECT_NEAR(x[1], -std::log(2.0), 1e-9);
    // A correction x multiplies its factor by exp(-x): 1 * 0.5 = 0.5 and 3 * 2 = 6. The gel that
    // was too strong is scaled down.
    const std::vector<float> factors = ApplyPairCorrections(std::vector<float>{1.0f, 3.0f}, x);
    EXPECT_NEAR(factors[0], 0.5f, 1e-6);
    EXPECT_NEAR(factors[1], 6.0f, 1e-5);
}

TEST(SpotNormalization, AZeroMedianMakesNoEquationAndLonelyGelsKeepTheirFactors)
{
    // The ratios 0, 0 and 5 have the median 0, which has no logarithm, so there is no record to
    // solve with.
    EXPECT_FALSE(MakePairRatioRecord(0, 1, false, false, {{0, 3}, {0, 2}, {5, 1}}).has_value());
    EXPECT_FALSE(MakePairRatioRecord(0, 1, false, false, {}).has_value());

    const auto record = MakePairRatioRecord(0, 2, false, false, {{9, 1}});
    ASSERT_TRUE(record.has_value());
    const std::vector<double> x = SolvePairNormalization(std::vector<PairRatioRecord>{*record}, 3);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_NEAR(x[1], 0.0, 1e-12);  // gel 1 is in no equation
    EXPECT_NEAR(x[0] - x[2], std::log(9.0), 1e-9);

    // With no records at all the factors must come back unchanged, which is why they are compared
    // exactly.
    const std::vector<double> none = SolvePairNormalization({}, 3);
    const std::vector<float> factors = ApplyPairCorrections(std::vector<float>{0.25f, 1.0f, 7.0f}, none);
    EXPECT_EQ(factors, (std::vector<float>{0.25f, 1.0f, 7.0f}));
}

TEST(SpotNormalization, ThreeScaledGelsOfOneSampleNormalizeToWithinOnePercent)
{
    // One sample's 300 spots, on gel 0 twice as strong, on gel 2 half as
    // strong, each with a little noise of its own; every pair is matched.
    std::mt19937 random(7);
    std::lognormal_distribution<float> sample(8.0f, 1.2f);
    std::normal_distribution<float> noise(1.0f, 0.01f);
    // The logarithms of these scales add up to 0, as does the minimum-norm solution. That is why
    // the factors can be expected at 1 / scale; with scales such as 4, 1, 0.5 just their ratios
    // would come out right.
    const float scales[3] = {2.0f, 1.0f, 0.5f};
    std::vector<float> truth(300);
    for (float& value : truth)
        value = sample(random);
    std::vector<std::vector<float>> gels(3);
    // Index s is the same spot on each gel, which lets the loop below match spots by index.
    for (int g = 0; g < 3; ++g)
        for (float value : truth)
            gels[g].push_back(value * scales[g] * noise(random));

    DetectionParameters parameters = WithPoint(-1.0f);  // factors start at 1: the pairs do all the work
    std::vector<float> factors(3, 1.0f);
    std::vector<PairRatioRecord> records;
    // Each pair is entered in both directions, giving six records; swapping the gels inverts the
    // ratio, so the two equations agree up to noise.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (i == j)
                continue;
            std::vector<MatchedIntensities> vectors;
            for (size_t s = 0; s < truth.size(); ++s)
                vectors.push_back({gels[i][s] * factors[i], gels[j][s] * factors[j], 1, false});
            auto record = MakePairRatioRecord(i, j, false, false, CollectRatioPairs(parameters, false, vectors));
            ASSERT_TRUE(record.has_value());
            records.push_back(*record);
        }
    }
    factors = ApplyPairCorrections(factors, SolvePairNormalization(records, 3));
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        EXPECT_NEAR(factors[g] * scales[g], 1.0f, 0.01f);
    }
}

TEST(SpotNormalization, SecondaryVectorsCountOnlyWhenAskedAndHandVectorsAlways)
{
    // With secondary vectors off, three remain: those whose third field is 1 (first and last) and
    // those flagged as set by hand (second and last).
    const std::vector<MatchedIntensities> vectors = {
        {1, 1, 1, false}, {2, 2, 0, true}, {3, 3, 2, false}, {4, 4, 0, false}, {5, 5, 1, true}};
    DetectionParameters parameters;
    parameters.UseSecondaryVectors = false;
    EXPECT_EQ(CollectRatioPairs(parameters, false, vectors).size(), 3u);
    parameters.UseSecondaryVectors = true;
    EXPECT_EQ(CollectRatioPairs(parameters, false, vectors).size(), 5u);
    // The second argument narrows the choice to hand vectors, even though secondary ones are still
    // switched on here.
    const auto selected = CollectRatioPairs(parameters, true, vectors);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].first, 2.0f);
    EXPECT_EQ(selected[1].first, 5.0f);
}

TEST(SpotNormalization, MfaPairsTakePartOnlyWithMfaNormalization)
{
    DetectionParameters parameters;
    parameters.RunMfaNormalization = false;
    // A pair is left out when both gels are MFA gels and the option is off; one MFA gel alone does
    // not exclude it.
    EXPECT_FALSE(PairTakesPart(parameters, true, true));
    EXPECT_TRUE(PairTakesPart(parameters, true, false));
    parameters.RunMfaNormalization = true;
    EXPECT_TRUE(PairTakesPart(parameters, true, true));
}

TEST(SpotNormalization, AnMfaGelOnTheLeftMovesOnlyTheRightGel)
{
    // Gel 0 is an MFA gel: its column stays 0 and gel 1 takes -ln(ratio).
    const auto record = MakePairRatioRecord(0, 1, true, false, {{8, 2}});
    ASSERT_TRUE(record.has_value());
    // The ratio is 8 / 2 = 4. Two ordinary gels would share ln 4 between them; here gel 1 carries
    // all of it.
    const std::vector<double> x = SolvePairNormalization(std::vector<PairRatioRecord>{*record}, 2);
    EXPECT_NEAR(x[0], 0.0, 1e-12);
    EXPECT_NEAR(x[1], -std::log(4.0), 1e-9);
}

TEST(SpotNormalization, LeastSquaresMatchesTheNormalEquationsOnAFullRankSystem)
{
    // 6 x 3, full rank: the minimum-norm solution is the ordinary one,
    // (A^T A)^-1 A^T b, solved here by Cramer's rule.
    const std::vector<double> a = {1, 2, 0, 0, 1, 1, 3, 0, 1, 1, 1, 1, 2, -1, 0, 0, 0, 4};
    const std::vector<double> b = {1, 2, 3, 4, 5, 6};
    // n collects A^T A and r collects A^T b; a is stored row by row, so row k, column i is a[k * 3
    // + i].
    double n[3][3] = {}, r[3] = {};
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 3; ++i) {
            r[i] += a[k * 3 + i] * b[k];
            for (int j = 0; j < 3; ++j)
                n[i][j] += a[k * 3 + i] * a[k * 3 + j];
        }
    const auto det = [](double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(n);
    const std::vector<double> x = SolveMinimumNormLeastSquares(a, 6, 3, b);
    ASSERT_EQ(x.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        // Cramer's rule: m is n with column c replaced by r, and x[c] is det(m) / d. Full rank
        // keeps d away from 0.
        double m[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = j == c ? r[i] : n[i][j];
        EXPECT_NEAR(x[c], det(m) / d, 1e-9);
    }
    EXPECT_TRUE(SolveMinimumNormLeastSquares(a, 2, 3, b).empty());  // fewer rows than columns
}

}  // namespace
