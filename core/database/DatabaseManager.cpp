/*
 * Runs the program's SQL over one ODBC connection with one statement handle, and supplies the base
 * forms of what differs between engines. A statement passes the check for an open connection and
 * the check for stopped writes before it reaches the driver; a failure collects the diagnostics
 * that ReportError later shows. While work is held, its first noted failure stops further writes
 * until they are rolled back or the work ends, so a later commit cannot store half a result. A
 * refused commit is settled by a rollback or by opening the connection again.
 */
#include "core/database/DatabaseManager.h"

#include "core/base/ConfigStore.h"
#include "core/base/CoreServices.h"
#include "core/database/DatabaseManagerMySQL.h"
#include "core/database/DatabaseManagerOracle.h"
#include "core/database/DatabaseManagerSQLServer.h"
#include "core/database/DatabaseManagerSQLite.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/DatabaseUi.h"
#include "core/base/Log.h"
#include "core/base/ProgressScope.h"
#include "core/helpers/StoredPassword.h"

#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ostream>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// std::_Exit runs no destructors, so CloseConnection gets no chance to commit the open transaction
// on the way out. The C streams are flushed by hand because _Exit need not do it.
[[noreturn]] void ExitAfterDatabaseError()
{
    std::fflush(nullptr);
    std::_Exit(DatabaseManager::kTerminateExitCode);
}

// The hooks belong to the process, not to one manager. This one is not null at any time, since
// SetTerminateHook puts the default back for null; the two below may be null and are tested before
// each call.
constinit DatabaseManager::TerminateHook terminateHook = &ExitAfterDatabaseError;
using ResetHook = void (*)();
constinit ResetHook connectionResetHook = nullptr;
using WorkEndHook = void (*)(DatabaseManager&);
constinit WorkEndHook workEndHook = nullptr;

const char* const kDefaultErrorMessage = "Database Error!\n\nTerminate application?";

// Local time as the SQL log writes it: decimal fields without leading zeros.
std::string LogClock(bool withDate)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder is the millisecond within the running second: 5042 ms leaves 42, written as
    // ":42". Nothing is padded, so fields vary in width.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    std::string s;
    if (withDate)
        s = std::to_string(local.tm_year + 1900) + "/" + std::to_string(local.tm_mon + 1) + "/" +
            std::to_string(local.tm_mday) + " ";
    return s + std::to_string(local.tm_hour) + ":" + std::to_string(local.tm_min) + ":" +
           std::to_string(local.tm_sec) + ":" + std::to_string(ms);
}

// The search goes on behind the inserted text, so a replacement that contains the searched text
// still ends: doubling the quote in "a'b" finds it at 1, and looks on from 3. `from` must not be
// empty, as an empty text is found again at each position without end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A file only its owner may read, for text that may hold secrets (a create
// script names logins). An existing file is truncated and made private before
// anything is written; a symbolic link is refused, so that a planted link
// cannot redirect the text.
class PrivateFile {
public:
    PrivateFile() = default;
    // The object owns its descriptor; a copy would close the same number a second time.
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;
    ~PrivateFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool Create(const std::string& path, std::string& error)
    {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error = std::strerror(errno);
            return false;
        }
        // The mode of open applies to a new file only.
        if (::fchmod(fd_, 0600) != 0) {
            // The reason is read before close, which may set errno anew.
            error = std::strerror(errno);
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        return true;
    }

    // Needs a successful Create before it. On a failed write the descriptor stays open and the
    // destructor closes it.
    bool WriteAndClose(std::string_view text, std::string& error)
    {
        // write may take fewer bytes than offered: if 4 of 10 are taken, the loop offers the
        // remaining 6. A call interrupted by a signal before it wrote anything is simply repeated.
        while (!text.empty()) {
            const ssize_t n = ::write(fd_, text.data(), text.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? std::strerror(errno) : "nothing was written";
                return false;
            }
            text.remove_prefix(static_cast<std::size_t>(n));
        }
        // The result of close counts, since some file systems report a failed write only there.
        // The member is cleared whatever the result, so that the destructor does not close a
        // number that may already belong to another file.
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) {
            error = std::strerror(errno);
            return false;
        }
        return true;
    }

private:
    int fd_ = -1;
};

// A failure of the connection rather than of the statement.
bool IsConnectionFailure(const odbc::ErrorList& errors)
{
    // One matching entry among the diagnostics is enough. rfind from position 0 can match only at
    // the start, so the state "08S01" counts as a connection failure while "HY008" does not.
    for (const odbc::Diagnostic& d : errors.Entries()) {
        // 2002/2003: cannot connect; 2006: server has gone away; 2013: lost
        // connection during a query (the MySQL client's codes).
        if (d.sqlState.rfind("08", 0) == 0 || d.nativeError == 2002 || d.nativeError == 2003 ||
            d.nativeError == 2006 || d.nativeError == 2013)
            return true;
    }
    return false;
}

// Whether a statement changes stored data or the schema: its first word,
// after blanks and opening brackets, names a writing statement; a statement
// that opens with a common table expression writes when a writing word
// follows it (the bulk form "WITH ... INSERT").
bool IsWriteStatement(const std::string& statement)
{
    static const char* const kWriting[] = {"INSERT", "UPDATE", "DELETE", "REPLACE", "MERGE",
                                           "CREATE", "DROP",   "ALTER",  "TRUNCATE"};
    std::vector<std::string> words;
    std::string word;
    const auto flush = [&] {
        if (!word.empty())
            words.push_back(std::move(word));
        // A string that was moved from holds an unspecified value, so it is emptied before the
        // next word is built.
        word.clear();
    };
    for (const char c : statement) {
        // Letters are raised to upper case, which makes the comparison blind to case. The
        // underscore belongs to a word, so a column named delete_flag is not taken for DELETE. For
        // "  (select 1" the blanks and the bracket add no word, SELECT ends at the next blank and
        // the loop stops there.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
            word.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
        else
            flush();
        // The first word tells, unless it opens a common table expression.
        if (!words.empty() && words.front() != "WITH")
            break;
    }
    // A statement that consists of a single word ends without a separator, so its word is still
    // waiting here.
    flush();
    // A text without letters is no write; ExecutePrepared relies on this when it passes an empty
    // string to MayRun.
    if (words.empty())
        return false;
    const auto writing = [](const std::string& w) {
        for (const char* k : kWriting)
            if (w == k)
                return true;
        return false;
    };
    if (words.front() != "WITH")
        return writing(words.front());
    for (const std::string& w : words)
        if (writing(w))
            return true;
    return false;
}

std::string Format4(const char* pattern, int a, int b, int c, int d)
{
    char buf[512];
    // Four ints take at most 44 characters, and snprintf keeps the result within the buffer, NUL
    // included.
    std::snprintf(buf, sizeof buf, pattern, a, b, c, d);
    return buf;
}

}  // namespace

// One set of values for the whole process, built at the first call. The reference is writable:
// whatever is stored here before Open takes precedence over the saved settings.
CommandLineConnection& GetCommandLineConnection()
{
    static CommandLineConnection values;
    return values;
}

std::unique_ptr<DatabaseManager> DatabaseManager::Create(const Services& services)
{
    ConfigStore& config = services.config != nullptr ? *services.config : GetConfigStore();
    // A missing setting and an unknown number both end in SQLite.
    switch (config.ReadLong("DB type", kSqlite)) {
    case kMySql: return std::make_unique<DatabaseManagerMySQL>(services);
    case kSqlServer: return std::make_unique<DatabaseManagerSQLServer>(services);
    case kOracle: return std::make_unique<DatabaseManagerOracle>(services);
    default: return std::make_unique<DatabaseManagerSQLite>(services);
    }
}

// Returns the hook that was in place, so that a caller can put it back later.
DatabaseManager::TerminateHook DatabaseManager::SetTerminateHook(TerminateHook hook)
{
    TerminateHook previous = terminateHook;
    terminateHook = hook != nullptr ? hook : &ExitAfterDatabaseError;
    return previous;
}

void DatabaseManager::SetConnectionResetHook(void (*hook)())
{
    connectionResetHook = hook;
}

// ReleaseWork calls the hook when no hold is left, after a stopped transaction was rolled back;
// null turns it off.
void DatabaseManager::SetWorkEndHook(void (*hook)(DatabaseManager& db))
{
    workEndHook = hook;
}

// A service that was not given falls back to the process-wide one. They are held by pointer and
// must outlive the manager. Nothing is opened here: connection_ stays null until ResetConnection
// or OpenConnection makes one.
DatabaseManager::DatabaseManager(const Services& services)
    : config_(services.config != nullptr ? services.config : &GetConfigStore()),
      ui_(services.ui != nullptr ? services.ui : &GetDatabaseUi()),
      odbc_(services.odbc != nullptr ? services.odbc : &odbc::DefaultDriverManager())
{
    dataSourceRegistered_ = config_->ReadBool("ODBC status", false);
    databaseType_ = static_cast<int>(config_->ReadLong("DB type", kSqlite));
}

DatabaseManager::~DatabaseManager()
{
    // The derived part is already destroyed at this point, so a virtual call made while closing
    // reaches the base form, not the engine's.
    CloseConnection();
    if (log_.is_open())
        log_.close();
}

// ---- Connection ------------------------------------------------------------

void DatabaseManager::CloseConnection()
{
    // Safe to call twice: the second call finds no connection. An open transaction is committed
    // first, except where the work's writes were stopped or the engine ended it; CommitTransaction
    // refuses in those cases.
    if (!connection_)
        return;
    // Nothing is left to tell when a connection closes (at shut-down the
    // windows are gone): a refused last commit goes to the log.
    if (connection_->IsOpen() && !CommitTransaction())
        LogWarning("The last changes could not be committed when the database connection closed:\n" + ErrorDetails());
    // An empty lastStatement_ also tells CommitIfPending that nothing waits to be committed.
    lastStatement_.clear();
    reusedStatement_.clear();
    connectionText_.clear();
    ++connectionUses_;
    connection_->Close();
    connection_.reset();
}

// Ends the old connection, committing what is pending, and leaves a new one that is not open yet.
// Connect uses it both before it opens and to drop a connection that failed a later check.
void DatabaseManager::ResetConnection()
{
    // Caches above this layer hold rows read through the old connection.
    if (connectionResetHook != nullptr)
        connectionResetHook();
    CloseConnection();
    // A missing environment has been told; the connection made next does not open.
    static_cast<void>(EnsureOdbcEnvironment());
    connection_ = odbc_->NewConnection();
    // The marks below describe the old connection. Left set, connectionLost_ would make a commit
    // without a connection fail, and a write stop would refuse the first INSERT on the new one.
    ownErrors_.Clear();
    connectionLost_ = false;
    lossReported_ = false;
    transactionEndedByEngine_ = false;
    LiftWriteStop();
    // Opening truncates the file, so the log reaches back to the latest reset and no further.
    OpenLogFile();
    statementBusy_ = false;
    lastStatement_.clear();
    reusedStatement_.clear();
    ++connectionUses_;
}

bool DatabaseManager::IsOpen() const
{
    return connection_ && connection_->IsOpen();
}

bool DatabaseManager::EnsureOdbcEnvironment()
{
    if (odbc_->EnsureEnvironment())
        return true;
    Tell(GetCoreServices(), "Cannot alloc SQL env.", false);
    return false;
}

std::string DatabaseManager::ConnectionStringFor(const std::string& dataSource, const std::string& login,
                                                 const std::string& password) const
{
    // A source that contains '=' is taken as a finished connection string and extended; a plain
    // name such as "lab" becomes the DSN entry. An empty login or password is left out altogether
    // instead of being sent as an empty value.
    odbc::ConnectionString cs = dataSource.find('=') != std::string::npos
                                    ? odbc::ConnectionString(dataSource)
                                    : odbc::ConnectionString().Add("DSN", dataSource);
    if (!login.empty())
        cs.Add("UID", login);
    if (!password.empty())
        cs.Add("PWD", password);
    return cs.Text();
}

bool DatabaseManager::OpenConnection(const std::string& dataSource, const std::string& login,
                                     const std::string& password)
{
    if (!connection_)
        connection_ = odbc_->NewConnection();
    std::string text = ConnectionStringFor(dataSource, login, password);
    if (!connection_->Open(text))
        return false;
    // Kept only after a successful open: ReopenConnection uses this text to connect again with the
    // same login.
    connectionText_ = std::move(text);
    return true;
}

bool DatabaseManager::RegisterOdbcDataSource(const std::string& driver, const std::string& attributes)
{
    // Cleared before anything is changed, so that a failure on the way leaves the setting at "not
    // registered".
    config_->WriteBool("ODBC status", false);
    dataSourceRegistered_ = false;
    std::string list = attributes;
    // Callers separate the keyword pairs by line breaks, while the ODBC installer expects a NUL
    // after each pair.
    for (char& c : list)
        if (c == '\n')
            c = '\0';
    odbc_->ReleaseEnvironment();
    using Request = odbc::DriverManager::DataSourceRequest;
    // There may be nothing to remove; the add below decides.
    static_cast<void>(odbc_->ConfigDataSource(Request::Remove, driver, list));
    if (odbc_->ConfigDataSource(Request::Add, driver, list)) {
        config_->WriteBool("ODBC status", true);
        dataSourceRegistered_ = true;
        return true;
    }
    const odbc::Diagnostic error = odbc_->InstallerError();
    Tell(GetCoreServices(),
         "Cannot add ODBC data source.\n(code " + std::to_string(error.nativeError) + ": " + error.message + ")",
         true);
    return false;
}

// Each value is looked up by precedence: the command line first, then the settings, with the
// environment in between for the password. False without a message means that something needed is
// not known; failures to connect are reported by Connect.
bool DatabaseManager::Open(CoreServices& core, bool useSavedSettings)
{
    if (!useSavedSettings)
        return false;
    const CommandLineConnection& given = GetCommandLineConnection();
    std::string database = given.database;
    std::string login = given.login;
    std::string password = given.password;
    if (database.empty() && !DataSourceSelectsDatabase())
        database = config_->ReadString("DB name", "");
    if (login.empty())
        login = config_->ReadString("DB login", "");
    // The environment keeps a password off the command line and out of the
    // settings file.
    if (password.empty()) {
        if (const char* fromEnvironment = std::getenv("TESSARUNE_DB_PASSWORD"))
            password = fromEnvironment;
    }
    if (password.empty()) {
        // Has tells a password that was not stored from one that was stored empty.
        if (!config_->Has("DB password"))
            return false;
        const std::string key =
            StoredPasswordKeyOrDefault(config_->ReadString(std::string(kStoredPasswordKeySetting), ""));
        password = DecryptStoredPassword(config_->ReadString("DB password", ""), key);
        // A stored password needs a login to go with it. A password from the command line or the
        // environment gets through without one, and ConnectionStringFor then leaves the login out.
        if (login.empty())
            return false;
    }
    return Connect(core, database, login, password);
}

// The order matters: the database must be selected before its schema version can be read, and the
// version must match before RegisterSession runs against the tables. A failed database or version
// check resets the connection, so no half-checked connection stays open.
bool DatabaseManager::Connect(CoreServices& core, const std::string& databaseName, const std::string& login,
                              const std::string& password)
{
    ResetConnection();
    core.SetStatusText("Connecting to DB...");
    const bool opened = OpenConnection(GetDataSourceName(), login, password);
    core.SetStatusText("Ready");
    if (!opened) {
        ReportError("Could not login to the server.\n\nEither the server is not running\nor the login name or "
                    "password is incorrect.",
                    false);
        return false;
    }
    if (!UseDatabase(databaseName, nullptr)) {
        ReportError("Could not open the database.\nPlease check if the user has proper permissions.", false);
        ResetConnection();
        return false;
    }
    int version = 0;
    // An empty result leaves version at 0 and still counts as success, hence the separate test for
    // 0.
    if (!QueryValue(SchemaVersionQuery(), version) || version == 0) {
        ReportError("Cannot read the schema version info.\nPlease make sure the DB schema is created.", false);
        ResetConnection();
        return false;
    }
    if (version != kSchemaVersion) {
        Tell(&core,
             "You have a wrong version of the database. (v." + std::to_string(version) + ", it should be v." +
                 std::to_string(kSchemaVersion) +
                 ")\nIf this is a database of an older Tessarune version, you can create\na new database and "
                 "transfer the data using the 'Import Database' option.",
             false);
        ResetConnection();
        return false;
    }
    // RegisterSession answers 0 for success, unlike the bool methods around it.
    if (RegisterSession() != 0)
        return false;
    ChooseDefaultImagesPath(true, false);
    // Ends the transaction of the steps above, so the caller's first work does not share one with
    // them.
    return Commit();
}

// ---- Engine slots with a base form -----------------------------------------

bool DatabaseManager::ImportDatabase(const std::string&)
{
    return false;
}

// A non-null script turns execution into writing: the statement is appended with the engine's
// terminator and the server is not touched. The result is then the state of the stream.
bool DatabaseManager::RunDdlStatement(const std::string& statement, std::ostream* script)
{
    if (script != nullptr) {
        *script << statement << ScriptStatementEnd();
        return static_cast<bool>(*script);
    }
    return ExecuteSql(statement);
}

// Reports success although nothing is made, so that CreateSchemaObjects carries on for an engine
// without sequences.
bool DatabaseManager::CreateSequence(const std::string&, std::ostream*)
{
    return true;
}

// Buffer and indicator are bound by address and read at execution, the indicator giving the length
// in bytes. Both must stay in place until then.
bool DatabaseManager::BindBlobParameter(int number, void* buffer, odbc::Length* indicator)
{
    return BindParameter(number, {odbc::Direction::Input, odbc::CType::Binary, odbc::SqlType::LongVarBinary, 0, 0,
                                  buffer, 0, indicator});
}

// Both sides of a match must belong to the experiment itself or to a source experiment of one of
// its groups. For e = 7, with groups drawn from 3 and 4, matches between any of 7, 3 and 4 pass,
// while one between 7 and 9 does not.
std::string DatabaseManager::MatchesOfExperimentClause(int e) const
{
    return Format4(" WHERE exper0_id IN (SELECT %d UNION SELECT src_exper_id FROM tqt_groups WHERE exper_id = %d)"
                   "   AND exper1_id IN (SELECT %d UNION SELECT src_exper_id FROM tqt_groups WHERE exper_id = %d)",
                   e, e, e, e);
}

// The gel may stand on either side of a match. UNION, unlike UNION ALL, drops duplicates, so a
// match with the same gel on both sides is listed once.
std::string DatabaseManager::MatchIdsOfGelQuery(int e, int g) const
{
    return Format4("SELECT id FROM tqt_matches WHERE exper0_id = %d AND gel0_id = %d UNION SELECT id FROM "
                   "tqt_matches WHERE exper1_id = %d AND gel1_id = %d",
                   e, g, e, g);
}

std::string DatabaseManager::CharCodeExpression(int code) const
{
    return "CHR(" + std::to_string(code) + ")";
}

// The hint functions return text that callers can insert unconditionally; an empty one leaves the
// statement as it was.
std::string DatabaseManager::IndexHintAfterSelect(const std::string&, const std::string&) const
{
    return "";
}

std::string DatabaseManager::IndexHintAfterTable(const std::string&, const std::string&) const
{
    return "";
}

std::string DatabaseManager::UnindexedColumn(const std::string& column) const
{
    return column;
}

std::string DatabaseManager::QueryOptionSuffix(bool) const
{
    return "";
}

// The placeholders go together with their commas, so the column list and the value list lose the
// same entry: "($id,name) VALUES ($seq,?)" becomes "(name) VALUES (?)". A placeholder that is last
// in its list has no comma behind it and would stay.
std::string DatabaseManager::ResolveIdPlaceholders(const std::string& statementTemplate, const std::string&) const
{
    std::string s = statementTemplate;
    ReplaceAll(s, "$id,", "");
    ReplaceAll(s, "$seq,", "");
    return s;
}

// A version covers valid_from up to but not including valid_to, and a null valid_to has no end.
// For v = 5 a row valid from 3 to 5 is left out and one from 5 on is taken, so a replaced row and
// its successor do not both appear. The alias must bring its own dot, as in "s.".
std::string DatabaseManager::RangeVersionFilter(int v, const std::string& a)
{
    const std::string n = std::to_string(v);
    return " AND " + a + "valid_from <= " + n + " AND (" + n + " < " + a + "valid_to OR " + a + "valid_to IS NULL)";
}

// The identity query has to follow the insert directly on the same connection, and a failed insert
// skips it. If it yields no row, id keeps the value the caller gave it.
bool DatabaseManager::InsertThenQueryId(const std::string& table, const std::string& columns,
                                        const std::string& values, const SqlParams& params,
                                        const std::string& identityQuery, int& id)
{
    return ExecuteBound("INSERT INTO tqt_" + table + " (" + columns + ") VALUES (" + values + ")", params) &&
           QueryValue(identityQuery, id);
}

std::string DatabaseManager::ConcatOperator() const
{
    return "+";
}

std::string DatabaseManager::ExactRealColumn(const std::string& column) const
{
    return column;
}

DatabaseManager::BulkInsertShape DatabaseManager::BulkShape() const
{
    return {};
}

std::string DatabaseManager::RowIdColumn() const
{
    return {};
}

// An engine that replaces only BulkShape gets the same shape for numeric rows.
DatabaseManager::BulkInsertShape DatabaseManager::NumericBulkShape() const
{
    return BulkShape();
}

// Has to be asked before another statement replaces the diagnostics. 23000 is the state for a
// violated integrity constraint and 01000 a general warning. CreateSchemaObjects uses the answer
// to accept a version row that is already there.
bool DatabaseManager::LastErrorIsDuplicateKey()
{
    const std::string state = Errors().SqlState();
    return state == "23000" || state == "01000";
}

// ---- Schema ----------------------------------------------------------------

bool DatabaseManager::CreateNewDatabase(CoreServices* core, const std::string& databaseName,
                                        const std::string& dataFilePath, const std::string& adminLogin,
                                        const std::string& adminPassword, const std::string& userLogin,
                                        const std::string& userPassword, bool createDatabase, bool createTables,
                                        bool createLogin, const std::string& scriptFileName, int serverVersion)
{
    (void)core;  // the database layer's messages go to the current core
    // A script file that cannot be made is an error, never a reason to run
    // the statements on the server instead.
    PrivateFile file;
    // The script is gathered in memory and written in one go once all its statements exist. The
    // file itself is made first, so an unusable path ends the call before any other work.
    std::ostringstream scriptText;
    std::ostream* script = nullptr;
    if (!scriptFileName.empty()) {
        std::string error;
        if (!file.Create(scriptFileName, error)) {
            Tell(GetCoreServices(), "Cannot create file '" + scriptFileName + "'\n(" + error + ")\n", true);
            return false;
        }
        script = &scriptText;
    }
    if (script == nullptr) {
        ResetConnection();
        if (!OpenConnection(GetDataSourceName(), adminLogin, adminPassword)) {
            ReportError("Cannot connect to the server with the given login.\nPlease check the login and the "
                        "password.\nAlso make sure that the server is running.",
                        false);
            return false;
        }
    }
    // Set by an engine whose CreateDatabaseAndLogin makes the tables along with the database;
    // CreateTables is then skipped.
    bool tablesCreated = false;
    // Empty names stand for "not wanted": the data file path is passed only when a database is to
    // be created, the login only when a login is.
    if (!CreateDatabaseAndLogin(databaseName, createDatabase ? dataFilePath : std::string(),
                                createLogin ? userLogin : std::string(), userPassword, serverVersion, script,
                                tablesCreated)) {
        ResetConnection();
        return false;
    }
    if (createTables) {
        // Where the data source names the database, the tables go there.
        if (!DataSourceSelectsDatabase() && !UseDatabase(databaseName, script)) {
            ReportError("", true);
            ResetConnection();
            return false;
        }
        if (!tablesCreated && !CreateTables(script)) {
            Tell(GetCoreServices(), "Table creation failed. Check the login permissions.", true);
            ResetConnection();
            return false;
        }
    }
    if (script == nullptr) {
        // Closing commits what the statements left open and gives up the administrator's
        // connection, so the user connects afresh with a login of their own.
        ResetConnection();
        return true;
    }
    std::string error;
    if (!file.WriteAndClose(scriptText.view(), error)) {
        Tell(GetCoreServices(), "Cannot write file '" + scriptFileName + "'\n(" + error + ")\n", true);
        return false;
    }
    return true;
}

// Called for indexes as well as for tables. A script is written without asking for existing
// objects, since no server is connected; it therefore holds the statements for the full schema.
bool DatabaseManager::CreateTableIfMissing(const std::string& objectName, std::ostream* script,
                                           const std::string& statement)
{
    if (script == nullptr && TableExists(objectName))
        return true;
    return RunGenericDdl(statement, script);
}

bool DatabaseManager::CreateTables(std::ostream* script)
{
    return CreateSchemaObjects(script, {&GenericCreateTable, &GenericCreateIndex, &GenericCreateTable});
}

// The first entry of SchemaTables is the version table and is handled apart; the loop takes the
// others from index 1. Each step runs only while ok holds, so the diagnostics that ReportError
// shows are those of the first failure. Tables already present are passed over, which lets a
// broken-off creation be run again.
bool DatabaseManager::CreateSchemaObjects(std::ostream* script, const SchemaStatements& statements)
{
    const auto& tables = SchemaTables();
    bool ok = true;
    if (script != nullptr || !TableExists("tqt_versions"))
        ok = RunGenericDdl(statements.versionTable(tables.front()), script);
    // The row may exist from an earlier run.
    if (ok && !RunDdlStatement(SchemaVersionInsert(), script))
        ok = LastErrorIsDuplicateKey();
    for (std::size_t i = 1; ok && i < tables.size(); ++i) {
        const SchemaTable& t = tables[i];
        ok = CreateTableIfMissing(t.name, script, statements.table(t));
        if (ok && !t.sequence.empty())
            ok = CreateSequence(t.sequence, script);
        // An engine that gives no index function gets no separate index statements.
        for (std::size_t k = 0; ok && statements.index != nullptr && k < t.indexes.size(); ++k)
            ok = CreateTableIfMissing(t.indexes[k].name, script, statements.index(t, t.indexes[k]));
    }
    if (!ok)
        ReportError("", true);
    return ok;
}

// ---- Statements ------------------------------------------------------------

odbc::ErrorList& DatabaseManager::Errors()
{
    // There is a list to read and write in either case: the connection's own or, without a
    // connection, the manager's. The reference must not be kept across a reopen, which replaces
    // the connection object.
    return connection_ ? connection_->Errors() : ownErrors_;
}

void DatabaseManager::SetOwnError(const std::string& sqlState, const std::string& message)
{
    odbc::ErrorList& errors = Errors();
    // Older entries would otherwise be shown along with this one.
    errors.Clear();
    errors.Add({sqlState, 0, message});
}

void DatabaseManager::MarkConnectionLost()
{
    connectionLost_ = true;
    // Long work would only fail statement after statement: it stops at its
    // next check, as after Cancel.
    if (ProgressScope* scope = ProgressScope::Current())
        scope->Cancel();
}

// Collects the driver's diagnostics before another call on the handle can replace them. The result
// is false in each case, so that callers can return it directly.
bool DatabaseManager::StatementFailed()
{
    if (connection_)
        connection_->CollectErrors();
    if (IsConnectionFailure(Errors()))
        MarkConnectionLost();
    if (log_.is_open()) {
        log_ << "****** ERROR *********************************\r\n";
        for (const odbc::Diagnostic& d : Errors().Entries())
            log_ << " " << d.Describe() << "\n";
        log_ << "\r\n**********************************************\r\n";
        log_.flush();
    }
    return false;
}

bool DatabaseManager::ExecutionFailed()
{
    // An execution, unlike a prepare or a fetch, may also have ended the whole transaction, which
    // is asked of the engine below. The question is skipped when the connection is gone or the end
    // was already noted.
    StatementFailed();
    if (connectionLost_ || !IsOpen() || transactionEndedByEngine_ || !EngineEndedTransaction())
        return false;
    // Were the next statements of the work to run, they would begin a new
    // transaction; a commit would then store them without what the engine
    // took back. The failure itself is reported by the caller.
    transactionEndedByEngine_ = true;
    // Lets Commit see whether this failure was shown meanwhile. If the count was 4 here and is 5
    // at the commit, a report came in between and Commit stays silent; if it is still 4, Commit
    // reports.
    reportsAtEngineEnd_ = reportedErrors_;
    // Counted here already, which is why CommitTransaction later calls RefuseTransaction with
    // false.
    ++refusedCommits_;
    NoteWorkFailure(false);
    if (ProgressScope* scope = ProgressScope::Current())
        scope->StopAfterFailure();
    return false;
}

// Runs a statement between others without changing lastStatement_ or the diagnostics a caller may
// yet report. It passes by the write stop and marks no failure: the caller judges the returned
// status and gets the errors through the pointer. Any open cursor and bindings on the handle are
// lost.
odbc::Status DatabaseManager::ExecuteAside(const std::string& sql, odbc::ErrorList* errors)
{
    if (!IsOpen())
        return odbc::Status::Error;
    const odbc::ErrorList kept = connection_->Errors();
    ++connectionUses_;
    reusedStatement_.clear();
    connection_->ResetStatement();
    WriteLog(sql);
    const odbc::Status s = connection_->ExecDirect(sql);
    if (!odbc::Succeeded(s) && s != odbc::Status::NoData) {
        connection_->CollectErrors();
        if (errors != nullptr)
            *errors = connection_->Errors();
    }
    connection_->ResetStatement();
    connection_->Errors() = kept;
    return s;
}

bool DatabaseManager::ExecuteSql(const std::string& statement)
{
    return ExecuteBound(statement, {});
}

bool DatabaseManager::RequireOpen()
{
    if (IsOpen())
        return true;
    // 08003 belongs to the class that IsConnectionFailure recognizes, so this error is treated
    // like a lost connection when it is reported.
    SetOwnError("08003", "not connected to a database");
    return false;
}

bool DatabaseManager::BindValues(const SqlParams& params)
{
    // Copied first: the driver reads the values at execution, so they must
    // stay where they were bound.
    boundValues_ = params;
    // Sized before the loop, because the address of each indicator is handed to the driver and
    // must not move while later ones are bound.
    boundIndicators_.assign(boundValues_.size(), 0);
    for (std::size_t i = 0; i < boundValues_.size(); ++i) {
        SqlParam& p = boundValues_[i];
        odbc::Length& ind = boundIndicators_[i];
        odbc::Parameter b;
        b.indicator = &ind;
        switch (p.kind) {
        // The indicator alone makes the value NULL; the character type of size 1 merely completes
        // the description, and no buffer is given.
        case SqlParam::Kind::Null:
            b.cType = odbc::CType::Char;
            b.sqlType = odbc::SqlType::VarChar;
            b.columnSize = 1;
            ind = odbc::kNullData;
            break;
        case SqlParam::Kind::Int:
            b.cType = odbc::CType::Int64;
            b.sqlType = odbc::SqlType::BigInt;
            b.buffer = &p.integer;
            break;
        case SqlParam::Kind::Real:
            b.cType = odbc::CType::Double;
            b.sqlType = odbc::SqlType::Double;
            b.buffer = &p.real;
            break;
        case SqlParam::Kind::Text: {
            // The column limit counts characters, the sizes given to the driver count bytes: "é"
            // is one character but two bytes in UTF-8. A text that is too long is refused here,
            // before the statement runs, with the parameter named.
            const std::size_t chars = Utf8Length(p.bytes);
            if (p.columnChars > 0 && chars > p.columnChars) {
                SetOwnError("22001", "String data, right truncation: parameter " + std::to_string(i + 1) +
                                         " holds " + std::to_string(chars) +
                                         " characters, its column takes at most " + std::to_string(p.columnChars));
                return false;
            }
            b.cType = odbc::CType::Char;
            // Without a known column limit the text goes as the long type.
            b.sqlType = p.columnChars > 0 ? odbc::SqlType::VarChar : odbc::SqlType::LongVarChar;
            // The declared size is at least 1 even for an empty text; the indicator of 0 still
            // sends it as empty and not as NULL.
            b.columnSize = std::max<std::size_t>(p.bytes.size(), 1);
            b.buffer = p.bytes.data();
            b.bufferLength = static_cast<odbc::Length>(p.bytes.size());
            ind = static_cast<odbc::Length>(p.bytes.size());
            break;
        }
        case SqlParam::Kind::Blob:
            b.cType = odbc::CType::Binary;
            b.sqlType = odbc::SqlType::LongVarBinary;
            b.columnSize = std::max<std::size_t>(p.bytes.size(), 1);
            b.buffer = p.bytes.data();
            b.bufferLength = static_cast<odbc::Length>(p.bytes.size());
            ind = static_cast<odbc::Length>(p.bytes.size());
            break;
        }
        // Parameters are numbered from 1, the vector from 0.
        if (!odbc::Succeeded(connection_->BindParameter(static_cast<int>(i + 1), b)))
            return StatementFailed();
    }
    return true;
}

// The direct way to run a statement: reset the handle, bind, execute. ExecuteSql and the queries
// end up here. The result set stays open for Fetch until the handle is next reset.
bool DatabaseManager::ExecuteBound(const std::string& statement, const SqlParams& params)
{
    const auto start = std::chrono::steady_clock::now();
    // Set before the checks, so that the details of a refused statement name it too.
    lastStatement_ = statement;
    // Executing directly replaces what the handle had prepared, so ExecuteReused must prepare anew
    // afterwards.
    reusedStatement_.clear();
    ++connectionUses_;
    if (!RequireOpen() || !MayRun(statement))
        return false;
    connection_->ResetStatement();
    WriteLog(statement);
    // Binding must come after the reset above, which drops the bindings.
    if (!params.empty() && !BindValues(params))
        return false;
    const odbc::Status s = connection_->ExecDirect(statement);
    // An UPDATE or DELETE that matched no row answers "no data".
    if (!odbc::Succeeded(s) && s != odbc::Status::NoData)
        return ExecutionFailed();
    if (log_.is_open()) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        WriteLog("###Elapsed time:" + std::to_string(ms));
    }
    return true;
}

bool DatabaseManager::QueryValue(const std::string& statement, int& value)
{
    return QueryValue(statement, {}, value);
}

bool DatabaseManager::QueryValue(const std::string& statement, const SqlParams& params, int& value)
{
    if (!(params.empty() ? ExecuteSql(statement) : ExecuteBound(statement, params)))
        return false;
    return ReadFirstValue(value);
}

// No row is a success that leaves value untouched, so a caller has to preset it with what "nothing
// found" should mean. BeginOperation presets -1 for its id.
bool DatabaseManager::ReadFirstValue(int& value)
{
    switch (Fetch()) {
    case FetchResult::End: return true;
    case FetchResult::Error: return false;
    case FetchResult::Row: break;
    }
    return ReadInt(1, value);
}

// Skips the prepare when the same text comes again in a row. The comparison is on the full text,
// so values belong in params: written into the statement, they would make each one different.
bool DatabaseManager::ExecuteReused(const std::string& statement, const SqlParams& params)
{
    const auto start = std::chrono::steady_clock::now();
    lastStatement_ = statement;
    ++connectionUses_;
    if (!RequireOpen() || !MayRun(statement)) {
        reusedStatement_.clear();
        return false;
    }
    // Closing the cursor and unbinding keep the prepared statement.
    connection_->ResetStatement();
    WriteLog(statement);
    if (reusedStatement_ != statement) {
        // Forgotten before the new prepare, so that a failed one does not leave the old text
        // standing as prepared.
        reusedStatement_.clear();
        if (!odbc::Succeeded(connection_->Prepare(statement)))
            return StatementFailed();
        reusedStatement_ = statement;
    }
    if (!params.empty() && !BindValues(params)) {
        reusedStatement_.clear();
        return false;
    }
    const odbc::Status s = connection_->Execute();
    if (!odbc::Succeeded(s) && s != odbc::Status::NoData) {
        // Prepared again next time: after a lost connection or a driver
        // error the handle's statement is not to be trusted.
        reusedStatement_.clear();
        return ExecutionFailed();
    }
    if (log_.is_open()) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        WriteLog("###Elapsed time:" + std::to_string(ms));
    }
    return true;
}

// Reads one value and frees the handle at once but keeps the prepared statement, which suits calls
// in a loop. After a failed read the statement is prepared again next time.
bool DatabaseManager::QueryReusedValue(const std::string& statement, const SqlParams& params, int& value)
{
    if (!ExecuteReused(statement, params))
        return false;
    const bool ok = ReadFirstValue(value);
    // An insert that returns its id is a pending write until its cursor is
    // closed, and SQLite refuses to commit while one is pending.
    if (ok)
        connection_->ResetStatement();
    else
        reusedStatement_.clear();
    return ok;
}

bool DatabaseManager::QueryValue(const std::string& statement, std::string& value)
{
    if (!ExecuteSql(statement))
        return false;
    switch (Fetch()) {
    case FetchResult::End: return true;
    case FetchResult::Error: return false;
    case FetchResult::Row: break;
    }
    return ReadText(1, value);
}

// The handle is marked busy even when the statement failed, so CloseQuery has to follow in both
// cases.
bool DatabaseManager::OpenQuery(const std::string& statement)
{
    const bool ok = ExecuteSql(statement);
    statementBusy_ = true;
    return ok;
}

bool DatabaseManager::OpenQuery(const std::string& statement, const SqlParams& params)
{
    const bool ok = ExecuteBound(statement, params);
    statementBusy_ = true;
    return ok;
}

// Clears only the mark; the cursor itself is closed by the next reset of the handle.
void DatabaseManager::CloseQuery()
{
    statementBusy_ = false;
}

// Statements run one by one in the open transaction, and nothing is rolled back here: after false,
// the ones that succeeded are still pending. With progress, false may also mean that the user
// cancelled, in which case there is no error to report.
bool DatabaseManager::ExecuteScript(bool withProgress, const std::string& statementTemplate, int p1, int p2,
                                    int p3, int p4, int p5)
{
    const std::string numbers[] = {std::to_string(p1), std::to_string(p2), std::to_string(p3), std::to_string(p4),
                                   std::to_string(p5)};
    std::vector<std::string> statements;
    std::size_t from = 0;
    // "A$/B" gives two statements, and a separator at the very end adds none. Two separators in a
    // row leave an empty statement between them, which is refused below.
    for (std::size_t at = statementTemplate.find("$/"); at != std::string::npos;
         at = statementTemplate.find("$/", from)) {
        statements.push_back(statementTemplate.substr(from, at - from));
        from = at + 2;
    }
    if (from < statementTemplate.size())
        statements.push_back(statementTemplate.substr(from));

    for (std::string& s : statements) {
        // Placeholders have one digit, $1 to $5, and are replaced as plain text: with p1 = 7,
        // "$12" becomes "72". The inserted numbers contain no '$', so a later round cannot change
        // an earlier one.
        for (int k = 0; k < 5; ++k)
            ReplaceAll(s, std::string("$").append(std::to_string(k + 1)), numbers[k]);
        bool ok;
        if (s.find_first_not_of(" \t\r\n") == std::string::npos) {
            // Some drivers accept an empty statement; a script never means one.
            lastStatement_ = s;
            SetOwnError("42000", "empty statement in a script");
            ok = false;
        } else {
            ok = ExecuteSql(s);
        }
        if (!withProgress) {
            if (!ok)
                return false;
            continue;
        }
        if (!ok) {
            // Stops the caller's surrounding loop too, since its next progress check then answers
            // false.
            if (ProgressScope* scope = ProgressScope::Current())
                scope->Cancel();
            return false;
        }
        YieldForProgress();
        if (!ProgressShouldContinue())
            return false;
    }
    return true;
}

bool DatabaseManager::PrepareStatement(const std::string& statement)
{
    lastStatement_ = statement;
    reusedStatement_.clear();
    ++connectionUses_;
    // Remembered for ExecutePrepared, which may run the statement many times without looking at
    // its words again.
    preparedWrites_ = IsWriteStatement(statement);
    if (!RequireOpen() || !MayRun(statement))
        return false;
    connection_->ResetStatement();
    if (!odbc::Succeeded(connection_->Prepare(statement)))
        return StatementFailed();
    return true;
}

// Hands over an address, not a value: the driver reads the buffer at each execution. The buffer
// must outlive the last one, and new values may be put there in between.
bool DatabaseManager::BindParameter(int number, const odbc::Parameter& parameter)
{
    if (!RequireOpen())
        return false;
    if (!odbc::Succeeded(connection_->BindParameter(number, parameter)))
        return StatementFailed();
    return true;
}

// The cast is for the ODBC signature, which takes a plain pointer; an input parameter is only
// read.
bool DatabaseManager::BindIntParameter(int number, const std::int32_t* value, odbc::Length* indicator)
{
    return BindParameter(number, {odbc::Direction::Input, odbc::CType::Int32, odbc::SqlType::Integer, 0, 0,
                                  const_cast<std::int32_t*>(value), 0, indicator});
}

bool DatabaseManager::BindShortParameter(int number, const std::int16_t* value)
{
    return BindParameter(number, {odbc::Direction::Input, odbc::CType::Int16, odbc::SqlType::SmallInt, 0, 0,
                                  const_cast<std::int16_t*>(value), 0, nullptr});
}

bool DatabaseManager::BindDoubleParameter(int number, const double* value, odbc::Length* indicator)
{
    return BindParameter(number, {odbc::Direction::Input, odbc::CType::Double, odbc::SqlType::Double, 0, 0,
                                  const_cast<double*>(value), 0, indicator});
}

// Without an indicator ODBC takes the text as ending at its NUL, so it must have one and cannot
// contain another.
bool DatabaseManager::BindTextParameter(int number, const char* text)
{
    return BindParameter(number, {odbc::Direction::Input, odbc::CType::Char, odbc::SqlType::LongVarChar, 0, 0,
                                  const_cast<char*>(text), 0, nullptr});
}

bool DatabaseManager::SetParamsetSize(std::size_t rows)
{
    if (!RequireOpen())
        return false;
    if (!odbc::Succeeded(connection_->SetParamsetSize(rows)))
        return StatementFailed();
    return true;
}

bool DatabaseManager::ExecutePrepared()
{
    ++connectionUses_;
    // Checked at each execution, because the write stop may have come after the prepare. A reading
    // statement passes an empty text, which MayRun lets through.
    if (!RequireOpen() || !MayRun(preparedWrites_ ? lastStatement_ : std::string()))
        return false;
    const odbc::Status s = connection_->Execute();
    if (!odbc::Succeeded(s) && s != odbc::Status::NoData)
        return ExecutionFailed();
    return true;
}

DatabaseManager::FetchResult DatabaseManager::Fetch()
{
    if (!RequireOpen())
        return FetchResult::Error;
    switch (connection_->Fetch()) {
    case odbc::Status::Success:
    case odbc::Status::SuccessWithInfo: return FetchResult::Row;
    case odbc::Status::NoData: return FetchResult::End;
    case odbc::Status::Error: break;
    }
    // End and Error are kept apart so that a loop cut short by a failure is not mistaken for a
    // complete result.
    StatementFailed();
    return FetchResult::Error;
}

// A block that succeeds without rows counts as the end. fetched is 0 for End and Error alike, so a
// loop over it touches none of the column buffers.
DatabaseManager::FetchResult DatabaseManager::FetchBlock(const std::vector<odbc::BlockColumn>& columns,
                                                        std::size_t rows, std::size_t& fetched)
{
    fetched = 0;
    if (!RequireOpen())
        return FetchResult::Error;
    switch (connection_->FetchBlock(columns, rows, fetched)) {
    case odbc::Status::Success:
    case odbc::Status::SuccessWithInfo: return fetched > 0 ? FetchResult::Row : FetchResult::End;
    case odbc::Status::NoData: fetched = 0; return FetchResult::End;
    case odbc::Status::Error: break;
    }
    fetched = 0;
    StatementFailed();
    return FetchResult::Error;
}

// The shared body of the typed readers: `get` is the connection's getter for T. Callers that pass
// no isNull cannot tell a NULL from a value.
template <typename T>
bool DatabaseManager::ReadColumn(odbc::Status (odbc::Connection::*get)(int, T&, bool&), int column, T& value,
                                 bool* isNull)
{
    bool null = false;
    if (!IsOpen() || !odbc::Succeeded(((*connection_).*get)(column, value, null)))
        return StatementFailed();
    if (isNull != nullptr)
        *isNull = null;
    return true;
}

bool DatabaseManager::ReadInt64(int column, std::int64_t& value, bool* isNull)
{
    return ReadColumn(&odbc::Connection::GetInt, column, value, isNull);
}

bool DatabaseManager::ReadInt(int column, int& value, bool* isNull)
{
    // Starts from the caller's value, so whatever the getter leaves alone comes back unchanged.
    // Numbers beyond the range of int need ReadInt64.
    std::int64_t v = value;
    if (!ReadInt64(column, v, isNull))
        return false;
    value = static_cast<int>(v);
    return true;
}

bool DatabaseManager::ReadDouble(int column, double& value, bool* isNull)
{
    return ReadColumn(&odbc::Connection::GetDouble, column, value, isNull);
}

bool DatabaseManager::ReadText(int column, std::string& value, bool* isNull)
{
    return ReadColumn(&odbc::Connection::GetText, column, value, isNull);
}

// Fills the one record buffer of the manager, so the content lasts until the next call. A NULL
// column reads as an empty record and is no failure.
bool DatabaseManager::ReadRecord(int column)
{
    record_.Bytes().clear();
    record_.SetWriting(false);
    bool null = false;
    if (!ReadColumn(&odbc::Connection::GetBinary, column, record_.Bytes(), &null))
        return false;
    if (null)
        record_.Bytes().clear();
    return true;
}

// Speaks of the statement executed last, so it must be asked before another one runs; -1 means
// there is no open connection.
std::int64_t DatabaseManager::ChangedRowCount()
{
    return IsOpen() ? connection_->RowCount() : -1;
}

bool DatabaseManager::ExecuteCountingChanges(const std::string& statement, const SqlParams& params,
                                             std::int64_t& changed)
{
    if (!ExecuteBound(statement, params))
        return false;
    changed = ChangedRowCount();
    return true;
}

// Commits, or makes sure that nothing of the transaction is stored, and shows no message; Commit
// adds the report. After a refusal Errors() and lastStatement_ describe what the user should be
// told.
bool DatabaseManager::CommitTransaction()
{
    ++connectionUses_;
    lastStatement_.clear();
    stoppedFailure_ = false;
    // With no connection there is nothing to commit, which is fine unless the connection was lost
    // with changes on it.
    if (!IsOpen())
        return !connectionLost_;
    // Comes before the test of transactionEndedByEngine_, because ExecutionFailed sets both within
    // held work and the first failure is the one to tell.
    if (writesStopped_) {
        // Whatever the stopped work sent since its failure is only its tail:
        // it goes, and nothing is committed.
        lastStatement_ = "COMMIT";
        static_cast<void>(connection_->Rollback());  // what stays open is settled at the work's end
        RefuseForStoppedWork("not committed");
        return false;
    }
    if (transactionEndedByEngine_) {
        // The engine took back what came before the failed statement; what
        // came after it is only the tail of the work.
        lastStatement_ = "COMMIT";
        SetOwnError("HY000", "the database ended the transaction when a statement failed; nothing since the last "
                             "commit is stored");
        RefuseTransaction(false);
        return false;
    }
    if (connection_->Commit())
        return true;
    // The details name the commit, not the statement before it.
    lastStatement_ = "COMMIT";
    connection_->CollectErrors();
    RefuseTransaction(true);
    return false;
}

// Shared end of both kinds of refusal. The failure is noted for held work first, while Errors()
// still holds the refusal and before settling runs further calls on the connection.
void DatabaseManager::RefuseTransaction(bool count)
{
    if (count)
        ++refusedCommits_;
    transactionEndedByEngine_ = false;
    NoteWorkFailure(false);
    // Work that goes on after a refused commit only piles up rows that the
    // take-back of its operation removes again: it stops at its next check.
    if (ProgressScope* scope = ProgressScope::Current())
        scope->StopAfterFailure();
    if (IsConnectionFailure(Errors()))
        MarkConnectionLost();
    else
        // An engine may keep the refused transaction open, or end it while
        // its driver still counts it open; either way its rows must not
        // reach the database with a later commit. A connection that could
        // not be settled is marked lost there.
        static_cast<void>(SettleTransaction());
}

bool DatabaseManager::SettleTransaction()
{
    // The report shows the refusal and its statement, not what settling it
    // met.
    const odbc::ErrorList refusal = Errors();
    const std::string refused = lastStatement_;
    // Tries the mildest means first: the driver's rollback, then the engine's own way, and only if
    // both fail a new connection. Each is tried only when the one before it failed.
    bool settled = connection_->Rollback() || SettleWithEngine();
    if (!settled) {
        LogWarning("The database connection could not end a refused transaction; it is opened again.");
        settled = ReopenConnection();
    }
    // After a reopen this is a new object with an empty past, so the refusal is put back
    // explicitly for the report.
    if (connection_)
        connection_->Errors() = refusal;
    lastStatement_ = refused;
    reusedStatement_.clear();
    statementBusy_ = false;
    ++connectionUses_;
    return settled;
}

// Replaces the connection by a new one with the same connection string and registers the session
// again. On failure the connection is marked lost, and statements are refused until
// ResetConnection clears the way.
bool DatabaseManager::ReopenConnection()
{
    // Caches above this layer hold rows read through the old connection.
    if (connectionResetHook != nullptr)
        connectionResetHook();
    const std::string text = connectionText_;
    // Closing rolls back: nothing of the refused transaction is stored.
    if (connection_)
        connection_->Close();
    connection_ = odbc_->NewConnection();
    // Stays empty unless the open below succeeds.
    connectionText_.clear();
    lastStatement_.clear();
    reusedStatement_.clear();
    statementBusy_ = false;
    ++connectionUses_;
    if (!text.empty() && connection_->Open(text)) {
        connectionText_ = text;
        if (RestoreSession())
            return true;
        // A connection whose session could not be registered is not used.
        connection_->Close();
    }
    LogWarning("The database connection could not be opened again.");
    MarkConnectionLost();
    return false;
}

bool DatabaseManager::RestoreSession()
{
    return RegisterSession() == 0;
}

bool DatabaseManager::Commit()
{
    // The rows of the transaction exist only once the commit succeeds (a
    // full disk refuses it), so a refused commit is a failed write like any
    // statement's.
    const bool endedByEngine = transactionEndedByEngine_;
    // CommitTransaction clears transactionEndedByEngine_, which is why it was read beforehand.
    if (CommitTransaction())
        return true;
    // A statement whose failure ended the transaction was reported when it
    // failed, and so was the failure that stopped the work's writes: one
    // failure, one message.
    if (!stoppedFailure_ && (!endedByEngine || reportedErrors_ == reportsAtEngineEnd_))
        ReportError("", true);
    // Without this, CommitIfPending would see a pending statement and try the same commit again.
    lastStatement_.clear();
    return false;
}

// Commits if a statement was sent since the last commit or rollback; both clear lastStatement_.
// While work is held nothing is committed, since that would make half an operation permanent. True
// means that a commit was tried, not that it succeeded.
bool DatabaseManager::CommitIfPending()
{
    if (lastStatement_.size() <= 1 || workHolds_ > 0)
        return false;
    // The refusal was reported; what the timer does next is the same.
    (void)Commit();
    return true;
}

// True says that the transaction is gone, if need be by way of SettleTransaction. A lost
// connection answers false; there is nothing left on it to settle.
bool DatabaseManager::Rollback()
{
    ++connectionUses_;
    lastStatement_.clear();
    // What the engine ended is taken back now either way.
    transactionEndedByEngine_ = false;
    if (!IsOpen())
        return false;
    if (connection_->Rollback())
        return true;
    connection_->CollectErrors();
    if (IsConnectionFailure(Errors())) {
        MarkConnectionLost();
        return false;
    }
    return SettleTransaction();
}

// The stop is lifted only after the rollback succeeded. Lifted earlier, it would let new writes
// join the remains of the failed work.
bool DatabaseManager::RollbackAndResume()
{
    if (!Rollback())
        return false;
    LiftWriteStop();
    return true;
}

// Holds nest: with two of them, the first release leaves one and returns, and the steps below wait
// for the second. The count does not fall below 0.
void DatabaseManager::ReleaseWork()
{
    if (workHolds_ > 0)
        --workHolds_;
    if (workHolds_ > 0)
        return;
    if (writesStopped_) {
        // Work that stopped at a failure and did not take itself back: what
        // it sent since its last commit must not reach the database with
        // the next commit of someone else.
        static_cast<void>(Rollback());  // a refusal settles the connection or marks it lost
        LiftWriteStop();
    }
    if (workEndHook != nullptr)
        workEndHook(*this);
}

// Records the first failure within held work and ignores later ones, which are mostly its
// consequences. `told` says whether the user has seen it already; if not, the diagnostics and the
// statement are copied, because the next statement would overwrite them.
void DatabaseManager::NoteWorkFailure(bool told)
{
    if (workHolds_ == 0 || writesStopped_)
        return;
    ++workFailures_;
    writesStopped_ = true;
    stopTold_ = told;
    if (!told) {
        stopErrors_ = Errors();
        stopStatement_ = lastStatement_;
    }
}

// Queries still run while writes are stopped, so the work can read what it needs to wind up.
// stoppedFailure_ is cleared first and thus describes the latest statement only.
bool DatabaseManager::MayRun(const std::string& statement)
{
    stoppedFailure_ = false;
    if (!writesStopped_ || !IsWriteStatement(statement))
        return true;
    RefuseForStoppedWork("not run");
    return false;
}

// Sets up what the next report will say. Once the failure was told, stoppedFailure_ keeps
// ReportError silent about statements that are refused because of it.
void DatabaseManager::RefuseForStoppedWork(const char* what)
{
    if (stopTold_) {
        SetOwnError("HY000", std::string(what) + ": the work was stopped by an earlier failure");
        stoppedFailure_ = true;
        return;
    }
    // The first report after the failure tells that failure itself.
    Errors() = stopErrors_;
    lastStatement_ = stopStatement_;
    stoppedFailure_ = false;
}

void DatabaseManager::LiftWriteStop()
{
    writesStopped_ = false;
    stopTold_ = false;
    stopErrors_.Clear();
    stopStatement_.clear();
}

// Numbers below 1 name no operation, as BeginOperation returns them for failure, and an operation
// already noted is not added twice; both count as success. False means that the operation is noted
// in memory but could not be recorded, with the reason in error.
bool DatabaseManager::AddPendingDiscard(const PendingTakeBack& operation, std::string& error)
{
    if (operation.operation < 1)
        return true;
    for (const PendingTakeBack& noted : pendingDiscards_)
        if (noted.operation == operation.operation)
            return true;
    pendingDiscards_.push_back(operation);
    pendingRecorded_ = PendingTakeBackRecord(StoreIdentity()).Write(pendingDiscards_, error);
    return pendingRecorded_;
}

std::vector<PendingTakeBack> DatabaseManager::TakePendingDiscards()
{
    std::vector<PendingTakeBack> taken;
    // The swap empties the member, so the write below replaces the record by an empty one.
    taken.swap(pendingDiscards_);
    std::string error;
    // A record left behind names operations the next start finds gone: it
    // then only drops them.
    pendingRecorded_ = PendingTakeBackRecord(StoreIdentity()).Write(pendingDiscards_, error);
    if (!pendingRecorded_)
        LogWarning("The record of pending take-backs could not be emptied: " + error);
    return taken;
}

void DatabaseManager::LoadPendingDiscards()
{
    // Forgotten first, since another database may have been opened meanwhile, and the record must
    // be looked up under the new identity. Recorded operations join those noted in memory without
    // duplicates.
    storeIdentity_.clear();
    for (PendingTakeBack& recorded : PendingTakeBackRecord(StoreIdentity()).Read()) {
        bool known = false;
        for (const PendingTakeBack& noted : pendingDiscards_)
            known = known || noted.operation == recorded.operation;
        if (!known)
            pendingDiscards_.push_back(std::move(recorded));
    }
}

// Made of engine type, data source and database name, which keeps the records of different
// databases apart. It is built once and kept until LoadPendingDiscards clears it.
std::string DatabaseManager::StoreIdentity()
{
    if (storeIdentity_.empty())
        storeIdentity_ = std::to_string(databaseType_) + ":" + GetDataSourceName() + "/" + SelectedDatabaseName();
    return storeIdentity_;
}

// ---- Errors and the log ----------------------------------------------------

std::string DatabaseManager::ErrorDetails()
{
    // Reads lastStatement_ as it stands, so it must be called before another statement replaces
    // it.
    std::string details;
    for (const odbc::Diagnostic& d : Errors().Entries())
        details.append(" ").append(d.Describe()).append("\n");
    return details + "\nSQL command: " + lastStatement_;
}

// Returns true only for the answer Ok; Ignore and a report that was held back both give false. A
// report held back does not raise reportedErrors_.
bool DatabaseManager::ReportError(const std::string& message, bool withTerminate)
{
    // A statement that did not run because an earlier failure stopped the
    // work's writes is that failure's, which was told; so is every failure
    // after the connection itself was lost and that was told.
    if (stoppedFailure_ || (connectionLost_ && lossReported_ && IsConnectionFailure(Errors())))
        return false;
    if (connectionLost_)
        lossReported_ = true;
    const std::string text = message.empty() ? std::string(kDefaultErrorMessage) : message;
    ++reportedErrors_;
    lastReportedFullDisk_ = LastErrorIsFullDisk();
    // Holds a value only if the latest report was a full disk, the data file is local and its
    // folder could be measured.
    roomAtLastFullDisk_.reset();
    if (const std::filesystem::path file = LocalDataFile(); lastReportedFullDisk_ && !file.empty()) {
        std::error_code ec;
        const std::filesystem::space_info space = std::filesystem::space(file.parent_path(), ec);
        if (!ec)
            roomAtLastFullDisk_ = space.available;
    }
    const DatabaseUi::ErrorAnswer answer = ui_->ShowDatabaseError(text, ErrorDetails(), withTerminate);
    // Held work goes no further than its first failure, whatever the user
    // answered: what it would write next would stand without what failed.
    // (A failure that stopped the writes before it was told is told now.)
    if (writesStopped_)
        stopTold_ = true;
    else
        NoteWorkFailure(true);
    switch (answer) {
    case DatabaseUi::ErrorAnswer::Terminate: TerminateProcess();
    case DatabaseUi::ErrorAnswer::Ok: return true;
    case DatabaseUi::ErrorAnswer::Ignore: break;
    }
    return false;
}

void DatabaseManager::TerminateProcess()
{
    // The settings are kept; the open transaction is not committed. The
    // process ends whether or not the settings file could be written.
    static_cast<void>(config_->Flush());
    terminateHook();
    // A hook that came back (tests) must not let the caller go on as if
    // nothing happened.
    std::_Exit(kTerminateExitCode);
}

void DatabaseManager::OpenLogFile()
{
    const std::string name = config_->ReadString("DB LOGFILE", "");
    if (name.empty())
        return;
    if (log_.is_open())
        log_.close();
    // Noted even if the file then cannot be opened.
    logFileName_ = name;
    // The log holds every statement with its values: only its owner reads
    // it. A new file is made with that mode before the stream opens it (so
    // it is never readable by others, not even briefly), and an older one of
    // ours is restricted before it is written again.
    if (const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600); fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    log_.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!log_.is_open()) {
        ui_->ShowDatabaseError("Couldn't open Logfile: " + name, "", false);
        return;
    }
    log_ << LogClock(true) << " -- DBLOG STARTED\r\n";
    log_.flush();
}

void DatabaseManager::WriteLog(const std::string& text)
{
    if (!log_.is_open())
        return;
    log_ << LogClock(false) << "\r\n" << text << "\r\n\r\n";
    // Flushed entry by entry, because an end by std::_Exit would lose what the stream still holds.
    log_.flush();
}

// Without a core there is no one to show a message to, so it goes to the log at a matching level.
void DatabaseManager::Tell(CoreServices* core, const std::string& text, bool warning)
{
    if (core != nullptr)
        core->Ask(text, warning, false);
    else
        LogMessage(warning ? LogLevel::Warning : LogLevel::Info, text);
}

// ---- Operations ------------------------------------------------------------

int DatabaseManager::BeginOperation(const std::string& typeName, int experimentId)
{
    // A nonzero historyOperation_ means that an older state is being shown, in which nothing may
    // be changed. The result is 0 here and -1 for a failed insert, so callers test for less than
    // 1.
    if (historyOperation_ != 0) {
        ReportError("Cannot create database operation in read-only mode!", true);
        return 0;
    }
    int id = -1;
    // An experimentId of 0 is stored as NULL.
    const std::string values = NowAndUserValues() + ",?," + IntOrNull(experimentId, 0);
    if (!InsertReturningId("operations", "date_time,user_name,oper_type,exper_id", values,
                           {SqlParam::Text(typeName, 20)}, id) ||
        id < 1) {
        ReportError("Cannot get inserted oper_id", true);
        return -1;
    }
    return id;
}

// ---- SQL text helpers ------------------------------------------------------

std::string DatabaseManager::QuoteString(const std::string& text) const
{
    // An empty text becomes NULL, which suits a value list but not a comparison, as "= NULL" is
    // true for no row; AndEqualsClause therefore writes '' itself. The text "5' end" becomes '5''
    // end'. Backslashes are doubled only where the engine reads them as escapes.
    if (text.empty())
        return "NULL";
    std::string s = text;
    ReplaceAll(s, "'", "''");
    if (backslashEscapes_)
        ReplaceAll(s, "\\", "\\\\");
    return "'" + s + "'";
}

// With the marker 0, the value 0 gives NULL and 7 gives "7".
std::string DatabaseManager::IntOrNull(int value, int nullMarker)
{
    return value == nullMarker ? std::string("NULL") : std::to_string(value);
}

// A null pointer means "do not filter", while an empty string asks for rows whose column is empty.
std::string DatabaseManager::AndEqualsClause(const std::string& column, const std::string* value) const
{
    if (value == nullptr)
        return "";
    return " AND " + column + " = " + (value->empty() ? std::string("''") : QuoteString(*value));
}

// For column "gel_id", -1 adds no condition, 0 gives "gel_id IS NULL" and 4 gives "gel_id = 4".
std::string DatabaseManager::AndIntClause(const std::string& column, int n)
{
    if (n < 0)
        return "";
    if (n == 0)
        return " AND " + column + " IS NULL";
    return " AND " + column + " = " + std::to_string(n);
}

// Normally the rows without an end are the current ones. In history mode the state just before the
// operation is wanted: for operation 12 the filter is asked for 11. As in RangeVersionFilter, the
// alias brings its own dot.
std::string DatabaseManager::VersionFilter(const std::string& alias) const
{
    if (historyOperation_ == 0)
        return " AND " + alias + "valid_to IS NULL";
    return HistoryVersionFilter(historyOperation_ - 1, alias);
}
