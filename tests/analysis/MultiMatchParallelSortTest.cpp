// The multi-match run's parallel sort of distinct items, compared with
// std::sort on 1, 3 and 8 threads.
#include "analysis/MultiMatchParallelSort.h"
#include "analysis/WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace {

// Sizes below, at and beyond the pieces' least size, and an odd count of
// pieces (3 threads) whose last merge joins unequal runs.
TEST(MultiMatchParallelSort, DistinctItemsComeOutAsStdSortOrdersThemOnAnyThreadCount)
{
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{40000},
                              std::size_t{100003}}) {
        std::vector<std::pair<uint64_t, uint32_t>> items(count);
        uint64_t state = 12345;
        for (std::size_t i = 0; i < count; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            // Few different keys, so that many items differ only in their index.
            items[i] = {state >> 60, static_cast<uint32_t>(count - i)};
        }
        std::vector<std::pair<uint64_t, uint32_t>> expected = items;
        std::sort(expected.begin(), expected.end());
        for (int threads : {1, 3, 8}) {
            SetAnalysisThreadCount(threads);
            std::vector<std::pair<uint64_t, uint32_t>> sorted = items;
            SortDistinctParallel(std::span<std::pair<uint64_t, uint32_t>>(sorted));
            EXPECT_TRUE(sorted == expected) << count << " items, " << threads << " threads";
        }
        SetAnalysisThreadCount(0);
    }
}

}  // namespace
