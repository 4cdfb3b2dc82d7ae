/*
 * Turns a chart's client size and its values into slice outlines, text positions and font sizes,
 * without needing a device context. The constructor fixes the radius at a third of the height.
 * Slices then goes round the pie once, carrying the running angle and the start point of the next
 * slice from value to value.
 */
#include "compare/PieGeometry.h"

#include <algorithm>

#include <cmath>
#include <numeric>

PieGeometry::PieGeometry(int width, int height)
    : width(width), height(height), radius(height / 3.0),
      boxX(static_cast<int>(width / 2.0 - radius - 2 * kShadowOffset)),
      boxY(static_cast<int>(height / 2.0 - radius - 2 * kShadowOffset)),
      boxSide(static_cast<int>(2 * radius + 4 * kShadowOffset))
{
}

int PieGeometry::PercentFontPoints() const
{
    // At a height of 300 the radius is 100, and 14.5 is cut to 14 points.
    return std::clamp(static_cast<int>(radius * 0.14 + 0.5), 1, kMaxPercentPoints);
}

int PieGeometry::LabelFontPoints() const
{
    return std::clamp(static_cast<int>(radius * 0.11 + 0.5), 1, kMaxLabelPoints);
}

std::vector<PieSlice> PieGeometry::Slices(const std::vector<double>& values, int offset) const
{
    const double total = std::accumulate(values.begin(), values.end(), 0.0);
    // A zero total gives k = 0 instead of a division by zero. Values 1 and 3 give k = 1.5708, so
    // the first slice runs from -0.785 to 0.785 and shows 25%.
    const double k = total != 0.0 ? 6.2831853 / total : 0.0;
    const double cx = width / 2.0 + offset;
    const double cy = height / 2.0 + offset;
    const auto rim = [&](double t) { return PiePoint{std::cos(t) * radius + cx, std::sin(t) * radius + cy}; };

    std::vector<PieSlice> slices;
    double a = kStartAngle;
    PiePoint previous = rim(a + kGap);
    for (const double value : values) {
        PieSlice slice;
        slice.angle = k * value;
        a += slice.angle;
        slice.start = previous;
        slice.end = rim(a - kGap);
        slice.apex = {(1 - 2 * kGap) * cx + kGap * (slice.start.x + slice.end.x),
                      (1 - 2 * kGap) * cy + kGap * (slice.start.y + slice.end.y)};
        slice.middle = rim(a - slice.angle / 2);
        slice.drawn = slice.angle > kLabelAngle * 0.25;
        if (slice.angle > kLabelAngle) {
            // Each share is rounded on its own, so three equal values show 33% each and add up to
            // 99%.
            slice.percentText = std::to_string(static_cast<int>(value / total * 100 + 0.5)) + "%";
            const double dx = slice.middle.x - slice.apex.x;
            const double dy = slice.middle.y - slice.apex.y;
            const double length = std::hypot(dx, dy);
            const double reach = length > 0 ? 2 * radius / 3 / length : 0.0;
            slice.percentAt = {slice.apex.x + dx * reach, slice.apex.y + dy * reach};
        }
        // This also runs after a slice too narrow to draw, so the next one still starts at its own
        // angle.
        previous = rim(a + kGap);
        slices.push_back(slice);
    }
    return slices;
}
