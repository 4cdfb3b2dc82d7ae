#pragma once

// Shared by the database tests: the engine parameter ("SQLite", "MariaDB")
// and a scratch database of its own for every test, so that tests stay
// independent when CTest runs executables in parallel.
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <memory>
#include <string>

namespace dbtest {

enum class Engine { SQLite, MariaDB };

std::string EngineName(Engine engine);

struct EngineParamName {
    std::string operator()(const ::testing::TestParamInfo<Engine>& info) const { return EngineName(info.param); }
};

#define TQ_INSTANTIATE_ENGINES(Suite)                                                                    \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                             \
                             ::testing::Values(::dbtest::Engine::SQLite, ::dbtest::Engine::MariaDB), \
                             ::dbtest::EngineParamName())

// An empty database that exists for the life of the object: a SQLite file in
// a temporary folder, or a MariaDB database with a random name on the test
// server, dropped again at the end.
class ScratchDatabase {
public:
    explicit ScratchDatabase(Engine engine);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    Engine GetEngine() const { return engine_; }
    // A connection string that reaches the database. For SQLite the file is
    // created on first connect.
    std::string ConnectionString() const;
    // SQLite: the database file (not yet existing); MariaDB: empty.
    const std::filesystem::path& File() const { return file_; }
    // MariaDB: the database's name; SQLite: empty.
    const std::string& Name() const { return name_; }
    const testenv::TempDir& Dir() const { return dir_; }

private:
    Engine engine_;
    testenv::TempDir dir_;
    std::filesystem::path file_;
    std::string name_;
};

// The MariaDB connection string of the test server with DATABASE set to `name`.
std::string MariaDbConnectionFor(const std::string& name);

}  // namespace dbtest

// In a test body: skips (or fails under CI) when the engine is MariaDB and no
// server runs.
#define TQ_REQUIRE_ENGINE(engine)                      \
    if ((engine) == ::dbtest::Engine::MariaDB) {       \
        TQ_REQUIRE_MARIADB(tq_mariadb_connection_);    \
        (void)tq_mariadb_connection_;                  \
    }
