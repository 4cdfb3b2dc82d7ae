#pragma once

#include <cstdint>
#include <memory>

// IntensityCalibration: turns a 16-bit grey value into an intensity
// proportional to protein amount, and back, by one of three laws:
//   exponential  a * e^(b * g) for g >= 1 and 0 for g = 0  (a != 0 and b != 0)
//   quadratic    c * g^2                                     (else c != 0)
//   identity     g                                           (otherwise)
// The coefficients come from a gel's attributes (and so from files and
// database rows): a coefficient that is not finite counts as 0. The
// exponential and quadratic laws keep a 65536-entry table (512 KiB), built on
// the first conversion and dropped by FreeTable; the identity never builds
// one. A null calibration pointer means the identity as well.
class IntensityCalibration {
public:
    enum class Law { Identity, Exponential, Quadratic };

    IntensityCalibration() = default;
    IntensityCalibration(double a, double b, double c);
    // Copies the coefficients; the copy builds its own table when needed.
    IntensityCalibration(const IntensityCalibration& other);
    IntensityCalibration& operator=(const IntensityCalibration& other);
    IntensityCalibration(IntensityCalibration&&) noexcept = default;
    IntensityCalibration& operator=(IntensityCalibration&&) noexcept = default;
    ~IntensityCalibration() = default;

    double A() const { return a_; }
    double B() const { return b_; }
    double C() const { return c_; }
    Law GetLaw() const;
    bool IsIdentity() const { return GetLaw() == Law::Identity; }

    // Intensity of a grey value; builds the table on first use.
    double ToIntensity(uint16_t gray) const;
    // Grey value of an intensity, rounded half up and clamped to 0..65535; an
    // intensity at or below 0 (or NaN, or one the law cannot reach) gives 0.
    uint16_t ToGray(double intensity) const;

    // The 65536 intensities of the grey values, built when missing; null for
    // the identity.
    const double* Table() const;
    bool HasTable() const { return table_ != nullptr; }
    // Frees the table; the next conversion builds it again.
    void FreeTable() { table_.reset(); }

private:
    double a_ = 0.0;
    double b_ = 0.0;
    double c_ = 0.0;
    mutable std::unique_ptr<double[]> table_;
};

// The intensity of a grey value under an optional calibration (null: the
// identity).
inline double ToIntensity(const IntensityCalibration* calibration, uint16_t gray)
{
    return calibration ? calibration->ToIntensity(gray) : static_cast<double>(gray);
}
