// The spot table over 50 gels in 5 groups and 3,000 superspots: a rebuild of
// the table (rows, sort, columns) with one repaint of the grid, under a
// display; and the find-spot annotation search over 20,000 cached values.
// Goal: under 300 ms each.
#include "bench/WxStart.h"
#include "ResultsExperiment.h"

#include "model/metadata/AnnotationSearch.h"
#include "model/metadata/MetadataEntity.h"
#include "model/metadata/ObjectAnnotations.h"
#include "results/SpotTableCtrl.h"
#include "model/results/AnalysisSetList.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

constexpr int kGroups = 5;
constexpr int kGelsPerGroup = 10;
constexpr int kSuperSpots = 3000;
constexpr int kValues = 20000;

void BM_SpotTableRebuildAndRepaint(benchmark::State& state)
{
    if (!bench::StartWx()) {
        state.SkipWithError("no display (run under Xvfb)");
        return;
    }
    bench::ResultsExperiment experiment(kGroups, kGelsPerGroup, kSuperSpots);
    AnalysisSetList list(experiment.multiMatch.Comparison());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "spot table", wxDefaultPosition, wxSize(1280, 1024));
    auto* table = new SpotTableCtrl(frame, list);
    frame->Show();
    table->RebuildTable();
    // Let the window be mapped and laid out, so that the repaint below
    // paints the visible cells for real.
    for (int i = 0; i < 50; ++i) {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxMilliSleep(5);
    }
    for (auto _ : state) {
        table->RebuildTable();
        table->Update();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
    }
    state.counters["gels"] = kGroups * kGelsPerGroup;
    state.counters["superspots"] = kSuperSpots;
    state.counters["rows"] = list.Table().GetRowCount();
    state.counters["columns"] = table->GetNumberCols();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_SpotTableRebuildAndRepaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AnnotationSearch(benchmark::State& state)
{
    // 5,000 superspots with four values each, one in fifty a kinase.
    std::set<int32_t> ids;
    for (int v = 0; v < kValues; ++v) {
        const int superSpot = v / 4 + 1;
        ids.insert(superSpot);
        MetadataAnnotation row;
        row.values.push_back(MetadataValue{v % 50 == 0 ? "Protein Kinase " + std::to_string(v)
                                                        : "Serum albumin precursor " + std::to_string(v),
                                           "comment " + std::to_string(v), "", false});
        GetObjectAnnotations(superSpot, 0, kEntitySuperSpot).Table().Set(v % 4 + 1, row);
    }
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = SearchSuperSpotAnnotations("kin.se", ids).size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["values"] = kValues;
    state.counters["hits"] = static_cast<double>(hits);
    ClearAnnotationCache();
}
BENCHMARK(BM_AnnotationSearch)->Unit(benchmark::kMillisecond);

}  // namespace
