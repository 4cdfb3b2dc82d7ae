#include "tests/core/database/DatabaseTestSupport.h"

#include "core/database/odbc/OdbcConnection.h"

#include <random>
#include <stdexcept>

namespace dbtest {
namespace {

// Runs one administrative statement on the test server; throws on failure,
// since a test cannot go on without its database.
void RunOnServer(const std::string& sql)
{
    auto c = odbc::SystemDriverManager().NewConnection();
    if (!c->Open(testenv::MariaDbConnectionString()))
        throw std::runtime_error("cannot connect to the test MariaDB: " + c->Errors().Entries().front().Describe());
    if (!odbc::Succeeded(c->ExecDirect(sql))) {
        c->CollectErrors();
        throw std::runtime_error(sql + ": " + (c->Errors().Empty() ? "" : c->Errors().Entries().front().Describe()));
    }
    // Set-up: a refused commit shows in the rows the tests read.
    static_cast<void>(c->Commit());
    c->Close();
}

}  // namespace

std::string EngineName(Engine engine)
{
    return engine == Engine::SQLite ? "SQLite" : "MariaDB";
}

std::string MariaDbConnectionFor(const std::string& name)
{
    return odbc::ConnectionString(testenv::MariaDbConnectionString()).Add("DATABASE", name).Text();
}

ScratchDatabase::ScratchDatabase(Engine engine) : engine_(engine)
{
    if (engine_ == Engine::SQLite) {
        file_ = dir_ / "scratch.db";
        return;
    }
    std::random_device rd;
    name_ = "tq_scratch_" + std::to_string(rd()) + "_" + std::to_string(rd());
    RunOnServer("CREATE DATABASE " + name_ + " CHARACTER SET utf8mb4");
}

ScratchDatabase::~ScratchDatabase()
{
    if (engine_ == Engine::MariaDB && !name_.empty()) {
        try {
            RunOnServer("DROP DATABASE IF EXISTS " + name_);
        } catch (const std::exception&) {
            // A database left behind dies with the test server.
        }
    }
}

std::string ScratchDatabase::ConnectionString() const
{
    if (engine_ == Engine::SQLite)
        return odbc::ConnectionString().Add("DRIVER", "SQLite3").Add("Database", file_.string()).Text();
    return MariaDbConnectionFor(name_);
}

}  // namespace dbtest
