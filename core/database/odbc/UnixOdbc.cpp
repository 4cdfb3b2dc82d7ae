// The unixODBC implementation of odbc::Connection and odbc::DriverManager.
#include "core/database/odbc/OdbcConnection.h"

#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <type_traits>
#include <utility>

static_assert(std::is_same_v<SQLLEN, odbc::Length>, "odbc::Length must be the driver manager's SQLLEN");

namespace odbc {
namespace {

Status ToStatus(SQLRETURN rc)
{
    switch (rc) {
    case SQL_SUCCESS: return Status::Success;
    case SQL_SUCCESS_WITH_INFO: return Status::SuccessWithInfo;
    case SQL_NO_DATA: return Status::NoData;
    default: return Status::Error;
    }
}

SQLSMALLINT ToC(CType t)
{
    switch (t) {
    case CType::Int16: return SQL_C_SSHORT;
    case CType::Int32: return SQL_C_SLONG;
    case CType::Int64: return SQL_C_SBIGINT;
    case CType::Double: return SQL_C_DOUBLE;
    case CType::Float: return SQL_C_FLOAT;
    case CType::Char: return SQL_C_CHAR;
    case CType::Binary: return SQL_C_BINARY;
    }
    return SQL_C_DEFAULT;
}

SQLSMALLINT ToSql(SqlType t)
{
    switch (t) {
    case SqlType::SmallInt: return SQL_SMALLINT;
    case SqlType::Integer: return SQL_INTEGER;
    case SqlType::BigInt: return SQL_BIGINT;
    case SqlType::Real: return SQL_REAL;
    case SqlType::Double: return SQL_DOUBLE;
    case SqlType::VarChar: return SQL_VARCHAR;
    case SqlType::LongVarChar: return SQL_LONGVARCHAR;
    case SqlType::VarBinary: return SQL_VARBINARY;
    case SqlType::LongVarBinary: return SQL_LONGVARBINARY;
    }
    return SQL_UNKNOWN_TYPE;
}

SQLSMALLINT ToDirection(Direction d)
{
    switch (d) {
    case Direction::Input: return SQL_PARAM_INPUT;
    case Direction::Output: return SQL_PARAM_OUTPUT;
    case Direction::InputOutput: return SQL_PARAM_INPUT_OUTPUT;
    }
    return SQL_PARAM_INPUT;
}

void ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle, ErrorList& into)
{
    if (handle == SQL_NULL_HANDLE)
        return;
    for (SQLSMALLINT i = 1; i <= static_cast<SQLSMALLINT>(ErrorList::kMaxEntries); ++i) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::array<SQLCHAR, 1024> text{};
        SQLSMALLINT len = 0;
        const SQLRETURN rc =
            SQLGetDiagRec(type, handle, i, state, &native, text.data(), static_cast<SQLSMALLINT>(text.size()), &len);
        if (!SQL_SUCCEEDED(rc))
            break;
        into.Add({reinterpret_cast<const char*>(state), native, reinterpret_cast<const char*>(text.data())});
    }
}

// Owns one ODBC handle and frees it once.
template <SQLSMALLINT Type>
class Handle {
public:
    Handle() = default;
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    SQLRETURN Allocate(SQLHANDLE parent)
    {
        Reset();
        return SQLAllocHandle(Type, parent, &handle_);
    }
    void Reset()
    {
        if (handle_ != SQL_NULL_HANDLE)
            SQLFreeHandle(Type, handle_);
        handle_ = SQL_NULL_HANDLE;
    }
    SQLHANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }

private:
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// The process-wide environment; shared so that connections outlive its release.
struct Environment {
    Handle<SQL_HANDLE_ENV> env;
};

class UnixOdbcConnection final : public Connection {
public:
    explicit UnixOdbcConnection(std::shared_ptr<Environment> env) : env_(std::move(env)) {}
    ~UnixOdbcConnection() override { Close(); }

    bool Open(const std::string& connectionString) override
    {
        Close();
        errors_.Clear();
        if (!env_ || !env_->env) {
            errors_.Add({"HY010", 0, "no ODBC environment"});
            return false;
        }
        if (!SQL_SUCCEEDED(dbc_.Allocate(env_->env.Get()))) {
            ReadDiagnostics(SQL_HANDLE_ENV, env_->env.Get(), errors_);
            return false;
        }
        SQLSMALLINT outLen = 0;
        std::array<SQLCHAR, 2048> out{};
        const SQLRETURN rc = SQLDriverConnect(dbc_.Get(), nullptr,
                                              reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString.c_str())),
                                              SQL_NTS, out.data(), static_cast<SQLSMALLINT>(out.size()), &outLen,
                                              SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            ReadDiagnostics(SQL_HANDLE_DBC, dbc_.Get(), errors_);
            dbc_.Reset();
            return false;
        }
        connected_ = true;
        lastType_ = SQL_HANDLE_DBC;
        if (!SQL_SUCCEEDED(SQLSetConnectAttr(dbc_.Get(), SQL_ATTR_AUTOCOMMIT,
                                             reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER)) ||
            !SQL_SUCCEEDED(stmt_.Allocate(dbc_.Get()))) {
            ReadDiagnostics(SQL_HANDLE_DBC, dbc_.Get(), errors_);
            Close();
            return false;
        }
        current_ = stmt_.Get();
        keepsPrepared_ = DbmsName() == "SQLite";
        return true;
    }

    void Close() override
    {
        ReleaseBlock();
        prepared_.clear();
        pending_.clear();
        current_ = SQL_NULL_HSTMT;
        keepsPrepared_ = false;
        stmt_.Reset();
        if (connected_) {
            SQLEndTran(SQL_HANDLE_DBC, dbc_.Get(), SQL_ROLLBACK);
            SQLDisconnect(dbc_.Get());
            connected_ = false;
        }
        dbc_.Reset();
    }

    bool IsOpen() const override { return connected_; }

    bool Commit() override { return EndTransaction(SQL_COMMIT); }
    bool Rollback() override { return EndTransaction(SQL_ROLLBACK); }

    void ResetStatement() override
    {
        if (!stmt_)
            return;
        ReleaseBlock();
        pending_.clear();
        SQLFreeStmt(current_, SQL_CLOSE);
        // A kept statement keeps its bindings in the driver: the next
        // execution binds again only what changed (see BindPending).
        if (KeptStatement* kept = Kept(current_))
            kept->cleared = true;
        else
            SQLFreeStmt(current_, SQL_RESET_PARAMS);
        if (paramsetSize_ != 1) {
            SQLSetStmtAttr(current_, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
            paramsetSize_ = 1;
        }
    }

    Status ExecDirect(const std::string& sql) override
    {
        if (!Ready())
            return Status::Error;
        ReleaseBlock();
        if (keepsPrepared_ && !SwitchTo(stmt_.Get()))
            return Status::Error;
        return OnStatement(SQLExecDirect(current_, SqlText(sql), SQL_NTS));
    }

    Status Prepare(const std::string& sql) override
    {
        if (!Ready())
            return Status::Error;
        ReleaseBlock();
        if (!keepsPrepared_)
            return OnStatement(SQLPrepare(current_, SqlText(sql), SQL_NTS));
        return PrepareKept(sql);
    }

    Status BindParameter(int number, const Parameter& p) override
    {
        if (!Ready())
            return Status::Error;
        // Kept statements take their parameters when they run: only then is
        // the handle that runs them known.
        if (keepsPrepared_) {
            pending_.emplace_back(number, p);
            return Status::Success;
        }
        return Bind(current_, number, p);
    }

    Status SetParamsetSize(std::size_t rows) override
    {
        if (!Ready())
            return Status::Error;
        const Status s = OnStatement(SQLSetStmtAttr(current_, SQL_ATTR_PARAMSET_SIZE,
                                                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(rows)), 0));
        if (Succeeded(s))
            paramsetSize_ = rows;
        return s;
    }

    Status Execute() override
    {
        if (!Ready())
            return Status::Error;
        ReleaseBlock();
        if (!BindPending()) {
            Forget(current_);
            return Status::Error;
        }
        const Status s = OnStatement(SQLExecute(current_));
        // A statement whose execution failed is prepared afresh next time.
        if (!Succeeded(s) && s != Status::NoData)
            Forget(current_);
        return s;
    }

    Status Fetch() override
    {
        if (!Ready())
            return Status::Error;
        // SQLite's driver refuses to fetch from a statement without result
        // columns (an insert it took for a query) unless the handle once
        // held one with columns; such a statement has no rows.
        if (current_ != stmt_.Get()) {
            SQLSMALLINT columns = 0;
            if (SQL_SUCCEEDED(SQLNumResultCols(current_, &columns)) && columns == 0) {
                lastType_ = SQL_HANDLE_STMT;
                return Status::NoData;
            }
        }
        ReleaseBlock();
        return OnStatement(SQLFetch(current_));
    }

    Status FetchBlock(const std::vector<BlockColumn>& columns, std::size_t rows, std::size_t& fetched) override
    {
        fetched = 0;
        if (!Ready())
            return Status::Error;
        if (rows == 0)
            return Status::Success;
        for (const BlockColumn& c : columns)
            if (!(c.cType == CType::Int64 || (c.cType == CType::Char && c.elementBytes > 0)))
                return Connection::FetchBlock(columns, rows, fetched);
        // The columns stay bound until the handle is used otherwise (a row
        // fetch, another statement): undoing it here would clear a failed
        // fetch's diagnostics before they are read.
        ReleaseBlock();
        blockHandle_ = current_;
        blockStatus_.assign(rows, SQL_ROW_SUCCESS);
        blockFetched_ = 0;
        Status s = OnStatement(SQLSetStmtAttr(current_, SQL_ATTR_ROW_BIND_TYPE,
                                              reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0));
        if (Succeeded(s))
            s = OnStatement(SQLSetStmtAttr(current_, SQL_ATTR_ROW_ARRAY_SIZE,
                                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(rows)), 0));
        if (Succeeded(s))
            s = OnStatement(SQLSetStmtAttr(current_, SQL_ATTR_ROWS_FETCHED_PTR, &blockFetched_, 0));
        if (Succeeded(s))
            s = OnStatement(SQLSetStmtAttr(current_, SQL_ATTR_ROW_STATUS_PTR, blockStatus_.data(), 0));
        for (std::size_t c = 0; c < columns.size() && Succeeded(s); ++c) {
            const BlockColumn& column = columns[c];
            s = OnStatement(SQLBindCol(current_, static_cast<SQLUSMALLINT>(c + 1), ToC(column.cType), column.buffer,
                                       column.cType == CType::Char ? column.elementBytes : 0,
                                       reinterpret_cast<SQLLEN*>(column.indicators)));
        }
        if (Succeeded(s))
            s = OnStatement(SQLFetch(current_));
        if (!Succeeded(s))
            return s;
        fetched = std::min<std::size_t>(blockFetched_, rows);
        for (std::size_t r = 0; r < fetched; ++r)
            if (blockStatus_[r] == SQL_ROW_ERROR)
                return Status::Error;
        // MariaDB's driver fills a cut text to the element's end without
        // the NUL: every text gets its NUL where it ends or is cut.
        for (const BlockColumn& column : columns) {
            if (column.cType != CType::Char)
                continue;
            char* const texts = static_cast<char*>(column.buffer);
            const auto last = static_cast<std::size_t>(column.elementBytes) - 1;
            for (std::size_t r = 0; r < fetched; ++r) {
                const Length length = column.indicators[r];
                if (length == kNullData)
                    continue;
                const std::size_t end = length < 0 ? last : std::min(static_cast<std::size_t>(length), last);
                texts[r * (last + 1) + end] = '\0';
            }
        }
        return s;
    }

    Status GetInt(int column, std::int64_t& value, bool& isNull) override
    {
        SQLBIGINT v = 0;
        return GetFixed(column, SQL_C_SBIGINT, &v, [&] { value = v; }, isNull);
    }

    Status GetDouble(int column, double& value, bool& isNull) override
    {
        double v = 0;
        return GetFixed(column, SQL_C_DOUBLE, &v, [&] { value = v; }, isNull);
    }

    Status GetText(int column, std::string& value, bool& isNull) override
    {
        std::vector<std::uint8_t> bytes;
        const Status s = GetChunked(column, SQL_C_CHAR, bytes, isNull);
        if (Succeeded(s) && !isNull)
            value.assign(bytes.begin(), bytes.end());
        return s;
    }

    Status GetBinary(int column, std::vector<std::uint8_t>& value, bool& isNull) override
    {
        std::vector<std::uint8_t> bytes;
        const Status s = GetChunked(column, SQL_C_BINARY, bytes, isNull);
        if (Succeeded(s) && !isNull)
            value = std::move(bytes);
        return s;
    }

    std::int64_t RowCount() override
    {
        SQLLEN n = -1;
        if (!Ready() || !SQL_SUCCEEDED(SQLRowCount(current_, &n)))
            return -1;
        return n;
    }

    bool TableExists(const std::string& name) override
    {
        if (!connected_)
            return false;
        // A statement of its own, so that an open result set survives; the
        // name is a pattern to the catalogue ('_' matches anything), so every
        // row is compared with the exact name.
        Handle<SQL_HANDLE_STMT> s;
        if (!SQL_SUCCEEDED(s.Allocate(dbc_.Get())))
            return false;
        SQLCHAR type[] = "TABLE";
        if (!SQL_SUCCEEDED(SQLTables(s.Get(), nullptr, 0, nullptr, 0, SqlText(name), SQL_NTS, type, SQL_NTS)))
            return false;
        while (SQL_SUCCEEDED(SQLFetch(s.Get()))) {
            std::array<char, 256> found{};
            SQLLEN ind = 0;
            if (SQL_SUCCEEDED(SQLGetData(s.Get(), 3, SQL_C_CHAR, found.data(), found.size(), &ind)) &&
                ind != SQL_NULL_DATA && name == found.data())
                return true;
        }
        return false;
    }

    void CollectErrors() override
    {
        errors_.Clear();
        if (lastType_ == SQL_HANDLE_STMT)
            ReadDiagnostics(SQL_HANDLE_STMT, current_, errors_);
        else
            ReadDiagnostics(SQL_HANDLE_DBC, dbc_.Get(), errors_);
        if (errors_.Empty() && !connected_)
            errors_.Add({"08003", 0, "not connected"});
    }

    ErrorList& Errors() override { return errors_; }

private:
    static SQLCHAR* SqlText(const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); }

    bool Ready()
    {
        if (stmt_)
            return true;
        lastType_ = SQL_HANDLE_DBC;
        return false;
    }

    Status OnStatement(SQLRETURN rc)
    {
        lastType_ = SQL_HANDLE_STMT;
        return ToStatus(rc);
    }

    Status Bind(SQLHSTMT handle, int number, const Parameter& p)
    {
        return OnStatement(SQLBindParameter(handle, static_cast<SQLUSMALLINT>(number), ToDirection(p.direction),
                                            ToC(p.cType), ToSql(p.sqlType), p.columnSize, p.decimalDigits, p.buffer,
                                            p.bufferLength, p.indicator));
    }

    // A parameter as the driver has it bound, with the length it took.
    struct BoundParameter {
        int number;
        Parameter parameter;
        Length length;
    };
    bool BindPending()
    {
        KeptStatement* kept = Kept(current_);
        if (kept == nullptr) {
            for (const auto& [number, p] : pending_)
                if (!Succeeded(Bind(current_, number, p)))
                    return false;
            pending_.clear();
            return true;
        }
        // A statement run again and again (a row a time) mostly binds the
        // same buffers again: the driver's binding of a parameter costs more
        // than its value, so only the parameters that differ from what the
        // handle holds are bound. After a reset the bindings are the pending
        // ones alone (other numbers than the handle holds start afresh);
        // without one, the pending ones replace theirs among the others.
        if (kept->cleared) {
            const bool sameNumbers =
                kept->bound.size() == pending_.size() &&
                std::equal(pending_.begin(), pending_.end(), kept->bound.begin(),
                           [](const auto& a, const auto& b) { return a.first == b.number; });
            if (!sameNumbers)
                UnbindParameters(*kept);
            kept->cleared = false;
        }
        // Statements of many rows bind hundreds of parameters: each is
        // looked for where it was bound last time, and not at all when
        // nothing was bound.
        const bool fresh = kept->bound.empty();
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            const auto& [number, p] = pending_[i];
            auto held = kept->bound.end();
            if (!fresh && i < kept->bound.size() && kept->bound[i].number == number)
                held = kept->bound.begin() + static_cast<std::ptrdiff_t>(i);
            else if (!fresh)
                held = std::find_if(kept->bound.begin(), kept->bound.end(),
                                    [number = number](const auto& b) { return b.number == number; });
            if (held != kept->bound.end() && SameBinding(held->parameter, p) && SameLength(*held, p))
                continue;
            if (!Succeeded(Bind(current_, number, p))) {
                // Unbound at the next execution: unbinding now would clear
                // the failure's diagnostics.
                kept->bound.clear();
                kept->cleared = true;
                return false;
            }
            const Length length = LengthOf(p);
            if (held != kept->bound.end())
                *held = {number, p, length};
            else
                kept->bound.push_back({number, p, length});
        }
        pending_.clear();
        return true;
    }

    // The driver takes the length of a text or binary value when it is
    // bound (of an array, once for the whole array): such a binding is kept
    // only for a single row whose length is the one bound.
    Length LengthOf(const Parameter& p) const
    {
        const bool measured = p.cType == CType::Char || p.cType == CType::Binary;
        if (!measured || p.indicator == nullptr)
            return 0;
        return paramsetSize_ == 1 ? *p.indicator : kNoKeptLength;
    }
    bool SameLength(const BoundParameter& held, const Parameter& p) const
    {
        const Length length = LengthOf(p);
        return length != kNoKeptLength && length == held.length;
    }
    static constexpr Length kNoKeptLength = std::numeric_limits<Length>::min();

    static bool SameBinding(const Parameter& a, const Parameter& b)
    {
        return a.direction == b.direction && a.cType == b.cType && a.sqlType == b.sqlType &&
               a.columnSize == b.columnSize && a.decimalDigits == b.decimalDigits && a.buffer == b.buffer &&
               a.bufferLength == b.bufferLength && a.indicator == b.indicator;
    }

    struct KeptStatement;
    // The kept statement of `handle`; null for the direct statement's.
    KeptStatement* Kept(SQLHSTMT handle)
    {
        if (!keepsPrepared_ || handle == stmt_.Get())
            return nullptr;
        for (KeptStatement& k : prepared_)
            if (k.handle.Get() == handle)
                return &k;
        return nullptr;
    }

    void UnbindParameters(KeptStatement& kept)
    {
        SQLFreeStmt(kept.handle.Get(), SQL_RESET_PARAMS);
        kept.bound.clear();
        kept.cleared = false;
    }

    std::string DbmsName()
    {
        std::array<char, 64> name{};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetInfo(dbc_.Get(), SQL_DBMS_NAME, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                      &length)))
            return "";
        return name.data();
    }

    // Makes `handle` the statement that runs next: the one left behind keeps
    // its prepared statement but no cursor, and the new one takes the
    // parameters bound since the last reset.
    bool SwitchTo(SQLHSTMT handle)
    {
        if (handle != current_) {
            SQLFreeStmt(current_, SQL_CLOSE);
            current_ = handle;
            SQLFreeStmt(current_, SQL_CLOSE);
            if (KeptStatement* kept = Kept(current_))
                kept->cleared = true;
            else
                SQLFreeStmt(current_, SQL_RESET_PARAMS);
        }
        return current_ != stmt_.Get() || BindPending();
    }

    // SQLite's driver prepares a statement again at every execution unless it
    // takes it for a query, and it keeps one prepared statement per handle; a
    // handle of its own for each of the last few statements prepared here
    // lets them alternate within an operation (the journal row, the first
    // object info row with its id returned, the rows after it) without being
    // compiled again each time.
    Status PrepareKept(const std::string& sql)
    {
        ++useClock_;
        for (KeptStatement& k : prepared_) {
            if (k.sql == sql) {
                k.lastUse = useClock_;
                SwitchTo(k.handle.Get());
                return Status::Success;
            }
        }
        KeptStatement* slot = nullptr;
        if (prepared_.size() < kKeptStatements) {
            slot = &prepared_.emplace_back();
            if (!SQL_SUCCEEDED(slot->handle.Allocate(dbc_.Get()))) {
                prepared_.pop_back();
                lastType_ = SQL_HANDLE_DBC;
                return Status::Error;
            }
        } else {
            slot = &*std::min_element(prepared_.begin(), prepared_.end(),
                                      [](const KeptStatement& a, const KeptStatement& b) {
                                          return a.lastUse < b.lastUse;
                                      });
        }
        slot->sql.clear();
        slot->lastUse = useClock_;
        UnbindParameters(*slot);
        SwitchTo(slot->handle.Get());
        const Status s = OnStatement(SQLPrepare(current_, SqlText(sql), SQL_NTS));
        if (Succeeded(s))
            slot->sql = sql;
        return s;
    }

    // Undoes what FetchBlock left on its handle (bound columns, a row array),
    // so that the handle reads a row a fetch again.
    void ReleaseBlock()
    {
        if (blockHandle_ == SQL_NULL_HSTMT)
            return;
        SQLFreeStmt(blockHandle_, SQL_UNBIND);
        SQLSetStmtAttr(blockHandle_, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        SQLSetStmtAttr(blockHandle_, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(blockHandle_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        blockHandle_ = SQL_NULL_HSTMT;
    }

    // Drops what `handle` holds from the kept statements; the handle stays
    // for its diagnostics and is reused for another statement.
    void Forget(SQLHSTMT handle)
    {
        // Unbound at the next execution: unbinding now would clear the
        // failure's diagnostics.
        for (KeptStatement& k : prepared_) {
            if (k.handle.Get() == handle) {
                k.sql.clear();
                k.bound.clear();
                k.cleared = true;
            }
        }
    }

    bool EndTransaction(SQLSMALLINT how)
    {
        lastType_ = SQL_HANDLE_DBC;
        if (!connected_)
            return false;
        return SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_.Get(), how));
    }

    template <typename Assign>
    Status GetFixed(int column, SQLSMALLINT cType, void* target, Assign assign, bool& isNull)
    {
        isNull = false;
        if (!Ready())
            return Status::Error;
        SQLLEN ind = 0;
        const Status s = OnStatement(SQLGetData(current_, static_cast<SQLUSMALLINT>(column), cType, target, 0, &ind));
        if (Succeeded(s)) {
            if (ind == SQL_NULL_DATA)
                isNull = true;
            else
                assign();
        }
        return s;
    }

    // Reads a long value piece by piece: the driver answers 01004 (data
    // truncated) while more remains. Texts come with a NUL after each piece.
    Status GetChunked(int column, SQLSMALLINT cType, std::vector<std::uint8_t>& out, bool& isNull)
    {
        isNull = false;
        out.clear();
        if (!Ready())
            return Status::Error;
        const std::size_t terminator = cType == SQL_C_CHAR ? 1 : 0;
        std::vector<std::uint8_t> chunk(8192);
        for (;;) {
            SQLLEN ind = 0;
            const SQLRETURN rc = SQLGetData(current_, static_cast<SQLUSMALLINT>(column), cType, chunk.data(),
                                            static_cast<SQLLEN>(chunk.size()), &ind);
            lastType_ = SQL_HANDLE_STMT;
            // Some drivers answer an empty value with no data at once.
            if (rc == SQL_NO_DATA)
                return Status::Success;
            if (!SQL_SUCCEEDED(rc))
                return Status::Error;
            if (ind == SQL_NULL_DATA) {
                isNull = true;
                return Status::Success;
            }
            const std::size_t room = chunk.size() - terminator;
            const std::size_t got =
                (ind == SQL_NO_TOTAL || ind < 0) ? room : std::min(room, static_cast<std::size_t>(ind));
            out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
            if (rc == SQL_SUCCESS)
                return Status::Success;
            // Success with information: more data follows only when the
            // piece was cut (01004); other warnings end the value here.
            if (!(ind == SQL_NO_TOTAL || static_cast<std::size_t>(ind) > room))
                return Status::SuccessWithInfo;
        }
    }

    struct KeptStatement {
        std::string sql;  // empty: nothing usable is prepared
        Handle<SQL_HANDLE_STMT> handle;
        std::uint64_t lastUse = 0;
        // What the driver has bound on the handle, and whether a reset
        // dropped those bindings since (they stay in the driver until the
        // next execution binds).
        std::vector<BoundParameter> bound;
        bool cleared = false;
    };
    // More than one operation alternates between; each costs the driver a
    // compiled statement.
    static constexpr std::size_t kKeptStatements = 8;

    std::shared_ptr<Environment> env_;
    Handle<SQL_HANDLE_DBC> dbc_;
    // Direct statements run here, and every statement on drivers other than
    // SQLite's; `current_` is the handle the last statement ran on.
    Handle<SQL_HANDLE_STMT> stmt_;
    SQLHSTMT current_ = SQL_NULL_HSTMT;
    bool keepsPrepared_ = false;
    std::deque<KeptStatement> prepared_;
    std::vector<std::pair<int, Parameter>> pending_;
    std::uint64_t useClock_ = 0;
    bool connected_ = false;
    std::size_t paramsetSize_ = 1;
    SQLSMALLINT lastType_ = SQL_HANDLE_DBC;
    ErrorList errors_;
    // The handle FetchBlock left bound, its rows' states and count.
    SQLHSTMT blockHandle_ = SQL_NULL_HSTMT;
    std::vector<SQLUSMALLINT> blockStatus_;
    SQLULEN blockFetched_ = 0;
};

// SQLConfigDataSource and SQLInstallerError live in the installer library,
// which the program loads only when it registers a data source.
class Installer {
public:
    using ConfigFn = int (*)(void*, unsigned short, const char*, const char*);
    using ErrorFn = SQLRETURN (*)(unsigned short, unsigned int*, char*, unsigned short, unsigned short*);

    bool Load()
    {
        if (config_ && error_)
            return true;
        for (const char* name : {"libodbcinst.so.2", "libodbcinst.so"}) {
            library_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (library_)
                break;
        }
        if (!library_)
            return false;
        config_ = reinterpret_cast<ConfigFn>(dlsym(library_, "SQLConfigDataSource"));
        error_ = reinterpret_cast<ErrorFn>(dlsym(library_, "SQLInstallerError"));
        return config_ && error_;
    }
    ConfigFn config_ = nullptr;
    ErrorFn error_ = nullptr;

private:
    void* library_ = nullptr;  // stays loaded for the life of the process
};

class UnixOdbcDriverManager final : public DriverManager {
public:
    bool EnsureEnvironment() override
    {
        std::lock_guard lock(mutex_);
        if (env_)
            return true;
        auto env = std::make_shared<Environment>();
        if (!SQL_SUCCEEDED(env->env.Allocate(SQL_NULL_HANDLE)))
            return false;
        if (!SQL_SUCCEEDED(SQLSetEnvAttr(env->env.Get(), SQL_ATTR_ODBC_VERSION,
                                         reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
            return false;
        env_ = std::move(env);
        return true;
    }

    void ReleaseEnvironment() override
    {
        std::lock_guard lock(mutex_);
        env_.reset();
    }

    std::unique_ptr<Connection> NewConnection() override
    {
        EnsureEnvironment();
        std::lock_guard lock(mutex_);
        return std::make_unique<UnixOdbcConnection>(env_);
    }

    bool ConfigDataSource(DataSourceRequest request, const std::string& driver, const std::string& attributes) override
    {
        lastInstallerError_ = {};
        if (!installer_.Load()) {
            lastInstallerError_ = {"", 1, "the ODBC installer library cannot be loaded"};
            return false;
        }
        // The installer wants the list ended by a second NUL.
        std::string list = attributes;
        list.push_back('\0');
        // ODBC_ADD_DSN and ODBC_REMOVE_DSN of odbcinst.h.
        const unsigned short code = request == DataSourceRequest::Add ? 1 : 3;
        if (installer_.config_(nullptr, code, driver.c_str(), list.c_str()))
            return true;
        unsigned int error = 0;
        std::array<char, 10000> text{};
        unsigned short len = 0;
        if (SQL_SUCCEEDED(installer_.error_(1, &error, text.data(), static_cast<unsigned short>(text.size() - 1), &len)))
            lastInstallerError_ = {"", static_cast<std::int32_t>(error), text.data()};
        return false;
    }

    Diagnostic InstallerError() override { return lastInstallerError_; }

    std::vector<DataSource> ListDataSources() override
    {
        std::vector<DataSource> sources;
        if (!EnsureEnvironment())
            return sources;
        std::lock_guard lock(mutex_);
        // Names are at most 32 characters and descriptions 511 in the driver
        // manager's own lists; longer ones come back cut, never overrun.
        std::array<SQLCHAR, 33> name{};
        std::array<SQLCHAR, 512> description{};
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        for (;;) {
            SQLSMALLINT nameLength = 0;
            SQLSMALLINT descriptionLength = 0;
            const SQLRETURN result =
                SQLDataSources(env_->env.Get(), direction, name.data(), static_cast<SQLSMALLINT>(name.size()),
                               &nameLength, description.data(), static_cast<SQLSMALLINT>(description.size()),
                               &descriptionLength);
            if (!SQL_SUCCEEDED(result))
                break;
            direction = SQL_FETCH_NEXT;
            const std::string entry(reinterpret_cast<const char*>(name.data()));
            if (!entry.empty())
                sources.push_back({entry, reinterpret_cast<const char*>(description.data())});
        }
        return sources;
    }

private:
    std::mutex mutex_;
    std::shared_ptr<Environment> env_;
    Installer installer_;
    Diagnostic lastInstallerError_;
};

}  // namespace

DriverManager& SystemDriverManager()
{
    static UnixOdbcDriverManager manager;
    return manager;
}

namespace {

std::atomic<DriverManager*> defaultManager{nullptr};

}  // namespace

DriverManager& DefaultDriverManager()
{
    DriverManager* manager = defaultManager.load();
    return manager != nullptr ? *manager : SystemDriverManager();
}

DriverManager* SetDefaultDriverManager(DriverManager* manager)
{
    return defaultManager.exchange(manager);
}

}  // namespace odbc
