// Speed of pair matching on generated pairs (gel B = gel A shifted by
// (35, -20) with a smooth warp of 15 px, 5 % of the spots dropped and added,
// 10 % intensity noise): the primary vector field and its filter, both
// transformation meshes (vectors spread over the gel, and all of them in one
// corner), secondary vectors, the whole match without the warp, and the warp
// of a 7 MP image. Each benchmark's label gives its sizes.

#include "analysis/MeshComputation.h"
#include "analysis/SecondaryVectors.h"
#include "analysis/VectorField.h"
#include "analysis/WorkerPool.h"

#include "tests/analysis/MatchPairs.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

// The shift from gel B back to gel A, so the signs are opposite to the (35, -20) used to generate
// B. The inverse meshes take the negated values.
constexpr int kDx = -35, kDy = 20;

// A pair of `spots` spots at the density of a 2000 x 2000 gel of 2,000.
struct Scenario {
    // Must stay in place as long as the scenario is used, since match vectors hold the addresses
    // of spots.
    matchpairs::Pair pair;
    Image16 image;
    MatchVectorArray primary;  // after the filter
    TransformMesh forward, inverse;
};

// Builds the pair, its filtered vectors and both meshes on the first request for a number of spots
// and returns the same object afterwards. The benchmarks share it, so they must work on copies of
// what they change.
Scenario& ScenarioOf(int spots)
{
    static std::map<int, std::unique_ptr<Scenario>> cache;
    // A number not seen before gets a null entry here, which is what triggers the build.
    auto& slot = cache[spots];
    if (!slot) {
        slot = std::make_unique<Scenario>();
        matchpairs::PairSpec spec;
        spec.spots = spots;
        // The side grows with the square root of the number, which keeps the density constant:
        // 2000 spots give 2000 px, 5000 give 2000 x sqrt(2.5), cut to 3162 px.
        spec.width = spec.height = static_cast<int>(2000.0 * std::sqrt(spots / 2000.0));
        spec.mapping = matchpairs::ShiftAndWave(35, -20, 15, 800);
        slot->pair = matchpairs::MakePair(spec);
        // One image serves for both gels, as the two have the same size.
        slot->image = matchpairs::SizedImage(spec.width, spec.height);
        const DetectionParameters p;
        // Gel B's spots go first and A's second, matching the direction of kDx and kDy; swapping
        // the lists would need the opposite shift.
        ComputePrimaryVectors(p, slot->image, slot->image, MatchSpots{slot->pair.spotsB},
                              MatchSpots{slot->pair.spotsA}, kDx, kDy, slot->primary);
        // Works in place and must come before the meshes, which are to follow the kept vectors and
        // not the raw field.
        FilterPrimaryVectors(p, slot->primary, kDx, kDy);
        ComputeTransformMesh(p, slot->image, kDx, kDy, slot->primary, slot->forward, false);
        // The inverse direction needs all three changes together: negated shift, swapped vectors
        // and the flag set to true.
        ComputeTransformMesh(p, slot->image, -kDx, -kDy, InverseVectors(slot->primary), slot->inverse, true);
    }
    return *slot;
}

std::string PairLabel(const Scenario& s)
{
    return std::to_string(s.pair.spotsA.size()) + " x " + std::to_string(s.pair.spotsB.size()) + " spots on " +
           std::to_string(s.pair.width) + " x " + std::to_string(s.pair.height) + " px";
}

void BM_PrimaryVectors(benchmark::State& state)
{
    // Fetched before the loop, so building the scenario is not timed, even on the first use of a
    // size.
    Scenario& s = ScenarioOf(static_cast<int>(state.range(0)));
    int found = 0;
    for (auto _ : state) {
        MatchVectorArray vectors;
        ComputePrimaryVectors(DetectionParameters{}, s.image, s.image, MatchSpots{s.pair.spotsB},
                              MatchSpots{s.pair.spotsA}, kDx, kDy, vectors);
        found = vectors.Count();
    }
    state.SetLabel(PairLabel(s) + ", " + std::to_string(found) + " vectors");
}
BENCHMARK(BM_PrimaryVectors)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FilterPrimaryVectors(benchmark::State& state)
{
    Scenario& s = ScenarioOf(static_cast<int>(state.range(0)));
    MatchVectorArray raw;
    // The unfiltered field is computed here once, because the scenario keeps only the filtered
    // one.
    ComputePrimaryVectors(DetectionParameters{}, s.image, s.image, MatchSpots{s.pair.spotsB},
                          MatchSpots{s.pair.spotsA}, kDx, kDy, raw);
    int kept = 0;
    for (auto _ : state) {
        // The filter shortens the array it is given, so each pass starts from a fresh copy;
        // otherwise the second pass would filter what the first had kept. The copy is part of the
        // time.
        MatchVectorArray vectors = raw;
        FilterPrimaryVectors(DetectionParameters{}, vectors, kDx, kDy);
        kept = vectors.Count();
    }
    state.SetLabel(std::to_string(raw.Count()) + " vectors in, " + std::to_string(kept) + " kept");
}
BENCHMARK(BM_FilterPrimaryVectors)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Both meshes over a 1984 x 1984 image (32 x 32 nodes at the default cell
// of 64 px) from 2,000 vectors: spread (arg 0) or all in a 150 px corner
// (arg 1).
void BM_Meshes(benchmark::State& state)
{
    const bool clustered = state.range(0) != 0;
    // 31 cells of 64 px, which with the closing edge gives the 32 nodes per side.
    const int size = 1984;
    matchpairs::Random random(8);
    std::vector<Spot> source, target;
    for (int i = 0; i < 2000; ++i) {
        // In the clustered case the vectors cover little more than two cells each way, so most of
        // the mesh has no vector near it.
        const double extent = clustered ? 150.0 : size;
        const double x = random.Uniform(0, extent), y = random.Uniform(0, extent);
        source.push_back(matchpairs::SpotAt(x, y));
        // The target is the source moved by the pair's shift, with up to 2 px of scatter per axis,
        // so the vectors agree closely but not exactly.
        target.push_back(matchpairs::SpotAt(x + 35 + random.Uniform(-2, 2), y - 20 + random.Uniform(-2, 2)));
    }
    MatchVectorArray vectors;
    // A separate loop, because the addresses are only good once both lists are complete: a
    // push_back may move the spots.
    for (std::size_t i = 0; i < source.size(); ++i)
        vectors.Append({&target[i], &source[i], 0, MatchVector::kPrimary});
    const Image16 image = matchpairs::SizedImage(size, size);
    TransformMesh forward, inverse;
    for (auto _ : state) {
        ComputeTransformMesh(DetectionParameters{}, image, kDx, kDy, vectors, forward, false);
        // InverseVectors runs inside the loop, so its cost counts towards the mesh time.
        ComputeTransformMesh(DetectionParameters{}, image, -kDx, -kDy, InverseVectors(vectors), inverse, true);
    }
    state.SetLabel(std::string(clustered ? "clustered" : "uniform") + ", 2000 vectors, " + std::to_string(size) +
                   " px, " + std::to_string(forward.rows) + " x " + std::to_string(forward.columns) + " nodes, both meshes");
}
BENCHMARK(BM_Meshes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SecondaryVectors(benchmark::State& state)
{
    Scenario& s = ScenarioOf(static_cast<int>(state.range(0)));
    int added = 0;
    for (auto _ : state) {
        // Secondary vectors are appended to the array passed in. Starting from a copy keeps the
        // shared scenario unchanged and gives each pass the same input.
        MatchVectorArray vectors = s.primary;
        IdentifySecondaryVectors(DetectionParameters{}, s.image, s.image, MatchSpots{s.pair.spotsB},
                                 MatchSpots{s.pair.spotsA}, s.forward, s.inverse, vectors);
        // The copy began with the primary vectors, so the difference in count is what this step
        // added.
        added = vectors.Count() - s.primary.Count();
    }
    state.SetLabel(PairLabel(s) + ", " + std::to_string(added) + " secondary vectors");
}
BENCHMARK(BM_SecondaryVectors)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Everything a pair match computes but the warp: vector field, filter, both
// meshes, secondary vectors; on every core (second arg 0) or one (1).
void BM_WholeMatch(benchmark::State& state)
{
    Scenario& s = ScenarioOf(static_cast<int>(state.range(0)));
    // The thread count is a global setting, so it is put back to 0 after the loop for the
    // benchmarks that follow.
    SetAnalysisThreadCount(static_cast<int>(state.range(1)));
    const DetectionParameters p;
    int total = 0;
    for (auto _ : state) {
        // Only the spots and the image come from the scenario; its stored vectors and meshes are
        // not used, so each pass computes the full chain in the same order as ScenarioOf.
        MatchVectorArray vectors;
        const MatchSpots b{s.pair.spotsB}, a{s.pair.spotsA};
        ComputePrimaryVectors(p, s.image, s.image, b, a, kDx, kDy, vectors);
        FilterPrimaryVectors(p, vectors, kDx, kDy);
        TransformMesh forward, inverse;
        ComputeTransformMesh(p, s.image, kDx, kDy, vectors, forward, false);
        ComputeTransformMesh(p, s.image, -kDx, -kDy, InverseVectors(vectors), inverse, true);
        IdentifySecondaryVectors(p, s.image, s.image, b, a, forward, inverse, vectors);
        // Primary and secondary vectors together, since the last step adds to the filtered array.
        total = vectors.Count();
    }
    // Read before the reset below, so that the label shows the number of threads the loop ran
    // with.
    const int threads = AnalysisThreadCount();
    SetAnalysisThreadCount(0);
    state.SetLabel(PairLabel(s) + ", " + std::to_string(total) + " vectors, " + std::to_string(threads) + " threads");
}
// One thread is measured at 2000 spots only, where it can be compared with the run on all cores.
BENCHMARK(BM_WholeMatch)->Args({2000, 0})->Args({2000, 1})->Args({5000, 0})->Unit(benchmark::kMillisecond);

void BM_WarpImage(benchmark::State& state)
{
    // 2800 x 2500 is exactly 7,000,000 pixels.
    const int width = 2800, height = 2500;  // 7 MP
    Image16 source = matchpairs::SizedImage(width, height);
    // A uniform image is enough here, as the result is timed and not inspected.
    source.Fill(1000);
    Scenario& s = ScenarioOf(2000);
    const Image16 sizeImage = matchpairs::SizedImage(width, height);
    TransformMesh mesh;
    // The mesh is computed once, outside the timing, and sized for this image. Its vectors come
    // from the 2000 x 2000 px pair, so they cover just part of the larger area.
    ComputeTransformMesh(DetectionParameters{}, sizeImage, kDx, kDy, s.primary, mesh, false);
    Image16 out;
    for (auto _ : state)
        WarpImageThroughMesh(source, sizeImage, mesh, out);
    state.SetLabel(std::to_string(width) + " x " + std::to_string(height) + " px through " +
                   std::to_string(mesh.rows) + " x " + std::to_string(mesh.columns) + " nodes");
}
BENCHMARK(BM_WarpImage)->Unit(benchmark::kMillisecond);

}  // namespace
