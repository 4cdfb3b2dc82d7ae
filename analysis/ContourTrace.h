#pragma once

#include "core/spot/EditablePolygon.h"
#include "core/base/Image16.h"

#include <span>

// Outlines and masks: painting a polygon into an 8-bit mask (0 outside, 1
// inside), tracing the boundary of a mask region back into a polygon, joining
// two outlines and redrawing an outline to clean it. Masks larger than
// kMaxMaskPixels are refused: no spot or drawn shape needs one, and a
// polygon with corners near both ends of the int16 range must not allocate
// gigabytes.

inline constexpr int64_t kMaxMaskPixels = int64_t(1) << 26;

// Paints the filled polygon of `corners` (without a closing point), shifted
// by (shiftX, shiftY), into `mask` as 1s over what is there: the pixels whose
// centres lie inside by the even-odd rule, and the one-pixel border. Fewer
// than three corners paint nothing. Pixels outside the mask are skipped.
void PaintPolygon(std::span<const OutlinePoint> corners, int shiftX, int shiftY, Image8& mask);

// A painted straight line `width` pixels wide (1 or 3) between two mask
// positions.
void PaintLine(int x1, int y1, int x2, int y2, int width, Image8& mask);

// Where RenderMask put the shape: the gel position of the mask's (0, 0).
struct MaskPlacement {
    bool painted = false;
    int originX = 0;
    int originY = 0;
};

// Paints an outline into a new mask. With left and top both negative the
// mask is 127 x 127, or as large as the shape where it is larger, with the
// shape centred; otherwise it is left + w + right wide and top + h + bottom
// high with the shape at (left, top), a negative right or bottom margin
// meaning the left or top one. An outline of fewer than four points (three
// corners and the closing point) gives a mask of 0s.
MaskPlacement RenderMask(const SpotOutline& outline, Image8& mask, int left = -1, int top = -1, int right = -1,
                         int bottom = -1);

// Corner features of each point of a closed point list: the distance of the
// point from the line through its two neighbours, and the turn angle between
// the incoming and the outgoing direction (radians).
void ComputeCornerFeatures(std::span<const IntPoint> points, std::span<float> angles, std::span<float> distances);

// Replaces the polygon's points by the boundary of the first region of the
// mask (rows from the top, columns from 1: the first 1 whose left neighbour
// is 0), thinned to the corners that matter, shifted by (offsetX, offsetY)
// and closed. Visited boundary pixels are counted up in the mask. The walk
// stops after 100 x (width + height) points, so no mask makes it run on.
// Pixels outside the mask count as background. An isolated start pixel, or
// no start at all, leaves the polygon empty.
void TraceMask(EditablePolygon& polygon, Image8& mask, int offsetX, int offsetY);

// This polygon becomes the outline of both shapes joined by a three-pixel
// bridge between their centres; its centre is computed anew. Nothing changes
// when either polygon has no points or the mask would be too large.
void UniteOutlines(CropPolygon& polygon, const CropPolygon& other);

// Repaints the polygon into a mask with 5 pixels of margin and traces it back
// into the same polygon, again until the outline no longer changes (at most
// 8 rounds), so that normalizing a normalized outline changes nothing.
// Nothing changes for an empty polygon or one too large to paint.
void NormalizeOutline(EditablePolygon& polygon);
