// The singular value decomposition and its least-squares solver, checked
// against the properties that define them on seeded random matrices.

#include "core/match/LeastSquares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// One seed gives the same matrix on each run, so a failure can be repeated. The standard fixes the
// output of mt19937 but not how the distribution maps it, so another standard library may give
// other entries; tests should rely on properties and not on particular values.
DoubleMatrix RandomMatrix(int32_t rows, int32_t columns, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    DoubleMatrix m(rows, columns);
    for (double& x : m.values)
        x = value(random);
    return m;
}

// max |(U · diag(w) · Vᵀ)ij − Aij|
double ReconstructionError(const DoubleMatrix& a, const DoubleMatrix& u, const std::vector<double>& w,
                           const DoubleMatrix& v)
{
    double worst = 0.0;
    for (int32_t i = 0; i < a.rows; ++i) {
        for (int32_t j = 0; j < a.columns; ++j) {
            double sum = 0.0;
            // The sum runs over the columns only, because U keeps the shape of A. V is read as
            // At(j, k), since the solver returns V itself and not its transpose.
            for (int32_t k = 0; k < a.columns; ++k)
                sum += u.At(i, k) * w[static_cast<std::size_t>(k)] * v.At(j, k);
            worst = std::max(worst, std::abs(sum - a.At(i, j)));
        }
    }
    return worst;
}

// max |(Mᵀ M − I)ij| over the columns of M.
double OrthonormalityError(const DoubleMatrix& m)
{
    // Only the columns can be checked this way: a tall 8 x 6 matrix may have six orthonormal
    // columns, but its eight rows cannot all be orthonormal in six dimensions.
    double worst = 0.0;
    for (int32_t p = 0; p < m.columns; ++p) {
        for (int32_t q = 0; q < m.columns; ++q) {
            double dot = 0.0;
            for (int32_t i = 0; i < m.rows; ++i)
                dot += m.At(i, p) * m.At(i, q);
            worst = std::max(worst, std::abs(dot - (p == q ? 1.0 : 0.0)));
        }
    }
    return worst;
}

TEST(SingularValueDecomposition, RebuildsRandomMatricesFromOrthonormalFactors)
{
    struct Row {
        const char* name;
        int32_t rows;
        int32_t columns;
    };
    const Row rows[] = {
        {"1 x 1", 1, 1},   {"square 4", 4, 4},  {"tall 8 x 6", 8, 6},
        {"tall 40 x 4", 40, 4}, {"square 12", 12, 12}, {"tall 200 x 6", 200, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (uint32_t seed = 1; seed <= 5; ++seed) {
            const DoubleMatrix a = RandomMatrix(row.rows, row.columns, seed);
            // The decomposition overwrites its first argument with U, so it works on a copy and
            // leaves A for the comparison.
            DoubleMatrix u = a;
            std::vector<double> w;
            DoubleMatrix v;
            ASSERT_TRUE(SingularValueDecomposition(u, w, v));
            ASSERT_EQ(w.size(), static_cast<std::size_t>(row.columns));
            for (double value : w)
                EXPECT_GE(value, 0.0);
            // Tolerance: a few hundred ulps of entries of size 10.
            EXPECT_LT(ReconstructionError(a, u, w, v), 1e-11);
            EXPECT_LT(OrthonormalityError(u), 1e-12);
            EXPECT_LT(OrthonormalityError(v), 1e-12);
        }
    }
}

TEST(SingularValueDecomposition, FindsTheKnownValuesOfADiagonalWithNegativeEntries)
{
    DoubleMatrix a(3, 3);
    a.At(0, 0) = -3.0;
    a.At(1, 1) = 2.0;
    a.At(2, 2) = 0.0;
    DoubleMatrix u = a;
    std::vector<double> w;
    DoubleMatrix v;
    ASSERT_TRUE(SingularValueDecomposition(u, w, v));
    // Sorting a copy makes the check independent of the order of the singular values. w itself
    // must keep its order, because value k belongs to column k of U and V in the reconstruction
    // below.
    std::vector<double> sorted = w;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[0], 0.0, 1e-15);
    // Singular values are never negative, so the entry -3 shows up as 3 and its sign has to go
    // into U or V.
    EXPECT_NEAR(sorted[1], 2.0, 1e-15);
    EXPECT_NEAR(sorted[2], 3.0, 1e-15);
    EXPECT_LT(ReconstructionError(a, u, w, v), 1e-14);
}

TEST(SingularValueDecomposition, RankDeficientAndZeroMatricesDecomposeWithoutNaN)
{
    // Each row is a multiple of (2, 3, 4), so only one singular value differs from zero, apart
    // from rounding.
    DoubleMatrix rankOne(5, 3);
    for (int32_t i = 0; i < 5; ++i)
        for (int32_t j = 0; j < 3; ++j)
            rankOne.At(i, j) = (i + 1.0) * (j + 2.0);
    for (const DoubleMatrix& a : {rankOne, DoubleMatrix(4, 3)}) {
        DoubleMatrix u = a;
        std::vector<double> w;
        DoubleMatrix v;
        ASSERT_TRUE(SingularValueDecomposition(u, w, v));
        for (double value : w)
            EXPECT_TRUE(std::isfinite(value));
        EXPECT_LT(ReconstructionError(a, u, w, v), 1e-12);
    }
}

TEST(SingularValueDecomposition, RefusesWideAndEmptyMatrices)
{
    // The loop variable is a copy and not const, because the function takes its first argument for
    // writing. A refusal must still leave the entries as they were.
    for (DoubleMatrix a : {DoubleMatrix(2, 3), DoubleMatrix(0, 0)}) {
        const std::vector<double> before = a.values;
        std::vector<double> w;
        DoubleMatrix v;
        EXPECT_FALSE(SingularValueDecomposition(a, w, v));
        EXPECT_EQ(a.values, before);
    }
}

TEST(SvdBackSubstitute, SolvesAnOverdeterminedConsistentSystemExactly)
{
    const DoubleMatrix a = RandomMatrix(10, 4, 7);
    const std::vector<double> truth{1.5, -2.0, 0.25, 3.0};
    // b is built as A times the known answer, so the ten equations for four unknowns agree with
    // each other and the least-squares solution is that answer, up to rounding.
    std::vector<double> b(10, 0.0);
    for (int32_t i = 0; i < 10; ++i)
        for (int32_t j = 0; j < 4; ++j)
            b[static_cast<std::size_t>(i)] += a.At(i, j) * truth[static_cast<std::size_t>(j)];
    DoubleMatrix u = a;
    std::vector<double> w;
    DoubleMatrix v;
    ASSERT_TRUE(SingularValueDecomposition(u, w, v));
    std::vector<double> x;
    SvdBackSubstitute(u, w, v, b, x);
    ASSERT_EQ(x.size(), 4u);
    for (std::size_t j = 0; j < 4; ++j)
        EXPECT_NEAR(x[j], truth[j], 1e-12);
}

TEST(SvdBackSubstitute, ZeroedSingularValuesGiveTheMinimumNormSolution)
{
    // x + y = 2 twice: every (t, 2 - t) fits; the shortest is (1, 1).
    DoubleMatrix a(2, 2);
    a.values = {1.0, 1.0, 1.0, 1.0};
    DoubleMatrix u = a;
    std::vector<double> w;
    DoubleMatrix v;
    ASSERT_TRUE(SingularValueDecomposition(u, w, v));
    // The exact singular values are 2 and 0, but rounding may leave a tiny number in place of the
    // 0. Dividing by it would blow up the solution along (1, -1), so the caller sets it to exactly
    // zero, which makes the solver leave that direction out.
    for (double& value : w)
        if (value < 1e-6)
            value = 0.0;
    std::vector<double> x;
    SvdBackSubstitute(u, w, v, {2.0, 2.0}, x);
    EXPECT_NEAR(x[0], 1.0, 1e-12);
    EXPECT_NEAR(x[1], 1.0, 1e-12);
}

}  // namespace
