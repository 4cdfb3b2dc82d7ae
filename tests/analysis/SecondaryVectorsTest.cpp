/*
 * Tests how spots left over by primary matching are paired, and then the whole chain of matching
 * steps on a generated pair. The small tests use empty meshes, so positions on both gels compare
 * directly, and they judge the result by the number of vectors, which includes those passed in.
 * Gel B comes before gel A in the arguments, and in a vector spot1 is on B and spot0 on A. Vectors
 * refer to spots by address, so the spot lists must not grow once a vector points into them.
 */
#include "analysis/SecondaryVectors.h"

#include "analysis/MeshComputation.h"
#include "analysis/VectorField.h"
#include "tests/analysis/MatchPairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using matchpairs::SizedImage;

Spot At(float x, float y, float intensity = 1000.0f, bool active = true)
{
    return matchpairs::SpotAt(x, y, intensity, active);
}

// Secondary vectors between two small lists with meshes that map every
// point to itself (empty meshes).
MatchVectorArray SecondaryOf(std::vector<Spot>& b, std::vector<Spot>& a, const DetectionParameters& p = {},
                             MatchVectorArray vectors = {})
{
    // The spot lists are taken by reference, so flags that the search changes can be read by the
    // caller afterwards. The vectors are a copy: the caller's array stays as it was and the
    // extended one is returned.
    const Image16 image = SizedImage(1000, 1000);
    const TransformMesh identity;
    IdentifySecondaryVectors(p, image, image, MatchSpots{b}, MatchSpots{a}, identity, identity, vectors);
    return vectors;
}

TEST(IdentifySecondaryVectors, PairsSpotsThatChooseEachOtherThroughTheMeshes)
{
    // A mesh shifting A by (30, -10) onto B, and its inverse.
    std::vector<Spot> a = {At(100, 100), At(300, 200, 500), At(600, 650, 2000)};
    std::vector<Spot> b = {At(132, 89), At(329, 191, 520), At(630, 640, 2000), At(900, 900)};
    const Image16 image = SizedImage(1000, 1000);
    TransformMesh forward, inverse;
    const MatchVectorArray none;
    // With no vectors the meshes follow the reference shift alone. It runs from B to A, so (-30,
    // 10) makes the forward mesh move A by (30, -10): a[0] at (100, 100) lands on (130, 90), close
    // to b[0] at (132, 89).
    ASSERT_TRUE(ComputeTransformMesh(DetectionParameters{}, image, -30, 10, none, forward, false));
    ASSERT_TRUE(ComputeTransformMesh(DetectionParameters{}, image, 30, -10, none, inverse, true));
    MatchVectorArray vectors;
    vectors.Append({&b[2], &a[2], 0, MatchVector::kPrimary});
    IdentifySecondaryVectors(DetectionParameters{}, image, image, MatchSpots{b}, MatchSpots{a}, forward, inverse,
                             vectors);
    // The primary vector stays first and two are added behind it. Its spots b[2] and a[2] are not
    // paired again, and b[3] has nothing near it.
    ASSERT_EQ(vectors.Count(), 3);
    EXPECT_EQ(vectors[0].kind, MatchVector::kPrimary);
    EXPECT_EQ(vectors[1].spot1, &b[0]);
    EXPECT_EQ(vectors[1].spot0, &a[0]);
    EXPECT_EQ(vectors[2].spot1, &b[1]);
    EXPECT_EQ(vectors[2].spot0, &a[1]);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(vectors[i].kind, MatchVector::kSecondary);
        EXPECT_EQ(vectors[i].spare, 0);
    }
}

TEST(IdentifySecondaryVectors, ABestCandidateAlreadyInAVectorLeavesTheSearcherWithoutPartner)
{
    // b0's nearest spot a0 is in a primary vector; the worse a1 is free, but
    // b0 gets no partner, and a1's choice of b0 is not returned.
    std::vector<Spot> b = {At(100, 100), At(500, 500)};
    std::vector<Spot> a = {At(101, 100), At(110, 100)};
    MatchVectorArray vectors;
    vectors.Append({&b[1], &a[0], 0, MatchVector::kPrimary});
    // The one vector counted is the primary one passed in.
    EXPECT_EQ(SecondaryOf(b, a, {}, vectors).Count(), 1);
}

TEST(IdentifySecondaryVectors, RefusesACandidateAtExactlyTheMaximumDistortion)
{
    // The distances are 50 and 49.9, so the limit itself is already refused.
    for (float x : {150.0f, 149.9f}) {
        SCOPED_TRACE(x);
        std::vector<Spot> b = {At(100, 100)}, a = {At(x, 100)};
        EXPECT_EQ(SecondaryOf(b, a).Count(), x < 150.0f ? 1 : 0);
    }
}

TEST(IdentifySecondaryVectors, WeighsIntensityWithTheSettingFromBToAAndWithFifteenFromAToB)
{
    // One spot searching among a near spot of double intensity (d^2 = 4,
    // dissimilarity 2.25) and a farther one of equal intensity (d^2 = 9).
    struct Row {
        const char* name;
        bool searcherOnB;
        float weight;
        int expectedFar;  // 1: paired with the farther, similar spot; 0: with the near one
    } rows[] = {
        {"B to A, weight 30", true, 30.0f, 1},
        {"B to A, weight 0", true, 0.0f, 0},
        {"A to B, weight 30", false, 30.0f, 1},
        {"A to B ignores a weight of 0", false, 0.0f, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both choices have just this one spot to pick, so which pair forms depends on its choice
        // alone. With weight 0 the distance decides, 4 against 9, and the near spot wins.
        std::vector<Spot> single = {At(100, 100)};
        std::vector<Spot> choices = {At(102, 100, 2000), At(100, 103)};
        DetectionParameters p;
        p.SecondaryIntensityWeight = row.weight;
        const MatchVectorArray vectors = row.searcherOnB ? SecondaryOf(single, choices, p) : SecondaryOf(choices, single, p);
        ASSERT_EQ(vectors.Count(), 1);
        const Spot* chosen = row.searcherOnB ? vectors[0].spot0 : vectors[0].spot1;
        EXPECT_EQ(chosen, &choices[static_cast<std::size_t>(row.expectedFar)]);
    }
}

TEST(IdentifySecondaryVectors, InactiveSpotsAreNeverPairedEvenWhenTheySearch)
{
    std::vector<Spot> b = {At(100, 100, 1000, false)};
    // The searcher flag is set beforehand, so the spot must be kept out because it is inactive,
    // not because it lacks the flag. It must not be reactivated on the way either.
    b[0].flags = SecondaryVectorFlags::kSearcherFlag;
    std::vector<Spot> a = {At(101, 100)};
    EXPECT_EQ(SecondaryOf(b, a).Count(), 0);
    EXPECT_FALSE(b[0].active);
    EXPECT_EQ(b[0].flags & SecondaryVectorFlags::kReactivatedFlag, 0u);
}

TEST(IdentifySecondaryVectors, BadInputsGiveDefinedResults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        std::vector<Spot> b, a;
        DetectionParameters p;
        int expected;
    };
    DetectionParameters nanDistortion, negativeDistortion;
    // NaN settings fall back to usable values, while a negative distortion is taken as given and
    // lets no candidate through.
    nanDistortion.SecondaryMaxDistortion = nan;
    nanDistortion.SecondaryIntensityWeight = nan;
    negativeDistortion.SecondaryMaxDistortion = -50.0f;
    std::vector<Row> rows;
    rows.push_back({"no spots", {}, {}, {}, 0});
    rows.push_back({"no spots on A", {At(1, 1)}, {}, {}, 0});
    // NaN in either coordinate rules a spot out, which leaves (11, 10) and (10, 10) as the one
    // possible pair.
    rows.push_back({"NaN positions", {At(nan, 5), At(10, nan), At(11, 10)}, {At(nan, 5), At(10, 10)}, {}, 1});
    // Five equal spots on each side give one vector, not five: a pair needs a mutual choice, and
    // ties are not spread over the list.
    rows.push_back({"all at one position", std::vector<Spot>(5, At(50, 50)), std::vector<Spot>(5, At(50, 50)), {}, 1});
    rows.push_back({"NaN distortion takes the default", {At(10, 10)}, {At(12, 10)}, nanDistortion, 1});
    rows.push_back({"negative distortion finds nothing", {At(10, 10)}, {At(12, 10)}, negativeDistortion, 0});
    rows.push_back({"zero intensities", {At(10, 10, 0)}, {At(12, 10, 0)}, {}, 1});
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SecondaryOf(row.b, row.a, row.p).Count(), row.expected);
    }
}

TEST(IdentifySecondaryVectors, IgnoresVectorsWhoseSpotsAreNotInTheLists)
{
    std::vector<Spot> b = {At(100, 100)}, a = {At(101, 100)};
    // It has the position of b[0], so just its address tells that it is not in the list.
    Spot elsewhere = At(100, 100);
    MatchVectorArray vectors;
    vectors.Append({&elsewhere, nullptr, 0, MatchVector::kHand});
    // The foreign vector is kept and counted, but it blocks nothing: b[0] and a[0] still form the
    // second one.
    EXPECT_EQ(SecondaryOf(b, a, {}, vectors).Count(), 2);
}

// ---- the whole computation on a generated pair

TEST(PairMatchComputations, MatchAWarpedPairOfFifteenHundredSpots)
{
    // Gel B is gel A shifted by (35, -20) with a smooth warp of at most 15 px
    // (wavelength >= 800), 5 % of the spots dropped and 5 % added, 10 %
    // intensity noise.
    matchpairs::PairSpec spec;
    spec.spots = 1500;
    spec.mapping = matchpairs::ShiftAndWave(35, -20, 15, 800);
    spec.seed = 19;
    matchpairs::Pair pair = matchpairs::MakePair(spec);
    const Image16 image = SizedImage(pair.width, pair.height);
    const DetectionParameters p;
    // The mapping moves A by (35, -20) onto B, so the shift from B to A has the opposite signs.
    const int dx = -35, dy = 20;  // from B to A, as the offset estimate gives it
    const MatchSpots spotsB{pair.spotsB}, spotsA{pair.spotsA};

    MatchVectorArray vectors;
    ComputePrimaryVectors(p, image, image, spotsB, spotsA, dx, dy, vectors);
    FilterPrimaryVectors(p, vectors, dx, dy);
    TransformMesh forward, inverse;
    ASSERT_TRUE(ComputeTransformMesh(p, image, dx, dy, vectors, forward, false));
    ASSERT_TRUE(ComputeTransformMesh(p, image, -dx, -dy, InverseVectors(vectors), inverse, true));
    // Taken before the secondary search, which appends to the array: vectors with an index below
    // this count are the primary ones.
    const int primary = vectors.Count();
    IdentifySecondaryVectors(p, image, image, spotsB, spotsA, forward, inverse, vectors);

    // Subtracting the start of each list turns a spot's address into its index; truthOfB gives the
    // index on A that belongs to a spot of B.
    const auto correct = [&](const MatchVector& v) {
        return pair.truthOfB[static_cast<std::size_t>(v.spot1 - pair.spotsB.data())] == v.spot0 - pair.spotsA.data();
    };
    int primaryCorrect = 0, allCorrect = 0;
    for (int i = 0; i < vectors.Count(); ++i) {
        const bool ok = correct(vectors[i]);
        primaryCorrect += (i < primary && ok) ? 1 : 0;
        allCorrect += ok ? 1 : 0;
    }
    double sum = 0.0, worst = 0.0;
    int points = 0;
    // Samples 91 x 91 = 8281 positions. Each gives two errors, the forward mesh against the
    // mapping and the inverse mesh against the mapping's inverse, so both share one RMS and one
    // maximum.
    for (double y = 100; y <= 1900; y += 20)
        for (double x = 100; x <= 1900; x += 20) {
            double bx = 0, by = 0, mx = x, my = y, ax = 0, ay = 0, ix = x, iy = y;
            pair.mapping(x, y, bx, by);
            // TransformPoint overwrites its arguments, which is why mx, my and ix, iy start as
            // copies of the position.
            forward.TransformPoint(mx, my);
            matchpairs::InverseOf(pair.mapping, x, y, ax, ay);
            inverse.TransformPoint(ix, iy);
            for (double e : {std::hypot(mx - bx, my - by), std::hypot(ix - ax, iy - ay)}) {
                sum += e * e;
                worst = std::max(worst, e);
                ++points;
            }
        }
    const double rms = std::sqrt(sum / points);
    const int common = pair.CommonCount();
    std::printf("[ figures  ] %d common spots; primary %d, %.2f %% correct; with secondary %d vectors, %.2f %% of "
                "common spots matched, %.2f %% precision; meshes %.3f px RMS, %.3f px max\n",
                common, primary, 100.0 * primaryCorrect / primary, vectors.Count(), 100.0 * allCorrect / common,
                100.0 * allCorrect / vectors.Count(), rms, worst);
    // The three bounds differ in what they divide by: correct primary vectors among the primary
    // ones, correct vectors among the spots common to both gels, and correct vectors among all
    // found. Pairing more spots carelessly would help the second and fail the third.
    EXPECT_GE(primaryCorrect, 0.98 * primary);
    EXPECT_GE(allCorrect, 0.90 * common);
    EXPECT_GE(allCorrect, 0.97 * vectors.Count());
    EXPECT_LE(rms, 1.5);
    EXPECT_LE(worst, 4.0);
}

}  // namespace
