#pragma once

#include "core/settings/DetectionParameters.h"
#include "core/spot/Spot.h"

#include <cmath>
#include <cstdint>
#include <span>

// MatchSpots: one gel's spots as the matching computations see them: the
// gel's spot list and what the matchers read beside the records. They compare
// normalized intensities only: either given per spot (`normalizedIntensity`,
// parallel to `spots`, for intensities that are not one factor times the raw
// one) or the raw intensity times `intensityScale` (the gel's and the
// experiment's normalization). `quality` optionally gives the quality of each
// spot's outline (parallel to `spots`; empty means 1.0 for every spot, as
// for spots without an outline). The computations keep their scratch state
// to themselves; the spots are changed only where a matcher reactivates a
// spot it pairs.
struct MatchSpots {
    std::span<Spot> spots;
    float intensityScale = 1.0f;
    std::span<const float> normalizedIntensity = {};
    std::span<const float> quality = {};

    float NormalizedIntensity(std::size_t i) const
    {
        return i < normalizedIntensity.size() ? normalizedIntensity[i] : spots[i].intensity * intensityScale;
    }
    float Quality(std::size_t i) const { return i < quality.size() ? quality[i] : 1.0f; }
    // The list index of a spot of this list, -1 for null or a spot elsewhere.
    int32_t IndexOf(const Spot* spot) const;
};

// The matching parameters of a working record, made safe to compute with:
// every non-finite value takes its default (DetectionParameters::Sanitize), a
// scaling factor that is not positive takes the default 1 and larger or
// smaller ones are held to [1/64, 64] (no gel image is 64 times the size of
// another), lengths and counts of the primary matcher become at least 0 and
// at most what pixel arithmetic in 32 bits can carry (PatternSize at most
// 1000), and MeshMinSpots is held to [1, 256]. Only the
// matching fields are touched; MeshLogGridSize is left for the mesh
// computation to accept or refuse.
DetectionParameters SanitizeMatchingParameters(const DetectionParameters& parameters);

// Whole-pixel coordinate of a finite position for a grid look-up: truncated
// toward zero like an integer conversion, far-away values held to +-2^30 so
// that no conversion overflows. Callers skip non-finite positions first; NaN
// gives 2^30, which finds nothing in a grid of real gel size. Inline: every
// pattern look-up takes one.
inline int32_t TruncatePosition(double value)
{
    constexpr double kLimit = 1 << 30;
    if (!(value > -kLimit))  // NaN too
        return std::isnan(value) ? static_cast<int32_t>(kLimit) : -static_cast<int32_t>(kLimit);
    if (value > kLimit)
        return static_cast<int32_t>(kLimit);
    return static_cast<int32_t>(value);
}
