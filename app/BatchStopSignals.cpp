#include "app/BatchStopSignals.h"

#include "core/exchange/BatchStop.h"

namespace {

extern "C" void StopBatchOnSignal(int signal)
{
    BatchStop::Request(signal);
}

}  // namespace

BatchStopSignals::BatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = StopBatchOnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: the run ends at its next check.
    action.sa_flags = SA_RESTART;
    installed_ = ::sigaction(SIGTERM, &action, &previousTerm_) == 0;
    if (installed_ && ::sigaction(SIGINT, &action, &previousInt_) != 0) {
        static_cast<void>(::sigaction(SIGTERM, &previousTerm_, nullptr));  // back to the state before; nothing to tell
        installed_ = false;
    }
}

BatchStopSignals::~BatchStopSignals()
{
    if (!installed_)
        return;
    // Restoring what sigaction itself gave back cannot fail.
    static_cast<void>(::sigaction(SIGINT, &previousInt_, nullptr));
    static_cast<void>(::sigaction(SIGTERM, &previousTerm_, nullptr));
}
