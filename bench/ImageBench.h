#pragma once

// What the image benchmarks share: the size of an image in megapixels, a
// stopwatch that adds up the timed calls, and the "ms/MP" report.
#include "core/base/Image16.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

namespace bench {

inline double Megapixels(const Image16& image)
{
    return static_cast<double>(image.height) * image.width / 1e6;
}

// Adds up the wall time of the timed calls, for the per-megapixel figure.
class Stopwatch {
public:
    explicit Stopwatch(double& totalMs) : totalMs_(totalMs), start_(std::chrono::steady_clock::now()) {}
    ~Stopwatch()
    {
        totalMs_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

private:
    double& totalMs_;
    std::chrono::steady_clock::time_point start_;
};

// Labels the run with its size and adds "ms/MP", the time per megapixel.
inline void Report(benchmark::State& state, const Image16& image, double totalMs)
{
    const double mp = Megapixels(image);
    state.counters["ms/MP"] = benchmark::Counter(totalMs / mp, benchmark::Counter::kAvgIterations);
    state.SetLabel(std::to_string(image.width) + "x" + std::to_string(image.height) + " (" +
                   std::to_string(static_cast<int>(std::lround(mp))) + " MP)");
}

}  // namespace bench
