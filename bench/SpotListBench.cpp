// Spot lists: appending 5,000 spots one at a time while 5,000 superspots and
// 10 pair matches of 2,000 vectors each point into the list (reallocations
// counted, every reference checked afterwards); and storing and loading
// 5,000 spots with 32-point outlines on the SQLite file database and on
// MariaDB (TESSARUNE_TEST_MARIADB, as tools/test exports it; skipped when
// unset). Reports milliseconds.
#include "bench/BenchSupport.h"
#include "core/spot/DetailedSpot.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/match/MatchVector.h"
#include "core/spot/SpotArrayListener.h"
#include "core/spot/SpotList.h"
#include "core/spot/SpotRowStore.h"
#include "core/multimatch/SuperSpot.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSpots = 5000;
constexpr int kMatches = 10;
// Must not exceed kSpots: one vector per match is added along with each of the first 2000 spots,
// and the check expects vector k to point to spot k.
constexpr int kVectorsPerMatch = 2000;
// Distinct points; MakeSpots adds one more to close the outline.
constexpr int kOutlinePoints = 32;

using bench::QuietCore;

// The pair matches' vectors into one gel, following its array as a match
// matrix does.
class Matches : public SpotArrayListener {
public:
    Matches() : vectors(kMatches) {}
    // Passes the spot1 address of all vectors through RebaseSpotAddress, up to 10 x 2000 = 20,000
    // addresses per move. The old base comes as a number and serves only for address arithmetic.
    // spot2 is left alone; it is null in this benchmark.
    void OnSpotArrayMoved(Gel&, uintptr_t oldBase, std::size_t count, Spot* newBase) override
    {
        ++moves;
        for (MatchVectorArray& match : vectors)
            for (MatchVector& v : match)
                v.spot1 = RebaseSpotAddress(v.spot1, oldBase, count, newBase);
    }
    std::vector<MatchVectorArray> vectors;
    int moves = 0;
};

// One iteration covers the whole life of an experiment: creating it, appending with references,
// checking them and clearing it, all within the measured time.
void BM_AppendWithReferences(benchmark::State& state)
{
    int moves = 0;
    bool rebased = true;
    for (auto _ : state) {
        // A new core per iteration gives an empty spot list, so the list grows through its
        // reallocations again each time.
        QuietCore core;
        Experiment* experiment = core.NewExperiment();
        Gel* gel = experiment->AddGroup(1, 0, 0, -1)->AddNewGel(0);
        Matches matches;
        // Registered before the first append, so that no move of the array is missed.
        experiment->AddSpotArrayListener(&matches);
        std::vector<std::unique_ptr<SuperSpot>> superSpots;
        // Reserved up front so that growth of this helper vector does not add to the time
        // measured.
        superSpots.reserve(kSpots);
        for (int i = 0; i < kSpots; ++i) {
            Spot spot;
            spot.id = i + 1;
            spot.x = static_cast<float>(i % 100);
            spot.y = static_cast<float>(i / 100);
            spot.r = 3;
            // The address holds only until the array next moves. The superspot and the vectors
            // take it before the next append; from then on they depend on being rebased.
            Spot* added = gel->Spots().AppendSpot(std::move(spot));
            auto superSpot = std::make_unique<SuperSpot>();
            superSpot->AddSpot(gel, added);
            added->SetSuperSpot(superSpot.get());
            superSpots.push_back(std::move(superSpot));
            // The ten matches all point to the same spot, so after 2000 appends there are 20,000
            // vectors to rebase on a later move.
            if (i < kVectorsPerMatch)
                for (MatchVectorArray& match : matches.vectors)
                    match.Resize(match.Count() + 1, {added, nullptr, 0, MatchVector::kPrimary});
        }
        SpotList& list = gel->Spots();
        // Superspot i was made with spot i, so it must now hold the address of element i, wherever
        // the array ended up.
        for (int i = 0; i < kSpots; ++i)
            rebased = rebased && superSpots[static_cast<std::size_t>(i)]->GetSpotOnGel(gel) == &list[i];
        for (const MatchVectorArray& match : matches.vectors)
            for (int k = 0; k < match.Count(); ++k)
                rebased = rebased && match[k].spot1 == &list[k];
        // Overwritten per iteration, not summed: the counter shows the reallocations of one run of
        // 5000 appends.
        moves = matches.moves;
        // The listener is a local object, so it has to be unregistered before it goes out of scope
        // at the end of the iteration.
        experiment->RemoveSpotArrayListener(&matches);
        core.Experiments().Clear();
    }
    // The flag is not reset between iterations, so a single stale reference in any of them fails
    // the benchmark.
    if (!rebased)
        state.SkipWithError("a reference was not rebased");
    state.counters["reallocations"] = moves;
    state.SetLabel(std::to_string(kSpots) + " spots appended one at a time, " + std::to_string(kSpots) +
                   " superspots, " + std::to_string(kMatches) + " matches x " + std::to_string(kVectorsPerMatch) +
                   " vectors");
}
BENCHMARK(BM_AppendWithReferences)->Unit(benchmark::kMillisecond)->Iterations(5);

// Lays the spots on a grid 20 pixels apart, 100 to a row, so circles of radius 5 do not touch.
// Spot 4999 lies at x = 10 + 99 x 20 = 1990, y = 10 + 49 x 20 = 990.
std::vector<std::unique_ptr<DetailedSpot>> MakeSpots()
{
    std::vector<std::unique_ptr<DetailedSpot>> spots;
    for (int i = 0; i < kSpots; ++i) {
        const float x = static_cast<float>(10 + (i % 100) * 20);
        const float y = static_cast<float>(10 + (i / 100) * 20);
        auto spot = std::make_unique<DetailedSpot>(nullptr, x, y, 5.0f, 0, 1.0f);
        spot->id = i + 1;
        spot->intensity = 1000.0f + static_cast<float>(i);
        // Runs one step past the last point; the modulo brings k = 32 back to angle 0, so the 33rd
        // point repeats the first exactly and closes the outline.
        for (int k = 0; k <= kOutlinePoints; ++k) {
            const double a = 6.283185307179586 * (k % kOutlinePoints) / kOutlinePoints;
            spot->outline.points.push_back({TruncateToCoordinate(x + 5 * std::cos(a)),
                                            TruncateToCoordinate(y + 5 * std::sin(a))});
        }
        spots.push_back(std::move(spot));
    }
    return spots;
}

// Uses the steady clock, so a change of the system time during a run does not distort the result.
double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Times three phases separately with its own clock: storing, loading the positions through the
// gel's list, and loading the full records. The benchmark's own time also includes adding the gel.
void StoreAndLoad(benchmark::State& state, bool mariaDb)
{
    bench::BenchDatabase database(mariaDb);
    // An unusable database ends the benchmark as skipped, with the database's message as the
    // reason.
    if (!database.Error().empty()) {
        state.SkipWithError(database.Error().c_str());
        return;
    }
    Experiment* experiment = database.GetCore().CreateExperiment("spots", 0, 0, false);
    // A null experiment gives a null group, so the one check below covers both failures.
    GelGroup* group = experiment != nullptr ? experiment->CreateGroup() : nullptr;
    if (group == nullptr) {
        state.SkipWithError("cannot create the experiment");
        return;
    }
    const auto spots = MakeSpots();
    // Plain pointers for StoreSpots; `spots` keeps the ownership and must outlive the loop.
    std::vector<DetailedSpot*> pointers;
    for (const auto& spot : spots)
        pointers.push_back(spot.get());
    double storeMs = 0;
    double positionsMs = 0;
    double recordsMs = 0;
    int gels = 0;
    bool complete = true;
    for (auto _ : state) {
        // A new gel with its own path per iteration, so no pass stores over the spots of an
        // earlier one.
        Gel* gel = group->AddGelForFile("/bench/gel" + std::to_string(gels++) + ".tif");
        if (gel == nullptr) {
            state.SkipWithError("cannot add a gel");
            return;
        }
        SpotRowStore rows(database.Db());
        auto start = std::chrono::steady_clock::now();
        // The operation is begun before the rows are stored, which need its number, and the commit
        // falls inside the store time as well.
        const int operation = database.Db().BeginOperation("DETECT_SPOTS", experiment->DatabaseId());
        // Setup: a refusal was reported and shows in the rows measured.
        (void)rows.StoreSpots(operation, *gel, pointers, false);
        (void)database.Db().Commit();  // as the rows above
        storeMs += MillisecondsSince(start);

        start = std::chrono::steady_clock::now();
        // Dropping the list first means the count below can only be right if the positions are
        // fetched again, which is what this phase times.
        gel->Spots().Unload();
        complete = complete && gel->Spots().GetCount() == kSpots;
        positionsMs += MillisecondsSince(start);

        start = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<DetailedSpot>> loaded;
        rows.LoadSpots(gel->GetExperimentId(), gel->DatabaseId(), loaded);
        // The size is tested first, so back() is not reached on an empty result. Only the last
        // spot's outline is compared, which relies on the records coming back in the order stored.
        complete = complete && loaded.size() == static_cast<std::size_t>(kSpots) &&
                   loaded.back()->outline.points == spots.back()->outline.points;
        recordsMs += MillisecondsSince(start);
    }
    if (!complete)
        state.SkipWithError("the spots did not come back");
    // The three sums run over all iterations, so they are divided here to report the mean of one.
    const double runs = static_cast<double>(state.iterations());
    state.counters["store ms"] = storeMs / runs;
    state.counters["load positions ms"] = positionsMs / runs;
    state.counters["load records ms"] = recordsMs / runs;
    // The record size counts the closing point too: 87 + 8 x 33 = 351 bytes.
    state.SetLabel(std::string(mariaDb ? "MariaDB" : "SQLite") + ", " + std::to_string(kSpots) + " spots with " +
                   std::to_string(kOutlinePoints) + "-point outlines (" +
                   std::to_string(87 + 8 * (kOutlinePoints + 1)) + "-byte records)");
}

void BM_StoreAndLoadSqlite(benchmark::State& state)
{
    StoreAndLoad(state, false);
}
void BM_StoreAndLoadMariaDb(benchmark::State& state)
{
    StoreAndLoad(state, true);
}
// Real time, because waiting for the disk or the server does not count as processor time.
BENCHMARK(BM_StoreAndLoadSqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StoreAndLoadMariaDb)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
