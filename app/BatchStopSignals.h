#pragma once

#include <csignal>

// BatchStopSignals: while it lives, SIGTERM and SIGINT stop the running
// batch (BatchStop::Request) straight from the signal. Outside a batch run
// the toolkit's handlers close the main window from the event loop, which a
// batch run reaches only between its yields, and a command that does not
// yield never: the signal waited, and the run went on to its end. The
// handlers that were installed before come back when it goes.
class BatchStopSignals {
public:
    BatchStopSignals();
    ~BatchStopSignals();
    BatchStopSignals(const BatchStopSignals&) = delete;
    BatchStopSignals& operator=(const BatchStopSignals&) = delete;

private:
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
    bool installed_ = false;
};
