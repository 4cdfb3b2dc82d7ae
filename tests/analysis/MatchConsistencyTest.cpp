// The short cuts of pair matching change nothing: the solution-only solver
// against the full one, bit for bit; the candidates' scoring order against
// the grid-order tie rule; and whole matches on one thread against many.

#include "analysis/MeshComputation.h"
#include "analysis/SecondaryVectors.h"
#include "analysis/VectorField.h"
#include "analysis/WorkerPool.h"

#include "tests/analysis/MatchPairs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Comparing bit patterns is stricter than ==: it tells 0.0 from -0.0, and it lets a NaN equal an
// identical NaN.
std::vector<uint64_t> Bits(const std::vector<double>& values)
{
    std::vector<uint64_t> bits;
    for (double v : values)
        bits.push_back(std::bit_cast<uint64_t>(v));
    return bits;
}

// The system of a mesh node: distances between source points, a border of
// ones, and the distances to the node. Symmetric, so equal magnitudes abound.
void RadialSystem(const std::vector<std::pair<double, double>>& points, double gx, double gy, std::vector<double>& a,
                  std::vector<double>& b)
{
    const std::size_t n = points.size(), size = n + 1;
    a.assign(size * size, 0.0);
    // The last entry stays 1. Together with the border row of ones it demands that the weights sum
    // to 1; the matrix corner keeps its 0 from the line above.
    b.assign(size, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j)
            a[i * size + j] = std::hypot(points[i].first - points[j].first, points[i].second - points[j].second);
        a[i * size + n] = a[n * size + i] = 1.0;
        b[i] = std::hypot(points[i].first - gx, points[i].second - gy);
    }
}

TEST(SolveGaussJordanSolution, LeavesTheSameSolutionBitForBitAsTheFullSolver)
{
    struct Row {
        std::string name;
        std::vector<double> a, b;
        int n, m;
    };
    std::vector<Row> rows;
    matchpairs::Random random(31);
    for (int n : {1, 2, 5, 17, 40}) {
        // Three right-hand sides per random system, stored row by row, so b holds n * 3 values.
        Row row{"random " + std::to_string(n), {}, {}, n, 3};
        for (int i = 0; i < n * n; ++i)
            row.a.push_back(random.Uniform(-10, 10));
        for (int i = 0; i < n * 3; ++i)
            row.b.push_back(random.Uniform(-5, 5));
        rows.push_back(row);
    }
    for (int n : {3, 12, 33, 64}) {
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < n; ++i)
            points.emplace_back(random.Uniform(0, 200), random.Uniform(0, 200));
        Row row{"radial " + std::to_string(n), {}, {}, n + 1, 1};
        RadialSystem(points, 64, 128, row.a, row.b);
        rows.push_back(row);
    }
    // Points on a lattice: many equal distances, so the pivot's tie rule
    // decides.
    std::vector<std::pair<double, double>> lattice;
    // Index 5 becomes (10, 10). The node (15, 15) used below lies in the middle of a lattice cell,
    // so its four nearest points are equally far away as well.
    for (int i = 0; i < 16; ++i)
        lattice.emplace_back(10.0 * (i % 4), 10.0 * (i / 4));
    Row latticeRow{"lattice", {}, {}, 17, 1};
    RadialSystem(lattice, 15, 15, latticeRow.a, latticeRow.b);
    rows.push_back(latticeRow);
    // Two points at one position: singular.
    std::vector<std::pair<double, double>> twice = {{5, 5}, {5, 5}, {40, 9}};
    // The first two points have the same distances to every point, so rows 0 and 1 of the matrix
    // are identical.
    Row singular{"singular", {}, {}, 4, 1};
    RadialSystem(twice, 0, 0, singular.a, singular.b);
    rows.push_back(singular);
    rows.push_back({"all zero", {0, 0, 0, 0}, {1, 1}, 2, 1});
    rows.push_back({"not a number", {std::nan(""), 1, 1, 1}, {1, 1}, 2, 1});
    rows.push_back({"not a number off the pivot", {4, std::nan(""), 1, 2}, {1, 1}, 2, 1});
    rows.push_back({"too short", {1, 2, 3}, {1, 1}, 2, 1});

    // One scratch serves all rows on purpose: systems shrink from 65 unknowns to 17, 4 and 2, so
    // values left over from a larger system would show up as a difference.
    GaussJordanScratch scratch;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both solvers work in place, so each gets its own copies of the row.
        std::vector<double> fullA = row.a, fullB = row.b, aloneA = row.a, aloneB = row.b;
        const bool full = SolveGaussJordan(fullA, row.n, fullB, row.m);
        const bool alone = SolveGaussJordanSolution(aloneA, row.n, aloneB, row.m, scratch);
        EXPECT_EQ(alone, full);
        // For a refused system only the verdict is compared; what is left in b then has no agreed
        // value.
        if (full) {
            EXPECT_EQ(Bits(aloneB), Bits(fullB));
        }
    }
}

// Gel B holds a centre spot with two dimmer neighbours; gel A holds two
// exact copies of that layout, one far up and left (first in grid order)
// and one next to where the centre is expected. Both score 0.
TEST(ComputePrimaryVectors, OfCandidatesWithEqualScoresTheFirstInGridOrderWinsEvenWhenALaterOneLiesNearer)
{
    const auto layout = [](float x, float y, std::vector<Spot>& spots) {
        spots.push_back(matchpairs::SpotAt(x, y, 1000));
        spots.push_back(matchpairs::SpotAt(x + 40, y, 500));
        spots.push_back(matchpairs::SpotAt(x, y + 40, 500));
    };
    std::vector<Spot> b, a;
    layout(500, 500, b);
    layout(505, 505, a);  // near: A's spots 0..2
    layout(300, 300, a);  // far: A's spots 3..5
    DetectionParameters p;
    // A radius of 60 takes in the neighbours, which lie 40 pixels from the centre spot.
    p.PatternRadiusX = p.PatternRadiusY = 60;
    const Image16 image = matchpairs::SizedImage(1000, 1000);
    MatchVectorArray vectors;
    // The expected shift is 0, so the near copy's centre is about 7 pixels from the expected place
    // and the far one about 283. Distance must not break the tie.
    ComputePrimaryVectors(p, image, image, MatchSpots{b}, MatchSpots{a}, 0, 0, vectors);
    const MatchVector* centre = nullptr;
    for (const MatchVector& v : vectors)
        if (v.spot1 == &b[0])
            centre = &v;
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->spot0, &a[3]);
}

// Everything one match computes, kept for comparison.
struct MatchOutcome {
    // Spot indices as (B, A) pairs. Each run generates its own spot lists, so pointers from two
    // runs could not be compared.
    std::vector<std::pair<int64_t, int64_t>> primary, all;
    std::vector<uint64_t> forward, inverse;
};

std::vector<uint64_t> MeshBits(const TransformMesh& mesh)
{
    std::vector<uint64_t> bits;
    for (const MeshNode& node : mesh.nodes) {
        bits.push_back(std::bit_cast<uint64_t>(node.mappedX));
        bits.push_back(std::bit_cast<uint64_t>(node.mappedY));
    }
    return bits;
}

// Runs the complete match on a pair built afresh from a fixed seed, so the thread count is the one
// thing that differs between two calls with equal parameters. The steps build on each other:
// filtered primary vectors make the meshes, and the meshes guide the secondary search.
MatchOutcome MatchOnThreads(const DetectionParameters& p, int threads)
{
    matchpairs::PairSpec spec;
    spec.spots = 1200;
    spec.seed = 5;
    spec.mapping = matchpairs::ShiftAndWave(35, -20, 15, 800);
    matchpairs::Pair pair = matchpairs::MakePair(spec);
    // Inactive spots 0, 11, 22 and so on put the handling of switched-off spots into the
    // comparison too.
    for (std::size_t i = 0; i < pair.spotsB.size(); i += 11)
        pair.spotsB[i].active = false;
    const Image16 imageA = matchpairs::SizedImage(spec.width, spec.height);
    const Image16 imageB = matchpairs::SizedImage(spec.width + 30, spec.height - 20);
    const MatchSpots spotsB{pair.spotsB}, spotsA{pair.spotsA};
    // Turns spot pointers into list indices. This works as long as the vectors point into the
    // pair's own lists, which must not be reallocated meanwhile.
    const auto pairs = [&](const MatchVectorArray& vectors) {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const MatchVector& v : vectors)
            out.emplace_back(v.spot1 - pair.spotsB.data(), v.spot0 - pair.spotsA.data());
        return out;
    };

    SetAnalysisThreadCount(threads);
    MatchOutcome outcome;
    MatchVectorArray vectors;
    // The shift is passed as A minus B: the mapping moves A by (35, -20) to reach B, hence (-35,
    // 20).
    ComputePrimaryVectors(p, imageB, imageA, spotsB, spotsA, -35, 20, vectors);
    FilterPrimaryVectors(p, vectors, -35, 20);
    // Taken before the secondary search, which receives the same array and may change it.
    outcome.primary = pairs(vectors);
    TransformMesh forward, inverse;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void. It
    // also lets a failure run on to the reset of the thread count.
    EXPECT_TRUE(ComputeTransformMesh(p, imageA, -35, 20, vectors, forward, false));
    EXPECT_TRUE(ComputeTransformMesh(p, imageB, 35, -20, InverseVectors(vectors), inverse, true));
    IdentifySecondaryVectors(p, imageB, imageA, spotsB, spotsA, forward, inverse, vectors);
    // The setting outlives this call, so it is put back before later tests run.
    SetAnalysisThreadCount(0);
    outcome.all = pairs(vectors);
    outcome.forward = MeshBits(forward);
    outcome.inverse = MeshBits(inverse);
    return outcome;
}

TEST(PairMatching, GivesTheSameVectorsAndMeshesOnOneThreadAsOnMany)
{
    DetectionParameters sparse;
    sparse.MeshMinSpots = 30;
    // 5 means cells of 32 pixels, half the edge of the default 64.
    sparse.MeshLogGridSize = 5;
    const struct {
        const char* name;
        DetectionParameters parameters;
    } rows[] = {{"defaults", DetectionParameters{}}, {"more vectors per node, smaller cells", sparse}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const MatchOutcome one = MatchOnThreads(row.parameters, 1);
        const MatchOutcome many = MatchOnThreads(row.parameters, 4);
        // Two empty results would be equal as well, so this makes sure there is something to
        // compare.
        ASSERT_GT(one.primary.size(), 500u);
        EXPECT_EQ(one.primary, many.primary);
        EXPECT_EQ(one.all, many.all);
        EXPECT_EQ(one.forward, many.forward);
        EXPECT_EQ(one.inverse, many.inverse);
    }
}

}  // namespace
