/*
 * Checks the loops that spread work over the analysis threads: the plain parallel loop, the loop
 * that reports progress, the stripes, and the loop that runs items sharing a tile in index order.
 * Callbacks may run on several threads at once, so the tests count with atomics or record under a
 * mutex and compare after the call has returned. The thread count is a setting of the whole
 * process; a test that changes it sets it back to 0 at its end, so that the next test starts from
 * the default.
 */
#include "analysis/WorkerPool.h"

#include "core/base/ThreadStart.h"

#include "tests/support/RecordingProgressScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// tilesOf for items on two neighbouring tiles, the first from tileOf(item).
template <class TileOf>
auto OnTileAndNext(TileOf tileOf)
{
    // Captures tileOf by value, so the result does not depend on the caller's copy. As the second
    // tile is tileOf(i) + 1, tileOf must stay below the last tile.
    return [tileOf](int i, int* tiles) {
        tiles[0] = tileOf(i);
        tiles[1] = tileOf(i) + 1;
        return 2;
    };
}

// The inner loop is called from inside an item of the outer one, so a thread that waits for it
// must not block the work it waits for. Items i and j map to slot i * 10 + j, which covers 0 to
// 999 without overlap.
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
    // The modulus is one less than the tile count so that the next tile exists as well. Item 1
    // gives 7919 % 39 = 2 and takes tiles 2 and 3; item 20 gives 1 and takes tiles 1 and 2. They
    // share tile 2, so 1 must run before 20.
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
            // The lock protects the lists but gives no order. If the pool let two items of one
            // tile run together, the later one could get in first and the list would come out
            // unsorted.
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
    // is_sorted also accepts repeated and absent items; the total catches these.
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
            // Item 9 names tile 2 twice and returns 2. It must not be made to wait for itself, as
            // it would if the second mention were taken for an earlier item on that tile. Items
            // that return 0 leave the array unset and wait for nobody.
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
    // The full number of items on each tile, counted beforehand. An item may see its then only
    // when both its tiles have reached this figure, which includes items with higher indices than
    // its own.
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
            OnTileAndNext(tileOf),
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
                // Appends without a lock, so the reports must come one at a time, and in rising
                // order for the check below.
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

TEST(WorkerPool, AReportOfFalseStopsTheTileOrderedRunAndTheReportingLoop)
{
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        SetAnalysisThreadCount(threads);
        std::atomic<int> runs{0};
        int reports = 0;
        const bool looped = ParallelForReporting(
            0, 100000, 16,
            [&](int) {
                ++runs;
                // Makes the items slow enough that the stop takes effect long before all of them
                // are done.
                std::this_thread::sleep_for(std::chrono::microseconds(10));
            },
            [&](double) { return ++reports < 3; });
        EXPECT_FALSE(looped);
        EXPECT_EQ(reports, 3);  // none after the false one
        EXPECT_LT(runs.load(), 100000);
        // A report is due every 100000 / 64 = 1562 items. The first comes at 0, the second at 1562
        // and the third, which says stop, at 3124, so at least that many items have run.
        EXPECT_GE(runs.load(), 2 * (100000 / 64));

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

TEST(WorkerPool, IdleThreadsDoOtherWorkWhileItemsSharingATileRunInOrder)
{
    // Items on a strip of tiles, every item on the same two tiles as its
    // predecessor half the time: long chains, so that threads find nothing
    // ready. Idle work is taken from a counter; the items' order must hold
    // and idle calls must never run on one thread.
    constexpr int kItems = 3000, kTiles = 20, kIdleWork = 100000;
    // Halving the index gives items 2 and 3 the same value, 7919 % 19 = 15, so both take tiles 15
    // and 16 and the second has to wait for the first.
    const auto tileOf = [](int i) { return ((i / 2) * 7919) % (kTiles - 1); };
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        SetAnalysisThreadCount(threads);
        std::mutex mutex;
        std::vector<std::vector<int>> seen(kTiles);
        std::atomic<int> idleDone{0};
        std::atomic<int> idleCalls{0};
        ParallelInTileOrder(
            kItems, kTiles,
            OnTileAndNext(tileOf),
            [&](int i, int) {
                std::this_thread::sleep_for(std::chrono::microseconds(5));
                std::lock_guard<std::mutex> lock(mutex);
                seen[static_cast<std::size_t>(tileOf(i))].push_back(i);
                seen[static_cast<std::size_t>(tileOf(i) + 1)].push_back(i);
            },
            [&](int worker) {
                EXPECT_TRUE(worker >= 0 && worker < threads);
                ++idleCalls;
                // The return value tells whether there was idle work to do. fetch_add gives the
                // count before the call, so the first 100000 calls answer true and later ones
                // false.
                return idleDone.fetch_add(1) < kIdleWork;
            });
        int total = 0;
        for (const std::vector<int>& tile : seen) {
            EXPECT_TRUE(std::is_sorted(tile.begin(), tile.end()));
            total += static_cast<int>(tile.size());
        }
        EXPECT_EQ(total, 2 * kItems);
        if (threads == 1) {
            EXPECT_EQ(idleCalls.load(), 0);
        }
    }
    SetAnalysisThreadCount(0);
}

TEST(WorkerPool, ReportingLoopRunsEachIndexOnceAndReportsAsOneThreadDoes)
{
    struct Row {
        const char* name;
        int first, count, block, threads;
    };
    const Row rows[] = {
        {"one thread", 0, 1000, 16, 1},
        {"blocks of one", 0, 1000, 1, 8},
        {"uneven last block", 0, 1003, 16, 3},
        {"fewer items than steps", 0, 10, 4, 8},
        {"one block for all", 0, 500, 1000, 8},
        {"a single item", 0, 1, 16, 8},
        {"some done before, one thread", 317, 1000, 16, 1},
        {"some done before", 317, 1000, 16, 8},
        {"all done before", 1000, 1000, 16, 8},
    };
    // What one thread reports: 0, then every 1/64 of the items.
    const auto expected = [](int count) {
        std::vector<double> fractions{0.0};
        const int every = std::max(1, count / 64);
        // Goes on until a step has reached count, and min cuts the last one to exactly 1. For 1003
        // items a step is 15: step 66 stands at 990, step 67 would be 1005 and becomes 1003. With
        // 10 items the quotient is 0, so max makes each item a step.
        for (int step = 1; (step - 1) * every < count; ++step)
            fractions.push_back(static_cast<double>(std::min(step * every, count)) / count);
        return fractions;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetAnalysisThreadCount(row.threads);
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(row.count));
        std::vector<double> fractions;
        const bool finished = ParallelForReporting(
            row.first, row.count, row.block, [&](int i) { ++runs[static_cast<std::size_t>(i)]; },
            [&](double fraction) {
                fractions.push_back(fraction);
                return true;
            });
        EXPECT_TRUE(finished);
        for (int i = 0; i < row.count; ++i)
            ASSERT_EQ(runs[static_cast<std::size_t>(i)].load(), i < row.first ? 0 : 1) << i;
        // The fractions refer to the whole count and not to what is left: a start at 317, or even
        // at 1000 with nothing to run, must still report the full list from 0.
        EXPECT_EQ(fractions, expected(row.count));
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
    // The yields go on counting from the first run, so this cancels at the very next one.
    scope.cancelAtYield = scope.yields + 1;
    rows = 0;
    EXPECT_FALSE(ForEachStripeParallel(100000, 1000, [&](int first, int end) { rows += end - first; }));
    EXPECT_LT(rows.load(), 100000);
}

// A process short of memory or of threads cannot start the pool's workers
// (std::system_error from the start): the jobs run on the threads there are,
// each index once, the tile order kept, instead of the exception ending the
// program.
TEST(WorkerPool, JobsRunWholeWhenNoWorkerCanBeStarted)
{
    // Keeps the previous setting, which has to be put back before the test ends.
    const int refusedBefore = RefuseThreadStarts(-1);
    // A size the pool has not had: it starts its workers again, and cannot.
    SetAnalysisThreadCount(AnalysisThreadCount() + 5);
    std::vector<std::atomic<int>> runs(500);
    ParallelFor(500, [&](int i) { ++runs[static_cast<std::size_t>(i)]; });
    for (const auto& r : runs)
        ASSERT_EQ(r.load(), 1);
    std::vector<int> order;
    std::mutex orderMutex;
    ParallelInTileOrder(
        200, 20, [](int i, int* tiles) { tiles[0] = i % 20; return 1; },
        [&](int i, int) {
            const std::lock_guard<std::mutex> lock(orderMutex);
            order.push_back(i);
        });
    ASSERT_EQ(order.size(), 200u);
    for (int tile = 0; tile < 20; ++tile) {
        // Items of different tiles may mix freely in the list, so each tile is checked by itself.
        // Tile 3, for example, must show 3, 23, 43 and so on up to 183.
        int last = -1;
        for (const int i : order) {
            if (i % 20 != tile)
                continue;
            EXPECT_GT(i, last);
            last = i;
        }
    }
    // Must come before the change of size below, or the pool would be refused its threads once
    // more when it starts them again.
    RefuseThreadStarts(refusedBefore);
    // With threads again the pool starts them at its next size.
    SetAnalysisThreadCount(0);
    std::atomic<int> count{0};
    ParallelFor(100, [&](int) { ++count; });
    EXPECT_EQ(count.load(), 100);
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
    // After a setting of 0 the count is at least 1, so 0 asks for the default and not for no
    // threads.
    EXPECT_GE(AnalysisThreadCount(), 1);
}

}  // namespace
