/*
 * Clears a spot's fit statistics and builds its three model curves, which take their length from
 * values and their decay from cutCountF, so both must be set first.
 */
#include "analysis/SpotFitData.h"

#include <algorithm>
#include <cmath>

namespace SpotShapeStatistics {

void Reset(SpotFitData& fit)
{
    fit.values.clear();
    fit.weights.clear();
    fit.ring.clear();
    fit.firstIndex = fit.cutCount = fit.rank95Index = fit.count = 0;
    fit.baseValue = 0;
    fit.cutCountF = fit.height = fit.baseF = 0.0f;
}

void AllocateHistograms(SpotFitData& fit)
{
    const std::size_t n = fit.values.size();
    fit.exponential.assign(n, 0.0f);
    fit.constant.assign(n, 0.0f);
    fit.quadratic.assign(n, 0.0f);
    const float s = fit.cutCountF;
    // Written so that a NaN cut count also leaves the curves at zero.
    if (!(s > 0.0f))
        return;
    // With s = 10, index 10 gets about 0.37, 1 and 0.01.
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<float>(i);
        fit.exponential[i] = std::exp(-x / s);
        fit.constant[i] = 1.0f;
        fit.quadratic[i] = 0.0001f * x * x;
    }
}

}  // namespace SpotShapeStatistics
