/*
 * Converts between values, integer positions and pixels; values and pixels meet only through
 * positions.
 */
#include "compare/RangeSliderScale.h"

#include <algorithm>
#include <cmath>

int RangeSliderScale::PositionOf(double value) const
{
    if (upper == lower)
        return 0;
    double f = (value - lower) / (upper - lower);
    // The max keeps the logarithm's argument at 1 or more for values below the lower bound. A
    // tenth of the range with 100 steps gives 0.668, hence position 67.
    if (logarithmic)
        f = std::log(999.0 * std::max(f, 0.0) + 1.0) / std::log(1000.0);
    return static_cast<int>(f * steps + 0.5);
}

double RangeSliderScale::ValueAt(int position) const
{
    if (steps <= 0)
        return lower;
    double f = static_cast<double>(position) / steps;
    if (logarithmic)
        f = (std::pow(1000.0, f) - 1.0) / 999.0;
    return lower + f * (upper - lower);
}

bool RangeSliderScale::PositionAtPixel(int x, int width, int& position) const
{
    if (width <= 8 || upper == lower)
        return false;
    const int first = PositionOf(lower);
    const int last = PositionOf(upper);
    // Multiplying first keeps the integer division exact enough: width 108, 100 steps and x = 52
    // give 100 * 50 / 100 = 50. The result is not clamped.
    position = first + (last - first) * (x - 2) / (width - 8);
    return true;
}

int RangeSliderScale::PixelOf(int position, int width) const
{
    const int first = PositionOf(lower);
    const int last = PositionOf(upper);
    if (first == last)
        return 0;
    return (position - first) * (width - 8) / (last - first);
}
