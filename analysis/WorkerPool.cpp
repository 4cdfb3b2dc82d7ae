#include "analysis/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// True on a worker thread and on the calling thread while it runs a task: a
// ParallelFor there runs inline instead of waiting for a pool it occupies.
thread_local bool insideTask = false;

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
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return unfinished_ == 0; });
        task_ = nullptr;
    }

private:
    void Resize(int workers)
    {
        if (static_cast<int>(workers_.size()) == workers)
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
        for (int i = 0; i < workers; ++i)
            workers_.emplace_back([this] { Loop(); });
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
    const std::function<void(int)>* task_ = nullptr;
    int count_ = 0;
    int next_ = 0;
    int unfinished_ = 0;
    uint64_t generation_ = 0;
    bool stop_ = false;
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

// The shared state of ParallelInTileOrder: per tile its items in index order
// and the position of the first unfinished one; an item is ready when it
// heads the queue of each of its tiles.
class TileOrder {
public:
    static constexpr int kMaxTiles = 9;
    TileOrder(int count, int tileCount, const std::function<int(int, int*)>& tilesOf)
        : tileCounts_(static_cast<std::size_t>(count)), tiles_(static_cast<std::size_t>(count) * kMaxTiles),
          queues_(static_cast<std::size_t>(tileCount)), heads_(static_cast<std::size_t>(tileCount), 0),
          queued_(static_cast<std::size_t>(count), 0), left_(count)
    {
        for (int i = 0; i < count; ++i) {
            int* tiles = &tiles_[static_cast<std::size_t>(i) * kMaxTiles];
            const int n = std::clamp(tilesOf(i, tiles), 0, kMaxTiles);
            tileCounts_[static_cast<std::size_t>(i)] = static_cast<uint8_t>(n);
            for (int k = 0; k < n; ++k)
                queues_[static_cast<std::size_t>(tiles[k])].push_back(i);
            if (n == 0)
                Queue(i);
        }
        for (const std::vector<int>& queue : queues_)
            if (!queue.empty() && Ready(queue.front()))
                Queue(queue.front());

    }

    // The next ready item, waiting while others run; -1 when all are done.
    int Take()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return !ready_.empty() || left_ == 0; });
        if (ready_.empty())
            return -1;
        const int item = ready_.back();
        ready_.pop_back();
        return item;
    }

    // Marks the item done. Returns an item that became ready by it, for the
    // same thread to run next (no hand-over, no wake-up), or -1; any further
    // ready items wake one waiting thread each.
    int Finish(int item)
    {
        int next = -1;
        int woken = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --left_;
            const int* tiles = &tiles_[static_cast<std::size_t>(item) * kMaxTiles];
            for (int k = 0; k < tileCounts_[static_cast<std::size_t>(item)]; ++k) {
                const auto t = static_cast<std::size_t>(tiles[k]);
                const std::size_t head = ++heads_[t];
                if (head >= queues_[t].size())
                    continue;
                const int candidate = queues_[t][head];
                if (!Ready(candidate) || queued_[static_cast<std::size_t>(candidate)] != 0)
                    continue;
                queued_[static_cast<std::size_t>(candidate)] = 1;
                if (next < 0) {
                    next = candidate;
                } else {
                    ready_.push_back(candidate);
                    ++woken;
                }
            }
            if (left_ == 0)
                woken = -1;
        }
        if (woken < 0)
            wake_.notify_all();  // all done: the waiting threads may leave
        for (int i = 0; i < woken; ++i)
            wake_.notify_one();
        return next;
    }

private:
    bool Ready(int item) const
    {
        const int* tiles = &tiles_[static_cast<std::size_t>(item) * kMaxTiles];
        for (int k = 0; k < tileCounts_[static_cast<std::size_t>(item)]; ++k) {
            const auto t = static_cast<std::size_t>(tiles[k]);
            if (heads_[t] >= queues_[t].size() || queues_[t][heads_[t]] != item)
                return false;
        }
        return true;
    }

    void Queue(int item)
    {
        if (queued_[static_cast<std::size_t>(item)] != 0)
            return;
        queued_[static_cast<std::size_t>(item)] = 1;
        ready_.push_back(item);
    }

    std::vector<uint8_t> tileCounts_;
    std::vector<int> tiles_;
    std::vector<std::vector<int>> queues_;
    std::vector<std::size_t> heads_;
    std::vector<uint8_t> queued_;
    std::vector<int> ready_;
    int left_;
    std::mutex mutex_;
    std::condition_variable wake_;
};

}  // namespace

void ParallelInTileOrder(int count, int tileCount, const std::function<int(int, int*)>& tilesOf,
                         const std::function<void(int, int)>& task)
{
    if (count <= 0)
        return;
    const int threads = AnalysisThreadCount();
    if (threads <= 1 || insideTask) {
        for (int i = 0; i < count; ++i)
            task(i, 0);
        return;
    }
    TileOrder order(count, std::max(tileCount, 1), tilesOf);
    ParallelFor(threads, [&](int worker) {
        for (int item = order.Take(); item >= 0; item = order.Take()) {
            while (item >= 0) {
                task(item, worker);
                item = order.Finish(item);
            }
        }
    });
}
