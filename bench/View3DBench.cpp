// Speed of the 3-D gel view and the histogram panel. Goals: the lists of a
// 300 x 300-sample region with 2,000 spots built in at most 150 ms; frames
// while rotating at 800 x 600 at most 50 ms each; the histogram panel
// painted in at most 5 ms. The geometry runs anywhere; the OpenGL frames and
// the panel paint need a display (Xvfb with Mesa's llvmpipe) and are skipped
// without one. Reports ms per build or frame and the sizes.

#include "viewer/DisplayRangeTarget.h"
#include "viewer/GelViewHost.h"
#include "viewer/HistogramDialog.h"
#include "viewer/HistogramLayout.h"
#include "viewer/HistogramPanel.h"
#include "viewer/ReliefGeometry.h"
#include "viewer/SpotMarks3D.h"
#include "viewer/View3DCanvas.h"
#include "viewer/View3DHost.h"
#include "viewer/View3DWindow.h"
#include "viewer/ViewSet.h"

#include "bench/BenchSupport.h"
#include "core/gel/Gel.h"
#include "core/image/RasterSource.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotOutline.h"
#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Times the 3-D view's geometry, its OpenGL drawing and the histogram on one shared synthetic gel.
// The geometry and histogram-column benchmarks call the compute functions directly and need no
// window. The others first pass DisplayUp, which starts wxWidgets once per process. The two OpenGL
// ones share the scene that MakeScene builds, and must get its canvas through CurrentCanvas before
// their loops. Setup stays outside the timed loops.
constexpr int kSide = 300;
constexpr int kSpots = 2000;

// Rendered on the first call and kept for the whole process, so callers may hold the reference.
// Each caller asks for it before its timed loop, which keeps the rendering out of the results.
const Image16& Gel300()
{
    static const Image16 image = [] {
        synthgel::GelSpec spec;
        spec.rows = kSide;
        spec.columns = kSide;
        spec.background = 800;
        spec.noiseSigma = 40;
        spec.seed = 7;
        // The count, size and seed must match those in SpotSet, so that the spot records lie on
        // the peaks of this image.
        spec.spots = synthgel::RandomSpots(kSpots, kSide, kSide, 7);
        return synthgel::Render(spec).image;
    }();
    return image;
}

// 2,000 spots with round 32-corner outlines.
struct SpotSet {
    std::vector<Spot> spots;
    std::vector<SpotOutline> outlines;
    std::vector<const Spot*> pointers;

    // Both vectors get their full size before the loop, because pointers holds addresses into
    // spots. Growing spots later, or copying the set, would leave those pointers aimed at the
    // wrong storage.
    SpotSet()
    {
        const auto truth = synthgel::RandomSpots(kSpots, kSide, kSide, 7);
        spots.resize(truth.size());
        outlines.resize(truth.size());
        for (std::size_t i = 0; i < truth.size(); ++i) {
            spots[i].Init();
            // Ids start at 1, and outlineOf in the geometry benchmark subtracts 1 again: the spot
            // at index 0 has id 1 and finds outlines[0]. Changing the numbering means changing
            // both places.
            spots[i].id = static_cast<int32_t>(i + 1);
            spots[i].x = static_cast<float>(truth[i].x);
            spots[i].y = static_cast<float>(truth[i].y);
            spots[i].active = true;
            const float circle[] = {0.0f, 5.0f};
            outlines[i].FromFourierShape(spots[i].x, spots[i].y, circle, 0, 1.0f);
            outlines[i].secondBackgroundLevel = 900;
            pointers.push_back(&spots[i]);
        }
    }
};

void BM_ReliefAndSpotGeometry(benchmark::State& state)
{
    const Image16& image = Gel300();
    static const SpotSet set;
    const GreyAt grey = [&image](int r, int c) { return static_cast<int>(*image.PixelAt(r, c)); };
    const ColourAt colour = [&image](int r, int c) {
        // Inverts the grey value so that dense spots come out dark: 800 / 64 = 12 gives 243, near
        // white, and values from 16,320 up reach the cap of 255 and give 0, black.
        const int g = 255 - std::min(255, *image.PixelAt(r, c) / 64);
        return MakePixelWord(g, g, g);
    };
    // The set is static, so the lambda uses it without a capture.
    const OutlineOf outlineOf = [](const Spot& spot) { return &set.outlines[static_cast<std::size_t>(spot.id - 1)]; };
    std::size_t vertices = 0;
    for (auto _ : state) {
        // The sampling comes first because normals, mesh and marks are all computed from it, and
        // the mesh also takes the normals. The results are local to the loop body, so allocating
        // and freeing them is part of the time.
        const ReliefSampling s = ComputeReliefSampling(0, 0, kSide, kSide, kSide, kSide, 800, 20000, 1.0f);
        const auto normals = ComputeReliefNormals(s, kSide, kSide, grey);
        const Mesh3D relief = BuildReliefMesh(s, 1, false, grey, colour, normals);
        const auto marks = BuildSpotMarks(set.pointers, {true, false, true, false}, s, kSide, kSide, grey, outlineOf);
        vertices = relief.vertices.size() + marks.size();
        // Gives the sizes a visible use, so that the compiler can't drop the work as unused.
        benchmark::DoNotOptimize(vertices);
    }
    state.counters["samples"] = kSide * kSide;
    state.counters["spots"] = kSpots;
    state.SetLabel("300 x 300 samples, 2,000 spots with outlines: normals, relief, walls, spot marks");
}
BENCHMARK(BM_ReliefAndSpotGeometry)->Unit(benchmark::kMillisecond);

void BM_HistogramColumns(benchmark::State& state)
{
    // One counter for each 16-bit value, so a pixel can index the table without a range check.
    // Counting is done before the loop; only the scale and the columns are timed.
    std::vector<uint32_t> counts(65536, 0);
    const Image16& image = Gel300();
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c)
            ++counts[*image.PixelAt(r, c)];
    for (auto _ : state) {
        const HistogramScale s = ComputeHistogramScale(380, 144, 0, 65535, 5000, 1000, 30000);
        benchmark::DoNotOptimize(ComputeHistogramColumns(counts.data(), s, 380, 144, false, {}).data());
    }
    state.SetLabel("380 x 144 panel over 65,536 grey values");
}
BENCHMARK(BM_HistogramColumns)->Unit(benchmark::kMillisecond);

// ---- With a display ---------------------------------------------------------

bool DisplayUp()
{
    // The outcome is kept, a failure too, so a later call never tries to start the toolkit again.
    // The application object must be set before wxEntryStart, which would otherwise create its
    // own.
    static const bool up = [] {
        if (std::getenv("DISPLAY") == nullptr)
            return false;
        // A GUI application object, so that GTK opens the display.
        static int argc = 1;
        static char name[] = "view3d-bench";
        // wxEntryStart takes argc by reference and argv as writable strings, hence variables and a
        // char array; being static, they stay valid after the lambda returns.
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        return wxEntryStart(argc, argv) && wxTheApp != nullptr && wxTheApp->CallOnInit();
    }();
    return up;
}

// Answers with constants and ignores changes, so that the trackball alone alters the picture
// between frames.
class BenchHost : public View3DHost {
public:
    float GetExaggeration() override { return 1.0f; }
    void ScaleExaggeration(float) override {}
    ViewSet& GetViewSet() override { return set; }
    void Set3DRotation(double, double, double, double) override {}
    int GetSpotIdMode() override { return 0; }
    bool MayAnimate3D() override { return false; }
    bool IsChecked(int id) override { return id == kShowSpots || id == kShowOnlyActiveSpots; }
    bool IsPointerTracking() override { return false; }
    wxPoint ClientToImage(const wxPoint& client) override { return client; }
    void ShowStatus(wxMouseEvent&) override {}
    GelViewHost* GetGelViewHost() override { return nullptr; }

    ViewSet set{[](int) { return false; }};
};

// A 300 x 300 gel in a raised 800 x 600 view, shown and painted.
struct GlScene {
    // Members are destroyed in reverse order: the activator goes before its loop, and the gel
    // before the core.
    bench::QuietCore core;
    Gel gel{nullptr, 0};
    BenchHost host;
    wxFrame* frame = nullptr;
    View3DWindow* window = nullptr;

    wxEventLoop loop;
    wxEventLoopActivator active{&loop};

    // GTK maps and paints from its main loop.
    void Pump()
    {
        // No main loop runs here, so events are drained by hand. The 20 rounds of 5 ms take at
        // least 100 ms, which gives the display server time to answer.
        for (int i = 0; i < 20; ++i) {
            if (wxTheApp != nullptr)
                wxTheApp->ProcessPendingEvents();
            loop.YieldFor(wxEVT_CATEGORY_ALL);
            wxMilliSleep(5);
        }
    }

    GlScene()
    {
        gel.RawImage().CopyFrom(Gel300());
        gel.RawImage().useCount = 1;
        frame = new wxFrame(nullptr, wxID_ANY, "3-D benchmark");
        frame->SetClientSize(800, 600);
        frame->Show();
        window = new View3DWindow(frame, host);
        window->SetSize(800, 600);
        Pump();
        window->CreateCanvas();
        Pump();
        window->SetRegion(&gel, 0, 0, kSide, kSide);
        // Steps the animation to its end, so that no timed frame falls into it.
        while (window->AnimateStep()) {
        }
    }
    // The frame and window are not deleted here, while the gel goes right after this body; the
    // window must let go of it first.
    ~GlScene() { window->SetRegion(nullptr, 0, 0, 0, 0); }
};

// The scene's canvas made current, or null (and the benchmark skipped)
// without a display or OpenGL.
View3DCanvas* CurrentCanvas(benchmark::State& state, const std::unique_ptr<GlScene>& scene)
{
    View3DCanvas* canvas = scene ? scene->window->GetCanvas() : nullptr;
    if (canvas == nullptr || !canvas->MakeCurrent()) {
        // A null scene means that DisplayUp failed; a scene without a usable canvas means that
        // OpenGL did. Callers must return on null before touching the scene.
        state.SkipWithError(scene ? "no OpenGL canvas" : "no display");
        return nullptr;
    }
    return canvas;
}

// One scene for every run: a benchmark function runs several times, and a
// frame destroyed between runs would still paint its view of a gone gel.
const std::unique_ptr<GlScene>& MakeScene()
{
    static const std::unique_ptr<GlScene> scene = DisplayUp() ? std::make_unique<GlScene>() : nullptr;
    return scene;
}

void BM_ListBuildWithOpenGl(benchmark::State& state)
{
    const auto& scene = MakeScene();
    View3DCanvas* canvas = CurrentCanvas(state, scene);
    if (canvas == nullptr)
        return;
    for (auto _ : state) {
        // Drops the lists, so that every pass times a build and not just a redraw.
        scene->window->Invalidate();
        canvas->MakeCurrent();
        scene->window->Render();  // builds the relief and spot lists again
        glFinish();
    }
    state.counters["samples"] = kSide * kSide;
    state.SetLabel("300 x 300 samples: relief and spot lists built and drawn once, llvmpipe");
}
BENCHMARK(BM_ListBuildWithOpenGl)->Unit(benchmark::kMillisecond);

void BM_RotatingFrame800x600(benchmark::State& state)
{
    const auto& scene = MakeScene();
    View3DCanvas* canvas = CurrentCanvas(state, scene);
    if (canvas == nullptr)
        return;
    // Draws once before timing, so that the list build doesn't count as a frame.
    scene->window->Render();
    Trackball& ball = scene->window->GetTrackball();
    ball.BeginDrag(400, 300);
    int x = 400;
    for (auto _ : state) {
        // Moves the pointer 5 pixels a frame, so no two successive frames are alike: 405, 410 and
        // so on to 700, then back to 100. After the first 60 frames the sweep repeats every 121.
        x = x >= 700 ? 100 : x + 5;
        ball.Drag(static_cast<float>(x), 300);
        canvas->MakeCurrent();
        scene->window->Render();
        canvas->SwapBuffers();
        // OpenGL may only queue commands; waiting for them puts the drawing itself into the frame
        // time.
        glFinish();
    }
    state.counters["width"] = 800;
    state.counters["height"] = 600;
    state.SetLabel("a frame of a 300 x 300-sample relief at 800 x 600 while the trackball turns, llvmpipe");
}
BENCHMARK(BM_RotatingFrame800x600)->Unit(benchmark::kMillisecond);

// Discards the display range that the dialog would set, so the benchmark needs no gel view.
class NoTarget : public DisplayRangeTarget {
public:
    void SetDisplayRange(int, int, int, Gel*) override {}
    bool IsSynchronizeColours() const override { return false; }
    void SetSynchronizeColours(bool) override {}
};

void BM_HistogramPanelPaint(benchmark::State& state)
{
    if (!DisplayUp()) {
        state.SkipWithError("no display");
        return;
    }
    bench::QuietCore core;
    Gel gel(nullptr, 0);
    gel.RawImage().CopyFrom(Gel300());
    gel.RawImage().useCount = 1;
    NoTarget target;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "histogram benchmark");
    auto* dialog = new HistogramDialog(frame, gel.GetHistogram(), gel, target);
    HistogramPanel& panel = *dialog->GetPanel();
    // The frame is never shown: the picture is rendered straight into a bitmap, so no paint events
    // enter the time.
    for (auto _ : state)
        benchmark::DoNotOptimize(panel.RenderBitmap().GetPixels());
    // Renders the picture again just to read its size, outside the timed loop.
    state.counters["width"] = panel.RenderBitmap().GetWidth();
    state.counters["height"] = panel.RenderBitmap().GetHeight();
    state.SetLabel("the panel's picture: bars, strip, lines, frame and texts");
    frame->Destroy();
}
BENCHMARK(BM_HistogramPanelPaint)->Unit(benchmark::kMillisecond);

}  // namespace
