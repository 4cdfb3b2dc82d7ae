// Speed of a colour scheme edit as the user sees it: the working colour
// table rebuilt from the built-in scheme's nine separators (plus the one a
// drag moves), then four colour-mode gel views of 960 x 720 redrawn from
// a 2000 x 2500 gel at fit: each picture rendered and copied into the
// bitmap its window blits. The goal is at most 30 ms for the whole edit.
// Reports ms per edit.

#include "bench/GelRaster.h"
#include "core/image/ColourTables.h"
#include "viewer/OffscreenBitmap.h"

#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>

#include <vector>

#include <wx/init.h>

namespace {

constexpr int kGelWidth = 2000;
constexpr int kGelHeight = 2500;
constexpr int kViewWidth = 960;
constexpr int kViewHeight = 720;
constexpr int kViews = 4;

Image16 MakeGel()
{
    synthgel::GelSpec spec;
    spec.rows = kGelHeight;
    spec.columns = kGelWidth;
    spec.background = 800;
    spec.noiseSigma = 40;
    spec.saturation = 16383;
    spec.seed = 41;
    spec.spots = synthgel::RandomSpots(1500, spec.rows, spec.columns, 41);
    return synthgel::Render(spec).image;
}

void BM_SchemeEditRedrawsFourViews(benchmark::State& state)
{
    static wxInitializer initializer;
    const Image16 image = MakeGel();
    bench::GelRaster gel(image, true);
    ColourSeparatorList separators = BuiltInSeparators();
    std::vector<OffscreenBitmap> views(kViews);
    for (OffscreenBitmap& view : views)
        view.Create(kViewWidth, kViewHeight);
    // Fit: the whole gel height into the view height, 16.16 fixed point.
    const int64_t step = static_cast<int64_t>(kGelHeight) * 65536 / kViewHeight;
    int drag = 0;
    for (auto _ : state) {
        separators[4]->position = 120 + (drag++ % 8);
        RebuildColourTable(separators, 4.0, WorkingColourTable().entries);
        for (OffscreenBitmap& view : views) {
            gel.Render(view.GetPixels(), 0, 0, kViewWidth, kViewHeight, view.GetRowLength(), 0, 0, step, step);
            benchmark::DoNotOptimize(view.SyncToBitmap().GetWidth());
        }
    }
    state.counters["gel_px"] = static_cast<double>(kGelWidth) * kGelHeight;
    state.counters["views"] = kViews;
    state.counters["view_px"] = static_cast<double>(kViewWidth) * kViewHeight;
}
BENCHMARK(BM_SchemeEditRedrawsFourViews)->Unit(benchmark::kMillisecond);

void BM_TableRebuildOnly(benchmark::State& state)
{
    ColourSeparatorList separators = BuiltInSeparators();
    for (auto _ : state) {
        RebuildColourTable(separators, 4.0, WorkingColourTable().entries);
        benchmark::DoNotOptimize(WorkingColourTable().entries.data());
    }
    state.counters["entries"] = kColourTableEntries;
}
BENCHMARK(BM_TableRebuildOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
