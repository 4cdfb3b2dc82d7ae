#pragma once

#include <span>

class RankSumTable;

// Two-sample tests behind the results table's "T", "F", "M-Whit." and "KS"
// columns and the range conditions built on them. A sample is a run of
// single-precision values (in practice the natural logarithms of the spot
// intensities of a reference group and of a group). Every test returns a
// p-value, or -1 when it cannot be computed (too few values, no variance, a
// result that is not finite).
//
// Everything past reading the samples runs in double precision with the
// special functions converged to about 1e-15: single-precision sums and the
// customary 3e-7 stopping rule of the beta fraction put p-values about 1e-6
// away from the exact ones, which shows as soon as users check a value in
// a statistics package.
namespace stats {

struct MeanVariance {
    double mean = 0.0;
    double variance = 0.0;
};

// Mean and corrected two-pass sample variance (0 for one value). An empty
// sample gives zeros.
MeanVariance ComputeMeanVariance(std::span<const float> values);
MeanVariance ComputeMeanVariance(std::span<const double> values);

// Continued fraction of the incomplete beta function (modified Lentz).
double IncompleteBetaFraction(double a, double b, double x);
// ln Gamma(x) for x > 0.
double LogGamma(double x);
// The regularized incomplete beta function I_x(a, b); 0 outside 0 <= x <= 1.
double IncompleteBeta(double a, double b, double x);
// The Kolmogorov-Smirnov significance function Q(lambda); 1 when the series
// does not settle (lambda near 0).
double KolmogorovSmirnovProbability(double lambda);

struct TestResult {
    double statistic = 0.0;  // t, F or D; left 0 when the test cannot run
    double p = -1.0;
};

// Welch's unequal-variance t-test, two-sided.
TestResult WelchTTest(std::span<const float> sample1, std::span<const float> sample2);
// F-test of equal variances, two-sided.
TestResult FTest(std::span<const float> sample1, std::span<const float> sample2);

// The smaller of the two Mann-Whitney U statistics. Sorts both samples.
double MannWhitneyU(std::span<float> sample1, std::span<float> sample2);

struct MannWhitneyResult {
    int u = 0;
    double p = -1.0;
};

// Mann-Whitney test with the exact two-sided p-value: twice the probability
// of a U at most as small as the one seen, capped at 1.
MannWhitneyResult MannWhitneyTest(std::span<const float> sample1, std::span<const float> sample2);

// Two-sample Kolmogorov-Smirnov test. Sorts both samples in place.
TestResult KolmogorovSmirnovTest(std::span<float> sample1, std::span<float> sample2);

// One-sided p-value that sample 2 lies above sample 1 by more than `factor`
// (factor > 1) or below it by more than the factor (factor <= 1), compared on
// a log scale through Welch's t-test. -1 for a factor that is not above 0.
double ParametricTTest(std::span<const float> sample1, std::span<const float> sample2, float factor);
// The same question answered by the exact Mann-Whitney distribution. Uses
// `table` when given, else the process-wide table.
double ParametricMannWhitneyTest(std::span<const float> sample1, std::span<const float> sample2, float factor,
                                 RankSumTable* table = nullptr);

// Ascending order of two values (-1, 0, 1); NaN sorts last.
int CompareFloats(float a, float b);

}  // namespace stats
