#include "tests/support/RecordingProgressScope.h"

void RecordingProgressScope::YieldToEventLoop()
{
    ++yields;
    if (onYield)
        onYield();
    if (cancelAtYield > 0 && yields == cancelAtYield)
        Cancel();
}
