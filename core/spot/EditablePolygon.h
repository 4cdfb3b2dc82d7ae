#pragma once

#include "core/spot/SpotOutline.h"

#include <cstdint>
#include <span>
#include <vector>

// A mouse event as the gel viewer passes it to a polygon: what happened, the
// window position, and the buttons and keys held.
struct PolygonMouse {
    enum class Kind { Move, LeftDown, LeftUp, RightDown, RightUp };
    Kind kind = Kind::Move;
    int x = 0;  // window pixels
    int y = 0;
    bool leftHeld = false;
    bool rightHeld = false;
    bool ctrl = false;
    bool shift = false;
    bool AnyButtonHeld() const { return leftHeld || rightHeld; }
};

// What HandleMouse did; the viewer repaints or offers its delete action.
enum class PolygonAction {
    None = 0,
    SelectionChanged = 1,
    PointInserted = 2,
    HoverPoint = 3,
    HoverSegment = 4,
    Dragging = 5,
    DragEnded = 6,
    RightHeld = 7,
    RightReleased = 8,
};

// A point in plain int coordinates, for SetPoints.
struct IntPoint {
    int x = 0;
    int y = 0;
};

// EditablePolygon: an outline with one selection flag per point and the state
// of mouse editing. Window positions map to gel points through a view offset
// and a scale: a point (x, y) shows at (s (x + 0.5) + 0.5 - ox, s (y + 0.5) +
// 0.5 - oy), truncated.
class EditablePolygon {
public:
    // Hits are within this many window pixels of a point or segment.
    static constexpr int kHitRadius = 10;

    EditablePolygon() = default;
    EditablePolygon(const EditablePolygon&) = default;
    EditablePolygon& operator=(const EditablePolygon&) = default;
    virtual ~EditablePolygon() = default;

    // Appends a point with a clear flag; the roundness becomes stale.
    virtual void AddPoint(OutlinePoint point);
    // Crossing test against the polygon's edges.
    virtual bool Contains(int x, int y) const;
    // Unless locked: removes the selected points, then closes the polygon again
    // on its (new) first point when it is left open.
    virtual void DeleteSelectedPoints();
    virtual void Clear();
    // More than three points.
    virtual bool IsValid() const;
    // Same locked state and the same points in the same order.
    virtual bool Equals(const EditablePolygon& other) const;
    // Clears, then appends the points (each coordinate truncated to int16)
    // with clear flags; the spare count becomes their number.
    virtual void SetPoints(std::span<const IntPoint> points);
    virtual PolygonAction HandleMouse(const PolygonMouse& mouse, int offsetX, int offsetY, double scale);

    // Inserts a point with a clear flag before `index` (clamped to the ends).
    void InsertPoint(int index, OutlinePoint point);
    // Index of the first point within kHitRadius window pixels, or -1.
    int HitPoint(int windowX, int windowY, int offsetX, int offsetY, double scale) const;
    // Index of the first segment whose band of kHitRadius on either side holds
    // the position, or -1. Segments of zero length are skipped.
    int HitSegment(int windowX, int windowY, int offsetX, int offsetY, double scale) const;
    void SelectAllPoints();
    void DeselectAllPoints();
    int Count() const { return outline.Count(); }
    bool IsSelected(int index) const { return flags[static_cast<std::size_t>(index)] != 0; }

    SpotOutline outline;
    std::vector<uint8_t> flags;  // selection flag per point
    bool locked = false;         // no point can be inserted or removed by the mouse
    int spareCount = 0;
    int hover = 0;  // 0 none; k > 0 point k - 1; k < 0 segment -k - 1
    int dragX = 0;  // gel position of the mouse while dragging
    int dragY = 0;
    bool dragging = false;
    bool rightPending = false;
    int anchor = -1;  // last point selected by a click

protected:
    // Sets or clears a point's flag; the first and the closing point of a
    // closed polygon go together.
    void SetFlag(int index, bool selected);
    bool IsClosed() const;

private:
    void MoveSelected(int dx, int dy);
    void SelectRange(int from, int to);
};

// CropPolygon: the polygon of a spot outline or a drawn shape, with its
// centre. The detectors and the spot editing operations use it.
class CropPolygon : public EditablePolygon {
public:
    // The outline's points with clear flags, closed; an empty outline gives an
    // empty polygon.
    static CropPolygon FromOutline(const SpotOutline& outline);

    // Centre = rounded mean of the points but the closing one (integer
    // division with m / 2 added); (0, 0) below two points.
    void ComputeCentroid();
    void Translate(int dx, int dy);
    // Smallest distance between the two outlines' edges: 0 when two edges
    // cross, 1e10 when either has no edge.
    double MinDistance(const CropPolygon& other) const;
    // Moves every point away from (grow) or towards (shrink) the centre, then
    // smooths; points stay inside [x0, x1] x [y0, y1]. Nothing happens unless
    // the polygon is valid and some point is selected.
    void GrowShrink(bool shrink, int x0, int y0, int x1, int y1);

    int centreX = 0;
    int centreY = 0;
};

// The new distance from the centre of a point d away, for GrowShrink: 95 %
// (shrink) or 110 % (grow), but at least 1 pixel less or 2 more.
double GrowShrinkTarget(double d, bool shrink);

// OutlinePolygon: the polygon of a gel's crop area and of the crop template,
// drawn point by point and closed when the drawing ends. A polygon that is
// not complete contains everything, so an unfinished or degenerate crop
// polygon crops nothing.
class OutlinePolygon : public EditablePolygon {
public:
    bool Contains(int x, int y) const override;
    // What a gel may store as its crop polygon: a complete one (IsValid: a
    // closed triangle at least), or none.
    bool MayBeStored() const;
    // Removes the last point and its flag, when there is one.
    void RemoveLastPoint();
    void ClearAndMarkModified();
    // When modified: closes the polygon on its first point; clears modified.
    void Close();
    // Points, roundness and flags of another polygon.
    void Assign(const EditablePolygon& other);

    bool modified = false;
};
