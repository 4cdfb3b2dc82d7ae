#pragma once

// A scripted stand-in for the ODBC driver manager, for tests of database code
// that needs no real engine (server dialects, fault injection): it records
// every statement and the parameter values at each execution, answers
// queries with scripted rows and fails the statements it is told to.
#include "core/database/odbc/OdbcConnection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace fakeodbc {

struct Null {};
using Cell = std::variant<Null, std::int64_t, double, std::string>;
using Row = std::vector<Cell>;

// One statement as the fake saw it: its text and, for each execution, the
// values of its parameters then.
struct Execution {
    std::string sql;
    std::vector<Cell> params;
};

// Shared by the driver manager and every connection it made.
struct Script {
    // Every ExecDirect and every Execute of a prepared statement, in order.
    std::vector<Execution> executions;
    std::vector<std::string> connectionStrings;
    int commits = 0;
    int rollbacks = 0;

    bool openSucceeds = true;
    odbc::Diagnostic openError{"08001", 2002, "cannot connect"};

    // The first rule whose text occurs in a statement decides its answer:
    // rows for a query, or a failure.
    struct Rule {
        std::string contains;
        std::vector<Row> rows;
        bool fails = false;
        odbc::Diagnostic error;
        std::int64_t rowCount = 0;
    };
    std::vector<Rule> rules;
    // Fails the n-th execution (1-based) of statements containing the text.
    struct Fault {
        std::string contains;
        int nth = 1;
        odbc::Diagnostic error;
        int seen = 0;
    };
    std::vector<Fault> faults;

    void Answer(const std::string& contains, std::vector<Row> rows, std::int64_t rowCount = 0)
    {
        rules.push_back({contains, std::move(rows), false, {}, rowCount});
    }
    void Fail(const std::string& contains, odbc::Diagnostic error)
    {
        rules.push_back({contains, {}, true, std::move(error), 0});
    }
    void FailNth(const std::string& contains, int nth, odbc::Diagnostic error)
    {
        faults.push_back({contains, nth, std::move(error), 0});
    }
    std::vector<std::string> Statements() const;
};

class DriverManager : public odbc::DriverManager {
public:
    DriverManager() : script_(std::make_shared<Script>()) {}

    Script& GetScript() { return *script_; }

    bool EnsureEnvironment() override { return environmentOk; }
    void ReleaseEnvironment() override { ++environmentReleases; }
    std::unique_ptr<odbc::Connection> NewConnection() override;
    bool ConfigDataSource(DataSourceRequest request, const std::string& driver,
                          const std::string& attributes) override;
    odbc::Diagnostic InstallerError() override { return installerError; }

    bool environmentOk = true;
    int environmentReleases = 0;
    bool configSucceeds = true;
    odbc::Diagnostic installerError{"", 11, "driver not found"};
    struct ConfigCall {
        DataSourceRequest request;
        std::string driver;
        std::string attributes;
    };
    std::vector<ConfigCall> configCalls;

private:
    std::shared_ptr<Script> script_;
};

}  // namespace fakeodbc
