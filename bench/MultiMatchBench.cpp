// Multi-matching generated gels of 2,000 spots each (10 % dropout from a
// master of 2,220 proteins, 2 % wrong vectors): 10, 25 and 50 gels, matched
// to gel 0 only or pair by pair in one run, and pair by pair group by group
// (groups of 5 gels). Each iteration builds the tables from the gels and vectors and runs
// the computation, as the superspot container does; the gels and vectors are
// made once. Reports the gels, spots per gel, vectors and groups found, and
// the share of groups that equal the truth. The one-phase cases also report
// each stage's wall time (<stage>_ms, a mean over the iterations: building
// the table's rows and linking them, then the stages of the run) and how many candidates
// the run proposed and how many distinct groups they completed to; and each
// stage's processor time over all threads (<stage>_cpu_ms), which on one
// thread is the stage's work and varies less than its wall time when other
// work shares the machine.

#include "analysis/MultiMatchComputation.h"
#include "analysis/WorkerPool.h"
#include "tests/analysis/MultiMatchGels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kProteins = 2220;  // about 2,000 spots a gel after the dropout

multimatchgels::Spec SpecOf(int gels, bool allPairs)
{
    multimatchgels::Spec spec;
    spec.gels = gels;
    spec.proteins = kProteins;
    spec.wrongVectors = 0.02;
    spec.allPairs = allPairs;
    return spec;
}

void MultiMatch(benchmark::State& state)
{
    const int gels = static_cast<int>(state.range(0));
    const bool allPairs = state.range(1) != 0;
    const bool byGroups = state.range(2) != 0;
    RegisterMultiMatchComputation();
    // Made for each case and gone before the process ends: the gels' pair
    // matches must leave the match registry while it still exists.
    multimatchgels::GelSet set(SpecOf(gels, allPairs));
    std::vector<int> groupSizes(static_cast<std::size_t>(gels / 5), 5);

    std::vector<multimatchgels::Group> found;
    std::vector<std::string> stageOrder;
    std::map<std::string, double> stageMs;
    std::map<std::string, double> stageCpuMs;
    MultiMatchRunStats last;
    for (auto _ : state) {
        if (byGroups) {
            found = multimatchgels::MatchByGroups(set, groupSizes);
        } else {
            MultiMatchRunStats stats;
            found = multimatchgels::MatchOnePhase(set, &stats);
            for (const auto& stage : stats.stages) {
                if (stageMs.count(stage.name) == 0)
                    stageOrder.emplace_back(stage.name);
                stageMs[stage.name] += stage.milliseconds;
                stageCpuMs[stage.name] += stage.cpuMilliseconds;
            }
            last = stats;
        }
        benchmark::DoNotOptimize(found.data());
    }
    for (const std::string& name : stageOrder) {
        state.counters[name + "_ms"] = stageMs[name] / static_cast<double>(state.iterations());
        state.counters[name + "_cpu_ms"] = stageCpuMs[name] / static_cast<double>(state.iterations());
    }
    if (!byGroups) {
        state.counters["candidates"] = static_cast<double>(last.candidates);
        state.counters["distinct_groups"] = static_cast<double>(last.distinctGroups);
    }

    int64_t vectors = 0;
    for (int i = 0; i < gels; ++i) {
        for (int j = i + 1; j < gels; ++j) {
            if (const PairMatch* match = set.Match(i, j))
                vectors += match->Vectors().Count();
        }
    }
    const std::vector<multimatchgels::Group> truth = set.Truth();
    const std::set<multimatchgels::Group> foundSet(found.begin(), found.end());
    const auto exact = std::count_if(truth.begin(), truth.end(),
                                     [&](const auto& group) { return foundSet.count(group) > 0; });
    state.counters["gels"] = gels;
    state.counters["spots_per_gel"] = static_cast<double>(set.GelAt(0).Spots().GetCount());
    state.counters["vectors"] = static_cast<double>(vectors);
    state.counters["groups"] = static_cast<double>(found.size());
    state.counters["exact_share"] = static_cast<double>(exact) / static_cast<double>(truth.size());
    state.SetLabel(std::string(allPairs ? "all pairs" : "to gel 0") + (byGroups ? ", by groups" : ", one phase"));
}

// The largest case on one thread: its stage times are the work itself,
// which a machine busy with other work disturbs less than the many-thread
// wall times.
void MultiMatchOneThread(benchmark::State& state)
{
    SetAnalysisThreadCount(1);
    MultiMatch(state);
    SetAnalysisThreadCount(0);
}

// The largest case on four threads: half of an eight-core machine, where
// the threads' wait for each other shows without other work beside them.
void MultiMatchFourThreads(benchmark::State& state)
{
    SetAnalysisThreadCount(4);
    MultiMatch(state);
    SetAnalysisThreadCount(0);
}

}  // namespace

// Arguments: gels, all pairs (else to gel 0), by groups (else one phase).
// Group by group needs pairs inside the groups, so it runs on all pairs only.
BENCHMARK(MultiMatch)
    ->ArgsProduct({{10, 25, 50}, {0, 1}, {0}})
    ->ArgsProduct({{10, 25, 50}, {1}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(MultiMatchOneThread)->Args({50, 1, 0})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(MultiMatchFourThreads)->Args({50, 1, 0})->Unit(benchmark::kMillisecond)->Iterations(5);
