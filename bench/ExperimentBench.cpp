// Experiments in the database: a full search over 500 experiments with 20
// annotations each, searches at the limit of the manager's box (100 words of
// 500 characters) over 1,000 experiments with long annotations, and creating
// and opening an experiment with 40 groups,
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
#include "core/experiment/SearchTerms.h"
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

// The rows of experiment number `e` at the top level, named "Experiment e";
// its id.
int InsertExperiment(DatabaseManager& db, ObjectInfoStore& store, int op, int e)
{
    int id = 0;
    db.InsertReturningId("experiments", "valid_from,virtual", "?,0", {SqlParam::Int(op)}, id);
    const std::string name = "Experiment " + std::to_string(e);
    const std::string none;
    store.InsertObjectInfo(op, 0, id, "EXPERIMENT", 0, "NAME", 0, &name, false);
    store.InsertObjectInfo(op, 0, id, "EXPERIMENT", 0, "FOLDER_ID", 0, &none, false);
    return id;
}

// 500 experiments of 20 gel annotations each, written directly under one
// operation (what the program would write, without 10,000 journal rows).
void FillExperiments(DatabaseManager& db)
{
    ObjectInfoStore store(db);
    const int op = db.BeginOperation("BENCH_FILL", 0);
    for (int e = 1; e <= kExperiments; ++e) {
        const int id = InsertExperiment(db, store, op, e);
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

// The full search for `text`, timed, with the statements of one run and
// the experiments found.
void TimeSearch(benchmark::State& state, BenchDatabase& bench, const std::string& text)
{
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
    TimeSearch(state, bench, text);
    state.SetLabel(std::string(EngineName(mariaDb)) + ": " + std::to_string(kExperiments) + " experiments x " +
                   std::to_string(kAnnotations) + " annotations");
}

// 1,000 experiments, each with a name, an annotation of 4,000 characters
// (words of 2 to 10 letters, a line feed after every twelfth) and five gel
// paths; the words are the same for every run.
constexpr int kLongExperiments = 1000;
constexpr std::size_t kLongValue = 4000;
constexpr int kPathsPerExperiment = 5;

std::string LongValue(std::mt19937& random)
{
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> length(2, 10);
    std::string text;
    for (int word = 1;; ++word) {
        std::string next;
        for (int n = length(random); n > 0; --n)
            next += static_cast<char>(letter(random));
        if (text.size() + next.size() + 1 > kLongValue)
            return text;
        if (!text.empty())
            text += word % 12 == 0 ? '\n' : ' ';
        text += next;
    }
}

void FillLongExperiments(DatabaseManager& db)
{
    ObjectInfoStore store(db);
    std::mt19937 random(101);
    const int op = db.BeginOperation("BENCH_FILL", 0);
    for (int e = 1; e <= kLongExperiments; ++e) {
        const int id = InsertExperiment(db, store, op, e);
        const std::string annotation = LongValue(random);
        store.InsertObjectInfo(op, 0, id, "EXPERIMENT", 0, "ANNOT", 0, &annotation, false);
        for (int g = 1; g <= kPathsPerExperiment; ++g) {
            const std::string path =
                "/data/gels/experiment " + std::to_string(e) + "/gel " + std::to_string(g) + ".tif";
            store.InsertObjectInfo(op, 0, id, "GEL", g, "FILEPATH", 0, &path, false);
        }
        // Setup: a refusal was reported and shows in the rows measured.
        (void)db.Commit();
    }
}

// The texts typed into the manager's box, each 100 words of 500 characters:
// random letters; "a*a*...*ab" (a star between every letter); "???...?b".
// The last letters differ from word to word, so that no two words are alike.
enum class LimitText { Words, Stars, Marks, Short };

std::string TypedText(LimitText kind)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> letter('a', 'z');
    if (kind == LimitText::Short)
        return "needle compound";
    std::string text;
    for (std::size_t w = 0; w < kMostSearchTerms; ++w) {
        std::string word;
        const char last = static_cast<char>('a' + w % 26);
        const char before = static_cast<char>('a' + w / 26);
        switch (kind) {
        case LimitText::Words:
            while (word.size() < kLongestSearchTerm)
                word += static_cast<char>(letter(random));
            break;
        case LimitText::Stars:
            while (word.size() + 2 < kLongestSearchTerm)
                word += "a*";
            word += std::string(1, before) + last;
            break;
        case LimitText::Marks:
            word = std::string(kLongestSearchTerm - 1, '?') + last;
            break;
        case LimitText::Short:
            break;
        }
        text += (w > 0 ? " " : "") + word;
    }
    return text;
}

const char* LimitTextName(LimitText kind)
{
    switch (kind) {
    case LimitText::Words: return "100 words of 500 letters";
    case LimitText::Stars: return "100 x a*a*...ab";
    case LimitText::Marks: return "100 x ???...b";
    case LimitText::Short: return "two words";
    }
    return "";
}

void BM_SearchAtTheLimit(benchmark::State& state)
{
    const bool mariaDb = state.range(0) != 0;
    const auto kind = static_cast<LimitText>(state.range(1));
    BenchDatabase bench(mariaDb);
    if (!bench.Error().empty()) {
        state.SkipWithError(bench.Error().c_str());
        return;
    }
    FillLongExperiments(bench.Db());
    const std::string text = ManagerSearchPattern(TypedText(kind));
    if (!SearchTextRefusal(text).empty()) {
        state.SkipWithError("the text is beyond the limit");
        return;
    }
    TimeSearch(state, bench, text);
    state.SetLabel(std::string(EngineName(mariaDb)) + ": " + LimitTextName(kind) + " over " +
                   std::to_string(kLongExperiments) + " experiments with annotations of " +
                   std::to_string(kLongValue) + " characters");
}

void LimitTexts(benchmark::internal::Benchmark* b)
{
    for (const int engine : {0, 1})
        for (const LimitText kind : {LimitText::Words, LimitText::Stars, LimitText::Marks, LimitText::Short})
            b->Args({engine, static_cast<int>(kind)});
    b->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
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
BENCHMARK(BM_SearchAtTheLimit)->Apply(LimitTexts);
BENCHMARK(BM_CreateExperimentWith40Groups)->Apply(Engines);
BENCHMARK(BM_OpenExperimentWith40Groups)->Apply(Engines);
