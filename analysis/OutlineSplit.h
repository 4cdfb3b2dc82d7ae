#pragma once

#include "core/spot/EditablePolygon.h"

#include <vector>

// Cutting a spot outline along a straight segment that the user draws across
// it (the split-spot edit). The cut works on real-valued copies of the points
// and turns the pieces back into integer polygons.
//
// Areas are signed shoelace areas with the y axis pointing up (screen rows
// turned over): counter-clockwise on screen is positive. An outline drawn the
// other way round is turned over before the cut and its pieces turned back,
// so both orientations cut alike. An outline of area below 8 square pixels is
// never cut; pieces below 4 are dropped; at most 100 pieces are made.

namespace outline_split {

inline constexpr double kTolerance = 0.001;     // two points closer than this are one
inline constexpr double kParameterTolerance = 1e-9;
inline constexpr double kMinOutlineArea = 8.0;
inline constexpr double kMinPieceArea = 4.0;
inline constexpr int kMaxPieces = 100;

struct Point {
    double x = 0.0, y = 0.0;
};

// Signed area, y up; 0 for two points or fewer. The last point need not
// repeat the first.
double Area(const std::vector<Point>& ring);

// The intersection test of an edge and the cut: bounding boxes overlap, and
// either one end of `edge` lies on the line of `cut` (collinear set when both
// do) or the two segments properly cross.
bool SegmentsIntersect(const Point& a1, const Point& a2, const Point& b1, const Point& b2, bool& collinear);

// Even-odd test of a point against a closed ring.
bool ContainsPoint(const std::vector<Point>& ring, double x, double y);

}  // namespace outline_split

// Cuts the polygon along the segment from (x0, y0) to (x0 + dx, y0 + dy).
// Returns the number of pieces of area 4 or more (the polygon itself
// included) and puts the largest into `polygon` and the others into `pieces`
// (in ring order), or returns 0 and changes nothing when the segment does not
// cut the outline into two pieces, has no length, or the outline is too small.
int SplitOutlineAlongSegment(CropPolygon& polygon, std::vector<CropPolygon>& pieces, double dx, double dy, double x0,
                             double y0);
