#include "analysis/WorkerPool.h"

#include "tests/support/RecordingProgressScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(WorkerPool, ParallelForRunsEveryIndexOnceAlsoWhenNested)
{
    std::vector<std::atomic<int>> runs(1000);
    ParallelFor(100, [&](int i) {
        ParallelFor(10, [&](int j) { ++runs[static_cast<std::size_t>(i * 10 + j)]; });
    });
    for (const auto& r : runs)
        ASSERT_EQ(r.load(), 1);
}

TEST(WorkerPool, ItemsSharingATileRunInIndexOrder)
{
    // 2000 items on a strip of 40 tiles, each on two neighbouring tiles
    // chosen by a fixed hash; every tile must see its items in index order.
    constexpr int kItems = 2000, kTiles = 40;
    const auto tileOf = [](int i) { return (i * 7919) % (kTiles - 1); };
    std::mutex mutex;
    std::vector<std::vector<int>> seen(kTiles);
    std::vector<int> workers;
    ParallelInTileOrder(
        kItems, kTiles,
        [&](int i, int* tiles) {
            tiles[0] = tileOf(i);
            tiles[1] = tileOf(i) + 1;
            return 2;
        },
        [&](int i, int worker) {
            std::lock_guard<std::mutex> lock(mutex);
            seen[static_cast<std::size_t>(tileOf(i))].push_back(i);
            seen[static_cast<std::size_t>(tileOf(i) + 1)].push_back(i);
            workers.push_back(worker);
        });
    int total = 0;
    for (const std::vector<int>& tile : seen) {
        EXPECT_TRUE(std::is_sorted(tile.begin(), tile.end()));
        total += static_cast<int>(tile.size());
    }
    EXPECT_EQ(total, 2 * kItems);
    for (int w : workers)
        ASSERT_TRUE(w >= 0 && w < AnalysisThreadCount());
}

TEST(WorkerPool, ItemsNamingATileTwiceOrNoneStillRunOnceInOrder)
{
    // Every third item names its tile twice, every fifth none at all.
    constexpr int kItems = 3000, kTiles = 7;
    std::mutex mutex;
    std::vector<std::vector<int>> seen(kTiles);
    std::vector<int> runs(kItems, 0);
    ParallelInTileOrder(
        kItems, kTiles,
        [&](int i, int* tiles) {
            if (i % 5 == 0)
                return 0;
            tiles[0] = tiles[1] = i % kTiles;
            return i % 3 == 0 ? 2 : 1;
        },
        [&](int i, int) {
            std::lock_guard<std::mutex> lock(mutex);
            ++runs[static_cast<std::size_t>(i)];
            if (i % 5 != 0)
                seen[static_cast<std::size_t>(i % kTiles)].push_back(i);
        });
    for (const std::vector<int>& tile : seen)
        EXPECT_TRUE(std::is_sorted(tile.begin(), tile.end()));
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), kItems);
}

TEST(WorkerPool, ThenRunsOnceEveryItemOfItsTilesHasRun)
{
    // Items on two neighbouring tiles of a strip; then(i) must see every
    // item of both its tiles done, and each once.
    constexpr int kItems = 4000, kTiles = 60;
    const auto tileOf = [](int i) { return (i * 7919) % (kTiles - 1); };
    std::vector<int> perTile(kTiles, 0);
    for (int i = 0; i < kItems; ++i) {
        ++perTile[static_cast<std::size_t>(tileOf(i))];
        ++perTile[static_cast<std::size_t>(tileOf(i) + 1)];
    }
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        SetAnalysisThreadCount(threads);
        std::vector<std::atomic<int>> doneOnTile(kTiles);
        std::vector<std::atomic<int>> thens(kItems);
        std::atomic<int> early{0};
        std::vector<double> fractions;
        const bool finished = ParallelInTileOrder(
            kItems, kTiles,
            [&](int i, int* tiles) {
                tiles[0] = tileOf(i);
                tiles[1] = tileOf(i) + 1;
                return 2;
            },
            [&](int i, int) {
                ++doneOnTile[static_cast<std::size_t>(tileOf(i))];
                ++doneOnTile[static_cast<std::size_t>(tileOf(i) + 1)];
            },
            [&](int i, int) {
                for (const int t : {tileOf(i), tileOf(i) + 1})
                    if (doneOnTile[static_cast<std::size_t>(t)].load() != perTile[static_cast<std::size_t>(t)])
                        ++early;
                ++thens[static_cast<std::size_t>(i)];
            },
            [&](double fraction) {
                fractions.push_back(fraction);
                return true;
            });
        EXPECT_TRUE(finished);
        EXPECT_EQ(early.load(), 0);
        for (const auto& t : thens)
            ASSERT_EQ(t.load(), 1);
        EXPECT_FALSE(fractions.empty());
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    }
    SetAnalysisThreadCount(0);
}

TEST(WorkerPool, AReportOfFalseStopsTheTileOrderedRun)
{
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        SetAnalysisThreadCount(threads);
        std::atomic<int> thens{0};
        const bool finished = ParallelInTileOrder(
            100000, 16,
            [](int i, int* tiles) {
                tiles[0] = i % 16;
                return 1;
            },
            [](int, int) {},
            [&](int, int) {
                ++thens;
                std::this_thread::sleep_for(std::chrono::microseconds(10));
            },
            [](double) { return false; });
        EXPECT_FALSE(finished);
        EXPECT_LT(thens.load(), 100000);
    }
    SetAnalysisThreadCount(0);
}

TEST(WorkerPool, ParallelStripesReportOneStepPerStripeAndStopOnCancel)
{
    RecordingProgressScope scope;
    std::atomic<int> rows{0};
    EXPECT_TRUE(ForEachStripeParallel(1000, 1000, [&](int first, int end) { rows += end - first; }));
    EXPECT_EQ(rows.load(), 1000);
    EXPECT_EQ(scope.fractions.size(), 16u);  // 15 stripes of 65 rows and one of 25
    EXPECT_EQ(scope.fractions.back(), 1.0);
    scope.cancelAtYield = scope.yields + 1;
    rows = 0;
    EXPECT_FALSE(ForEachStripeParallel(100000, 1000, [&](int first, int end) { rows += end - first; }));
    EXPECT_LT(rows.load(), 100000);
}

TEST(WorkerPool, OneThreadRunsEverythingOnTheCallingThread)
{
    SetAnalysisThreadCount(1);
    EXPECT_EQ(AnalysisThreadCount(), 1);
    const auto caller = std::this_thread::get_id();
    bool elsewhere = false;
    ParallelFor(50, [&](int) { elsewhere = elsewhere || std::this_thread::get_id() != caller; });
    SetAnalysisThreadCount(0);
    EXPECT_FALSE(elsewhere);
    EXPECT_GE(AnalysisThreadCount(), 1);
}

}  // namespace
