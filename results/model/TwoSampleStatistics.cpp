/*
 * Computes two-sample tests on float samples and the distribution functions behind their p-values.
 * The t and F tests go from ComputeMeanVariance to IncompleteBeta, while the rank tests go from
 * ComputeRankSum to a RankSumTable lookup. That table is shared by the process and used under its
 * mutex, unless a caller of ParametricMannWhitneyTest supplies its own. The two parametric tests
 * first shift the second sample by the logarithm of a factor and then give a one-sided p.
 */
#include "TwoSampleStatistics.h"

#include "analysis/RankSumTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

namespace stats {
namespace {

constexpr double kTiny = 1e-30;
// The continued fraction stops once a step changes it by less than this relative amount.
constexpr double kBetaEpsilon = 3e-7;
constexpr int kBetaIterations = 99;

// Keeps the divisors of the continued fraction usable. The sign of a tiny value is dropped: -1e-31
// becomes +1e-30.
double AwayFromZero(double v)
{
    return std::fabs(v) < kTiny ? kTiny : v;
}

// One table for every Mann-Whitney test of the process: building it costs
// far more than a test, and it only ever grows.
struct SharedRankSumTable {
    std::mutex mutex;
    RankSumTable table;
};

// The static is built on the first call, and the language makes that thread-safe. Growing or
// reading the table afterwards needs the mutex.
SharedRankSumTable& SharedTable()
{
    static SharedRankSumTable shared;
    return shared;
}

std::vector<float> ShiftedCopy(std::span<const float> sample, float shift)
{
    std::vector<float> copy(sample.begin(), sample.end());
    for (float& v : copy)
        v -= shift;
    return copy;
}

bool TooSmall(std::size_t m, std::size_t n)
{
    return m < 2 || n < 2;
}

// P(U <= u): the table counts the values strictly below its argument, and
// U takes only integer and half-integer values, so u + 0.5 includes u.
double AtMost(RankSumTable& table, double u, int m, int n)
{
    // For u = 3.5 the argument is 4.0, so 3.5 is counted and 4 is not.
    return table.GetPValue(u + 0.5, m, n);
}

}  // namespace

MeanVariance ComputeMeanVariance(std::span<const float> values)
{
    MeanVariance result;
    if (values.empty())
        return result;
    const auto n = static_cast<float>(values.size());
    float sum = 0.0f;
    for (float v : values)
        sum += v;
    result.mean = sum / n;
    // A single value has a mean but no sample variance, and n - 1 would be a zero divisor below.
    if (values.size() == 1)
        return result;
    float squares = 0.0f;
    // In exact arithmetic this sum is 0. Its square over n corrects the variance for the rounding
    // error left in the float mean.
    float deviations = 0.0f;
    for (float v : values) {
        const float d = v - result.mean;
        deviations += d;
        squares += d * d;
    }
    result.variance = (squares - deviations * deviations / n) / (n - 1.0f);
    return result;
}

// Evaluates the continued fraction of the incomplete beta function by the modified Lentz method,
// with c and d carrying the ratios of successive numerators and denominators. Each pass applies
// one even and one odd term. If 99 passes do not converge, the last value is returned without any
// sign of it.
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

// Lanczos approximation of ln(gamma(x)) for x > 0. The coefficients are held as float, so changing
// them to double would slightly alter the p-values.
double LogGamma(double x)
{
    static constexpr std::array<float, 6> kCoefficients = {
        76.18009172947146f, -86.50532032941677f, 24.01409824083091f,
        -1.231739572450155f, 0.1208650973866179e-2f, -0.5395239384953e-5f,
    };
    double series = 1.0;
    for (std::size_t j = 0; j < kCoefficients.size(); ++j)
        series += kCoefficients[j] / (x + 1.0 + static_cast<double>(j));
    const double tmp = x + 5.5;
    return std::log(2.5066282746310007 * series / x) - (tmp - (x + 0.5) * std::log(tmp));
}

double IncompleteBeta(double a, double b, double x)
{
    // Written as a negation so that a NaN is caught too, not only values outside 0 to 1.
    if (!(x >= 0.0 && x <= 1.0))
        return 0.0;
    // The ends are set apart because log(0) is infinite; a factor of 0 makes the result 0 at x = 0
    // and 1 at x = 1.
    const double bt = (x == 0.0 || x == 1.0)
                          ? 0.0
                          : std::exp(LogGamma(a + b) - LogGamma(a) - LogGamma(b) + a * std::log(x) +
                                     b * std::log(1.0 - x));
    // The fraction converges quickly only below this point. Above it the symmetry I(a, b, x) = 1 -
    // I(b, a, 1 - x) moves the argument to the quick side.
    if (x < (a + 1.0) / (a + b + 2.0))
        return bt * IncompleteBetaFraction(a, b, x) / a;
    return 1.0 - bt * IncompleteBetaFraction(b, a, 1.0 - x) / b;
}

// Sums the alternating series 2 * (-1)^(j-1) * exp(-2 j^2 lambda^2). For lambda = 1 the terms are
// about 0.2707, -0.0007 and 0.00000003, where it stops with about 0.27.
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
    // For lambda near 0 the terms hardly shrink and the series does not settle; the probability
    // there is 1.
    return 1.0;
}

TestResult WelchTTest(std::span<const float> sample1, std::span<const float> sample2)
{
    TestResult result;
    const std::size_t m = sample1.size();
    const std::size_t n = sample2.size();
    if (TooSmall(m, n))
        return result;
    const MeanVariance first = ComputeMeanVariance(sample1);
    const MeanVariance second = ComputeMeanVariance(sample2);
    // Two constant samples give a standard error of 0, and t would divide by it.
    if (first.variance == 0.0f && second.variance == 0.0f)
        return result;
    const float s1 = first.variance / static_cast<float>(m);
    const float s2 = second.variance / static_cast<float>(n);
    const float t = (first.mean - second.mean) / std::sqrt(s1 + s2);
    // Welch-Satterthwaite degrees of freedom, usually not a whole number. Two samples of 5 with
    // variance 4 give s1 = s2 = 0.8 and df = 2.56 / 0.32 = 8.
    const float df = (s1 + s2) * (s1 + s2) /
                     (s1 * s1 / static_cast<float>(m - 1) + s2 * s2 / static_cast<float>(n - 1));
    result.statistic = t;
    // This is the two-sided p, as t enters only squared.
    result.p = static_cast<float>(IncompleteBeta(df / 2.0, 0.5, df / (df + static_cast<double>(t) * t)));
    return result;
}

TestResult FTest(std::span<const float> sample1, std::span<const float> sample2)
{
    TestResult result;
    const std::size_t m = sample1.size();
    const std::size_t n = sample2.size();
    if (TooSmall(m, n))
        return result;
    const float v1 = ComputeMeanVariance(sample1).variance;
    const float v2 = ComputeMeanVariance(sample2).variance;
    // The negated tests refuse a NaN variance as well as a zero one.
    if (!(v1 > 0.0f) || !(v2 > 0.0f))
        return result;
    float f = 0.0f;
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
    // Doubling the upper tail makes the test two-sided. A doubled value above 1 is folded back, so
    // 1.2 becomes 0.8.
    double p = 2.0 * IncompleteBeta(df2 / 2.0, df1 / 2.0, df2 / (df2 + df1 * f));
    if (p > 1.0)
        p = 2.0 - p;
    result.statistic = f;
    result.p = static_cast<float>(p);
    return result;
}

// The two samples' U values add up to m * n, so the smaller follows from one rank sum. The spans
// are mutable because ComputeRankSum receives them directly; callers with const data pass copies.
float MannWhitneyU(std::span<float> sample1, std::span<float> sample2)
{
    const double u1 = ComputeRankSum(sample1, sample2);
    const double all = static_cast<double>(sample1.size()) * static_cast<double>(sample2.size());
    return static_cast<float>(std::min(u1, all - u1));
}

MannWhitneyResult MannWhitneyTest(std::span<const float> sample1, std::span<const float> sample2)
{
    MannWhitneyResult result;
    const auto m = static_cast<int>(sample1.size());
    const auto n = static_cast<int>(sample2.size());
    if (TooSmall(sample1.size(), sample2.size()))
        return result;
    std::vector<float> first(sample1.begin(), sample1.end());
    std::vector<float> second(sample2.begin(), sample2.end());
    const float u = MannWhitneyU(first, second);
    // Only the reported U is rounded, 7.5 to 8; the p-value uses the unrounded one.
    result.u = static_cast<int>(u + 0.5f);
    SharedRankSumTable& shared = SharedTable();
    // Held over both the growth and the lookup, so that no other thread can change the table
    // between them.
    std::lock_guard lock(shared.mutex);
    shared.table.EnsureSize(m, n);
    // Both tails include the observed U, so twice one tail can exceed 1 and is capped.
    result.p = static_cast<float>(std::min(1.0, 2.0 * AtMost(shared.table, u, m, n)));
    return result;
}

// Finds the largest gap between the two empirical distribution functions by walking both sorted
// samples together. The caller's spans are sorted in place.
TestResult KolmogorovSmirnovTest(std::span<float> sample1, std::span<float> sample2)
{
    TestResult result;
    const std::size_t m = sample1.size();
    const std::size_t n = sample2.size();
    if (TooSmall(m, n))
        return result;
    // std::sort needs a consistent order, which a plain < does not give once a NaN is present.
    const auto ascending = [](float a, float b) { return CompareFloats(a, b) < 0; };
    std::sort(sample1.begin(), sample1.end(), ascending);
    std::sort(sample2.begin(), sample2.end(), ascending);
    float d = 0.0f;
    float f1 = 0.0f;
    float f2 = 0.0f;
    std::size_t j1 = 0;
    std::size_t j2 = 0;
    while (j1 < m && j2 < n) {
        const float d1 = sample1[j1];
        const float d2 = sample2[j2];
        // Equal values advance both functions before the gap is measured. For {1, 2} and {1, 3}
        // the first step gives 0.5 and 0.5, the second 1 and 0.5, so d = 0.5.
        if (d1 <= d2)
            f1 = static_cast<float>(++j1) / static_cast<float>(m);
        if (d2 <= d1)
            f2 = static_cast<float>(++j2) / static_cast<float>(n);
        if (!(d1 <= d2) && !(d2 <= d1))
            break;  // NaN: the sorted rest cannot be compared
        d = std::max(d, std::fabs(f2 - f1));
    }
    // The effective sample size's square root: 8 and 8 values give 2, and lambda becomes (2 + 0.12
    // + 0.055) * d.
    const double en = std::sqrt(static_cast<double>(m) * static_cast<double>(n) / static_cast<double>(m + n));
    result.statistic = d;
    result.p = static_cast<float>(KolmogorovSmirnovProbability((en + 0.12 + 0.11 / en) * d));
    return result;
}

float ParametricTTest(std::span<const float> sample1, std::span<const float> sample2, float factor)
{
    if (sample1.size() <= 1 || sample2.size() <= 1 || !(factor > 0.0f))
        return -1.0f;
    // If the samples hold natural logarithms, subtracting log(factor) divides the underlying
    // values by factor.
    const std::vector<float> shifted = ShiftedCopy(sample2, std::log(factor));
    const TestResult welch = WelchTTest(sample1, shifted);
    // A negative p is passed on as it is, not halved.
    if (welch.p < 0.0f)
        return welch.p;
    // e is positive when the shifted second sample has the larger mean. With factor 2 and a
    // two-sided p of 0.04, a positive e gives 0.02 and a negative one 0.98.
    const float e = -welch.statistic;
    const bool otherSide = (factor > 1.0f && e <= 0.0f) || (factor <= 1.0f && e >= 0.0f);
    return otherSide ? 1.0f - welch.p / 2.0f : welch.p / 2.0f;
}

float ParametricMannWhitneyTest(std::span<const float> sample1, std::span<const float> sample2, float factor,
                                RankSumTable* table)
{
    const auto m = static_cast<int>(sample1.size());
    const auto n = static_cast<int>(sample2.size());
    if (TooSmall(sample1.size(), sample2.size()) || !(factor > 0.0f))
        return -1.0f;
    std::vector<float> first(sample1.begin(), sample1.end());
    std::vector<float> shifted = ShiftedCopy(sample2, std::log(factor));
    const double u1 = ComputeRankSum(first, shifted);
    // The factor selects the tail: up to 1 it takes the other sample's U, m * n - u1.
    const double u = factor > 1.0f ? u1 : static_cast<double>(m) * n - u1;
    // A caller's table is grown and read without a lock, so threads must not share it unless the
    // caller guards it.
    if (table != nullptr) {
        table->EnsureSize(m, n);
        return static_cast<float>(AtMost(*table, u, m, n));
    }
    SharedRankSumTable& shared = SharedTable();
    std::lock_guard lock(shared.mutex);
    shared.table.EnsureSize(m, n);
    return static_cast<float>(AtMost(shared.table, u, m, n));
}

// Three-way comparison in which a NaN comes after every number and equals another NaN.
int CompareFloats(float a, float b)
{
    const bool aNan = std::isnan(a);
    const bool bNan = std::isnan(b);
    if (aNan || bNan)
        return aNan == bNan ? 0 : (aNan ? 1 : -1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace stats
