#pragma once

#include "core/base/ThreadStart.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

// Runs work(firstRow, endRow) over [0, rows) split into contiguous blocks, one
// per thread, on up to `threads` threads (0: the machine's core count). The
// calling thread takes the first block. Only for kernels whose rows are
// independent, so that the result is the same for every thread count. Small
// jobs (below `minRowsPerThread` rows a thread) use fewer threads.
template <class Work>
void ForEachRowBlock(int rows, Work&& work, int threads = 0, int minRowsPerThread = 16)
{
    if (rows <= 0)
        return;
    int n = threads > 0 ? threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    n = std::max(1, std::min(n, rows / std::max(1, minRowsPerThread)));
    if (n == 1) {
        work(0, rows);
        return;
    }
    std::vector<std::jthread> pool;
    pool.reserve(static_cast<size_t>(n - 1));
    const auto bound = [&](int i) { return static_cast<int>(static_cast<int64_t>(rows) * i / n); };
    int started = 1;
    try {
        for (; started < n; ++started)
            pool.push_back(StartJThread([&work, first = bound(started), end = bound(started + 1)] { work(first, end); }));
    } catch (const std::system_error&) {
        // No thread to be had: this thread does the blocks that found none.
    }
    work(0, bound(1));
    if (started < n)
        work(bound(started), rows);
}

// The thread count the image kernels use; 0 (the default) means all cores.
// Benchmarks set 1 to measure one thread.
int ImageKernelThreads();
void SetImageKernelThreads(int threads);
