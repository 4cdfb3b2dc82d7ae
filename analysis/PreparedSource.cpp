#include "analysis/PreparedSource.h"

#include "core/base/ThreadStart.h"

#include "analysis/SpotDetectionDriver.h"
#include "core/base/ProgressScope.h"

#include <chrono>
#include <exception>
#include <system_error>

namespace {

// How often a waiting user-interface thread yields: short enough that the
// status dialog stays responsive, long enough that yielding costs nothing.
constexpr std::chrono::milliseconds kYieldEvery{10};

}  // namespace

PreparedSource::PreparedSource(Gel& gel, const DetectionParameters& parameters)
    : gel_(gel),
      lock_(gel),
      imageOk_(lock_.Ok() && !gel.HasLoadError()),
      copyOnly_(gel.IsPreparedImage()),
      raw_(gel.RawImage()),
      parameters_(parameters)
{
    if (!imageOk_)
        return;
    try {
        worker_ = StartJThread([this] { Prepare(); });
    } catch (const std::system_error&) {
        // No thread to be had: the source is prepared here.
        Prepare();
    }
}

PreparedSource::~PreparedSource()
{
    stop_.store(true, std::memory_order_relaxed);
}

void PreparedSource::Prepare()
{
    bool ok = false;
    try {
        if (copyOnly_) {
            source_.Assign(raw_);
            ok = true;
        } else {
            ok = PrepareDetectionSourceQuietly(raw_, parameters_, stop_, source_);
        }
    } catch (const std::exception&) {
        ok = false;  // out of memory: the caller prepares the source itself
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ok_ = ok;
    done_ = true;
    finished_.notify_all();
}

void PreparedSource::WaitDone(bool stopOnCancel)
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!finished_.wait_for(lock, kYieldEvery, [this] { return done_; })) {
        lock.unlock();
        YieldForProgress();
        if (stopOnCancel && !ProgressShouldContinue())
            stop_.store(true, std::memory_order_relaxed);
        lock.lock();
    }
}

bool PreparedSource::Wait()
{
    if (!imageOk_)
        return false;
    WaitDone(true);
    return ok_ && !stop_.load(std::memory_order_relaxed);
}

void PreparedSource::Stop()
{
    if (!imageOk_)
        return;
    stop_.store(true, std::memory_order_relaxed);
    WaitDone(false);
}
