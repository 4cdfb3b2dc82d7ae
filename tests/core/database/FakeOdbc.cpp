/*
 * Puts scripted behaviour at the ODBC level, either with no engine at all or in front of a real
 * one. The engineless connection records each statement with a copy of its parameters, asks the
 * script for a fault, then takes the answer of the first matching rule and serves its rows through
 * Fetch and the getters. The wrapping connection asks the same script first and passes on whatever
 * is not faulted. A driver manager and its connections share one script, so counts and armed
 * faults run across connections. A refused statement or commit leaves its diagnostic pending, and
 * Errors() shows it only after CollectErrors().
 */
#include "tests/core/database/FakeOdbc.h"

#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace fakeodbc {
namespace {

// Copies the value out at execution time, since a parameter only points to the caller's buffer,
// which may hold something else by the next execution. Integers widen to 64 bits and floats to
// double, so tests compare against few cell types.
Cell ReadBound(const odbc::Parameter& p)
{
    // Tested before the buffer is touched, so a null parameter's buffer is never read.
    if (p.indicator != nullptr && *p.indicator == odbc::kNullData)
        return Null{};
    switch (p.cType) {
    case odbc::CType::Int16: return static_cast<std::int64_t>(*static_cast<const std::int16_t*>(p.buffer));
    case odbc::CType::Int32: return static_cast<std::int64_t>(*static_cast<const std::int32_t*>(p.buffer));
    case odbc::CType::Int64: return *static_cast<const std::int64_t*>(p.buffer);
    case odbc::CType::Double: return *static_cast<const double*>(p.buffer);
    case odbc::CType::Float: return static_cast<double>(*static_cast<const float*>(p.buffer));
    case odbc::CType::Char:
    case odbc::CType::Binary: {
        const char* data = static_cast<const char*>(p.buffer);
        // Without a length the data ends at its first zero byte; with one, zero bytes are kept.
        // For the five bytes a, b, zero, c, d an indicator of 5 records all five, while kNts
        // records only "ab".
        const bool terminated = p.indicator == nullptr || *p.indicator == odbc::kNts;
        const std::size_t n = terminated ? std::strlen(data) : static_cast<std::size_t>(*p.indicator);
        return std::string(data, n);
    }
    }
    return Null{};
}

// Run() fills the rows, Fetch() moves one of them into the current row, and the getters convert
// cells of that row. Transactions are not modelled: commits and rollbacks are counted and may be
// refused, but undo nothing.
class Connection final : public odbc::Connection {
public:
    explicit Connection(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    bool Open(const std::string& connectionString) override
    {
        script_->connectionStrings.push_back(connectionString);
        errors_.Clear();
        if (!script_->openSucceeds) {
            errors_.Add(script_->openError);
            return false;
        }
        open_ = true;
        return true;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    bool Commit() override
    {
        // Refused commits count as well.
        ++script_->commits;
        if (const std::optional<odbc::Diagnostic> fault = script_->CommitFault()) {
            pending_ = *fault;
            return false;
        }
        return open_;
    }
    bool Rollback() override
    {
        ++script_->rollbacks;
        // Each refusal uses up one: with a value of 2 the next two rollbacks fail and the third
        // answers normally.
        if (script_->refuseRollbacks > 0) {
            --script_->refuseRollbacks;
            pending_ = odbc::Diagnostic{"25000", 0, "invalid transaction state"};
            return false;
        }
        return open_;
    }
    void ResetStatement() override
    {
        // The prepared text stays. Bindings go only here, not after an execution, so repeated
        // Execute() calls read the same buffers again.
        bindings_.clear();
        rows_.clear();
        next_ = 0;
    }
    odbc::Status ExecDirect(const std::string& sql) override { return Run(sql); }
    odbc::Status Prepare(const std::string& sql) override
    {
        // Faults are not asked for here; a prepared statement that is to fail does so in
        // Execute().
        prepared_ = sql;
        return open_ ? odbc::Status::Success : odbc::Status::Error;
    }
    odbc::Status BindParameter(int number, const odbc::Parameter& parameter) override
    {
        // Stores the pointers, not the value, so the buffer must stay alive until the statement
        // has run.
        bindings_[number] = parameter;
        return odbc::Status::Success;
    }
    odbc::Status SetParamsetSize(std::size_t) override { return odbc::Status::Success; }
    odbc::Status Execute() override { return Run(prepared_); }
    odbc::Status Fetch() override
    {
        if (next_ >= rows_.size())
            return odbc::Status::NoData;
        current_ = rows_[next_++];
        return odbc::Status::Success;
    }
    odbc::Status GetInt(int column, std::int64_t& value, bool& isNull) override
    {
        // A double is cut towards zero, 2.9 giving 2. Text is read up to the first character that
        // is no digit, "12ab" giving 12; text without a leading number leaves the value as it was.
        return Read(column, isNull, [&](const Cell& c) {
            if (auto* i = std::get_if<std::int64_t>(&c))
                value = *i;
            else if (auto* d = std::get_if<double>(&c))
                value = static_cast<std::int64_t>(*d);
            else
                std::from_chars(std::get<std::string>(c).data(),
                                std::get<std::string>(c).data() + std::get<std::string>(c).size(), value);
        });
    }
    odbc::Status GetDouble(int column, double& value, bool& isNull) override
    {
        return Read(column, isNull, [&](const Cell& c) {
            if (auto* i = std::get_if<std::int64_t>(&c))
                value = static_cast<double>(*i);
            else if (auto* d = std::get_if<double>(&c))
                value = *d;
            else
                std::from_chars(std::get<std::string>(c).data(),
                                std::get<std::string>(c).data() + std::get<std::string>(c).size(), value);
        });
    }
    odbc::Status GetText(int column, std::string& value, bool& isNull) override
    {
        // std::to_string writes a double with six decimals, so 0.5 becomes "0.500000". A test that
        // needs another form has to script the cell as text.
        return Read(column, isNull, [&](const Cell& c) {
            if (auto* i = std::get_if<std::int64_t>(&c))
                value = std::to_string(*i);
            else if (auto* d = std::get_if<double>(&c))
                value = std::to_string(*d);
            else
                value = std::get<std::string>(c);
        });
    }
    odbc::Status GetBinary(int column, std::vector<std::uint8_t>& value, bool& isNull) override
    {
        // Goes through the text form, so an integer cell of 12 yields the two digit characters,
        // not the bytes of the number.
        std::string s;
        const odbc::Status st = GetText(column, s, isNull);
        if (odbc::Succeeded(st) && !isNull)
            value.assign(s.begin(), s.end());
        return st;
    }
    std::int64_t RowCount() override { return rowCount_; }
    bool TableExists(const std::string&) override { return false; }
    void CollectErrors() override
    {
        // The pending diagnostic comes before the "not connected" one and is kept, so asking twice
        // gives the same answer until the next statement clears it.
        errors_.Clear();
        if (pending_)
            errors_.Add(*pending_);
        else if (!open_)
            errors_.Add({"08003", 0, "not connected"});
    }
    odbc::ErrorList& Errors() override { return errors_; }

private:
    // Columns count from 1: a row of three cells takes 1 to 3, and column 1 is index 0. Before the
    // first Fetch() the current row is empty, so every column is an error. A null cell sets the
    // flag and leaves the caller's value alone.
    template <typename Convert>
    odbc::Status Read(int column, bool& isNull, Convert convert)
    {
        isNull = false;
        if (column < 1 || static_cast<std::size_t>(column) > current_.size())
            return odbc::Status::Error;
        const Cell& c = current_[column - 1];
        if (std::holds_alternative<Null>(c))
            isNull = true;
        else
            convert(c);
        return odbc::Status::Success;
    }

    // The order is fixed: record, then faults, then rules, then the default. A refused statement
    // is therefore still recorded, while one on a closed connection is not.
    odbc::Status Run(const std::string& sql)
    {
        pending_.reset();
        rows_.clear();
        next_ = 0;
        rowCount_ = 0;
        if (!open_)
            return odbc::Status::Error;
        Execution e{sql, {}};
        // Numbers without a binding become nulls: with only 1 and 3 bound, the list grows to three
        // cells and the second stays null.
        for (const auto& [number, p] : bindings_) {
            if (e.params.size() < static_cast<std::size_t>(number))
                e.params.resize(number, Null{});
            e.params[number - 1] = ReadBound(p);
        }
        script_->executions.push_back(std::move(e));
        // Asked before the rules, so a fault wins over a scripted answer, and a statement that a
        // rule answers can still arm a commit fault.
        if (const std::optional<odbc::Diagnostic> fault = script_->StatementFault(sql)) {
            pending_ = *fault;
            return odbc::Status::Error;
        }
        // The rule added first wins, so a rule for "SELECT" hides a later one for "SELECT id".
        for (const Script::Rule& r : script_->rules) {
            if (sql.find(r.contains) == std::string::npos)
                continue;
            if (r.fails) {
                pending_ = r.error;
                return odbc::Status::Error;
            }
            rows_ = r.rows;
            rowCount_ = r.rowCount;
            return odbc::Status::Success;
        }
        // The scripted engine keeps its transaction through every failure:
        // asked to begin one, it answers as SQLite does inside one.
        if (sql == "BEGIN") {
            pending_ = odbc::Diagnostic{"HY000", 1, "cannot start a transaction within a transaction"};
            return odbc::Status::Error;
        }
        // A statement that nothing matches succeeds with no rows, so the first Fetch() after it
        // answers NoData.
        return odbc::Status::Success;
    }

    std::shared_ptr<Script> script_;
    bool open_ = false;
    std::string prepared_;
    std::map<int, odbc::Parameter> bindings_;
    std::vector<Row> rows_;
    std::size_t next_ = 0;
    Row current_;
    std::int64_t rowCount_ = 0;
    std::optional<odbc::Diagnostic> pending_;
    odbc::ErrorList errors_;
};

}  // namespace

// Commit faults are armed before the statement's own faults are looked at, so even a statement
// refused here arms them. The first fault that fires ends the search, and those after it don't
// count this statement.
std::optional<odbc::Diagnostic> Script::StatementFault(const std::string& sql)
{
    // The word struct is needed because the member function CommitFault hides the type of the same
    // name.
    for (struct CommitFault& c : commitFaults) {
        if (!c.after.empty() && sql.find(c.after) != std::string::npos)
            c.armed = true;
    }
    for (RepeatedCommitFault& r : repeatedCommitFaults) {
        if (r.times > 0 && sql.find(r.contains) != std::string::npos)
            r.armed = true;
    }
    for (Fault& f : faults) {
        // With nth 2 the first match passes, the second fails and later ones pass again. After the
        // increment the count is never 0, so kEvery needs the second comparison.
        if (sql.find(f.contains) != std::string::npos && (++f.seen == f.nth || f.nth == kEvery))
            return f.error;
    }
    return std::nullopt;
}

// Repeated faults go first; when one fires, the n-th commit faults neither see nor count this
// commit.
std::optional<odbc::Diagnostic> Script::CommitFault()
{
    // Reset on every call, so the flag describes this commit only. FaultyConnection reads it right
    // after the call.
    lastCommitFaultEndsTransaction = false;
    for (RepeatedCommitFault& r : repeatedCommitFaults) {
        if (!r.armed)
            continue;
        // Each refusal needs the statement to run again. With times 2, two transactions that ran
        // it are refused at their commit, and the third no longer arms the fault.
        r.armed = false;
        if (r.times > 0) {
            --r.times;
            return r.error;
        }
    }
    for (struct CommitFault& f : commitFaults) {
        // A fault bound to a statement starts counting commits once that statement has been seen;
        // one without a text counts from the start.
        if (!f.after.empty() && !f.armed)
            continue;
        if (++f.seen == f.nth) {
            lastCommitFaultEndsTransaction = f.engineEndsTransaction;
            return f.error;
        }
    }
    return std::nullopt;
}

std::vector<std::string> Script::Statements() const
{
    std::vector<std::string> out;
    for (const Execution& e : executions)
        out.push_back(e.sql);
    return out;
}

std::unique_ptr<odbc::Connection> DriverManager::NewConnection()
{
    return std::make_unique<Connection>(script_);
}

namespace {

// A real connection with the script's faults in front of it.
class FaultyConnection final : public ForwardingConnection {
public:
    FaultyConnection(std::unique_ptr<odbc::Connection> inner, std::shared_ptr<Script> script)
        : ForwardingConnection(std::move(inner)), script_(std::move(script))
    {
    }

    bool Commit() override
    {
        ++script_->commits;
        if (const std::optional<odbc::Diagnostic> fault = script_->CommitFault()) {
            // The engine's own rollback: past the driver, which keeps
            // counting its transaction open.
            if (script_->lastCommitFaultEndsTransaction)
                static_cast<void>(ForwardingConnection::ExecDirect("ROLLBACK"));  // the refusal below is the point
            pending_ = *fault;
            return false;
        }
        return ForwardingConnection::Commit();
    }
    bool Rollback() override
    {
        ++script_->rollbacks;
        // The statements that armed these faults are taken back with the transaction, so the next
        // commit must not be refused on their account. The remaining times stay as they are.
        for (Script::RepeatedCommitFault& r : script_->repeatedCommitFaults)
            r.armed = false;
        return ForwardingConnection::Rollback();
    }
    odbc::Status ExecDirect(const std::string& sql) override
    {
        // A faulted statement never reaches the engine, so it changes nothing there.
        if (Faulted(sql))
            return odbc::Status::Error;
        return ForwardingConnection::ExecDirect(sql);
    }
    odbc::Status Prepare(const std::string& sql) override
    {
        // Kept because Execute() is given no text and faults are matched by text.
        prepared_ = sql;
        return ForwardingConnection::Prepare(sql);
    }
    odbc::Status Execute() override
    {
        if (Faulted(prepared_))
            return odbc::Status::Error;
        return ForwardingConnection::Execute();
    }
    void CollectErrors() override
    {
        // With no fault waiting, the errors come from the engine. Otherwise the fault is handed
        // out once: the exchange empties it, so a further call asks the engine again.
        if (!pending_) {
            own_ = false;
            ForwardingConnection::CollectErrors();
            return;
        }
        errors_.Clear();
        errors_.Add(*std::exchange(pending_, std::nullopt));
        own_ = true;
    }
    odbc::ErrorList& Errors() override { return own_ ? errors_ : ForwardingConnection::Errors(); }

private:
    bool Faulted(const std::string& sql)
    {
        // Each new statement turns Errors() back to the engine's list until a fault is collected
        // again.
        own_ = false;
        const std::optional<odbc::Diagnostic> fault = script_->StatementFault(sql);
        if (fault)
            pending_ = *fault;
        return fault.has_value();
    }

    std::shared_ptr<Script> script_;
    std::string prepared_;
    std::optional<odbc::Diagnostic> pending_;
    odbc::ErrorList errors_;
    bool own_ = false;  // Errors() answers the fault's error, not the engine's
};

}  // namespace

std::unique_ptr<odbc::Connection> FaultyDriverManager::NewConnection()
{
    std::unique_ptr<odbc::Connection> inner = Inner().NewConnection();
    // A failure to make the real connection is passed on as null, not wrapped.
    if (!inner)
        return nullptr;
    return std::make_unique<FaultyConnection>(std::move(inner), script_);
}

bool DriverManager::ConfigDataSource(DataSourceRequest request, const std::string& driver,
                                     const std::string& attributes)
{
    configCalls.push_back({request, driver, attributes});
    // Removing a data source succeeds even when configSucceeds is false; only the other requests
    // can be made to fail. Every request is recorded either way.
    return request == DataSourceRequest::Remove || configSucceeds;
}

}  // namespace fakeodbc
