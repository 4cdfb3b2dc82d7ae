#include "analysis/WorkerPool.h"

#include "core/base/ThreadStart.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// True on a worker thread and on the calling thread while it runs a task: a
// ParallelFor there runs inline instead of waiting for a pool it occupies.
thread_local bool insideTask = false;

// How long a thread of the pool looks for what it waits for before it
// sleeps (see WorkerSpin); 0: it sleeps at once.
std::atomic<int> spinMicroseconds{0};

// Returns once waiting() is false or the spin time has passed.
template <class Waiting>
void SpinWhile(const Waiting& waiting)
{
    const int micros = spinMicroseconds.load(std::memory_order_relaxed);
    if (micros <= 0)
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
    for (unsigned turn = 1; waiting(); ++turn) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (turn % 64 != 0)
            continue;
        if (std::chrono::steady_clock::now() >= end)
            return;
        // Where there are more threads than cores, the thread this one
        // waits for may be waiting for this core.
        std::this_thread::yield();
    }
}

// One job at a time. Indices are handed out under the mutex together with
// the job's generation, so a worker that wakes late can never run an index of
// a job other than the one it was woken for; the pieces are coarse (a stripe,
// a run of spots), so the lock costs nothing that shows.
class Pool {
public:
    ~Pool() { Resize(0); }

    void Run(int count, const std::function<void(int)>& task, int threads)
    {
        std::lock_guard<std::mutex> oneJob(jobMutex_);
        Resize(threads - 1);
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            task_ = &task;
            count_ = count;
            next_ = 0;
            unfinished_ = count;
            generation = ++generation_;
        }
        wake_.notify_all();
        insideTask = true;
        Work(generation);
        insideTask = false;
        SpinWhile([this] { return unfinished_.load(std::memory_order_acquire) != 0; });
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return unfinished_ == 0; });
        task_ = nullptr;
    }

private:
    void Resize(int workers)
    {
        // Compared with what was asked, not with what started, so that a
        // pool short of threads does not try again at every job.
        if (wanted_ == workers)
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_)
            t.join();
        workers_.clear();
        stop_ = false;
        wanted_ = workers;
        workers_.reserve(static_cast<std::size_t>(std::max(workers, 0)));
        for (int i = 0; i < workers; ++i) {
            try {
                workers_.push_back(StartThread([this] { Loop(); }));
            } catch (const std::system_error&) {
                // No thread to be had (no memory or no threads left): the
                // calling thread and the workers started share the work,
                // which hands out indices to whoever asks.
                break;
            }
        }
    }

    void Loop()
    {
        insideTask = true;
        uint64_t seen = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen = generation_;
        }
        for (;;) {
            SpinWhile([&] { return generation_.load(std::memory_order_acquire) == seen && !stop_.load(std::memory_order_relaxed); });
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
                if (stop_)
                    return;
                seen = generation_;
            }
            Work(seen);
        }
    }

    // Runs indices of the job of this generation until none is left.
    void Work(uint64_t generation)
    {
        for (;;) {
            const std::function<void(int)>* task = nullptr;
            int index = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (generation_ != generation || task_ == nullptr || next_ >= count_)
                    return;
                task = task_;
                index = next_++;
            }
            (*task)(index);
            std::lock_guard<std::mutex> lock(mutex_);
            if (--unfinished_ == 0)
                done_.notify_all();
        }
    }

    std::mutex jobMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> workers_;
    int wanted_ = 0;
    const std::function<void(int)>* task_ = nullptr;
    int count_ = 0;
    int next_ = 0;
    // Changed under mutex_ only; atomic so that a spinning thread may look
    // at them without the lock.
    std::atomic<int> unfinished_ = 0;
    std::atomic<uint64_t> generation_ = 0;
    std::atomic<bool> stop_ = false;
};

std::mutex threadsMutex;
int requestedThreads = 0;

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

}  // namespace

int AnalysisThreadCount()
{
    int requested = 0;
    {
        std::lock_guard<std::mutex> lock(threadsMutex);
        requested = requestedThreads;
    }
    if (requested > 0)
        return requested;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

WorkerSpin::WorkerSpin(int microseconds)
    : previous_(spinMicroseconds.exchange(std::max(microseconds, 0), std::memory_order_relaxed))
{
}

WorkerSpin::~WorkerSpin()
{
    spinMicroseconds.store(previous_, std::memory_order_relaxed);
}

void SetAnalysisThreadCount(int threads)
{
    std::lock_guard<std::mutex> lock(threadsMutex);
    requestedThreads = std::max(threads, 0);
}

void ParallelFor(int count, const std::function<void(int)>& task)
{
    if (count <= 0)
        return;
    const int threads = AnalysisThreadCount();
    if (threads <= 1 || count == 1 || insideTask) {
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }
    ThePool().Run(count, task, threads);
}

namespace {

// The shared state of ParallelInTileOrder. Each item waits for the item
// before it in the queue of each of its tiles (a count of such
// predecessors); finishing an item counts down its successors, and one that
// reaches 0 is ready. Only the lists of ready items take a lock, and a
// thread is woken only when one sleeps: the items are small (a spot's claim
// takes microseconds), and a lock and a wake-up for each cost more than the
// item. (Spinning instead of sleeping was slower: the machine's other work
// loses the cores the spinning threads hold.)
//
// With a second task, an item's second task is ready once every tile of
// the item has finished all its first tasks (and the item its own). First
// tasks go before second ones: they hold up everything after them.
class TileOrder {
public:
    static constexpr int kMaxTiles = 9;

    struct Job {
        int item = -1;  // -1: nothing left (or stopped)
        bool second = false;
    };

    TileOrder(int count, int tileCount, const std::function<int(int, int*)>& tilesOf, bool seconds, int threads)
        : threads_(threads), tileCounts_(static_cast<std::size_t>(count)), successors_(static_cast<std::size_t>(count) * kMaxTiles, -1),
          pending_(static_cast<std::size_t>(count)), jobsLeft_(seconds ? 2 * count : count), seconds_(seconds)
    {
        // The last item seen on each tile: the predecessor of the next one.
        std::vector<int> last(static_cast<std::size_t>(tileCount), -1);
        for (int i = 0; i < count; ++i) {
            int given[kMaxTiles];
            const int n = std::clamp(tilesOf(i, given), 0, kMaxTiles);
            tileStarts_.push_back(static_cast<int>(tileSlots_.size()));
            int waits = 0;
            for (int k = 0; k < n; ++k) {
                const int tile = given[k];
                int& previous = last[static_cast<std::size_t>(tile)];
                if (previous == i)
                    continue;  // named twice
                if (previous >= 0) {
                    // The predecessor's slot for this tile names this item.
                    SlotOf(previous, tile) = i;
                    ++waits;
                }
                previous = i;
                tileSlots_.push_back(tile);
                ++tileCounts_[static_cast<std::size_t>(i)];
            }
            pending_[static_cast<std::size_t>(i)].store(waits, std::memory_order_relaxed);
        }
        tileStarts_.push_back(static_cast<int>(tileSlots_.size()));
        // The length of the longest chain of successors from each item:
        // ready items with the longest chains go first, so that the chain
        // that decides the end never waits behind items that can wait.
        heights_.assign(static_cast<std::size_t>(count), 0);
        for (int i = count - 1; i >= 0; --i) {
            uint32_t height = 0;
            const int* successors = &successors_[static_cast<std::size_t>(i) * kMaxTiles];
            for (int k = 0; k < tileCounts_[static_cast<std::size_t>(i)]; ++k)
                if (successors[k] >= 0)
                    height = std::max(height, heights_[static_cast<std::size_t>(successors[k])]);
            heights_[static_cast<std::size_t>(i)] = height + 1;
        }
        for (int i = 0; i < count; ++i)
            if (pending_[static_cast<std::size_t>(i)].load(std::memory_order_relaxed) == 0)
                Push(i);
        if (seconds_)
            PrepareSeconds(count, tileCount);
    }

    // The next ready job, waiting while others run. With a patience the
    // wait ends after it with kNoJobYet (the calling thread reports
    // progress and looks for Cancel meanwhile).
    static constexpr int kNoJobYet = -2;
    Job Take(std::optional<std::chrono::milliseconds> patience = std::nullopt)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++sleepers_;
        const auto any = [&] { return !ready_.empty() || !readySeconds_.empty() || Over(); };
        const bool woken = patience ? wake_.wait_for(lock, *patience, any) : (wake_.wait(lock, any), true);
        --sleepers_;
        if (!woken)
            return {kNoJobYet, false};
        return PopLocked();
    }

    // The next ready job without waiting: kNoJobYet when none is ready yet.
    Job TryTake()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (ready_.empty() && readySeconds_.empty() && !Over())
            return {kNoJobYet, false};
        return PopLocked();
    }

    // Marks the item's first task done. Returns an item whose first task
    // became ready by it, for the same thread to run next (no hand-over, no
    // wake-up), or -1; further ready jobs go to the lists, waking a
    // sleeping thread each.
    int Finish(int item)
    {
        int next = -1;
        int more[kMaxTiles];
        int found = 0;
        const auto n = static_cast<std::size_t>(tileCounts_[static_cast<std::size_t>(item)]);
        const int* successors = &successors_[static_cast<std::size_t>(item) * kMaxTiles];
        for (std::size_t k = 0; k < n; ++k) {
            const int candidate = successors[k];
            if (candidate < 0 || pending_[static_cast<std::size_t>(candidate)].fetch_sub(1, std::memory_order_acq_rel) != 1)
                continue;
            if (next < 0) {
                next = candidate;
            } else {
                // The one with the longer chain runs here at once.
                const bool first = KeyOf(candidate) > KeyOf(next);
                more[found++] = first ? next : candidate;
                next = first ? candidate : next;
            }
        }
        // Tiles whose last first task this was: their items' second tasks
        // may be ready.
        int finishedTiles[kMaxTiles];
        int tilesDone = 0;
        if (seconds_) {
            const int* tiles = &tileSlots_[static_cast<std::size_t>(tileStarts_[static_cast<std::size_t>(item)])];
            for (std::size_t k = 0; k < n; ++k)
                if (tileLeft_[static_cast<std::size_t>(tiles[k])].fetch_sub(1, std::memory_order_acq_rel) == 1)
                    finishedTiles[tilesDone++] = tiles[k];
        }
        // Most items free only the one the thread runs next: no lock then.
        if (found == 0 && tilesDone == 0 && !seconds_) {
            if (jobsLeft_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                { const std::lock_guard<std::mutex> lock(mutex_); }
                Wake(true, 0);
            }
            return stopped_.load(std::memory_order_relaxed) ? -1 : next;
        }
        int woken = 0;
        bool over = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (int k = 0; k < found; ++k)
                Push(more[k]);
            woken = found;
            if (seconds_) {
                woken += CountDownSecond(item);
                for (int k = 0; k < tilesDone; ++k) {
                    const auto t = static_cast<std::size_t>(finishedTiles[k]);
                    for (int at = tileItemStarts_[t]; at < tileItemStarts_[t + 1]; ++at)
                        woken += CountDownSecond(tileItems_[static_cast<std::size_t>(at)]);
                }
            }
            over = jobsLeft_.fetch_sub(1, std::memory_order_acq_rel) == 1;
            // The threads still running take ready jobs within an item's
            // time, sooner than a sleeping one wakes (tens of microseconds
            // here): wake only for what they leave over.
            const int running = threads_ - sleepers_;
            const int waiting = static_cast<int>(ready_.size() + readySeconds_.size());
            woken = seconds_ ? std::min(woken, sleepers_) : std::clamp(waiting - running, 0, std::min(woken, sleepers_));
        }
        Wake(over, woken);
        return stopped_.load(std::memory_order_relaxed) ? -1 : next;
    }

    // Marks a second task done.
    void FinishSecond()
    {
        bool over = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            over = jobsLeft_.fetch_sub(1, std::memory_order_acq_rel) == 1;
            ++secondsDone_;
        }
        Wake(over, 0);
    }

    // Second tasks done so far (read on the calling thread for progress).
    int SecondsDone()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return secondsDone_;
    }

    // No job starts after this; the waiting threads leave.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_.store(true, std::memory_order_relaxed);
        }
        wake_.notify_all();
    }

    bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

private:
    // Under the lock: the next ready job, first tasks before second ones;
    // none when stopped or nothing is left.
    Job PopLocked()
    {
        if (stopped_.load(std::memory_order_relaxed))
            return {};
        if (!ready_.empty()) {
            std::pop_heap(ready_.begin(), ready_.end());
            const int item = ItemOf(ready_.back());
            ready_.pop_back();
            return {item, false};
        }
        if (!readySeconds_.empty()) {
            const int item = readySeconds_.back();
            readySeconds_.pop_back();
            return {item, true};
        }
        return {};
    }

    bool Over() const
    {
        return jobsLeft_.load(std::memory_order_acquire) == 0 || stopped_.load(std::memory_order_relaxed);
    }

    void Wake(bool all, int some)
    {
        if (all)
            wake_.notify_all();  // the waiting threads may leave
        else
            for (int k = 0; k < some; ++k)
                wake_.notify_one();
    }

    // Items of each tile (for the second tasks), the first tasks each tile
    // still waits for, and the tiles (and own first task) each second task
    // waits for.
    void PrepareSeconds(int count, int tileCount)
    {
        tileItemStarts_.assign(static_cast<std::size_t>(tileCount) + 1, 0);
        for (const int tile : tileSlots_)
            ++tileItemStarts_[static_cast<std::size_t>(tile) + 1];
        for (std::size_t t = 0; t < static_cast<std::size_t>(tileCount); ++t)
            tileItemStarts_[t + 1] += tileItemStarts_[t];
        tileLeft_ = std::vector<std::atomic<int>>(static_cast<std::size_t>(tileCount));
        for (std::size_t t = 0; t < static_cast<std::size_t>(tileCount); ++t)
            tileLeft_[t].store(tileItemStarts_[t + 1] - tileItemStarts_[t], std::memory_order_relaxed);
        tileItems_.resize(tileSlots_.size());
        std::vector<int> fill(tileItemStarts_.begin(), tileItemStarts_.end() - 1);
        secondWaits_.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            for (int k = tileStarts_[at]; k < tileStarts_[at + 1]; ++k)
                tileItems_[static_cast<std::size_t>(fill[static_cast<std::size_t>(tileSlots_[static_cast<std::size_t>(k)])]++)] = i;
            secondWaits_[at] = tileCounts_[at] + 1;
        }
    }

    // Under the lock: one thing the item's second task waited for is done;
    // 1 when it became ready.
    int CountDownSecond(int item)
    {
        if (--secondWaits_[static_cast<std::size_t>(item)] != 0)
            return 0;
        readySeconds_.push_back(item);
        return 1;
    }

    // Heap keys: the longer chain first, then the lower index.
    uint64_t KeyOf(int item) const
    {
        return (static_cast<uint64_t>(heights_[static_cast<std::size_t>(item)]) << 32) |
               (0xFFFFFFFFu - static_cast<uint32_t>(item));
    }
    static int ItemOf(uint64_t key) { return static_cast<int>(0xFFFFFFFFu - static_cast<uint32_t>(key)); }

    void Push(int item)
    {
        ready_.push_back(KeyOf(item));
        std::push_heap(ready_.begin(), ready_.end());
    }

    int& SlotOf(int item, int tile)
    {
        const int start = tileStarts_[static_cast<std::size_t>(item)];
        const int n = tileCounts_[static_cast<std::size_t>(item)];
        for (int k = 0; k < n; ++k)
            if (tileSlots_[static_cast<std::size_t>(start + k)] == tile)
                return successors_[static_cast<std::size_t>(item) * kMaxTiles + static_cast<std::size_t>(k)];
        return successors_[static_cast<std::size_t>(item) * kMaxTiles];  // not reached: the tile is the item's
    }

    const int threads_;
    std::vector<uint8_t> tileCounts_;
    std::vector<int> tileStarts_;  // per item, into tileSlots_ (one more at the end)
    std::vector<int> tileSlots_;
    std::vector<int> successors_;
    std::vector<std::atomic<int>> pending_;
    std::vector<uint32_t> heights_;
    // Second tasks.
    std::vector<int> tileItemStarts_;
    std::vector<int> tileItems_;
    std::vector<std::atomic<int>> tileLeft_;
    std::vector<int> secondWaits_;  // under the lock
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<uint64_t> ready_;  // a heap of keys
    std::vector<int> readySeconds_;
    std::atomic<int> jobsLeft_;
    int secondsDone_ = 0;
    int sleepers_ = 0;
    std::atomic<bool> stopped_{false};
    const bool seconds_;
};

}  // namespace

void ParallelInTileOrder(int count, int tileCount, const std::function<int(int, int*)>& tilesOf,
                         const std::function<void(int, int)>& task)
{
    // Without a report nothing stops the work.
    static_cast<void>(ParallelInTileOrder(count, tileCount, tilesOf, task, nullptr, nullptr));
}

void ParallelInTileOrder(int count, int tileCount, const std::function<int(int, int*)>& tilesOf,
                         const std::function<void(int, int)>& task, const std::function<bool(int)>& idle)
{
    if (count <= 0)
        return;
    const int threads = AnalysisThreadCount();
    if (threads <= 1 || insideTask) {
        for (int i = 0; i < count; ++i)
            task(i, 0);
        return;
    }
    TileOrder order(count, std::max(tileCount, 1), tilesOf, false, threads);
    ParallelFor(threads, [&](int worker) {
        for (;;) {
            TileOrder::Job job = order.TryTake();
            if (job.item == TileOrder::kNoJobYet) {
                if (idle && idle(worker))
                    continue;
                job = order.Take();
            }
            if (job.item < 0)
                return;
            for (int item = job.item; item >= 0;) {
                task(item, worker);
                item = order.Finish(item);
            }
        }
    });
}

bool ParallelInTileOrder(int count, int tileCount, const std::function<int(int, int*)>& tilesOf,
                         const std::function<void(int, int)>& task, const std::function<void(int, int)>& then,
                         const std::function<bool(double)>& report)
{
    if (count <= 0)
        return true;
    // Progress at every 1/64 of the second tasks: the same reports in the
    // same order whatever the threads, so that a Cancel at the n-th report
    // stops the same work.
    const int reportEvery = std::max(1, count / 64);
    const int steps = (count + reportEvery - 1) / reportEvery;
    const auto reportStep = [&](int step) {
        return report(static_cast<double>(std::min(step * reportEvery, count)) / count);
    };
    const int threads = AnalysisThreadCount();
    if (threads <= 1 || insideTask) {
        for (int i = 0; i < count; ++i)
            task(i, 0);
        if (!then)
            return true;
        if (report && !report(0.0))
            return false;
        for (int i = 0; i < count; ++i) {
            then(i, 0);
            if (report && ((i + 1) % reportEvery == 0 || i + 1 == count) && !reportStep((i + reportEvery) / reportEvery))
                return false;
        }
        return true;
    }
    if (then && report && !report(0.0))
        return false;
    TileOrder order(count, std::max(tileCount, 1), tilesOf, static_cast<bool>(then), threads);
    // The calling thread reports; when it finds nothing to do for this long
    // it looks at the progress of the others.
    constexpr std::chrono::milliseconds kReportPatience{20};
    const std::thread::id caller = std::this_thread::get_id();
    int reported = 0;
    ParallelFor(threads, [&](int worker) {
        const bool reports = then && report && std::this_thread::get_id() == caller;
        const auto patience = reports ? std::optional(kReportPatience) : std::nullopt;
        for (TileOrder::Job job = order.Take(patience); job.item != -1; job = order.Take(patience)) {
            if (job.item >= 0 && job.second) {
                then(job.item, worker);
                order.FinishSecond();
            } else if (job.item >= 0) {
                for (int item = job.item; item >= 0;) {
                    task(item, worker);
                    item = order.Finish(item);
                }
            }
            if (!reports)
                continue;
            const int done = order.SecondsDone();
            while (reported < steps && std::min((reported + 1) * reportEvery, count) <= done && !order.Stopped())
                if (!reportStep(++reported))
                    order.Stop();
        }
    });
    if (order.Stopped())
        return false;
    // The calling thread may have run few jobs at the end.
    while (then && report && reported < steps)
        if (!reportStep(++reported))
            return false;
    return true;
}

bool ParallelForReporting(int first, int count, int block, const std::function<void(int)>& task,
                          const std::function<bool(double)>& report)
{
    if (count <= 0)
        return true;
    first = std::clamp(first, 0, count);
    const int reportEvery = std::max(1, count / 64);
    const int steps = (count + reportEvery - 1) / reportEvery;
    const auto reportStep = [&](int step) {
        return report(static_cast<double>(std::min(step * reportEvery, count)) / count);
    };
    if (!report(0.0))
        return false;
    // The steps the items done before already reached.
    int reported = 0;  // by the calling thread only
    while (reported < steps && std::min((reported + 1) * reportEvery, count) <= first)
        if (!reportStep(++reported))
            return false;
    const int threads = AnalysisThreadCount();
    if (threads <= 1 || insideTask) {
        for (int i = first; i < count; ++i) {
            task(i);
            if (((i + 1) % reportEvery == 0 || i + 1 == count) && !reportStep((i + reportEvery) / reportEvery))
                return false;
        }
        return true;
    }
    block = std::max(block, 1);
    std::atomic<int> done{first};
    std::atomic<bool> stopped{false};
    const std::thread::id caller = std::this_thread::get_id();
    ParallelFor((count - first + block - 1) / block, [&](int b) {
        if (stopped.load(std::memory_order_relaxed))
            return;
        const int from = first + b * block;
        const int end = std::min(count, from + block);
        for (int i = from; i < end; ++i)
            task(i);
        const int now = done.fetch_add(end - from, std::memory_order_acq_rel) + (end - from);
        if (std::this_thread::get_id() != caller)
            return;
        while (reported < steps && std::min((reported + 1) * reportEvery, count) <= now &&
               !stopped.load(std::memory_order_relaxed))
            if (!reportStep(++reported))
                stopped.store(true, std::memory_order_relaxed);
    });
    if (stopped.load(std::memory_order_relaxed))
        return false;
    // The calling thread may have run few blocks at the end.
    while (reported < steps)
        if (!reportStep(++reported))
            return false;
    return true;
}
