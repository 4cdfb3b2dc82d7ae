// Multi-matching as the program runs it: an experiment of 50 generated gels
// of about 1,975 spots (10 % dropout from 2,220 proteins, 2 % wrong vectors)
// with all 1,225 pair matches stored, on SQLite and, when tools/bench started
// the private server, on MariaDB; then the experiment's superspots
// recalculated in one phase, on every thread and on one.
//
// Each stage's wall time comes from the progress texts the recalculation
// shows: tagging the stored superspots, the table's rows, fetching the pairs'
// vectors and linking them, the computation, creating the superspots,
// storing them and reading them back (the superspots, then their spots'
// links), and each stage's processor time over all threads of this process
// (<stage>_cpu_ms; the server's is its own). "reading_only" reads every pair's match once more on its own, as
// the fetching stage does, without linking, "reading_rows" only the vector
// rows, and "reading_ids" those rows' two spot ids without their kind: what
// the database costs, each also as this process's processor time
// (<part>_cpu_ms). Also: vector rows, statements, the
// growth of the peak resident memory during the recalculation, and a hash
// of the stored superspots (ids and spots, as read back) in the label, to
// compare between builds; the one-thread run must give the same superspots.

#include "analysis/MultiMatchComputation.h"
#include "analysis/MultiMatchLinking.h"
#include "analysis/WorkerPool.h"
#include "bench/BenchSupport.h"
#include "bench/MemoryFigures.h"
#include "core/base/ProgressScope.h"
#include "core/database/QueryRows.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/match/MatchRows.h"
#include "core/match/PairMatch.h"
#include "core/multimatch/MultiMatch.h"
#include "core/spot/SpotList.h"
#include "tests/analysis/MultiMatchExperiment.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Processor time of every thread of this process so far.
double CpuMs()
{
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

constexpr int kGels = 50;
constexpr int kProteins = 2220;

// Times the stages of a recalculation by the progress texts that open them;
// other texts (the computation's own, a match loading) stay in the stage
// that shows them.
class StageClock : public ProgressScope {
public:
    StageClock() : ProgressScope(false) {}

    void ShowText(const std::string& text) override
    {
        static const std::pair<const char*, const char*> kOpeners[] = {
            {"Recalculating multi-match", "tagging"},   {"1-Phase Multimatching", "table_rows"},
            {"Fetching vectors", "fetching_linking"},    {"Creating multimatch", "computation"},
            {"Creating super spots", "creating"},        {"Storing super spots", "storing"},
        };
        for (const auto& [prefix, stage] : kOpeners) {
            if (text.rfind(prefix, 0) == 0) {
                Enter(stage);
                return;
            }
        }
        if (stage_ == "storing" && text.rfind("Loading", 0) == 0)
            Enter("reading_back");
        else if (stage_ == "reading_back" && text.rfind("Loading spot to super-spots", 0) == 0)
            Enter("reading_back_links");
    }

    // Closes the open stage.
    void Stop() { Enter(""); }
    const std::map<std::string, double>& Milliseconds() const { return ms_; }
    const std::map<std::string, double>& CpuMilliseconds() const { return cpuMs_; }

private:
    void Enter(const std::string& stage)
    {
        const Clock::time_point now = Clock::now();
        const double cpuNow = CpuMs();
        if (stage == stage_)
            return;
        if (!stage_.empty()) {
            ms_[stage_] += std::chrono::duration<double, std::milli>(now - since_).count();
            cpuMs_[stage_] += cpuNow - cpuSince_;
        }
        stage_ = stage;
        since_ = now;
        cpuSince_ = cpuNow;
    }

    std::string stage_;
    Clock::time_point since_;
    double cpuSince_ = 0;
    std::map<std::string, double> ms_;
    std::map<std::string, double> cpuMs_;
};

void RecalculateAllPairs(benchmark::State& state, bool mariaDb)
{
    bench::BenchDatabase database(mariaDb);
    if (!database.Error().empty()) {
        state.SkipWithError(database.Error().c_str());
        return;
    }
    RegisterMultiMatchComputation();
    RegisterMultiMatchPairLinking();
    DatabaseManager& db = database.Db();
    Experiment* experiment =
        multimatchexperiment::CreateOnePhaseExperiment(database.GetCore(), "multimatch program bench");
    if (experiment == nullptr) {
        state.SkipWithError("cannot create the experiment");
        return;
    }

    multimatchgels::Spec spec;
    spec.gels = kGels;
    spec.proteins = kProteins;
    spec.wrongVectors = 0.02;
    std::vector<Gel*> gels;
    long vectorRows = 0;
    long spots = 0;
    {
        multimatchgels::GelSet set(spec);
        for (int i = 0; i < kGels; ++i) {
            spots += set.GelAt(i).Spots().GetCount();
            for (int j = i + 1; j < kGels; ++j)
                vectorRows += set.Match(i, j)->Vectors().Count();
        }
        const Clock::time_point start = Clock::now();
        gels = multimatchexperiment::Store(db, *experiment, set, 0);
        state.counters["setup_s"] = std::chrono::duration<double>(Clock::now() - start).count();
    }

    MultiMatch& multiMatch = experiment->GetMultiMatch();
    std::string label;
    uint64_t spotsOnlyHash[2] = {0, 0};
    for (auto _ : state) {
        for (const int threads : {0, 1}) {
            const std::string suffix = threads == 1 ? "_1t" : "";
            SetAnalysisThreadCount(threads);
            for (Gel* gel : gels)
                gel->Spots().EnsureLoaded();
            multiMatch.EnsureLoaded();
            const long statementsBefore = database.Statements();
            const long residentBefore = bench::StatusKib("VmRSS:");
            bench::ResetPeak();
            StageClock clock;
            const Clock::time_point start = Clock::now();
            // Setup: a refusal was reported and shows in the rows measured.
            (void)multiMatch.Recalculate(db.BeginOperation("MULTIMATCH_SPOTS", experiment->DatabaseId()));
            clock.Stop();
            state.counters["ms" + suffix] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            state.counters["peak_growth_mib" + suffix] =
                static_cast<double>(bench::StatusKib("VmHWM:") - residentBefore) / 1024.0;
            state.counters["statements" + suffix] = static_cast<double>(database.Statements() - statementsBefore);
            for (const auto& [stage, ms] : clock.Milliseconds())
                state.counters[stage + "_ms" + suffix] = ms;
            for (const auto& [stage, ms] : clock.CpuMilliseconds())
                state.counters[stage + "_cpu_ms" + suffix] = ms;
            spotsOnlyHash[threads] = multimatchexperiment::HashSuperSpots(multiMatch, gels, false);
            if (threads == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "stored superspots %016" PRIx64,
                              multimatchexperiment::HashSuperSpots(multiMatch, gels));
                label = text;
                state.counters["superspots"] = multiMatch.GetSuperSpotCount();
            }
        }
        SetAnalysisThreadCount(0);

        // The database's part of the fetching stage: every pair read once
        // more, the copy dropped at once.
        const Clock::time_point start = Clock::now();
        double cpuStart = CpuMs();
        for (std::size_t i = 0; i < gels.size(); ++i) {
            for (std::size_t j = i + 1; j < gels.size(); ++j) {
                PairMatch copy(experiment, gels[i], gels[j], true);
                benchmark::DoNotOptimize(copy.Vectors().Count());
            }
        }
        state.counters["reading_only_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.counters["reading_only_cpu_ms"] = CpuMs() - cpuStart;
        cpuStart = CpuMs();
        // Of that, the rows alone as the driver hands them over.
        const Clock::time_point rowsStart = Clock::now();
        std::vector<StoredVector> rows;
        for (std::size_t i = 0; i < gels.size(); ++i) {
            for (std::size_t j = i + 1; j < gels.size(); ++j) {
                rows.clear();
                // Only the time is measured here; the tests check the answer.
                const int matchId = experiment->GetMatchMatrix().FindMatch(gels[i], gels[j])->DatabaseId();
                static_cast<void>(MatchRowStore(db).LoadVectors(matchId, rows));
            }
        }
        state.counters["reading_rows_ms"] =
            std::chrono::duration<double, std::milli>(Clock::now() - rowsStart).count();
        state.counters["reading_rows_cpu_ms"] = CpuMs() - cpuStart;
        cpuStart = CpuMs();
        // The same rows without the kind, which linking does not read: what
        // a leaner read of the two spot ids would cost.
        const Clock::time_point idsStart = Clock::now();
        long idRows = 0;
        for (std::size_t i = 0; i < gels.size(); ++i) {
            for (std::size_t j = i + 1; j < gels.size(); ++j) {
                const int matchId = experiment->GetMatchMatrix().FindMatch(gels[i], gels[j])->DatabaseId();
                int spot0 = 0;
                int spot1 = 0;
                // Only the time is measured here; the tests check the answer.
                const std::string sql =
                    "SELECT spot0_id, spot1_id FROM tqt_vectors WHERE match_id = ?" + db.VersionFilter("");
                static_cast<void>(ForEachRow(db, sql, {SqlParam::Int(matchId)}, [&] {
                    ++idRows;
                    return ReadIntOrZero(db, 1, spot0) && ReadIntOrZero(db, 2, spot1);
                }));
            }
        }
        state.counters["reading_ids_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - idsStart).count();
        state.counters["reading_ids_cpu_ms"] = CpuMs() - cpuStart;
        benchmark::DoNotOptimize(idRows);
    }
    if (spotsOnlyHash[0] != spotsOnlyHash[1]) {
        state.SkipWithError("one thread stored other superspots than all threads");
        return;
    }
    state.SetLabel(label);
    state.counters["gels"] = kGels;
    state.counters["spots_per_gel"] = static_cast<double>(spots) / kGels;
    state.counters["pairs"] = kGels * (kGels - 1) / 2;
    state.counters["vector_rows"] = static_cast<double>(vectorRows);
}

void BM_RecalculateAllPairsSQLite(benchmark::State& state)
{
    RecalculateAllPairs(state, false);
}
void BM_RecalculateAllPairsMariaDB(benchmark::State& state)
{
    RecalculateAllPairs(state, true);
}
BENCHMARK(BM_RecalculateAllPairsSQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalculateAllPairsMariaDB)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
