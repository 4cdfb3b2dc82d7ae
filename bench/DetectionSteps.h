#pragma once

// The step times of the detectors as benchmark counters: milliseconds per
// step, averaged over the iterations, named "<step>_ms".
#include "analysis/SpotDetection.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace bench {

// Adds a run's steps to the sums, by name, in first-seen order.
inline void AddSteps(const std::vector<DetectionStep>& run, std::vector<std::pair<std::string, double>>& sums)
{
    for (const DetectionStep& step : run) {
        auto it = sums.begin();
        while (it != sums.end() && it->first != step.name)
            ++it;
        if (it == sums.end())
            sums.emplace_back(step.name, step.milliseconds);
        else
            it->second += step.milliseconds;
    }
}

inline void StepCounters(benchmark::State& state, const std::vector<std::pair<std::string, double>>& sums)
{
    for (const auto& [name, ms] : sums) {
        std::string key = name + "_ms";
        for (char& c : key)
            c = c == ' ' ? '_' : c;
        state.counters[key] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    }
}

}  // namespace bench
