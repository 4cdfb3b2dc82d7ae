#include "analysis/VectorField.h"

#include "analysis/WorkerPool.h"
#include "core/base/ProgressScope.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The pattern look-ups yield to the user interface between blocks of this
// many centre spots of B.
constexpr int kSpotsPerYield = 1000;
// Centre spots per worker task: enough to amortise starting a task, small
// enough that the last task of a block does not leave the others idle.
constexpr int kSpotsPerTask = 32;

float BestScoreStart()
{
    return 1e30f;
}

PatternPoint PointOf(const SpotGrid& grid, int32_t spot)
{
    return {grid.X(spot), grid.Y(spot), grid.Intensity(spot)};
}

// 1 for a perfect fit, lower for worse ones; 0 where the cap leaves no scale
// to measure against (a zero distortion), so such a fit never passes a
// positive quality product.
float FitQuality(float score, int patternCount, float capSquared)
{
    const double scale = static_cast<double>(patternCount) * capSquared;
    if (!(scale > 0.0))
        return 0.0f;
    return static_cast<float>(1.0 - std::sqrt(static_cast<double>(score) / scale));
}

// Whole-pixel look-up centre of a position, false when it is not a number.
bool LookupCentre(double x, double y, int32_t& cx, int32_t& cy)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    cx = TruncatePosition(x);
    cy = TruncatePosition(y);
    return true;
}

int32_t ClampedTrunc(double v)
{
    return TruncatePosition(std::isfinite(v) ? v : 0.0);
}

// What ComputePrimaryVectors needs beyond the grids, derived once.
struct PrimarySetup {
    float scale = 1.0f;
    float capSquared = 0.0f;
    double minIntensityPercent = 0.0;
    int32_t radiusAX = 0, radiusAY = 0;     // pattern half axes on A
    int32_t shiftBX = 0, shiftBY = 0;       // candidate rectangle back on B
    const DetectionParameters* p = nullptr;
};

// A candidate of the rectangle look-up: its squared distance from the
// rectangle's centre and its place in grid order.
struct Candidate {
    double distance2 = 0.0;
    int32_t order = 0;
    int32_t spot = -1;
    PatternPoint point;
};

// One worker's scratch for MutualPartner, kept across its centre spots so
// that no look-up allocates.
struct PartnerScratch {
    explicit PartnerScratch(int patternSize) : patternB(patternSize), patternA(patternSize) {}
    SpotHeap patternB, patternA;
    std::vector<Candidate> candidates;
};

// The candidate of `grid` inside the rectangle with the lowest pattern score
// against `centre`, the first in grid order of equal scores; -1 when the
// rectangle holds none.
//
// The candidate nearest to the rectangle's centre is scored first, the rest
// in grid order: the true partner is usually the nearest, and once its low
// score is known the others' sums stop after a term or two (PatternScore's
// stopAt). The order of scoring does not change the winner: a candidate
// scored later but earlier in grid order still wins a tie, so its sum stops
// only above the best.
int32_t BestCandidate(const SpotGrid& grid, int32_t cx, int32_t cy, int32_t rx, int32_t ry,
                      const PatternPoint& centre, const SpotHeap& pattern, const PrimarySetup& setup, float factor,
                      std::vector<Candidate>& candidates, float& bestScore)
{
    const DetectionParameters& p = *setup.p;
    candidates.clear();
    grid.VisitSpan(grid.Span(cx, cy, rx, ry), [&](const SpotGrid::Slot& slot) {
        if (!SpotGrid::InRect(slot.x, slot.y, cx, cy, rx, ry))
            return;
        const double ddx = static_cast<double>(slot.x) - cx, ddy = static_cast<double>(slot.y) - cy;
        candidates.push_back({ddx * ddx + ddy * ddy, static_cast<int32_t>(candidates.size()), slot.spot,
                              {slot.x, slot.y, slot.intensity}});
    });
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i)
        if (candidates[i].distance2 < candidates[nearest].distance2)
            nearest = i;
    int32_t best = -1, bestOrder = -1;
    bestScore = BestScoreStart();
    const auto score = [&](const Candidate& candidate) {
        const bool winsTie = best >= 0 && candidate.order < bestOrder;
        const float stopAt = winsTie ? std::nextafter(bestScore, std::numeric_limits<float>::infinity()) : bestScore;
        const float value = PatternScore(candidate.point, centre, grid, pattern, setup.capSquared,
                                         p.PatternCentreWeight, p.PatternNeighbourWeight, p.PatternMaxDistortion,
                                         factor, stopAt);
        if (value < bestScore || (winsTie && value == bestScore)) {
            bestScore = value;
            best = candidate.spot;
            bestOrder = candidate.order;
        }
    };
    if (!candidates.empty())
        score(candidates[nearest]);
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (i != nearest)
            score(candidates[i]);
    return best;
}

// The A partner of B's spot c when the two choose each other and both fit
// qualities pass, else -1. patternB and patternA are the caller's scratch.
int32_t MutualPartner(int32_t c, const SpotGrid& gridB, const SpotGrid& gridA, const PrimarySetup& setup, int32_t dx,
                      int32_t dy, PartnerScratch& scratch)
{
    SpotHeap& patternB = scratch.patternB;
    SpotHeap& patternA = scratch.patternA;
    const DetectionParameters& p = *setup.p;
    if (!gridB.Holds(c))
        return -1;
    const PatternPoint centre = PointOf(gridB, c);
    const double threshold = static_cast<double>(centre.intensity) * setup.minIntensityPercent * 0.01;
    const auto thresholdF = static_cast<float>(threshold);
    CollectPattern(gridB, c, centre, p.PatternRadiusX, p.PatternRadiusY, thresholdF, patternB);
    if (patternB.Count() < 2)
        return -1;

    const double s = setup.scale;
    int32_t cx = 0, cy = 0;
    if (!LookupCentre(centre.x / s + dx, centre.y / s + dy, cx, cy))
        return -1;
    float scoreAB = 0.0f;
    const int32_t a =
        BestCandidate(gridA, cx, cy, p.MaxShiftX, p.MaxShiftY, centre, patternB, setup, 1.0f / setup.scale,
                      scratch.candidates, scoreAB);
    if (a < 0)
        return -1;
    const float qualityAB = FitQuality(scoreAB, patternB.Count(), setup.capSquared);

    const PatternPoint partner = PointOf(gridA, a);
    CollectPattern(gridA, a, partner, setup.radiusAX, setup.radiusAY, thresholdF, patternA);
    if (patternA.Count() < 2)
        return -1;
    if (!LookupCentre(s * partner.x - dx, s * partner.y - dy, cx, cy))
        return -1;
    float scoreBA = 0.0f;
    const int32_t back =
        BestCandidate(gridB, cx, cy, setup.shiftBX, setup.shiftBY, partner, patternA, setup, setup.scale,
                      scratch.candidates, scoreBA);
    if (back != c)
        return -1;
    const float qualityBA = FitQuality(scoreBA, patternA.Count(), setup.capSquared);
    if (qualityAB >= p.FitQualityLimit && qualityBA >= p.FitQualityLimit &&
        qualityAB * qualityBA > p.FitQualityProduct)
        return a;
    return -1;
}

// The vectors' displacements as the filter measures them and their A spots
// times sqrt(s), one array per field so that the conflict test of one
// vector against a run of others vectorizes.
struct FilterPoints {
    explicit FilterPoints(std::size_t n) : u(n, 0.0), w(n, 0.0), ax(n, 0.0), ay(n, 0.0), usable(n, 0) {}
    std::vector<double> u, w, ax, ay;
    std::vector<uint8_t> usable;
};

struct FilterTolerances {
    double abs2 = 0.0, relX2 = 0.0, relY2 = 0.0;
};

// Whether vectors i and j conflict: their displacements differ by more than
// the tolerances allow at their distance. Symmetric, as both differences
// only enter squared.
inline bool Conflicts(const FilterPoints& f, const FilterTolerances& t, std::size_t i, std::size_t j)
{
    const double du = f.u[i] - f.u[j], dw = f.w[i] - f.w[j];
    const double px = f.ax[i] - f.ax[j], py = f.ay[i] - f.ay[j];
    return (f.usable[i] & f.usable[j]) != 0 &&
           du * du + dw * dw > t.abs2 + t.relY2 * py * py + t.relX2 * px * px;
}

// Adds 2 to count[i] and count[j] for each j in (i, n) that conflicts with
// i: each unordered pair is met twice in the filter's walk, and each
// meeting counts for both.
void CountConflictsOfRow(const FilterPoints& f, const FilterTolerances& t, std::size_t i, std::size_t n,
                         int32_t* count)
{
    const double ui = f.u[i], wi = f.w[i], axi = f.ax[i], ayi = f.ay[i];
    if (!f.usable[i])
        return;
    int32_t row = 0;
    for (std::size_t j = i + 1; j < n; ++j) {
        const double du = ui - f.u[j], dw = wi - f.w[j];
        const double px = axi - f.ax[j], py = ayi - f.ay[j];
        const int32_t c = static_cast<int32_t>(f.usable[j] != 0) &
                          static_cast<int32_t>(du * du + dw * dw > t.abs2 + t.relY2 * py * py + t.relX2 * px * px);
        count[j] += 2 * c;
        row += c;
    }
    count[i] += 2 * row;
}

}  // namespace

float IntensityDissimilarity(float i, float j)
{
    if (i == 0.0f && j == 0.0f)
        return 0.0f;
    if (i == 0.0f || j == 0.0f)
        return 1000000.0f;
    const float d = i / j - j / i;
    return d * d;
}

void CollectPattern(const SpotGrid& grid, int32_t centreSpot, const PatternPoint& centre, int32_t ex, int32_t ey,
                    float threshold, SpotHeap& pattern)
{
    pattern.Clear();
    int32_t cx = 0, cy = 0;
    if (!LookupCentre(centre.x, centre.y, cx, cy))
        return;
    grid.VisitEllipse(cx, cy, ex, ey, [&](const SpotGrid::Slot& slot) {
        if (slot.spot == centreSpot || !(slot.intensity > threshold))
            return;
        const float ddx = slot.x - centre.x;
        const float ddy = slot.y - centre.y;
        const float key = slot.intensity / std::sqrt(ddx * ddx + ddy * ddy);
        // A key that is not a number would break the heap order; it only
        // arises from a neighbour of zero intensity on the centre itself.
        if (std::isnan(key))
            return;
        pattern.Push({slot.spot, key, slot.x, slot.y, slot.intensity});
    });
}

float PatternScore(const PatternPoint& candidate, const PatternPoint& centre, const SpotGrid& grid,
                   const SpotHeap& pattern, float capSquared, float centreWeight, float neighbourWeight,
                   int32_t radius, float factor, float stopAt)
{
    const bool mayStop = centreWeight >= 0.0f && neighbourWeight >= 0.0f && capSquared >= 0.0f;
    const float tx = candidate.x - factor * centre.x;
    const float ty = candidate.y - factor * centre.y;
    float score = centreWeight * IntensityDissimilarity(centre.intensity, candidate.intensity);
    if (mayStop && score >= stopAt)
        return score;
    for (const SpotHeap::Entry& entry : pattern.Entries()) {
        const float ex = factor * entry.x + tx;
        const float ey = factor * entry.y + ty;
        float best = capSquared;
        int32_t cx = 0, cy = 0;
        if (LookupCentre(ex, ey, cx, cy)) {
            // The spots of the circle's cells, the cheap distance test first:
            // it refuses most, and the circle test (in whole pixels) only
            // needs to confirm the rest.
            const double r2 = static_cast<double>(radius) * radius;
            grid.VisitSpan(grid.Span(cx, cy, radius, radius), [&](const SpotGrid::Slot& q) {
                const float qx = q.x - ex;
                const float qy = q.y - ey;
                const float d2 = qx * qx + qy * qy;
                if (d2 <= best && SpotGrid::InCircle(q.x, q.y, cx, cy, r2)) {
                    const float v = d2 + neighbourWeight * IntensityDissimilarity(entry.intensity, q.intensity);
                    if (v < best)
                        best = v;
                }
            });
        }
        score += best;
        if (mayStop && score >= stopAt)
            break;
    }
    return score;
}

void ComputePrimaryVectors(const DetectionParameters& parameters, const Image16& imageB, const Image16& imageA,
                           const MatchSpots& spotsB, const MatchSpots& spotsA, int32_t dx, int32_t dy,
                           MatchVectorArray& vectors)
{
    const DetectionParameters p = SanitizeMatchingParameters(parameters);
    PrimarySetup setup;
    setup.p = &p;
    setup.scale = p.ScalingFactor;
    setup.capSquared = static_cast<float>(p.PatternMaxDistortion) * static_cast<float>(p.PatternMaxDistortion);
    setup.minIntensityPercent = std::trunc(std::clamp<double>(p.PatternMinIntensity, -1e9, 1e9));
    setup.radiusAX = ClampedTrunc(std::floor(2.0 * p.PatternRadiusX * static_cast<double>(setup.scale)));
    setup.radiusAY = ClampedTrunc(std::floor(2.0 * p.PatternRadiusY * static_cast<double>(setup.scale)));
    setup.shiftBX = ClampedTrunc(static_cast<double>(p.MaxShiftX) * setup.scale);
    setup.shiftBY = ClampedTrunc(static_cast<double>(p.MaxShiftY) * setup.scale);

    const SpotGrid gridB(spotsB, imageB.width, imageB.height);
    const SpotGrid gridA(spotsA, imageA.width, imageA.height);
    const auto countB = static_cast<int32_t>(std::min<std::size_t>(spotsB.spots.size(), INT32_MAX));

    std::vector<int32_t> partners;
    for (int32_t first = 0; first < countB; first += kSpotsPerYield) {
        YieldForProgress();
        if (!ProgressShouldContinue())
            return;
        const int32_t end = first + std::min(kSpotsPerYield, countB - first);
        partners.assign(static_cast<std::size_t>(end - first), -1);
        const int tasks = (end - first + kSpotsPerTask - 1) / kSpotsPerTask;
        ParallelFor(tasks, [&](int task) {
            PartnerScratch scratch(p.PatternSize);
            const int32_t from = first + task * kSpotsPerTask;
            const int32_t to = std::min(end, from + kSpotsPerTask);
            for (int32_t c = from; c < to; ++c)
                partners[static_cast<std::size_t>(c - first)] =
                    MutualPartner(c, gridB, gridA, setup, dx, dy, scratch);
        });
        for (int32_t c = first; c < end; ++c) {
            const int32_t a = partners[static_cast<std::size_t>(c - first)];
            if (a < 0)
                continue;
            MatchVector vector;
            vector.spot1 = &spotsB.spots[static_cast<std::size_t>(c)];
            vector.spot0 = &spotsA.spots[static_cast<std::size_t>(a)];
            vector.kind = MatchVector::kPrimary;
            vectors.Append(vector);
        }
    }
}

void FilterPrimaryVectors(const DetectionParameters& parameters, MatchVectorArray& vectors, int32_t dx, int32_t dy)
{
    const DetectionParameters p = SanitizeMatchingParameters(parameters);
    if (p.FilterAbsDifference == 0.0f && p.FilterRelDifferenceX == 0.0f && p.FilterRelDifferenceY == 0.0f)
        return;
    const double s = p.ScalingFactor;
    const double k = std::sqrt(s);
    const double h = std::sqrt(1.0 / s);
    const double abs2 = static_cast<double>(p.FilterAbsDifference) * p.FilterAbsDifference;
    const double relX2 = static_cast<double>(p.FilterRelDifferenceX) * p.FilterRelDifferenceX * 0.0001;
    const double relY2 = static_cast<double>(p.FilterRelDifferenceY) * p.FilterRelDifferenceY * 0.0001;

    const int32_t n = vectors.Count();
    const auto N = static_cast<std::size_t>(n);
    FilterPoints points(N);
    for (std::size_t i = 0; i < N; ++i) {
        const MatchVector& v = vectors[static_cast<int32_t>(i)];
        if (v.spot0 == nullptr || v.spot1 == nullptr)
            continue;
        points.u[i] = k * v.spot0->x - h * v.spot1->x - dx;
        points.w[i] = k * v.spot0->y - h * v.spot1->y - dy;
        points.ax[i] = k * v.spot0->x;
        points.ay[i] = k * v.spot0->y;
        points.usable[i] = std::isfinite(points.u[i]) && std::isfinite(points.w[i]) && std::isfinite(points.ax[i]) &&
                           std::isfinite(points.ay[i]);
    }
    const FilterTolerances tolerances{abs2, relX2, relY2};

    // The conflict counts: each task takes every tasks-th row (so that the
    // shrinking rows of the triangle spread evenly) into counts of its own;
    // integer sums come out the same however the rows are split.
    const int tasks = static_cast<int>(std::min<std::size_t>(N / 64 + 1, 4 * static_cast<std::size_t>(AnalysisThreadCount())));
    std::vector<std::vector<int32_t>> partial(static_cast<std::size_t>(tasks));
    ParallelFor(tasks, [&](int task) {
        std::vector<int32_t>& counts = partial[static_cast<std::size_t>(task)];
        counts.assign(N, 0);
        for (std::size_t i = static_cast<std::size_t>(task); i < N; i += static_cast<std::size_t>(tasks))
            CountConflictsOfRow(points, tolerances, i, N, counts.data());
    });
    std::vector<int32_t> count(N, 0);
    for (const std::vector<int32_t>& counts : partial)
        for (std::size_t i = 0; i < N; ++i)
            count[i] += counts[i];
    // A vector without any conflict takes no part in the walk below.
    std::vector<uint8_t> inConflict(N, 0);
    for (std::size_t i = 0; i < N; ++i)
        inConflict[i] = count[i] > 0;

    // The conflicts in the order they were met (i, then j over all vectors),
    // found again rather than kept: a list would grow with the square of the
    // vectors on a badly matched pair. A removed vector's count becomes the
    // largest int, so it removes no partner later, and of equal counts the
    // first vector of the pair goes.
    constexpr int32_t kRemoved = std::numeric_limits<int32_t>::max();
    std::vector<uint8_t> removed(N, 0);
    const auto isHand = [&](std::size_t i) { return vectors[static_cast<int32_t>(i)].kind == MatchVector::kHand; };
    const auto mark = [&](std::size_t i) {
        if (isHand(i))
            return;
        count[i] = kRemoved;
        removed[i] = 1;
    };
    for (std::size_t i = 0; i < N; ++i) {
        if (!inConflict[i])
            continue;
        for (std::size_t j = 0; j < N; ++j) {
            if (i == j || !inConflict[j] || !Conflicts(points, tolerances, i, j))
                continue;
            if (isHand(j) || count[i] >= count[j])
                mark(i);
            if (isHand(i) || count[j] >= count[i])
                mark(j);
        }
    }

    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i)
        if (!removed[static_cast<std::size_t>(i)])
            vectors[kept++] = vectors[i];
    vectors.Resize(kept);
}
