/*
 * Cuts a closed outline along a segment by walking its real-valued corners. The entry point at the
 * end orients the corners so that their area is positive, then hands them to a one-shot worker.
 * The worker adds vertices at the crossings, keeps the stretches of the cut inside the outline,
 * breaks the outline into chains at their ends and joins the chains across them into rings. The
 * rings become integer polygons, and the caller's polygon and list are written after the last
 * check that can refuse the cut.
 */
#include "analysis/OutlineSplit.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace outline_split {

namespace {

double Cross(double ux, double uy, double vx, double vy)
{
    return ux * vy - uy * vx;
}

bool Same(const Point& a, const Point& b)
{
    return std::hypot(a.x - b.x, a.y - b.y) < kTolerance;
}

bool NearEnd(const Point& p, const Point& end)
{
    // The sum of the two distances is never less than the straight distance in Same, so a point
    // near an end here also passes Same against it.
    return std::fabs(p.x - end.x) + std::fabs(p.y - end.y) < kTolerance;
}

// The point where two non-parallel lines meet, as a1 + s (a2 - a1).
bool IntersectionPoint(const Point& a1, const Point& a2, const Point& b1, const Point& b2, Point& at)
{
    const double ax = a2.x - a1.x, ay = a2.y - a1.y, bx = b2.x - b1.x, by = b2.y - b1.y;
    const double det = Cross(ax, ay, bx, by);
    if (det == 0.0)
        return false;
    // For an edge (0,0)-(4,0) and a cut (1,-1)-(1,1), det is 8 and s is 2 / 8 = 0.25, which gives
    // the point (1,0).
    const double s = Cross(b1.x - a1.x, b1.y - a1.y, bx, by) / det;
    at = {a1.x + s * ax, a1.y + s * ay};
    return true;
}

struct CutPiece {
    Point from, to;
};

// A closed chain of points finished as a ring, or still open.
using Chain = std::vector<Point>;

// Holds the state of a single cut. Run's steps depend on their order: the first fills the
// parameters and adds the vertices, the second turns the parameters into pieces, and the chains
// are then broken where a vertex matches the end of a piece.
class Splitter {
public:
    Splitter(std::vector<Point> corners, Point p, Point q) : corners_(std::move(corners)), p_(p), q_(q) {}

    std::vector<Chain> Run()
    {
        SplitEdgesAtTheCut();
        CollectInteriorPieces();
        return BuildRings(BuildChains());
    }

private:
    double ParameterOf(const Point& v) const
    {
        const double ex = q_.x - p_.x, ey = q_.y - p_.y;
        // 0 at p and 1 at q; a vertical cut has no x extent, so y is used instead. Points beyond
        // the segment give values outside 0..1, which CollectInteriorPieces drops.
        return ex != 0.0 ? (v.x - p_.x) / ex : (v.y - p_.y) / ey;
    }

    // The outline's corners with a vertex added wherever the cut crosses an
    // edge away from its ends; the parameters of every crossing and of the
    // ends of edges that lie on the cut.
    void SplitEdgesAtTheCut()
    {
        std::vector<Point> vertices;
        const std::size_t n = corners_.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Point& a = corners_[i];
            const Point& b = corners_[(i + 1) % n];
            vertices.push_back(a);
            bool collinear = false;
            if (!SegmentsIntersect(a, b, p_, q_, collinear))
                continue;
            if (collinear) {
                // An edge along the cut has no single crossing; its two ends are already vertices,
                // so their parameters are enough.
                parameters_.push_back(ParameterOf(a));
                parameters_.push_back(ParameterOf(b));
                continue;
            }
            Point at;
            if (!IntersectionPoint(a, b, p_, q_, at))
                continue;
            parameters_.push_back(ParameterOf(at));
            // A crossing at a corner adds no vertex, as the corner itself then serves as the cut
            // point; a second one there would make a tiny edge.
            if (!NearEnd(at, a) && !NearEnd(at, b))
                vertices.push_back(at);
        }
        // Replaced after the loop, because a, b and n refer to the old corners.
        corners_ = std::move(vertices);
    }

    void CollectInteriorPieces()
    {
        std::sort(parameters_.begin(), parameters_.end());
        std::vector<double> t;
        for (double v : parameters_) {
            if (v < 0.0 || v > 1.0 || !std::isfinite(v))
                continue;
            // A cut through a corner is reported by both edges that meet there; 0.25, 0.25, 0.75
            // becomes 0.25, 0.75.
            if (t.empty() || v - t.back() > kParameterTolerance)
                t.push_back(v);
        }
        const auto along = [&](double s) { return Point{p_.x + s * (q_.x - p_.x), p_.y + s * (q_.y - p_.y)}; };
        // Stretches run between neighbouring crossings, so a segment that enters the outline and
        // stops inside has one crossing and yields no piece.
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            const Point a = along(t[i]), b = along(t[i + 1]);
            if (Same(a, b))
                continue;
            // The midpoint decides for the whole stretch, since no crossing lies within it. On a
            // notched outline crossed at 0.1, 0.4, 0.6 and 0.9, the gap from 0.4 to 0.6 is outside
            // and is dropped.
            if (ContainsPoint(corners_, (a.x + b.x) / 2, (a.y + b.y) / 2))
                pieces_.push_back({a, b});
        }
    }

    bool IsCutPoint(const Point& v) const
    {
        // Piece ends are recomputed from parameters and may differ from the vertices by rounding,
        // hence the tolerance.
        return std::any_of(pieces_.begin(), pieces_.end(),
                           [&](const CutPiece& c) { return Same(c.from, v) || Same(c.to, v); });
    }

    // Runs of the outline between consecutive cut points, each holding both
    // of its end points.
    std::deque<Chain> BuildChains() const
    {
        std::deque<Chain> chains;
        const std::size_t n = corners_.size();
        std::vector<std::size_t> cuts;
        for (std::size_t i = 0; i < n; ++i)
            if (IsCutPoint(corners_[i]))
                cuts.push_back(i);
        if (cuts.empty()) {
            // With nothing to cut, the whole outline is one chain; BuildRings closes it, and a
            // single ring tells the caller that there was no split.
            chains.push_back(corners_);
            return chains;
        }
        for (std::size_t c = 0; c < cuts.size(); ++c) {
            const std::size_t from = cuts[c], to = cuts[(c + 1) % cuts.size()];
            Chain chain;
            for (std::size_t i = from;; i = (i + 1) % n) {
                chain.push_back(corners_[i]);
                // With a single cut point, from equals to; the size test lets the walk go all the
                // way round instead of stopping at its first point.
                if (i == to && chain.size() > 1)
                    break;
            }
            chains.push_back(std::move(chain));
        }
        return chains;
    }

    // True when the join from `chain` through a cut piece to `next` stays on
    // one side of the cut.
    bool SameSide(const Chain& chain, const Chain& next) const
    {
        if (chain.size() < 2 || next.size() < 2)
            return true;
        bool collinear = false;
        // Compares the point before the end of one chain with the point after the start of the
        // other, as the end points themselves lie on the cut.
        return !SegmentsIntersect(chain[chain.size() - 2], next[1], p_, q_, collinear);
    }

    // Follows each chain to its end, crosses the cut along a piece and goes on from the other side
    // until it is back at its start. A 4 x 4 square cut down the middle gives two chains, and each
    // closes over the same piece into a ring of area 8. Pieces are not used up, because a ring on
    // either side borders them.
    std::vector<Chain> BuildRings(std::deque<Chain> open) const
    {
        std::vector<Chain> rings;
        while (!open.empty()) {
            Chain chain = std::move(open.front());
            open.pop_front();
            // Every join uses up one open chain, so this ends.
            for (;;) {
                if (chain.size() > 1 && Same(chain.back(), chain.front()))
                    break;
                bool joined = false;
                for (const CutPiece& piece : pieces_) {
                    const Point* other = Same(piece.from, chain.back()) ? &piece.to
                                         : Same(piece.to, chain.back()) ? &piece.from
                                                                        : nullptr;
                    if (!other)
                        continue;
                    // Closing is tried before joining another chain, so a ring ends as soon as it
                    // can.
                    if (Same(*other, chain.front()) && SameSide(chain, chain)) {
                        chain.push_back(chain.front());
                        joined = true;
                        break;
                    }
                    const auto next = std::find_if(open.begin(), open.end(), [&](const Chain& c) {
                        return Same(c.front(), *other) && SameSide(chain, c);
                    });
                    if (next != open.end()) {
                        chain.insert(chain.end(), next->begin(), next->end());
                        open.erase(next);
                        joined = true;
                        break;
                    }
                }
                if (!joined) {
                    // No piece leads on from here, so the ring is closed by a straight line to its
                    // start.
                    chain.push_back(chain.front());
                    break;
                }
            }
            rings.push_back(std::move(chain));
        }
        return rings;
    }

    std::vector<Point> corners_;
    Point p_, q_;
    // Positions along the cut, unsorted and possibly repeated or outside 0..1 until
    // CollectInteriorPieces filters them.
    std::vector<double> parameters_;
    std::vector<CutPiece> pieces_;
};

}  // namespace

double Area(const std::vector<Point>& ring)
{
    std::size_t n = ring.size();
    // A repeated closing point is left out of the count, so open and closed rings give the same
    // area.
    if (n >= 2 && Same(ring.front(), ring.back()))
        --n;
    if (n <= 2)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = ring[i];
        const Point& b = ring[(i + 1) % n];
        // Negating y makes (0,0), (0,4), (4,4), (4,0) sum to 32, an area of +16.
        sum += a.x * -b.y - b.x * -a.y;
    }
    return sum / 2.0;
}

bool SegmentsIntersect(const Point& a1, const Point& a2, const Point& b1, const Point& b2, bool& collinear)
{
    collinear = false;
    if (!BoxesOverlap({a1.x, a1.y, a2.x, a2.y}, {b1.x, b1.y, b2.x, b2.y}))
        return false;
    const double bx = b2.x - b1.x, by = b2.y - b1.y;
    const double l = Cross(bx, by, a1.x - b1.x, a1.y - b1.y);
    const double m = Cross(bx, by, a2.x - b1.x, a2.y - b1.y);
    // The zero tests are exact. An end on the cut's line counts as a hit once the boxes overlap,
    // even if the segment stops short of it; the parameter range sorts that out later.
    if (l == 0.0 || m == 0.0) {
        collinear = l == 0.0 && m == 0.0;
        return true;
    }
    const double ax = a2.x - a1.x, ay = a2.y - a1.y;
    return Cross(ax, ay, b2.x - a1.x, b2.y - a1.y) * Cross(ax, ay, b1.x - a1.x, b1.y - a1.y) < 0.0 && l * m < 0.0;
}

bool ContainsPoint(const std::vector<Point>& ring, double x, double y)
{
    bool inside = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point& a = ring[i];
        const Point& b = ring[j];
        // Counts the edges to the right of the point. Comparing both ends with the same > counts a
        // vertex at height y once and skips level edges, so the division is never by zero.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

}  // namespace outline_split

int SplitOutlineAlongSegment(CropPolygon& polygon, std::vector<CropPolygon>& pieces, double dx, double dy, double x0,
                             double y0)
{
    using namespace outline_split;
    if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(x0) || !std::isfinite(y0) ||
        (dx == 0.0 && dy == 0.0))
        return 0;
    std::vector<Point> corners;
    for (const OutlinePoint& p : polygon.outline.points)
        corners.push_back({double(p.x), double(p.y)});
    // A repeated closing point would form an edge of almost no length.
    if (corners.size() >= 2 && Same(corners.front(), corners.back()))
        corners.pop_back();
    double area = Area(corners);
    const bool turned = area < 0.0;
    if (turned) {
        std::reverse(corners.begin(), corners.end());
        area = -area;
    }
    if (area < kMinOutlineArea)
        return 0;

    std::vector<Chain> rings = Splitter(std::move(corners), {x0, y0}, {x0 + dx, y0 + dy}).Run();
    if (rings.size() <= 1)
        return 0;
    if (rings.size() > static_cast<std::size_t>(kMaxPieces))
        rings.resize(kMaxPieces);

    struct Piece {
        CropPolygon polygon;
        double area;
    };
    std::vector<Piece> made;
    for (Chain& ring : rings) {
        // Measured before turning back, while the sign still matches the positive orientation used
        // for the cut, and on the real-valued points before truncation.
        const double ringArea = Area(ring);
        if (turned)  // back to the way the outline was drawn
            std::reverse(ring.begin(), ring.end());
        Piece piece{CropPolygon(), ringArea};
        for (const Point& p : ring)
            piece.polygon.AddPoint({TruncateToCoordinate(p.x), TruncateToCoordinate(p.y)});
        piece.polygon.ComputeCentroid();
        made.push_back(std::move(piece));
    }
    std::size_t largest = 0;
    for (std::size_t i = 1; i < made.size(); ++i)
        if (made[i].area >= made[largest].area)  // the later piece wins a tie
            largest = i;
    // If the largest piece is too small, so are all the others; leaving here keeps both of the
    // caller's arguments untouched.
    if (made[largest].area < kMinPieceArea)
        return 0;

    pieces.clear();
    int kept = 0;
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (made[i].area < kMinPieceArea)
            continue;
        // Counts the largest piece too. A result of 1 means the others were too small, yet the
        // polygon is still replaced by that piece.
        ++kept;
        if (i != largest)
            pieces.push_back(std::move(made[i].polygon));
    }
    polygon = std::move(made[largest].polygon);
    return kept;
}
