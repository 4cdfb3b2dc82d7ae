// Experiments in the database: a full search over 500 experiments with 20
// annotations each, and creating and opening an experiment with 40 groups,
// on the SQLite file database and on MariaDB (TESSARUNE_TEST_MARIADB, as
// tools/test exports it; skipped when unset). Reports milliseconds and the
// statements sent to the driver per run.
#include "bench/BenchSupport.h"
#include "core/experiment/Core.h"
#include "core/database/DatabaseManagerMySQL.h"
#include "core/database/DatabaseManagerSQLite.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentSearch.h"
#include "core/experiment/ExperimentStore.h"
#include "core/base/MapConfigStore.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/operation/OperationManager.h"
#include "core/database/odbc/OdbcConnection.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kExperiments = 500;
constexpr int kAnnotations = 20;
constexpr int kNeedleEvery = 50;  // every 50th experiment holds the word searched for
constexpr int kGroups = 40;

using bench::CountingDriverManager;
using bench::QuietCore;

using bench::BenchDatabase;

const char* EngineName(bool mariaDb)
{
    return mariaDb ? "MariaDB" : "SQLite";
}

// 500 experiments of 20 gel annotations each, written directly under one
// operation (what the program would write, without 10,000 journal rows).
void FillExperiments(DatabaseManager& db)
{
    ObjectInfoStore store(db);
    const int op = db.BeginOperation("BENCH_FILL", 0);
    const std::string none;
    for (int e = 1; e <= kExperiments; ++e) {
        int id = 0;
        db.InsertReturningId("experiments", "valid_from,virtual", "?,0", {SqlParam::Int(op)}, id);
        const std::string name = "Experiment " + std::to_string(e);
        store.InsertObjectInfo(op, 0, id, "EXPERIMENT", 0, "NAME", 0, &name, false);
        store.InsertObjectInfo(op, 0, id, "EXPERIMENT", 0, "FOLDER_ID", 0, &none, false);
        for (int a = 1; a <= kAnnotations; ++a) {
            std::string text = "sample " + std::to_string(e) + " condition " + std::to_string(a) +
                               " treated with compound " + std::to_string((e * 7 + a) % 97) + "\nnotes follow";
            if (e % kNeedleEvery == 0 && a == kAnnotations)
                text += " needle";
            store.InsertObjectInfo(op, 0, id, "GEL", a, "ANNOT", 0, &text, false);
        }
        // Setup: a refusal was reported and shows in the rows measured.
        (void)db.Commit();
    }
}

void BM_FullSearch(benchmark::State& state)
{
    const bool mariaDb = state.range(0) != 0;
    BenchDatabase bench(mariaDb);
    if (!bench.Error().empty()) {
        state.SkipWithError(bench.Error().c_str());
        return;
    }
    FillExperiments(bench.Db());
    const std::string text = "needle \"compound 42\"";
    long statements = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const long before = bench.Statements();
        const ExperimentSearchResult result = ExperimentSearch(bench.Db()).Search(&text, 0, false);
        statements = bench.Statements() - before;
        found = result.ids.size();
    }
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["found"] = static_cast<double>(found);
    state.SetLabel(std::string(EngineName(mariaDb)) + ": " + std::to_string(kExperiments) + " experiments x " +
                   std::to_string(kAnnotations) + " annotations");
}

void BM_CreateExperimentWith40Groups(benchmark::State& state)
{
    const bool mariaDb = state.range(0) != 0;
    BenchDatabase bench(mariaDb);
    if (!bench.Error().empty()) {
        state.SkipWithError(bench.Error().c_str());
        return;
    }
    long statements = 0;
    int n = 0;
    for (auto _ : state) {
        const long before = bench.Statements();
        Experiment* experiment = bench.GetCore().CreateExperiment("Forty " + std::to_string(++n), 0, 0, false);
        for (int g = 0; experiment != nullptr && g < kGroups; ++g)
            experiment->CreateGroup();
        statements = bench.Statements() - before;
        if (experiment == nullptr || experiment->GetCount() != kGroups) {
            state.SkipWithError("creation failed");
            break;
        }
        state.PauseTiming();
        bench.GetCore().Experiments().Remove(experiment, true);
        state.ResumeTiming();
    }
    state.counters["statements"] = static_cast<double>(statements);
    state.SetLabel(std::string(EngineName(mariaDb)) + ": create, then " + std::to_string(kGroups) +
                   " CREATE_GROUP operations");
}

void BM_OpenExperimentWith40Groups(benchmark::State& state)
{
    const bool mariaDb = state.range(0) != 0;
    BenchDatabase bench(mariaDb);
    if (!bench.Error().empty()) {
        state.SkipWithError(bench.Error().c_str());
        return;
    }
    Experiment* made = bench.GetCore().CreateExperiment("Forty", 0, 0, false);
    if (made == nullptr || !OperationManager::CreateMfaGroups(*made, kGroups)) {
        state.SkipWithError("creation failed");
        return;
    }
    const int id = made->DatabaseId();
    bench.GetCore().Experiments().Remove(made, true);
    long statements = 0;
    for (auto _ : state) {
        const long before = bench.Statements();
        Experiment* experiment = bench.GetCore().OpenExperiment(id);
        if (experiment == nullptr || !experiment->EnsureGroupsLoaded() || experiment->GetCount() != kGroups) {
            state.SkipWithError("opening failed");
            break;
        }
        statements = bench.Statements() - before;
        state.PauseTiming();
        bench.GetCore().Experiments().Remove(experiment, true);
        state.ResumeTiming();
    }
    state.counters["statements"] = static_cast<double>(statements);
    state.SetLabel(std::string(EngineName(mariaDb)) + ": open and load " + std::to_string(kGroups) + " groups");
}

void Engines(benchmark::internal::Benchmark* b)
{
    b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_FullSearch)->Apply(Engines);
BENCHMARK(BM_CreateExperimentWith40Groups)->Apply(Engines);
BENCHMARK(BM_OpenExperimentWith40Groups)->Apply(Engines);
