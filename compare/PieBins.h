#pragma once

#include <span>
#include <string>
#include <vector>

// The slices of the overview's frequency and factor pies, counted from
// plain numbers.

// More compared gels than this make the frequency pie count groups.
inline constexpr int kFrequencyPieMaxGels = 15;
inline bool FrequencyPieCountsGroups(int comparedGels) { return comparedGels > kFrequencyPieMaxGels; }

// One slice: its value, its label and the default colour it takes (the
// cyclic default colour of that index).
struct PieSliceData {
    double value = 0.0;
    std::string label;
    int colourIndex = 0;
};

// The frequency pie of `bins` bins from the frequency of each superspot
// (on how many gels, or groups, it has a valid spot; 0 counts nowhere):
// one slice per non-empty bin i, labelled "i", worth the number of
// superspots in it when counting groups and i times that (the spots)
// when counting gels.
std::vector<PieSliceData> FrequencyPieSlices(std::span<const int> frequencies, int bins, bool byGroups);

// The factor pie's bin of a regulation factor among the class limits (the
// upper limits of the class sets in order): the first of all but the last
// limit that lies above the factor, else the last bin. One bin without
// limits.
int FactorPieBin(double factor, std::span<const double> limits);
// The superspots in each bin of the factor pie, from their regulation
// factors. A factor that is not available (negative: the protein is missing
// from the reference group, or a group mixes gels with and without puzzle
// fractions) has no class: it is counted in no bin, for 0 would put a
// protein found only in the compared group among the most down-regulated.
std::vector<int> FactorPieCounts(std::span<const float> factors, std::span<const double> limits);
// A class limit as the pie labels write it, "%.2lf".
std::string FormatLimit(double limit);
// The labels "low-high" of the bins: "0" below the first, "INF" above the
// last used limit, "%.2lf" otherwise ("0-INF" without limits).
std::vector<std::string> FactorPieLabels(std::span<const double> limits);
