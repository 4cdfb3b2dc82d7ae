/*
 * Places intensity pairs on a log-log plot and reads them back. ComputeScatterRange fixes the
 * decades both axes share, and the other plot functions take that range, so one range and
 * rectangle must serve points, lines and regions alike. Class boundaries and regions are worked
 * out in axis fractions, where a constant ratio X / Y is a straight line u - v = constant, and
 * turned into pixels last.
 */
#include "compare/ScatterMapping.h"

#include "core/multimatch/GelComparison.h"

#include <cmath>
#include <cstdio>

double ScatterRange::Fraction(double value) const
{
    if (upperDecade == lowerDecade)
        return 0.5;
    // With decades 0 to 3 and largest 500, the value 50 gives log10(100) = 2 and so the fraction
    // 2/3. The result is not clamped: values off the axis fall outside 0..1.
    const double t = std::log10(value / largest * 1000.0);
    return (t - lowerDecade) / (upperDecade - lowerDecade);
}

double ScatterRange::ValueAtFraction(double fraction) const
{
    const double value = std::pow(10.0, lowerDecade + fraction * (upperDecade - lowerDecade)) * largest * 0.001;
    // The lower decade is rounded down, so the axis can start below a tenth of the smallest
    // intensity. With smallest 20 and largest 500 it starts at 0.5, and what reads below 2 becomes
    // 0.
    return value < 0.1 * smallest ? 0.0 : value;
}

ScatterRange ComputeScatterRange(std::span<const std::pair<float, float>> points)
{
    ScatterRange range;
    if (points.empty())
        return range;
    bool any = false;
    float smallest = 0.0f;
    float largest = 0.0f;
    for (const auto& [x, y] : points) {
        for (const float v : {x, y}) {
            // The negated test skips NaN as well as zero and negative values.
            if (!(v > 0.0f))
                continue;
            if (!any || v < smallest)
                smallest = v;
            if (!any || v > largest)
                largest = v;
            any = true;
        }
    }
    if (!any) {
        // Nothing positive: an axis of one decade around 1.
        smallest = 1.0f;
        // As a float, 0.1 is slightly above the double 0.1 used below, so the logarithm falls just
        // under 3 and the decades become 2 and 3, not equal.
        largest = 0.1f * smallest;
    }
    range.smallest = smallest;
    range.largest = largest;
    // Smallest 20 and largest 500 give log10(4) = 0.6, rounded down to decade 0.
    range.lowerDecade = static_cast<float>(std::floor(std::log10(smallest * 0.1 / largest * 1000.0)));
    range.upperDecade = static_cast<float>(std::ceil(std::log10(largest / largest * 1000.0)));
    return range;
}

int ScatterColumn(const ScatterRange& range, const ScatterRect& rect, double x)
{
    if (!(x > 0.0))
        return rect.x;
    return rect.x + static_cast<int>(range.Fraction(x) * rect.width + 0.5);
}

int ScatterRow(const ScatterRange& range, const ScatterRect& rect, double y)
{
    // Pixel rows grow downwards, so the fraction is subtracted: at height 100 and y 0, fraction
    // 0.25 lands on row 99 - 25 = 74.
    const int bottom = rect.y + rect.height - 1;
    if (!(y > 0.0))
        return bottom;
    return bottom - static_cast<int>(range.Fraction(y) * rect.height + 0.5);
}

int ClassOfRatio(float x, float y, std::span<const double> boundaries)
{
    const auto last = static_cast<int>(boundaries.size());
    // Tested before Y, so a pair of two zeros falls into class 0.
    if (x == 0.0f)
        return 0;
    if (y == 0.0f)
        return last;
    const float ratio = x / y;
    for (int i = 0; i < last; ++i) {
        // A ratio equal to a boundary belongs to the class above it. Without the cast, 7 / 10 as a
        // float would lie just under the double 0.7 and drop a class.
        if (ratio < static_cast<float>(boundaries[static_cast<std::size_t>(i)]))
            return i;
    }
    return last;
}

namespace {

// Points of the unit square of axis fractions (u along X, v along Y).
struct Fractions {
    double u;
    double v;
};

// The offset u - v of the line of a ratio, in axis fractions.
double RatioOffset(const ScatterRange& range, double ratio)
{
    // The largest intensity cancels out of the difference of the two logarithms. Ratio 10 over
    // three decades gives 1/3. Callers rule out equal decades and ratios not above 0 first.
    return std::log10(ratio) / (range.upperDecade - range.lowerDecade);
}

// Keeps the part of the polygon where sign x (u - v - offset) >= 0.
std::vector<Fractions> ClipByOffset(const std::vector<Fractions>& polygon, double offset, double sign)
{
    std::vector<Fractions> clipped;
    const std::size_t n = polygon.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Fractions& a = polygon[i];
        const Fractions& b = polygon[(i + 1) % n];
        const double da = sign * (a.u - a.v - offset);
        const double db = sign * (b.u - b.v - offset);
        if (da >= 0)
            clipped.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            // The ends lie on different sides, so the divisor is not 0. For the edge (0,0) to
            // (1,0) with offset 1/3 and sign 1, da = -1/3 and db = 2/3 give t = 1/3.
            const double t = da / (da - db);
            clipped.push_back({a.u + t * (b.u - a.u), a.v + t * (b.v - a.v)});
        }
    }
    return clipped;
}

ScatterPixel ToPixel(const ScatterRect& rect, const Fractions& f)
{
    return {rect.x + static_cast<int>(f.u * rect.width + 0.5),
            rect.y + rect.height - 1 - static_cast<int>(f.v * rect.height + 0.5)};
}

}  // namespace

bool ScatterBoundaryLine(const ScatterRange& range, const ScatterRect& rect, double ratio, ScatterPixel& from,
                         ScatterPixel& to)
{
    if (range.upperDecade == range.lowerDecade || !(ratio > 0.0))
        return false;
    const double d = RatioOffset(range, ratio);
    if (d <= -1.0 || d >= 1.0)
        return false;
    // u - v = d: from the bottom or left edge to the top or right edge.
    const Fractions start = d >= 0 ? Fractions{d, 0.0} : Fractions{0.0, -d};
    // Over three decades, ratio 10 runs from (1/3, 0) to (1, 2/3) and ratio 0.1 from (0, 1/3) to
    // (2/3, 1).
    const Fractions end = d >= 0 ? Fractions{1.0, 1.0 - d} : Fractions{1.0 + d, 1.0};
    from = ToPixel(rect, start);
    to = ToPixel(rect, end);
    return true;
}

std::vector<ScatterPixel> ScatterClassRegion(const ScatterRange& range, const ScatterRect& rect,
                                             std::span<const double> boundaries, int cls)
{
    std::vector<ScatterPixel> pixels;
    if (range.upperDecade == range.lowerDecade)
        return pixels;
    // Starts from the whole unit square and cuts it at most twice. A boundary not above 0 has no
    // logarithm and cuts nothing. Over three decades, class 1 of the boundaries 0.1 and 10 keeps a
    // hexagon around the diagonal.
    std::vector<Fractions> polygon = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const auto count = static_cast<int>(boundaries.size());
    // Class c holds ratios from boundary c - 1 (u - v at or above its
    // offset) up to boundary c (below its offset).
    if (cls > 0 && cls - 1 < count && boundaries[static_cast<std::size_t>(cls - 1)] > 0.0)
        polygon = ClipByOffset(polygon, RatioOffset(range, boundaries[static_cast<std::size_t>(cls - 1)]), 1.0);
    if (cls < count && boundaries[static_cast<std::size_t>(cls)] > 0.0)
        polygon = ClipByOffset(polygon, RatioOffset(range, boundaries[static_cast<std::size_t>(cls)]), -1.0);
    if (polygon.size() < 3)
        return pixels;
    for (const Fractions& f : polygon)
        pixels.push_back(ToPixel(rect, f));
    return pixels;
}

ScatterAxisTexts ScatterAxes(const GelComparison& comparison, PairMatch* axisLabels)
{
    ScatterAxisTexts axes;
    // The comparison gives the X text first: the side its intensities give
    // second.
    comparison.GetIntensityAxisLabels(axisLabels, axes.x, axes.y);
    return axes;
}

ScatterValues ScatterPointValues(const GelComparison& comparison, const ComparedSuperSpot& superSpot)
{
    ScatterValues values;
    // The comparison gives its first side (Y) first.
    comparison.GetComparedIntensities(superSpot, values.y, values.x);
    return values;
}

std::string ScatterHoverText(const ScatterAxisTexts& axes, double x, double y, double smallest)
{
    // The same limit as in ValueAtFraction, so a Y it returned as 0 shows no factor and, with
    // smallest above 0, is not divided by.
    const bool noFactor = y < 0.1 * smallest;
    char factor[32] = "N.A.";
    if (!noFactor)
        std::snprintf(factor, sizeof factor, "%.3g", x / y);
    char text[1024];
    std::snprintf(text, sizeof text, "%s: %.3g, %s: %.3g, Regulation factor: %s", axes.x.c_str(), x,
                  axes.y.c_str(), noFactor ? 0.0 : y, factor);
    return text;
}
