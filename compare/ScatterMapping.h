#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

class ComparedSuperSpot;
class GelComparison;
class PairMatch;

// The logarithmic axes of the group scatter plot. Both axes span the same
// decades, scaled so that the largest intensity of either side sits at
// 10^3: t(v) = log10(v / largest x 1000), from the lower decade (one decade
// below the smallest intensity) to the upper decade (3).
struct ScatterRange {
    float smallest = 1.0f;  // least positive intensity of either side
    float largest = 1.0f;   // greatest
    float lowerDecade = 0.0f;
    float upperDecade = 0.0f;

    // The fraction of the axis at value v (> 0); 0.5 when both decades are
    // equal.
    double Fraction(double value) const;
    // The value at a fraction of the axis (the inverse of Fraction); 0 when
    // that lies below a tenth of the smallest intensity.
    double ValueAtFraction(double fraction) const;
};

// The range of the (X, Y) intensity pairs: both stay 1 and both decades 0
// without any pair; without any positive value the largest becomes a tenth
// of the smallest.
ScatterRange ComputeScatterRange(std::span<const std::pair<float, float>> points);

// The plot rectangle in window pixels.
struct ScatterRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a point is drawn: a side that is not above 0 lies on its axis
// (x = rect.x, or the bottom row).
int ScatterColumn(const ScatterRange& range, const ScatterRect& rect, double x);
int ScatterRow(const ScatterRange& range, const ScatterRect& rect, double y);

// The regulation class of the ratio X / Y among boundaries.size() + 1
// classes (boundaries increasing): 0 when X is 0, the last when Y is 0,
// otherwise the first class whose boundary lies above the ratio (compared in
// single precision).
int ClassOfRatio(float x, float y, std::span<const double> boundaries);

// A pixel of the plot.
struct ScatterPixel {
    int x = 0;
    int y = 0;
};

// The line of constant ratio X / Y = `ratio` clipped to the plot rectangle;
// false when it misses the plot (or the axes span no decade).
bool ScatterBoundaryLine(const ScatterRange& range, const ScatterRect& rect, double ratio, ScatterPixel& from,
                         ScatterPixel& to);

// The region of class `cls` (between boundary cls - 1 and boundary cls,
// unbounded at the ends) inside the plot rectangle, as a convex polygon in
// pixels; empty when the class has no area in the plot.
std::vector<ScatterPixel> ScatterClassRegion(const ScatterRange& range, const ScatterRect& rect,
                                             std::span<const double> boundaries, int cls);

// The texts that name the plot's axes: X is the comparison's second side
// (its second compared group, or compared gel 1), Y its first, so that a
// protein up in the second side lies towards the X axis's title and its
// factor X / Y reads as up. "X" and "Y" while the comparison names neither
// (no pair match and no results hub).
struct ScatterAxisTexts {
    std::string x = "X";
    std::string y = "Y";
};
ScatterAxisTexts ScatterAxes(const GelComparison& comparison, PairMatch* axisLabels);

// A superspot's values on the axes titled by ScatterAxes: X its intensity
// on the comparison's second side, Y on its first (0 where it has none).
struct ScatterValues {
    float x = 0.0f;
    float y = 0.0f;
};
ScatterValues ScatterPointValues(const GelComparison& comparison, const ComparedSuperSpot& superSpot);

// The hover read-out at the values (x, y): "<X text>: x, <Y text>: y,
// Regulation factor: x / y", the numbers as "%.3g"; when y lies below a
// tenth of the smallest intensity it shows as 0 and the factor as "N.A.".
std::string ScatterHoverText(const ScatterAxisTexts& axes, double x, double y, double smallest);
