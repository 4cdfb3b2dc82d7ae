// Pick lists for spot cutters: the Cortinel file of 5,000 spots (sorted,
// converted, written in the C locale; marks left out), the conversion of
// 5,000 spot positions through a picker image's superspots, and the picked
// mark stored as one PICK_SPOTS operation per spot on the SQLite file
// database. Each reports its time per spot (per_spot, or ms_per_spot for
// the stored marks, measured on the wall clock as the commits wait for the
// disk).
#include "bench/BenchSupport.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/DetailedSpot.h"
#include "core/spot/SpotList.h"
#include "core/spot/SpotRowStore.h"
#include "export/PickList.h"
#include "export/PickListWriters.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSpots = 5000;
constexpr int kStoredPicks = 500;

// The picker view's pairs, in memory only.
class Pairs : public MultiMatch {
public:
    explicit Pairs(Experiment* experiment) : MultiMatch(experiment) {}
    void RecomputeMatches(int, bool) override {}

protected:
    bool DoLoad() override { return true; }
};

// One gel of an in-memory experiment with `spots` spots on a jittered grid,
// each with a stored superspot id.
struct MemoryGel {
    bench::QuietCore core;
    std::unique_ptr<Experiment> experiment;
    std::unique_ptr<GelGroup> group;
    std::unique_ptr<Gel> gel;

    explicit MemoryGel(int spots)
    {
        experiment = std::make_unique<Experiment>(&core);
        group = std::make_unique<GelGroup>(experiment.get(), 0, 0, 0);
        gel = std::make_unique<Gel>(group.get(), 0);
        gel->Spots().Clear();
        std::mt19937 random(5);
        std::uniform_real_distribution<float> jitter(-2.0f, 2.0f);
        for (int id = 1; id <= spots; ++id) {
            Spot spot;
            spot.id = id;
            spot.x = static_cast<float>((id - 1) % 100) * 12.0f + 20.0f + jitter(random);
            spot.y = static_cast<float>((id - 1) / 100) * 12.0f + 20.0f + jitter(random);
            spot.r = 3.0f;
            spot.intensity = 50.0f + static_cast<float>(random() % 10000);
            spot.SetSuperSpotIdLink(id);
            spot.UpdateActive();
            spot.selected = true;
            gel->Spots().AppendSpot(std::move(spot), true);
        }
    }
};

void ReportPerSpot(benchmark::State& state, int spots, double seconds)
{
    state.counters["spots"] = spots;
    state.counters["ms_per_spot"] = seconds * 1000.0 / spots;
}

void BM_CortinelListOf5000Spots(benchmark::State& state)
{
    MemoryGel memory(kSpots);
    std::size_t bytes = 0;
    for (auto _ : state) {
        PickListJob job;
        job.commandGel = memory.gel.get();
        job.mark = [](Spot&) { return true; };
        job.spots = *CollectPickSpots(*memory.gel, [] { return true; });
        std::ostringstream out;
        WriteCortinelPickList(out, job);
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["spots"] = kSpots;
    // Shown as a time per spot (the inverse of a rate of spots).
    state.counters["per_spot"] =
        benchmark::Counter(kSpots, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PickerConversionOf5000Spots(benchmark::State& state)
{
    MemoryGel scanner(kSpots);
    MemoryGel picker(kSpots);
    Pairs pairs(scanner.experiment.get());
    for (int i = 0; i < kSpots; ++i) {
        auto superSpot = std::make_unique<SuperSpot>();
        superSpot->AddSpot(scanner.gel.get(), &scanner.gel->Spots()[i]);
        superSpot->AddSpot(picker.gel.get(), &picker.gel->Spots()[i]);
        pairs.AddSuperSpot(std::move(superSpot));
    }
    PickListJob job;
    job.commandGel = scanner.gel.get();
    job.picker = PickerState{scanner.gel.get(), picker.gel.get(), &pairs, 0.5};
    job.cutter.border = 12;
    job.mark = [](Spot&) { return true; };
    double sum = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < kSpots; ++i) {
            float x = 0, y = 0;
            GetCutterPosition(job, scanner.gel->Spots()[i], x, y);
            sum += x + y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["spots"] = kSpots;
    // Shown as a time per spot (the inverse of a rate of spots).
    state.counters["per_spot"] =
        benchmark::Counter(kSpots, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    pairs.ClearSuperSpots();
}

void BM_PickSpotsStoredOnSqlite(benchmark::State& state)
{
    bench::BenchDatabase database(false);
    if (!database.Error().empty()) {
        state.SkipWithError(database.Error().c_str());
        return;
    }
    DatabaseManager& db = database.Db();
    Experiment* experiment = database.GetCore().CreateExperiment("pick bench", 0, 0, false);
    if (experiment == nullptr) {
        state.SkipWithError("cannot create the experiment");
        return;
    }
    experiment->SetAllOperationsAllowed(true);
    Gel* gel = experiment->CreateGroup()->AddGelForFile("/scans/pick.tif");
    std::vector<std::unique_ptr<DetailedSpot>> owned;
    std::vector<DetailedSpot*> spots;
    for (int id = 1; id <= kStoredPicks; ++id) {
        owned.push_back(std::make_unique<DetailedSpot>(nullptr, 10.0f + id % 50 * 12.0f, 10.0f + id / 50 * 12.0f,
                                                       3.0f, 0, 1.0f));
        owned.back()->id = id;
        spots.push_back(owned.back().get());
    }
    // Setup: a refusal was reported and shows in the rows measured.
    (void)SpotRowStore(db).StoreSpots(db.BeginOperation("DETECT_SPOTS", experiment->DatabaseId()), *gel, spots, false);
    // Setup: a refusal was reported and shows in the rows measured.
    (void)db.Commit();
    gel->Spots().Unload();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kStoredPicks; ++i) {
            if (!MarkSpotPicked(gel->Spots()[i])) {
                state.SkipWithError("a picked mark was not stored");
                return;
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    ReportPerSpot(state, kStoredPicks, seconds);
}

}  // namespace

BENCHMARK(BM_CortinelListOf5000Spots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerConversionOf5000Spots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickSpotsStoredOnSqlite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
