#pragma once

#include <functional>

// Runs a piece of work that must not run inside itself. A request made
// while the work runs (for example from an event that the event loop
// delivers while the work loads data) is not run at once: it is remembered,
// and the work runs once more when the current run ends, however many
// requests came meanwhile.
class CoalescedRun {
public:
    // Runs `work` now, or once more after the current run.
    void Request(const std::function<void()>& work);

    bool Running() const { return running_; }

private:
    bool running_ = false;
    bool pending_ = false;
};
