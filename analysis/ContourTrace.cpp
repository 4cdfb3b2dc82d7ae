#include "analysis/ContourTrace.h"

#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// Moore neighbourhood as (dx, dy); directions are indices, taken modulo 8.
constexpr int kNeighbourX[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr int kNeighbourY[8] = {-1, 0, 1, 1, 1, 0, -1, -1};

// Thinning thresholds: a point closer than this to the chord of its
// neighbours, or turning less than kMinAngle radians, is no corner.
constexpr float kFirstPassDistance = 0.4f;
constexpr float kSecondPassDistance = 0.5f;
constexpr float kMinAngle = 0.15f;
constexpr std::size_t kKeepCorners = 10;

// Margin around the shapes in the masks of Normalize and Unite.
constexpr int kMargin = 5;
constexpr int kDefaultMaskSide = 127;
constexpr int kMaxNormalizeRounds = 8;

bool Inside(const Image8& mask, int x, int y)
{
    return x >= 0 && y >= 0 && x < mask.width && y < mask.height;
}

uint8_t ValueAt(const Image8& mask, int x, int y)
{
    return Inside(mask, x, y) ? *mask.PixelAt(y, x) : 0;
}

void Set(Image8& mask, int x, int y)
{
    if (Inside(mask, x, y))
        *mask.PixelAt(y, x) = 1;
}

bool AllocateMask(Image8& mask, int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0 || width * height > kMaxMaskPixels) {
        static_cast<void>(mask.Reallocate(0, 0, 0));  // emptying cannot fail
        return false;
    }
    if (!mask.Reallocate(static_cast<int>(height), static_cast<int>(width), 0))
        return false;
    mask.Fill(0);
    return true;
}

// The corners of an outline: its points without the closing one.
std::span<const OutlinePoint> Corners(const SpotOutline& outline)
{
    std::span<const OutlinePoint> points = outline.points;
    if (points.size() >= 2 && points.front() == points.back())
        points = points.first(points.size() - 1);
    return points;
}

struct CornerFeature {
    float angle;
    float distance;
};

CornerFeature FeatureAt(const IntPoint& prev, const IntPoint& p, const IntPoint& next)
{
    const auto same = [](const IntPoint& a, const IntPoint& b) { return a.x == b.x && a.y == b.y; };
    if (same(prev, next) || same(p, next))
        return {0.0f, 0.0f};
    const double cx = next.x - prev.x, cy = next.y - prev.y;
    const double chord = std::hypot(cx, cy);
    if (same(p, prev))
        return {std::numbers::pi_v<float> / 2.0f, static_cast<float>(chord)};
    const double distance = std::fabs(cx * (p.y - prev.y) - cy * (p.x - prev.x)) / chord;
    const double ix = p.x - prev.x, iy = p.y - prev.y, ox = next.x - p.x, oy = next.y - p.y;
    const double cosine = (ix * ox + iy * oy) / (std::hypot(ix, iy) * std::hypot(ox, oy));
    return {static_cast<float>(std::acos(std::clamp(cosine, -1.0, 1.0))), static_cast<float>(distance)};
}

// The thinning test on integer points without the arc cosine and the square
// roots of ComputeCornerFeatures: distance <= limit compares squares, and a
// turn angle <= kMinAngle is a cosine >= cos(kMinAngle) (the arc cosine falls
// as the cosine rises).
bool IsNoCorner(const IntPoint& prev, const IntPoint& p, const IntPoint& next, float distanceLimit)
{
    const auto same = [](const IntPoint& a, const IntPoint& b) { return a.x == b.x && a.y == b.y; };
    if (same(prev, next) || same(p, next))
        return true;  // distance 0
    const int64_t cx = next.x - prev.x, cy = next.y - prev.y;
    const double chord2 = static_cast<double>(cx * cx + cy * cy);
    const double limit2 = static_cast<double>(distanceLimit) * distanceLimit;
    if (same(p, prev))  // distance = chord, angle a right angle
        return chord2 <= limit2;
    const double cross = static_cast<double>(cx * (p.y - prev.y) - cy * (p.x - prev.x));
    if (cross * cross <= limit2 * chord2)
        return true;
    const int64_t ix = p.x - prev.x, iy = p.y - prev.y, ox = next.x - p.x, oy = next.y - p.y;
    const double dot = static_cast<double>(ix * ox + iy * oy);
    if (dot <= 0.0)
        return false;  // a right angle or more
    static const double kCos2 = std::cos(static_cast<double>(kMinAngle)) * std::cos(static_cast<double>(kMinAngle));
    return dot * dot >= kCos2 * static_cast<double>(ix * ix + iy * iy) * static_cast<double>(ox * ox + oy * oy);
}

// IsNoCorner reads nothing but the differences of the three points, so its
// verdict depends on the step from the previous point and the step to the
// next one alone. Traced outlines step by one pixel, and rounds of thinning
// leave steps of a few: the verdicts of such steps are looked up in a table
// that IsNoCorner itself filled; longer steps go to IsNoCorner.
class NoCornerTable {
public:
    static constexpr int kNoCode = -1;

    explicit NoCornerTable(float distanceLimit) : distanceLimit_(distanceLimit)
    {
        for (int a = 0; a < kSteps; ++a)
            for (int b = 0; b < kSteps; ++b) {
                const IntPoint p = StepOf(a);
                const IntPoint step = StepOf(b);
                verdicts_[static_cast<std::size_t>(a * kSteps + b)] =
                    IsNoCorner({0, 0}, p, {p.x + step.x, p.y + step.y}, distanceLimit) ? 1 : 0;
            }
    }

    // The code of the step from `from` to `to`, kNoCode when it is too long.
    static int StepCode(const IntPoint& from, const IntPoint& to)
    {
        // Shifted by the reach, a step within it lies in 0 .. 2 reach.
        const auto ux = static_cast<uint64_t>(int64_t(to.x) - from.x + kReach);
        const auto uy = static_cast<uint64_t>(int64_t(to.y) - from.y + kReach);
        if (ux >= kSide || uy >= kSide)
            return kNoCode;
        return static_cast<int>(uy * kSide + ux);
    }

    // IsNoCorner(prev, p, next) with the codes of the steps prev -> p and
    // p -> next.
    bool Judge(const IntPoint& prev, const IntPoint& p, const IntPoint& next, int in, int out) const
    {
        if (in != kNoCode && out != kNoCode)
            return verdicts_[static_cast<std::size_t>(in * kSteps + out)] != 0;
        return IsNoCorner(prev, p, next, distanceLimit_);
    }

private:
    static constexpr int kReach = 3;
    static constexpr int kSide = 2 * kReach + 1;
    static constexpr int kSteps = kSide * kSide;
    static IntPoint StepOf(int code) { return {code % kSide - kReach, code / kSide - kReach}; }

    float distanceLimit_;
    std::array<uint8_t, kSteps * kSteps> verdicts_{};
};

const NoCornerTable& FirstPassTable()
{
    static const NoCornerTable table(kFirstPassDistance);
    return table;
}

const NoCornerTable& SecondPassTable()
{
    static const NoCornerTable table(kSecondPassDistance);
    return table;
}

bool IsNoCornerAt(const std::vector<IntPoint>& points, std::size_t i, const NoCornerTable& table)
{
    const std::size_t n = points.size();
    const IntPoint& before = points[i == 0 ? n - 1 : i - 1];
    const IntPoint& after = points[i + 1 == n ? 0 : i + 1];
    return table.Judge(before, points[i], after, NoCornerTable::StepCode(before, points[i]),
                       NoCornerTable::StepCode(points[i], after));
}

void Thin(std::vector<IntPoint>& points)
{
    // First pass: drop every point that is no corner at once (all judged
    // before any goes), while any is. A point is judged by itself and its
    // two neighbours, so after the first round only the points beside a
    // dropped one can change their verdict: the others are not judged again.
    // The points stay where they are, linked to their neighbours on the
    // outline, until the pass is over: a round judges only the points
    // beside those the round before dropped, and no round moves the others.
    thread_local std::vector<int> before;
    thread_local std::vector<int> after;
    thread_local std::vector<int> judged;
    thread_local std::vector<int> dropped;
    thread_local std::vector<uint8_t> state;  // kAlive, kQueued (alive, judged next) or kGone
    constexpr uint8_t kAlive = 0, kQueued = 1, kGone = 2;
    const NoCornerTable& first = FirstPassTable();
    const int n = static_cast<int>(points.size());
    before.resize(points.size());
    after.resize(points.size());
    judged.clear();
    state.assign(points.size(), kAlive);
    for (int i = 0; i < n; ++i) {
        before[static_cast<std::size_t>(i)] = i == 0 ? n - 1 : i - 1;
        after[static_cast<std::size_t>(i)] = i + 1 == n ? 0 : i + 1;
    }
    const auto at = [](std::vector<int>& links, int i) -> int& { return links[static_cast<std::size_t>(i)]; };
    // The first round judges every point (each step found once), the later
    // ones the points beside those the round before dropped.
    thread_local std::vector<int> stepIn;
    stepIn.resize(points.size());
    for (int i = 0; i < n; ++i)
        stepIn[static_cast<std::size_t>(i)] =
            NoCornerTable::StepCode(points[static_cast<std::size_t>(at(before, i))], points[static_cast<std::size_t>(i)]);
    dropped.clear();
    for (int i = 0; i < n; ++i) {
        const int next = at(after, i);
        if (first.Judge(points[static_cast<std::size_t>(at(before, i))], points[static_cast<std::size_t>(i)],
                        points[static_cast<std::size_t>(next)], stepIn[static_cast<std::size_t>(i)],
                        stepIn[static_cast<std::size_t>(next)]))
            dropped.push_back(i);
    }
    while (!dropped.empty()) {
        for (const int i : dropped)
            state[static_cast<std::size_t>(i)] = kGone;
        // The survivors beside a dropped point, by the links of this round.
        judged.clear();
        for (const int i : dropped)
            for (const int neighbour : {at(before, i), at(after, i)})
                if (state[static_cast<std::size_t>(neighbour)] == kAlive) {
                    state[static_cast<std::size_t>(neighbour)] = kQueued;
                    judged.push_back(neighbour);
                }
        for (const int i : judged)
            state[static_cast<std::size_t>(i)] = kAlive;
        for (const int i : dropped) {
            at(after, at(before, i)) = at(after, i);
            at(before, at(after, i)) = at(before, i);
        }
        dropped.clear();
        for (const int i : judged) {
            const IntPoint& previous = points[static_cast<std::size_t>(at(before, i))];
            const IntPoint& point = points[static_cast<std::size_t>(i)];
            const IntPoint& next = points[static_cast<std::size_t>(at(after, i))];
            if (first.Judge(previous, point, next, NoCornerTable::StepCode(previous, point),
                            NoCornerTable::StepCode(point, next)))
                dropped.push_back(i);
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (state[i] != kGone)
            points[kept++] = points[i];
    points.resize(kept);
    // Second pass: one point at a time, its neighbours judged anew after
    // each removal, down to ten corners.
    for (bool removed = true; removed && points.size() > kKeepCorners;) {
        removed = false;
        for (std::size_t i = 0; i < points.size() && points.size() > kKeepCorners;) {
            if (IsNoCornerAt(points, i, SecondPassTable())) {
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            } else {
                ++i;
            }
        }
    }
}

// True when the mask's outermost rows and columns are all 0: a walk around
// its regions then never leaves it, and needs no bounds tests.
bool HasEmptyFrame(const Image8& mask)
{
    const auto zero = [](const uint8_t* from, int count) { return std::all_of(from, from + count, [](uint8_t v) { return v == 0; }); };
    if (!zero(mask.RowAt(0), mask.width) || !zero(mask.RowAt(mask.height - 1), mask.width))
        return false;
    for (int y = 1; y < mask.height - 1; ++y)
        if (mask.RowAt(y)[0] != 0 || mask.RowAt(y)[mask.width - 1] != 0)
            return false;
    return true;
}

// The boundary walk of Moore tracing from the first start pixel into
// `walk`; empty when there is none or it is isolated.
void WalkBoundary(Image8& mask, std::vector<IntPoint>& walk)
{
    walk.clear();
    int sx = -1, sy = -1;
    for (int y = 0; y < mask.height && sx < 0; ++y) {
        const uint8_t* row = mask.RowAt(y);
        for (int x = 1; x < mask.width; ++x)
            if (row[x] == 1 && row[x - 1] == 0) {
                sx = x;
                sy = y;
                break;
            }
    }
    if (sx < 0)
        return;

    // Entry: the first foreground neighbour of the start from direction 2 on.
    int toN = -1;
    for (int t = 0; t < 14; ++t) {
        const int d = (2 + t) % 8;
        if (ValueAt(mask, sx + kNeighbourX[d], sy + kNeighbourY[d]) != 0) {
            toN = d;
            break;
        }
    }
    if (toN < 0)
        return;
    const IntPoint n = {sx + kNeighbourX[toN], sy + kNeighbourY[toN]};
    // F: the last foreground neighbour of N, sweeping from back towards the
    // start, before the first background one.
    IntPoint f = {sx, sy};
    for (int t = 0; t < 8; ++t) {
        const int d = (toN + 4 + t) % 8;
        const IntPoint q = {n.x + kNeighbourX[d], n.y + kNeighbourY[d]};
        if (ValueAt(mask, q.x, q.y) == 0)
            break;
        f = q;
    }
    int direction = -1;
    for (int d = 0; d < 8; ++d)
        if (f.x + kNeighbourX[d] == n.x && f.y + kNeighbourY[d] == n.y)
            direction = d;
    if (direction < 0)  // F and N are one pixel: a region of one pixel
        return;

    const std::size_t limit = 100 * (static_cast<std::size_t>(mask.width) + static_cast<std::size_t>(mask.height));
    // With an empty frame the neighbours of the walk are read directly, by
    // their offsets from the current pixel.
    const bool framed = HasEmptyFrame(mask);
    const std::ptrdiff_t stride = mask.stride;
    std::ptrdiff_t offsets[8];
    for (int d = 0; d < 8; ++d)
        offsets[d] = kNeighbourY[d] * stride + kNeighbourX[d];
    IntPoint previous = f, current = n;
    while (walk.size() <= limit) {
        walk.push_back(previous);
        int next = -1;
        if (framed) {
            // The foreground neighbours as bits by direction, turned so
            // that bit t stands for direction + 5 + t: the first set bit is
            // the step, found without a branch a neighbour.
            const uint8_t* at = mask.PixelAt(current.y, current.x);
            uint32_t bits = 0;
            for (int d = 0; d < 8; ++d)
                bits |= static_cast<uint32_t>(at[offsets[d]] != 0) << d;
            const int first = (direction + 5) & 7;
            const uint32_t turned = ((bits >> first) | (bits << (8 - first))) & 0xFFu;
            if (turned != 0)
                next = (first + std::countr_zero(turned)) & 7;
        } else {
            for (int t = 0; t < 8; ++t) {
                const int d = (direction + 5 + t) % 8;  // (last direction - 3) mod 8, turning forward
                if (ValueAt(mask, current.x + kNeighbourX[d], current.y + kNeighbourY[d]) != 0) {
                    next = d;
                    break;
                }
            }
        }
        if (next < 0)
            break;
        const IntPoint step = {current.x + kNeighbourX[next], current.y + kNeighbourY[next]};
        uint8_t& visits = *mask.PixelAt(step.y, step.x);
        visits = static_cast<uint8_t>(std::min(visits + 1, 255));  // never wraps back to background
        previous = current;
        current = step;
        direction = next;
        if (previous.x == f.x && previous.y == f.y && current.x == n.x && current.y == n.y)
            break;
    }
}

// Paints the polygon with kMargin pixels around it and traces it back; false
// when there is nothing to paint or the mask would be too large.
bool RepaintAndTrace(EditablePolygon& polygon)
{
    OutlineBox box;
    if (!polygon.outline.GetBoundingBox(box))
        return false;
    Image8 mask;
    if (!AllocateMask(mask, int64_t(box.width) + 2 * kMargin, int64_t(box.height) + 2 * kMargin))
        return false;
    const int originX = box.left - kMargin, originY = box.top - kMargin;
    if (polygon.outline.Count() >= 4)
        PaintPolygon(Corners(polygon.outline), -originX, -originY, mask);
    TraceMask(polygon, mask, originX, originY);
    return true;
}

}  // namespace

void PaintPolygon(std::span<const OutlinePoint> corners, int shiftX, int shiftY, Image8& mask)
{
    if (corners.size() < 3 || mask.IsEmpty())
        return;
    std::vector<IntPoint> p(corners.size());
    int minY = INT32_MAX, maxY = INT32_MIN;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        p[i] = {corners[i].x + shiftX, corners[i].y + shiftY};
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    // Fill: pixel centres inside by the even-odd rule, edges taken half open
    // in y so that a vertex on a scan line counts once.
    std::vector<double> crossings;
    for (int y = std::max(minY, 0); y <= std::min(maxY, mask.height - 1); ++y) {
        crossings.clear();
        for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
            const IntPoint& a = p[j];
            const IntPoint& b = p[i];
            if ((a.y <= y) != (b.y <= y))
                crossings.push_back(a.x + static_cast<double>(y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        uint8_t* row = mask.RowAt(y);
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const int from = std::max(static_cast<int>(std::ceil(crossings[k])), 0);
            const int to = std::min(static_cast<int>(std::floor(crossings[k + 1])), mask.width - 1);
            for (int x = from; x <= to; ++x)
                row[x] = 1;
        }
    }
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        PaintLine(p[j].x, p[j].y, p[i].x, p[i].y, 1, mask);
}

void PaintLine(int x1, int y1, int x2, int y2, int width, Image8& mask)
{
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    const bool steep = -dy > dx;  // widen across the line's main direction
    int error = dx + dy;
    for (int x = x1, y = y1;;) {
        for (int w = -(width / 2); w <= width / 2; ++w)
            steep ? Set(mask, x + w, y) : Set(mask, x, y + w);
        if (x == x2 && y == y2)
            break;
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y += sy;
        }
    }
}

MaskPlacement RenderMask(const SpotOutline& outline, Image8& mask, int left, int top, int right, int bottom)
{
    OutlineBox box;
    if (!outline.GetBoundingBox(box)) {
        box = {0, 0, 1, 1};
    }
    int64_t width, height;
    int shapeLeft, shapeTop;
    if (left < 0 && top < 0) {
        // Centred in 127 x 127, grown to the shape so that no offset is
        // negative.
        width = std::max(kDefaultMaskSide, box.width);
        height = std::max(kDefaultMaskSide, box.height);
        shapeLeft = static_cast<int>(width - box.width - (width - box.width) / 2);
        shapeTop = static_cast<int>(height - box.height - (height - box.height) / 2);
    } else {
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = right < 0 ? left : right;
        bottom = bottom < 0 ? top : bottom;
        width = int64_t(left) + box.width + right;
        height = int64_t(top) + box.height + bottom;
        shapeLeft = left;
        shapeTop = top;
    }
    MaskPlacement placement{false, box.left - shapeLeft, box.top - shapeTop};
    if (!AllocateMask(mask, width, height))
        return placement;
    if (outline.Count() >= 4)
        PaintPolygon(Corners(outline), -placement.originX, -placement.originY, mask);
    placement.painted = true;
    return placement;
}

void ComputeCornerFeatures(std::span<const IntPoint> points, std::span<float> angles, std::span<float> distances)
{
    const std::size_t n = std::min({points.size(), angles.size(), distances.size()});
    for (std::size_t i = 0; i < n; ++i) {
        const CornerFeature f =
            FeatureAt(points[(i + points.size() - 1) % points.size()], points[i], points[(i + 1) % points.size()]);
        angles[i] = f.angle;
        distances[i] = f.distance;
    }
}

void TraceMask(EditablePolygon& polygon, Image8& mask, int offsetX, int offsetY)
{
    polygon.Clear();
    if (mask.IsEmpty())
        return;
    // Reused from call to call: a spot's walk is short, its allocations
    // would cost more than the walk.
    thread_local std::vector<IntPoint> points;
    WalkBoundary(mask, points);
    Thin(points);
    if (points.empty())
        return;
    // ToCoordinate of a whole number is that number held to the int16 range.
    const auto coordinate = [](int value, int offset) {
        return static_cast<int16_t>(std::clamp<int64_t>(int64_t(value) + offset, INT16_MIN, INT16_MAX));
    };
    for (const IntPoint& p : points)
        polygon.AddPoint({coordinate(p.x, offsetX), coordinate(p.y, offsetY)});
    polygon.AddPoint(polygon.outline.points.front());
}

void UniteOutlines(CropPolygon& polygon, const CropPolygon& other)
{
    if (polygon.outline.IsEmpty() || other.outline.IsEmpty())
        return;
    CropPolygon second = other;
    polygon.ComputeCentroid();
    second.ComputeCentroid();
    OutlineBox a, b;
    polygon.outline.GetBoundingBox(a);
    second.outline.GetBoundingBox(b);
    const int left = std::min(a.left, b.left) - kMargin;
    const int top = std::min(a.top, b.top) - kMargin;
    const int right = std::max(a.Right(), b.Right()) + kMargin - 1;
    const int bottom = std::max(a.Bottom(), b.Bottom()) + kMargin - 1;
    Image8 mask;
    if (!AllocateMask(mask, int64_t(right) - left + 1, int64_t(bottom) - top + 1))
        return;
    PaintPolygon(Corners(polygon.outline), -left, -top, mask);
    PaintPolygon(Corners(second.outline), -left, -top, mask);
    PaintLine(polygon.centreX - left, polygon.centreY - top, second.centreX - left, second.centreY - top, 3, mask);
    TraceMask(polygon, mask, left, top);
    polygon.ComputeCentroid();
}

void NormalizeOutline(EditablePolygon& polygon)
{
    // One round of painting and tracing can still move a corner by a pixel
    // (the thinned corners do not repaint every boundary pixel); repeating
    // until nothing moves makes a normalized outline a fixed point.
    for (int round = 0; round < kMaxNormalizeRounds; ++round) {
        const std::vector<OutlinePoint> before = polygon.outline.points;
        if (!RepaintAndTrace(polygon) || polygon.outline.points == before)
            return;
    }
}
