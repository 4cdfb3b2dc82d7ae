/*
 * Counts down refused thread starts in one atomic, so that concurrent starters take one refusal
 * apiece; a negative count refuses without being used up, and zero lets starts pass.
 */
#include "core/base/ThreadStart.h"

#include <atomic>
#include <system_error>

namespace {

std::atomic<int> refusals{0};

}  // namespace

void CheckThreadStart()
{
    int left = refusals.load(std::memory_order_relaxed);
    while (left != 0) {
        if (left < 0 || refusals.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "thread start refused");
    }
}

int RefuseThreadStarts(int count)
{
    return refusals.exchange(count);
}
