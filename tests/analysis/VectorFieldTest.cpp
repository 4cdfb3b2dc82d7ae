/*
 * Checks how spots of a gel B are matched with those of a gel A, from the parts to the whole: the
 * intensity measure and the heap, the neighbour pattern and its score, the primary vector field,
 * and last the filter that removes contradictory vectors. A generated Pair carries the truth, so
 * PrimaryOf can run the matcher on it and Judge can count the result. Vectors point into the spot
 * arrays they were made from, so those arrays must not move while vectors are in use.
 */
#include "analysis/VectorField.h"

#include "tests/analysis/MatchPairs.h"
#include "tests/support/RecordingProgressScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

using matchpairs::Pair;
using matchpairs::PairSpec;

using matchpairs::SizedImage;

Spot At(float x, float y, float intensity = 1000.0f, bool active = true)
{
    return matchpairs::SpotAt(x, y, intensity, active);
}

// Figures of a vector set against the truth of a generated pair.
struct VectorFigures {
    int total = 0;
    int correct = 0;
    std::set<const Spot*> usedA, usedB;
    bool unique = true;  // no spot in two vectors
};

// Turns the pointers of a vector back into indices by subtracting the start of the pair's arrays,
// so the vectors must come from this very pair and its arrays must not have grown since. A spot of
// B without a partner has a negative truth and so never counts as correct.
VectorFigures Judge(Pair& pair, const MatchVectorArray& vectors)
{
    VectorFigures f;
    for (const MatchVector& v : vectors) {
        ++f.total;
        const auto b = v.spot1 - pair.spotsB.data();
        const auto a = v.spot0 - pair.spotsA.data();
        if (pair.truthOfB[static_cast<std::size_t>(b)] == a)
            ++f.correct;
        // The old value stands last, so one repeat keeps the flag false for good while later
        // vectors still try their inserts. A repeated spot of A skips the insert for B, which no
        // longer matters by then.
        f.unique = f.usedA.insert(v.spot0).second && f.usedB.insert(v.spot1).second && f.unique;
    }
    return f;
}

// The matcher takes gel B before gel A, for the images and the spots alike. With filter false the
// caller gets the raw matches, so that a test of the matcher's own limits is not blurred by later
// removals. The result points into pair, which must outlive it.
MatchVectorArray PrimaryOf(Pair& pair, const DetectionParameters& p, int dx, int dy, bool filter = true)
{
    const Image16 imageA = SizedImage(pair.width, pair.height), imageB = SizedImage(pair.width, pair.height);
    MatchVectorArray vectors;
    ComputePrimaryVectors(p, imageB, imageA, MatchSpots{pair.spotsB}, MatchSpots{pair.spotsA}, dx, dy, vectors);
    if (filter)
        FilterPrimaryVectors(p, vectors, dx, dy);
    return vectors;
}

// ---- intensity dissimilarity and the neighbour pattern

TEST(IntensityDissimilarity, FollowsItsThreeRules)
{
    struct Row {
        const char* name;
        float i, j, expected;
    } rows[] = {
        {"both zero are equal", 0.0f, 0.0f, 0.0f},
        {"one zero is a million", 0.0f, 5.0f, 1e6f},
        {"the other zero too", 5.0f, 0.0f, 1e6f},
        {"equal intensities", 7.0f, 7.0f, 0.0f},
        {"double", 2.0f, 1.0f, 2.25f},  // (2 - 0.5)^2
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both orders must agree: 2 and 1 give 2 - 0.5 = 1.5, 1 and 2 give 0.5 - 2 = -1.5, and the
        // square is 2.25 either way. A zero needs its own rule because it would become a divisor.
        EXPECT_FLOAT_EQ(IntensityDissimilarity(row.i, row.j), row.expected);
        EXPECT_FLOAT_EQ(IntensityDissimilarity(row.j, row.i), row.expected);
    }
}

// With room for three, 5, 1 and 9 fill the heap; 3 replaces 1, 7 replaces 3, and 2 does not beat
// the root 5. Only the root's place is fixed, so the kept keys are compared as a multiset.
TEST(SpotHeap, KeepsTheLargestKeysWithTheSmallestAtTheRoot)
{
    SpotHeap heap(3);
    const float keys[] = {5, 1, 9, 3, 7, 2};
    for (int i = 0; i < 6; ++i)
        heap.Push({i, keys[i]});
    ASSERT_EQ(heap.Count(), 3);
    EXPECT_FLOAT_EQ(heap.Entries()[0].key, 5.0f);
    std::multiset<float> kept;
    for (const auto& e : heap.Entries())
        kept.insert(e.key);
    EXPECT_EQ(kept, (std::multiset<float>{5, 7, 9}));
}

// A new key must be strictly larger than the root to enter a full heap. Among equal keys the spot
// pushed earlier therefore stays, and the result depends on the push order.
TEST(SpotHeap, DropsAKeyEqualToTheRootOfAFullHeap)
{
    SpotHeap heap(2);
    heap.Push({0, 4.0f});
    heap.Push({1, 6.0f});
    heap.Push({2, 4.0f});
    std::set<int> spots;
    for (const auto& e : heap.Entries())
        spots.insert(e.spot);
    EXPECT_EQ(spots, (std::set<int>{0, 1}));
}

TEST(SpotHeap, ACapacityBelowOneKeepsNothing)
{
    for (int capacity : {0, -3}) {
        SpotHeap heap(capacity);
        heap.Push({0, 1.0f});
        EXPECT_EQ(heap.Count(), 0);
    }
}

// Spot 4 gives (40 / 40)^2 = 1 and counts as inside, so the border belongs to the ellipse; spot 3
// gives (25 / 20)^2 = 1.5625 and falls out. The intensity limit is strict instead: spot 2 has
// exactly 50 and is refused.
TEST(CollectPattern, TakesBrighterNeighboursInsideTheEllipseButNotTheCentre)
{
    std::vector<Spot> spots = {
        At(100, 100, 1000),  // centre
        At(130, 100, 500),   // inside, bright enough
        At(100, 115, 50),    // inside, at the threshold: left out
        At(100, 125, 400),   // outside the ellipse (half axes 40 x 20)
        At(60, 100, 300),    // on the ellipse: inside
        At(110, 105, 0, false),  // inactive
    };
    const SpotGrid grid(MatchSpots{spots}, 300, 300);
    SpotHeap heap(10);
    CollectPattern(grid, 0, {100, 100, 1000}, 40, 20, 50.0f, heap);
    std::set<int> found;
    for (const auto& e : heap.Entries())
        found.insert(e.spot);
    EXPECT_EQ(found, (std::set<int>{1, 4}));
}

TEST(PatternScore, IsZeroForAnExactCopyAndGrowsWithDistortionUpToTheCap)
{
    // A centre with two neighbours on gel B, the same layout shifted by
    // (50, 20) on gel A, and a distorted copy.
    std::vector<Spot> b = {At(200, 200, 1000), At(240, 200, 800), At(200, 250, 600)};
    std::vector<Spot> a = {At(250, 220, 1000), At(290, 220, 800), At(250, 270, 600), At(600, 600, 1000),
                           At(643, 603, 800)};
    const SpotGrid gridB(MatchSpots{b}, 1000, 1000), gridA(MatchSpots{a}, 1000, 1000);
    SpotHeap pattern(10);
    CollectPattern(gridB, 0, {200, 200, 1000}, 100, 100, 0.0f, pattern);
    ASSERT_EQ(pattern.Count(), 2);
    const float cap = 30.0f * 30.0f;
    EXPECT_FLOAT_EQ(PatternScore({250, 220, 1000}, {200, 200, 1000}, gridA, pattern, cap, 50, 25, 30, 1.0f), 0.0f);
    // At (600, 600) one neighbour is 3 px and 3 px off (d^2 = 18), the other
    // missing (the cap).
    EXPECT_FLOAT_EQ(PatternScore({600, 600, 1000}, {200, 200, 1000}, gridA, pattern, cap, 50, 25, 30, 1.0f),
                    18.0f + cap);
    // The centres' intensity dissimilarity is weighted by centreWeight.
    EXPECT_FLOAT_EQ(PatternScore({250, 220, 500}, {200, 200, 1000}, gridA, pattern, cap, 50, 25, 30, 1.0f),
                    50.0f * 2.25f);
}

// ---- the primary vector field

struct FieldCase {
    const char* name;
    matchpairs::Mapping mapping;
    // Opposite in sign to the shift of the mapping: Shift(35, -20) goes with (-35, 20).
    int dx, dy;  // the offset from B to A the driver would pass
};

TEST(ComputePrimaryVectors, FindsTheTrueVectorsOfShiftedRotatedAndWarpedPairs)
{
    const FieldCase cases[] = {
        {"shift", matchpairs::Shift(35, -20), -35, 20},
        {"rotation by 2 degrees", matchpairs::Rotation(2.0, 1000, 1000, 10, 5), -10, -5},
        {"shift and local warp", matchpairs::ShiftAndWave(35, -20, 15, 800), -35, 20},
    };
    for (const FieldCase& row : cases) {
        SCOPED_TRACE(row.name);
        PairSpec spec;
        spec.spots = 1500;
        spec.mapping = row.mapping;
        spec.seed = 7;
        Pair pair = matchpairs::MakePair(spec);
        const MatchVectorArray vectors = PrimaryOf(pair, DetectionParameters{}, row.dx, row.dy);
        const VectorFigures f = Judge(pair, vectors);
        std::printf("[ figures  ] %s: %d primary vectors of %d common spots, %d correct\n", row.name, f.total,
                    pair.CommonCount(), f.correct);
        EXPECT_TRUE(f.unique);
        EXPECT_GE(f.total, pair.CommonCount() / 2);
        EXPECT_GE(f.correct, 0.98 * f.total);
        for (const MatchVector& v : vectors)
            EXPECT_EQ(v.kind, MatchVector::kPrimary);
    }
}

TEST(ComputePrimaryVectors, RarelyPairsASpotThatExistsOnOneGelOnly)
{
    PairSpec spec;
    spec.spots = 800;
    spec.addFraction = 0.2;
    spec.dropFraction = 0.2;
    spec.mapping = matchpairs::Shift(-12, 30);
    Pair pair = matchpairs::MakePair(spec);
    const MatchVectorArray vectors = PrimaryOf(pair, DetectionParameters{}, 12, -30);
    int added = 0;
    for (const MatchVector& v : vectors)
        added += pair.truthOfB[static_cast<std::size_t>(v.spot1 - pair.spotsB.data())] < 0 ? 1 : 0;
    // An added spot close to where a dropped one should be can pass for it;
    // that stays rare.
    EXPECT_GT(vectors.Count(), 400);
    // The integer division rounds down, but with more than 400 vectors the limit is at least 4, so
    // a few chance pairs pass.
    EXPECT_LE(added, vectors.Count() / 100);
}

// The filter is off in all four runs, so the counts differ through the quality limits alone. The
// wave distorts the neighbour layouts, which gives the stricter limits something to refuse.
TEST(ComputePrimaryVectors, QualityLimitsKeepOnlyBetterFits)
{
    PairSpec spec;
    spec.spots = 600;
    spec.mapping = matchpairs::ShiftAndWave(0, 0, 15, 800);
    Pair pair = matchpairs::MakePair(spec);
    DetectionParameters loose, strict, product;
    strict.FitQualityLimit = 0.9f;
    product.FitQualityProduct = 0.95f;
    const int all = PrimaryOf(pair, loose, 0, 0, false).Count();
    const int strictCount = PrimaryOf(pair, strict, 0, 0, false).Count();
    const int productCount = PrimaryOf(pair, product, 0, 0, false).Count();
    EXPECT_GT(all, 0);
    EXPECT_LT(strictCount, all);
    EXPECT_LT(productCount, all);
    DetectionParameters impossible;
    impossible.FitQualityLimit = 1.01f;
    EXPECT_EQ(PrimaryOf(pair, impossible, 0, 0, false).Count(), 0);
}

TEST(ComputePrimaryVectors, TheReverseCheckRefusesASpotItsPartnerDoesNotChooseBack)
{
    // B holds every spot of A twice, one copy 2 px to the right: both copies
    // choose the same spot of A, which chooses one of them back.
    PairSpec spec;
    spec.spots = 300;
    spec.dropFraction = 0.0;
    spec.addFraction = 0.0;
    spec.intensityNoise = 0.0;
    Pair pair = matchpairs::MakePair(spec);
    // Taken before the loop, which appends to the array it walks; a test against size() would
    // never end.
    const std::size_t n = pair.spotsB.size();
    for (std::size_t i = 0; i < n; ++i) {
        Spot twin = pair.spotsB[i];
        twin.x += 2.0f;
        pair.spotsB.push_back(twin);
        // Keeps truthOfB as long as spotsB, since Judge looks up the truth by the index in B.
        pair.truthOfB.push_back(-1);
    }
    const MatchVectorArray vectors = PrimaryOf(pair, DetectionParameters{}, 0, 0, false);
    const VectorFigures f = Judge(pair, vectors);
    EXPECT_TRUE(f.unique);
    EXPECT_GT(f.total, 0);
    // If both copies could claim the same spot of A, up to 2 n vectors would appear. The check
    // back from A lets each of its spots serve once at most.
    EXPECT_LE(f.total, static_cast<int>(n));
}

TEST(ComputePrimaryVectors, PatternsOfFewerThanTwoNeighboursMakeNoVector)
{
    PairSpec spec;
    spec.spots = 300;
    Pair pair = matchpairs::MakePair(spec);
    for (int size : {1, 0, -5}) {
        SCOPED_TRACE(size);
        DetectionParameters p;
        p.PatternSize = size;
        EXPECT_EQ(PrimaryOf(pair, p, 0, 0).Count(), 0);
    }
}

TEST(ComputePrimaryVectors, CancelStopsBetweenBlocksOfAThousandSpotsAndKeepsWhatWasFound)
{
    PairSpec spec;
    spec.spots = 2500;
    spec.dropFraction = 0.0;
    spec.addFraction = 0.0;
    Pair pair = matchpairs::MakePair(spec);
    // The scope is not passed to PrimaryOf. It works by being alive during the call, so it must be
    // declared before it.
    RecordingProgressScope scope;
    scope.cancelAtYield = 2;
    const MatchVectorArray vectors = PrimaryOf(pair, DetectionParameters{}, 0, 0, false);
    EXPECT_EQ(scope.yields, 2);
    EXPECT_GT(vectors.Count(), 0);
    // The first yield lets the block of spots 0 to 999 run, and the second is answered with cancel
    // before spot 1000. What the finished block found is still returned.
    for (const MatchVector& v : vectors)
        EXPECT_LT(v.spot1 - pair.spotsB.data(), 1000);
}

TEST(ComputePrimaryVectors, BadInputsGiveDefinedResults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        std::vector<Spot> b, a;
        DetectionParameters p;
    };
    std::vector<Row> rows;
    rows.push_back({"no spots", {}, {}, {}});
    rows.push_back({"one spot each", {At(10, 10)}, {At(10, 10)}, {}});
    rows.push_back({"two spots each", {At(10, 10), At(50, 50)}, {At(10, 10), At(50, 50)}, {}});
    rows.push_back({"all spots at one position", std::vector<Spot>(50, At(100, 100)), std::vector<Spot>(50, At(100, 100)), {}});
    rows.push_back({"NaN coordinates", {At(nan, 10), At(20, nan), At(30, 30), At(nan, nan)},
                    {At(nan, 10), At(30, 30), At(40, 40)}, {}});
    // These values are finite and so pass a test for NaN or infinity, yet they lie far outside the
    // range of int, where a plain conversion is undefined in C++.
    rows.push_back({"far away coordinates", {At(1e30f, -1e30f), At(30, 30), At(60, 60)},
                    {At(-1e30f, 1e30f), At(30, 30), At(60, 60)}, {}});
    DetectionParameters zeroScale, nanScale, nanEverything, hugeShift;
    zeroScale.ScalingFactor = 0.0f;
    nanScale.ScalingFactor = nan;
    nanEverything.PatternMinIntensity = nan;
    nanEverything.PatternCentreWeight = nan;
    nanEverything.FilterAbsDifference = nan;
    hugeShift.MaxShiftX = std::numeric_limits<int>::max();
    hugeShift.PatternRadiusY = std::numeric_limits<int>::max();
    hugeShift.PatternMaxDistortion = -4;
    std::vector<Spot> grid;
    for (int i = 0; i < 36; ++i)
        grid.push_back(At(20.0f + 30.0f * (i % 6), 20.0f + 30.0f * (i / 6), 100.0f + 10.0f * i));
    rows.push_back({"scaling factor 0", grid, grid, zeroScale});
    rows.push_back({"scaling factor NaN", grid, grid, nanScale});
    rows.push_back({"NaN weights and limits", grid, grid, nanEverything});
    rows.push_back({"huge and negative extents", grid, grid, hugeShift});
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Image16 image = SizedImage(200, 200);
        MatchVectorArray vectors;
        ComputePrimaryVectors(row.p, image, image, MatchSpots{row.b}, MatchSpots{row.a}, 0, 0, vectors);
        FilterPrimaryVectors(row.p, vectors, 0, 0);
        for (const MatchVector& v : vectors) {
            EXPECT_TRUE(std::isfinite(v.spot0->x) && std::isfinite(v.spot1->x));
        }
    }
}

// A factor that is zero, negative or NaN must give as many vectors as untouched parameters do. NaN
// needs care: ordered comparisons with it are false, so a check such as s <= 0 alone would let it
// through.
TEST(ComputePrimaryVectors, AScalingFactorOfZeroOrNaNMatchesLikeTheDefault)
{
    PairSpec spec;
    spec.spots = 400;
    Pair pair = matchpairs::MakePair(spec);
    const int expected = PrimaryOf(pair, DetectionParameters{}, 0, 0).Count();
    for (float s : {0.0f, std::numeric_limits<float>::quiet_NaN(), -2.0f}) {
        DetectionParameters p;
        p.ScalingFactor = s;
        EXPECT_EQ(PrimaryOf(pair, p, 0, 0).Count(), expected);
    }
}

TEST(ComputePrimaryVectors, MatchesGelsOfDifferentScale)
{
    // Gel A is half the size of gel B: s = 2, a point q of A lies at 2 q on B.
    PairSpec spec;
    spec.width = spec.height = 1000;
    spec.spots = 500;
    spec.intensityNoise = 0.0;
    Pair pair = matchpairs::MakePair(spec);
    for (Spot& b : pair.spotsB) {
        b.x *= 2.0f;
        b.y *= 2.0f;
    }
    DetectionParameters p;
    p.ScalingFactor = 2.0f;
    // PrimaryOf would give both images the same size, so the matcher is called directly. Scaling
    // the spots of B in place left their indices, and with them the truth, valid for Judge.
    const Image16 imageB = SizedImage(2000, 2000), imageA = SizedImage(1000, 1000);
    MatchVectorArray vectors;
    ComputePrimaryVectors(p, imageB, imageA, MatchSpots{pair.spotsB}, MatchSpots{pair.spotsA}, 0, 0, vectors);
    const VectorFigures f = Judge(pair, vectors);
    EXPECT_GT(f.total, 100);
    EXPECT_GE(f.correct, 0.98 * f.total);
}

// ---- the selection filter

struct FilterFixture : ::testing::Test {
    // A regular field of correct vectors (shift 0) and room for wrong ones.
    void SetUp() override
    {
        for (int i = 0; i < 25; ++i) {
            const float x = 100.0f + 50.0f * (i % 5), y = 100.0f + 50.0f * (i / 5);
            a.push_back(At(x, y));
            b.push_back(At(x, y));
        }
        // The vectors keep addresses of spots, so room is reserved before the first address is
        // taken. It leaves space for 39 added spots; growing beyond 64 would move the arrays and
        // leave the vectors dangling.
        a.reserve(64);
        b.reserve(64);
        for (int i = 0; i < 25; ++i)
            vectors.Append({&b[static_cast<std::size_t>(i)], &a[static_cast<std::size_t>(i)], 0, MatchVector::kPrimary});
    }
    // Adds a vector whose spot of B lies (ox, oy) off its spot of A.
    int addVector(float x, float y, float ox, float oy, uint8_t kind)
    {
        a.push_back(At(x, y));
        b.push_back(At(x + ox, y + oy));
        // The spot of B, spot1, comes first in the initialiser, and the spot of A, spot0, second.
        vectors.Append({&b.back(), &a.back(), 0, kind});
        return vectors.Count() - 1;
    }
    bool kept(const Spot* spotA) const
    {
        for (const MatchVector& v : vectors)
            if (v.spot0 == spotA)
                return true;
        return false;
    }
    std::vector<Spot> a, b;
    MatchVectorArray vectors;
};

TEST_F(FilterFixture, RemovesAVectorThatDisagreesWithItsNeighbours)
{
    // Each correct vector conflicts with this one alone, while this one conflicts with many.
    // Removing the vector with the most conflicts first therefore settles all of them at once and
    // leaves the 25.
    addVector(175, 175, 40, -30, MatchVector::kPrimary);
    const Spot* wrong = &a.back();
    FilterPrimaryVectors(DetectionParameters{}, vectors, 0, 0);
    EXPECT_EQ(vectors.Count(), 25);
    EXPECT_FALSE(kept(wrong));
}

TEST_F(FilterFixture, AHandVectorInConflictAlwaysSurvivesAndRemovesThePrimaryOne)
{
    // A hand vector that disagrees with the whole field: it stays, and every
    // primary vector in conflict with it goes.
    addVector(175, 175, 40, -30, MatchVector::kHand);
    const Spot* hand = &a.back();
    FilterPrimaryVectors(DetectionParameters{}, vectors, 0, 0);
    EXPECT_TRUE(kept(hand));
    // Even the vector at (300, 300), about 177 px from the hand vector, must go, so a conflict is
    // not limited to the nearest neighbours.
    EXPECT_EQ(vectors.Count(), 1);
}

TEST_F(FilterFixture, KeepsEveryVectorWhenAllThreeTolerancesAreZero)
{
    addVector(175, 175, 40, -30, MatchVector::kPrimary);
    DetectionParameters p;
    // Three zeros switch the filter off. Read as plain tolerances they would be the strictest
    // setting and not keep the wrong vector.
    p.FilterAbsDifference = p.FilterRelDifferenceX = p.FilterRelDifferenceY = 0.0f;
    FilterPrimaryVectors(p, vectors, 0, 0);
    EXPECT_EQ(vectors.Count(), 26);
}

// The displacements (0, 0) and (40, 0) contradict each other, which gives each vector one
// conflict. The order in the array then decides, and the first goes although it agrees with the
// offset passed in.
TEST(FilterPrimaryVectors, EqualConflictCountsRemoveTheFirstVectorOfThePair)
{
    std::vector<Spot> a = {At(100, 100), At(110, 100)}, b = {At(100, 100), At(150, 100)};
    MatchVectorArray vectors;
    vectors.Append({&b[0], &a[0], 0, MatchVector::kPrimary});
    vectors.Append({&b[1], &a[1], 0, MatchVector::kPrimary});
    FilterPrimaryVectors(DetectionParameters{}, vectors, 0, 0);
    ASSERT_EQ(vectors.Count(), 1);
    EXPECT_EQ(vectors[0].spot0, &a[1]);
}

TEST(FilterPrimaryVectors, KeepsTheOrderOfTheVectorsItKeeps)
{
    std::vector<Spot> a, b;
    a.reserve(10);
    b.reserve(10);
    MatchVectorArray vectors;
    for (int i = 0; i < 10; ++i) {
        a.push_back(At(100.0f + 40.0f * i, 100));
        // Vector 4 is 60 px off and has to go. A gap in the middle shows whether the later vectors
        // keep their order when it is closed.
        b.push_back(At(100.0f + 40.0f * i + (i == 4 ? 60.0f : 0.0f), 100));
        vectors.Append({&b.back(), &a.back(), 0, MatchVector::kPrimary});
    }
    FilterPrimaryVectors(DetectionParameters{}, vectors, 0, 0);
    ASSERT_EQ(vectors.Count(), 9);
    for (int i = 1; i < 9; ++i)
        EXPECT_LT(vectors[i - 1].spot0, vectors[i].spot0);
}

TEST(FilterPrimaryVectors, VectorsWithoutSpotsOrWithNaNPositionsConflictWithNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Spot> a = {At(100, 100), At(nan, 100)}, b = {At(100, 100), At(300, 300)};
    MatchVectorArray vectors;
    vectors.Append({&b[0], &a[0], 0, MatchVector::kPrimary});
    // In y the spots are 200 px apart, which would contradict the first vector if the NaN in x did
    // not exclude this one.
    vectors.Append({&b[1], &a[1], 0, MatchVector::kPrimary});
    vectors.Append({nullptr, &a[0], 0, MatchVector::kPrimary});
    FilterPrimaryVectors(DetectionParameters{}, vectors, 0, 0);
    EXPECT_EQ(vectors.Count(), 3);
}

}  // namespace
