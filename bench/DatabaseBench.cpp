// Spot rows through the prepared insert: 10 gels of 5,000 spots with records
// of about 400 bytes, one commit per gel, on the SQLite file database and on
// MariaDB (TESSARUNE_TEST_MARIADB, as tools/test exports it; skipped when
// unset). Reports rows per second. BM_StoreSpots measures the program's own
// path (SpotRowStore::StoreSpots, as "Detect Spots" stores a gel's spots).
#include "bench/BenchSupport.h"
#include "core/experiment/Core.h"
#include "core/database/DatabaseManagerMySQL.h"
#include "core/database/DatabaseManagerSQLite.h"
#include "core/base/MapConfigStore.h"
#include "core/database/odbc/OdbcConnection.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/spot/DetailedSpot.h"
#include "core/spot/SpotRowStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <filesystem>
#include <random>
#include <vector>

namespace {

constexpr int kGels = 10;
constexpr int kSpotsPerGel = 5000;
constexpr std::size_t kRecordBytes = 400;
constexpr std::size_t kArrayRows = 1000;  // rows per execute with parameter arrays
constexpr std::size_t kStatementRows = 50;  // rows per multi-row statement (500 parameters)

const char* const kInsertSpot =
    "INSERT INTO tqt_spots (valid_from,exper_id,gel_id,id,actv,x,y,r,intn,flags,data) VALUES (?,?,?,?,1,?,?,?,?,?,?)";

// The columns of kArrayRows spot rows, laid out as ODBC parameter arrays.
struct SpotColumns {
    explicit SpotColumns(std::size_t rows)
        : operation(rows), experiment(rows), gel(rows), id(rows), x(rows), y(rows), r(rows), intn(rows),
          flags(rows), data(rows * kRecordBytes), dataLength(rows, static_cast<odbc::Length>(kRecordBytes))
    {
        std::mt19937 random(42);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(random());
        for (std::size_t i = 0; i < rows; ++i) {
            x[i] = static_cast<float>(random() % 2000);
            y[i] = static_cast<float>(random() % 2000);
            r[i] = 4.5f;
            intn[i] = 1000.f;
            flags[i] = 0;
        }
    }
    std::vector<std::int32_t> operation, experiment;
    std::vector<std::int16_t> gel;
    std::vector<std::int32_t> id;
    std::vector<float> x, y, r, intn;
    std::vector<std::int32_t> flags;
    std::vector<std::uint8_t> data;
    std::vector<odbc::Length> dataLength;
};

// Binds the columns for one of two shapes: parameter arrays (one group of
// `?` executed for every row of the arrays) or one statement with a group of
// `?` per row, each bound to its row's element. The second suits drivers
// that prepare the statement again at every execution.
bool BindSpotColumns(DatabaseManager& db, SpotColumns& c, std::size_t groups)
{
    using odbc::CType;
    using odbc::Direction;
    using odbc::SqlType;
    for (std::size_t row = 0; row < groups; ++row) {
        const std::size_t r = groups > 1 ? row : 0;
        const odbc::Parameter params[] = {
            {Direction::Input, CType::Int32, SqlType::Integer, 0, 0, &c.operation[r]},
            {Direction::Input, CType::Int32, SqlType::Integer, 0, 0, &c.experiment[r]},
            {Direction::Input, CType::Int16, SqlType::SmallInt, 0, 0, &c.gel[r]},
            {Direction::Input, CType::Int32, SqlType::Integer, 0, 0, &c.id[r]},
            {Direction::Input, CType::Float, SqlType::Real, 0, 0, &c.x[r]},
            {Direction::Input, CType::Float, SqlType::Real, 0, 0, &c.y[r]},
            {Direction::Input, CType::Float, SqlType::Real, 0, 0, &c.r[r]},
            {Direction::Input, CType::Float, SqlType::Real, 0, 0, &c.intn[r]},
            {Direction::Input, CType::Int32, SqlType::Integer, 0, 0, &c.flags[r]},
            {Direction::Input, CType::Binary, SqlType::LongVarBinary, kRecordBytes, 0, &c.data[r * kRecordBytes],
             static_cast<odbc::Length>(kRecordBytes), &c.dataLength[r]},
        };
        for (int i = 0; i < 10; ++i)
            if (!db.BindParameter(static_cast<int>(row) * 10 + i + 1, params[i]))
                return false;
    }
    return true;
}

std::string InsertStatement(std::size_t groups)
{
    std::string sql = kInsertSpot;
    for (std::size_t g = 1; g < groups; ++g)
        sql += ",(?,?,?,?,1,?,?,?,?,?,?)";
    return sql;
}

// A new experiment with kGels gels under one operation; its id.
int NewExperiment(DatabaseManager& db, int& operation)
{
    operation = db.BeginOperation("DETECT_SPOTS", 0);
    int experiment = 0;
    db.InsertReturningId("experiments", "valid_from,virtual", "?,0", {SqlParam::Int(operation)}, experiment);
    for (int g = 1; g <= kGels; ++g)
        // Set-up: a refusal is reported and shows in the figures.
        static_cast<void>(db.ExecuteBound("INSERT INTO tqt_gels (valid_from,exper_id,id) VALUES (?,?,?)",
                        {SqlParam::Int(operation), SqlParam::Int(experiment), SqlParam::Int(g)}));
    // Setup: a refusal was reported and shows in the rows measured.
    (void)db.Commit();
    return experiment;
}

// Inserts the spots of every gel, `rowsPerExecute` at a time, one commit per
// gel: as parameter arrays, or with `multiRow` as one statement of that many
// rows. False when a statement failed.
bool InsertSpots(DatabaseManager& db, std::size_t rowsPerExecute, bool multiRow)
{
    int operation = 0;
    const int experiment = NewExperiment(db, operation);
    SpotColumns c(rowsPerExecute);
    const std::size_t groups = multiRow ? rowsPerExecute : 1;
    if (!db.PrepareStatement(InsertStatement(groups)) || !BindSpotColumns(db, c, groups) ||
        (!multiRow && rowsPerExecute > 1 && !db.SetParamsetSize(rowsPerExecute)))
        return false;
    for (int g = 1; g <= kGels; ++g) {
        for (int first = 1; first <= kSpotsPerGel; first += static_cast<int>(rowsPerExecute)) {
            for (std::size_t i = 0; i < rowsPerExecute; ++i) {
                c.operation[i] = operation;
                c.experiment[i] = experiment;
                c.gel[i] = static_cast<std::int16_t>(g);
                c.id[i] = first + static_cast<int>(i);
            }
            if (!db.ExecutePrepared())
                return false;
        }
        // Setup: a refusal was reported and shows in the rows measured.
        (void)db.Commit();
    }
    return true;
}

using bench::QuietCore;

void RunInserts(benchmark::State& state, DatabaseManager& db)
{
    std::int64_t rows = 0;
    for (auto _ : state) {
        if (!InsertSpots(db, static_cast<std::size_t>(state.range(0)), state.range(1) != 0)) {
            state.SkipWithError(db.ErrorDetails().c_str());
            break;
        }
        rows += kGels * kSpotsPerGel;
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(kGels) + " gels x " + std::to_string(kSpotsPerGel) + " spots, " +
                   std::to_string(kRecordBytes) + "-byte records, " + std::to_string(state.range(0)) +
                   (state.range(1) != 0 ? " rows per statement" : " rows per execute"));
}

void BM_SpotInsertSqlite(benchmark::State& state)
{
    const auto dir = std::filesystem::temp_directory_path() / ("tq-bench-" + std::to_string(std::random_device()()));
    QuietCore core;
    MapConfigStore config;
    config.WriteLong("DB type", DatabaseManager::kSqlite);
    config.WriteString("Access file path", (dir / "bench.db").string());
    {
        DatabaseManagerSQLite db({&config, nullptr, nullptr});
        static_cast<void>(db.Open(core, true));  // creates the file; a failure shows in the figures
        if (db.IsOpen())
            RunInserts(state, db);
        else
            state.SkipWithError("cannot open the SQLite database");
    }
    std::filesystem::remove_all(dir);
}

void BM_SpotInsertMariaDb(benchmark::State& state)
{
    const char* server = std::getenv("TESSARUNE_TEST_MARIADB");
    if (server == nullptr || *server == '\0') {
        state.SkipWithError("TESSARUNE_TEST_MARIADB is not set: MariaDB skipped");
        return;
    }
    const std::string name = "tq_bench_" + std::to_string(std::random_device()());
    auto admin = odbc::SystemDriverManager().NewConnection();
    if (!admin->Open(server) ||
        !odbc::Succeeded(admin->ExecDirect("CREATE DATABASE " + name + " CHARACTER SET utf8mb4"))) {
        state.SkipWithError("cannot create a database on the MariaDB server");
        return;
    }
    // Setup: a refusal was reported and shows in the rows measured.
    (void)admin->Commit();
    QuietCore core;
    MapConfigStore config;
    config.WriteLong("DB type", DatabaseManager::kMySql);
    config.WriteString("DB Server", odbc::ConnectionString(server).Add("DATABASE", name).Text());
    {
        DatabaseManagerMySQL db({&config, nullptr, nullptr});
        if (db.CreateNewDatabase(&core, "", "", "", "", "", "", false, true, false, "", 0) &&
            db.Connect(core, "", "", ""))
            RunInserts(state, db);
        else
            state.SkipWithError("cannot create the MariaDB tables");
    }
    admin->ResetStatement();
    admin->ExecDirect("DROP DATABASE " + name);
    // Setup: a refusal was reported and shows in the rows measured.
    (void)admin->Commit();
}

// Detected spots with outlines of 40 to 120 points (records of about 200 to
// 500 bytes), stored gel after gel through SpotRowStore under one operation
// a gel with a commit each, as "Detect Spots" stores them.
void BM_StoreSpots(benchmark::State& state)
{
    const bool mariaDb = state.range(0) != 0;
    bench::BenchDatabase database(mariaDb);
    if (!database.Error().empty()) {
        state.SkipWithError(database.Error().c_str());
        return;
    }
    Experiment* experiment = database.GetCore().CreateExperiment("Spots", 0, 0, false);
    GelGroup* group = experiment != nullptr ? experiment->CreateGroup() : nullptr;
    std::vector<Gel*> gels;
    for (int g = 0; group != nullptr && g < kGels; ++g)
        gels.push_back(group->AddGelForFile("/nowhere/gel" + std::to_string(g) + ".tif"));
    if (gels.size() != static_cast<std::size_t>(kGels) || std::find(gels.begin(), gels.end(), nullptr) != gels.end()) {
        state.SkipWithError("cannot create the experiment");
        return;
    }
    std::mt19937 random(7);
    std::vector<std::unique_ptr<DetailedSpot>> spots;
    std::vector<DetailedSpot*> pointers;
    std::size_t recordBytes = 0;
    for (int i = 1; i <= kSpotsPerGel; ++i) {
        auto spot = std::make_unique<DetailedSpot>(nullptr, static_cast<float>(random() % 3000),
                                                   static_cast<float>(random() % 2300), 5.5f, 0, 1.0f);
        spot->id = i;
        spot->intensity = static_cast<float>(random() % 100000);
        const int points = 40 + static_cast<int>(random() % 81);
        for (int p = 0; p < points; ++p)
            spot->outline.points.push_back({static_cast<int16_t>(spot->x + p % 9), static_cast<int16_t>(spot->y + p / 9)});
        DatabaseRecordBuffer record;
        record.SetWriting(true);
        static_cast<void>(spot->Serialize(record));  // writing into memory cannot fail
        recordBytes += record.Bytes().size();
        pointers.push_back(spot.get());
        spots.push_back(std::move(spot));
    }
    DatabaseManager& db = database.Db();
    SpotRowStore rows(db);
    double seconds = 0;
    double serverMs = 0;
    long statements = 0;
    std::int64_t stored = 0;
    for (auto _ : state) {
        const long before = database.Statements();
        const double serverBefore = bench::MariaDbServerCpuMs();
        const auto start = std::chrono::steady_clock::now();
        for (Gel* gel : gels) {
            const int operation = db.BeginOperation("DETECT_SPOTS", experiment->DatabaseId());
            // Setup: a refusal was reported and shows in the rows measured.
            (void)rows.StoreSpots(operation, *gel, pointers, false);
            // Setup: a refusal was reported and shows in the rows measured.
            (void)db.Commit();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        serverMs += bench::MariaDbServerCpuMs() - serverBefore;
        statements += database.Statements() - before;
        stored += static_cast<std::int64_t>(kGels) * kSpotsPerGel;
        state.PauseTiming();
        // Set-up: a refusal is reported and shows in the figures.
        static_cast<void>(
            db.ExecuteBound("DELETE FROM tqt_spots WHERE exper_id = ?", {SqlParam::Int(experiment->DatabaseId())}));
        // Setup: a refusal was reported and shows in the rows measured.
        (void)db.Commit();
        // InnoDB removes the deleted rows and their index entries in the
        // background (purge): wait for it here, or that work of resetting
        // the table falls into the next iteration's timed storing.
        if (mariaDb)
            // A server that refuses the wait only purges later.
            static_cast<void>(db.ExecuteSql("SET GLOBAL innodb_max_purge_lag_wait = 0"));
        state.ResumeTiming();
    }
    state.counters["rows/s"] = static_cast<double>(stored) / seconds;
    // The server's CPU time for storing (not for the deletes between the
    // iterations; its background work of a store may run on into them).
    if (mariaDb && bench::MariaDbServerCpuMs() >= 0)
        state.counters["server us/row"] = serverMs * 1000.0 / static_cast<double>(stored);
    state.counters["statements/row"] = static_cast<double>(statements) / static_cast<double>(stored);
    state.counters["record bytes"] = static_cast<double>(recordBytes) / kSpotsPerGel;
    state.SetLabel(std::string(mariaDb ? "MariaDB" : "SQLite") + ": " + std::to_string(kGels) + " gels x " +
                   std::to_string(kSpotsPerGel) + " spots through SpotRowStore, one operation and commit a gel");
}

}  // namespace

// Arguments: rows per execute, and 1 for one multi-row statement instead of
// parameter arrays.
void CompareShapes(benchmark::internal::Benchmark* b)
{
    b->Args({1, 0})->Args({kArrayRows, 0})->Args({kStatementRows, 1});
    b->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}

BENCHMARK(BM_SpotInsertSqlite)->Apply(CompareShapes);
BENCHMARK(BM_SpotInsertMariaDb)->Apply(CompareShapes);
BENCHMARK(BM_StoreSpots)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
