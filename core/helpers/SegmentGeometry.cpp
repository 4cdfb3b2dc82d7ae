/*
 * Computes crossings from the parametric form of the segments, in double so that truncation comes
 * last. The rectangle test runs the segment test against each side until one vertical and one
 * horizontal side are hit. Output points are written only on a hit, so callers must check the
 * result first.
 */
#include "core/helpers/SegmentGeometry.h"

bool IntersectSegments(IntPoint& point, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                       bool testA)
{
    const double d = static_cast<double>(y4 - y3) * (x2 - x1) - static_cast<double>(x4 - x3) * (y2 - y1);
    if (d == 0)
        return false;
    // Fraction of the way along B. For (0,0)-(4,4) and (0,4)-(4,0), d = -32 and s = 16/32 = 0.5,
    // which gives (2, 2).
    const double s = (static_cast<double>(x2 - x1) * (y3 - y1) - static_cast<double>(y2 - y1) * (x3 - x1)) * (-1 / d);
    if (!(s > 0 && s < 1))
        return false;
    const double px = x3 + s * (x4 - x3);
    const double py = y3 + s * (y4 - y3);
    if (testA) {
        double t = 0;
        // Measures along x unless A is vertical, which avoids dividing by zero.
        if (x1 != x2)
            t = (px - x1) / (x2 - x1);
        else if (y1 != y2)
            t = (py - y1) / (y2 - y1);
        else
            return false;
        if (!(t > 0 && t < 1))
            return false;
    }
    point = {static_cast<int>(px), static_cast<int>(py)};
    return true;
}

bool IntersectSegmentWithRect(int x, int y, int width, int height, float x1, float y1, float x2, float y2,
                              IntPoint& verticalSide, IntPoint& horizontalSide, bool testSegment)
{
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    const auto right = static_cast<float>(x + width - 1), bottom = static_cast<float>(y + height - 1);
    const bool vertical =
        IntersectSegments(verticalSide, x1, y1, x2, y2, fx, fy, fx, bottom, testSegment) ||
        IntersectSegments(verticalSide, x1, y1, x2, y2, right, fy, right, bottom, testSegment);
    // Evaluated even when no vertical side was hit, so one point may be set although the result is
    // false.
    const bool horizontal =
        IntersectSegments(horizontalSide, x1, y1, x2, y2, fx, fy, right, fy, testSegment) ||
        IntersectSegments(horizontalSide, x1, y1, x2, y2, fx, bottom, right, bottom, testSegment);
    return vertical && horizontal;
}
