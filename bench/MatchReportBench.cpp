// The pair-match window's report and scatter page on a pair of gels with
// 2,500 superspots, 2,000 of them joined by match vectors: the report built
// (heading, class bar, recount of the vectors into the pie) with the pie
// drawn, the recount alone, and the scatter page updated and its plot
// rendered. Needs a display.
#include "bench/ResultsExperiment.h"
#include "bench/WxStart.h"
#include "compare/ColourBarCtrl.h"
#include "compare/GroupScatterPlot.h"
#include "compare/MatchReport.h"
#include "compare/PairScatterPanel.h"
#include "compare/PieChart.h"
#include "core/match/WarpedPairMatch.h"
#include "viewer/GelViewSet.h"

#include <benchmark/benchmark.h>

#include <memory>

#include <wx/dcmemory.h>
#include <wx/frame.h>

namespace {

constexpr int kSuperSpots = 2500;
constexpr int kVectors = 2000;

struct Pair {
    std::unique_ptr<bench::ResultsExperiment> experiment;
    std::unique_ptr<WarpedPairMatch> match;
    std::unique_ptr<GelViewSet> viewSet;
    wxFrame* frame = nullptr;
    MatchReport* report = nullptr;
    PairScatterPanel* scatter = nullptr;
};

Pair& BenchPair()
{
    static Pair pair = [] {
        Pair made;
        made.experiment = std::make_unique<bench::ResultsExperiment>(1, 2, kSuperSpots);
        Gel* gel0 = made.experiment->gels[0].get();
        Gel* gel1 = made.experiment->gels[1].get();
        made.match = std::make_unique<WarpedPairMatch>(nullptr, gel0, gel1);
        // A vector for every superspot with a spot on both gels, as a
        // match of the pair would join them.
        GelComparison& comparison = made.experiment->multiMatch.Comparison();
        for (int s = 0; s < comparison.GetSuperSpotCount(); ++s) {
            SuperSpot* superSpot = comparison.GetSuperSpot(s);
            MatchVector vector;
            vector.spot0 = superSpot->GetSpotOnGel(gel0);
            vector.spot1 = superSpot->GetSpotOnGel(gel1);
            vector.kind = MatchVector::kPrimary;
            if (vector.spot0 != nullptr && vector.spot1 != nullptr && made.match->Vectors().Count() < kVectors)
                made.match->Vectors().Resize(made.match->Vectors().Count() + 1, vector);
        }
        made.match->SetCounts(made.match->Vectors().Count(), 0, 0);
        made.match->EnsureLoaded();
        made.viewSet = std::make_unique<GelViewSet>();
        made.frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1000, 1400));
        made.report = new MatchReport(made.frame, nullptr, *made.viewSet, *made.match, comparison,
                                      made.match->PlainOverlay());
        made.report->SetSize(0, 0, 1000, 700);
        made.scatter = new PairScatterPanel(made.frame, nullptr, made.match.get(), comparison);
        made.scatter->SetSize(0, 700, 1000, 700);
        made.frame->Show();
        bench::PumpEvents(*made.frame, 3);
        return made;
    }();
    return pair;
}

// What choosing the "Report" page costs: heading, bar, recount and the
// pie's picture.
void BM_MatchReportBuild(benchmark::State& state)
{
    if (!bench::StartWx()) {
        state.SkipWithError("no display");
        return;
    }
    Pair& pair = BenchPair();
    PieChart& pie = pair.report->Pie();
    wxBitmap picture(pie.GetClientSize().x, pie.GetClientSize().y, 24);
    for (auto _ : state) {
        pair.report->Build();
        wxMemoryDC dc(picture);
        pie.Draw(dc, 0, 0);
        benchmark::DoNotOptimize(pie.Total());
    }
    state.counters["vectors"] = pair.match->Vectors().Count();
    state.counters["classes"] = static_cast<double>(pair.report->Pie().Values().size());
    state.counters["matched"] = pair.report->Pie().Total();
}
BENCHMARK(BM_MatchReportBuild)->Unit(benchmark::kMillisecond);

// One recount as a bar edit runs it, without the paint.
void BM_MatchReportRecount(benchmark::State& state)
{
    if (!bench::StartWx()) {
        state.SkipWithError("no display");
        return;
    }
    Pair& pair = BenchPair();
    for (auto _ : state) {
        pair.report->RecountClasses(pair.report->Bar().Separators());
        benchmark::DoNotOptimize(pair.report->Pie().Total());
    }
    state.counters["vectors"] = pair.match->Vectors().Count();
}
BENCHMARK(BM_MatchReportRecount)->Unit(benchmark::kMicrosecond);

// What choosing the "Scatter plot" page costs: bar, range and the plot's
// picture of the 2,000 superspots.
void BM_PairScatterUpdateAndRender(benchmark::State& state)
{
    if (!bench::StartWx()) {
        state.SkipWithError("no display");
        return;
    }
    Pair& pair = BenchPair();
    for (auto _ : state) {
        pair.scatter->UpdatePlot();
        pair.scatter->Plot().Render();
    }
    state.counters["superspots"] = kSuperSpots;
    state.counters["plot_width"] = pair.scatter->Plot().GetClientSize().x;
    state.counters["plot_height"] = pair.scatter->Plot().GetClientSize().y;
}
BENCHMARK(BM_PairScatterUpdateAndRender)->Unit(benchmark::kMillisecond);

}  // namespace
