// Speed of the outline geometry that detection and spot editing run for every
// spot: painting an outline into a mask and tracing the mask back, on 5,000
// seeded outlines of 40 corners (spot-sized: radius 6 to 30 pixels, ragged).
// Reports microseconds per outline.

#include "analysis/ContourTrace.h"

#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kOutlines = 5000;
constexpr int kCorners = 40;

// Built on the first call and kept for the process. The fixed seed gives each benchmark the same
// outlines, and callers get them by const reference, so work that changes an outline needs its own
// copy.
const std::vector<CropPolygon>& Outlines()
{
    static const std::vector<CropPolygon> outlines = [] {
        std::vector<CropPolygon> list;
        synthgel::Random random(40);
        for (int i = 0; i < kOutlines; ++i) {
            CropPolygon p;
            const double radius = random.Uniform(6.0, 30.0);
            // With centres at 100 or more and corners at most 30 * 1.2 = 36 away, coordinates stay
            // at about 64 or above, never negative.
            const double cx = random.Uniform(100.0, 2000.0), cy = random.Uniform(100.0, 2000.0);
            for (int k = 0; k < kCorners; ++k) {
                const double a = 2 * std::numbers::pi * k / kCorners;
                const double r = radius * random.Uniform(0.8, 1.2);
                p.AddPoint({ToCoordinate(cx + r * std::cos(a)), ToCoordinate(cy + r * std::sin(a))});
            }
            // Repeats the first corner so that the outline ends where it began.
            p.AddPoint(p.outline.points.front());
            list.push_back(std::move(p));
        }
        return list;
    }();
    return outlines;
}

void ReportPerOutline(benchmark::State& state, double totalMicroseconds)
{
    // Two divisions: by the outlines here, by the iterations in the library. 30,000 us over 3
    // iterations gives 6, then 2 us per outline.
    state.counters["us/outline"] =
        benchmark::Counter(totalMicroseconds / kOutlines, benchmark::Counter::kAvgIterations);
    state.SetLabel(std::to_string(kOutlines) + " outlines of " + std::to_string(kCorners) + " corners");
}

template <class Work>
void RunOverOutlines(benchmark::State& state, Work work)
{
    // Fetched before the timed loop, so that generating the outlines is not measured.
    const std::vector<CropPolygon>& outlines = Outlines();
    double us = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const CropPolygon& p : outlines)
            work(p);
        // The clock is read once around a whole pass, which spreads its cost over 5,000 outlines.
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    ReportPerOutline(state, us);
}

void BM_PaintOutline(benchmark::State& state)
{
    Image8 mask;
    RunOverOutlines(state, [&](const CropPolygon& p) {
        benchmark::DoNotOptimize(RenderMask(p.outline, mask, 5, 5));
    });
}

void BM_PaintAndTraceOutline(benchmark::State& state)
{
    Image8 mask;
    CropPolygon traced;
    std::size_t empty = 0;
    RunOverOutlines(state, [&](const CropPolygon& p) {
        const MaskPlacement at = RenderMask(p.outline, mask, 5, 5);
        TraceMask(traced, mask, at.originX, at.originY);
        // Adds 1 for an empty trace; a single one in any pass turns the run into an error.
        empty += traced.outline.IsEmpty();
    });
    if (empty != 0)
        state.SkipWithError("an outline traced to nothing");
}

void BM_NormalizeOutline(benchmark::State& state)
{
    RunOverOutlines(state, [](const CropPolygon& p) {
        // NormalizeOutline works in place on the copy; the time reported includes making it.
        CropPolygon copy = p;
        NormalizeOutline(copy);
        benchmark::DoNotOptimize(copy.outline.points.data());
    });
}

}  // namespace

BENCHMARK(BM_PaintOutline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintAndTraceOutline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeOutline)->Unit(benchmark::kMillisecond);
