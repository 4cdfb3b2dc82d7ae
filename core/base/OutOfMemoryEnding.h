#pragma once

#include <string_view>

// OutOfMemoryEnding: work whose files must be left whole when the process
// ends for want of memory, such as a batch protocol that is cut inside its
// running line otherwise. The core's allocation-failure handler calls the
// registered ending once, with the message the user is about to be shown,
// before it tells the user and ends the process.
//
// Memory has run out when it is called: an ending writes what it already
// holds with system calls and allocates nothing.
class OutOfMemoryEnding {
public:
    virtual void EndForOutOfMemory(std::string_view message) noexcept = 0;

protected:
    ~OutOfMemoryEnding() = default;
};

// Registers the ending (null for none) and returns the previous one.
OutOfMemoryEnding* SetOutOfMemoryEnding(OutOfMemoryEnding* ending);

// Registers an ending for the life of a scope, then restores the previous one.
class ScopedOutOfMemoryEnding {
public:
    explicit ScopedOutOfMemoryEnding(OutOfMemoryEnding& ending) : previous_(SetOutOfMemoryEnding(&ending)) {}
    ~ScopedOutOfMemoryEnding() { SetOutOfMemoryEnding(previous_); }
    ScopedOutOfMemoryEnding(const ScopedOutOfMemoryEnding&) = delete;
    ScopedOutOfMemoryEnding& operator=(const ScopedOutOfMemoryEnding&) = delete;

private:
    OutOfMemoryEnding* previous_;
};
