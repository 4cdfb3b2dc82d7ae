#pragma once

#include <cstdint>
#include <span>
#include <vector>

// RankSumTable: the exact null distribution of the Mann-Whitney statistic U
// for two small samples, as used to compare the spot intensities of two gel
// groups.
//
// c(m, n, u) counts the orderings of m values of the first sample and n of the
// second (no ties) in which exactly u pairs have the second sample's value
// below the first's. The table covers every m, n up to its size N and grows
// when larger samples are asked for. Its size grows with N^4 and its build
// with N^5, so exact counts stop at kMaxExactSize (a group of 50 gels); larger
// samples get the normal approximation, which is very close there.
class RankSumTable {
public:
    static constexpr int kMaxExactSize = 50;

    explicit RankSumTable(int n = 0);

    // Rebuilds the table for max(a, b) (at most kMaxExactSize) when it covers
    // less; otherwise nothing.
    void EnsureSize(int a, int b);
    // The largest sample size covered; -1 before the first build.
    int Size() const { return size_; }

    // c(m, n, u); 0 outside the table or the range 0 <= u <= m * n.
    double Count(int m, int n, int u) const;

    // P(U < x) under the null hypothesis for samples of sizes a and b: the
    // counts of every u below x (and at most a * b) over their total. 0 for
    // x <= 0 or NaN, 1 for x > a * b. Grows the table when needed; negative
    // sizes count as 0.
    double GetPValue(double x, int a, int b);

private:
    std::size_t IndexOf(int m, int n, int u) const;
    void Build(int n);

    int size_ = -1;
    std::vector<double> counts_;
};

// Sorts both samples ascending in place and returns the Mann-Whitney statistic
// U of sample 1: the number of pairs with the sample-2 value below the
// sample-1 value, a tied pair counting one half. Ties get mid-ranks, so
// {2, 2} against {2} gives 1. NaN values sort last and tie with each other.
double ComputeRankSum(std::span<float> sample1, std::span<float> sample2);
