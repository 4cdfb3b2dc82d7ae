// Speed of the gel view's overlays: PaintOverlays of 3,000 spots of a
// generated 2000 x 1200 gel into a 1920 x 1080 picture at zoom 1, as
// circles, as outlines, with labels in modes 1 and 2 (cold: the label cache
// emptied before each frame; cached: placed by the frame before), and the
// repaint of four 960 x 540 views of one set after a hover (image render
// plus overlays for each view). Goals: at most 16 ms a frame without
// labels, at most 40 ms for the hover repaint of four views. Needs a
// display (Xvfb): without one each benchmark reports an error.

#include "bench/TruthSpots.h"
#include "bench/WxStart.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"
#include "viewer/OffscreenBitmap.h"

#include "core/gel/Gel.h"
#include "core/gel/GelImageSource.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

namespace {

constexpr int kGelWidth = 2000;
constexpr int kGelHeight = 1200;
constexpr int kSpots = 3000;
constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;

// A generated gel with its spots in memory, each with a 16-corner outline.
Gel& BenchGel()
{
    static std::unique_ptr<Gel> gel = [] {
        synthgel::GelSpec spec;
        spec.rows = kGelHeight;
        spec.columns = kGelWidth;
        spec.background = 800;
        spec.noiseSigma = 30;
        spec.spots = synthgel::RandomSpots(kSpots, spec.rows, spec.columns, 5);
        auto made = std::make_unique<Gel>(nullptr, 0);
        made->RawImage() = std::move(synthgel::Render(spec).image);
        made->RawImage().useCount = 1;
        made->Spots().Clear();
        int id = 1;
        for (const synthgel::Spot& truth : spec.spots) {
            Spot spot = bench::SpotOfTruth(truth, id++);
            SpotOutline outline;
            for (int k = 0; k <= 16; ++k) {
                const double angle = 2 * 3.14159265358979 * (k % 16) / 16;
                outline.points.push_back({static_cast<int16_t>(spot.x + spot.r * std::cos(angle)),
                                          static_cast<int16_t>(spot.y + spot.r * std::sin(angle))});
            }
            spot.SetOwnedOutline(outline);
            made->Spots().AppendSpot(std::move(spot), true);
        }
        return made;
    }();
    return *gel;
}

struct Views {
    wxFrame* frame = nullptr;
    std::unique_ptr<GelViewSet> set;
    std::vector<GelView*> views;
};

Views& BenchViews()
{
    static Views views = [] {
        Views made;
        made.set = std::make_unique<GelViewSet>();
        made.frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(400, 300));
        for (int i = 0; i < 4; ++i)
            made.views.push_back(new GelView(made.frame, *made.set, &BenchGel(), nullptr, nullptr));
        made.frame->Show();
        return made;
    }();
    return views;
}

enum Variant { kCircles, kOutlines, kLabels1Cold, kLabels1Cached, kLabels2Cold, kLabels2Cached };

void BM_PaintOverlays(benchmark::State& state)
{
    if (!bench::StartWx()) {
        state.SkipWithError("no display");
        return;
    }
    const auto variant = static_cast<Variant>(state.range(0));
    Views& views = BenchViews();
    GelView& view = *views.views[0];
    GelViewSet& set = *views.set;
    set.SetChecked(gel_view_checks::kShowSpotOutlines, variant == kOutlines);
    while (set.GetSpotIdMode() != 0)
        set.CycleSpotIdMode();
    const int mode = variant == kLabels1Cold || variant == kLabels1Cached ? 1
                     : variant == kLabels2Cold || variant == kLabels2Cached ? 2
                                                                           : 0;
    while (set.GetSpotIdMode() != mode)
        set.CycleSpotIdMode();
    const bool cold = variant == kLabels1Cold || variant == kLabels2Cold;
    wxBitmap bitmap(kFrameWidth, kFrameHeight, 24);
    wxMemoryDC dc(bitmap);
    view.PaintOverlays(dc, 0, 0, 1.0, kFrameWidth, kFrameHeight);
    for (auto _ : state) {
        if (cold)
            view.GetLabelLayout().ClearCache();
        view.PaintOverlays(dc, 0, 0, 1.0, kFrameWidth, kFrameHeight);
    }
    static const char* const names[] = {"circles", "outlines", "labels 1 cold", "labels 1 cached", "labels 2 cold",
                                        "labels 2 cached"};
    state.SetLabel(std::string(names[variant]) + ", 3000 spots, 1920x1080");
    state.counters["spots"] = kSpots;
    state.counters["frame_px"] = static_cast<double>(kFrameWidth) * kFrameHeight;
}
BENCHMARK(BM_PaintOverlays)->DenseRange(kCircles, kLabels2Cached)->Unit(benchmark::kMillisecond);

// A hover highlights a spot and repaints every view of the set: each view
// renders its image and overlays into its 960 x 540 picture.
void BM_HoverRepaintFourViews(benchmark::State& state)
{
    if (!bench::StartWx()) {
        state.SkipWithError("no display");
        return;
    }
    Views& views = BenchViews();
    GelViewSet& set = *views.set;
    set.SetChecked(gel_view_checks::kShowSpotOutlines, false);
    while (set.GetSpotIdMode() != 0)
        set.CycleSpotIdMode();
    constexpr int width = kFrameWidth / 2;
    constexpr int height = kFrameHeight / 2;
    std::vector<OffscreenBitmap> pictures(4);
    for (OffscreenBitmap& picture : pictures)
        picture.Create(width, height);
    Gel& gel = BenchGel();
    GelImageSource source(gel);
    static_cast<void>(source.BeginAccess());  // only the time is measured here; the tests check the answer
    std::size_t hovered = 0;
    for (auto _ : state) {
        Spot& spot = gel.Spots().LoadedSpots()[hovered++ % kSpots];
        set.SetHighlighted(&gel, &spot, -1);
        for (std::size_t i = 0; i < views.views.size(); ++i) {
            OffscreenBitmap& picture = pictures[i];
            const int originX = static_cast<int>(i % 2) * width / 2;
            const int originY = static_cast<int>(i / 2) * height / 2;
            // Only the time is measured here; the tests check the answer.
            static_cast<void>(
                source.Render(picture.GetPixels(), 0, 0, width, height, picture.GetRowLength(), originX, originY, 65536,
                          65536));
            wxMemoryDC dc(picture.SyncToBitmap());
            views.views[i]->PaintOverlays(dc, originX, originY, 1.0, width, height);
        }
    }
    source.EndAccess();
    state.SetLabel("4 views of 960x540, 3000 spots, image and overlays");
    state.counters["views"] = 4;
    state.counters["spots"] = kSpots;
}
BENCHMARK(BM_HoverRepaintFourViews)->Unit(benchmark::kMillisecond);

}  // namespace
