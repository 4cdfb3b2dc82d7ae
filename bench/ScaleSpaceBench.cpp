// Speed of the scale-space spot detector beside the standard one on a
// generated 7 megapixel gel (2304 x 3072, a 300 dpi scan of a 22 x 19 cm
// gel) with 2,000 spots of mixed sizes, prepared as the detection driver
// prepares it (a circular median filter of radius 3, not timed). Each run
// reports ms, the spots found (all and active), and recall and precision of
// the active ones against the truth (a match within 2 pixels, true spots
// above 10 x the noise), on all threads and, for the scale-space detector,
// on one.

#include "analysis/SpotDetection.h"
#include "bench/DetectionSteps.h"
#include "analysis/SpotDetection3.h"
#include "analysis/WorkerPool.h"

#include "tests/analysis/DetectionGels.h"
#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

constexpr int kRows = 2304;
constexpr int kColumns = 3072;
constexpr int kSpots = 2000;
constexpr double kNoise = 20.0;

const synthgel::Gel& Gel()
{
    static const synthgel::Gel gel = detectiongels::CrowdedGel(kRows, kColumns, kSpots, kNoise, 12);
    return gel;
}

// range(0): 0 the standard detector, 1 the scale-space detector; range(1):
// the threads, 0 for all.
void BM_Detector(benchmark::State& state)
{
    const bool scaleSpace = state.range(0) != 0;
    const synthgel::Gel& gel = Gel();
    SetAnalysisThreadCount(static_cast<int>(state.range(1)));
    const DetectionParameters parameters;
    DetailedSpotList spots;
    double ms = 0;
    std::vector<std::pair<std::string, double>> steps;
    for (auto _ : state) {
        spots.clear();
        const auto start = std::chrono::steady_clock::now();
        const SpotDetectionResult result = scaleSpace
                                               ? RunSpotDetection3(parameters, nullptr, gel.image, spots)
                                               : RunSpotDetection(parameters, nullptr, gel.image, nullptr, nullptr, spots);
        bench::AddSteps(result.steps, steps);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const detectiongels::MatchFigures f = detectiongels::MatchToTruth(spots, gel.truth, 2.0, 10.0 * kNoise);
    state.counters["ms"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    bench::StepCounters(state, steps);
    state.counters["spots"] = static_cast<double>(spots.size());
    state.counters["active"] = f.found;
    state.counters["recall"] = f.Recall();
    state.counters["precision"] = f.Precision();
    state.SetLabel(std::string(scaleSpace ? "scale-space" : "standard") + ", " + std::to_string(kColumns) + "x" +
                   std::to_string(kRows) + ", " + std::to_string(gel.truth.size()) + " spots, " +
                   std::to_string(AnalysisThreadCount()) + " threads");
    SetAnalysisThreadCount(0);
    if (f.Recall() < 0.5)
        state.SkipWithError("fewer than half of the true spots found");
}

BENCHMARK(BM_Detector)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
