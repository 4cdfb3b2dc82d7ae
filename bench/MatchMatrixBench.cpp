// Speed of the match matrix page: one full paint of the grid of an
// experiment of 60 gels in three groups (3,600 cells, every pair matched
// with its own vector counts, a thumbnail in each header cell) in a
// 1280 x 1024 window. Goal: at most 50 ms a paint. Needs a display (Xvfb):
// without one the benchmark reports an error. Reports ms per paint, the
// cell count and the cell size.

#include "bench/WxStart.h"
#include "bench/BenchSupport.h"
#include "compare/MatchMatrixCanvas.h"
#include "compare/MatchMatrixFrame.h"
#include "compare/MatchMatrixPanel.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "scanfile/ScanFileImport.h"
#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace {

constexpr int kGroups = 3;
constexpr int kGelsPerGroup = 20;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 1024;

// 60 generated 200 x 240 gels in three groups, every pair matched.
Experiment* SixtyGels(bench::BenchDatabase& db, const std::filesystem::path& folder)
{
    Experiment* experiment = db.GetCore().CreateExperiment("Sixty", 0, 0, false);
    if (experiment == nullptr)
        return nullptr;
    experiment->SetAllOperationsAllowed(true);
    std::vector<Gel*> gels;
    for (int g = 0; g < kGroups; ++g) {
        GelGroup* group = experiment->CreateGroup();
        if (group == nullptr)
            return nullptr;
        for (int i = 0; i < kGelsPerGroup; ++i) {
            synthgel::GelSpec spec;
            spec.rows = 240;
            spec.columns = 200;
            spec.background = 1500;
            spec.noiseSigma = 25;
            spec.seed = static_cast<uint64_t>(100 + g * kGelsPerGroup + i);
            spec.spots = synthgel::RandomSpots(40, spec.rows, spec.columns, spec.seed);
            const std::filesystem::path path =
                folder / ("g" + std::to_string(g) + "_" + std::to_string(i) + ".tif");
            std::ofstream(path, std::ios::binary) << synthgel::TiffBytes(synthgel::Render(spec).image);
            Gel* gel = group->AddGelForFile(path.string());
            if (gel == nullptr)
                return nullptr;
            gels.push_back(gel);
        }
    }
    std::mt19937 random(41);
    std::uniform_int_distribution<int> count(0, 400);
    MatchMatrix& matrix = experiment->GetMatchMatrix();
    for (std::size_t a = 0; a < gels.size(); ++a)
        for (std::size_t b = a + 1; b < gels.size(); ++b)
            if (PairMatch* match = matrix.GetOrCreateMatch(0, gels[a], gels[b]))
                match->SetCounts(count(random), count(random) / 4, count(random) / 20);
    matrix.MarkMaxVectorCountStale();
    return experiment;
}

void BM_MatrixPaintSixtyGels(benchmark::State& state)
{
    if (!bench::StartWx()) {
        state.SkipWithError("no display");
        return;
    }
    RegisterScanFileReaders();
    bench::BenchDatabase db(false);
    if (!db.Error().empty()) {
        state.SkipWithError(db.Error().c_str());
        return;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tq-matrix-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    Experiment* experiment = SixtyGels(db, folder);
    if (experiment == nullptr) {
        state.SkipWithError("cannot build the experiment");
        return;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "match matrix benchmark", wxPoint(0, 0),
                              wxSize(kWindowWidth, kWindowHeight));
    auto* page = new MatchMatrixFrame(frame, wxID_ANY, *experiment);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(page, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    for (int i = 0; i < 20; ++i)
        wxYield();
    MatchMatrixCanvas& canvas = page->GetMatrixPanel()->GetCanvas();
    const wxSize client = canvas.GetClientSize();
    wxBitmap bitmap(client.x, client.y, 24);
    wxMemoryDC dc(bitmap);
    canvas.Paint(dc);  // loads the header thumbnails once, as the first paint on screen does
    for (auto _ : state)
        canvas.Paint(dc);
    const MatchMatrixGeometry& geometry = canvas.Geometry();
    state.counters["gels"] = static_cast<double>(experiment->GetGelCount());
    state.counters["cells"] = static_cast<double>(geometry.columns) * geometry.rows;
    state.counters["cell_w"] = geometry.cellWidth;
    state.counters["cell_h"] = geometry.cellHeight;
    state.counters["canvas_w"] = client.x;
    state.counters["canvas_h"] = client.y;
    state.SetLabel("60 gels, every pair matched, 1280 x 1024 window");
    dc.SelectObject(wxNullBitmap);
    // The page goes now, before the experiment it draws; the frame later.
    page->Destroy();
    frame->Destroy();
    for (int i = 0; i < 5; ++i)
        wxYield();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_MatrixPaintSixtyGels)->Unit(benchmark::kMillisecond);

}  // namespace
