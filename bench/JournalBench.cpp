// Speed of the versioned object store: writing object info rows under many
// operations (beside the floor that synced commits alone set), reading one gel's three-level tree as of an old operation, and
// counting an operation's changes over a table of a million spot rows, with
// the query plans that show the counts use the valid_from / valid_to
// indexes. Runs on SQLite always and on MariaDB when TESSARUNE_TEST_MARIADB
// names a server (as tools/test sets it).

#include "bench/BenchSupport.h"
#include "core/experiment/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DatabaseUi.h"
#include "core/base/MapConfigStore.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/journal/OperationJournal.h"
#include "core/database/odbc/OdbcConnection.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kOperations = 1000;
constexpr int kRowsPerOperation = 100;  // one tree: 1 top, 9 children, 90 grandchildren
constexpr int kGels = 10;
constexpr int kSpotRows = 1'000'000;

// Reports database errors on stderr instead of a dialog.
class StderrUi : public DatabaseUi {
public:
    ErrorAnswer ShowDatabaseError(const std::string& message, const std::string& details, bool) override
    {
        std::fprintf(stderr, "database error: %s\n%s\n", message.c_str(), details.c_str());
        return ErrorAnswer::Ignore;
    }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
};

using bench::CountingDriverManager;
using bench::QuietCore;

enum class Engine { SQLite, MariaDB };

// One filled database per engine, built on first use and shared by the
// benchmarks of that engine.
struct Bench {
    QuietCore core;
    MapConfigStore config;
    StderrUi ui;
    CountingDriverManager odbc;
    std::unique_ptr<DatabaseManager> db;
    fs::path folder;
    std::string serverDatabase;
    std::vector<int> operations;  // the 1000 operations of the object info rows
    int experiment = 0;
    double writeSeconds = 0;
    long writeStatements = 0;
    // Where the writing time went: beginning operations, ending the old
    // trees, inserting the new rows, committing.
    double beginSeconds = 0;
    double endSeconds = 0;
    double insertSeconds = 0;
    double commitSeconds = 0;
    bool spotsFilled = false;
    std::string error;

    ~Bench()
    {
        db.reset();
        if (!folder.empty()) {
            std::error_code ec;
            fs::remove_all(folder, ec);
        }
        if (!serverDatabase.empty()) {
            auto c = odbc::SystemDriverManager().NewConnection();
            if (c->Open(std::getenv("TESSARUNE_TEST_MARIADB"))) {
                c->ExecDirect("DROP DATABASE IF EXISTS " + serverDatabase);
                c->Commit();
            }
        }
    }
};

bool Open(Bench& b, Engine engine)
{
    const DatabaseServices services{&b.config, &b.ui, &b.odbc};
    if (engine == Engine::SQLite) {
        b.folder = fs::temp_directory_path() / ("tq-journal-bench-" + std::to_string(std::random_device()()));
        fs::create_directories(b.folder);
        b.config.WriteLong("DB type", DatabaseManager::kSqlite);
        b.config.WriteString("Access file path", (b.folder / "bench.db").string());
        b.db = DatabaseManager::Create(services);
        b.db->Open(b.core, true);
    } else {
        const char* server = std::getenv("TESSARUNE_TEST_MARIADB");
        if (server == nullptr || *server == '\0') {
            b.error = "no MariaDB server (set TESSARUNE_TEST_MARIADB)";
            return false;
        }
        b.serverDatabase = "tq_journal_bench_" + std::to_string(std::random_device()());
        auto admin = odbc::SystemDriverManager().NewConnection();
        if (!admin->Open(server) || !odbc::Succeeded(admin->ExecDirect("CREATE DATABASE " + b.serverDatabase +
                                                                       " CHARACTER SET utf8mb4"))) {
            b.error = "cannot create the benchmark database";
            return false;
        }
        // Setup: a refusal was reported and shows in the rows measured.
        (void)admin->Commit();
        b.config.WriteLong("DB type", DatabaseManager::kMySql);
        b.config.WriteString("DB Server",
                             odbc::ConnectionString(server).Add("DATABASE", b.serverDatabase).Text());
        b.db = DatabaseManager::Create(services);
        b.db->CreateNewDatabase(&b.core, "", "", "", "", "", "", false, true, false, "", 0);
        static_cast<void>(b.db->Connect(b.core, "", "", ""));  // set-up: a refusal is reported and shows in the figures
    }
    if (!b.db || !b.db->IsOpen()) {
        b.error = "cannot open the benchmark database";
        return false;
    }
    return true;
}

enum class Stage { Begin, End, Insert };

// Operation `i` of the run without its commit: begins it, ends the tree its
// gel had and writes a new one of 100 rows (a NAME with 9 children of 10
// values each). `done` hears each stage as it ends. Returns the operation.
template <typename StageDone>
int WriteOperation(Bench& b, ObjectInfoStore& store, int i, StageDone done)
{
    const int gel = 1 + i % kGels;
    const int op = b.db->BeginOperation("BENCH", b.experiment);
    done(Stage::Begin);
    // Set-up: a refusal is reported and shows in the figures.
    static_cast<void>(
        store.InvalidateObjectInfo(op, 0, b.experiment, std::string("GEL"), gel, std::string("NAME"), -1, 0));
    done(Stage::End);
    const std::string name = "gel " + std::to_string(gel) + " version " + std::to_string(i);
    const int top = store.InsertObjectInfo(op, 0, b.experiment, "GEL", gel, "NAME", 0, &name, false);
    for (int c = 0; c < 9; ++c) {
        const int child = store.InsertObjectInfo(op, top, b.experiment, "GEL", gel, "PART", c, nullptr, true);
        for (int g = 0; g < 10; ++g)
            store.InsertObjectInfo(op, child, b.experiment, "GEL", gel, "VALUE", i + 0.5 * g, nullptr, false);
    }
    done(Stage::Insert);
    return op;
}

// 1000 operations, each written by WriteOperation and committed.
void WriteRows(Bench& b)
{
    DatabaseManager& db = *b.db;
    int id = -1;
    const int create = db.BeginOperation("CREATE_EXPERIMENT", 0);
    db.InsertReturningId("experiments", "valid_from,virtual", "?,0", {SqlParam::Int(create)}, id);
    b.experiment = id;
    // Setup: a refusal was reported and shows in the rows measured.
    (void)db.Commit();
    ObjectInfoStore store(db);
    const long before = b.odbc.statements;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lap = start;
    // Adds the time since the last lap to `total`.
    const auto stage = [&lap](double& total) {
        const auto now = Clock::now();
        total += std::chrono::duration<double>(now - lap).count();
        lap = now;
    };
    for (int i = 0; i < kOperations; ++i) {
        const int op = WriteOperation(b, store, i, [&](Stage s) {
            stage(s == Stage::Begin ? b.beginSeconds : s == Stage::End ? b.endSeconds : b.insertSeconds);
        });
        b.operations.push_back(op);
        // Setup: a refusal was reported and shows in the rows measured.
        (void)db.Commit();
        stage(b.commitSeconds);
    }
    b.writeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    b.writeStatements = b.odbc.statements - before;
}

Bench* Get(Engine engine)
{
    static std::map<Engine, std::unique_ptr<Bench>> benches;
    std::unique_ptr<Bench>& b = benches[engine];
    if (!b) {
        b = std::make_unique<Bench>();
        if (Open(*b, engine))
            WriteRows(*b);
    }
    return b.get();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The statement's plan as the engine explains it, one line per step.
std::string QueryPlan(DatabaseManager& db, bool sqlite, const std::string& sql, const SqlParams& params = {})
{
    std::string plan;
    const std::string explain = (sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + sql;
    if (!db.OpenQuery(explain, params))
        return "(no plan: " + db.ErrorDetails() + ")";
    while (db.Fetch() == DatabaseManager::FetchResult::Row) {
        std::string line;
        // SQLite: the step; MariaDB: table, access type, key, key columns, rows.
        for (int column : sqlite ? std::vector<int>{4} : std::vector<int>{3, 4, 6, 8, 9}) {
            std::string value;
            bool isNull = false;
            // Only the time is measured here; the tests check the answer.
            static_cast<void>(db.ReadText(column, value, &isNull));
            line += (line.empty() ? "" : " | ") + (isNull ? std::string("-") : value);
        }
        plan += "    " + line + "\n";
    }
    db.CloseQuery();
    return plan;
}

void BM_WriteObjectInfoRows(benchmark::State& state, Engine engine)
{
    Bench* b = Get(engine);
    if (!b->error.empty()) {
        state.SkipWithError(b->error.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(b->writeSeconds);
    const double rows = double(kOperations) * kRowsPerOperation;
    state.counters["rows"] = rows;
    state.counters["operations"] = kOperations;
    state.counters["rows/s"] = rows / b->writeSeconds;
    state.counters["statements"] = double(b->writeStatements);
    state.counters["statements/row"] = double(b->writeStatements) / rows;
    state.counters["begin_ms"] = 1000 * b->beginSeconds;
    state.counters["end_ms"] = 1000 * b->endSeconds;
    state.counters["insert_ms"] = 1000 * b->insertSeconds;
    state.counters["commit_ms"] = 1000 * b->commitSeconds;
    state.SetLabel("100,000 rows in 1,000 operations, one commit each");
}

// What 1000 operations cost with nothing in them but their journal row and
// their commit: a lower bound for the object info rows while every commit is
// synced. Their own commits cost more, as each writes the pages its 100 rows
// changed in six trees into the log before the sync.
void BM_CommitFloor(benchmark::State& state, Engine engine)
{
    Bench* b = Get(engine);
    if (!b->error.empty()) {
        state.SkipWithError(b->error.c_str());
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kOperations; ++i) {
            b->db->BeginOperation("BENCH_EMPTY", b->experiment);
            // Setup: a refusal was reported and shows in the rows measured.
            (void)b->db->Commit();
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["operations"] = kOperations;
    state.counters["ms/commit"] = 1000 * seconds / kOperations;
    // The most object info rows a second that 100 rows an operation allow.
    state.counters["rows/s bound"] = double(kOperations) * kRowsPerOperation / seconds;
    state.SetLabel("1,000 operations, each one journal row and one commit");
}

// Page numbers of the frames in a SQLite write-ahead log, in log order
// (header of 32 bytes; each frame a 24-byte header, page number first,
// big-endian, then the page). A log that restarted keeps older frames
// behind the new ones; those carry another salt than the header.
std::vector<std::uint32_t> LogPages(const fs::path& log)
{
    std::vector<std::uint32_t> pages;
    std::ifstream in(log, std::ios::binary);
    unsigned char header[32];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return pages;
    const auto be32 = [](const unsigned char* p) {
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    };
    const std::uint32_t pageSize = be32(header + 8);
    std::vector<char> frame(24 + std::size_t(pageSize));
    while (pageSize > 0 && in.read(frame.data(), std::streamsize(frame.size())) &&
           std::equal(header + 16, header + 24, frame.begin() + 8,
                      [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }))
        pages.push_back(be32(reinterpret_cast<const unsigned char*>(frame.data())));
    return pages;
}

// What one synced commit of object info rows writes: the log pages of
// operations like the timed ones, each committed at the start of a log just
// checkpointed and restarted (its file keeps its size, as in a long run),
// counted by the tree (table or index) the page belongs to; page 1, whose
// header holds the file size, counts as sqlite_schema. Every page is written
// whole and synced before the commit returns: beside BM_CommitFloor's few
// pages, this is where the commit time above goes.
void BM_CommitPages(benchmark::State& state, Engine engine)
{
    Bench* b = Get(engine);
    if (!b->error.empty()) {
        state.SkipWithError(b->error.c_str());
        return;
    }
    if (engine != Engine::SQLite) {
        state.SkipWithError("only SQLite keeps a log of pages");
        return;
    }
    constexpr int kSamples = 20;
    DatabaseManager& db = *b->db;
    ObjectInfoStore store(db);
    std::map<std::string, double> byTree;
    double frames = 0;
    double commitSeconds = 0;
    for (auto _ : state) {
        for (int n = 0; n < kSamples; ++n) {
            // Set-up: a refusal is reported and shows in the figures.
            static_cast<void>(db.ExecuteSql("PRAGMA wal_checkpoint(RESTART)"));
            db.CloseQuery();
            WriteOperation(*b, store, kOperations + n, [](Stage) {});
            const auto start = std::chrono::steady_clock::now();
            // Setup: a refusal was reported and shows in the rows measured.
            (void)db.Commit();
            commitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::vector<std::uint32_t> pages = LogPages(b->folder / "bench.db-wal");
            frames += double(pages.size());
            std::map<std::uint32_t, std::string> owner;
            if (db.OpenQuery("SELECT pageno, name FROM dbstat")) {
                while (db.Fetch() == DatabaseManager::FetchResult::Row) {
                    int page = 0;
                    std::string name;
                    // A page that cannot be read counts as page 0 in the figures.
                    static_cast<void>(db.ReadInt(1, page));
                    // A name that cannot be read counts as empty in the figures.
                    static_cast<void>(db.ReadText(2, name));
                    owner[std::uint32_t(page)] = name;
                }
            }
            db.CloseQuery();
            for (std::uint32_t page : pages) {
                const auto found = owner.find(page);
                ++byTree[found == owner.end() ? "other" : found->second];
            }
            // Setup: a refusal was reported and shows in the rows measured.
            (void)db.Commit();
        }
    }
    const double samples = double(kSamples) * double(state.iterations());
    state.counters["pages/commit"] = frames / samples;
    state.counters["ms/commit"] = 1000 * commitSeconds / samples;
    std::string label;
    for (const auto& [tree, count] : byTree) {
        char part[80];
        std::snprintf(part, sizeof part, "%s%s %.1f", label.empty() ? "" : ", ", tree.c_str(), count / samples);
        label += part;
    }
    state.SetLabel("log pages a commit, by tree: " + label);
}

void BM_ReadGelTreeAsOfAnOldOperation(benchmark::State& state, Engine engine)
{
    Bench* b = Get(engine);
    if (!b->error.empty()) {
        state.SkipWithError(b->error.c_str());
        return;
    }
    ObjectInfoQuery query;
    query.experiment = b->experiment;
    query.objectType = "GEL";
    query.objectId = 3;
    query.parent = 0;
    query.levels = 3;
    query.asOfOperation = b->operations[kOperations / 10];  // long since replaced
    ObjectInfoStore store(*b->db);
    static std::map<Engine, bool> shown;
    if (!shown[engine]) {
        shown[engine] = true;
        std::string sql;
        SqlParams params;
        store.BuildReadStatement(query, false, sql, params);
        std::printf("\n%s: plan of the as-of read:\n%s\n", engine == Engine::SQLite ? "SQLite" : "MariaDB",
                    QueryPlan(*b->db, engine == Engine::SQLite, sql, params).c_str());
    }
    std::size_t rows = 0;
    const long before = b->odbc.statements;
    for (auto _ : state) {
        rows = store.ReadObjectInfo(query).size();
        benchmark::DoNotOptimize(rows);
    }
    if (rows != kRowsPerOperation) {
        state.SkipWithError("the tree as of the old operation does not have 100 rows");
        return;
    }
    state.counters["rows"] = double(rows);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["statements/read"] = double(b->odbc.statements - before) / double(state.iterations());
    state.SetLabel("3 levels of one gel among 100,000 rows");
}

void FillSpots(Bench& b)
{
    DatabaseManager& db = *b.db;
    const int op = b.operations.front();
    // Set-up: a refusal is reported and shows in the figures.
    static_cast<void>(db.ExecuteBound("INSERT INTO tqt_gels (valid_from, exper_id, id) VALUES (?, ?, 1)",
                    {SqlParam::Int(op), SqlParam::Int(b.experiment)}));
    // A million spot rows spread over the 1000 operations, a tenth of them
    // ended by the next operation. Built by the engine itself so that the
    // set-up does not dominate.
    const std::string first = std::to_string(b.operations.front());
    const std::string count = std::to_string(kOperations);
    const std::string sql =
        "INSERT INTO tqt_spots (valid_from, valid_to, exper_id, gel_id, id, actv, x, y, r, intn, flags, data) "
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kSpotRows - 1) + ") SELECT " + first + " + i % " + count + ", CASE WHEN i % 10 = 0 AND i % " +
        count + " < " + count + " - 1 THEN " + first + " + i % " + count + " + 1 END, " +
        std::to_string(b.experiment) + ", 1, i, 1, 0, 0, 0, 0, 0, x'00' FROM n";
    if (!db.ExecuteSql(sql))
        b.error = "cannot fill the spot rows: " + db.ErrorDetails();
    // Setup: a refusal was reported and shows in the rows measured.
    (void)db.Commit();
    b.spotsFilled = true;
}

void BM_CloseOperationOverAMillionSpots(benchmark::State& state, Engine engine)
{
    Bench* b = Get(engine);
    if (b->error.empty() && !b->spotsFilled) {
        if (engine == Engine::MariaDB)
            // Set-up: a refusal is reported and shows in the figures.
            static_cast<void>(b->db->ExecuteSql("SET SESSION max_recursive_iterations = 2000000"));
        FillSpots(*b);
    }
    if (!b->error.empty()) {
        state.SkipWithError(b->error.c_str());
        return;
    }
    OperationJournal journal(*b->db);
    const int op = b->operations[kOperations / 2];
    std::string counts = journal.CountStatement();
    counts.resize(counts.size() - 2);  // the script separator
    ReplaceAll(counts, "$1", std::to_string(op));
    ReplaceAll(counts, "$2", std::to_string(b->experiment));
    static std::map<Engine, bool> shown;
    if (!shown[engine]) {
        shown[engine] = true;
        std::printf("\n%s: plan of the change counts over %d spot rows:\n%s\n",
                    engine == Engine::SQLite ? "SQLite" : "MariaDB", kSpotRows,
                    QueryPlan(*b->db, engine == Engine::SQLite, counts).c_str());
    }
    for (auto _ : state) {
        // Setup: a refusal was reported and shows in the rows measured.
        (void)journal.CloseOperation(op, b->experiment);
        state.PauseTiming();
        // Closing stores the counts; take them away again for the next round.
        // set-up: a refusal is reported and shows in the figures
        static_cast<void>(
            b->db->ExecuteBound("DELETE FROM tqt_object_info WHERE object_type = 'OPERATION' AND object_id = ?",
                            {SqlParam::Int(op)}));
        // Setup: a refusal was reported and shows in the rows measured.
        (void)b->db->Commit();
        state.ResumeTiming();
    }
    state.counters["spot rows"] = kSpotRows;
    state.SetLabel("6 counts in one statement");
}

BENCHMARK_CAPTURE(BM_WriteObjectInfoRows, SQLite, Engine::SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CommitFloor, SQLite, Engine::SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CommitPages, SQLite, Engine::SQLite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadGelTreeAsOfAnOldOperation, SQLite, Engine::SQLite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CloseOperationOverAMillionSpots, SQLite, Engine::SQLite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WriteObjectInfoRows, MariaDB, Engine::MariaDB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CommitFloor, MariaDB, Engine::MariaDB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadGelTreeAsOfAnOldOperation, MariaDB, Engine::MariaDB)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CloseOperationOverAMillionSpots, MariaDB, Engine::MariaDB)->Unit(benchmark::kMicrosecond);

}  // namespace
