#include "analysis/RankSumTable.h"

#include "analysis/HeapSort.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A total order on floats in which NaN comes after every number.
bool Less(float x, float y)
{
    if (std::isnan(y))
        return !std::isnan(x);
    return x < y;
}

bool Equal(float x, float y)
{
    return !Less(x, y) && !Less(y, x);
}

// P(U < x) by the normal approximation with continuity correction, for
// samples beyond the exact table.
double NormalPValue(double x, int a, int b)
{
    const double pairs = static_cast<double>(a) * b;
    const double below = std::ceil(x) - 1.0;  // the largest whole u below x
    if (below < 0.0)
        return 0.0;
    if (below >= pairs)
        return 1.0;
    const double mean = pairs / 2.0;
    const double deviation = std::sqrt(pairs * (a + b + 1) / 12.0);
    const double z = (below + 0.5 - mean) / deviation;
    return 0.5 * std::erfc(-z / std::numbers::sqrt2);
}

}  // namespace

RankSumTable::RankSumTable(int n)
{
    EnsureSize(n, n);
}

void RankSumTable::EnsureSize(int a, int b)
{
    const int wanted = std::min(std::max({a, b, 0}), kMaxExactSize);
    if (size_ < wanted || size_ < 0)
        Build(wanted);
}

std::size_t RankSumTable::IndexOf(int m, int n, int u) const
{
    // m = 0 holds one entry per n; each later m a run of m * n + 1 entries per n.
    const std::size_t big = static_cast<std::size_t>(size_);
    const std::size_t sm = static_cast<std::size_t>(m);
    const std::size_t sn = static_cast<std::size_t>(n);
    if (m == 0)
        return sn;
    return sm * (big + 1) + sm * sn * (sn - (sn > 0 ? 1 : 0)) / 2 + sm * big * (big + 1) * (sm - 1) / 4 + sn +
           static_cast<std::size_t>(u);
}

void RankSumTable::Build(int n)
{
    size_ = n;
    const std::size_t big = static_cast<std::size_t>(n) + 1;
    counts_.assign(big * big + big * big * static_cast<std::size_t>(n) * static_cast<std::size_t>(n) / 4, 0.0);
    for (int k = 0; k <= n; ++k)
        counts_[IndexOf(0, k, 0)] = 1.0;
    // The largest value of sample 1 has l values of sample 2 below it, which
    // make l pairs; the other m - 1 values lie among those l.
    for (int m = 1; m <= n; ++m) {
        for (int k = 0; k <= n; ++k) {
            for (int u = 0; u <= m * k; ++u) {
                double sum = 0.0;
                for (int l = 0; l <= k; ++l) {
                    const int rest = u - l;
                    if (rest >= 0 && rest <= (m - 1) * l)
                        sum += counts_[IndexOf(m - 1, l, rest)];
                }
                counts_[IndexOf(m, k, u)] = sum;
            }
        }
    }
}

double RankSumTable::Count(int m, int n, int u) const
{
    if (m < 0 || n < 0 || m > size_ || n > size_ || u < 0 || u > m * n)
        return 0.0;
    return counts_[IndexOf(m, n, u)];
}

double RankSumTable::GetPValue(double x, int a, int b)
{
    a = std::max(a, 0);
    b = std::max(b, 0);
    if (!(x > 0.0))
        return 0.0;
    if (a > kMaxExactSize || b > kMaxExactSize)
        return NormalPValue(x, a, b);
    EnsureSize(a, b);
    const int pairs = a * b;
    double below = 0.0;
    double total = 0.0;
    for (int u = 0; u <= pairs; ++u) {
        const double c = Count(a, b, u);
        total += c;
        if (u < x)
            below += c;
    }
    // total is the binomial coefficient (a + b over a), summed rather than
    // built from factorials, which overflow doubles past 170!.
    return below / total;
}

double ComputeRankSum(std::span<float> sample1, std::span<float> sample2)
{
    const auto notAfter = [](float x, float y) { return !Less(y, x); };
    HeapSort(sample1, notAfter);
    HeapSort(sample2, notAfter);
    const std::size_t a = sample1.size();
    const std::size_t b = sample2.size();
    if (a + b < 1)
        return 0.0;

    // Merge, giving each run of equal values the mean of the ranks it spans.
    std::size_t i = 0, j = 0, ranked = 0;
    double rankSum = 0.0;
    while (i < a || j < b) {
        float value;
        if (i == a)
            value = sample2[j];
        else if (j == b)
            value = sample1[i];
        else
            value = Less(sample2[j], sample1[i]) ? sample2[j] : sample1[i];
        std::size_t ties1 = 0, ties2 = 0;
        while (i + ties1 < a && Equal(sample1[i + ties1], value))
            ++ties1;
        while (j + ties2 < b && Equal(sample2[j + ties2], value))
            ++ties2;
        const double meanRank = static_cast<double>(ranked) + static_cast<double>(ties1 + ties2 + 1) / 2.0;
        rankSum += static_cast<double>(ties1) * meanRank;
        ranked += ties1 + ties2;
        i += ties1;
        j += ties2;
    }
    return rankSum - static_cast<double>(a) * static_cast<double>(a + 1) / 2.0;
}
