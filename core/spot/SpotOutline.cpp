/*
 * Does the geometry of spot outlines: rounding to 16-bit coordinates, box, roundness, building a
 * shape from radii by angle, and point and segment tests. The roundness is a cache in which a
 * value below zero is computed anew, so code that edits the points has to mark it stale, as
 * RemovePoint and FromFourierShape do.
 */
#include "core/spot/SpotOutline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// In double rather than through the long double of SaturatingCast.h: these
// run for every traced point, and x87 rounding is slow.
int16_t SaturateToCoordinate(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
}

}  // namespace

int16_t ToCoordinate(double value)
{
    // Halves go up: 2.5 gives 3 and -2.5 gives -2; 40000 is held at 32767.
    return SaturateToCoordinate(std::floor(value + 0.5));
}

int16_t TruncateToCoordinate(double value)
{
    return SaturateToCoordinate(std::trunc(value));
}

void SpotOutline::Assign(const SpotOutline& other)
{
    if (this == &other)
        return;
    points = other.points;
    roundness = other.roundness;
}

void SpotOutline::RemovePoint(int index)
{
    if (index < 0 || index >= Count())
        return;
    points.erase(points.begin() + index);
    roundness = kStale;
}

bool SpotOutline::GetBoundingBox(OutlineBox& box) const
{
    if (points.empty())
        return false;
    int minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const OutlinePoint& p : points) {
        minX = std::min<int>(minX, p.x);
        maxX = std::max<int>(maxX, p.x);
        minY = std::min<int>(minY, p.y);
        maxY = std::max<int>(maxY, p.y);
    }
    box = {minX, minY, maxX - minX + 1, maxY - minY + 1};
    return true;
}

double SpotOutline::GetRoundness()
{
    if (roundness >= 0.0)
        return roundness;
    // Fewer than three corners have no roundness: the caller gets the stale value, and the next
    // call tries again.
    if (Count() < 4) {
        roundness = kStale;
        return roundness;
    }
    const int n = Count() - 1;  // the closing point repeats the first
    double cx = 0.0, cy = 0.0;
    for (int i = 0; i < n; ++i) {
        cx += points[static_cast<std::size_t>(i)].x;
        cy += points[static_cast<std::size_t>(i)].y;
    }
    cx /= n;
    cy /= n;
    std::vector<double> radii(static_cast<std::size_t>(n));
    double mean = 0.0;
    for (int i = 0; i < n; ++i) {
        const OutlinePoint& p = points[static_cast<std::size_t>(i)];
        radii[static_cast<std::size_t>(i)] = std::hypot(p.x - cx, p.y - cy);
        mean += radii[static_cast<std::size_t>(i)];
    }
    mean /= n;
    if (mean <= 0.0) {  // every corner on the centre: no shape at all
        roundness = 0.0;
        return roundness;
    }
    double variance = 0.0;
    for (double r : radii)
        variance += (mean - r) * (mean - r);
    variance /= n;
    // Equal radii give 1, so a rectangle's four corners do too; radii of 2 and 4 in turn have mean
    // 3 and variance 1, hence exp(-4/9), about 0.64.
    roundness = std::exp(-4.0 * variance / (mean * mean));
    return roundness;
}

void SpotOutline::FromFourierShape(float cx, float cy, std::span<const float> descriptor, int order, float scale)
{
    points.clear();
    roundness = kStale;
    // a0 is element 1 and s_k, c_k elements 2k and 2k + 1.
    const int available = descriptor.size() >= 2 ? static_cast<int>((descriptor.size() - 2) / 2) : -1;
    if (available < 0)
        return;
    // Six elements allow order 2, whose last index is 5; two elements leave order 0, a circle of
    // radius a0 times scale.
    order = std::clamp(order, 0, available);
    constexpr float kStep = std::numbers::pi_v<float> / 16.0f;
    for (int i = 0; i < 32; ++i) {
        const float theta = static_cast<float>(i) * kStep;
        double r = descriptor[1];
        for (int k = 1; k <= order; ++k)
            r += descriptor[static_cast<std::size_t>(2 * k)] * std::sin(k * theta) +
                 descriptor[static_cast<std::size_t>(2 * k + 1)] * std::cos(k * theta);
        r *= scale;
        points.push_back({ToCoordinate(std::cos(theta) * r + cx), ToCoordinate(std::sin(theta) * r + cy)});
    }
    points.push_back(points.front());
}

// Counts the edges that a ray from the point toward larger x crosses; an odd number means inside.
// The edge from last to first point is included; on a closed outline it has no length and changes
// nothing.
bool PolygonContainsPoint(std::span<const OutlinePoint> points, double x, double y)
{
    const std::size_t n = points.size();
    if (n < 3)
        return false;
    bool inside = false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = points[i].x, yi = points[i].y, xj = points[j].x, yj = points[j].y;
        // Using > at both ends counts a corner at height y once where the outline passes through
        // it, and leaves out level edges, so yj - yi is never zero here.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

namespace {

double Cross(double ux, double uy, double vx, double vy)
{
    return ux * vy - uy * vx;
}

}  // namespace

bool BoxesOverlap(const Segment& a, const Segment& b)
{
    return std::max(a.x1, a.x2) >= std::min(b.x1, b.x2) && std::max(b.x1, b.x2) >= std::min(a.x1, a.x2) &&
           std::max(a.y1, a.y2) >= std::min(b.y1, b.y2) && std::max(b.y1, b.y2) >= std::min(a.y1, a.y2);
}

bool SegmentsCross(const Segment& a, const Segment& b)
{
    if (!BoxesOverlap(a, b))
        return false;
    const double ax = a.x2 - a.x1, ay = a.y2 - a.y1;
    const double s1 = Cross(ax, ay, b.x1 - a.x1, b.y1 - a.y1);
    const double s2 = Cross(ax, ay, b.x2 - a.x1, b.y2 - a.y1);
    // With a from (0, 0) to (4, 0) and b from (2, -1) to (2, 1) the products are -4 and 4, unlike
    // signs. An end exactly on a's line gives 0 and does not count.
    return s1 * s2 < 0.0;
}

bool PointSegmentDistance(double x, double y, const Segment& s, double& distance)
{
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double length2 = dx * dx + dy * dy;
    if (length2 <= 0.0)
        return false;
    // Where the perpendicular meets the segment, as a fraction of it: for (0, 0) to (4, 0) and the
    // point (1, 3) it is 0.25, and the distance 12 / 4 = 3. Outside 0 to 1 `distance` is left
    // untouched.
    const double t = ((x - s.x1) * dx + (y - s.y1) * dy) / length2;
    if (t < 0.0 || t > 1.0)
        return false;
    distance = std::fabs(Cross(dx, dy, x - s.x1, y - s.y1)) / std::sqrt(length2);
    return true;
}
