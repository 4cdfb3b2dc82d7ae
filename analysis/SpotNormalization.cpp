/*
 * Computes gel factors in two stages that share no state. ComputeGelNormFactor scales a gel from
 * its own spots. For the joint stage, CollectRatioPairs picks matched intensities,
 * MakePairRatioRecord reduces those of one gel pair to a median ratio, SolvePairNormalization
 * turns the records into one logarithmic correction per gel, and ApplyPairCorrections applies
 * these to the factors. Unusable input yields a factor of 1, an empty optional or an empty vector.
 */
#include "analysis/SpotNormalization.h"

#include "analysis/HeapSort.h"

#include "core/match/LeastSquares.h"

#include <algorithm>
#include <cmath>

namespace {

bool UsableFactor(double value)
{
    return std::isfinite(value) && value > 0.0;
}

}  // namespace

float ComputeGelNormFactor(const DetectionParameters& parameters, std::span<const Spot* const> spots)
{
    const float point = parameters.NormalizationPoint;
    // The negated comparison sends a NaN point here along with the negative ones.
    if (!(point >= 0.0f))
        return 1.0f;
    if (point == 0.0f) {
        double sum = 0.0;
        for (const Spot* spot : spots) {
            if (spot->active)
                sum += spot->intensity;
        }
        // A sum of 500 gives factor 2; a sum of 0 gives infinity, which UsableFactor turns into 1.
        const double factor = 1.0 / (sum * 0.001);
        return UsableFactor(factor) ? static_cast<float>(factor) : 1.0f;
    }
    // Descending intensity, inactive spots counting 0; on equal keys the
    // active spot comes first, so that every active spot of intensity 0 still
    // counts among the leading active ones.
    struct Entry {
        float key;
        bool active;
    };
    std::vector<Entry> entries;
    entries.reserve(spots.size());
    for (const Spot* spot : spots)
        entries.push_back({spot->active ? spot->intensity : 0.0f, spot->active});
    HeapSort(std::span<Entry>(entries), [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key > b.key : (a.active && !b.active);
    });
    // The active spots form a prefix only while no active intensity is negative, because inactive
    // ones carry key 0.
    const auto firstInactive = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.active; });
    const int64_t n = firstInactive - entries.begin();
    if (n == 0)
        return 1.0f;
    // floor((1 - point / 100) n), written so that whole-number points give
    // exact products: (1 - 95 x 0.01) x 100 is 4.999... in doubles, and the
    // spot at 5 % from the top of 100 would be the 5th instead of the 6th.
    int64_t index =
        static_cast<int64_t>(std::floor((100.0 - static_cast<double>(point)) * static_cast<double>(n) / 100.0));
    // A point above 100 makes the index negative, and a tiny positive one can round it up to n.
    index = std::clamp<int64_t>(index, 0, n - 1);
    const double factor = 1.0 / static_cast<double>(entries[static_cast<size_t>(index)].key);
    return UsableFactor(factor) ? static_cast<float>(factor) : 1.0f;
}

std::vector<IntensityPair> CollectRatioPairs(const DetectionParameters& parameters, bool selectedOnly,
                                             std::span<const MatchedIntensities> vectors)
{
    std::vector<IntensityPair> pairs;
    for (const MatchedIntensities& vector : vectors) {
        // With selectedOnly neither the kind nor UseSecondaryVectors counts: a selected secondary
        // vector is taken even when secondary ones are switched off.
        const bool takes = selectedOnly ? vector.bothSelected
                                        : (vector.kind != 0 || parameters.UseSecondaryVectors);
        if (takes)
            pairs.push_back({vector.onGelI, vector.onGelJ});
    }
    return pairs;
}

bool PairTakesPart(const DetectionParameters& parameters, bool mfaI, bool mfaJ)
{
    return parameters.RunMfaNormalization || !mfaI || !mfaJ;
}

std::optional<PairRatioRecord> MakePairRatioRecord(int gelI, int gelJ, bool mfaI, bool mfaJ,
                                                   std::vector<IntensityPair> pairs)
{
    if (pairs.empty())
        return std::nullopt;
    // (a, b) stands before (c, d) when a / b <= c / d, compared without
    // dividing so that a zero intensity sorts instead of dividing by it.
    HeapSort(std::span<IntensityPair>(pairs), [](const IntensityPair& x, const IntensityPair& y) {
        // For (1, 2) and (3, 4) this tests 2 x 3 >= 4 x 1, so 1/2 stands before 3/4. It also holds
        // for equal ratios, which std::sort does not allow in a comparator.
        return static_cast<double>(x.second) * y.first >= static_cast<double>(y.second) * x.first;
    });
    const size_t count = pairs.size();
    // Same index as k = 2 in the loop below, so this test covers the ratio that Median() returns.
    // Of 7 pairs it is index 3.
    const IntensityPair& median = pairs[5 * count / 10];
    if (median.first == 0.0f || median.second == 0.0f)
        return std::nullopt;
    PairRatioRecord record;
    record.gelI = gelI;
    record.gelJ = gelJ;
    record.mfaI = mfaI;
    record.mfaJ = mfaJ;
    record.pairCount = static_cast<int>(std::min<size_t>(count, INT32_MAX));
    for (int k = 0; k < 5; ++k) {
        const IntensityPair& at = pairs[static_cast<size_t>(k + 3) * count / 10];
        // Only the median is checked; the other four ratios may be 0, infinite or NaN.
        record.ratios[k] = static_cast<double>(at.first) / static_cast<double>(at.second);
    }
    if (!UsableFactor(record.Median()))
        return std::nullopt;
    return record;
}

std::vector<double> SolvePairNormalization(std::span<const PairRatioRecord> records, int gelCount)
{
    if (gelCount <= 0)
        return {};
    std::vector<const PairRatioRecord*> usable;
    for (const PairRatioRecord& record : records) {
        if (record.gelI >= 0 && record.gelI < gelCount && record.gelJ >= 0 && record.gelJ < gelCount)
            usable.push_back(&record);
    }
    // SolveMinimumNormLeastSquares refuses fewer rows than columns. Two records for four gels
    // therefore get two extra zero rows, which read 0 = 0 and constrain nothing.
    const int rows = std::max(static_cast<int>(usable.size()), gelCount);
    std::vector<double> a(static_cast<size_t>(rows) * static_cast<size_t>(gelCount), 0.0);
    std::vector<double> b(static_cast<size_t>(rows), 0.0);
    for (size_t r = 0; r < usable.size(); ++r) {
        const PairRatioRecord& record = *usable[r];
        double* row = a.data() + r * static_cast<size_t>(gelCount);
        // In a mixed pair only the gel that is not MFA gets a coefficient: x_i = ln(median) when
        // gel j is MFA, -x_j = ln(median) when gel i is.
        if (!record.mfaI)
            row[record.gelI] += 1.0;
        if (record.mfaI || !record.mfaJ)
            row[record.gelJ] -= 1.0;
        // Needs a positive finite median, which MakePairRatioRecord ensures for its records.
        b[r] = std::log(record.Median());
    }
    return SolveMinimumNormLeastSquares(std::move(a), rows, gelCount, b);
}

std::vector<float> ApplyPairCorrections(std::span<const float> factors, std::span<const double> corrections)
{
    std::vector<float> result(factors.begin(), factors.end());
    // Factors without a correction stay as they are, so the empty result of a failed solve changes
    // nothing.
    for (size_t g = 0; g < result.size() && g < corrections.size(); ++g) {
        // Two ordinary gels with median ratio 4 get corrections ln 2 and -ln 2: gel i's factor is
        // halved, gel j's doubled, and the ratio becomes 1.
        const double corrected = static_cast<double>(result[g]) * (1.0 / std::exp(corrections[g]));
        if (UsableFactor(corrected))
            result[g] = static_cast<float>(corrected);
    }
    return result;
}

std::vector<double> SolveMinimumNormLeastSquares(std::vector<double> a, int m, int n, std::span<const double> b,
                                                 double cutoff)
{
    if (n <= 0 || m < n || a.size() != static_cast<size_t>(m) * static_cast<size_t>(n) ||
        b.size() != static_cast<size_t>(m))
        return {};
    DoubleMatrix u;
    u.rows = m;
    u.columns = n;
    u.stride = n;
    u.values = std::move(a);
    std::vector<double> w;
    DoubleMatrix v;
    if (!SingularValueDecomposition(u, w, v))
        return {};
    // Directions the equations do not fix (a gel in no equation, the common
    // scale of a connected set of gels) get no share of the solution.
    for (double& value : w) {
        // The cutoff is absolute, not relative to the largest singular value. The negated test
        // also zeroes a NaN.
        if (!(value >= cutoff))
            value = 0.0;
    }
    std::vector<double> x;
    SvdBackSubstitute(u, w, v, std::vector<double>(b.begin(), b.end()), x);
    return x;
}
