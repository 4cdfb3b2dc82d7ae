#include "core/exchange/BatchStop.h"

#include "core/base/ProgressScope.h"
#include "core/base/ThreadStart.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <system_error>

namespace {

// A lock-free atomic is what a signal handler may store into.
static_assert(std::atomic<int>::is_always_lock_free);
constinit std::atomic<int> requested{0};

// A signal handler cannot wake a condition variable: the watch looks for
// the request this often.
constexpr std::chrono::milliseconds kLookInterval{100};

}  // namespace

void BatchStop::Request(int signal) noexcept
{
    int none = 0;
    if (signal > 0 && requested.compare_exchange_strong(none, signal))
        ProgressScope::StopAll();
}

int BatchStop::Signal() noexcept
{
    return requested.load();
}

int BatchStop::ExitStatus() noexcept
{
    return 128 + Signal();
}

std::string BatchStop::SignalName(int signal)
{
    if (signal == SIGTERM)
        return "SIGTERM";
    if (signal == SIGINT)
        return "SIGINT";
    return "signal " + std::to_string(signal);
}

std::string BatchStop::StoppedText()
{
    return "Batch processing stopped by " + SignalName(Signal()) + ".";
}

void BatchStop::Clear() noexcept
{
    requested.store(0);
    ProgressScope::StopAll(false);
}

BatchStop::Watch::Watch(std::function<void()> endRun, std::chrono::milliseconds grace)
    : endRun_(std::move(endRun)), grace_(grace)
{
    try {
        thread_ = StartThread([this] { Run(); });
    } catch (const std::system_error&) {
        // No watch: a stop still ends the run at its next check.
    }
}

BatchStop::Watch::~Watch()
{
    {
        const std::lock_guard lock(mutex_);
        runEnded_ = true;
    }
    ended_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void BatchStop::Watch::Run()
{
    std::unique_lock lock(mutex_);
    while (!runEnded_ && Signal() == 0)
        ended_.wait_for(lock, kLookInterval);
    if (runEnded_ || ended_.wait_for(lock, grace_, [this] { return runEnded_; }))
        return;
    // The run did not come back from its running work: its protocol ends
    // here, and so does the process (no destructor runs: the main thread is
    // inside that work).
    endRun_();
    std::_Exit(ExitStatus());
}
