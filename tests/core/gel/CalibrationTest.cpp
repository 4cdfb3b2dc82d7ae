/*
 * Checks the calibration that maps gel positions and intensities to axis values, and the
 * tridiagonal solver and cubic spline as units of their own. Points go in one by one or in bulk,
 * the mode of an axis selects a straight, logarithmic, clamped spline or natural spline fit, and
 * Evaluate reads the result. Expected numbers are worked out by hand, or by a dense solver for the
 * tridiagonal one. The tests share no state.
 */
#include "core/gel/Calibration.h"
#include "core/gel/CubicSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Axis numbers for Evaluate, Slope and Offset, in the order of the last three arguments of
// SetPoint.
constexpr int kPi = 0;
constexpr int kMw = 1;
constexpr int kAmount = 2;
// Stands for a value not given when passed in, and for no result when Evaluate returns it.
constexpr float kUnset = kCalibrationUnset;

// Adds points with a pI value at (x, 0).
Calibration PiCalibration(int mode, const std::vector<std::pair<float, float>>& points)
{
    Calibration c;
    // A mode below 256 fills just the lowest byte of the packed modes, so it applies to axis 0 and
    // leaves the other two axes at mode 0.
    c.SetModes(mode);
    for (const auto& [x, pI] : points)
        c.SetPoint(x, 0.0f, kUnset, pI, kUnset, kUnset);
    return c;
}

TEST(Calibration, LinearFitGivesTheLineThroughTwoPoints)
{
    // Slope (8 - 4) / (300 - 100) = 0.02 and offset 2 give 6 at 200, and 10 at 400, which lies
    // beyond the last point.
    Calibration c = PiCalibration(0, {{100, 4}, {300, 8}});
    EXPECT_TRUE(c.HasIsoelectricAxis());
    EXPECT_FLOAT_EQ(c.Evaluate(200, kPi), 6.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(400, kPi), 10.0f);
}

TEST(Calibration, LogarithmicFitTakesLnOfOneTenMillionthForPositionZero)
{
    Calibration c = PiCalibration(1, {{0, 3}, {1, 7}});
    // Line through (ln 1e-7, 3) and (0, 7).
    const double slope = 4.0 / -std::log(1e-7);
    // Slope counts per unit of ln x: ln 1e-7 is about -16.118, so it is about 0.248. Since ln 1 =
    // 0, the offset is the value at position 1.
    EXPECT_NEAR(c.Slope(kPi), slope, 1e-6);
    EXPECT_NEAR(c.Offset(kPi), 7.0, 1e-5);
    EXPECT_NEAR(c.Evaluate(std::exp(1.0f), kPi), 7.0 + slope, 1e-5);
    EXPECT_NEAR(c.Evaluate(0.0f, kPi), 3.0, 1e-5);
}

TEST(Calibration, ClampedSplineTakesItsEndSlopesFromTheFirstAndLastPairs)
{
    Calibration c = PiCalibration(2, {{0, 0}, {1, 1}, {2, 4}});
    // The step is a compromise: the curvature falsifies the quotient by about 1e-3, while a much
    // smaller step would let float rounding near 4 take over.
    const float h = 1e-3f;
    EXPECT_NEAR((c.Evaluate(h, kPi) - c.Evaluate(0, kPi)) / h, 1.0, 1e-2);
    EXPECT_NEAR((c.Evaluate(2, kPi) - c.Evaluate(2 - h, kPi)) / h, 3.0, 1e-2);
    for (const float x : {0.0f, 1.0f, 2.0f})
        EXPECT_NEAR(c.Evaluate(x, kPi), x * x, 1e-5) << x;
}

TEST(Calibration, NaturalSplineOfTwoPointsIsTheirStraightLine)
{
    // No curvature at both ends of a single piece leaves a line of slope 0.2, which also holds
    // outside the nodes: 9 at 30 and 3 at 0.
    Calibration c = PiCalibration(3, {{10, 5}, {20, 7}});
    EXPECT_NEAR(c.Evaluate(15, kPi), 6.0, 1e-5);
    EXPECT_NEAR(c.Evaluate(30, kPi), 9.0, 1e-5);
    EXPECT_NEAR(c.Evaluate(0, kPi), 3.0, 1e-5);
}

TEST(Calibration, OnePointLeavesTheAxisUnfitted)
{
    Calibration c = PiCalibration(0, {{100, 4}});
    EXPECT_FALSE(c.HasIsoelectricAxis());
    EXPECT_EQ(c.CountAxisPoints(kPi), 1);
    // Slope and offset stay at 1 and 1, which is no line through (100, 4); HasIsoelectricAxis
    // tells the difference.
    EXPECT_FLOAT_EQ(c.Slope(kPi), 1.0f);
    EXPECT_FLOAT_EQ(c.Offset(kPi), 1.0f);
}

TEST(Calibration, PackedModesRoundTrip)
{
    Calibration c;
    // One byte for each axis, axis 0 lowest: 1 + 512 + 196608 = 197121.
    const int packed = 1 + 2 * 256 + 3 * 65536;
    c.SetModes(packed);
    EXPECT_EQ(c.GetMode(0), 1);
    EXPECT_EQ(c.GetMode(1), 2);
    EXPECT_EQ(c.GetMode(2), 3);
    EXPECT_EQ(c.GetModes(), packed);
}

TEST(Calibration, SetPointWithoutAnyValueAddsNothing)
{
    Calibration c;
    EXPECT_EQ(c.SetPoint(5, 5, 100, kUnset, kUnset, kUnset), -1);
    EXPECT_EQ(c.PointCount(), 0);
    c.SetPoint(5, 5, 100, 4.5f, kUnset, kUnset);
    // The same call that returned -1 now finds the point at this position and returns its index,
    // still without adding one.
    EXPECT_EQ(c.SetPoint(5, 5, 100, kUnset, kUnset, kUnset), 0);
    EXPECT_EQ(c.PointCount(), 1);
}

TEST(Calibration, SetPointAtAnExistingPositionSetsOnlyTheGivenValues)
{
    Calibration c;
    EXPECT_EQ(c.SetPoint(5, 6, 100, 4.5f, kUnset, kUnset), 0);
    // The unset pI leaves the stored 4.5 alone instead of erasing it, and the intensity of 999 is
    // not taken over.
    EXPECT_EQ(c.SetPoint(5, 6, 999, kUnset, 30000.0f, kUnset), 0);
    ASSERT_EQ(c.PointCount(), 1);
    const CalibrationPoint& p = c.Points()[0];
    EXPECT_FLOAT_EQ(p.pI, 4.5f);
    EXPECT_FLOAT_EQ(p.mw, 30000.0f);
    EXPECT_FLOAT_EQ(p.intensity, 100.0f);  // not a value of the point's axes
}

TEST(Calibration, SwappedAxesFitPiAlongYAndMwAlongX)
{
    bool rotated = true;
    Calibration c;
    // The calibration keeps the address and reads the flag anew, as the change further down shows,
    // so the flag is declared first and outlives it.
    c.SetRotatedReference(&rotated);
    c.SetPoint(0, 100, kUnset, 4, 10, kUnset);
    c.SetPoint(50, 300, kUnset, 8, 20, kUnset);
    EXPECT_FLOAT_EQ(c.Evaluate(200, kPi), 6.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(25, kMw), 15.0f);
    // While the axes are swapped FindPoint takes its arguments swapped too: (300, 50) finds the
    // point set at x 50, y 300.
    EXPECT_EQ(c.FindPoint(300, 50), 1);
    EXPECT_EQ(c.FindPoint(50, 300), -1);
    rotated = false;
    EXPECT_EQ(c.FindPoint(50, 300), 1);
}

TEST(Calibration, ThirdAxisIsFittedAgainstIntensity)
{
    Calibration c;
    // Intensity 1000 to 3000 maps to 2 to 6, so 2000 gives 4. Fitted along the positions 1 and 2
    // the result would be 7998.
    c.SetPoint(1, 1, 1000, kUnset, kUnset, 2);
    c.SetPoint(2, 2, 3000, kUnset, kUnset, 6);
    EXPECT_TRUE(c.HasThirdAxis());
    EXPECT_FLOAT_EQ(c.Evaluate(2000, kAmount), 4.0f);
}

TEST(Calibration, PointsSharingOnePositionGiveFiniteValuesInEveryMode)
{
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        Calibration c;
        c.SetModes(mode);
        // The differing y keeps three separate points, yet the pI axis sees the single position
        // 50, where a slope would need a division by zero.
        c.SetPoint(50, 1, kUnset, 4, kUnset, kUnset);
        c.SetPoint(50, 2, kUnset, 6, kUnset, kUnset);
        c.SetPoint(50, 3, kUnset, 8, kUnset, kUnset);
        for (const float x : {0.0f, 50.0f, 100.0f}) {
            const float v = c.Evaluate(x, kPi);
            EXPECT_TRUE(std::isfinite(v)) << x;
            EXPECT_GT(v, kUnset) << x;
        }
    }
}

TEST(Calibration, SplineOfOneDistinctPositionIsThatNodesValue)
{
    Calibration c;
    c.SetModes(2);
    c.SetPoint(50, 1, kUnset, 4, kUnset, kUnset);
    c.SetPoint(50, 2, kUnset, 7, kUnset, kUnset);
    EXPECT_FLOAT_EQ(c.Evaluate(10, kPi), 7.0f);  // the later of equal positions stays
}

TEST(Calibration, RemovePointWithABadIndexDoesNothing)
{
    Calibration c = PiCalibration(0, {{100, 4}, {300, 8}});
    // With two points, 2 is the first index past the end.
    for (const int index : {-1, 2, 1000}) {
        c.RemovePoint(index);
        EXPECT_EQ(c.PointCount(), 2) << index;
    }
    Calibration empty;
    empty.RemovePoint(0);
    EXPECT_EQ(empty.PointCount(), 0);
    c.RemovePoint(0);
    EXPECT_EQ(c.PointCount(), 1);
}

TEST(Calibration, UnknownModeEvaluatesToNoValue)
{
    Calibration c = PiCalibration(7, {{100, 4}, {300, 8}});
    EXPECT_EQ(c.Evaluate(200, kPi), kUnset);
    EXPECT_EQ(c.Evaluate(200, 9), kUnset);
}

TEST(Calibration, AssignCopiesPointsAndModesAndRefits)
{
    Calibration a = PiCalibration(0, {{100, 4}, {300, 8}});
    Calibration b;
    EXPECT_FALSE(b.IsEqual(a));
    b.Assign(a);
    EXPECT_TRUE(b.IsEqual(a));
    EXPECT_FLOAT_EQ(b.Evaluate(200, kPi), 6.0f);
    b.SetModes(1);
    EXPECT_FALSE(b.IsEqual(a));
}

TEST(Calibration, SetPointsTakesAsManyRecordsAsTheBulkCountSays)
{
    const std::vector<CalibrationPoint> records = {
        {100, 0, kUnset, 4, kUnset, kUnset}, {300, 0, kUnset, 8, kUnset, kUnset}, {500, 0, kUnset, 9, kUnset, kUnset}};
    Calibration c;
    c.SetBulkPointCount(2);
    c.SetPoints(records);
    EXPECT_EQ(c.PointCount(), 2);
    // Shows that the third record stayed out: a least-squares line through all three would give
    // 5.75 here.
    EXPECT_FLOAT_EQ(c.Evaluate(200, kPi), 6.0f);
    c.SetBulkPointCount(10);
    c.SetPoints(records);
    EXPECT_EQ(c.PointCount(), 3);
}

TEST(Calibration, AxisRangeOfALineCoversItsValuesAndTheLastFittedRange)
{
    Calibration c = PiCalibration(0, {{100, 4}, {300, 8}});
    // The line gives 5 at 150 and 7 at 250, but the range of the points, 4 to 8, is included.
    // Positions 0 and 400 reach past it, to 2 and 10.
    EXPECT_FLOAT_EQ(c.GetAxisRange(150, 250, kPi, true), 4.0f);
    EXPECT_FLOAT_EQ(c.GetAxisRange(150, 250, kPi, false), 8.0f);
    EXPECT_FLOAT_EQ(c.GetAxisRange(0, 400, kPi, true), 2.0f);
    EXPECT_FLOAT_EQ(c.GetAxisRange(0, 400, kPi, false), 10.0f);
}

TEST(Calibration, AxisRangeOfASplineReachesBelowZeroAndWellAboveTheNodes)
{
    Calibration c = PiCalibration(3, {{100, 4}, {300, 8}});
    EXPECT_FLOAT_EQ(c.GetAxisRange(0, 0, kPi, true), -0.32f);
    EXPECT_FLOAT_EQ(c.GetAxisRange(0, 0, kPi, false), 12.8f);
}

TEST(Calibration, AxisRangeOfALogarithmicFitWidensTheValueRange)
{
    Calibration c = PiCalibration(1, {{100, 4}, {300, 8}});
    EXPECT_FLOAT_EQ(c.GetAxisRange(0, 0, kPi, true), 4.0f - 2.4f);
    EXPECT_FLOAT_EQ(c.GetAxisRange(0, 0, kPi, false), 8.0f + 2.4f);
}

// Dense Gaussian elimination with partial pivoting, as the reference.
std::vector<double> SolveDense(std::vector<std::vector<double>> a, std::vector<double> b)
{
    // Both arguments are copies, because the caller still needs its right-hand side for the solver
    // under test.
    const size_t n = b.size();
    for (size_t col = 0; col < n; ++col) {
        // The largest entry at or below the diagonal becomes the divisor, which keeps the factors
        // at 1 or less. A singular matrix would still divide by zero.
        size_t pivot = col;
        for (size_t r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (size_t r = col + 1; r < n; ++r) {
            const double f = a[r][col] / a[col][col];
            for (size_t k = col; k < n; ++k)
                a[r][k] -= f * a[col][k];
            b[r] -= f * b[col];
        }
    }
    std::vector<double> x(n);
    // Back substitution from the last row up; testing before the decrement keeps the unsigned
    // index from wrapping below 0.
    for (size_t i = n; i-- > 0;) {
        double s = b[i];
        for (size_t k = i + 1; k < n; ++k)
            s -= a[i][k] * x[k];
        x[i] = s / a[i][i];
    }
    return x;
}

TEST(SolveTridiagonal, AgreesWithDenseEliminationOnADiagonallyDominantSystem)
{
    const size_t n = 7;
    std::vector<double> sub(n), diag(n), super(n), rhs(n);
    std::vector<std::vector<double>> dense(n, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < n; ++i) {
        sub[i] = i == 0 ? 0 : 1.0 + 0.1 * static_cast<double>(i);
        super[i] = i + 1 == n ? 0 : 0.5 - 0.05 * static_cast<double>(i);
        // At least 4, against neighbours that add up to at most 1.75 in a row, so elimination
        // without row exchange stays stable.
        diag[i] = 4.0 + static_cast<double>(i % 3);
        rhs[i] = std::sin(static_cast<double>(i));
        dense[i][i] = diag[i];
        if (i > 0)
            dense[i][i - 1] = sub[i];
        if (i + 1 < n)
            dense[i][i + 1] = super[i];
    }
    // Must come before SolveTridiagonal, which overwrites rhs with the solution.
    const std::vector<double> expected = SolveDense(dense, rhs);
    ASSERT_TRUE(SolveTridiagonal(sub, diag, super, rhs));
    for (size_t i = 0; i < n; ++i)
        EXPECT_NEAR(rhs[i], expected[i], 1e-12) << i;
}

TEST(SolveTridiagonal, ZeroPivotOrMismatchedSizesFail)
{
    // The system has the solution (0, 1), but reaching it takes a row exchange, which the solver
    // does not do.
    std::vector<double> sub{0, 1}, diag{0, 1}, super{1, 0}, rhs{1, 1};
    EXPECT_FALSE(SolveTridiagonal(sub, diag, super, rhs));
    std::vector<double> sub2{0, 1}, diag2{1, 1}, super2{1, 0}, rhs2{1};
    EXPECT_FALSE(SolveTridiagonal(sub2, diag2, super2, rhs2));
    std::vector<double> none;
    EXPECT_TRUE(SolveTridiagonal(none, none, none, none));
}

TEST(CubicSpline, ClampedEndsWithTheTrueSlopesReproduceACubic)
{
    const auto f = [](double x) { return x * x * x - 2 * x * x + x + 1; };
    const auto df = [](double x) { return 3 * x * x - 4 * x + 1; };
    const std::vector<double> xs{-2, -0.5, 0, 1.5, 3};
    std::vector<double> ys;
    for (const double x : xs)
        ys.push_back(f(x));
    CubicSpline spline;
    // With exact end slopes, here 21 and 16, the clamped spline of a cubic is that cubic, also
    // beyond the end nodes at -3 and 4.
    ASSERT_TRUE(spline.SetNodes(xs, ys, df(-2), df(3)));
    spline.SetEnds(CubicSpline::Ends::Clamped);
    for (const double x : {-3.0, -1.7, -0.2, 0.7, 2.2, 4.0}) {
        double v = 0;
        ASSERT_TRUE(spline.Evaluate(x, v));
        EXPECT_NEAR(v, f(x), 1e-9) << x;
    }
}

TEST(CubicSpline, NaturalEndsHaveNoCurvatureAtTheEndNodes)
{
    CubicSpline spline;
    ASSERT_TRUE(spline.SetNodes({3, 0, 1, 2}, {9, 0, 1, 4}, 0, 0));  // unsorted on purpose
    spline.SetEnds(CubicSpline::Ends::Natural);
    const double h = 1e-3;
    double a = 0, b = 0, c = 0;
    ASSERT_TRUE(spline.Evaluate(0, a));
    ASSERT_TRUE(spline.Evaluate(h, b));
    ASSERT_TRUE(spline.Evaluate(2 * h, c));
    // The expected value at h is about 0.0024, as d is 0.4 for these nodes; a curve following x *
    // x would give 2.
    EXPECT_NEAR((a - 2 * b + c) / (h * h), 0.0, 1e-2);  // f''(h) = 6 d h
    double v = 0;
    ASSERT_TRUE(spline.Evaluate(2, v));
    EXPECT_NEAR(v, 4.0, 1e-12);
}

TEST(CubicSpline, FewerThanTwoNodesAreRefusedAndEvaluateToZero)
{
    CubicSpline spline;
    EXPECT_FALSE(spline.SetNodes({1}, {5}, 0, 0));
    // Starts at -1 so that a written 0 can be told from an untouched variable.
    double v = -1;
    EXPECT_TRUE(spline.Evaluate(3, v));
    EXPECT_EQ(v, 0.0);
    EXPECT_FALSE(spline.SetNodes({NAN, 1}, {5, 6}, 0, 0));
}

}  // namespace
