#include "analysis/MultiMatchLinking.h"

#include "analysis/WorkerPool.h"
#include "core/base/ThreadStart.h"
#include "core/match/PairMatch.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

class ThreadPairLinker final : public MultiMatchPairLinker {
public:
    ThreadPairLinker(MultiMatchTable& table, const std::vector<Gel*>& gels)
        : table_(table), gels_(gels), thread_(StartThread([this] { Work(); }))
    {
    }

    ~ThreadPairLinker() override
    {
        Close();
        thread_.join();
    }

    Matches Link(std::unique_ptr<PairMatch> match, int i, int j) override
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return waiting_.size() < kMostWaiting || done_; });
        if (!done_) {
            waiting_.push_back({std::move(match), i, j});
            work_.notify_one();
        } else {
            linked_.push_back(std::move(match));  // the thread failed: Finish reports it
        }
        return std::exchange(linked_, {});
    }

    Matches Finish() override
    {
        Close();
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return done_; });
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
        return std::exchange(linked_, {});
    }

private:
    static constexpr std::size_t kMostWaiting = 256;

    struct Pair {
        std::unique_ptr<PairMatch> match;
        int i = 0;
        int j = 0;
    };

    void Close()
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        work_.notify_one();
    }

    void Work()
    {
        std::exception_ptr failure;
        Pair pair;  // out here, so that a failure hands its match back too
        try {
            for (std::size_t c = 0; c < gels_.size(); ++c)
                table_.InitGelColumn(static_cast<int>(c), *gels_[c]);
            std::unique_lock lock(mutex_);
            for (;;) {
                work_.wait(lock, [this] { return !waiting_.empty() || closed_; });
                if (waiting_.empty())
                    break;
                pair = std::move(waiting_.front());
                waiting_.pop_front();
                room_.notify_one();
                lock.unlock();
                MultiMatchTable::LinkByMatch(table_.Column(pair.i), table_.Column(pair.j), pair.i, pair.j,
                                             pair.match.get());
                lock.lock();
                linked_.push_back(std::move(pair.match));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        failure_ = failure;
        // Matches never linked go back too: the caller destroys them.
        if (pair.match != nullptr)
            linked_.push_back(std::move(pair.match));
        for (Pair& waiting : waiting_)
            linked_.push_back(std::move(waiting.match));
        waiting_.clear();
        done_ = true;
        room_.notify_all();
    }

    MultiMatchTable& table_;
    const std::vector<Gel*> gels_;
    std::mutex mutex_;
    std::condition_variable work_;  // a pair waits, or no more will come
    std::condition_variable room_;  // a pair was taken, or the thread is done
    std::deque<Pair> waiting_;
    Matches linked_;
    bool closed_ = false;
    bool done_ = false;
    std::exception_ptr failure_;
    std::thread thread_;  // last: starts once every other member is made
};

}  // namespace

std::unique_ptr<MultiMatchPairLinker> MakeThreadPairLinker(MultiMatchTable& table, const std::vector<Gel*>& gels)
{
    try {
        return std::make_unique<ThreadPairLinker>(table, gels);
    } catch (const std::system_error&) {
        // No thread to be had: without a linker the caller fills and links
        // the table on its own thread, with the same links.
        return nullptr;
    }
}

void RegisterMultiMatchPairLinking()
{
    MultiMatch::SetPairLinkerMaker(MakeThreadPairLinker);
}

std::vector<std::pair<int, int>> RoundRobinPairs(int columns)
{
    std::vector<std::pair<int, int>> pairs;
    if (columns < 2)
        return pairs;
    pairs.reserve(static_cast<std::size_t>(columns) * static_cast<std::size_t>(columns - 1) / 2);
    // An odd count gets a resting place: whoever meets it sits the round out.
    const int players = columns % 2 == 0 ? columns : columns + 1;
    const int turning = players - 1;  // all but the last player turn round a circle
    const auto add = [&](int a, int b) {
        if (a < columns && b < columns)
            pairs.emplace_back(std::min(a, b), std::max(a, b));
    };
    for (int round = 0; round < turning; ++round) {
        add(round, players - 1);
        for (int k = 1; k < players / 2; ++k)
            add((round + k) % turning, (round - k + turning) % turning);
    }
    return pairs;
}

void LinkAllPairs(MultiMatchTable& table, const std::function<const PairMatch*(int, int)>& matchOf)
{
    const std::vector<std::pair<int, int>> pairs = RoundRobinPairs(table.ColumnCount());
    ParallelFor(static_cast<int>(pairs.size()), [&](int p) {
        const auto [i, j] = pairs[static_cast<std::size_t>(p)];
        MultiMatchTable::LinkByMatch(table.Column(i), table.Column(j), i, j, matchOf(i, j));
    });
}
