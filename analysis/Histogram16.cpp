/*
 * Counts pixels per grey value, turns the counts into running totals and searches those for a
 * rank. The steps share one array, which must start at zero because counting only adds.
 */
#include "analysis/Histogram16.h"

#include "analysis/Stripes.h"

#include <algorithm>

void CountGrayValues(GrayView image, std::span<uint32_t> counts)
{
    if (image.IsEmpty())
        return;
    // A cancel reaches the caller through ProgressShouldContinue.
    static_cast<void>(ForEachStripe(image.rows, image.columns, [&](int firstRow, int endRow) {
        for (int r = firstRow; r < endRow; ++r) {
            const uint16_t* row = image.RowAt(r);
            for (int c = 0; c < image.columns; ++c)
                ++counts[row[c]];
        }
    }));
}

void AccumulateCounts(std::span<uint32_t> counts)
{
    uint32_t sum = 0;
    for (uint32_t& c : counts) {
        sum += c;
        c = sum;
    }
}

int FindCumulativeRank(std::span<const uint32_t> cumulative, uint64_t count)
{
    if (cumulative.empty())
        return 0;
    // The binary search needs non-decreasing totals, so AccumulateCounts must run first: counts
    // {2, 0, 3} become {2, 2, 5}, where 2 gives index 0 and 3 gives index 2.
    const auto it = std::lower_bound(cumulative.begin(), cumulative.end(), count,
                                     [](uint32_t c, uint64_t k) { return c < k; });
    if (it == cumulative.end())
        return static_cast<int>(cumulative.size() - 1);
    return static_cast<int>(it - cumulative.begin());
}
