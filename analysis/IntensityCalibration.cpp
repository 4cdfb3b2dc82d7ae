/*
 * Converts grey values to intensities through a table, and back by inverting the law directly
 * without it. The coefficients alone decide the law. The table is built on first demand inside
 * const methods, so even a const call can write to the object.
 */
#include "analysis/IntensityCalibration.h"

#include "core/base/SaturatingCast.h"

#include <cmath>

namespace {

constexpr int kGrayLevels = 65536;

double FiniteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace

IntensityCalibration::IntensityCalibration(double a, double b, double c)
    : a_(FiniteOrZero(a)), b_(FiniteOrZero(b)), c_(FiniteOrZero(c))
{
}

IntensityCalibration::IntensityCalibration(const IntensityCalibration& other)
    : a_(other.a_), b_(other.b_), c_(other.c_)
{
}

IntensityCalibration& IntensityCalibration::operator=(const IntensityCalibration& other)
{
    if (this != &other) {
        a_ = other.a_;
        b_ = other.b_;
        c_ = other.c_;
        // The old table holds intensities of the old coefficients, and Table would keep returning
        // it if it stayed.
        table_.reset();
    }
    return *this;
}

IntensityCalibration::Law IntensityCalibration::GetLaw() const
{
    // Exponential wins over quadratic: a = 2, b = 0, c = 3 is quadratic, but a nonzero b makes it
    // exponential and c is ignored.
    if (a_ != 0.0 && b_ != 0.0)
        return Law::Exponential;
    if (c_ != 0.0)
        return Law::Quadratic;
    return Law::Identity;
}

const double* IntensityCalibration::Table() const
{
    if (table_)
        return table_.get();
    const Law law = GetLaw();
    if (law == Law::Identity)
        return nullptr;
    table_ = std::make_unique<double[]>(kGrayLevels);
    double* t = table_.get();
    if (law == Law::Exponential) {
        // Grey value 0 means "no signal", not a: the law starts at 1.
        t[0] = 0.0;
        for (int g = 1; g < kGrayLevels; ++g)
            t[g] = a_ * std::exp(b_ * g);
    } else {
        for (int g = 0; g < kGrayLevels; ++g)
            t[g] = c_ * static_cast<double>(g) * static_cast<double>(g);
    }
    return t;
}

double IntensityCalibration::ToIntensity(uint16_t gray) const
{
    const double* t = Table();
    return t ? t[gray] : static_cast<double>(gray);
}

uint16_t IntensityCalibration::ToGray(double intensity) const
{
    if (!(intensity > 0.0))
        return 0;
    double gray = intensity;
    switch (GetLaw()) {
    // With a = 2 and b = 0.01, intensity 1 gives ln(0.5) / 0.01, about -69, which the check below
    // turns into 0.
    case Law::Exponential: gray = std::log(intensity / a_) / b_; break;
    case Law::Quadratic: gray = std::sqrt(intensity / c_); break;
    case Law::Identity: break;
    }
    if (!(gray > 0.0))  // NaN from a law that cannot reach the intensity
        return 0;
    return RoundHalfUpTo<uint16_t>(std::fmin(gray, 65535.0));
}
