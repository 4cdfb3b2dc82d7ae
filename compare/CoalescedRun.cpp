/*
 * Loops while requests arrive during a run; clearing pending_ before the work keeps them.
 */
#include "compare/CoalescedRun.h"

void CoalescedRun::Request(const std::function<void()>& work)
{
    if (running_) {
        pending_ = true;
        return;
    }
    running_ = true;
    do {
        pending_ = false;
        work();
    } while (pending_);
    running_ = false;
}
