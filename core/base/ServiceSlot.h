#pragma once

#include <mutex>
#include <utility>

// ServiceSlot: one process-wide set of routines that a higher layer registers
// at start-up (and tests swap in and out). The mutex only keeps a reader from
// seeing a half-written set; copies are handed out, so a call runs unlocked.
template <class Set>
class ServiceSlot {
public:
    // Installs `value` and returns the set installed before.
    Set Exchange(Set value)
    {
        std::lock_guard lock(mutex_);
        std::swap(value_, value);
        return value;
    }

    Set Get() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    Set value_{};
};
