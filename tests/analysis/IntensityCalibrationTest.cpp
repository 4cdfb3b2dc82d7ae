/*
 * Checks the conversion between 16-bit grey values and intensities under the exponential law a *
 * exp(b * g), the quadratic law c * g * g and the identity. The three constructor arguments decide
 * the law, ToIntensity goes forward and builds a table on demand, and ToGray goes back with
 * rounding and clamping. The table tests depend on call order, because HasTable changes once an
 * intensity has been asked for or the table has been freed.
 */
#include "analysis/IntensityCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(IntensityCalibration, ExponentialLawStartsAtZeroForGreyValueZero)
{
    // The third coefficient is set too, yet a complete exponential pair takes precedence. Grey 0
    // must give exactly 0, not 2.0 * exp(0) = 2.
    const IntensityCalibration c(2.0, 0.001, 5.0);
    EXPECT_EQ(c.GetLaw(), IntensityCalibration::Law::Exponential);
    EXPECT_EQ(c.ToIntensity(0), 0.0);
    EXPECT_DOUBLE_EQ(c.ToIntensity(1), 2.0 * std::exp(0.001));
    EXPECT_DOUBLE_EQ(c.ToIntensity(1000), 2.0 * std::exp(1.0));
}

TEST(IntensityCalibration, QuadraticLawAppliesWhenTheExponentialIsIncomplete)
{
    const IntensityCalibration noExponent(2.0, 0.0, 0.5), noFactor(0.0, 0.3, 0.5);
    for (const IntensityCalibration* c : {&noExponent, &noFactor}) {
        EXPECT_EQ(c->GetLaw(), IntensityCalibration::Law::Quadratic);
        EXPECT_EQ(c->ToIntensity(0), 0.0);
        EXPECT_EQ(c->ToIntensity(10), 50.0);
        EXPECT_EQ(c->ToIntensity(65535), 0.5 * 65535.0 * 65535.0);
    }
}

TEST(IntensityCalibration, IdentityNeverBuildsATable)
{
    const IntensityCalibration c(0, 0, 0);
    EXPECT_TRUE(c.IsIdentity());
    EXPECT_EQ(c.ToIntensity(0), 0.0);
    EXPECT_EQ(c.ToIntensity(4321), 4321.0);
    EXPECT_EQ(c.ToGray(4321.0), 4321);
    EXPECT_FALSE(c.HasTable());
    EXPECT_EQ(c.Table(), nullptr);
    // The free function treats a null table as the identity, so the null that Table() returns here
    // can be passed straight to it.
    EXPECT_EQ(ToIntensity(nullptr, 77), 77.0);
}

TEST(IntensityCalibration, ToGrayInvertsEachLawRoundingHalfUp)
{
    struct Row {
        const char* name;
        IntensityCalibration calibration;
    };
    const Row rows[] = {
        {"exponential", IntensityCalibration(3.0, 2e-4, 0)},
        {"quadratic", IntensityCalibration(0, 0, 0.02)},
        {"identity", IntensityCalibration()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int g : {1, 2, 100, 30000, 65535})
            EXPECT_EQ(row.calibration.ToGray(row.calibration.ToIntensity(static_cast<uint16_t>(g))), g) << g;
    }
    EXPECT_EQ(IntensityCalibration().ToGray(10.49), 10);
    EXPECT_EQ(IntensityCalibration().ToGray(10.5), 11);
}

TEST(IntensityCalibration, ToGrayClampsIntensitiesOutsideTheRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        IntensityCalibration calibration;
        double intensity;
        uint16_t gray;
    };
    // Without the clamp the inverse would leave the 16-bit range: intensity 1.0 under the factor 3
    // gives ln(1/3) / 2e-4, about -5493. For the factor -3 the quotient 50 / -3 is negative and
    // has no logarithm, so the answer is 0.
    const Row rows[] = {
        {"exponential of zero", IntensityCalibration(3, 2e-4, 0), 0.0, 0},
        {"exponential of a negative value", IntensityCalibration(3, 2e-4, 0), -5.0, 0},
        {"exponential below a", IntensityCalibration(3, 2e-4, 0), 1.0, 0},
        {"exponential beyond the range", IntensityCalibration(3, 2e-4, 0), 1e300, 65535},
        {"quadratic of a negative value", IntensityCalibration(0, 0, 0.02), -1.0, 0},
        {"quadratic beyond the range", IntensityCalibration(0, 0, 0.02), 1e30, 65535},
        {"identity of a negative value", IntensityCalibration(), -3.0, 0},
        {"identity beyond the range", IntensityCalibration(), 70000.0, 65535},
        {"NaN", IntensityCalibration(3, 2e-4, 0), nan, 0},
        {"infinity", IntensityCalibration(0, 0, 0.02), inf, 65535},
        {"a negative factor cannot reach a positive intensity", IntensityCalibration(-3, 2e-4, 0), 50.0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.calibration.ToGray(row.intensity), row.gray);
    }
}

TEST(IntensityCalibration, FreedTableIsRebuiltTheSame)
{
    IntensityCalibration c(1.5, 1e-4, 0);
    const double before = c.ToIntensity(12345);
    EXPECT_TRUE(c.HasTable());
    c.FreeTable();
    EXPECT_FALSE(c.HasTable());
    // Exact equality is meant: the rebuilt table must hold the same doubles, not merely close
    // ones.
    EXPECT_EQ(c.ToIntensity(12345), before);
    EXPECT_TRUE(c.HasTable());
}

TEST(IntensityCalibration, CopiesBuildTheirOwnTable)
{
    IntensityCalibration c(1.5, 1e-4, 0);
    // Builds the original's table first; otherwise the copy's missing table would prove nothing.
    c.ToIntensity(1);
    const IntensityCalibration copy(c);
    EXPECT_FALSE(copy.HasTable());
    EXPECT_EQ(copy.ToIntensity(500), c.ToIntensity(500));
    // Both tables exist by now, since the line above asked both objects for an intensity. Equal
    // pointers would mean shared storage.
    EXPECT_NE(copy.Table(), c.Table());
}

TEST(IntensityCalibration, NonFiniteCoefficientsCountAsZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN and infinity both become 0, which leaves the exponential incomplete and lets 0.25 select
    // the quadratic law.
    const IntensityCalibration c(nan, std::numeric_limits<double>::infinity(), 0.25);
    EXPECT_EQ(c.A(), 0.0);
    EXPECT_EQ(c.B(), 0.0);
    EXPECT_EQ(c.GetLaw(), IntensityCalibration::Law::Quadratic);
    EXPECT_TRUE(IntensityCalibration(nan, nan, nan).IsIdentity());
}

}  // namespace
