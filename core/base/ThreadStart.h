#pragma once

#include <thread>
#include <utility>

// Every thread of the processing path starts through these, so that a test
// can make a start fail as a process short of memory or of threads does
// (std::system_error, "resource unavailable, try again"). Each caller either
// does the work on fewer threads or ends the run the way an allocation
// failure does; no such exception may reach the toolkit.

// Throws std::system_error when starts are refused; otherwise nothing.
void CheckThreadStart();

// std::thread and std::jthread after CheckThreadStart.
template <class Body>
std::thread StartThread(Body&& body)
{
    CheckThreadStart();
    return std::thread(std::forward<Body>(body));
}

template <class Body>
std::jthread StartJThread(Body&& body)
{
    CheckThreadStart();
    return std::jthread(std::forward<Body>(body));
}

// Tests: refuses the next `count` starts (-1: every start until set to 0).
// Returns the previous setting.
int RefuseThreadStarts(int count);
