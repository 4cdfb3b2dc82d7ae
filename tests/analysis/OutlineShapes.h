#pragma once

#include "core/spot/EditablePolygon.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

// Polygons for the outline tests.
namespace shapes {

// A closed polygon through the given corners.
template <class Polygon = CropPolygon>
Polygon Closed(std::initializer_list<OutlinePoint> corners)
{
    Polygon p;
    for (const OutlinePoint& c : corners)
        p.AddPoint(c);
    if (corners.size() > 0)
        p.AddPoint(*corners.begin());
    return p;
}

// `corners` points evenly round a circle, rounded to pixels, closed.
inline CropPolygon RegularPolygon(int corners, double radius, int cx, int cy)
{
    CropPolygon p;
    for (int i = 0; i < corners; ++i) {
        const double a = 2 * std::numbers::pi * i / corners;
        p.AddPoint({ToCoordinate(cx + radius * std::cos(a)), ToCoordinate(cy + radius * std::sin(a))});
    }
    p.AddPoint(p.outline.points.front());
    return p;
}

}  // namespace shapes
