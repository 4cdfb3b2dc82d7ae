// Speed of pair matching on generated pairs (gel B = gel A shifted by
// (35, -20) with a smooth warp of 15 px, 5 % of the spots dropped and added,
// 10 % intensity noise), 2,000 spots on 2000 x 2000 px and 5,000 spots at
// the same density: the whole match without the warp as the driver runs it
// on two gels, then its stages one by one (vector field and filter, both
// meshes from spread and from clustered vectors, secondary vectors) and the
// warp of a 7 MP image. The last argument is the thread count (0: every
// core). Time is wall time, CPU the whole process's; each label gives the
// sizes and what came out.

#include "analysis/MeshComputation.h"
#include "analysis/PairMatchDriver.h"
#include "analysis/SecondaryVectors.h"
#include "analysis/VectorField.h"
#include "analysis/WorkerPool.h"

#include "core/gel/Gel.h"
#include "core/match/PairMatch.h"

#include "tests/analysis/MatchPairs.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kDx = -35, kDy = 20;

// A generated pair of `spots` spots of A at the density of 2,000 on a
// 2000 x 2000 gel, its primary vectors after the filter and both meshes.
struct Scenario {
    matchpairs::Pair pair;
    Image16 image;
    MatchVectorArray primary;
    TransformMesh forward, inverse;
};

Scenario& ScenarioOf(int spots)
{
    static std::map<int, std::unique_ptr<Scenario>> cache;
    auto& slot = cache[spots];
    if (!slot) {
        slot = std::make_unique<Scenario>();
        matchpairs::PairSpec spec;
        spec.spots = spots;
        spec.width = spec.height = static_cast<int>(2000.0 * std::sqrt(spots / 2000.0));
        spec.mapping = matchpairs::ShiftAndWave(35, -20, 15, 800);
        slot->pair = matchpairs::MakePair(spec);
        slot->image = matchpairs::SizedImage(spec.width, spec.height);
        const DetectionParameters p;
        ComputePrimaryVectors(p, slot->image, slot->image, MatchSpots{slot->pair.spotsB},
                              MatchSpots{slot->pair.spotsA}, kDx, kDy, slot->primary);
        FilterPrimaryVectors(p, slot->primary, kDx, kDy);
        // Only the time is measured here; the tests check the answer.
        static_cast<void>(ComputeTransformMesh(p, slot->image, kDx, kDy, slot->primary, slot->forward, false));
        // Only the time is measured here; the tests check the answer.
        static_cast<void>(
            ComputeTransformMesh(p, slot->image, -kDx, -kDy, InverseVectors(slot->primary), slot->inverse, true));
    }
    return *slot;
}

std::string PairLabel(const Scenario& s)
{
    return std::to_string(s.pair.spotsA.size()) + " x " + std::to_string(s.pair.spotsB.size()) + " spots on " +
           std::to_string(s.pair.width) + " x " + std::to_string(s.pair.height) + " px";
}

// Sets the thread count for one benchmark and puts the default back.
class Threads {
public:
    explicit Threads(const benchmark::State& state, int arg) { SetAnalysisThreadCount(static_cast<int>(state.range(arg))); }
    ~Threads() { SetAnalysisThreadCount(0); }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;
    static std::string Label() { return std::to_string(AnalysisThreadCount()) + " threads"; }
};

// Wall time and the whole process's CPU time, in milliseconds.
void Timed(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

// Each first argument on every core (second argument 0) and on one thread (1).
void EachOnAllThreadsAndOne(benchmark::internal::Benchmark* b, std::initializer_list<int64_t> firsts)
{
    for (int64_t first : firsts)
        for (int64_t threads : {0, 1})
            b->Args({first, threads});
    Timed(b);
}

void BothPairsOnAllThreadsAndOne(benchmark::internal::Benchmark* b)
{
    EachOnAllThreadsAndOne(b, {2000, 5000});
}

void BothLayoutsOnAllThreadsAndOne(benchmark::internal::Benchmark* b)
{
    EachOnAllThreadsAndOne(b, {0, 1});
}

// A gel held in memory only: no group, no database id, its image blank
// pixels of the pair's size that stay when released.
std::unique_ptr<Gel> MemoryGel(const std::vector<Spot>& spots, int width, int height)
{
    auto gel = std::make_unique<Gel>(nullptr, 0);
    static_cast<void>(gel->RawImage().Create(height, width, width));  // the bench's sizes are valid
    gel->RawImage().Fill(900);
    gel->RawImage().keep = true;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        Spot spot(spots[i]);
        spot.id = static_cast<int32_t>(i + 1);
        gel->Spots().AppendSpot(std::move(spot), true);
    }
    return gel;
}

// ComputePairMatch on two gels of the pair (gel 0 holds A, gel 1 holds B):
// offset, vector field and filter, both meshes, secondary vectors; no warp
// and nothing stored.
void BM_DriverMatch(benchmark::State& state)
{
    Scenario& s = ScenarioOf(static_cast<int>(state.range(0)));
    const Threads threads(state, 1);
    const std::unique_ptr<Gel> gel0 = MemoryGel(s.pair.spotsA, s.pair.width, s.pair.height);
    const std::unique_ptr<Gel> gel1 = MemoryGel(s.pair.spotsB, s.pair.width, s.pair.height);
    PairMatch match(nullptr, gel0.get(), gel1.get(), false);
    for (auto _ : state)
        // Only the time is measured here; the tests check the answer.
        static_cast<void>(ComputePairMatch(0, match, true, false));
    state.SetLabel(PairLabel(s) + ", " + std::to_string(match.PrimaryCount()) + " primary + " +
                   std::to_string(match.SecondaryCount()) + " secondary vectors, " + Threads::Label());
}
BENCHMARK(BM_DriverMatch)->Apply(BothPairsOnAllThreadsAndOne);

void BM_VectorFieldAndFilter(benchmark::State& state)
{
    Scenario& s = ScenarioOf(static_cast<int>(state.range(0)));
    const Threads threads(state, 1);
    int found = 0, kept = 0;
    for (auto _ : state) {
        MatchVectorArray vectors;
        ComputePrimaryVectors(DetectionParameters{}, s.image, s.image, MatchSpots{s.pair.spotsB},
                              MatchSpots{s.pair.spotsA}, kDx, kDy, vectors);
        found = vectors.Count();
        FilterPrimaryVectors(DetectionParameters{}, vectors, kDx, kDy);
        kept = vectors.Count();
    }
    state.SetLabel(PairLabel(s) + ", " + std::to_string(found) + " vectors, " + std::to_string(kept) + " kept, " +
                   Threads::Label());
}
BENCHMARK(BM_VectorFieldAndFilter)->Apply(BothPairsOnAllThreadsAndOne);

// The filter alone, on the vector field of the pair.
void BM_Filter(benchmark::State& state)
{
    Scenario& s = ScenarioOf(static_cast<int>(state.range(0)));
    MatchVectorArray raw;
    ComputePrimaryVectors(DetectionParameters{}, s.image, s.image, MatchSpots{s.pair.spotsB},
                          MatchSpots{s.pair.spotsA}, kDx, kDy, raw);
    int kept = 0;
    for (auto _ : state) {
        MatchVectorArray vectors = raw;
        FilterPrimaryVectors(DetectionParameters{}, vectors, kDx, kDy);
        kept = vectors.Count();
    }
    state.SetLabel(std::to_string(raw.Count()) + " vectors in, " + std::to_string(kept) + " kept");
}
BENCHMARK(BM_Filter)->Arg(2000)->Arg(5000)->Apply(Timed);

// Both meshes over a 1984 x 1984 image (32 x 32 nodes at the default cell
// of 64 px) from 2,000 vectors: spread (first arg 0) or all in a 150 px
// corner (1).
void BM_Meshes(benchmark::State& state)
{
    const bool clustered = state.range(0) != 0;
    const Threads threads(state, 1);
    const int size = 1984;
    matchpairs::Random random(8);
    std::vector<Spot> source, target;
    for (int i = 0; i < 2000; ++i) {
        const double extent = clustered ? 150.0 : size;
        const double x = random.Uniform(0, extent), y = random.Uniform(0, extent);
        source.push_back(matchpairs::SpotAt(x, y));
        target.push_back(matchpairs::SpotAt(x + 35 + random.Uniform(-2, 2), y - 20 + random.Uniform(-2, 2)));
    }
    MatchVectorArray vectors;
    for (std::size_t i = 0; i < source.size(); ++i)
        vectors.Append({&target[i], &source[i], 0, MatchVector::kPrimary});
    const Image16 image = matchpairs::SizedImage(size, size);
    TransformMesh forward, inverse;
    for (auto _ : state) {
        // Only the time is measured here; the tests check the answer.
        static_cast<void>(ComputeTransformMesh(DetectionParameters{}, image, kDx, kDy, vectors, forward, false));
        // Only the time is measured here; the tests check the answer.
        static_cast<void>(
            ComputeTransformMesh(DetectionParameters{}, image, -kDx, -kDy, InverseVectors(vectors), inverse, true));
    }
    state.SetLabel(std::string(clustered ? "clustered" : "uniform") + ", 2000 vectors, " + std::to_string(size) +
                   " px, " + std::to_string(forward.rows) + " x " + std::to_string(forward.columns) +
                   " nodes, both meshes, " + Threads::Label());
}
BENCHMARK(BM_Meshes)->Apply(BothLayoutsOnAllThreadsAndOne);

void BM_SecondaryVectors(benchmark::State& state)
{
    Scenario& s = ScenarioOf(static_cast<int>(state.range(0)));
    int added = 0;
    for (auto _ : state) {
        MatchVectorArray vectors = s.primary;
        IdentifySecondaryVectors(DetectionParameters{}, s.image, s.image, MatchSpots{s.pair.spotsB},
                                 MatchSpots{s.pair.spotsA}, s.forward, s.inverse, vectors);
        added = vectors.Count() - s.primary.Count();
    }
    state.SetLabel(PairLabel(s) + ", " + std::to_string(added) + " secondary vectors");
}
BENCHMARK(BM_SecondaryVectors)->Arg(2000)->Arg(5000)->Apply(Timed);

// A 7 MP image through a mesh of the 2,000-spot pair's vectors.
void BM_WarpImage(benchmark::State& state)
{
    const Threads threads(state, 0);
    const int width = 2800, height = 2500;
    Image16 source = matchpairs::SizedImage(width, height);
    source.Fill(1000);
    Scenario& s = ScenarioOf(2000);
    const Image16 sizeImage = matchpairs::SizedImage(width, height);
    TransformMesh mesh;
    // Only the time is measured here; the tests check the answer.
    static_cast<void>(ComputeTransformMesh(DetectionParameters{}, sizeImage, kDx, kDy, s.primary, mesh, false));
    Image16 out;
    for (auto _ : state)
        // Only the time is measured here; the tests check the answer.
        static_cast<void>(WarpImageThroughMesh(source, sizeImage, mesh, out));
    state.SetLabel(std::to_string(width) + " x " + std::to_string(height) + " px through " +
                   std::to_string(mesh.rows) + " x " + std::to_string(mesh.columns) + " nodes, " +
                   Threads::Label());
}
BENCHMARK(BM_WarpImage)->Arg(0)->Arg(1)->Apply(Timed);

}  // namespace
