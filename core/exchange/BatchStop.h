#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// BatchStop: a request to stop the batch run, made by SIGTERM or SIGINT (a
// scheduler ending the job, a person pressing Ctrl-C).
//
// Request stores the signal and stops every long operation at its next
// check (ProgressScope::StopAll); it only stores into lock-free atomics, so
// it is what the program's signal handler calls. The running batch then
// ends after its running line: the protocol gets a line saying the run was
// stopped and its total time, the current experiment is closed, and the
// program ends with ExitStatus (128 + the signal, as a shell reports a
// process ended by it).
//
// Work that checks nothing for a while (one long statement, a call that
// blocks) would hold that end back, and a stop must come within seconds
// whatever runs. A Watch kept for the length of a run waits for the run to
// end once the stop was requested; when it has not ended after the grace
// period, the watch writes the end of the protocol itself and ends the
// process with ExitStatus.
class BatchStop {
public:
    // How long a stopped run may take to end by itself.
    static constexpr std::chrono::seconds kGrace{5};

    // Async-signal-safe. The first request counts; later ones change nothing.
    static void Request(int signal) noexcept;
    // The signal of the request; 0 when none was made.
    static int Signal() noexcept;
    // 128 + the signal of the request (143 for SIGTERM, 130 for SIGINT).
    static int ExitStatus() noexcept;
    // "SIGTERM", "SIGINT", or "signal N".
    static std::string SignalName(int signal);
    // "Batch processing stopped by SIGTERM." for the request's signal.
    static std::string StoppedText();
    // Tests: forgets the request and lets long operations go on again.
    static void Clear() noexcept;

    class Watch;
};

// Watches one run from its start to its end (the watch's destruction).
// After a stop request, when the run has not ended within the grace period,
// it calls `endRun` on its own thread (which writes the end of the
// protocol) and ends the process with BatchStop::ExitStatus. When its
// thread cannot be started the run has no watch: a stop still ends it at
// the next check.
class BatchStop::Watch {
public:
    explicit Watch(std::function<void()> endRun, std::chrono::milliseconds grace = kGrace);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    void Run();

    std::function<void()> endRun_;
    std::chrono::milliseconds grace_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool runEnded_ = false;
    std::thread thread_;
};
