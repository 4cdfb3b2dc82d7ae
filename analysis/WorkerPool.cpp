#include "analysis/WorkerPool.h"

#include <algorithm>
#include <atomic>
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

// The shared state of ParallelInTileOrder. Each item waits for the item
// before it in the queue of each of its tiles (a count of such
// predecessors); finishing an item counts down its successors, and one that
// reaches 0 is ready. Only the list of ready items takes a lock, and a
// thread is woken only when one sleeps: the items are small (a spot's claim
// takes microseconds), and a lock and a wake-up for each cost more than the
// item. (Spinning instead of sleeping was slower: the machine's other work
// loses the cores the spinning threads hold.)
class TileOrder {
public:
    static constexpr int kMaxTiles = 9;
    TileOrder(int count, int tileCount, const std::function<int(int, int*)>& tilesOf)
        : tileCounts_(static_cast<std::size_t>(count)), successors_(static_cast<std::size_t>(count) * kMaxTiles, -1),
          pending_(static_cast<std::size_t>(count)), left_(count)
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
    }

    // The next ready item, waiting while others run; -1 when all are done.
    int Take()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++sleepers_;
        wake_.wait(lock, [&] { return !ready_.empty() || left_.load(std::memory_order_acquire) == 0; });
        --sleepers_;
        if (ready_.empty())
            return -1;
        std::pop_heap(ready_.begin(), ready_.end());
        const int item = ItemOf(ready_.back());
        ready_.pop_back();
        return item;
    }

    // Marks the item done. Returns an item that became ready by it, for the
    // same thread to run next (no hand-over, no wake-up), or -1; further
    // ready items go to the list, waking a sleeping thread each.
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
        const bool allDone = left_.fetch_sub(1, std::memory_order_acq_rel) == 1;
        if (found > 0 || allDone) {
            int wake = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (int k = 0; k < found; ++k)
                    Push(more[k]);
                wake = sleepers_;
            }
            if (allDone)
                wake_.notify_all();  // the waiting threads may leave
            else
                for (int k = 0; k < std::min(found, wake); ++k)
                    wake_.notify_one();
        }
        return next;
    }

private:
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

    std::vector<uint8_t> tileCounts_;
    std::vector<int> tileStarts_;
    std::vector<int> tileSlots_;
    std::vector<int> successors_;
    std::vector<std::atomic<int>> pending_;
    std::atomic<int> left_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<uint32_t> heights_;
    std::vector<uint64_t> ready_;  // a heap of keys
    int sleepers_ = 0;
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
