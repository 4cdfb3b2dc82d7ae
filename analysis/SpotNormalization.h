#pragma once

#include "core/settings/DetectionParameters.h"
#include "core/spot/Spot.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Spot normalization: each gel gets a multiplicative factor so that its spot
// intensities become comparable with those of the other gels.
//
// The single-gel factor scales a gel on its own: the spot at
// NormalizationPoint percent from the bottom of the active spots' intensities
// gets intensity 1 (the default 95 makes the spot at 5 % from the top 1), or,
// with NormalizationPoint 0, the active spots sum to 1000; a negative point
// means no normalization (factor 1). A gel that offers nothing to scale by
// (no active spot, an intensity or sum of 0, or one that is not finite) keeps
// factor 1, so a factor is always finite and positive.
//
// The pair-match normalization then corrects the factors of all gels
// together: each pair of gels with matched spots contributes the median
// ratio of the matched spots' normalized intensities, and the corrections
// x_g solve x_i - x_j = ln(median ratio) in the least-squares sense, with the
// minimum-norm solution, so that a gel in no equation keeps its factor.

// The factor of one gel from its spots (inactive ones are ignored).
float ComputeGelNormFactor(const DetectionParameters& parameters, std::span<const Spot* const> spots);

// One vector of a pair match as the normalization reads it: the normalized
// intensities of its spot on gel i and on gel j, its kind (1 primary,
// 0 secondary, 2 hand) and whether both spots are selected.
struct MatchedIntensities {
    float onGelI = 0.0f;
    float onGelJ = 0.0f;
    uint8_t kind = 1;
    bool bothSelected = false;
};

// The ratio pairs (intensity on gel i, on gel j) that take part: with
// `selectedOnly` the vectors whose two spots are selected, otherwise primary
// and hand vectors, and secondary ones when UseSecondaryVectors is set.
struct IntensityPair {
    float first = 0.0f;
    float second = 0.0f;
};
std::vector<IntensityPair> CollectRatioPairs(const DetectionParameters& parameters, bool selectedOnly,
                                             std::span<const MatchedIntensities> vectors);

// Whether the pair of gels takes part: with RunMfaNormalization always,
// otherwise when at least one of them is not an MFA gel.
bool PairTakesPart(const DetectionParameters& parameters, bool mfaI, bool mfaJ);

// The median ratio of one pair of gels. The pairs are ordered by first /
// second without dividing; the 30, 40, 50, 60 and 70 % positions are kept,
// the 50 % one (index floor(5 G / 10) of G pairs) is the median.
struct PairRatioRecord {
    int gelI = 0;
    int gelJ = 0;
    bool mfaI = false;
    bool mfaJ = false;
    double ratios[5] = {};  // at 30, 40, 50, 60 and 70 %
    int pairCount = 0;
    double Median() const { return ratios[2]; }
};

// No record for an empty list or when either intensity of the median pair
// is 0 (or the ratio is not a finite positive number). Sorts `pairs`.
std::optional<PairRatioRecord> MakePairRatioRecord(int gelI, int gelJ, bool mfaI, bool mfaJ,
                                                   std::vector<IntensityPair> pairs);

// The corrections x_g (one per gel) of the least-squares system of the
// records: row r has +1 in column i unless gel i is an MFA gel, -1 in column
// j when gel i is an MFA gel or gel j is not, and ln(median ratio) on the
// right. Records naming a gel outside [0, gelCount) are skipped.
std::vector<double> SolvePairNormalization(std::span<const PairRatioRecord> records, int gelCount);

// The gels' new factors: factor_g / e^(x_g).
std::vector<float> ApplyPairCorrections(std::span<const float> factors, std::span<const double> corrections);

// Minimum-norm least-squares solution x of A x = b for the m x n matrix A
// (row-major, m >= n) by singular value decomposition; singular values below
// `cutoff` count as 0. Empty when the sizes do not fit.
std::vector<double> SolveMinimumNormLeastSquares(std::vector<double> a, int m, int n, std::span<const double> b,
                                                 double cutoff = 1e-6);
