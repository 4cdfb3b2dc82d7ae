#pragma once

#include <span>
#include <vector>

struct Spot;

// Statistics of one superspot within one gel group, and between a group and
// its reference group: the values behind the results table's group columns
// and the range conditions of analysis sets.
//
// A group spot array holds one entry per gel of a group, in the order of the
// compared gels: the superspot's spot on that gel, or null. Only valid spots
// on real gels enter a statistic: a spot whose flag 0x100 is clear and whose
// raw intensity is above 0, on a gel that is not an average gel (an average
// gel holds the group's mean, not one more replicate). "Intensity" always
// means the normalized intensity. A value that cannot be computed is -1
// (reals) or stays a count of 0.
//
// Gels that belong to a puzzle fraction (a piece of a larger gel) are
// averaged per run of equal fractions and the runs summed, as a protein
// split across pieces is the sum of its parts; a group that mixes gels with
// and without a fraction has no average.
namespace results {

using GroupSpotArray = std::span<Spot* const>;

// The spot bit that keeps a spot out of every statistic.
inline constexpr unsigned kExcludedFromStatistics = 0x100;

bool IsValidSpot(const Spot* spot);

// Over the entries holding a spot (valid or not) on a gel that is not an
// average gel: 0 when none of their gels has a puzzle fraction, 1 when all
// have one, 2 when both occur. 0 for an array without such spots.
int GetAveragingMode(GroupSpotArray group);

// exp of the mean of ln I over the valid spots; -1 without any.
float GeometricMeanIntensity(GroupSpotArray group);
// exp(sd) - 1 with sd the sample deviation of ln I (a fraction); -1 below
// two valid spots.
float GeometricCoefficientOfVariation(GroupSpotArray group);
// The sum over the fraction runs of each run's mean intensity; -1 without a
// valid spot.
float FractionSumIntensity(GroupSpotArray group);
// sqrt(sum of the runs' variances) / (sum of their means); -1 without a
// valid spot or when a run has fewer than two.
float FractionCoefficientOfVariation(GroupSpotArray group);

// "Avg": by averaging mode, the geometric mean (0), the fraction sum (1) or
// -1 (mixed). Call it qualified: the core's dispatcher of the same name
// (which RegisterColumnValueServices points here) is found by argument
// lookup too.
float GroupAverageIntensity(GroupSpotArray group);
// "CV": the geometric (0) or fraction (1) coefficient of variation, -1
// (mixed); a fraction, shown times 100.
float GroupCoefficientOfVariation(GroupSpotArray group);
// Valid spots on gels that are not average gels ("Grp.Frq.").
int CountValidSpots(GroupSpotArray group);
int GroupFrequency(GroupSpotArray group);
// The number of real spots (average gels skipped) of the superspot of the
// first valid spot on a non-average gel whose link holds a loaded
// superspot; 1 when there is none.
int GroupGlobalFrequency(GroupSpotArray group);

// "Fac": the group's average over the reference group's. -1 when the
// reference has no average (the protein is missing there, also when it is
// missing from the group too) or the group is mixed; 0 when the protein is
// missing from the group only.
float GroupRegulationFactor(GroupSpotArray reference, GroupSpotArray group);

// The samples of the two-sample tests: ln of the intensities of the valid
// spots of each array, in array order, when neither array uses puzzle
// fractions; otherwise two empty samples (every test then gives -1).
struct LogIntensities {
    std::vector<float> reference;
    std::vector<float> group;
};
LogIntensities CollectLogIntensities(GroupSpotArray reference, GroupSpotArray group);

// While one lives on a thread, the two-sample tests on that thread share the
// log samples of the last pair of arrays they were given (compared spot by
// spot): an export asks every test of a superspot's group in a row. The
// reference array's sample is kept too, as every group of a row usually
// has the same reference. Spots must not change while it lives.
class LogSampleReuse {
public:
    LogSampleReuse();
    ~LogSampleReuse();
    LogSampleReuse(const LogSampleReuse&) = delete;
    LogSampleReuse& operator=(const LogSampleReuse&) = delete;

    // The samples of the pair, computed only when the pair differs from the
    // last one.
    const LogIntensities& Get(GroupSpotArray reference, GroupSpotArray group);

private:
    std::vector<const Spot*> referenceKey_;
    std::vector<const Spot*> groupKey_;
    // The reference array's averaging mode and, when it is 0, its sample.
    int referenceMode_ = 0;
    std::vector<float> referenceSample_;
    LogIntensities samples_;
    bool valid_ = false;  // the reference key holds
    bool groupValid_ = false;  // and the group key and samples too
    LogSampleReuse* previous_ = nullptr;
};

// p-values of the two-sample tests on the log intensities; -1 when a test
// cannot run.
float GroupTTest(GroupSpotArray reference, GroupSpotArray group);
float GroupFTest(GroupSpotArray reference, GroupSpotArray group);
float GroupMannWhitneyTest(GroupSpotArray reference, GroupSpotArray group);
float GroupKolmogorovSmirnovTest(GroupSpotArray reference, GroupSpotArray group);
// One-sided p-values that the group differs from the reference by more
// than the factor (up for a factor above 1, down otherwise).
float GroupParametricTTest(GroupSpotArray reference, GroupSpotArray group, float factor);
float GroupParametricMannWhitneyTest(GroupSpotArray reference, GroupSpotArray group, float factor);

}  // namespace results
