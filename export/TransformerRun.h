#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// One run of the report's XSLT transformer: a child process started from
// an argument vector (never through a shell) in a given working folder,
// waited for by a worker thread while the calling (user-interface) thread
// polls every 20 ms and asks its cancel test in between. The process's own
// working folder never changes.
//
// The child reads nothing (stdin is /dev/null), its output is dropped and
// its error output is appended to a log file, so that a failing page can
// be looked into. On a cancel the child gets SIGTERM, then SIGKILL when it
// has not ended after the grace period; the worker is always joined, so no
// child and no thread outlives the run.
struct TransformerOutcome {
    bool started = false;     // false when the program could not be started
    bool cancelled = false;   // the cancel test reported a cancel while it ran
    int exitCode = -1;        // the child's exit status, -1 when it did not exit normally
    bool Succeeded() const { return started && !cancelled && exitCode == 0; }
};

struct TransformerRequest {
    std::vector<std::string> arguments;  // the program path first
    std::filesystem::path workingFolder;
    std::filesystem::path errorLog;      // appended to, never through a link; empty: error output dropped
};

// The polling interval and the time a cancelled child is given to end
// before it is killed.
inline constexpr int kTransformerPollMs = 20;
inline constexpr int kTransformerGraceMs = 10000;

// Runs the request and waits for it; `cancelled` is called between two
// polls (it lets window events run) and returns true to stop the child.
TransformerOutcome RunTransformer(const TransformerRequest& request, const std::function<bool()>& cancelled,
                                  int graceMs = kTransformerGraceMs);
