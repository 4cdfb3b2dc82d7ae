// Speed of the standard spot detector on generated gels of 1, 7 and 28
// megapixels with 500, 2,000 and 5,000 spots, prepared as the detection
// driver prepares them (a circular median filter of radius 3, not timed).
// Each run reports ms per megapixel, the spots found (all and active), recall
// and precision of the active ones against the truth (a match within 2
// pixels, true spots above 10 x the noise), and the peak resident memory of
// the run beyond the gel itself (B/px), and the milliseconds of each step
// of the detector (<step>_ms), and the processor time of the whole process
// over all threads (cpu_ms, which a loaded machine distorts far less than
// the wall time) and its page faults (faults); with craters on and off, on one thread and on all.

#include "analysis/SpotDetection.h"
#include "analysis/WorkerPool.h"
#include "bench/DetectionSteps.h"
#include "bench/MemoryFigures.h"

#include "tests/analysis/DetectionGels.h"
#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include <sys/resource.h>
#include <fstream>
#include <map>
#include <string>

namespace {

struct GelSize {
    int rows, columns, spots;
};
// 1 MP, a 7 MP gel (300 dpi scan of a 22 x 19 cm gel) and 28 MP (the same at
// twice the resolution).
constexpr GelSize kSizes[] = {{1024, 1024, 500}, {2304, 3072, 2000}, {4608, 6144, 5000}};
constexpr double kNoise = 20.0;

struct PreparedGel {
    Image16 image;
    std::vector<synthgel::Spot> truth;
};

const PreparedGel& Gel(int index, bool craters)
{
    static std::map<int, PreparedGel> gels;
    const int key = index * 2 + (craters ? 1 : 0);
    auto it = gels.find(key);
    if (it == gels.end()) {
        const GelSize size = kSizes[index];
        synthgel::Gel gel = detectiongels::CrowdedGel(size.rows, size.columns, size.spots, kNoise,
                                                      static_cast<uint64_t>(11 + index), craters ? 0.01 : 0.0);
        it = gels.emplace(key, PreparedGel{std::move(gel.image), std::move(gel.truth)}).first;
    }
    return it->second;
}

// The processor time of the process, all threads, in milliseconds.
double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The page faults of the process so far (minor and major).
double ProcessFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

using bench::ResetPeak;
using bench::StatusKib;

// range(0): gel size index; range(1): craters; range(2): threads (0 = all).
void BM_RunSpotDetection(benchmark::State& state)
{
    const bool craters = state.range(1) != 0;
    const PreparedGel& gel = Gel(static_cast<int>(state.range(0)), craters);
    SetAnalysisThreadCount(static_cast<int>(state.range(2)));
    DetectionParameters parameters;
    parameters.CraterDetection = craters;
    DetailedSpotList spots;
    double ms = 0;
    double cpuMs = 0;
    double faults = 0;
    long extraKb = 0;
    std::vector<std::pair<std::string, double>> steps;
    for (auto _ : state) {
        spots.clear();
        const long before = StatusKib("VmRSS:");
        ResetPeak();
        const double cpuStart = ProcessCpuMs();
        const double faultsStart = ProcessFaults();
        const auto start = std::chrono::steady_clock::now();
        const SpotDetectionResult result = RunSpotDetection(parameters, nullptr, gel.image, nullptr, nullptr, spots);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        cpuMs += ProcessCpuMs() - cpuStart;
        faults += ProcessFaults() - faultsStart;
        bench::AddSteps(result.steps, steps);
        extraKb = std::max(extraKb, StatusKib("VmHWM:") - before);
    }
    SetAnalysisThreadCount(0);
    const detectiongels::MatchFigures f = detectiongels::MatchToTruth(spots, gel.truth, 2.0, 10.0 * kNoise);
    const double mp = static_cast<double>(gel.image.height) * gel.image.width / 1e6;
    state.counters["ms/MP"] = benchmark::Counter(ms / mp, benchmark::Counter::kAvgIterations);
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    state.counters["spots"] = static_cast<double>(spots.size());
    state.counters["active"] = f.found;
    state.counters["recall"] = f.Recall();
    state.counters["precision"] = f.Precision();
    bench::StepCounters(state, steps);
    state.counters["B/px"] = static_cast<double>(extraKb) * 1024.0 / (mp * 1e6);
    state.SetLabel(std::to_string(gel.image.width) + "x" + std::to_string(gel.image.height) + ", " +
                   std::to_string(gel.truth.size()) + " spots" + (craters ? ", craters" : "") + ", " +
                   (state.range(2) == 1 ? "1 thread" : std::to_string(AnalysisThreadCount()) + " threads"));
    if (f.Recall() < 0.5)
        state.SkipWithError("fewer than half of the true spots found");
}

BENCHMARK(BM_RunSpotDetection)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
