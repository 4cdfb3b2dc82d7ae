// Speed of the image statistics that run on every loaded gel: noise
// estimation (plain, quadratic and exponential calibration) and the display
// range (histogram, percentiles, maximum, scaling and inversion), on synthetic
// gels of 7 and 28 megapixels. Each reports ms per megapixel of the whole
// image next to two floors: one read pass over the pixels, and one read and
// write pass.

#include "analysis/ImageStatistics.h"
#include "analysis/IntensityMap.h"
#include "analysis/NoiseEstimation.h"

#include "bench/ImageBench.h"
#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace {

struct GelSize {
    int rows, columns;
};
// A 7 MP gel (300 dpi scan of a 22 x 19 cm gel) and a 28 MP one (the same at
// twice the resolution).
constexpr GelSize kSizes[] = {{2304, 3072}, {4608, 6144}};
constexpr double kNoiseSigma = 60.0;

// 12-bit data with a sloped background, noise and 3000 spots per 7 MP, a few
// of them saturated donuts; rendered once per size.
const Image16& Gel(int index)
{
    static std::map<int, Image16> gels;
    auto it = gels.find(index);
    if (it == gels.end()) {
        const GelSize size = kSizes[index];
        synthgel::GelSpec spec;
        spec.rows = size.rows;
        spec.columns = size.columns;
        spec.background = 300;
        spec.slopeX = 0.02;
        spec.noiseSigma = kNoiseSigma;
        spec.saturation = 4095;
        spec.seed = 7;
        synthgel::SpotRanges ranges;
        ranges.maxAmplitude = 3000;
        ranges.donutFraction = 0.01;
        ranges.donutAmplitude = 9000;
        const int spots = static_cast<int>(3000.0 * size.rows * size.columns / 7e6);
        spec.spots = synthgel::RandomSpots(spots, size.rows, size.columns, 7, ranges);
        it = gels.emplace(index, synthgel::Render(spec).image).first;
    }
    return it->second;
}

using bench::Megapixels;
using bench::Report;
using bench::Stopwatch;

void BM_FloorReadPass(benchmark::State& state)
{
    const Image16& image = Gel(static_cast<int>(state.range(0)));
    double ms = 0;
    for (auto _ : state) {
        Stopwatch watch(ms);
        uint64_t sum = 0;
        for (uint64_t i = 0; i < image.BufferPixels(); ++i)
            sum += image.pixels[i];
        benchmark::DoNotOptimize(sum);
    }
    Report(state, image, ms);
}

void BM_FloorReadWritePass(benchmark::State& state)
{
    const Image16& image = Gel(static_cast<int>(state.range(0)));
    Image16 target(image.height, image.width);
    double ms = 0;
    for (auto _ : state) {
        Stopwatch watch(ms);
        std::memcpy(target.pixels, image.pixels, image.BufferPixels() * sizeof(uint16_t));
        benchmark::ClobberMemory();
    }
    Report(state, image, ms);
}

void BM_EstimateNoiseLevel(benchmark::State& state)
{
    const Image16& image = Gel(static_cast<int>(state.range(0)));
    double noise = 0, ms = 0;
    for (auto _ : state) {
        Stopwatch watch(ms);
        benchmark::DoNotOptimize(noise = EstimateNoiseLevel(image));
    }
    state.counters["noise"] = noise;
    if (std::fabs(noise - kNoiseSigma) > 0.15 * kNoiseSigma)
        state.SkipWithError("noise estimate off by more than 15 %");
    Report(state, image, ms);
}

void BM_EstimateNoiseLevelQuadratic(benchmark::State& state)
{
    const Image16& image = Gel(static_cast<int>(state.range(0)));
    const IntensityCalibration calibration(0, 0, 0.01);
    calibration.Table();  // built once per calibration, not per estimate
    double noise = 0, ms = 0;
    for (auto _ : state) {
        Stopwatch watch(ms);
        benchmark::DoNotOptimize(noise = EstimateNoiseLevelQuadratic(image, calibration));
    }
    if (!(noise > 0))
        state.SkipWithError("no quadratic noise estimate");
    Report(state, image, ms);
}

void BM_EstimateNoiseLevelExponential(benchmark::State& state)
{
    const Image16& image = Gel(static_cast<int>(state.range(0)));
    const IntensityCalibration calibration(2.0, 1e-3, 0);
    calibration.Table();
    double noise = 0, ms = 0;
    for (auto _ : state) {
        Stopwatch watch(ms);
        benchmark::DoNotOptimize(noise = EstimateNoiseLevelExponential(image, calibration));
    }
    if (!(noise > 0))
        state.SkipWithError("no exponential noise estimate");
    Report(state, image, ms);
}

void BM_CentralPercentilesAndMax(benchmark::State& state)
{
    const Image16& image = Gel(static_cast<int>(state.range(0)));
    GrayHistogram histogram;
    double ms = 0;
    for (auto _ : state) {
        Stopwatch watch(ms);
        CumulativeHistogram(CentralWindow(ViewOf(image)), histogram, 0, 65535);
        benchmark::DoNotOptimize(ComputePercentiles(histogram));
        benchmark::DoNotOptimize(MaxPixel(ViewOf(image)));
    }
    Report(state, image, ms);
}

// The whole display range of a freshly loaded 12-bit gel: statistics, x16
// scaling, no inversion. The copy that restores the gel between iterations is
// not timed.
void BM_ComputeDisplayRange(benchmark::State& state)
{
    const Image16& gel = Gel(static_cast<int>(state.range(0)));
    Image16 image;
    DisplayRangeResult result;
    double ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        image.CopyFrom(gel);
        state.ResumeTiming();
        Stopwatch watch(ms);
        result = ComputeDisplayRange(image, 0, true, true);
    }
    if (result.multiplier != 16 || result.inverted)
        state.SkipWithError("a 12-bit dark gel must be scaled by 16 and not inverted");
    Report(state, gel, ms);
}

// Inversion of a white gel, the other half of the display range's work.
void BM_InvertImage(benchmark::State& state)
{
    const Image16& gel = Gel(static_cast<int>(state.range(0)));
    Image16 image;
    image.CopyFrom(gel);
    double ms = 0;
    for (auto _ : state) {
        Stopwatch watch(ms);
        MapIntensitiesLinear(MutableViewOf(image), -1, 65535, 0, 65535);
        benchmark::ClobberMemory();
    }
    Report(state, gel, ms);
}

}  // namespace

BENCHMARK(BM_FloorReadPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorReadWritePass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EstimateNoiseLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EstimateNoiseLevelQuadratic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EstimateNoiseLevelExponential)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentralPercentilesAndMax)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeDisplayRange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvertImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
