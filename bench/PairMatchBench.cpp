// Saving and loading pair matches: 39 matches (a chain over 40 gels) of
// 2,000 vectors and two 32 x 32 meshes each, saved whole (one transaction a
// match) and read back (vectors and both meshes). Reports ms per match and
// the statements sent per match. Runs on SQLite always and on MariaDB when
// TESSARUNE_TEST_MARIADB names a server (as tools/test sets it).

#include "bench/BenchSupport.h"
#include "core/database/DatabaseManager.h"
#include "core/match/MatchRows.h"
#include "core/match/TransformMesh.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int kMatches = 39;
constexpr int kVectors = 2000;
constexpr int kMeshSide = 32;

// The benchmark's experiment: 40 gels in a fresh database of one engine.
int NewExperiment(DatabaseManager& db)
{
    const int create = db.BeginOperation("CREATE_EXPERIMENT", 0);
    int experiment = 0;
    db.InsertReturningId("experiments", "valid_from,virtual", "?,0", {SqlParam::Int(create)}, experiment);
    for (int g = 1; g <= kMatches + 1; ++g)
        // Set-up: a refusal is reported and shows in the figures.
        static_cast<void>(db.ExecuteBound("INSERT INTO tqt_gels (valid_from,exper_id,id) VALUES (?,?,?)",
                        {SqlParam::Int(create), SqlParam::Int(experiment), SqlParam::Int(g)}));
    // Setup: a refusal was reported and shows in the rows measured.
    (void)db.Commit();
    return experiment;
}

std::vector<StoredVector> MakeVectors()
{
    std::vector<StoredVector> vectors;
    for (int i = 1; i <= kVectors; ++i)
        vectors.push_back({i, kVectors + 1 - i, static_cast<uint8_t>(i % 3)});
    return vectors;
}

TransformMesh MakeMesh(double shift)
{
    TransformMesh mesh;
    mesh.Allocate(kMeshSide, kMeshSide, kMeshSide);
    for (int r = 0; r < kMeshSide; ++r)
        for (int c = 0; c < kMeshSide; ++c)
            mesh.At(r, c) = {c * 64.0 + shift, r * 64.0 - shift, c * 64.0, r * 64.0};
    return mesh;
}

void Run(benchmark::State& state, bool mariaDb)
{
    bench::BenchDatabase scratch(mariaDb);
    if (!scratch.Error().empty()) {
        state.SkipWithError(scratch.Error().c_str());
        return;
    }
    DatabaseManager& db = scratch.Db();
    const int experiment = NewExperiment(db);
    bool ok = true;
    MatchRowStore rows(db);
    const std::vector<StoredVector> vectors = MakeVectors();
    const TransformMesh forward = MakeMesh(3.5);
    const TransformMesh inverse = MakeMesh(-3.5);
    const bool save = state.range(0) == 0;
    std::vector<int> ids;
    if (!save) {
        // Stored once; each iteration reads every match back.
        const int op = db.BeginOperation("PAIR_MATCH", experiment);
        for (int g = 1; g <= kMatches; ++g) {
            const int id = rows.InsertMatch(op, experiment, g, experiment, g + 1);
            ok = rows.SaveMatch(op, id, false, {vectors, &forward, &inverse, {667, 667, 666, 1}}) && ok;
            ids.push_back(id);
        }
    }
    long statements = 0;
    long loaded = 0;
    double seconds = 0;
    for (auto _ : state) {
        const long before = scratch.Statements();
        const auto start = std::chrono::steady_clock::now();
        if (save) {
            const int op = db.BeginOperation("PAIR_MATCH", experiment);
            for (int g = 1; g <= kMatches; ++g) {
                const int id = rows.InsertMatch(op, experiment, g, experiment, g + 1);
                ok = rows.SaveMatch(op, id, false, {vectors, &forward, &inverse, {667, 667, 666, 1}}) && ok;
            }
        } else {
            for (int id : ids) {
                std::vector<StoredVector> back;
                TransformMesh f, i;
                ok = rows.LoadVectors(id, back) && rows.LoadMeshCoords(id, f, i) && ok;
                loaded += static_cast<long>(back.size()) + f.rows * f.columns + i.rows * i.columns;
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        statements += scratch.Statements() - before;
    }
    if (!ok)
        state.SkipWithError(db.ErrorDetails().c_str());
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ms/match"] = seconds * 1000.0 / (iterations * kMatches);
    state.counters["statements/match"] = static_cast<double>(statements) / (iterations * kMatches);
    if (!save)
        state.counters["rows/match"] = static_cast<double>(loaded) / (iterations * kMatches);
    state.SetLabel(std::string(save ? "save " : "load ") + std::to_string(kMatches) + " matches x " +
                   std::to_string(kVectors) + " vectors + 2 meshes " + std::to_string(kMeshSide) + "x" +
                   std::to_string(kMeshSide));
}

void BM_MatchesSqlite(benchmark::State& state)
{
    Run(state, false);
}

void BM_MatchesMariaDb(benchmark::State& state)
{
    Run(state, true);
}

}  // namespace

// Argument: 0 save, 1 load.
BENCHMARK(BM_MatchesSqlite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MatchesMariaDb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
