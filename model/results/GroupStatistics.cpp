#include "model/results/GroupStatistics.h"

#include "core/gel/Gel.h"
#include "core/gel/GelInfo.h"
#include "core/spot/Spot.h"
#include "core/multimatch/SuperSpot.h"
#include "model/results/TwoSampleStatistics.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace results {
namespace {

// A value that is not finite (an overflowing exp, a division by a vanishing
// sum) is as unavailable as one that could not be formed.
float FiniteOrUnavailable(double value)
{
    return std::isfinite(value) ? static_cast<float>(value) : -1.0f;
}

const std::string& PuzzleFraction(const Spot& spot)
{
    static const std::string none;
    return spot.gel != nullptr ? spot.gel->Info().PuzzleFractionId() : none;
}

bool OnAverageGel(const Spot& spot)
{
    return spot.gel != nullptr && spot.gel->IsAverageGel();
}

// A spot that is a replicate of its group: a valid spot on a real gel. An
// average gel ticked "Include in analysis" holds the group's mean, and
// counting it as one more replicate would shrink every variance and make
// unchanged proteins look significant.
bool IsReplicate(const Spot* spot)
{
    return IsValidSpot(spot) && !OnAverageGel(*spot);
}

// ln I of a replicate. A normalized intensity of 0 has no logarithm (a gel
// normalized by 0), so such a spot cannot enter the log-scale statistics.
bool LogIntensity(const Spot* spot, double& value)
{
    if (!IsReplicate(spot))
        return false;
    const double intensity = spot->GetNormalizedIntensity();
    if (!(intensity > 0.0))
        return false;
    value = std::log(intensity);
    return true;
}

// The intensities of one run of spots of the same puzzle fraction.
struct Run {
    double sum = 0.0;
    std::vector<double> values;
};

std::vector<Run> FractionRuns(GroupSpotArray group)
{
    std::vector<Run> runs;
    const std::string* previous = nullptr;
    for (const Spot* spot : group) {
        if (!IsReplicate(spot))
            continue;
        const std::string& fraction = PuzzleFraction(*spot);
        if (previous == nullptr || fraction != *previous)
            runs.emplace_back();
        previous = &fraction;
        const double intensity = spot->GetNormalizedIntensity();
        runs.back().sum += intensity;
        runs.back().values.push_back(intensity);
    }
    return runs;
}

std::vector<float> LogSample(GroupSpotArray group)
{
    std::vector<float> sample;
    for (const Spot* spot : group) {
        double value = 0.0;
        if (LogIntensity(spot, value))
            sample.push_back(static_cast<float>(value));
    }
    return sample;
}

}  // namespace

bool IsValidSpot(const Spot* spot)
{
    return spot != nullptr && (spot->flags & kExcludedFromStatistics) == 0 && spot->intensity > 0.0f;
}

int GetAveragingMode(GroupSpotArray group)
{
    bool withFraction = false;
    bool withoutFraction = false;
    for (const Spot* spot : group) {
        if (spot == nullptr || OnAverageGel(*spot))
            continue;
        (PuzzleFraction(*spot).empty() ? withoutFraction : withFraction) = true;
    }
    if (withFraction && withoutFraction)
        return 2;
    return withFraction ? 1 : 0;
}

float GeometricMeanIntensity(GroupSpotArray group)
{
    double sum = 0.0;
    int n = 0;
    for (const Spot* spot : group) {
        double value = 0.0;
        if (LogIntensity(spot, value)) {
            sum += value;
            ++n;
        }
    }
    if (n < 1)
        return -1.0f;
    return FiniteOrUnavailable(std::exp(sum / n));
}

float GeometricCoefficientOfVariation(GroupSpotArray group)
{
    double s1 = 0.0;
    double s2 = 0.0;
    int n = 0;
    for (const Spot* spot : group) {
        double value = 0.0;
        if (LogIntensity(spot, value)) {
            s1 += value;
            s2 += value * value;
            ++n;
        }
    }
    if (n < 2)
        return -1.0f;
    const double sd = std::sqrt(std::fabs(s2 - s1 * s1 / n) / (n - 1));
    return FiniteOrUnavailable(std::exp(sd) - 1.0);
}

float FractionSumIntensity(GroupSpotArray group)
{
    const std::vector<Run> runs = FractionRuns(group);
    if (runs.empty())
        return -1.0f;
    double total = 0.0;
    for (const Run& run : runs)
        total += run.sum / static_cast<double>(run.values.size());
    return FiniteOrUnavailable(total);
}

float FractionCoefficientOfVariation(GroupSpotArray group)
{
    const std::vector<Run> runs = FractionRuns(group);
    if (runs.empty())
        return -1.0f;
    double variances = 0.0;
    double means = 0.0;
    for (const Run& run : runs) {
        if (run.values.size() < 2)
            return -1.0f;
        const stats::MeanVariance figures = stats::ComputeMeanVariance(std::span<const double>(run.values));
        variances += figures.variance;
        means += figures.mean;
    }
    return FiniteOrUnavailable(std::sqrt(variances) / means);
}

float GroupAverageIntensity(GroupSpotArray group)
{
    switch (GetAveragingMode(group)) {
    case 0:
        return GeometricMeanIntensity(group);
    case 1:
        return FractionSumIntensity(group);
    default:
        return -1.0f;
    }
}

float GroupCoefficientOfVariation(GroupSpotArray group)
{
    switch (GetAveragingMode(group)) {
    case 0:
        return GeometricCoefficientOfVariation(group);
    case 1:
        return FractionCoefficientOfVariation(group);
    default:
        return -1.0f;
    }
}

int CountValidSpots(GroupSpotArray group)
{
    int count = 0;
    for (const Spot* spot : group) {
        if (IsReplicate(spot))
            ++count;
    }
    return count;
}

int GroupFrequency(GroupSpotArray group)
{
    return CountValidSpots(group);
}

int GroupGlobalFrequency(GroupSpotArray group)
{
    for (const Spot* spot : group) {
        if (!IsReplicate(spot))
            continue;
        if (const SuperSpot* superSpot = spot->GetSuperSpot())
            return superSpot->CountSpots(true);
    }
    return 1;
}

float GroupRegulationFactor(GroupSpotArray reference, GroupSpotArray group)
{
    // Gels with and without a puzzle fraction in one group have no average:
    // neither is there a factor. 0 would say the protein is missing from the
    // group, which holds it (and would put it into the lowest factor class).
    if (GetAveragingMode(group) == 2)
        return -1.0f;
    // Without a reference there is nothing to compare with, also when the
    // protein is missing from the group: 0 of 0 is no full down-regulation.
    const float referenceAverage = results::GroupAverageIntensity(reference);
    if (referenceAverage <= 0.0f)
        return -1.0f;
    const float groupAverage = results::GroupAverageIntensity(group);
    if (groupAverage < 0.0f)
        return 0.0f;
    return FiniteOrUnavailable(static_cast<double>(groupAverage) / referenceAverage);
}

LogIntensities CollectLogIntensities(GroupSpotArray reference, GroupSpotArray group)
{
    if (GetAveragingMode(reference) != 0 || GetAveragingMode(group) != 0)
        return {};
    return {LogSample(reference), LogSample(group)};
}

namespace {

thread_local LogSampleReuse* t_reuse = nullptr;

bool SameSpots(const std::vector<const Spot*>& key, GroupSpotArray spots)
{
    return std::equal(key.begin(), key.end(), spots.begin(), spots.end());
}

// The pair's samples: the thread's shared ones while a LogSampleReuse
// lives, else computed into `local`.
const LogIntensities& Samples(GroupSpotArray reference, GroupSpotArray group, LogIntensities& local)
{
    if (t_reuse != nullptr)
        return t_reuse->Get(reference, group);
    local = CollectLogIntensities(reference, group);
    return local;
}

}  // namespace

LogSampleReuse::LogSampleReuse() : previous_(std::exchange(t_reuse, this)) {}

LogSampleReuse::~LogSampleReuse()
{
    t_reuse = previous_;
}

const LogIntensities& LogSampleReuse::Get(GroupSpotArray reference, GroupSpotArray group)
{
    // What CollectLogIntensities gives, with the reference's part formed
    // once for as long as the reference stays.
    if (!valid_ || !SameSpots(referenceKey_, reference)) {
        referenceKey_.assign(reference.begin(), reference.end());
        referenceMode_ = GetAveragingMode(reference);
        referenceSample_ = referenceMode_ == 0 ? LogSample(reference) : std::vector<float>();
        valid_ = true;
        groupValid_ = false;
    }
    if (!groupValid_ || !SameSpots(groupKey_, group)) {
        groupKey_.assign(group.begin(), group.end());
        if (referenceMode_ != 0 || GetAveragingMode(group) != 0) {
            samples_ = {};
        } else {
            samples_.reference = referenceSample_;
            samples_.group = LogSample(group);
        }
        groupValid_ = true;
    }
    return samples_;
}

float GroupTTest(GroupSpotArray reference, GroupSpotArray group)
{
    LogIntensities local;
    const LogIntensities& samples = Samples(reference, group, local);
    return stats::WelchTTest(samples.reference, samples.group).p;
}

float GroupFTest(GroupSpotArray reference, GroupSpotArray group)
{
    LogIntensities local;
    const LogIntensities& samples = Samples(reference, group, local);
    return stats::FTest(samples.reference, samples.group).p;
}

float GroupMannWhitneyTest(GroupSpotArray reference, GroupSpotArray group)
{
    LogIntensities local;
    const LogIntensities& samples = Samples(reference, group, local);
    return stats::MannWhitneyTest(samples.reference, samples.group).p;
}

float GroupKolmogorovSmirnovTest(GroupSpotArray reference, GroupSpotArray group)
{
    // The test sorts its samples: it works on its own copy.
    LogIntensities local;
    LogIntensities samples = Samples(reference, group, local);
    return stats::KolmogorovSmirnovTest(samples.reference, samples.group).p;
}

float GroupParametricTTest(GroupSpotArray reference, GroupSpotArray group, float factor)
{
    LogIntensities local;
    const LogIntensities& samples = Samples(reference, group, local);
    return stats::ParametricTTest(samples.reference, samples.group, factor);
}

float GroupParametricMannWhitneyTest(GroupSpotArray reference, GroupSpotArray group, float factor)
{
    LogIntensities local;
    const LogIntensities& samples = Samples(reference, group, local);
    return stats::ParametricMannWhitneyTest(samples.reference, samples.group, factor);
}

}  // namespace results
