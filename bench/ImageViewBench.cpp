// Speed of painting an image view: a 4000 x 5000 16-bit gel rendered into a
// 1920 x 1080 window picture at fit (0.216), 1:1 and 4:1, shown in grey,
// through the false-colour palette and as the two-gel overlay. The goal is
// at most 8 ms a frame for the render; the copy of the finished picture to
// the window's bitmap is measured apart (Copy/...). Reports ms per frame.

#include "bench/GelRaster.h"
#include "bench/ViewGel.h"
#include "core/image/RasterSource.h"
#include "viewer/OffscreenBitmap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <wx/init.h>

namespace {

using bench::GelRaster;

constexpr int kGelWidth = 4000;
constexpr int kGelHeight = 5000;
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;

const Image16& Gel(uint64_t seed)
{
    static std::map<uint64_t, Image16> gels;
    auto it = gels.find(seed);
    if (it == gels.end())
        it = gels.emplace(seed, bench::RenderViewGel(kGelWidth, kGelHeight, 2500, seed)).first;
    return it->second;
}

class OverlayRaster : public RasterSource {
public:
    OverlayRaster(GelRaster& a, GelRaster& b) : a_(a), b_(b) {}
    int GetWidth() override { return std::min(a_.GetWidth(), b_.GetWidth()); }
    int GetHeight() override { return std::min(a_.GetHeight(), b_.GetHeight()); }
    bool BeginAccess() override { return true; }
    void EndAccess() override {}
    bool Render(uint32_t* t, int x, int y, int w, int h, int row, int64_t sx, int64_t sy, int64_t stepX,
                int64_t stepY) override
    {
        return OverlaySourceRender(*this, a_, b_, false, t, x, y, w, h, row, sx, sy, stepX, stepY);
    }
    const uint16_t* GetPixels() override { return nullptr; }
    const uint16_t* GetDisplayPixels() override { return nullptr; }
    const uint32_t* GetDisplayRange(int*, int*, int*) override { return nullptr; }

private:
    GelRaster& a_;
    GelRaster& b_;
};

// zoom 0 = fit to the window.
double ZoomOf(int64_t argument)
{
    if (argument == 0)
        return std::min(static_cast<double>(kWindowWidth) / kGelWidth, static_cast<double>(kWindowHeight) / kGelHeight);
    return static_cast<double>(argument);
}

// Renders one window picture centred on the gel, as the canvas's paint does.
void RenderFrame(RasterSource& source, OffscreenBitmap& target, double zoom)
{
    const auto step = static_cast<int64_t>(std::llround(65536.0 / zoom));
    const int64_t scaledWidth = kGelWidth * 65536LL / step;
    const int64_t scaledHeight = kGelHeight * 65536LL / step;
    const int64_t originX = scaledWidth / 2 - kWindowWidth / 2;
    const int64_t originY = scaledHeight / 2 - kWindowHeight / 2;
    source.Render(target.GetPixels(), 0, 0, kWindowWidth, kWindowHeight, target.GetRowLength(), originX, originY, step,
                  step);
}

// Renders frames of `source` at the zoom of the benchmark's argument.
void RunFrames(benchmark::State& state, RasterSource& source)
{
    OffscreenBitmap target;
    target.Create(kWindowWidth, kWindowHeight);
    const double zoom = ZoomOf(state.range(0));
    for (auto _ : state) {
        RenderFrame(source, target, zoom);
        benchmark::DoNotOptimize(target.GetPixels()[kWindowWidth * 500 + 900]);
    }
    state.counters["zoom"] = zoom;
    state.counters["gel_px"] = static_cast<double>(kGelWidth) * kGelHeight;
    state.counters["frame_px"] = static_cast<double>(kWindowWidth) * kWindowHeight;
    state.SetLabel("4000x5000 gel into 1920x1080");
}

void BM_Grey(benchmark::State& state)
{
    GelRaster gel(Gel(11), false);
    RunFrames(state, gel);
}
BENCHMARK(BM_Grey)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_Palette(benchmark::State& state)
{
    GelRaster gel(Gel(11), true);
    RunFrames(state, gel);
}
BENCHMARK(BM_Palette)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_Overlay(benchmark::State& state)
{
    GelRaster a(Gel(11), false);
    GelRaster b(Gel(12), false);
    OverlayRaster overlay(a, b);
    RunFrames(state, overlay);
}
BENCHMARK(BM_Overlay)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The copy of a finished picture into the bitmap that a memory device
// context selects and the window blits (GTK has no bitmap sections).
void BM_CopyToWindowBitmap(benchmark::State& state)
{
    static wxInitializer initializer;
    OffscreenBitmap picture;
    picture.Create(kWindowWidth, kWindowHeight);
    GelRaster gel(Gel(11), false);
    RenderFrame(gel, picture, 1.0);
    for (auto _ : state) {
        const wxBitmap& bitmap = picture.SyncToBitmap();
        benchmark::DoNotOptimize(bitmap.GetWidth());
    }
    state.counters["frame_px"] = static_cast<double>(kWindowWidth) * kWindowHeight;
    state.SetLabel("1920x1080 picture to a wxBitmap");
}
BENCHMARK(BM_CopyToWindowBitmap)->Unit(benchmark::kMillisecond);

}  // namespace
