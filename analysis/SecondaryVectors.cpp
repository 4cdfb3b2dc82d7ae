/*
 * Pairs spots of two gels that are not in a vector yet and appends the pairs as secondary vectors.
 * The existing vectors first mark their spots in one SideState per gel; ChoosePartners then runs
 * once in each direction, and DropOneSided keeps only the choices that are returned. The final
 * loop tests activity and quality of the remaining pairs, reactivates spots and appends. Since
 * `active` changes only there, both searches work on the same state.
 */
#include "analysis/SecondaryVectors.h"

#include "analysis/SpotGrid.h"
#include "analysis/VectorField.h"

#include <cmath>
#include <vector>

namespace {

// The weight of intensity in the pass from A to B: fixed, whatever the
// setting, so that the two passes can disagree on spots of very different
// intensity and the mutual test then refuses them.
constexpr float kReverseIntensityWeight = 15.0f;

// One gel's scratch state for the call: whether a spot is in a vector, and
// the partner it chose (a list index of the other gel, -1 for none).
struct SideState {
    explicit SideState(std::size_t n) : matched(n, 0), partner(n, -1) {}
    std::vector<uint8_t> matched;
    std::vector<int32_t> partner;
};

// Lets each searcher of `from` choose its best candidate of `toGrid`.
void ChoosePartners(const MatchSpots& from, SideState& fromState, const SpotGrid& toGrid, const SideState& toState,
                    const TransformMesh& mesh, float maxDistortion, float intensityWeight)
{
    const float maxD2 = maxDistortion * maxDistortion;
    const auto radius = static_cast<int32_t>(maxDistortion);
    for (std::size_t i = 0; i < from.spots.size(); ++i) {
        const Spot& spot = from.spots[i];
        const bool searcher = spot.active || (spot.flags & SecondaryVectorFlags::kSearcherFlag) != 0;
        if (!searcher || fromState.matched[i])
            continue;
        // Copies, since TransformPoint writes the mapped position back into its arguments and the
        // spot must keep its own.
        double mx = spot.x, my = spot.y;
        mesh.TransformPoint(mx, my);
        if (!std::isfinite(mx) || !std::isfinite(my))
            continue;
        const auto px = static_cast<float>(mx), py = static_cast<float>(my);
        const float intensity = from.NormalizedIntensity(i);
        int32_t best = -1;
        float bestScore = 1e10f;
        SpotGridCircle circle(toGrid, TruncatePosition(px), TruncatePosition(py), radius);
        for (int32_t c = circle.Next(); c >= 0; c = circle.Next()) {
            const float ddx = toGrid.X(c) - px, ddy = toGrid.Y(c) - py;
            const float d2 = ddx * ddx + ddy * ddy;
            // Distance 3 with dissimilarity 0.5 at weight 15 scores 9 + 7.5 = 16.5 and loses to
            // distance 4 with dissimilarity 0, which scores 16. On equal scores the candidate met
            // first stays.
            const float score = d2 + intensityWeight * IntensityDissimilarity(intensity, toGrid.Intensity(c));
            if (score < bestScore && d2 < maxD2) {
                bestScore = score;
                best = c;
            }
        }
        // Testing `matched` inside the loop instead would hand the searcher its second-best
        // candidate.
        if (best >= 0 && !toState.matched[static_cast<std::size_t>(best)])
            fromState.partner[i] = best;
    }
}

// Drops every partner of `side` that did not choose the spot back.
void DropOneSided(SideState& side, const SideState& other)
{
    // If spot 3 chose 7 but 7 chose 5, spot 3 loses its partner. Once both sides have been through
    // this, the two lists mirror each other.
    for (std::size_t i = 0; i < side.partner.size(); ++i) {
        const int32_t p = side.partner[i];
        if (p >= 0 && other.partner[static_cast<std::size_t>(p)] != static_cast<int32_t>(i))
            side.partner[i] = -1;
    }
}

}  // namespace

void IdentifySecondaryVectors(const DetectionParameters& parameters, const Image16& imageB, const Image16& imageA,
                              const MatchSpots& spotsB, const MatchSpots& spotsA, const TransformMesh& forward,
                              const TransformMesh& inverse, MatchVectorArray& vectors)
{
    const DetectionParameters p = SanitizeMatchingParameters(parameters);
    SideState stateB(spotsB.spots.size()), stateA(spotsA.spots.size());
    for (const MatchVector& v : vectors) {
        const int32_t b = spotsB.IndexOf(v.spot1);
        const int32_t a = spotsA.IndexOf(v.spot0);
        // Each end is marked on its own, so a spot stays out of the search even when the other end
        // of its vector is not in the list.
        if (b >= 0)
            stateB.matched[static_cast<std::size_t>(b)] = 1;
        if (a >= 0)
            stateA.matched[static_cast<std::size_t>(a)] = 1;
        if (a >= 0 && b >= 0) {
            stateB.partner[static_cast<std::size_t>(b)] = a;
            stateA.partner[static_cast<std::size_t>(a)] = b;
        }
    }

    const SpotGrid gridB(spotsB, imageB.width, imageB.height);
    const SpotGrid gridA(spotsA, imageA.width, imageA.height);
    const float R = p.SecondaryMaxDistortion;
    // Each call writes only its own side's partners and reads `matched`, which neither changes, so
    // the order of the two does not matter; both must be done before DropOneSided.
    ChoosePartners(spotsB, stateB, gridA, stateA, inverse, R, p.SecondaryIntensityWeight);
    ChoosePartners(spotsA, stateA, gridB, stateB, forward, R, kReverseIntensityWeight);
    DropOneSided(stateB, stateA);
    DropOneSided(stateA, stateB);

    const auto qualifies = [&](const MatchSpots& side, std::size_t i) {
        return side.spots[i].active || side.Quality(i) >= p.ReactivationLimit;
    };
    const auto reactivate = [](Spot& spot) {
        if (!spot.active) {
            spot.flags |= SecondaryVectorFlags::kReactivatedFlag;
            spot.active = true;
        }
    };
    for (std::size_t b = 0; b < spotsB.spots.size(); ++b) {
        const int32_t a = stateB.partner[b];
        // Spots of earlier vectors can still hold their partners here; without the `matched` test
        // those pairs would be appended again.
        if (a < 0 || stateB.matched[b])
            continue;
        const auto ai = static_cast<std::size_t>(a);
        Spot& spotB = spotsB.spots[b];
        Spot& spotA = spotsA.spots[ai];
        // One spot has to be active already: two inactive spots are refused however high their
        // quality.
        const bool accepted = (spotB.active || spotA.active) && qualifies(spotsB, b) && qualifies(spotsA, ai);
        if (!accepted) {
            stateB.partner[b] = -1;
            stateA.partner[ai] = -1;
            continue;
        }
        reactivate(spotB);
        reactivate(spotA);
        stateB.matched[b] = 1;
        stateA.matched[ai] = 1;
        MatchVector vector;
        // The vector points at the caller's own spots, so these must stay in place while it is in
        // use.
        vector.spot1 = &spotB;
        vector.spot0 = &spotA;
        vector.kind = MatchVector::kSecondary;
        vectors.Append(vector);
    }
}
