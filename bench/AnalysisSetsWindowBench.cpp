// The work behind one command of the analysis-sets window, without the
// window: the members of every set again (as each command ends) on 30 gels
// in 3 groups and 5,000 superspots, with 30 shown sets: 10 filtered, 5 set
// operations, 10 automatic factor sets and 5 plain ones. The goal is under
// 200 ms a command. Then the dependency search of a delete over a chain of
// 10,000 set operations, and (under a display) the window filling its tree
// and set grid with 500 sets.
#include "bench/ResultsExperiment.h"
#include "bench/WxStart.h"
#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "results/AnalysisSetFrame.h"
#include "results/AnalysisSetGrid.h"
#include "model/results/AnalysisSetDependencies.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/ColumnCatalogue.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kGroups = 3;
constexpr int kGelsPerGroup = 10;
constexpr int kSuperSpots = 5000;

// Makes the set with the list's next id, hands its ownership to the list and returns a reference
// the callers go on filling. `flags` picks what decides membership: filters, an operation, or with
// 0 neither.
AnalysisSet& Append(AnalysisSetList& list, const std::string& name, int32_t flags)
{
    AnalysisSets& sets = list.Sets();
    AnalysisSet* set = sets.AppendSet(std::make_unique<AnalysisSet>(list.NextSetId(), &sets));
    set->SetName(name);
    set->SetFlags(flags);
    // The entry is a reference into the list, so the marks count without being stored back.
    AnalysisSetDisplayEntry& entry = list.GetDisplayEntry(set->Id());
    entry.shown = entry.coloured = true;
    return *set;
}

// All sets are built before the timed loop, which holds the membership update alone.
void BM_UpdateAllMembership(benchmark::State& state)
{
    bench::ResultsExperiment experiment(kGroups, kGelsPerGroup, kSuperSpots);
    AnalysisSetList list(experiment.multiMatch.Comparison());
    std::vector<int32_t> noGroups;
    // Comes before the filters, whose limits are taken from dataMin and dataMax.
    list.UpdateParameterRanges(-1, noGroups, false);
    const int columns[] = {column_id::kAverage, column_id::kCoefficientOfVariation, column_id::kGroupFrequency,
                           column_id::kRegulationFactor, column_id::kTTest};
    std::vector<int32_t> filtered;
    for (int i = 0; i < 10; ++i) {
        AnalysisSet& set = Append(list, "filtered " + std::to_string(i), AnalysisSet::kFiltersDecide);
        const RangeParameter& parameter = *list.GetRangeParameter(columns[i % 5]);
        const double span = parameter.dataMax - parameter.dataMin;
        // The limits lie at 10% and 60% of the column's range, turned into display units: data
        // from 0 to 2 with a display factor of 100 gives 20 to 120. Even sets pass no group, odd
        // ones group 1.
        set.AddFilter(parameter.id, static_cast<float>((parameter.dataMin + span * 0.1) * parameter.displayFactor),
                      static_cast<float>((parameter.dataMin + span * 0.6) * parameter.displayFactor), i % 3 == 0,
                      true, i % 2 == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{1}, 0.0f);
        // Operations name their operands by id, so the ids are kept.
        filtered.push_back(set.Id());
    }
    for (int i = 0; i < 5; ++i)
        Append(list, "plain " + std::to_string(i), 0);
    for (int i = 0; i < 5; ++i) {
        AnalysisSet& set = Append(list, "operation " + std::to_string(i), AnalysisSet::kOperationDecides);
        // Sets i and i + 5 filter the same column, since five columns serve ten sets, but one has
        // no group and the other group 1. The operation codes run 0, 1, 2, 0, 1.
        set.SetOperation(i % 3, filtered[static_cast<std::size_t>(i)], filtered[static_cast<std::size_t>(i + 5)]);
    }
    // Nine thresholds from 0.5 to 2.5 in steps of 0.25 cut the factors into ten bands.
    for (int i = 0; i < 9; ++i)
        list.InsertFactorThreshold(0, 0.5 + 0.25 * i);
    // The list makes the bands itself, without Append, so they are marked shown and coloured here.
    for (AnalysisSet* band : list.AutoFactorSets()) {
        AnalysisSetDisplayEntry& entry = list.GetDisplayEntry(band->Id());
        entry.shown = entry.coloured = true;
    }
    const int sets = list.SetCount();
    for (auto _ : state) {
        list.UpdateMembership(false);
        benchmark::ClobberMemory();
    }
    state.counters["sets"] = sets;
    state.counters["auto factor sets"] = static_cast<double>(list.AutoFactorSets().size());
    state.counters["superspots"] = kSuperSpots;
    state.counters["gels"] = kGroups * kGelsPerGroup;
}
BENCHMARK(BM_UpdateAllMembership)->Unit(benchmark::kMillisecond);

// Builds a chain in which each operation refers to the one before it, so deleting the bottom set
// reaches every later one through its predecessor.
void BM_DependentsOfAChain(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    bench::ResultsExperiment experiment(1, 1, 1);
    AnalysisSetList list(experiment.multiMatch.Comparison());
    AnalysisSet& bottom = Append(list, "bottom", AnalysisSet::kFiltersDecide);
    int32_t previous = bottom.Id();
    for (int i = 0; i < depth; ++i) {
        AnalysisSet& set = Append(list, "op", AnalysisSet::kOperationDecides);
        // The second operand is 0, so each link names one earlier set: with depth 3, bottom is
        // used by the first operation, that by the second, and that by the third.
        set.SetOperation(AnalysisSet::kUnion, previous, 0);
        previous = set.Id();
    }
    std::size_t found = 0;
    for (auto _ : state) {
        found = DependentsToDelete(list.Sets(), bottom, {}).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["chain"] = depth;
    // Reported beside the chain length, so that a search that stops early shows.
    state.counters["dependents"] = static_cast<double>(found);
}
BENCHMARK(BM_DependentsOfAChain)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FillTreeAndGrid(benchmark::State& state)
{
    // Must precede the first window; without a display the benchmark is skipped before its loop.
    if (!bench::StartWx()) {
        state.SkipWithError("no display (run under Xvfb)");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    bench::ResultsExperiment experiment(kGroups, kGelsPerGroup, 500);
    AnalysisSetList list(experiment.multiMatch.Comparison());
    std::vector<int32_t> noGroups;
    list.UpdateParameterRanges(-1, noGroups, false);
    const RangeParameter& average = *list.RangeParameters().front();
    for (int i = 0; i < count; ++i) {
        AnalysisSet& set = Append(list, "set " + std::to_string(i), AnalysisSet::kFiltersDecide);
        // The filter spans the parameter's full range, from its smallest to its largest value.
        set.AddFilter(average.id, static_cast<float>(average.dataMin), static_cast<float>(average.dataMax), false,
                      true, {}, 0.0f);
    }
    auto* parent = new wxFrame(nullptr, wxID_ANY, "experiment", wxDefaultPosition, wxSize(1280, 1024));
    auto* window = new AnalysisSetFrame(parent, list, nullptr, nullptr);
    parent->Show();
    window->Show();
    // Lets the first showing and layout happen outside the timed loop.
    bench::PumpEvents(*window, 20);
    for (auto _ : state) {
        window->RefreshSets(false, true);
        // A refresh only marks the grid for repainting; Update and the draining of pending events
        // bring that work into the same iteration.
        window->SetGrid().ForceRefresh();
        window->Update();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
    }
    state.counters["sets"] = count;
    // Destroy only schedules the frame's deletion. Processing the pending events carries it out
    // while the list and the experiment, declared earlier in this function, still exist.
    parent->Destroy();
    wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_FillTreeAndGrid)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
