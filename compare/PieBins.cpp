/*
 * Turns plain frequencies and factors into pie slices, bin counts and labels, without drawing
 * anything. FactorPieCounts and FactorPieLabels derive the bin count from the limits in the same
 * way, so their results match index by index.
 */
#include "compare/PieBins.h"

#include <algorithm>
#include <cstdio>

std::string FormatLimit(double limit)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2lf", limit);
    return text;
}

std::vector<PieSliceData> FrequencyPieSlices(std::span<const int> frequencies, int bins, bool byGroups)
{
    // Slot 0 stays unused so that a frequency is its own index; a negative bin count gives no
    // slices.
    std::vector<int> counts(static_cast<std::size_t>(std::max(bins, 0)) + 1, 0);
    for (const int f : frequencies) {
        if (f > 0 && f <= bins)
            ++counts[static_cast<std::size_t>(f)];
    }
    std::vector<PieSliceData> slices;
    for (int i = 1; i <= bins; ++i) {
        const int count = counts[static_cast<std::size_t>(i)];
        if (count == 0)
            continue;
        // Three superspots on 4 gels are worth 12 by gels, 3 by groups. The colour follows the
        // bin, so skipped empty bins don't shift it.
        slices.push_back({byGroups ? double(count) : double(i) * count, std::to_string(i), i - 1});
    }
    return slices;
}

// With limits 0.5, 2 and 10, a factor of 0.5 falls in bin 1, and both 7 and 20 in bin 2.
int FactorPieBin(double factor, std::span<const double> limits)
{
    const int bins = std::max(static_cast<int>(limits.size()), 1);
    for (int j = 0; j + 1 < static_cast<int>(limits.size()); ++j) {
        if (factor < limits[static_cast<std::size_t>(j)])
            return j;
    }
    return bins - 1;
}

std::vector<int> FactorPieCounts(std::span<const float> factors, std::span<const double> limits)
{
    std::vector<int> counts(std::max<std::size_t>(limits.size(), 1), 0);
    for (const float factor : factors) {
        if (factor >= 0.0f)
            ++counts[static_cast<std::size_t>(FactorPieBin(factor, limits))];
    }
    return counts;
}

// Limits 0.5, 2 and 10 give "0-0.50", "0.50-2.00" and "2.00-INF".
std::vector<std::string> FactorPieLabels(std::span<const double> limits)
{
    const int bins = std::max(static_cast<int>(limits.size()), 1);
    std::vector<std::string> labels;
    for (int j = 0; j < bins; ++j) {
        const std::string low = j == 0 ? "0" : FormatLimit(limits[static_cast<std::size_t>(j - 1)]);
        const std::string high = j == bins - 1 ? "INF" : FormatLimit(limits[static_cast<std::size_t>(j)]);
        labels.push_back(low + "-" + high);
    }
    return labels;
}
