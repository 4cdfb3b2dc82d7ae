// Recalculating an experiment's superspots: 30 gels of 2,000 stored spots
// each and a full match matrix (435 stored pair matches of about 1,900
// vectors each) on the SQLite file database, with the analysis layer's
// multi-match computation. Reports the time of one recalculation, the
// statements it sent, the vector rows it read (each pair's once) and the
// growth of the process's peak memory during it (it should hold about one
// pair's vectors at a time beside the spots and the table).
#include "analysis/MultiMatchComputation.h"
#include "bench/BenchSupport.h"
#include "bench/MemoryFigures.h"
#include "core/spot/DetailedSpot.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/match/MatchMatrix.h"
#include "core/match/MatchVector.h"
#include "core/multimatch/MultiMatch.h"
#include "core/match/PairMatch.h"
#include "core/spot/SpotList.h"
#include "core/spot/SpotRowStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kGels = 30;
constexpr int kSpots = 2000;
// Share of spots each pair links, in percent: every pair misses some.
constexpr int kLinkedPercent = 95;

// The process's peak resident memory so far, in KiB.
long PeakKib()
{
    return bench::StatusKib("VmHWM:");
}

void StoreSpots(DatabaseManager& db, Experiment& experiment, Gel& gel, std::mt19937& random)
{
    std::uniform_real_distribution<float> jitter(-1.5f, 1.5f);
    std::vector<std::unique_ptr<DetailedSpot>> owned;
    std::vector<DetailedSpot*> spots;
    for (int id = 1; id <= kSpots; ++id) {
        const float x = static_cast<float>((id - 1) % 50) * 20.0f + jitter(random);
        const float y = static_cast<float>((id - 1) / 50) * 20.0f + jitter(random);
        owned.push_back(std::make_unique<DetailedSpot>(nullptr, x + 10.0f, y + 10.0f, 3.0f, 0, 1.0f));
        owned.back()->id = id;
        owned.back()->intensity = 100.0f + static_cast<float>(id);
        spots.push_back(owned.back().get());
    }
    const int operation = db.BeginOperation("DETECT_SPOTS", experiment.DatabaseId());
    // Setup: a refusal was reported and shows in the rows measured.
    (void)SpotRowStore(db).StoreSpots(operation, gel, spots, false);
    // Setup: a refusal was reported and shows in the rows measured.
    (void)db.Commit();
    gel.Spots().Unload();
}

void BM_RecalculateFullMatrix(benchmark::State& state)
{
    bench::BenchDatabase database(false);
    if (!database.Error().empty()) {
        state.SkipWithError(database.Error().c_str());
        return;
    }
    RegisterMultiMatchComputation();
    DatabaseManager& db = database.Db();
    Experiment* experiment = database.GetCore().CreateExperiment("multimatch bench", 0, 0, false);
    if (experiment == nullptr) {
        state.SkipWithError("cannot create the experiment");
        return;
    }
    experiment->SetAllOperationsAllowed(true);
    experiment->Settings().EnsureLoaded();
    experiment->Settings().Live().ThreePhaseMultiMatch = false;
    GelGroup* group = experiment->CreateGroup();
    std::vector<Gel*> gels;
    std::mt19937 random(7);
    for (int g = 0; g < kGels; ++g) {
        Gel* gel = group->AddGelForFile("/scans/bench" + std::to_string(g) + ".tif");
        StoreSpots(db, *experiment, *gel, random);
        gels.push_back(gel);
    }

    // Every pair: spot i with spot i, but a few left out at random.
    std::uniform_int_distribution<int> percent(0, 99);
    long vectorRows = 0;
    MatchMatrix& matrix = experiment->GetMatchMatrix();
    for (int a = 0; a < kGels; ++a) {
        for (int b = a + 1; b < kGels; ++b) {
            PairMatch* match = matrix.GetOrCreateMatch(0, gels[static_cast<std::size_t>(a)],
                                                       gels[static_cast<std::size_t>(b)]);
            SpotList& spots0 = gels[static_cast<std::size_t>(a)]->Spots();
            SpotList& spots1 = gels[static_cast<std::size_t>(b)]->Spots();
            for (int i = 0; i < kSpots; ++i) {
                if (percent(random) >= kLinkedPercent)
                    continue;
                match->AddVector(-1, spots1.ItemAt(i), spots0.ItemAt(i), MatchVector::kPrimary);
                ++vectorRows;
            }
            // Set-up: a refusal is reported and shows in the figures.
            static_cast<void>(match->Save(db.BeginOperation("PAIRMATCH_GELS", experiment->DatabaseId())));
            // Setup: a refusal was reported and shows in the rows measured.
            (void)db.Commit();
            match->Unload();
        }
    }

    double milliseconds = 0;
    long statements = 0;
    long peakGrowth = 0;
    int superSpots = 0;
    for (auto _ : state) {
        for (Gel* gel : gels)
            gel->Spots().EnsureLoaded();
        MultiMatch& multiMatch = experiment->GetMultiMatch();
        multiMatch.EnsureLoaded();
        const long peakBefore = PeakKib();
        const long statementsBefore = database.Statements();
        const auto start = std::chrono::steady_clock::now();
        const int operation = db.BeginOperation("MULTIMATCH_SPOTS", experiment->DatabaseId());
        // Setup: a refusal was reported and shows in the rows measured.
        (void)multiMatch.Recalculate(operation);
        const auto end = std::chrono::steady_clock::now();
        milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
        statements = database.Statements() - statementsBefore;
        peakGrowth = PeakKib() - peakBefore;
        superSpots = multiMatch.GetSuperSpotCount();
        benchmark::DoNotOptimize(superSpots);
    }
    state.counters["gels"] = kGels;
    state.counters["spots_per_gel"] = kSpots;
    state.counters["pairs"] = kGels * (kGels - 1) / 2;
    state.counters["vector_rows_read"] = static_cast<double>(vectorRows);
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["ms"] = milliseconds;
    state.counters["peak_growth_kib"] = static_cast<double>(peakGrowth);
    state.counters["superspots"] = superSpots;
}
BENCHMARK(BM_RecalculateFullMatrix)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
