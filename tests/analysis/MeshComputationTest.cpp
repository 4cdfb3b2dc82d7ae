/*
 * Tests the chain from match vectors to a transform mesh and on to mapped points and warped
 * images. The linear solver is checked first, then the mesh built from vectors, which is a plain
 * scaled shift when vectors are few and a radial-basis fit at each node otherwise. Expected values
 * come from hand-worked shifts, from a separate elimination solver, or from generated pairs with a
 * known mapping. Shifts are passed as source minus target, so a pair whose points move by (+35,
 * -20) is called with (-35, 20).
 */
#include "analysis/MeshComputation.h"

#include "tests/analysis/MatchPairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

using matchpairs::SizedImage;

Spot At(double x, double y)
{
    return matchpairs::SpotAt(x, y);
}

// Vectors from spots of a source gel to spots of a target gel, as the mesh
// reads them (spot0 the source, spot1 the target). The spot lists must not
// grow afterwards.
struct VectorSet {
    // Filled in step by add, so index i in both lists belongs to one vector.
    std::vector<Spot> source, target;
    MatchVectorArray vectors;

    void add(double sx, double sy, double tx, double ty)
    {
        source.push_back(At(sx, sy));
        target.push_back(At(tx, ty));
    }
    // Call this after the last add, because the vectors point into the two lists and growth may
    // move the spots. Calling it again is fine: it resets the array and links every entry anew.
    const MatchVectorArray& link()
    {
        vectors.Reset(static_cast<int32_t>(source.size()));
        for (std::size_t i = 0; i < source.size(); ++i) {
            vectors[static_cast<int32_t>(i)].spot0 = &source[i];
            vectors[static_cast<int32_t>(i)].spot1 = &target[i];
        }
        return vectors;
    }
};

// The ten-line reference: Gaussian elimination with partial pivoting.
std::vector<double> ReferenceSolve(std::vector<std::vector<double>> m, std::vector<double> v)
{
    // The arguments are taken by value since elimination overwrites them. The system must not be
    // singular, as a zero pivot is not caught here.
    const std::size_t n = v.size();
    for (std::size_t c = 0; c < n; ++c) {
        // Picks the row with the largest magnitude in column c. Radial systems need this: a
        // point's distance to itself is 0, so the diagonal starts out as zeros and cannot be
        // divided by.
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[p][c]))
                p = r;
        std::swap(m[c], m[p]);
        std::swap(v[c], v[p]);
        for (std::size_t r = c + 1; r < n; ++r) {
            // The factor is read before the inner loop, which turns m[r][c] itself into zero in
            // its first step.
            const double f = m[r][c] / m[c][c];
            for (std::size_t k = c; k < n; ++k)
                m[r][k] -= f * m[c][k];
            v[r] -= f * v[c];
        }
    }
    std::vector<double> x(n);
    // Back substitution from the last row up. The test comes before the decrement, so the unsigned
    // index visits n - 1 down to 0 and stops before it could wrap.
    for (std::size_t r = n; r-- > 0;) {
        double s = v[r];
        for (std::size_t k = r + 1; k < n; ++k)
            s -= m[r][k] * x[k];
        x[r] = s / m[r][r];
    }
    return x;
}

// ---- the linear solver

TEST(SolveGaussJordan, SolvesEveryRightHandSideAndLeavesTheInverse)
{
    std::vector<double> a = {0, 2, 1, 1, 1, 1, 2, 0, 3};  // needs pivoting: a zero in the corner
    // The solver overwrites a with the inverse, so the product check below needs the original.
    const std::vector<double> original = a;
    // Two right-hand sides for the solutions (1, 2, 3) and (-1, 0, 4).
    std::vector<double> b = {7, 4, 6, 3, 11, 10};
    ASSERT_TRUE(SolveGaussJordan(a, 3, b, 2));
    // Solutions replace b in place and keep its layout, one row per unknown and one column per
    // right-hand side. The first row of b checks out as 0 * 1 + 2 * 2 + 1 * 3 = 7.
    const double expected[] = {1, -1, 2, 0, 3, 4};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(b[static_cast<std::size_t>(i)], expected[i], 1e-12);
    // Original times inverse must be the identity matrix.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double product = 0.0;
            for (int k = 0; k < 3; ++k)
                product += original[static_cast<std::size_t>(r * 3 + k)] * a[static_cast<std::size_t>(k * 3 + c)];
            EXPECT_NEAR(product, r == c ? 1.0 : 0.0, 1e-12);
        }
}

TEST(SolveGaussJordan, RefusesSingularAndMalformedSystems)
{
    // Refusal covers numeric and formal trouble alike: equal rows leave no usable pivot, and three
    // values cannot fill a 2 x 2 matrix. A size of 0 is refused too, not treated as trivially
    // solved.
    struct Row {
        const char* name;
        std::vector<double> a, b;
        int n;
    } rows[] = {
        {"two equal rows", {1, 2, 1, 2}, {1, 1}, 2},
        {"all zero", {0, 0, 0, 0}, {1, 1}, 2},
        {"not a number", {std::nan(""), 1, 1, 1}, {1, 1}, 2},
        {"no size", {}, {}, 0},
        {"too short", {1, 2, 3}, {1, 1}, 2},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(SolveGaussJordan(row.a, row.n, row.b, 1));
    }
}

// ---- mesh geometry and the plain shift

TEST(ComputeTransformMesh, WithFewerVectorsThanMeshMinSpotsIsTheScaledShift)
{
    VectorSet set;
    // Nine vectors, one short of the default minimum. They all end at (300, 300), so a mesh that
    // used them would differ plainly from the expected shift.
    for (int i = 0; i < 9; ++i)
        set.add(100 + 10 * i, 200, 300, 300);
    const Image16 image = SizedImage(1000, 800);
    DetectionParameters p;
    p.ScalingFactor = 2.0f;
    for (bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "inverse" : "forward");
        TransformMesh mesh;
        ASSERT_TRUE(ComputeTransformMesh(p, image, 5, -3, set.link(), mesh, inverse));
        // Cells are 64 pixels wide and the last one may overhang the image: 800 / 64 = 12.5 gives
        // 13 cells and 14 rows of nodes, 1000 / 64 = 15.6 gives 16 cells and 17 columns.
        EXPECT_EQ(mesh.rows, 14);
        EXPECT_EQ(mesh.columns, 17);
        EXPECT_EQ(mesh.stride, 17);
        // The inverse mesh uses the reciprocal of ScalingFactor.
        const double e = inverse ? 0.5 : 2.0;
        EXPECT_DOUBLE_EQ(mesh.At(1, 2).gridX, 128.0);
        EXPECT_DOUBLE_EQ(mesh.At(1, 2).gridY, 64.0);
        // The inverse mesh takes the shift at its scale too (it is passed
        // negated, so here it stands for a forward shift of (-5, 3)).
        const double s = inverse ? e : 1.0;
        // Forward this is 128 * 2 - 5 = 251, inverse 128 * 0.5 - 2.5 = 61.5. The shift enters with
        // its sign turned.
        EXPECT_DOUBLE_EQ(mesh.At(1, 2).mappedX, 128.0 * e - 5 * s);
        EXPECT_DOUBLE_EQ(mesh.At(1, 2).mappedY, 64.0 * e + 3 * s);
        EXPECT_DOUBLE_EQ(mesh.At(13, 16).gridX, 1024.0);
        EXPECT_DOUBLE_EQ(mesh.At(13, 16).gridY, 832.0);
    }
}

TEST(ComputeTransformMesh, APureShiftOfManyVectorsGivesThatShiftAtEveryNode)
{
    matchpairs::Random random(3);
    VectorSet set;
    for (int i = 0; i < 400; ++i) {
        // Eighths of a pixel: the spots' float positions hold them exactly.
        const double x = std::round(random.Uniform(0, 1000) * 8) / 8, y = std::round(random.Uniform(0, 800) * 8) / 8;
        // Every vector has the same displacement. As the weights of a node sum to 1, any choice of
        // vectors must return exactly that displacement, even at nodes outside the image.
        set.add(x, y, x + 35, y - 20);
    }
    TransformMesh mesh;
    ASSERT_TRUE(ComputeTransformMesh(DetectionParameters{}, SizedImage(1000, 800), -35, 20, set.link(), mesh, false));
    for (int r = 0; r < mesh.rows; ++r)
        for (int c = 0; c < mesh.columns; ++c) {
            EXPECT_NEAR(mesh.At(r, c).mappedX, mesh.At(r, c).gridX + 35, 1e-6);
            EXPECT_NEAR(mesh.At(r, c).mappedY, mesh.At(r, c).gridY - 20, 1e-6);
        }
}

TEST(ComputeTransformMesh, NodeValuesEqualAnIndependentRadialBasisSolve)
{
    matchpairs::Random random(11);
    VectorSet set;
    for (int i = 0; i < 250; ++i) {
        const double x = random.Uniform(0, 1000), y = random.Uniform(0, 800);
        // Scale plus noise of up to 5 pixels, so neighbouring vectors disagree and the node values
        // really depend on the weights.
        set.add(x, y, 1.1 * x + random.Uniform(-5, 5) + 8, 0.95 * y + random.Uniform(-5, 5) - 4);
    }
    DetectionParameters p;
    p.ScalingFactor = 1.1f;
    TransformMesh mesh;
    ASSERT_TRUE(ComputeTransformMesh(p, SizedImage(1000, 800), 0, 0, set.link(), mesh, false));
    // The scale must be the float's value widened to double. Plain 1.1 differs from it by about
    // 2.4e-8, which at 1000 pixels is far more than the tolerance of 1e-9.
    const double e = static_cast<double>(1.1f), g = 64.0;
    const int cellRows = mesh.rows - 1, cellColumns = mesh.columns - 1;
    int checked = 0;
    for (int r = 0; r < mesh.rows; r += 3)
        for (int c = 0; c < mesh.columns; c += 4) {
            // The vectors of the smallest square ring of cells around the
            // node that holds at least 10, found by looking at every vector.
            std::vector<std::size_t> around;
            // Ring k spans cells r - k to r + k - 1, as a node sits on the corner between cells.
            // For k = 1 these are the four cells touching it, or a single one at a corner of the
            // mesh.
            for (int k = 1; k < std::max(mesh.rows, mesh.columns); ++k) {
                // Each larger ring is collected from scratch and contains the smaller ones.
                around.clear();
                for (std::size_t i = 0; i < set.source.size(); ++i) {
                    // Truncation gives the cell index, which is correct because all positions are
                    // non-negative.
                    const int cr = static_cast<int>(set.source[i].y / g), cc = static_cast<int>(set.source[i].x / g);
                    if (cr >= std::max(r - k, 0) && cr <= std::min(r + k - 1, cellRows - 1) &&
                        cc >= std::max(c - k, 0) && cc <= std::min(c + k - 1, cellColumns - 1))
                        around.push_back(i);
                }
                if (around.size() >= 10)
                    break;
            }
            const std::size_t n = around.size();
            // Filling with ones supplies the border row and column; the loops overwrite just the n
            // x n distance part, and the corner is zeroed afterwards.
            std::vector<std::vector<double>> m(n + 1, std::vector<double>(n + 1, 1.0));
            std::vector<double> v(n + 1, 1.0);
            const double gx = c * g, gy = r * g;
            for (std::size_t i = 0; i < n; ++i) {
                const Spot& si = set.source[around[i]];
                for (std::size_t j = 0; j < n; ++j) {
                    const Spot& sj = set.source[around[j]];
                    // Widened before subtracting, so the distance is not rounded to float
                    // precision.
                    m[i][j] = std::hypot(double(si.x) - sj.x, double(si.y) - sj.y);
                }
                v[i] = std::hypot(si.x - gx, si.y - gy);
            }
            m[n][n] = 0.0;
            const std::vector<double> w = ReferenceSolve(m, v);
            // Starts from the scaled node position and adds the weighted displacements that remain
            // after scaling, target - e * source.
            double mx = e * gx, my = e * gy;
            for (std::size_t i = 0; i < n; ++i) {
                mx += w[i] * (set.target[around[i]].x - e * set.source[around[i]].x);
                my += w[i] * (set.target[around[i]].y - e * set.source[around[i]].y);
            }
            SCOPED_TRACE(testing::Message() << "node " << r << ", " << c << " of " << n << " vectors");
            EXPECT_NEAR(mesh.At(r, c).mappedX, mx, 1e-9);
            EXPECT_NEAR(mesh.At(r, c).mappedY, my, 1e-9);
            ++checked;
        }
    // The mesh has 14 x 17 nodes, so these steps visit 5 rows and 5 columns, 25 nodes. The check
    // makes sure the loops really ran.
    EXPECT_GT(checked, 20);
}

TEST(ComputeTransformMesh, ANodeWithASingularSystemTakesTheMeanDisplacement)
{
    // Twelve vectors from one position: the distance matrix has equal rows.
    VectorSet set;
    // Twelve are enough for a fit to be attempted. Targets run from 110 to 121 with mean 115.5,
    // hence a displacement of 15.5 in x and 95 - 100 = -5 in y.
    for (int i = 0; i < 12; ++i)
        set.add(100, 100, 110 + i, 95);
    TransformMesh mesh;
    ASSERT_TRUE(ComputeTransformMesh(DetectionParameters{}, SizedImage(300, 200), 0, 0, set.link(), mesh, false));
    for (const MeshNode& node : mesh.nodes) {
        EXPECT_NEAR(node.mappedX, node.gridX + 15.5, 1e-9);
        EXPECT_NEAR(node.mappedY, node.gridY - 5.0, 1e-9);
    }
}

TEST(ComputeTransformMesh, AnEmptyImageGivesAnEmptyMesh)
{
    VectorSet set;
    set.add(1, 1, 2, 2);
    TransformMesh mesh;
    // Allocated beforehand, so the test shows that the call clears old nodes instead of leaving
    // them. An empty image counts as success, not as an error.
    mesh.Allocate(3, 3, 3);
    EXPECT_TRUE(ComputeTransformMesh(DetectionParameters{}, Image16{}, 0, 0, set.link(), mesh, false));
    EXPECT_TRUE(mesh.IsEmpty());
    EXPECT_TRUE(mesh.nodes.empty());
}

TEST(ComputeTransformMesh, RefusesALogGridSizeOutsideItsRange)
{
    VectorSet set;
    const Image16 image = SizedImage(500, 400);
    // Negative values and 31 matter because shifting an int by them is undefined or overflows, so
    // the range has to be checked before any shift.
    for (int L : {-1, 0, 1, 2, 13, 31, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(L);
        DetectionParameters p;
        p.MeshLogGridSize = L;
        TransformMesh mesh;
        // A refused call must also drop the earlier contents, so that no stale mesh can be used by
        // mistake.
        mesh.Allocate(3, 3, 3);
        EXPECT_FALSE(ComputeTransformMesh(p, image, 0, 0, set.link(), mesh, false));
        EXPECT_TRUE(mesh.IsEmpty());
    }
    // Both limits belong to the range. CellShift must give back the same exponent from the
    // finished mesh.
    for (int L : {kMinMeshLogGridSize, kMaxMeshLogGridSize}) {
        SCOPED_TRACE(L);
        DetectionParameters p;
        p.MeshLogGridSize = L;
        TransformMesh mesh;
        EXPECT_TRUE(ComputeTransformMesh(p, image, 0, 0, set.link(), mesh, false));
        EXPECT_EQ(mesh.CellShift(), L);
    }
}

TEST(ComputeTransformMesh, VectorsWithoutSpotsOrWithNaNPositionsAreNotUsed)
{
    const double nan = std::nan("");
    VectorSet set;
    for (int i = 0; i < 9; ++i)
        set.add(50 + 20 * i, 60, 60 + 20 * i, 60);
    set.add(nan, 60, 0, 0);
    set.add(70, 60, nan, 0);
    // A copy of the array, whose entries still point into the lists of the set.
    MatchVectorArray vectors = set.link();
    // The initialiser order is spot1, spot0, spare, kind, so this vector has a source but no
    // target. It brings the total to twelve, above the minimum if unusable ones were counted.
    vectors.Append({nullptr, &set.source[0], 0, 0});
    TransformMesh mesh;
    // Nine usable vectors: below MeshMinSpots, so the plain shift.
    ASSERT_TRUE(ComputeTransformMesh(DetectionParameters{}, SizedImage(300, 200), -7, 0, vectors, mesh, false));
    for (const MeshNode& node : mesh.nodes) {
        EXPECT_DOUBLE_EQ(node.mappedX, node.gridX + 7);
        EXPECT_DOUBLE_EQ(node.mappedY, node.gridY);
    }
}

TEST(InverseVectors, ExchangesTheSpotsAndClearsKindAndSpare)
{
    Spot a, b;
    MatchVectorArray vectors;
    // Both spare and kind start as something other than the expected 0, so clearing them is
    // visible.
    vectors.Append({&b, &a, 7, MatchVector::kHand});
    const MatchVectorArray inverse = InverseVectors(vectors);
    ASSERT_EQ(inverse.Count(), 1);
    EXPECT_EQ(inverse[0].spot1, &a);
    EXPECT_EQ(inverse[0].spot0, &b);
    EXPECT_EQ(inverse[0].spare, 0);
    EXPECT_EQ(inverse[0].kind, 0);
}

// ---- mapping points

TEST(TransformMeshPoint, InterpolatesBetweenNodesAndExtrapolatesBeyondThem)
{
    // A mesh of 2 x scale and shift (3, -4): exact for any point, inside or
    // out, since the interpolation is bilinear.
    VectorSet none;
    DetectionParameters p;
    p.ScalingFactor = 2.0f;
    TransformMesh mesh;
    // Without vectors the mesh is the plain scaled shift, which gives each point a closed-form
    // answer: (10.5, 20.25) must become (24, 36.5).
    ASSERT_TRUE(ComputeTransformMesh(p, SizedImage(300, 200), -3, 4, none.link(), mesh, false));
    const double points[][2] = {{64, 128}, {10.5, 20.25}, {-30, -50}, {500, 900}, {299.9, 199.9}};
    for (const auto& point : points) {
        double x = point[0], y = point[1];
        mesh.TransformPoint(x, y);
        EXPECT_NEAR(x, 2 * point[0] + 3, 1e-9);
        EXPECT_NEAR(y, 2 * point[1] - 4, 1e-9);
    }
    // Exactly on a node: that node's mapped position, whatever it holds.
    mesh.At(2, 1).mappedX = 1234.5;
    mesh.At(2, 1).mappedY = -77.0;
    double x = 64, y = 128;
    mesh.TransformPoint(x, y);
    EXPECT_DOUBLE_EQ(x, 1234.5);
    EXPECT_DOUBLE_EQ(y, -77.0);
    // The float overload has to agree with the double one.
    float fx = 64.0f, fy = 128.0f;
    mesh.TransformPoint(fx, fy);
    EXPECT_FLOAT_EQ(fx, 1234.5f);
}

TEST(TransformMeshPoint, AMeshThatCannotMapLeavesThePointUnchanged)
{
    struct Row {
        const char* name;
        TransformMesh mesh;
    };
    std::vector<Row> rows;
    rows.push_back({"empty", {}});
    TransformMesh flat;
    flat.Allocate(3, 3, 3);  // every grid point 0: no cell edge
    rows.push_back({"zero cell edge", flat});
    TransformMesh negative = flat;
    // The cell edge is taken from the grid position of node (0, 1), so changing that one value is
    // enough to spoil the mesh.
    negative.At(0, 1).gridX = -64;
    rows.push_back({"negative cell edge", negative});
    TransformMesh nan = flat;
    nan.At(0, 1).gridX = std::nan("");
    rows.push_back({"cell edge not a number", nan});
    TransformMesh huge = flat;
    // 1e300 does not fit any integer type, so it has to be rejected before a conversion.
    huge.At(0, 1).gridX = 1e300;
    rows.push_back({"cell edge too large", huge});
    TransformMesh oneRow;
    // A single row has no cell to interpolate in, even with a valid cell edge.
    oneRow.Allocate(1, 3, 3);
    oneRow.At(0, 1).gridX = 64;
    rows.push_back({"one row", oneRow});
    TransformMesh shortNodes = flat;
    shortNodes.At(0, 1).gridX = 64;
    // Four nodes remain where 3 rows x 3 need nine. The size has to be checked, or node lookups
    // would run past the end of the vector.
    shortNodes.nodes.resize(4);
    rows.push_back({"fewer nodes than rows x stride", shortNodes});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double x = 12.5, y = -3.0;
        row.mesh.TransformPoint(x, y);
        // Exact comparison, since the point must not be touched at all.
        EXPECT_EQ(x, 12.5);
        EXPECT_EQ(y, -3.0);
    }
}

TEST(TransformMeshPoint, APointThatIsNotANumberStaysAsItIs)
{
    VectorSet none;
    TransformMesh mesh;
    ASSERT_TRUE(ComputeTransformMesh(DetectionParameters{}, SizedImage(300, 200), -3, 4, none.link(), mesh, false));
    double x = std::nan(""), y = 5.0;
    mesh.TransformPoint(x, y);
    EXPECT_TRUE(std::isnan(x));
    // The valid coordinate stays as well: a point is mapped as a whole or not at all.
    EXPECT_EQ(y, 5.0);
    // No result is checked; getting through the call is the test. Converting such a value to an
    // integer cell index without limiting it would be undefined behaviour.
    x = 1e308, y = -1e308;
    mesh.TransformPoint(x, y);  // far away: extrapolated, no overflow trap
}

// ---- forward and inverse meshes of a warped pair

TEST(ComputeTransformMesh, ForwardAndInverseMeshesFollowASmoothWarp)
{
    matchpairs::PairSpec spec;
    spec.spots = 1500;
    // With nothing added, truthOfB holds no -1, so it can be used as an index below without a
    // check.
    spec.dropFraction = spec.addFraction = 0.0;
    spec.mapping = matchpairs::ShiftAndWave(35, -20, 15, 800);
    matchpairs::Pair pair = matchpairs::MakePair(spec);
    MatchVectorArray vectors;
    for (std::size_t b = 0; b < pair.spotsB.size(); ++b)
        vectors.Append({&pair.spotsB[b], &pair.spotsA[static_cast<std::size_t>(pair.truthOfB[b])], 0, 1});
    const Image16 image = SizedImage(pair.width, pair.height);
    TransformMesh forward, inverse;
    ASSERT_TRUE(ComputeTransformMesh(DetectionParameters{}, image, -35, 20, vectors, forward, false));
    // The inverse mesh needs three things turned round together: the vectors, the sign of the
    // shift and the flag.
    ASSERT_TRUE(ComputeTransformMesh(DetectionParameters{}, image, 35, -20, InverseVectors(vectors), inverse, true));

    double sumForward = 0.0, sumInverse = 0.0, maxForward = 0.0, maxInverse = 0.0;
    int n = 0;
    // Samples 73 x 73 points and stays 100 pixels away from the edges, where few vectors surround
    // a node.
    for (double y = 100; y <= 1900; y += 25)
        for (double x = 100; x <= 1900; x += 25) {
            double bx = 0, by = 0, mx = x, my = y;
            pair.mapping(x, y, bx, by);
            forward.TransformPoint(mx, my);
            const double ef = std::hypot(mx - bx, my - by);
            double ax = 0, ay = 0, ix = x, iy = y;
            // The same (x, y) is read twice: as a point of A for the forward mesh and as a point
            // of B for the inverse one, whose true origin is found by iteration.
            matchpairs::InverseOf(pair.mapping, x, y, ax, ay);
            inverse.TransformPoint(ix, iy);
            const double ei = std::hypot(ix - ax, iy - ay);
            sumForward += ef * ef;
            sumInverse += ei * ei;
            maxForward = std::max(maxForward, ef);
            maxInverse = std::max(maxInverse, ei);
            ++n;
        }
    const double rmsForward = std::sqrt(sumForward / n), rmsInverse = std::sqrt(sumInverse / n);
    std::printf("[ figures  ] forward mesh %.3f px RMS, %.3f px max; inverse %.3f px RMS, %.3f px max\n", rmsForward,
                maxForward, rmsInverse, maxInverse);
    // The spots follow the warp exactly apart from float rounding, so these bounds measure how
    // well cells of 64 pixels follow a wave of 15 pixels.
    EXPECT_LT(rmsForward, 1.0);
    EXPECT_LT(maxForward, 3.0);
    EXPECT_LT(rmsInverse, 1.0);
    EXPECT_LT(maxInverse, 3.0);
}

// Twice the signed area of the triangle (o, a, b): positive when b lies left
// of the line from o through a.
double Cross(const Spot& o, const Spot& a, double bx, double by)
{
    return (a.x - o.x) * (by - o.y) - (a.y - o.y) * (bx - o.x);
}

// The convex hull of the spots, counter-clockwise (monotone chain).
std::vector<Spot> HullOf(std::vector<Spot> spots)
{
    // Sorting by x and then y is what lets the hull be built in two passes, one in each direction.
    // The list must not be empty, as size() - 1 below would wrap.
    std::sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Spot> hull(2 * spots.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        // Drops the last corner while it does not make a left turn. The <= removes points on a
        // straight edge and duplicates too.
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], spots[i].x, spots[i].y) <= 0)
            --k;
        hull[k++] = spots[i];
    }
    // The way back starts at the second to last spot, since the last one already ends the lower
    // chain. The limit t keeps this pass from removing corners of that chain.
    for (std::size_t i = spots.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && Cross(hull[k - 2], hull[k - 1], spots[i].x, spots[i].y) <= 0)
            --k;
        hull[k++] = spots[i];
    }
    // The second pass ends on the starting spot again, so the repeated corner is cut off.
    hull.resize(k - 1);
    return hull;
}

// Relies on the counter-clockwise order from HullOf: an inside point lies left of every edge.
// Points on an edge give 0 and count as inside, and the modulo closes the ring from the last
// corner to the first.
bool InsideHull(const std::vector<Spot>& hull, double x, double y)
{
    for (std::size_t i = 0; i < hull.size(); ++i)
        if (Cross(hull[i], hull[(i + 1) % hull.size()], x, y) < 0)
            return false;
    return true;
}

// A point mapped by the forward mesh and back by the inverse mesh lands
// where it started, for gels of different sizes as well: the scale that
// ScalingFactor names, a shift and a mild warp.
TEST(ComputeTransformMesh, ForwardThenInverseReturnsEveryPointWithinHalfAPixelAtScales08And125)
{
    const struct {
        const char* name;
        double scale;
        double shiftX, shiftY;
    } rows[] = {{"scale 0.8", 0.8, 40, 25}, {"scale 1.25", 1.25, -30, -15}, {"scale 1", 1.0, 12, -8}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        matchpairs::PairSpec spec;
        spec.spots = 1500;
        spec.dropFraction = spec.addFraction = 0.0;
        // The shift is applied after the scale, so it is measured in pixels of B. The lambda below
        // holds its own copies of wave and s, as it is kept in the spec.
        const matchpairs::Mapping wave = matchpairs::ShiftAndWave(row.shiftX, row.shiftY, 3, 800);
        const double s = row.scale;
        spec.mapping = [wave, s](double ax, double ay, double& bx, double& by) { wave(s * ax, s * ay, bx, by); };
        // At scale 1.25, spots of A beyond about x = 1624 land off gel B and are left out of the
        // pair, so the vectors cover just part of A.
        matchpairs::Pair pair = matchpairs::MakePair(spec);
        MatchVectorArray vectors;
        std::vector<Spot> sources;
        for (std::size_t b = 0; b < pair.spotsB.size(); ++b) {
            Spot& a = pair.spotsA[static_cast<std::size_t>(pair.truthOfB[b])];
            vectors.Append({&pair.spotsB[b], &a, 0, 1});
            // Collects the spots that have a vector; their hull is the area the mesh has data for.
            sources.push_back(a);
        }
        DetectionParameters parameters;
        parameters.ScalingFactor = static_cast<float>(s);
        const Image16 image = SizedImage(pair.width, pair.height);
        const auto dx = static_cast<int32_t>(-row.shiftX), dy = static_cast<int32_t>(-row.shiftY);
        TransformMesh forward, inverse;
        ASSERT_TRUE(ComputeTransformMesh(parameters, image, dx, dy, vectors, forward, false));
        ASSERT_TRUE(ComputeTransformMesh(parameters, image, -dx, -dy, InverseVectors(vectors), inverse, true));

        const std::vector<Spot> hull = HullOf(sources);
        double worst = 0.0, sum = 0.0;
        int n = 0;
        for (double y = 0; y < pair.height; y += 10)
            for (double x = 0; x < pair.width; x += 10) {
                // Outside the hull the fit extrapolates, and the half-pixel bound is not claimed
                // there.
                if (!InsideHull(hull, x, y))
                    continue;
                double bx = x, by = y;
                forward.TransformPoint(bx, by);
                double ax = bx, ay = by;
                // The second mesh takes the output of the first, so the errors of both add up in
                // e.
                inverse.TransformPoint(ax, ay);
                const double e = std::hypot(ax - x, ay - y);
                worst = std::max(worst, e);
                sum += e * e;
                ++n;
            }
        // The maximum with 1 avoids a division by zero, because the figures are printed before the
        // count is checked.
        std::printf("[ figures  ] %s: %d points, round trip %.3f px RMS, %.3f px max\n", row.name, n,
                    std::sqrt(sum / std::max(n, 1)), worst);
        ASSERT_GT(n, 10000);
        EXPECT_LT(worst, 0.5);

        // Too few vectors: both meshes are the plain scaled shift, which
        // used to miss by the shift times (1 - 1/scale).
        TransformMesh plainForward, plainInverse;
        const MatchVectorArray none;
        ASSERT_TRUE(ComputeTransformMesh(parameters, image, dx, dy, none, plainForward, false));
        ASSERT_TRUE(ComputeTransformMesh(parameters, image, -dx, -dy, none, plainInverse, true));
        // For scale 0.8 and x = 100 the forward mesh gives 80 + 40 = 120, and the inverse 120 /
        // 0.8 - 40 / 0.8 = 100. The shift must be scaled as well for the two to cancel.
        for (const double x : {100.0, 777.0, 1500.0}) {
            double bx = x, by = 0.5 * x;
            plainForward.TransformPoint(bx, by);
            EXPECT_NEAR(bx, static_cast<double>(parameters.ScalingFactor) * x - dx, 1e-9);
            plainInverse.TransformPoint(bx, by);
            EXPECT_NEAR(bx, x, 1e-6);
            EXPECT_NEAR(by, 0.5 * x, 1e-6);
        }
    }
}

TEST(ComputeTransformMesh, ADenseClusterOfVectorsStaysFast)
{
    // Every vector in one 100 x 100 corner: the rings of far nodes reach the
    // whole cluster at once, and each node's fit keeps only the nearest.
    matchpairs::Random random(5);
    VectorSet set;
    for (int i = 0; i < 3000; ++i) {
        const double x = random.Uniform(0, 100), y = random.Uniform(0, 100);
        set.add(x, y, x + 4, y + 2);
    }
    TransformMesh mesh;
    ASSERT_TRUE(ComputeTransformMesh(DetectionParameters{}, SizedImage(2000, 2000), 0, 0, set.link(), mesh, false));
    // About 1400 pixels from the cluster in each axis. The shared displacement (4, 2) must still
    // arrive unchanged, because the weights sum to 1 however far away the node lies.
    double x = 1500, y = 1500;
    mesh.TransformPoint(x, y);
    EXPECT_NEAR(x, 1504, 1e-6);
    EXPECT_NEAR(y, 1502, 1e-6);
}

// ---- warping an image

TEST(WarpImageThroughMesh, ResamplesTheSourceAtTheMappedPositions)
{
    // Each pixel holds y * 200 + x, at most 29999, so a value identifies the position it was read
    // from and still fits 16 bits.
    Image16 source = SizedImage(200, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            *source.PixelAt(y, x) = static_cast<uint16_t>(y * 200 + x);
    const Image16 sizeImage = SizedImage(180, 160);
    VectorSet none;
    TransformMesh mesh;  // maps (x, y) to (x + 5, y + 3), over the size image
    ASSERT_TRUE(ComputeTransformMesh(DetectionParameters{}, sizeImage, -5, -3, none.link(), mesh, false));
    Image16 out;
    ASSERT_TRUE(WarpImageThroughMesh(source, sizeImage, mesh, out));
    // The output takes its size from the size image and not from the source.
    ASSERT_EQ(out.width, 180);
    ASSERT_EQ(out.height, 160);
    EXPECT_EQ(out.stride, 180);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 180; ++x) {
            const int sx = x + 5, sy = y + 3;
            // Whole-pixel shifts land exactly on source pixels, so no interpolation rounding is
            // involved. From x = 195 or y = 147 on, the mapped position is off the source and the
            // fill 4096 is expected.
            const uint16_t expected = (sx < 200 && sy < 150) ? static_cast<uint16_t>(sy * 200 + sx) : 4096;
            ASSERT_EQ(*out.PixelAt(y, x), expected) << "at " << x << ", " << y;
        }
}

TEST(WarpImageThroughMesh, GivesTheFillWhereNothingMapsIntoTheSource)
{
    Image16 source = SizedImage(100, 100);
    source.Fill(7);
    const Image16 sizeImage = SizedImage(90, 70);
    VectorSet none;
    // The second mesh stays default-constructed. TransformPoint leaves points unchanged for such a
    // mesh, but warping through it must give the fill and not a copy of the source's 7.
    TransformMesh outside, empty;
    // Maps x to x - 5000 and y to y + 5000, far off the 100 x 100 source for every output pixel.
    ASSERT_TRUE(ComputeTransformMesh(DetectionParameters{}, sizeImage, 5000, -5000, none.link(), outside, false));
    for (const TransformMesh* mesh : {&outside, &empty}) {
        Image16 out;
        ASSERT_TRUE(WarpImageThroughMesh(source, sizeImage, *mesh, out));
        ASSERT_EQ(out.width, 90);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                ASSERT_EQ(*out.PixelAt(y, x), 4096);
    }
    Image16 out;
    // An empty size image is a valid request that yields an empty result.
    ASSERT_TRUE(WarpImageThroughMesh(source, Image16{}, outside, out));
    EXPECT_TRUE(out.IsEmpty());
}

}  // namespace
