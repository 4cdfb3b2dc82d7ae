// Speed of a drag in the zoom view's grid: nine gel views of nine generated
// 4000 x 5000 gels in a 3 x 3 "Fit on page" grid of a 1280 x 1024 window,
// all in one view set. Each step is a mouse motion of a left drag on the
// first view's canvas; the set moves every view, and the step ends when GTK
// has painted all nine at their new place (render, overlays, copy to the
// window; GTK paints from its frame clock, so its wait counts). The goal is
// at most 40 ms a step.
// Runs at zoom 1:1 and 1:4 with the gels' spots drawn as circles. Needs a
// display (Xvfb): without one it reports an error.

#include "bench/TruthSpots.h"
#include "bench/WxStart.h"
#include "viewer/GelGrid.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"

#include "core/gel/Gel.h"
#include "core/spot/SpotList.h"
#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/time.h>

namespace {

constexpr int kGelWidth = 4000;
constexpr int kGelHeight = 5000;
constexpr int kViews = 9;
constexpr int kSpots = 2500;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 1024;

// Nine gels of one generated picture (the pixels do not change the cost)
// with their spots in memory.
std::vector<std::unique_ptr<Gel>>& BenchGels()
{
    static std::vector<std::unique_ptr<Gel>> gels = [] {
        synthgel::GelSpec spec;
        spec.rows = kGelHeight;
        spec.columns = kGelWidth;
        spec.background = 800;
        spec.noiseSigma = 40;
        spec.saturation = 16383;
        spec.seed = 9;
        synthgel::SpotRanges ranges;
        ranges.maxAmplitude = 12000;
        spec.spots = synthgel::RandomSpots(kSpots, spec.rows, spec.columns, spec.seed, ranges);
        const Image16 image = synthgel::Render(spec).image;
        std::vector<std::unique_ptr<Gel>> made;
        for (int g = 0; g < kViews; ++g) {
            auto gel = std::make_unique<Gel>(nullptr, g + 1);
            gel->RawImage().CopyFrom(image);
            gel->RawImage().useCount = 1;
            gel->Spots().Clear();
            int id = 1;
            for (const synthgel::Spot& truth : spec.spots)
                gel->Spots().AppendSpot(bench::SpotOfTruth(truth, id++), true);
            made.push_back(std::move(gel));
        }
        return made;
    }();
    return gels;
}

struct Grid {
    wxFrame* frame = nullptr;
    std::unique_ptr<GelViewSet> set;
    GelGrid* grid = nullptr;
    // GTK sizes and paints from its main loop, which runs only while an
    // event loop is active.
    std::unique_ptr<wxEventLoop> loop = std::make_unique<wxEventLoop>();
    std::unique_ptr<wxEventLoopActivator> active = std::make_unique<wxEventLoopActivator>(loop.get());

    // True when every canvas last painted its picture at its present place.
    bool AllPainted() const
    {
        for (int i = 0; i < grid->GetCount(); ++i) {
            const ImageCanvas& canvas = grid->GetView(i)->GetCanvas();
            if (canvas.GetLastOriginX() != canvas.GetViewStart().x - canvas.GetMarginX() ||
                canvas.GetLastOriginY() != canvas.GetViewStart().y - canvas.GetMarginY())
                return false;
        }
        return true;
    }

    // Runs the main loop until every view has painted; false when that took
    // more than 5 s.
    bool WaitForPaints()
    {
        const wxLongLong start = wxGetLocalTimeMillis();
        while (!AllPainted()) {
            if (wxGetLocalTimeMillis() - start > 5000)
                return false;
            bench::PumpEvents(*frame, 1);
            loop->YieldFor(wxEVT_CATEGORY_ALL);
        }
        return true;
    }
};

Grid& BenchGrid()
{
    static Grid made = [] {
        Grid grid;
        grid.set = std::make_unique<GelViewSet>();
        grid.frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(kWindowWidth, kWindowHeight));
        grid.grid = new GelGrid(grid.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid.grid, 1, wxEXPAND);
        grid.frame->SetSizer(sizer);
        for (auto& gel : BenchGels())
            grid.grid->AddComponent(*new GelView(grid.grid, *grid.set, gel.get(), nullptr, nullptr), gel.get());
        grid.grid->SetColumns(0);
        grid.frame->Show();
        grid.frame->Layout();
        grid.set->Update(false);
        for (int i = 0; i < 20; ++i) {
            bench::PumpEvents(*grid.frame, 1);
            grid.loop->YieldFor(wxEVT_CATEGORY_ALL);
            wxMilliSleep(5);
        }
        return grid;
    }();
    return made;
}

void SendMouse(wxWindow& canvas, wxEventType type, int x, int y, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetLeftDown(leftDown);
    event.SetEventObject(&canvas);
    canvas.GetEventHandler()->ProcessEvent(event);
}

// range(0): the zoom's divisor (1 for 1:1, 4 for 1:4).
void BM_DragStepRepaintsNineViews(benchmark::State& state)
{
    if (!bench::StartWx()) {
        state.SkipWithError("no display");
        return;
    }
    Grid& grid = BenchGrid();
    const double zoom = 1.0 / static_cast<double>(state.range(0));
    grid.set->SetView(zoom, kGelWidth / 2, kGelHeight / 2, false);
    if (!grid.WaitForPaints()) {
        state.SkipWithError("the views were not painted within 5 s");
        return;
    }
    GelView& first = *grid.grid->GetView(0);
    wxWindow& canvas = first.GetCanvas();
    const wxSize client = canvas.GetClientSize();
    const int x = client.x / 2;
    const int y = client.y / 2;
    SendMouse(canvas, wxEVT_LEFT_DOWN, x, y, true);
    int step = 0;
    for (auto _ : state) {
        // Back and forth by 12 pixels: every step moves every view.
        const int d = (++step % 2) * 12;
        SendMouse(canvas, wxEVT_MOTION, x + d, y + d, true);
        if (!grid.WaitForPaints()) {
            state.SkipWithError("the views were not all painted within 5 s");
            break;
        }
    }
    SendMouse(canvas, wxEVT_LEFT_UP, x, y, false);
    // Sane: the views moved together and each shows its part of the gel.
    const wxPoint centre = first.GetCanvas().GetCentre();
    for (int i = 1; i < grid.grid->GetCount(); ++i) {
        if (grid.grid->GetView(i)->GetCanvas().GetCentre() != centre) {
            state.SkipWithError("the views did not move together");
            return;
        }
    }
    state.SetLabel("9 views of 4000x5000 gels, " + std::to_string(client.x) + "x" + std::to_string(client.y) +
                   " canvases, zoom 1:" + std::to_string(state.range(0)) + ", 2500 spots");
    state.counters["views"] = grid.grid->GetCount();
    state.counters["canvas_px"] = static_cast<double>(client.x) * client.y;
}
BENCHMARK(BM_DragStepRepaintsNineViews)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
