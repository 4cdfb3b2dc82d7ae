#pragma once

class Gel;
class MultiMatch;
struct Spot;

// The replicate quality test: from two gels of one sample, how large a
// regulation factor between two groups must be to be significant.
//
// The superspots' spot pairs on the two gels are taken in falling order of
// the product of their normalized intensities (a missing or invalid spot
// counts as 0); up to `maximumPairs` pairs where both spots are valid (flag
// 0x100 clear, raw and normalized intensity above 0) give ln(I1 / I2). With
// s the sample deviation of those ratios (about their mean, or about 0 with
// `zeroMean`) and a the replicates per group:
//   replicate deviation factor  u = exp(s)
//   spread of a group average   v = u^(1 / sqrt(2a))
//   spread between two groups       v^sqrt(2)
//   minimal significant factor      v^(t sqrt 2) = exp(t s / sqrt(a))
// with t the trust factor. Fewer than 100 ratios, no superspots, fewer
// than one replicate or a trust factor that is not a positive number (-1
// stands for "no confidence level chosen") give -1 for every factor.
struct ReplicateQuality {
    double minimalSignificantFactor = -1.0;
    double groupsFactorSpread = -1.0;
    double averageFactorSpread = -1.0;
    double replicateDeviationFactor = -1.0;
    // The ratios the factors were computed from: the spot pairs used, which
    // is fewer than asked for when the gels share fewer valid pairs.
    int pairsUsed = 0;
};

// One superspot's spots on the two gels; either may be null.
struct SpotPair {
    Spot* first = nullptr;
    Spot* second = nullptr;
};

// Whether pair a comes before pair b: its intensity product is larger.
bool CompareSpotPairs(const SpotPair& a, const SpotPair& b);

// Loads the multi-match's superspots on first use.
ReplicateQuality ComputeMinimalSignificantFactor(MultiMatch& multiMatch, const Gel& gel1, const Gel& gel2,
                                                 double trustFactor, int replicates, int maximumPairs,
                                                 bool zeroMean);
