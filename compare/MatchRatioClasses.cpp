/*
 * Sorts matched spot pairs into classes by intensity ratio and names those classes for the pie.
 * CountMatchRatioClasses takes each complete vector through MatchIntensityRatio and
 * MatchRatioClass; the labels are built separately from the same boundaries, so index i means the
 * same class in both results.
 */
#include "compare/MatchRatioClasses.h"

#include "compare/PieBins.h"

#include "core/match/MatchVector.h"
#include "core/spot/Spot.h"

#include <limits>

double MatchIntensityRatio(float intensityA, float intensityB)
{
    // Also taken when both intensities are 0, so 0 / 0 never yields a NaN that would compare false
    // with every boundary.
    if (intensityA == 0.0f)
        return std::numeric_limits<float>::max();
    return static_cast<double>(intensityB) / intensityA;
}

int MatchRatioClass(double ratio, std::span<const double> boundaries)
{
    int cls = 0;
    for (const double boundary : boundaries) {
        // A ratio equal to a boundary belongs to the class above it: with 0.3 and 3, a ratio of
        // 0.5 gives 1 and 3 gives 2.
        if (boundary > ratio)
            break;
        ++cls;
    }
    return cls;
}

std::vector<int> CountMatchRatioClasses(const MatchVectorArray& vectors, std::span<const double> boundaries)
{
    std::vector<int> counts(boundaries.size() + 1, 0);
    for (int i = 0; i < vectors.Count(); ++i) {
        const MatchVector& vector = vectors[i];
        if (vector.spot0 == nullptr || vector.spot1 == nullptr)
            continue;
        const double ratio =
            MatchIntensityRatio(vector.spot0->GetNormalizedIntensity(), vector.spot1->GetNormalizedIntensity());
        // The class is at most boundaries.size(), the last index of counts.
        ++counts[static_cast<std::size_t>(MatchRatioClass(ratio, boundaries))];
    }
    return counts;
}

std::vector<std::string> MatchRatioClassLabels(std::span<const double> boundaries, int classCount)
{
    std::vector<std::string> labels;
    for (int i = 0; i < classCount; ++i) {
        const auto at = [&](int k) {
            return k >= 0 && static_cast<std::size_t>(k) < boundaries.size()
                       ? FormatLimit(boundaries[static_cast<std::size_t>(k)])
                       : std::string("INF");
        };
        const std::string low = i == 0 ? "0" : at(i - 1);
        const std::string high = i == classCount - 1 ? "INF" : at(i);
        labels.push_back(low + "-" + high);
    }
    return labels;
}
