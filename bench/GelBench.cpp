// Speed of the gel image path: loading a 16-bit TIFF into a gel (read,
// scale, range, thumbnail), the circular median of the processed image at
// radius 3 and 8 on one thread and on all cores, the whole processed image,
// and writing the gel image file and mapping its pixels again. Sizes: a
// 2400 x 3000 scan (7.2 MP) and a 28.8 MP one. Each reports ms per megapixel.

#include "analysis/GelImageAnalysisServices.h"
#include "bench/BenchSupport.h"
#include "bench/ImageBench.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/GelImageFile.h"
#include "core/image/ImageFilters.h"
#include "core/base/ParallelRows.h"
#include "scanfile/ScanFileImport.h"

#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>

namespace {

struct GelSize {
    int rows, columns;
};
constexpr GelSize kSizes[] = {{3000, 2400}, {6000, 4800}};

const Image16& SyntheticGel(int index)
{
    static std::map<int, Image16> gels;
    auto it = gels.find(index);
    if (it == gels.end()) {
        const GelSize size = kSizes[index];
        synthgel::GelSpec spec;
        spec.rows = size.rows;
        spec.columns = size.columns;
        spec.background = 800;
        spec.slopeY = 0.05;
        spec.noiseSigma = 40;
        spec.saturation = 16383;
        spec.seed = 11;
        synthgel::SpotRanges ranges;
        ranges.maxAmplitude = 12000;
        const int spots = static_cast<int>(2000.0 * size.rows * size.columns / 7.2e6);
        spec.spots = synthgel::RandomSpots(spots, size.rows, size.columns, 11, ranges);
        it = gels.emplace(index, synthgel::Render(spec).image).first;
    }
    return it->second;
}

// A 16-bit grey TIFF of the synthetic gel, written once per size.
std::string TiffOf(int index)
{
    static std::map<int, std::string> files;
    auto it = files.find(index);
    if (it != files.end())
        return it->second;
    const Image16& image = SyntheticGel(index);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tq_gel_bench_" + std::to_string(index) + ".tif")).string();
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16u);
    for (int i = 0; i < image.height; ++i)
        TIFFWriteScanline(tif, const_cast<uint16_t*>(image.RowAt(i)), static_cast<uint32_t>(i), 0);
    TIFFClose(tif);
    return files.emplace(index, path).first->second;
}

using bench::Stopwatch;

// The per-megapixel report with the machine's core count beside it.
void Report(benchmark::State& state, const Image16& image, double totalMs)
{
    bench::Report(state, image, totalMs);
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

struct Registered {
    Registered()
    {
        RegisterScanFileReaders();
        RegisterGelImageAnalysis();
    }
};

// Reading the TIFF into a gel: read, scale to 16 bits, display range,
// thumbnail.
void BM_LoadTiffIntoGel(benchmark::State& state)
{
    static Registered registered;
    const int index = static_cast<int>(state.range(0));
    const std::string path = TiffOf(index);
    double ms = 0;
    for (auto _ : state) {
        Gel gel(nullptr, 0);
        gel.SetFilePath(path);
        Stopwatch watch(ms);
        if (!gel.AcquireImage())
            state.SkipWithError("the TIFF did not load");
        gel.ReleaseImage();
    }
    Report(state, SyntheticGel(index), ms);
}

// The circular median as the processed image runs it, on a bordered copy:
// range(1) is the radius, range(2) the thread count (0: all cores).
void BM_CircularMedian(benchmark::State& state)
{
    const Image16& gel = SyntheticGel(static_cast<int>(state.range(0)));
    const int radius = static_cast<int>(state.range(1));
    Image16 bordered, target;
    AddImageBorder(gel, bordered, radius, 0);
    SetImageKernelThreads(static_cast<int>(state.range(2)));
    double ms = 0;
    for (auto _ : state) {
        Stopwatch watch(ms);
        if (radius > 7)
            // Only the time is measured here; the tests check the answer.
            static_cast<void>(CircularMedianFilter16(bordered, target, radius, false));
        else
            // Only the time is measured here; the tests check the answer.
            static_cast<void>(CircularMedianFilter8(bordered, target, radius, false));
    }
    SetImageKernelThreads(0);
    if (target.width != gel.width || target.height != gel.height)
        state.SkipWithError("the median changed the size");
    state.counters["threads"] = state.range(2) == 0 ? std::thread::hardware_concurrency() : state.range(2);
    Report(state, gel, ms);
}

// The whole processed image of a gel: border, median, grey-level count and
// the low-pass mean (capped by that count).
void BM_ProcessedImage(benchmark::State& state)
{
    static bench::QuietCore core;
    const Image16& image = SyntheticGel(static_cast<int>(state.range(0)));
    Experiment* experiment = core.NewExperiment();
    experiment->Settings().EnsureLoaded();
    experiment->Settings().Live().MedianFilterRadius = static_cast<int>(state.range(1));
    GelGroup group(experiment, 1, 0, 0);
    Gel& gel = *group.AddNewGel(0);
    gel.RawImage().CopyFrom(image);
    gel.RawImage().useCount = 1;
    gel.SetShowProcessedImage(true);
    double ms = 0;
    for (auto _ : state) {
        gel.InvalidateProcessedImage();
        Stopwatch watch(ms);
        benchmark::DoNotOptimize(gel.GetDisplayPixels());
    }
    Report(state, image, ms);
    core.Experiments().Remove(experiment, true);
}

// Writing the gel image file (temporary name, checked writes, rename), then
// reading its records back and mapping and touching every pixel.
void BM_WriteAndMapGelFile(benchmark::State& state)
{
    const Image16& image = SyntheticGel(static_cast<int>(state.range(0)));
    Image16 thumbnail;
    ResampleNearest(image, thumbnail, PreviewRows(image, 180), 180);
    const std::string path = (std::filesystem::temp_directory_path() / "tq_gel_bench_gel.id1.tif").string();
    double ms = 0;
    for (auto _ : state) {
        Stopwatch watch(ms);
        uint64_t offset = 0, bytes = 0;
        if (WriteGelImageFile(path, {}, thumbnail, image, offset, bytes))
            state.SkipWithError("write failed");
        GelImageFileContents contents;
        if (ReadGelImageFile(path, contents) != GelImageReadResult::Read)
            state.SkipWithError("read failed");
        MappedFile file;
        static_cast<void>(file.Open(path));  // only the time is measured here; the tests check the answer
        file.SetRange(contents.pixelOffset, contents.pixelBytes);
        const uint8_t* pixels = file.Map();
        uint64_t sum = 0;
        for (uint64_t k = 0; pixels != nullptr && k < contents.pixelBytes; k += 4096)
            sum += pixels[k];
        benchmark::DoNotOptimize(sum);
        file.Unmap();
    }
    std::filesystem::remove(path);
    Report(state, image, ms);
}

}  // namespace

BENCHMARK(BM_LoadTiffIntoGel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CircularMedian)
    ->Args({0, 3, 1})
    ->Args({0, 3, 0})
    ->Args({0, 8, 1})
    ->Args({0, 8, 0})
    ->Args({1, 3, 0})
    ->Args({1, 8, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessedImage)->Args({0, 3})->Args({0, 8})->Args({1, 3})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAndMapGelFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
