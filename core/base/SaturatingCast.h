#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Conversions from floating point that are defined for every input: a value
// outside the target range saturates at its end and NaN gives the stated
// fallback. Converting an out-of-range double to an integer or a float is
// undefined behaviour in C++, and parameters and calibrations come from
// settings rows and scan files that may hold anything.

template <class Int>
Int SaturateTo(long double value, Int nanValue = 0)
{
    if (std::isnan(value))
        return nanValue;
    if (value <= static_cast<long double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    if (value >= static_cast<long double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

// floor(value + 0.5), saturated: the rounding of this program's conversions.
template <class Int>
Int RoundHalfUpTo(long double value, Int nanValue = 0)
{
    return SaturateTo<Int>(std::floor(value + 0.5L), nanValue);
}

inline float SaturateToFloat(long double value)
{
    constexpr long double kMax = std::numeric_limits<float>::max();
    if (std::isnan(value))
        return std::numeric_limits<float>::quiet_NaN();
    if (value > kMax)
        return std::numeric_limits<float>::max();
    if (value < -kMax)
        return std::numeric_limits<float>::lowest();
    return static_cast<float>(value);
}
