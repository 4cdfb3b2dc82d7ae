#pragma once

#include "core/spot/EditablePolygon.h"

// What the spot edits ask of an outline polygon before they change a spot.
namespace spotediting {

// The area enclosed by a closed polygon, in square pixels (positive in
// either orientation; 0 below three corners).
double EnclosedArea(const EditablePolygon& polygon);

// Whether an edit can work with the polygon: at least three different
// corners that enclose some area. A polygon of three points is a line
// there and back (two corners and the closing point), which no edit can
// measure or cut.
bool IsEditableOutline(const EditablePolygon& polygon);

}  // namespace spotediting
