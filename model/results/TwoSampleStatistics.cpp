/*
 * Compares two samples by Welch's t, F, Mann-Whitney and Kolmogorov-Smirnov tests, and offers
 * one-sided t and Mann-Whitney variants that first shift the second sample by the logarithm of a
 * factor. The t and F tests turn sample variances into a tail probability through the incomplete
 * beta function, the Kolmogorov-Smirnov test sums its own series, and the Mann-Whitney tests ask a
 * rank-sum table. That table and its kept answers are shared by the whole process and must be used
 * under their mutex. A sample of fewer than two values yields an unfilled result, or -1 from the
 * one-sided variants.
 */
#include "model/results/TwoSampleStatistics.h"

#include "analysis/RankSumTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

namespace stats {
namespace {

constexpr double kTiny = 1e-30;
// The fraction converges within a few dozen terms for the group sizes of a
// gel experiment; the cap only guards against parameters far outside them.
constexpr double kBetaEpsilon = 1e-15;
constexpr int kBetaIterations = 1000;

// Keeps the divisors of the continued fraction off zero. A tiny negative value also becomes
// +kTiny, while NaN passes through because the comparison is false.
double AwayFromZero(double v)
{
    return std::fabs(v) < kTiny ? kTiny : v;
}

// One table for every Mann-Whitney test of the process: building it costs
// far more than a test, and it only ever grows.
//
// P(U <= u) for samples of m and n values sums up to m * n + 1 counts of
// the table, while a results table asks it for the same few sizes and
// statistics thousands of times: each answer is kept, per (m, n) at twice
// u (U is a whole or half number). The answers depend on m, n and u only,
// never on how far the table has grown.
struct SharedRankSumTable {
    std::mutex mutex;
    RankSumTable table;
    std::vector<std::vector<double>> atMost;

    // The caller must hold the mutex and have called EnsureSize for m and n, as MannWhitneyTest
    // does.
    double AtMostKept(double u, int m, int n);
};

// The local static is built on first use, which the language makes thread-safe; every use after
// that needs the mutex.
SharedRankSumTable& SharedTable()
{
    static SharedRankSumTable shared;
    return shared;
}

// The subtraction runs in double and is narrowed to T last, so a float copy does not lose digits
// to a rounded shift.
template <typename T>
std::vector<T> ShiftedCopy(std::span<const float> sample, double shift)
{
    std::vector<T> copy;
    copy.reserve(sample.size());
    for (const float v : sample)
        copy.push_back(static_cast<T>(static_cast<double>(v) - shift));
    return copy;
}

// -1 in place of a value that is not a number or infinite.
double FiniteOrNone(double v)
{
    return std::isfinite(v) ? v : -1.0;
}

template <typename T>
MeanVariance MeanVarianceOf(std::span<const T> values)
{
    MeanVariance result;
    if (values.empty())
        return result;
    const auto n = static_cast<double>(values.size());
    double sum = 0.0;
    for (const T v : values)
        sum += static_cast<double>(v);
    result.mean = sum / n;
    // One value has a mean but no spread; going on would divide by n - 1 = 0.
    if (values.size() == 1)
        return result;
    double squares = 0.0;
    double deviations = 0.0;
    for (const T v : values) {
        const double d = static_cast<double>(v) - result.mean;
        deviations += d;
        squares += d * d;
    }
    // The deviations would sum to zero in exact arithmetic; subtracting their squared sum over n
    // takes out the rounding error of the mean. For 2, 4, 9 the mean is 5, the squares are 9 + 1 +
    // 16 = 26, and the variance is 26 / 2 = 13.
    result.variance = (squares - deviations * deviations / n) / (n - 1.0);
    return result;
}

template <typename T>
TestResult Welch(std::span<const T> sample1, std::span<const T> sample2)
{
    TestResult result;
    const std::size_t m = sample1.size();
    const std::size_t n = sample2.size();
    if (m < 2 || n < 2)
        return result;
    const MeanVariance first = MeanVarianceOf(sample1);
    const MeanVariance second = MeanVarianceOf(sample2);
    // Two constant samples would make both t and df 0 / 0. One constant sample is fine: with s1 =
    // 0 the degrees of freedom reduce to n - 1.
    if (first.variance == 0.0 && second.variance == 0.0)
        return result;
    const double s1 = first.variance / static_cast<double>(m);
    const double s2 = second.variance / static_cast<double>(n);
    const double t = (first.mean - second.mean) / std::sqrt(s1 + s2);
    // Welch's degrees of freedom. With five values each and equal variances, s1 = s2 = s gives 4s²
    // / (2s² / 4) = 8, the same as m + n - 2.
    const double df = (s1 + s2) * (s1 + s2) /
                      (s1 * s1 / static_cast<double>(m - 1) + s2 * s2 / static_cast<double>(n - 1));
    // This is the two-sided p: t = 0 gives x = 1 and p = 1, and a growing |t| drives x and p
    // towards 0.
    const double p = FiniteOrNone(IncompleteBeta(df / 2.0, 0.5, df / (df + t * t)));
    // t needs its own check, since IncompleteBeta answers a finite 0 for a NaN x, which would
    // otherwise pass as a p-value.
    if (p < 0.0 || !std::isfinite(t))
        return result;
    result.statistic = t;
    result.p = p;
    return result;
}

bool TooSmall(std::size_t m, std::size_t n)
{
    return m < 2 || n < 2;
}

// P(U <= u): the table counts the values strictly below its argument, and
// U takes only integer and half-integer values, so u + 0.5 includes u.
double AtMost(RankSumTable& table, double u, int m, int n)
{
    return table.GetPValue(u + 0.5, m, n);
}

double SharedRankSumTable::AtMostKept(double u, int m, int n)
{
    constexpr int kSizes = RankSumTable::kMaxExactSize + 1;
    const double twice = 2.0 * u;
    const double pairs = static_cast<double>(m) * n;
    // Guards the indexing below: sizes beyond the cache, a NaN or out-of-range u, and a u that is
    // not a multiple of one half go straight to the table. The negated comparison is what catches
    // NaN.
    if (m < 0 || n < 0 || m >= kSizes || n >= kSizes || !(twice >= 0.0) || twice > 2.0 * pairs ||
        twice != std::floor(twice))
        return AtMost(table, u, m, n);
    if (atMost.empty())
        atMost.resize(static_cast<std::size_t>(kSizes) * kSizes);
    std::vector<double>& answers = atMost[static_cast<std::size_t>(m) * kSizes + static_cast<std::size_t>(n)];
    // One slot for each half step from 0 to m * n, with NaN meaning not asked yet. For m = 3 and n
    // = 4 there are 25 slots, and u = 2.5 sits in slot 5.
    if (answers.empty())
        answers.assign(static_cast<std::size_t>(2.0 * pairs) + 1, std::numeric_limits<double>::quiet_NaN());
    double& answer = answers[static_cast<std::size_t>(twice)];
    if (std::isnan(answer))
        answer = AtMost(table, u, m, n);
    return answer;
}

}  // namespace

MeanVariance ComputeMeanVariance(std::span<const float> values)
{
    return MeanVarianceOf(values);
}

MeanVariance ComputeMeanVariance(std::span<const double> values)
{
    return MeanVarianceOf(values);
}

// Evaluates the continued fraction by the modified Lentz method: c and d carry the ratios of
// successive numerators and denominators, and h collects their product. Each pass applies one even
// and one odd term, and stops once the odd factor differs from 1 by less than kBetaEpsilon. If the
// cap is reached, the value so far is returned.
double IncompleteBetaFraction(double a, double b, double x)
{
    const double qab = a + b;
    const double qap = a + 1.0;
    const double qam = a - 1.0;
    double c = 1.0;
    double d = 1.0 / AwayFromZero(1.0 - qab * x / qap);
    double h = d;
    for (int k = 1; k <= kBetaIterations; ++k) {
        const double k2 = 2.0 * k;
        double aa = k * (b - k) * x / ((qam + k2) * (a + k2));
        d = 1.0 / AwayFromZero(1.0 + aa * d);
        c = AwayFromZero(1.0 + aa / c);
        h *= d * c;
        aa = -(a + k) * (qab + k) * x / ((a + k2) * (qap + k2));
        d = 1.0 / AwayFromZero(1.0 + aa * d);
        c = AwayFromZero(1.0 + aa / c);
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1.0) < kBetaEpsilon)
            break;
    }
    return h;
}

double LogGamma(double x)
{
    // The six-term Lanczos series is off by up to 2e-10, which three of them
    // in the beta prefactor turn into p-values off by about 1e-9; the C
    // library's is exact to a few units in the last place.
    return std::lgamma(x);
}

double IncompleteBeta(double a, double b, double x)
{
    if (!(x >= 0.0 && x <= 1.0))
        return 0.0;
    // The end points are set apart because the logarithm of 0 is infinite.
    const double bt = (x == 0.0 || x == 1.0)
                          ? 0.0
                          : std::exp(LogGamma(a + b) - LogGamma(a) - LogGamma(b) + a * std::log(x) +
                                     b * std::log(1.0 - x));
    // The fraction converges quickly only below this bound; above it the symmetry I_x(a, b) = 1 -
    // I_(1-x)(b, a) moves the argument to the quick side.
    if (x < (a + 1.0) / (a + b + 2.0))
        return bt * IncompleteBetaFraction(a, b, x) / a;
    return 1.0 - bt * IncompleteBetaFraction(b, a, 1.0 - x) / b;
}

// Sums the alternating series 2 * (e^(-2λ²) - e^(-8λ²) + e^(-18λ²) - ...). For lambda = 1 the
// terms are 0.2707, -0.00067 and 3e-8; the third is below a thousandth of the second, so the sum
// 0.2700 is returned.
double KolmogorovSmirnovProbability(double lambda)
{
    const double a2 = -2.0 * lambda * lambda;
    double fac = 2.0;
    double sum = 0.0;
    double previous = 0.0;
    for (int j = 1; j <= 100; ++j) {
        const double term = fac * std::exp(a2 * j * j);
        sum += term;
        if (std::fabs(term) <= 0.001 * previous || std::fabs(term) <= 1e-8 * sum)
            return sum;
        fac = -fac;
        previous = std::fabs(term);
    }
    // Near lambda = 0 the terms hardly shrink and the series does not settle within 100 of them;
    // the probability there is 1.
    return 1.0;
}

TestResult WelchTTest(std::span<const float> sample1, std::span<const float> sample2)
{
    return Welch(sample1, sample2);
}

TestResult FTest(std::span<const float> sample1, std::span<const float> sample2)
{
    TestResult result;
    const std::size_t m = sample1.size();
    const std::size_t n = sample2.size();
    if (TooSmall(m, n))
        return result;
    const double v1 = ComputeMeanVariance(sample1).variance;
    const double v2 = ComputeMeanVariance(sample2).variance;
    // Written negated so that a NaN variance is turned away along with a zero one.
    if (!(v1 > 0.0) || !(v2 > 0.0))
        return result;
    double f = 0.0;
    double df1 = 0.0;
    double df2 = 0.0;
    // The larger variance goes on top, so f is at least 1, and the degrees of freedom must change
    // places with it.
    if (v1 > v2) {
        f = v1 / v2;
        df1 = static_cast<double>(m - 1);
        df2 = static_cast<double>(n - 1);
    } else {
        f = v2 / v1;
        df1 = static_cast<double>(n - 1);
        df2 = static_cast<double>(m - 1);
    }
    double p = 2.0 * IncompleteBeta(df2 / 2.0, df1 / 2.0, df2 / (df2 + df1 * f));
    // The doubled tail can pass 1 when the sample sizes differ, and is then folded back: 1.2
    // becomes 0.8.
    if (p > 1.0)
        p = 2.0 - p;
    if (!std::isfinite(p) || !std::isfinite(f))
        return result;
    result.statistic = f;
    result.p = p;
    return result;
}

// The two possible U values add up to m * n, and the smaller is taken. With samples of 4 and 5 and
// u1 = 14, the other is 6 and is returned.
double MannWhitneyU(std::span<float> sample1, std::span<float> sample2)
{
    const double u1 = ComputeRankSum(sample1, sample2);
    const double all = static_cast<double>(sample1.size()) * static_cast<double>(sample2.size());
    return std::min(u1, all - u1);
}

MannWhitneyResult MannWhitneyTest(std::span<const float> sample1, std::span<const float> sample2)
{
    MannWhitneyResult result;
    const auto m = static_cast<int>(sample1.size());
    const auto n = static_cast<int>(sample2.size());
    if (TooSmall(sample1.size(), sample2.size()))
        return result;
    // MannWhitneyU takes writable spans, so it works on copies and the caller's samples stay
    // untouched.
    std::vector<float> first(sample1.begin(), sample1.end());
    std::vector<float> second(sample2.begin(), sample2.end());
    const double u = MannWhitneyU(first, second);
    SharedRankSumTable& shared = SharedTable();
    // Held until the return, because both growing the table and filling in a kept answer change
    // shared state.
    std::lock_guard lock(shared.mutex);
    shared.table.EnsureSize(m, n);
    const double p = FiniteOrNone(std::min(1.0, 2.0 * shared.AtMostKept(u, m, n)));
    if (p < 0.0)
        return result;
    // The reported U is rounded to a whole number, 7.5 to 8, while p comes from the unrounded one.
    result.u = static_cast<int>(u + 0.5);
    result.p = p;
    return result;
}

// Sorts both samples in place, so the caller's order is lost. The walk then advances through the
// two sorted samples, tracking the fraction of each passed so far, and d keeps the largest gap
// between those fractions.
TestResult KolmogorovSmirnovTest(std::span<float> sample1, std::span<float> sample2)
{
    TestResult result;
    const std::size_t m = sample1.size();
    const std::size_t n = sample2.size();
    if (TooSmall(m, n))
        return result;
    const auto ascending = [](float a, float b) { return CompareFloats(a, b) < 0; };
    std::sort(sample1.begin(), sample1.end(), ascending);
    std::sort(sample2.begin(), sample2.end(), ascending);
    double d = 0.0;
    double f1 = 0.0;
    double f2 = 0.0;
    std::size_t j1 = 0;
    std::size_t j2 = 0;
    while (j1 < m && j2 < n) {
        const float d1 = sample1[j1];
        const float d2 = sample2[j2];
        if (d1 <= d2)
            f1 = static_cast<double>(++j1) / static_cast<double>(m);
        if (d2 <= d1)
            f2 = static_cast<double>(++j2) / static_cast<double>(n);
        if (!(d1 <= d2) && !(d2 <= d1))
            break;  // NaN: the sorted rest cannot be compared
        d = std::max(d, std::fabs(f2 - f1));
    }
    const double en = std::sqrt(static_cast<double>(m) * static_cast<double>(n) / static_cast<double>(m + n));
    // The correction adapts the limiting distribution to small samples. With eight values each, en
    // = 2 and the factor is 2.175, so d = 0.5 gives lambda = 1.0875.
    const double p = FiniteOrNone(KolmogorovSmirnovProbability((en + 0.12 + 0.11 / en) * d));
    if (p < 0.0)
        return result;
    result.statistic = d;
    result.p = p;
    return result;
}

// One-sided t-test against a ratio: subtracting log(factor) from the second sample means the
// values must already be natural logarithms. The result is small when the second mean exceeds the
// first by more than the factor (factor above 1), or falls below it by more than the factor
// (factor up to 1).
double ParametricTTest(std::span<const float> sample1, std::span<const float> sample2, float factor)
{
    if (sample1.size() <= 1 || sample2.size() <= 1 || !(factor > 0.0f))
        return -1.0;
    const std::vector<double> first = ShiftedCopy<double>(sample1, 0.0);
    const std::vector<double> shifted = ShiftedCopy<double>(sample2, std::log(static_cast<double>(factor)));
    const TestResult welch = Welch<double>(first, shifted);
    if (welch.p < 0.0)
        return welch.p;
    const double e = -welch.statistic;
    // Halving the two-sided p is right only when the difference lies on the tested side. For a
    // two-sided 0.04 and factor 2, e > 0 gives 0.02 and e <= 0 gives 0.98.
    const bool otherSide = (factor > 1.0f && e <= 0.0) || (factor <= 1.0f && e >= 0.0);
    return otherSide ? 1.0 - welch.p / 2.0 : welch.p / 2.0;
}

double ParametricMannWhitneyTest(std::span<const float> sample1, std::span<const float> sample2, float factor,
                                 RankSumTable* table)
{
    const auto m = static_cast<int>(sample1.size());
    const auto n = static_cast<int>(sample2.size());
    if (TooSmall(sample1.size(), sample2.size()) || !(factor > 0.0f))
        return -1.0;
    std::vector<float> first(sample1.begin(), sample1.end());
    std::vector<float> shifted = ShiftedCopy<float>(sample2, std::log(static_cast<double>(factor)));
    const double u1 = ComputeRankSum(first, shifted);
    // One-sided, so the factor picks which of the two U values is used instead of the smaller, and
    // p is not doubled.
    const double u = factor > 1.0f ? u1 : static_cast<double>(m) * n - u1;
    // A table passed in is used without a lock, so the caller must keep other threads off it.
    if (table != nullptr) {
        table->EnsureSize(m, n);
        return FiniteOrNone(AtMost(*table, u, m, n));
    }
    SharedRankSumTable& shared = SharedTable();
    std::lock_guard lock(shared.mutex);
    shared.table.EnsureSize(m, n);
    return FiniteOrNone(AtMost(shared.table, u, m, n));
}

// Orders NaN after every number and equal to other NaNs. std::sort needs such a consistent order,
// which a plain < does not give once a NaN is present.
int CompareFloats(float a, float b)
{
    const bool aNan = std::isnan(a);
    const bool bNan = std::isnan(b);
    if (aNan || bNan)
        return aNan == bNan ? 0 : (aNan ? 1 : -1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace stats
