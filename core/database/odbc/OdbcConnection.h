#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The thin layer between the database managers and an ODBC driver manager.
//
// `odbc::Connection` is one connection with exactly one statement, the shape
// the database managers work with: every statement call closes what the
// previous one left open. The real implementation (UnixOdbc.h) wraps the
// unixODBC handles; tests put a scripted fake behind the same interface. No
// ODBC header is needed to use it: types and codes below are the layer's own
// and are translated in the implementation.
namespace odbc {

// Length indicators, as in ODBC (SQLLEN is 64-bit on this platform).
using Length = std::int64_t;
inline constexpr Length kNullData = -1;  // SQL_NULL_DATA
inline constexpr Length kNts = -3;       // SQL_NTS: a NUL-terminated text

enum class Status { Success, SuccessWithInfo, NoData, Error };

constexpr bool Succeeded(Status s) { return s == Status::Success || s == Status::SuccessWithInfo; }

// One diagnostic record of a failed call.
struct Diagnostic {
    std::string sqlState;        // five characters, "HY000" when the driver gave none
    std::int32_t nativeError = 0;
    std::string message;

    // "[SQLSTATE] (native) message", as shown in error details.
    std::string Describe() const;
};

// The diagnostics of the most recent failure: at most five records, in the
// order the driver gave them, each message cut at 512 bytes.
class ErrorList {
public:
    static constexpr std::size_t kMaxEntries = 5;
    static constexpr std::size_t kMaxMessageBytes = 512;

    void Clear() { entries_.clear(); }
    // Keeps the first five records of one failure; later ones are dropped.
    void Add(Diagnostic d);
    bool Empty() const { return entries_.empty(); }
    const std::vector<Diagnostic>& Entries() const { return entries_; }
    // The SQLSTATE and native code of the first record, the one that names
    // the failure; empty and 0 when there is none.
    std::string SqlState() const { return entries_.empty() ? std::string() : entries_.front().sqlState; }
    std::int32_t NativeError() const { return entries_.empty() ? 0 : entries_.front().nativeError; }

private:
    std::vector<Diagnostic> entries_;
};

// Buffer types of bound parameters.
enum class CType { Int16, Int32, Int64, Double, Float, Char, Binary };
// Column types the parameters are sent as.
enum class SqlType { SmallInt, Integer, BigInt, Real, Double, VarChar, LongVarChar, VarBinary, LongVarBinary };
enum class Direction { Input, Output, InputOutput };

// One parameter bound by address: the driver reads the buffer (and the
// indicator) at every Execute, so the caller changes the variables and
// executes again for the next row. With a parameter set size above 1 the
// buffer and indicator are arrays of that many elements, `bufferLength`
// bytes apart for texts and binaries.
struct Parameter {
    Direction direction = Direction::Input;
    CType cType = CType::Int32;
    SqlType sqlType = SqlType::Integer;
    std::uint64_t columnSize = 0;
    std::int16_t decimalDigits = 0;
    void* buffer = nullptr;
    Length bufferLength = 0;
    Length* indicator = nullptr;  // null: a fixed-size value, or a NUL-terminated text
};

// One column of a block of rows read at once (ODBC's column-wise row-array
// fetch): element r of `buffer` and `indicators` holds the value of row r.
// Int64 columns are arrays of std::int64_t; Char columns arrays of
// `elementBytes` bytes, each a NUL-terminated text cut to fit (the indicator
// keeps the whole length). A NULL value sets its indicator to kNullData.
struct BlockColumn {
    CType cType = CType::Int64;  // Int64 or Char
    void* buffer = nullptr;
    Length elementBytes = 0;     // Char: bytes per element, the NUL included
    Length* indicators = nullptr;
};

class Connection {
public:
    virtual ~Connection() = default;

    // Connects with a full connection string and switches auto-commit off,
    // so that changes become visible to others only at Commit.
    [[nodiscard]] virtual bool Open(const std::string& connectionString) = 0;
    // Rolls back what was not committed and disconnects. Safe when closed.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    [[nodiscard]] virtual bool Commit() = 0;
    [[nodiscard]] virtual bool Rollback() = 0;

    // The statement. ResetStatement closes an open cursor, drops the
    // parameter bindings and sets the parameter set size back to 1.
    virtual void ResetStatement() = 0;
    [[nodiscard]] virtual Status ExecDirect(const std::string& sql) = 0;
    [[nodiscard]] virtual Status Prepare(const std::string& sql) = 0;
    [[nodiscard]] virtual Status BindParameter(int number, const Parameter& parameter) = 0;
    // How many rows of parameter arrays the next Execute sends at once.
    [[nodiscard]] virtual Status SetParamsetSize(std::size_t rows) = 0;
    [[nodiscard]] virtual Status Execute() = 0;
    // Next row of the open result set; NoData after the last one.
    [[nodiscard]] virtual Status Fetch() = 0;
    // The next rows of the open result set, at most `rows`, into the
    // columns' arrays (the result's first columns, in order); `fetched` tells
    // how many came, NoData (fetched 0) after the last one. The rows that
    // follow can be read with Fetch again. This base reads them one by one
    // with Fetch and the column reads; a driver reads them in one call.
    [[nodiscard]]
    virtual Status FetchBlock(const std::vector<BlockColumn>& columns, std::size_t rows, std::size_t& fetched);

    // Column reads of the current row (columns count from 1). A NULL value
    // sets isNull and leaves the value as it was. Texts and binaries are read
    // in chunks, so they have no size limit.
    [[nodiscard]] virtual Status GetInt(int column, std::int64_t& value, bool& isNull) = 0;
    [[nodiscard]] virtual Status GetDouble(int column, double& value, bool& isNull) = 0;
    [[nodiscard]] virtual Status GetText(int column, std::string& value, bool& isNull) = 0;
    [[nodiscard]] virtual Status GetBinary(int column, std::vector<std::uint8_t>& value, bool& isNull) = 0;

    // Rows changed by the last INSERT, UPDATE or DELETE; -1 when unknown.
    virtual std::int64_t RowCount() = 0;
    // Whether a table of exactly this name exists (the driver's catalogue,
    // not a statement); it does not disturb the statement's result set.
    virtual bool TableExists(const std::string& name) = 0;

    // Reads the diagnostics of the last failed call into Errors(), replacing
    // what was there.
    virtual void CollectErrors() = 0;
    virtual ErrorList& Errors() = 0;
};

// What the managers need of the driver manager: connections on the
// process-wide environment, and the installer's data-source registration.
class DriverManager {
public:
    virtual ~DriverManager() = default;

    // Allocates the process-wide environment when there is none; false when
    // that fails.
    [[nodiscard]] virtual bool EnsureEnvironment() = 0;
    // Lets the environment go; the next EnsureEnvironment allocates a new one
    // (connections that still exist keep theirs alive).
    virtual void ReleaseEnvironment() = 0;
    virtual std::unique_ptr<Connection> NewConnection() = 0;

    // The installer's SQLConfigDataSource for a user data source.
    // `attributes` are keyword=value pairs each ended by a NUL byte.
    enum class DataSourceRequest { Add, Remove };
    [[nodiscard]]
    virtual bool ConfigDataSource(DataSourceRequest request, const std::string& driver,
                                  const std::string& attributes) = 0;
    // The installer's first error after a failed ConfigDataSource.
    virtual Diagnostic InstallerError() = 0;

    // The data sources the driver manager knows (user and system), in its
    // order; entries without a name are left out.
    struct DataSource {
        std::string name;
        std::string description;
    };
    virtual std::vector<DataSource> ListDataSources() { return {}; }
};

// The unixODBC driver manager of this process.
DriverManager& SystemDriverManager();

// The driver manager a database manager uses when it is given none: the
// system's, unless another was set (tests put one that injects faults
// under the connection the core opens). Returns the one set before (null:
// the system's).
DriverManager& DefaultDriverManager();
DriverManager* SetDefaultDriverManager(DriverManager* manager);

// Builds connection strings: each value is enclosed in braces when it holds a
// character that would end or open a value (';', '{', '}', '=', or blanks at
// its ends), with '}' doubled inside, so a path or password can never add a
// keyword of its own.
class ConnectionString {
public:
    ConnectionString() = default;
    // Starts from a text that is already a connection string (for example a
    // setting that names a DSN with its options).
    explicit ConnectionString(std::string base);

    ConnectionString& Add(const std::string& keyword, const std::string& value);
    const std::string& Text() const { return text_; }

    static std::string QuoteValue(const std::string& value);

private:
    std::string text_;
};

}  // namespace odbc
