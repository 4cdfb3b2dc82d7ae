#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Spot outlines: closed polygons of integer pixel points (x the column, y the
// row) in gel coordinates. A polygon repeats its first point as its last, so
// one of n corners holds n + 1 points. Coordinates are int16: results that
// would leave that range saturate at its ends.

struct OutlinePoint {
    int16_t x = 0;
    int16_t y = 0;
    bool operator==(const OutlinePoint&) const = default;
};

// Rounds half up and saturates to the int16 range (NaN gives 0).
int16_t ToCoordinate(double value);
// Truncates toward zero and saturates to the int16 range (NaN gives 0).
int16_t TruncateToCoordinate(double value);

// Left, top, width and height of a set of points; width = max x - min x + 1.
struct OutlineBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width - 1; }   // the last column
    int Bottom() const { return top + height - 1; }  // the last row
};

// SpotOutline: the points of an outline and its cached roundness, with the
// levels that detection stores along with it. The levels are grey values
// (0..65535): the background level is the spot's base level, the second
// background level the level at which its domain was cut, the peak level its
// top. The outline factor is the detectors' radius factor.
class SpotOutline {
public:
    static constexpr double kStale = -1.0;

    std::vector<OutlinePoint> points;
    double roundness = kStale;  // cached; kStale when it must be computed again
    float outlineFactor = 0.0f;
    uint16_t backgroundLevel = 0;
    uint16_t secondBackgroundLevel = 0;
    uint16_t peakLevel = 0;

    int Count() const { return static_cast<int>(points.size()); }
    bool IsEmpty() const { return points.empty(); }

    // Copies the points and the cached roundness (not the levels).
    void Assign(const SpotOutline& other);
    // Removes one point (later points move down); out-of-range indices are
    // ignored. The roundness becomes stale.
    void RemovePoint(int index);

    // False for no points.
    bool GetBoundingBox(OutlineBox& box) const;

    // 1 for a circle, smaller for ragged or elongated shapes: exp(-4 v / r^2)
    // over the distances of the corners (the closing point left out) from
    // their mean, r their mean and v their variance. -1 below four points; 0
    // when every corner lies on the centre. Cached until the points change.
    double GetRoundness();

    // Replaces the points by a closed outline of 32 corners around (cx, cy):
    // the radius at angle i * pi / 16 is a0 + sum over k of s_k sin(k t) +
    // c_k cos(k t), times `scale`, with a0 at descriptor[1] and s_k, c_k at
    // descriptor[2k] and descriptor[2k + 1]; `order` is cut to what the
    // descriptor holds. 33 points.
    void FromFourierShape(float cx, float cy, std::span<const float> descriptor, int order, float scale);
};

// Even-odd crossing test of the point (x, y) against the polygon's edges
// (consecutive points, the closing edge included). Fewer than three points
// contain nothing.
bool PolygonContainsPoint(std::span<const OutlinePoint> points, double x, double y);

// A segment between two points in real coordinates.
struct Segment {
    double x1, y1, x2, y2;
    bool IsDegenerate() const { return x1 == x2 && y1 == y2; }
};

// True when the bounding boxes of the two segments overlap (closed
// intervals: touching counts).
bool BoxesOverlap(const Segment& a, const Segment& b);

// True when the bounding boxes of a and b overlap and b's end points lie
// strictly on opposite sides of a's line.
bool SegmentsCross(const Segment& a, const Segment& b);

// The perpendicular distance of (x, y) from the segment when the foot of the
// perpendicular lies on it (parameter 0 to 1); false otherwise (and for a
// degenerate segment).
bool PointSegmentDistance(double x, double y, const Segment& s, double& distance);
