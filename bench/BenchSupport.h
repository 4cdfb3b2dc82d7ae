#pragma once

// What the database benchmarks share: a core that asks nobody, a driver
// manager that counts the statements sent to the driver, and a fresh
// database of either engine behind such a core.
#include "core/experiment/Core.h"
#include "core/database/DatabaseManagerMySQL.h"
#include "core/database/DatabaseManagerSQLite.h"
#include "core/base/MapConfigStore.h"
#include "core/database/odbc/OdbcConnection.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

// A Core that answers every question with Yes and shows nothing.
class QuietCore : public Core {
public:
    void SetStatusText(const std::string&) override {}
    bool Ask(const std::string&, bool, bool) override { return true; }
    void RefreshStepBar() override {}
    int AskGelFolder(std::string&) override { return -1; }
};

// Counts the statements sent to the driver (direct and prepared executions).
class CountingConnection : public odbc::Connection {
public:
    CountingConnection(std::unique_ptr<odbc::Connection> inner, long& count) : inner_(std::move(inner)), count_(count)
    {
    }
    bool Open(const std::string& cs) override { return inner_->Open(cs); }
    void Close() override { inner_->Close(); }
    bool IsOpen() const override { return inner_->IsOpen(); }
    bool Commit() override { return inner_->Commit(); }
    bool Rollback() override { return inner_->Rollback(); }
    void ResetStatement() override { inner_->ResetStatement(); }
    odbc::Status ExecDirect(const std::string& sql) override
    {
        ++count_;
        return inner_->ExecDirect(sql);
    }
    odbc::Status Prepare(const std::string& sql) override { return inner_->Prepare(sql); }
    odbc::Status BindParameter(int n, const odbc::Parameter& p) override { return inner_->BindParameter(n, p); }
    odbc::Status SetParamsetSize(std::size_t rows) override { return inner_->SetParamsetSize(rows); }
    odbc::Status Execute() override
    {
        ++count_;
        return inner_->Execute();
    }
    odbc::Status Fetch() override { return inner_->Fetch(); }
    odbc::Status FetchBlock(const std::vector<odbc::BlockColumn>& columns, std::size_t rows,
                            std::size_t& fetched) override
    {
        return inner_->FetchBlock(columns, rows, fetched);
    }
    odbc::Status GetInt(int c, std::int64_t& v, bool& n) override { return inner_->GetInt(c, v, n); }
    odbc::Status GetDouble(int c, double& v, bool& n) override { return inner_->GetDouble(c, v, n); }
    odbc::Status GetText(int c, std::string& v, bool& n) override { return inner_->GetText(c, v, n); }
    odbc::Status GetBinary(int c, std::vector<std::uint8_t>& v, bool& n) override
    {
        return inner_->GetBinary(c, v, n);
    }
    std::int64_t RowCount() override { return inner_->RowCount(); }
    bool TableExists(const std::string& name) override { return inner_->TableExists(name); }
    void CollectErrors() override { inner_->CollectErrors(); }
    odbc::ErrorList& Errors() override { return inner_->Errors(); }

private:
    std::unique_ptr<odbc::Connection> inner_;
    long& count_;
};

// The system's driver manager, with every connection counting.
class CountingDriverManager : public odbc::DriverManager {
public:
    bool EnsureEnvironment() override { return system_.EnsureEnvironment(); }
    void ReleaseEnvironment() override { system_.ReleaseEnvironment(); }
    std::unique_ptr<odbc::Connection> NewConnection() override
    {
        return std::make_unique<CountingConnection>(system_.NewConnection(), statements);
    }
    bool ConfigDataSource(DataSourceRequest r, const std::string& d, const std::string& a) override
    {
        return system_.ConfigDataSource(r, d, a);
    }
    odbc::Diagnostic InstallerError() override { return system_.InstallerError(); }

    long statements = 0;

private:
    odbc::DriverManager& system_ = odbc::SystemDriverManager();
};

// The CPU time (user + system, milliseconds) the private MariaDB server has
// used so far, read from /proc for the process tools/common.sh exports as
// TESSARUNE_TEST_MARIADB_PID; negative when that is not known. The server's
// share of a database benchmark is the difference around the timed part.
inline double MariaDbServerCpuMs()
{
    const char* pid = std::getenv("TESSARUNE_TEST_MARIADB_PID");
    if (pid == nullptr || *pid == '\0')
        return -1;
    std::ifstream stat(std::string("/proc/") + pid + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return -1;
    // Fields after the command name (which may hold spaces), from the
    // state (field 3): utime and stime are fields 14 and 15.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n)
        if (n >= 14)
            ticks += std::strtod(field.c_str(), nullptr);
    const long perSecond = sysconf(_SC_CLK_TCK);
    return perSecond > 0 ? ticks * 1000.0 / static_cast<double>(perSecond) : -1;
}

// A fresh database of one engine behind a core, with its own images folder.
class BenchDatabase {
public:
    explicit BenchDatabase(bool mariaDb)
        : folder_(std::filesystem::temp_directory_path() / ("tq-bench-" + std::to_string(std::random_device()())))
    {
        std::filesystem::create_directories(folder_ / "images");
        std::unique_ptr<DatabaseManager> db;
        if (!mariaDb) {
            config_.WriteLong("DB type", DatabaseManager::kSqlite);
            config_.WriteString("Access file path", (folder_ / "bench.db").string());
            db = std::make_unique<DatabaseManagerSQLite>(DatabaseServices{&config_, nullptr, &odbc_});
            // Setup: a refusal shows in the rows measured.
            static_cast<void>(db->Open(core_, true));
        } else {
            const char* server = std::getenv("TESSARUNE_TEST_MARIADB");
            if (server == nullptr || *server == '\0') {
                error_ = "TESSARUNE_TEST_MARIADB is not set: MariaDB skipped";
                return;
            }
            server_ = server;
            name_ = "tq_bench_" + std::to_string(std::random_device()());
            auto admin = odbc::SystemDriverManager().NewConnection();
            if (!admin->Open(server_) ||
                !odbc::Succeeded(admin->ExecDirect("CREATE DATABASE " + name_ + " CHARACTER SET utf8mb4"))) {
                error_ = "cannot create a database on the MariaDB server";
                return;
            }
            // Setup: a refusal was reported and shows in the rows measured.
            (void)admin->Commit();
            config_.WriteLong("DB type", DatabaseManager::kMySql);
            config_.WriteString("DB Server", odbc::ConnectionString(server_).Add("DATABASE", name_).Text());
            db = std::make_unique<DatabaseManagerMySQL>(DatabaseServices{&config_, nullptr, &odbc_});
            if (!db->CreateNewDatabase(&core_, "", "", "", "", "", "", false, true, false, "", 0) ||
                !db->Connect(core_, "", "", "")) {
                error_ = "cannot create the MariaDB tables";
                return;
            }
        }
        if (!db->IsOpen()) {
            error_ = "cannot open the database";
            return;
        }
        db->SetDefaultImagesPath((folder_ / "images").string());
        // Setup: a refusal was reported and shows in the rows measured.
        (void)db->Commit();
        core_.SetDatabase(std::move(db));
    }

    ~BenchDatabase()
    {
        core_.Experiments().Clear();
        core_.SetDatabase(nullptr);
        if (!name_.empty()) {
            auto admin = odbc::SystemDriverManager().NewConnection();
            if (admin->Open(server_)) {
                // Clean-up: a database that cannot be dropped is left behind.
                static_cast<void>(admin->ExecDirect("DROP DATABASE " + name_));
                // Setup: a refusal was reported and shows in the rows measured.
                (void)admin->Commit();
            }
        }
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    const std::string& Error() const { return error_; }
    Core& GetCore() { return core_; }
    DatabaseManager& Db() { return *core_.Database(); }
    long Statements() const { return odbc_.statements; }
    // The database's own temporary folder (its images folder is "images").
    const std::filesystem::path& Folder() const { return folder_; }

private:
    CountingDriverManager odbc_;
    MapConfigStore config_;
    QuietCore core_;
    std::filesystem::path folder_;
    std::string server_;
    std::string name_;
    std::string error_;
};

}  // namespace bench
