#include "analysis/MatchingInputs.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any gel image (2^20 px), yet twice it still fits in an int.
constexpr int kMaxLength = 1 << 20;
// A pattern of more neighbours than this only costs time: ten is the default,
// and a pattern of a thousand already spans most of a gel.
constexpr int kMaxPatternSize = 1000;
// Each mesh node solves a dense system of at least this many vectors.
constexpr int kMaxMeshMinSpots = 256;

int ClampInt(int value, int low, int high)
{
    return std::clamp(value, low, high);
}

float ClampFloat(float value, float low, float high)
{
    return std::clamp(value, low, high);
}

}  // namespace

int32_t MatchSpots::IndexOf(const Spot* spot) const
{
    if (spot == nullptr || spots.empty())
        return -1;
    // Compared as addresses so that a spot of another list is never taken
    // for one of this list.
    const auto first = reinterpret_cast<std::uintptr_t>(spots.data());
    const auto at = reinterpret_cast<std::uintptr_t>(spot);
    if (at < first || (at - first) % sizeof(Spot) != 0)
        return -1;
    const std::uintptr_t index = (at - first) / sizeof(Spot);
    return index < spots.size() ? static_cast<int32_t>(index) : -1;
}

DetectionParameters SanitizeMatchingParameters(const DetectionParameters& parameters)
{
    DetectionParameters p(parameters);
    p.Sanitize();
    if (!(p.ScalingFactor > 0.0f))
        p.ScalingFactor = DetectionParameters{}.ScalingFactor;
    p.ScalingFactor = ClampFloat(p.ScalingFactor, 1.0f / 64.0f, 64.0f);
    p.MaxShiftX = ClampInt(p.MaxShiftX, 0, kMaxLength);
    p.MaxShiftY = ClampInt(p.MaxShiftY, 0, kMaxLength);
    p.PatternRadiusX = ClampInt(p.PatternRadiusX, 0, kMaxLength);
    p.PatternRadiusY = ClampInt(p.PatternRadiusY, 0, kMaxLength);
    p.PatternSize = ClampInt(p.PatternSize, 0, kMaxPatternSize);
    p.PatternMaxDistortion = ClampInt(p.PatternMaxDistortion, 0, kMaxLength);
    p.MeshMinSpots = ClampInt(p.MeshMinSpots, 1, kMaxMeshMinSpots);
    p.SecondaryMaxDistortion = ClampFloat(p.SecondaryMaxDistortion, 0.0f, static_cast<float>(kMaxLength));
    return p;
}
