#pragma once

#include "analysis/Stripes.h"

#include <algorithm>
#include <functional>

// A few worker threads for the hot kernels of spot detection. Work is split
// into independent pieces (stripes of rows, runs of spots) that write
// disjoint outputs, so the result is the same whatever the number of threads
// and whichever thread runs a piece. Progress and Cancel stay on the calling
// thread: the pieces never touch the progress scope.

// Number of threads the kernels use, at least 1 (the calling thread counts).
int AnalysisThreadCount();
// 0 (the default) uses every hardware thread; 1 keeps all work on the calling
// thread. Takes effect at the next ParallelFor.
void SetAnalysisThreadCount(int threads);

// While one lives, a worker thread that runs out of work looks for the next
// job for up to `microseconds` before it sleeps, and ParallelFor's calling
// thread looks as long for the end of its job: for runs of many short
// parallel steps with little serial work between them, where waking a
// sleeping thread (tens to hundreds of microseconds on a virtual machine)
// costs as much as a step. Outside, the threads sleep at once: spinning
// holds cores that other work of a busy machine needs. The previous setting
// comes back when it ends.
class WorkerSpin {
public:
    explicit WorkerSpin(int microseconds);
    ~WorkerSpin();
    WorkerSpin(const WorkerSpin&) = delete;
    WorkerSpin& operator=(const WorkerSpin&) = delete;

private:
    int previous_;
};

// Calls task(i) for every i in [0, count) on the worker threads and the
// calling thread, and returns when all calls have returned. A ParallelFor
// inside a task runs on the thread of that task.
void ParallelFor(int count, const std::function<void(int)>& task);

// ForEachStripe for loops whose stripes are independent: visit(firstRow,
// endRow) runs for stripes of about 64K pixels on the worker threads, one
// batch of stripes at a time; after each batch the calling thread reports
// one progress step per stripe. Returns false when the scope was cancelled;
// with OnCancel::Stop no batch starts after that.
template <class Visit>
[[nodiscard]] bool ForEachStripeParallel(int rows, int columns, Visit&& visit, OnCancel onCancel = OnCancel::Stop)
{
    if (rows <= 0)
        return true;
    const int step = StripeRows(columns);
    const int stripes = (rows + step - 1) / step;
    const int batch = std::max(1, AnalysisThreadCount());
    bool goOn = true;
    for (int first = 0; first < stripes; first += batch) {
        const int count = std::min(batch, stripes - first);
        ParallelFor(count, [&](int i) {
            const int row = (first + i) * step;
            visit(row, std::min(rows, row + step));
        });
        for (int i = 0; i < count; ++i) {
            const int end = std::min(rows, (first + i + 1) * step);
            goOn = ProgressStep(static_cast<double>(end) / rows) && goOn;
        }
        if (!goOn && onCancel == OnCancel::Stop)
            return false;
    }
    return goOn;
}

// Runs task(i, worker) for every i in [0, count) so that items sharing a
// tile run one after another in index order, while items without a common
// tile may run at the same time on different threads. tilesOf(i, tiles)
// writes the tiles of item i (at most 9, each in [0, tileCount)) and returns
// how many. `worker` is in [0, AnalysisThreadCount()): the caller may keep
// scratch per worker. The result is that of running the items in index order
// whenever each item touches only data inside its tiles.
void ParallelInTileOrder(int count, int tileCount, const std::function<int(int, int*)>& tilesOf,
                         const std::function<void(int, int)>& task);

// The same, and idle(worker) whenever a thread finds no item ready: it may
// do other work there and returns true when it did some (the thread then
// looks for ready items again), false to wait for them. With one thread it
// is never called.
void ParallelInTileOrder(int count, int tileCount, const std::function<int(int, int*)>& tilesOf,
                         const std::function<void(int, int)>& task, const std::function<bool(int)>& idle);

// The same, and then(i, worker) for every i once every item sharing a tile
// with i (and i itself) has run `task`: it may read what those wrote in its
// tiles while later items run elsewhere. `report(fraction of the then
// calls done)` runs on the calling thread now and then (on one thread:
// once after all tasks and every 1/64 of the then calls); when it returns
// false no task or then call starts any more, and the function returns
// false.
[[nodiscard]]
bool ParallelInTileOrder(int count, int tileCount, const std::function<int(int, int*)>& tilesOf,
                         const std::function<void(int, int)>& task, const std::function<void(int, int)>& then,
                         const std::function<bool(double)>& report);

// task(i) for every i in [first, count) on all threads, handed out `block`
// indices at a time, for independent items of uneven cost; the items before
// `first` count as done. report(fraction of the items done) runs on the
// calling thread: first report(0.0), then at every 1/64 of the items, the
// same calls in the same order whatever the threads and `first`. When it
// returns false no further block starts, and the function returns false. A
// count of 0 or less reports nothing and returns true.
[[nodiscard]]
bool ParallelForReporting(int first, int count, int block, const std::function<void(int)>& task,
                          const std::function<bool(double)>& report);
