/*
 * Converts between factors and colour bar positions, checks typed limits and boundaries against
 * their neighbours, and formats factors as text. Both directions clamp at the ends of the scale,
 * so their logarithms and exponentials only handle inner values.
 */
#include "compare/RegulationFactorScale.h"

#include <cmath>
#include <cstdio>

int RegulationFactorScale::PositionOf(double x) const
{
    if (x <= lower)
        return 0;
    if (x >= upper)
        return width;
    // Factor 1 on the default scale lies halfway in logarithms: 0.5 * 376 + 0.5, cut to 188.
    return static_cast<int>(std::log(x / lower) * width / std::log(upper / lower) + 0.5);
}

double RegulationFactorScale::ValueAt(int position) const
{
    if (position <= 0)
        return lower;
    if (position >= width)
        return upper;
    // A bar of one position has no steps; its only inner value is none.
    if (width < 2)
        return lower;
    const double step = std::log(upper / lower) / (width - 1);
    // The division makes the curve run from `lower` at position 0 to `upper` at `width`; default
    // position 188 gives about 0.982, rounded to 1.0.
    const double value =
        lower + (std::exp(step * position) - 1.0) * (upper - lower) / (std::exp(step * width) - 1.0);
    return RoundFactorToTenth(value);
}

double RoundFactorToTenth(double factor)
{
    if (!(factor > 0.0))
        return factor;
    if (factor >= 1.0)
        return std::floor(10.0 * factor + 0.5) * 0.1;
    // 10 / factor exceeds 10 here, so the divisor is at least 1 and the result never passes 1.
    return 1.0 / (std::floor(10.0 / factor + 0.5) * 0.1);
}

int RegulationBarWidth(int frameWidth) { return 2 * frameWidth / 3 - 24; }

bool AcceptsLowerLimit(double value, std::span<const double> boundaries, double upper)
{
    const double limit = boundaries.empty() ? upper : boundaries.front();
    // NaN fails the comparisons and is refused.
    return value > 0.0 && value < limit;
}

bool AcceptsUpperLimit(double value, std::span<const double> boundaries, double lower)
{
    const double limit = boundaries.empty() ? lower : boundaries.back();
    return value > limit;
}

FactorInterval BoundaryInterval(int index, std::span<const double> boundaries, double lower, double upper)
{
    const auto count = static_cast<int>(boundaries.size());
    FactorInterval interval;
    // With boundaries 0.5, 1 and 2, index 1 may move between 0.5 and 2, index 0 between `lower`
    // and 1.
    interval.low = index <= 0 ? lower : boundaries[static_cast<std::size_t>(index - 1)];
    interval.high = index + 1 < count ? boundaries[static_cast<std::size_t>(index + 1)] : upper;
    return interval;
}

std::string FormatFactorField(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3lf", value);
    return text;
}

std::string FormatFactorClass(int k, std::span<const double> boundaries)
{
    const auto count = static_cast<int>(boundaries.size());
    // Boundaries 0.5 and 2 give "0 - 0.500", "0.500 - 2.000" and "2.000 - INF".
    const std::string low = k <= 0 ? "0" : FormatFactorField(boundaries[static_cast<std::size_t>(k - 1)]);
    const std::string high = k >= count ? "INF" : FormatFactorField(boundaries[static_cast<std::size_t>(k)]);
    return low + " - " + high;
}
