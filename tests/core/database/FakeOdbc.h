#pragma once

// A scripted stand-in for the ODBC driver manager, for tests of database code
// that needs no real engine (server dialects, fault injection): it records
// every statement and the parameter values at each execution, answers
// queries with scripted rows and fails the statements it is told to.
#include "core/database/odbc/OdbcConnection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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
    // Fails the n-th commit (1-based, counted from when the fault was made)
    // as a full disk refuses it.
    struct CommitFault {
        int nth = 1;
        odbc::Diagnostic error;
        int seen = 0;
        // When set, only commits after a statement containing it count, and
        // the first such commit fails.
        std::string after;
        bool armed = false;
        // The engine ends the transaction itself before the refusal, as
        // SQLite does on a full disk, and its driver is not told (a real
        // connection gets a ROLLBACK statement behind the driver's back).
        bool engineEndsTransaction = false;
    };
    std::vector<CommitFault> commitFaults;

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
    // Fails every statement that contains the text, prepared ones too (a
    // disk full throughout), until the fault is removed from `faults`.
    void FailEvery(const std::string& contains, odbc::Diagnostic error)
    {
        faults.push_back({contains, kEvery, std::move(error), 0});
    }
    static constexpr int kEvery = 0;
    void FailCommit(int nth, odbc::Diagnostic error = {"HY000", 13, "database or disk is full"})
    {
        commitFaults.push_back({nth, std::move(error), 0, {}, false, false});
    }
    // Fails the n-th commit after the engine took the whole transaction back
    // on its own, as SQLite does when the disk is full at the commit.
    void FailCommitEndingTransaction(int nth, odbc::Diagnostic error = {"HY000", 13, "database or disk is full"})
    {
        commitFaults.push_back({nth, std::move(error), 0, {}, false, true});
    }
    // Fails the first commit after a statement that contains the text; with
    // `engineEnds` the engine takes the transaction back first, as
    // FailCommitEndingTransaction.
    void FailCommitAfter(const std::string& contains,
                         odbc::Diagnostic error = {"HY000", 13, "database or disk is full"}, bool engineEnds = false)
    {
        commitFaults.push_back({1, std::move(error), 0, contains, false, engineEnds});
    }
    // Fails the commit of each of the next `times` transactions that ran a
    // statement containing the text (a disk that stays full for that many
    // tries of the same work, the take-back of an operation say).
    void FailCommitsOfTransactionsWith(const std::string& contains, int times,
                                       odbc::Diagnostic error = {"HY000", 13, "database or disk is full"})
    {
        repeatedCommitFaults.push_back({contains, times, std::move(error), false});
    }
    struct RepeatedCommitFault {
        std::string contains;
        int times = 0;
        odbc::Diagnostic error;
        bool armed = false;  // the open transaction ran such a statement
    };
    std::vector<RepeatedCommitFault> repeatedCommitFaults;
    // How many of the next rollbacks are refused (a driver that lost track
    // of its transaction).
    int refuseRollbacks = 0;
    // The error of the fault that fails this statement or commit, if one
    // does (counting it as seen).
    std::optional<odbc::Diagnostic> StatementFault(const std::string& sql);
    std::optional<odbc::Diagnostic> CommitFault();
    // Whether the fault CommitFault last answered ends the transaction.
    bool lastCommitFaultEndsTransaction = false;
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

// A connection that hands every call to another one; test doubles derive
// from it and change the few calls they are about.
class ForwardingConnection : public odbc::Connection {
public:
    explicit ForwardingConnection(std::unique_ptr<odbc::Connection> inner) : inner_(std::move(inner)) {}

    bool Open(const std::string& connectionString) override { return inner_->Open(connectionString); }
    void Close() override { inner_->Close(); }
    bool IsOpen() const override { return inner_->IsOpen(); }
    bool Commit() override { return inner_->Commit(); }
    bool Rollback() override { return inner_->Rollback(); }
    void ResetStatement() override { inner_->ResetStatement(); }
    odbc::Status ExecDirect(const std::string& sql) override { return inner_->ExecDirect(sql); }
    odbc::Status Prepare(const std::string& sql) override { return inner_->Prepare(sql); }
    odbc::Status BindParameter(int number, const odbc::Parameter& parameter) override
    {
        return inner_->BindParameter(number, parameter);
    }
    odbc::Status SetParamsetSize(std::size_t rows) override { return inner_->SetParamsetSize(rows); }
    odbc::Status Execute() override { return inner_->Execute(); }
    odbc::Status Fetch() override { return inner_->Fetch(); }
    odbc::Status FetchBlock(const std::vector<odbc::BlockColumn>& columns, std::size_t rows,
                            std::size_t& fetched) override
    {
        return inner_->FetchBlock(columns, rows, fetched);
    }
    odbc::Status GetInt(int column, std::int64_t& value, bool& isNull) override
    {
        return inner_->GetInt(column, value, isNull);
    }
    odbc::Status GetDouble(int column, double& value, bool& isNull) override
    {
        return inner_->GetDouble(column, value, isNull);
    }
    odbc::Status GetText(int column, std::string& value, bool& isNull) override
    {
        return inner_->GetText(column, value, isNull);
    }
    odbc::Status GetBinary(int column, std::vector<std::uint8_t>& value, bool& isNull) override
    {
        return inner_->GetBinary(column, value, isNull);
    }
    std::int64_t RowCount() override { return inner_->RowCount(); }
    bool TableExists(const std::string& name) override { return inner_->TableExists(name); }
    void CollectErrors() override { inner_->CollectErrors(); }
    odbc::ErrorList& Errors() override { return inner_->Errors(); }

private:
    std::unique_ptr<odbc::Connection> inner_;
};

// A driver manager that hands every call to another one; doubles derive from
// it and wrap the connections it makes.
class ForwardingDriverManager : public odbc::DriverManager {
public:
    explicit ForwardingDriverManager(odbc::DriverManager& inner) : inner_(inner) {}

    bool EnsureEnvironment() override { return inner_.EnsureEnvironment(); }
    void ReleaseEnvironment() override { inner_.ReleaseEnvironment(); }
    std::unique_ptr<odbc::Connection> NewConnection() override { return inner_.NewConnection(); }
    bool ConfigDataSource(DataSourceRequest request, const std::string& driver,
                          const std::string& attributes) override
    {
        return inner_.ConfigDataSource(request, driver, attributes);
    }
    odbc::Diagnostic InstallerError() override { return inner_.InstallerError(); }

protected:
    odbc::DriverManager& Inner() { return inner_; }

private:
    odbc::DriverManager& inner_;
};

// A real driver manager (a SQLite file, the test server) whose connections
// fail what the script's faults name: the n-th statement containing a text
// (FailNth) and the n-th commit (FailCommit), with the fault's error, while
// everything else reaches the real engine. Only the faults and the commit
// and rollback counts of the script are used. Rows sent before a failed
// commit stay in the open transaction, as an engine that refused to commit
// keeps them until the rollback.
class FaultyDriverManager : public ForwardingDriverManager {
public:
    explicit FaultyDriverManager(odbc::DriverManager& inner)
        : ForwardingDriverManager(inner), script_(std::make_shared<Script>())
    {
    }

    Script& GetScript() { return *script_; }
    std::unique_ptr<odbc::Connection> NewConnection() override;

private:
    std::shared_ptr<Script> script_;
};

}  // namespace fakeodbc
