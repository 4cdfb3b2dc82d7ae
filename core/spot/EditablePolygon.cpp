/*
 * Edits closed outlines with the mouse and reshapes them as a whole. Points and selection flags
 * are parallel lists that change together, so an index means the same point in both. HandleMouse
 * maps the window position to gel coordinates, finds the point or segment under it, and then
 * selects, inserts or drags; what a drag moves is decided by the flags alone. A closed outline
 * stores its first point again at the end, and selection, centroid and smoothing treat that pair
 * as one corner. Edits that change the shape mark the cached roundness stale.
 */
#include "core/spot/EditablePolygon.h"

#include <algorithm>
#include <cmath>

namespace {

// Zero, negative, infinite and NaN scales become 1.0, because ToGel divides by the scale.
double UsableScale(double scale)
{
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

// Window position of a gel coordinate: the pixel's centre, scaled, shifted.
int ToWindow(int coordinate, int offset, double scale)
{
    // With scale 2 and offset 5, coordinate 10 gives 2 * 10.5 + 0.5 - 5 = 16.5, so window position
    // 16.
    return static_cast<int>(scale * (coordinate + 0.5) + 0.5 - offset);
}

// The gel coordinate whose window position is nearest to a window position.
int ToGel(int window, int offset, double scale)
{
    // Reverses the example above: (16 + 5 - 0.5) / 2 = 10.25 gives 10. Floor instead of a plain
    // cast keeps positions before the gel's origin negative rather than pulling them to 0.
    return static_cast<int>(std::floor((window + static_cast<double>(offset) - 0.5) / scale));
}

struct RealPoint {
    double x, y;
};

// Even-odd test: counts the edges crossed by a ray from (x, y) towards larger x. An edge counts
// only when its ends lie on different sides of y, so a horizontal edge is skipped before the
// division by b.y - a.y could be by zero.
bool QuadContains(const RealPoint (&quad)[4], double x, double y)
{
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++) {
        const RealPoint& a = quad[i];
        const RealPoint& b = quad[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

int RoundHalfUpTruncated(double v)
{
    // The cast cuts towards zero, so 2.5 gives 3 but -2.7 gives -2.
    return static_cast<int>(v + 0.5);
}

// Twice the area a closed point list encloses (shoelace; the closing edge
// counts whether or not the last point repeats the first).
double EnclosedTwiceArea(const std::vector<OutlinePoint>& p)
{
    double twice = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const OutlinePoint& a = p[i];
        const OutlinePoint& b = p[(i + 1) % p.size()];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    // The sum is negative for one drawing direction and positive for the other; only its size
    // matters to the comparison in GrowShrink.
    return std::fabs(twice);
}

}  // namespace

// ---- EditablePolygon ------------------------------------------------------

void EditablePolygon::AddPoint(OutlinePoint point)
{
    outline.points.push_back(point);
    flags.push_back(0);
    outline.roundness = SpotOutline::kStale;
}

bool EditablePolygon::Contains(int x, int y) const
{
    return PolygonContainsPoint(outline.points, x, y);
}

void EditablePolygon::DeleteSelectedPoints()
{
    if (locked)
        return;
    // Compacts both lists in place: kept is the next free slot and never runs ahead of i, so no
    // unread point is overwritten.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < outline.points.size(); ++i) {
        if (flags[i])
            continue;
        outline.points[kept] = outline.points[i];
        flags[kept] = 0;
        ++kept;
    }
    const bool changed = kept != outline.points.size();
    outline.points.resize(kept);
    flags.resize(kept);
    if (changed)
        outline.roundness = SpotOutline::kStale;
    // Deleting the shared corner of A, B, C, A takes both ends and leaves B, C, which becomes B,
    // C, B. A single remaining point equals itself and gets no repeat.
    if (!outline.points.empty() && outline.points.front() != outline.points.back())
        AddPoint(outline.points.front());
}

void EditablePolygon::Clear()
{
    outline.points.clear();
    flags.clear();
    outline.roundness = SpotOutline::kStale;
}

bool EditablePolygon::IsValid() const
{
    // A closed triangle holds four points, its first one twice.
    return outline.Count() > 3;
}

bool EditablePolygon::Equals(const EditablePolygon& other) const
{
    // Selection flags and mouse state do not count as differences.
    return locked == other.locked && outline.points == other.outline.points;
}

void EditablePolygon::SetPoints(std::span<const IntPoint> points)
{
    Clear();
    spareCount = static_cast<int>(points.size());
    for (const IntPoint& p : points)  // int16 truncation keeps the low 16 bits
        AddPoint({static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)});
}

void EditablePolygon::InsertPoint(int index, OutlinePoint point)
{
    const std::size_t at = static_cast<std::size_t>(std::clamp(index, 0, Count()));
    outline.points.insert(outline.points.begin() + static_cast<std::ptrdiff_t>(at), point);
    flags.insert(flags.begin() + static_cast<std::ptrdiff_t>(at), 0);
    outline.roundness = SpotOutline::kStale;
}

int EditablePolygon::HitPoint(int windowX, int windowY, int offsetX, int offsetY, double scale) const
{
    scale = UsableScale(scale);
    for (int i = 0; i < Count(); ++i) {
        const OutlinePoint& p = outline.points[static_cast<std::size_t>(i)];
        const double dx = windowX - ToWindow(p.x, offsetX, scale);
        const double dy = windowY - ToWindow(p.y, offsetY, scale);
        // The distance is cut to a whole number before the comparison, so the reach is just under
        // 11 pixels: offsets 10 and 4 give 10.77, which counts as 10 and hits.
        if (static_cast<int>(std::sqrt(dx * dx + dy * dy)) <= kHitRadius)
            return i;
    }
    return -1;
}

int EditablePolygon::HitSegment(int windowX, int windowY, int offsetX, int offsetY, double scale) const
{
    scale = UsableScale(scale);
    // Only stored neighbours form segments; an open outline has no edge from its last point back
    // to its first.
    for (int i = 0; i + 1 < Count(); ++i) {
        const OutlinePoint& a = outline.points[static_cast<std::size_t>(i)];
        const OutlinePoint& b = outline.points[static_cast<std::size_t>(i + 1)];
        const double x1 = ToWindow(a.x, offsetX, scale), y1 = ToWindow(a.y, offsetY, scale);
        const double x2 = ToWindow(b.x, offsetX, scale), y2 = ToWindow(b.y, offsetY, scale);
        const double length = std::hypot(x2 - x1, y2 - y1);
        if (length <= 0.0)  // no direction, no band
            continue;
        // (nx, ny) is the segment's normal, kHitRadius long. From (0, 40) to (30, 0) the length is
        // 50 and the normal is (8, 6).
        const double nx = RoundHalfUpTruncated((y1 - y2) * kHitRadius / length);
        const double ny = RoundHalfUpTruncated((x2 - x1) * kHitRadius / length);
        // The corners run round the rectangle in order, as QuadContains needs. The band ends level
        // with the segment's ends, so positions beyond them do not hit.
        const RealPoint band[4] = {{x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x2 - nx, y2 - ny}, {x2 + nx, y2 + ny}};
        if (QuadContains(band, windowX, windowY))
            return i;
    }
    return -1;
}

void EditablePolygon::SelectAllPoints()
{
    std::fill(flags.begin(), flags.end(), 1);
}

void EditablePolygon::DeselectAllPoints()
{
    std::fill(flags.begin(), flags.end(), 0);
    // Without an anchor, the next shift click acts as a plain click instead of extending from a
    // point that is no longer selected.
    anchor = -1;
}

bool EditablePolygon::IsClosed() const
{
    // A single point equals itself, so the count check keeps it from passing as closed.
    return Count() >= 2 && outline.points.front() == outline.points.back();
}

void EditablePolygon::SetFlag(int index, bool selected)
{
    flags[static_cast<std::size_t>(index)] = selected ? 1 : 0;
    // MoveSelected shifts only flagged points, so flagging one end alone would let a drag tear the
    // outline open. With five points, indices 0 and 4 always change together here.
    if (IsClosed() && (index == 0 || index == Count() - 1)) {
        flags.front() = selected ? 1 : 0;
        flags.back() = selected ? 1 : 0;
    }
}

void EditablePolygon::SelectRange(int from, int to)
{
    // The shorter way round the closed outline, whose corners are the points
    // but the closing one.
    const int n = IsClosed() ? Count() - 1 : Count();
    if (n <= 0)
        return;
    // On a closed outline this maps the closing point's index n to 0, its twin.
    from %= n;
    to %= n;
    const int forward = (to - from + n) % n;
    const int backward = (from - to + n) % n;
    // Stepping by n - 1 modulo n walks backwards. With n = 8, from 1 to 6 is 5 steps forward but 3
    // backward, so the loop visits 1, 0, 7, 6. A tie goes forward.
    const int step = forward <= backward ? 1 : n - 1;
    for (int i = from;; i = (i + step) % n) {
        SetFlag(i, true);
        if (i == to)
            break;
    }
}

void EditablePolygon::MoveSelected(int dx, int dy)
{
    // A drag event within the same gel pixel changes nothing, so the roundness may stay valid.
    if (dx == 0 && dy == 0)
        return;
    for (std::size_t i = 0; i < outline.points.size(); ++i) {
        if (!flags[i])
            continue;
        OutlinePoint& p = outline.points[i];
        p = {ToCoordinate(p.x + static_cast<double>(dx)), ToCoordinate(p.y + static_cast<double>(dy))};
    }
    outline.roundness = SpotOutline::kStale;
}

PolygonAction EditablePolygon::HandleMouse(const PolygonMouse& mouse, int offsetX, int offsetY, double scale)
{
    scale = UsableScale(scale);
    const int gelX = ToGel(mouse.x, offsetX, scale);
    const int gelY = ToGel(mouse.y, offsetY, scale);
    // Points win over segments, since a segment's band also covers its own end points. A locked
    // polygon reports no segment, because clicking one would insert a point.
    const auto hitTest = [&] {
        const int point = HitPoint(mouse.x, mouse.y, offsetX, offsetY, scale);
        hover = point >= 0 ? point + 1 : 0;
        if (point < 0 && !locked) {
            const int segment = HitSegment(mouse.x, mouse.y, offsetX, offsetY, scale);
            hover = segment >= 0 ? -(segment + 1) : 0;
        }
    };
    // Moves by the distance since the last event and then takes the new position as the start:
    // dragging from 10 to 13 to 15 moves by 3, then by 2.
    const auto dragTo = [&] {
        MoveSelected(gelX - dragX, gelY - dragY);
        dragX = gelX;
        dragY = gelY;
    };

    switch (mouse.kind) {
    case PolygonMouse::Kind::Move:
        if (!mouse.AnyButtonHeld()) {
            hitTest();
            return hover > 0 ? PolygonAction::HoverPoint
                             : (hover < 0 ? PolygonAction::HoverSegment : PolygonAction::None);
        }
        if (dragging) {
            dragTo();
            return PolygonAction::Dragging;
        }
        return rightPending ? PolygonAction::RightHeld : PolygonAction::None;

    case PolygonMouse::Kind::LeftDown: {
        hitTest();
        // Any hit starts a drag, even a ctrl click that deselects; later moves shift whatever is
        // flagged by then.
        if (hover != 0) {
            dragging = true;
            dragX = gelX;
            dragY = gelY;
        }
        if (hover > 0) {
            const int k = hover - 1;
            if (mouse.ctrl) {
                const bool nowSelected = !IsSelected(k);
                SetFlag(k, nowSelected);
                if (nowSelected)
                    anchor = k;
                else if (anchor == k)
                    anchor = -1;
            } else {
                // Shift adds the range to the present selection. A plain click on a selected point
                // leaves the selection alone, so that a group can be dragged by any of its points;
                // on an unselected point it replaces the selection.
                if (mouse.shift && anchor >= 0) {
                    SelectRange(anchor, k);
                } else if (!IsSelected(k)) {
                    std::fill(flags.begin(), flags.end(), 0);
                    SetFlag(k, true);
                }
                anchor = k;
            }
            return PolygonAction::SelectionChanged;
        }
        if (hover < 0) {
            if (!mouse.ctrl && !mouse.shift)
                std::fill(flags.begin(), flags.end(), 0);
            const int at = -hover;  // after segment -hover - 1
            // With hover -3 the hit is segment 2, between points 2 and 3, and the new point takes
            // index 3.
            InsertPoint(at, {ToCoordinate(gelX), ToCoordinate(gelY)});
            // The new point always lies between two others, never at an end, so it needs no twin
            // flag from SetFlag. As dragging is already set, the following moves carry it along.
            flags[static_cast<std::size_t>(at)] = 1;
            return PolygonAction::PointInserted;
        }
        std::fill(flags.begin(), flags.end(), 0);
        return PolygonAction::None;
    }

    case PolygonMouse::Kind::LeftUp:
        if (!dragging)
            return PolygonAction::None;
        // Applies the way covered since the last move event before the drag ends.
        dragTo();
        dragging = false;
        return PolygonAction::DragEnded;

    case PolygonMouse::Kind::RightDown:
        hitTest();
        if (!locked && hover != 0) {
            // Remembers that the press hit something, so that only a release following such a
            // press reports RightReleased.
            rightPending = true;
            return PolygonAction::RightHeld;
        }
        return PolygonAction::None;

    case PolygonMouse::Kind::RightUp:
        if (rightPending && !locked) {
            rightPending = false;
            return PolygonAction::RightReleased;
        }
        rightPending = false;
        return PolygonAction::None;
    }
    return PolygonAction::None;
}

// ---- CropPolygon ----------------------------------------------------------

CropPolygon CropPolygon::FromOutline(const SpotOutline& source)
{
    CropPolygon polygon;
    if (source.IsEmpty())
        return polygon;
    for (const OutlinePoint& p : source.points)
        polygon.AddPoint(p);
    // Appended without a test, so the source is expected to hold its corners without a closing
    // repeat.
    polygon.AddPoint(source.points.front());
    polygon.ComputeCentroid();
    polygon.outline.roundness = SpotOutline::kStale;
    return polygon;
}

void CropPolygon::ComputeCentroid()
{
    const int64_t m = Count() - 1;  // the closing point left out
    if (m <= 0) {
        centreX = centreY = 0;
        return;
    }
    int64_t sx = 0, sy = 0;
    for (int64_t i = 0; i < m; ++i) {
        sx += outline.points[static_cast<std::size_t>(i)].x;
        sy += outline.points[static_cast<std::size_t>(i)].y;
    }
    // Adding m / 2 rounds to nearest for sums from zero up: four corners with sum 10 give 12 / 4 =
    // 3 for a mean of 2.5.
    centreX = static_cast<int>((sx + m / 2) / m);
    centreY = static_cast<int>((sy + m / 2) / m);
}

void CropPolygon::Translate(int dx, int dy)
{
    for (OutlinePoint& p : outline.points)
        p = {ToCoordinate(p.x + static_cast<double>(dx)), ToCoordinate(p.y + static_cast<double>(dy))};
    // Shifting the centre along saves a new ComputeCentroid. The roundness is not marked stale, as
    // moving all points alike leaves the shape as it was.
    centreX += dx;
    centreY += dy;
}

double CropPolygon::MinDistance(const CropPolygon& other) const
{
    double best = 1e10;
    const auto segmentAt = [](const SpotOutline& o, int i) {
        const OutlinePoint& a = o.points[static_cast<std::size_t>(i)];
        const OutlinePoint& b = o.points[static_cast<std::size_t>(i + 1)];
        return Segment{double(a.x), double(a.y), double(b.x), double(b.y)};
    };
    for (int i = 0; i + 1 < Count(); ++i) {
        const Segment s = segmentAt(outline, i);
        // Repeated points make an edge without length or direction; their position still counts
        // through the neighbouring edges.
        if (s.IsDegenerate())
            continue;
        for (int j = 0; j + 1 < other.Count(); ++j) {
            const Segment t = segmentAt(other.outline, j);
            if (t.IsDegenerate())
                continue;
            if (SegmentsCross(s, t))
                return 0.0;
            bool any = false;
            double d = 0.0;
            const auto collect = [&](double x, double y, const Segment& onto) {
                if (PointSegmentDistance(x, y, onto, d)) {
                    best = std::min(best, d);
                    any = true;
                }
            };
            // For edges that do not cross, the shortest way starts at an end point of one of them,
            // so testing the four ends against the opposite edge is enough.
            collect(s.x1, s.y1, t);
            collect(s.x2, s.y2, t);
            collect(t.x1, t.y1, s);
            collect(t.x2, t.y2, s);
            // No end point got a distance to the opposite edge, which leaves the distances between
            // end points: (2, 0) and (5, 4) give 5.
            if (!any) {
                best = std::min({best, std::hypot(s.x1 - t.x1, s.y1 - t.y1), std::hypot(s.x1 - t.x2, s.y1 - t.y2),
                                 std::hypot(s.x2 - t.x1, s.y2 - t.y1), std::hypot(s.x2 - t.x2, s.y2 - t.y2)});
            }
        }
    }
    return best;
}

double GrowShrinkTarget(double d, bool shrink)
{
    const double target = shrink ? d * 0.95 : d * 1.1;
    // Short distances get a fixed step, as a smaller one could vanish when rounded to whole
    // pixels. A distance of 100 becomes 95 or 110, while 5 becomes 4 or 7.
    if (std::fabs(d - target) < 1.0)
        return shrink ? d - 1.0 : d + 2.0;
    return target;
}

void CropPolygon::GrowShrink(bool shrink, int x0, int y0, int x1, int y1)
{
    // The selection only decides whether anything happens; after that selected and unselected
    // points are scaled alike.
    if (!IsValid() || std::none_of(flags.begin(), flags.end(), [](uint8_t f) { return f != 0; }))
        return;
    // std::clamp below needs its lower bound first, so the limits may be given in either order.
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);
    ComputeCentroid();
    const std::vector<OutlinePoint> original = outline.points;
    for (OutlinePoint& p : outline.points) {
        const double vx = p.x - centreX, vy = p.y - centreY;
        const double d = std::hypot(vx, vy);
        // A point on the centre has no direction to move in, and its distance would be the divisor
        // below.
        if (d < 0.00001)
            continue;
        // The floor of 1.0 keeps shrinking from carrying a point onto or past the centre: from 1.5
        // the target 0.5 is raised to 1.
        const double factor = std::max(GrowShrinkTarget(d, shrink), 1.0) / d;
        p.x = ToCoordinate(std::clamp(RoundHalfUpTruncated(centreX + factor * vx), x0, x1));
        p.y = ToCoordinate(std::clamp(RoundHalfUpTruncated(centreY + factor * vy), y0, y1));
    }
    if (Count() > 3) {
        // Each point becomes the mean of itself and its neighbours as they
        // were before smoothing; the first and the closing point together.
        const std::vector<OutlinePoint> old = outline.points;
        const std::vector<OutlinePoint>& scaled = old;
        // The added 1 rounds to nearest for sums from zero up: 10, 10, 12 gives 11 and 10, 10, 11
        // gives 10.
        const auto mean = [](int a, int b, int c) { return ToCoordinate((a + b + c + 1) / 3); };
        const std::size_t last = old.size() - 1;
        for (std::size_t k = 1; k < last; ++k)
            outline.points[k] = {mean(old[k - 1].x, old[k].x, old[k + 1].x), mean(old[k - 1].y, old[k].y, old[k + 1].y)};
        // The closing point repeats old[0], so the corner's neighbours are old[1] and old[last -
        // 1].
        const OutlinePoint ends = {mean(old[1].x, old[last - 1].x, old[0].x), mean(old[1].y, old[last - 1].y, old[0].y)};
        outline.points.front() = ends;
        outline.points.back() = ends;
        // Smoothing pulls each corner towards its neighbours, which takes a
        // sparse outline (a drawn rectangle: three quarters of its area)
        // further in than the step moved it out. Such an outline keeps its
        // scaled corners, so that stretching always grows and shrinking
        // always shrinks.
        const double before = EnclosedTwiceArea(original);
        const double after = EnclosedTwiceArea(outline.points);
        // Equal areas count as failure too. A square from 10 to 50 grows to 8 to 52, but smoothing
        // draws it in to 23 to 37; twice its area is then 392 against 3200 before, so the scaled
        // corners return.
        if (shrink ? !(after < before) : !(after > before))
            outline.points = scaled;
    }
    outline.roundness = SpotOutline::kStale;
    // Rounding, limits and smoothing can shift the centre, so it is taken anew from the final
    // points.
    ComputeCentroid();
}

// ---- OutlinePolygon -------------------------------------------------------

bool OutlinePolygon::Contains(int x, int y) const
{
    // Three points are two corners and the closing repeat: a line, inside
    // which no spot lies. Such a polygon (a database of older versions may
    // hold one) would take every spot of the gel out of the analysis.
    return !IsValid() || EditablePolygon::Contains(x, y);
}

bool OutlinePolygon::MayBeStored() const
{
    // One to three points are refused; none at all means there is no crop polygon.
    return Count() == 0 || IsValid();
}

void OutlinePolygon::RemoveLastPoint()
{
    if (outline.points.empty())
        return;
    outline.points.pop_back();
    flags.pop_back();
    outline.roundness = SpotOutline::kStale;
}

void OutlinePolygon::ClearAndMarkModified()
{
    Clear();
    modified = true;
}

void OutlinePolygon::Close()
{
    // Clearing modified below makes a second call do nothing; otherwise it would append the first
    // point again.
    if (modified && !outline.points.empty())
        AddPoint(outline.points.front());
    modified = false;
}

void OutlinePolygon::Assign(const EditablePolygon& other)
{
    // Clear would empty the source as well if both were the same polygon.
    if (this == &other)
        return;
    Clear();
    outline.points = other.outline.points;
    outline.roundness = other.outline.roundness;
    // The flags must come along with the points to keep the lists equally long. Lock, hover,
    // anchor and modified stay as they were.
    flags = other.flags;
}
