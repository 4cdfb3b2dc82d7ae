// The group charts on a results experiment of 50 gels in 5 groups with 3,000
// superspots: a screen of bar charts built and painted, the group scatter
// plot painted, and a sort of the charts with the repaint. Needs a display.
// Goals: 30 ms, 20 ms and 100 ms.
#include "bench/WxStart.h"
#include "bench/ResultsExperiment.h"
#include "compare/BarChartsWindow.h"
#include "compare/GroupScatterPlot.h"
#include "model/results/AnalysisSetList.h"

#include <benchmark/benchmark.h>

#include <memory>

#include <wx/app.h>
#include <wx/frame.h>

namespace {

constexpr int kGroups = 5;
constexpr int kGelsPerGroup = 10;
constexpr int kSuperSpots = 3000;
// A screen of charts: the chart book of a 1280 x 1024 window.
constexpr int kWidth = 1260;
constexpr int kHeight = 560;

struct Charts {
    std::unique_ptr<bench::ResultsExperiment> experiment;
    std::unique_ptr<AnalysisSetList> list;
    wxFrame* frame = nullptr;
    BarChartsWindow* bars = nullptr;
    GroupScatterPlot* scatter = nullptr;
};

Charts& BenchCharts()
{
    static Charts charts = [] {
        Charts made;
        made.experiment = std::make_unique<bench::ResultsExperiment>(kGroups, kGelsPerGroup, kSuperSpots);
        GelComparison& comparison = made.experiment->multiMatch.Comparison();
        made.list = std::make_unique<AnalysisSetList>(comparison);
        comparison.SetAnalysisGroups(made.list.get());
        made.list->GetTable().Refresh();
        made.frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(kWidth, 2 * kHeight));
        made.bars = new BarChartsWindow(made.frame, wxID_ANY, *made.list);
        made.bars->SetSize(0, 0, kWidth, kHeight);
        made.scatter = new GroupScatterPlot(made.frame, nullptr, *made.list, nullptr);
        made.scatter->SetSize(0, kHeight, kWidth, kHeight);
        made.frame->Show();
        made.bars->RebuildGroupMenus(true);
        made.scatter->Recalculate(false);
        return made;
    }();
    return charts;
}

// The charts of the rows on screen made and painted, as after a scroll or a
// selection.
void BM_BarChartsScreen(benchmark::State& state)
{
    if (!bench::StartWx()) {
        state.SkipWithError("no display");
        return;
    }
    Charts& charts = BenchCharts();
    for (auto _ : state) {
        charts.bars->Rebuild(1);
        charts.bars->Render();
        benchmark::DoNotOptimize(charts.bars->VisibleCharts().data());
    }
    state.counters["charts"] = static_cast<double>(charts.bars->VisibleCharts().size());
    state.counters["rows"] = charts.list->Table().GetRowCount();
    state.counters["gels"] = kGroups * kGelsPerGroup;
    state.SetLabel("goal 30 ms");
}
BENCHMARK(BM_BarChartsScreen)->Unit(benchmark::kMillisecond);

// The same with a new layout first (the global scale over every row, the
// template): what a change of scaling, view mode or bar width costs.
void BM_BarChartsNewLayout(benchmark::State& state)
{
    if (!bench::StartWx()) {
        state.SkipWithError("no display");
        return;
    }
    Charts& charts = BenchCharts();
    for (auto _ : state) {
        charts.bars->Rebuild(0);
        charts.bars->Render();
        benchmark::DoNotOptimize(charts.bars->VisibleCharts().data());
    }
    state.counters["rows"] = charts.list->Table().GetRowCount();
}
BENCHMARK(BM_BarChartsNewLayout)->Unit(benchmark::kMillisecond);

void BM_ScatterPaint(benchmark::State& state)
{
    if (!bench::StartWx()) {
        state.SkipWithError("no display");
        return;
    }
    Charts& charts = BenchCharts();
    for (auto _ : state) {
        charts.scatter->Render();
        benchmark::DoNotOptimize(charts.scatter->PlotRect());
    }
    state.counters["superspots"] = kSuperSpots;
    state.counters["width"] = charts.scatter->GetClientSize().x;
    state.counters["height"] = charts.scatter->GetClientSize().y;
    state.SetLabel("goal 20 ms");
}
BENCHMARK(BM_ScatterPaint)->Unit(benchmark::kMillisecond);

void BM_SortWithRepaint(benchmark::State& state)
{
    if (!bench::StartWx()) {
        state.SkipWithError("no display");
        return;
    }
    Charts& charts = BenchCharts();
    // "Factor in..." of the second group: a group statistic per row.
    const int sortByFactor = BarChartsWindow::kFirstGroupItem + kGroups + 1;
    for (auto _ : state) {
        wxCommandEvent sort(wxEVT_MENU, sortByFactor);
        charts.bars->GetEventHandler()->ProcessEvent(sort);
        charts.bars->Render();
        benchmark::DoNotOptimize(charts.bars->VisibleCharts().data());
    }
    state.counters["rows"] = charts.list->Table().GetRowCount();
    state.SetLabel("goal 100 ms");
}
BENCHMARK(BM_SortWithRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
