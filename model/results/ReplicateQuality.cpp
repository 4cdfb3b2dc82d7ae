#include "model/results/ReplicateQuality.h"

#include "core/base/HeapSort.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "model/results/GroupStatistics.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Below this many ratios the deviation is too uncertain to report.
constexpr std::size_t kMinimumRatios = 100;

// The normalized intensity of a valid spot; 0 for a missing or invalid one.
double UsableIntensity(const Spot* spot)
{
    if (spot == nullptr || !results::IsValidSpot(spot))
        return 0.0;
    const double intensity = spot->GetNormalizedIntensity();
    return intensity > 0.0 && std::isfinite(intensity) ? intensity : 0.0;
}

double IntensityProduct(const SpotPair& pair)
{
    return UsableIntensity(pair.first) * UsableIntensity(pair.second);
}

}  // namespace

bool CompareSpotPairs(const SpotPair& a, const SpotPair& b)
{
    return IntensityProduct(a) > IntensityProduct(b);
}

ReplicateQuality ComputeMinimalSignificantFactor(MultiMatch& multiMatch, const Gel& gel1, const Gel& gel2,
                                                 double trustFactor, int replicates, int maximumPairs,
                                                 bool zeroMean)
{
    ReplicateQuality result;
    const int count = multiMatch.GetSuperSpotCount();
    // Without a confidence level there is no factor: t = -1 would give the
    // reciprocal of the spread, which reads like a result.
    if (count <= 0 || replicates < 1 || !(trustFactor > 0.0) || !std::isfinite(trustFactor))
        return result;

    std::vector<SpotPair> pairs;
    pairs.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const SuperSpot* superSpot = multiMatch.SuperSpotAt(i);
        if (superSpot != nullptr)
            pairs.push_back({superSpot->GetSpotOnGel(&gel1), superSpot->GetSpotOnGel(&gel2)});
    }
    // Heap sort with "comes before" as its order puts the largest products
    // first.
    HeapSortWithCompare(pairs.data(), static_cast<int32_t>(pairs.size()), CompareSpotPairs);

    std::vector<double> ratios;
    for (const SpotPair& pair : pairs) {
        if (maximumPairs <= 0 || ratios.size() >= static_cast<std::size_t>(maximumPairs))
            break;
        const double first = UsableIntensity(pair.first);
        const double second = UsableIntensity(pair.second);
        if (first > 0.0 && second > 0.0)
            ratios.push_back(std::log(first / second));
    }
    const std::size_t n = ratios.size();
    result.pairsUsed = static_cast<int>(n);
    if (n < kMinimumRatios)
        return result;

    double mean = 0.0;
    if (!zeroMean) {
        for (const double ratio : ratios)
            mean += ratio;
        mean /= static_cast<double>(n);
    }
    double squares = 0.0;
    for (const double ratio : ratios)
        squares += (ratio - mean) * (ratio - mean);
    const double s = std::sqrt(squares / static_cast<double>(n - 1));

    const double u = std::exp(s);
    const double v = std::pow(u, 1.0 / std::sqrt(2.0 * replicates));
    result.replicateDeviationFactor = u;
    result.averageFactorSpread = v;
    result.groupsFactorSpread = std::pow(v, std::sqrt(2.0));
    result.minimalSignificantFactor = std::pow(v, trustFactor * std::sqrt(2.0));
    return result;
}
