/*
 * Runs the database layer's statements on a MySQL or MariaDB server over ODBC and guards
 * experiments with the server's named locks. The connection string fixes character set and SQL
 * mode, then RegisterSession reads the connection id and finds out which form of insert the server
 * can answer. What is known of one connection (session id, insert form, held locks) lives in
 * members that ResetConnection and RestoreSession clear, so nothing learned from an old connection
 * is applied to a new one. The map of held locks mirrors the server's state: an entry goes in
 * after GET_LOCK has answered 1.
 */
#include "core/database/DatabaseManagerMySQL.h"

#include "core/base/ConfigStore.h"
#include "core/base/Log.h"
#include "core/database/DatabaseSchema.h"

#include <cstdint>
#include <cstdio>
#include <ostream>

DatabaseManagerMySQL::DatabaseManagerMySQL(const Services& services) : DatabaseManager(services)
{
    subqueryUpdateAllowed_ = false;
    // Has to agree with SessionSqlMode, which leaves backslash escapes switched on in the server;
    // changing one without the other would make string literals mean something else to the server
    // than to this program.
    backslashEscapes_ = true;
    regexSearch_ = true;
    screensSearchValues_ = true;
}

namespace {

// The server refuses longer lock names.
constexpr std::size_t kMaxLockNameLength = 64;

// Uses the standard 64-bit FNV-1a offset basis and prime, with unsigned arithmetic wrapping at 64
// bits. The result must stay the same in every build, since programs that derive different names
// for one database would not see each other's locks.
std::string Fnv1a64Hex(const std::string& text)
{
    uint64_t hash = 14695981039346656037ULL;
    // Read as unsigned, so that a UTF-8 byte above 127 is not sign-extended into the upper bits of
    // the hash.
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(16, '0');
    // Fills from the right, lowest four bits first, so a small hash keeps its leading zeros and
    // the text always has 16 digits.
    for (int i = 15; i >= 0; --i, hash >>= 4)
        hex[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
    return hex;
}

}  // namespace

// For experiment 42 the prefix has 18 bytes, so a database name of up to 46 bytes is used as it
// is. A longer one gives 18 + 1 + 16 = 35 bytes. Even the longest int keeps the hashed form below
// 64.
std::string DatabaseManagerMySQL::LockName(const std::string& database, int experimentId)
{
    const std::string prefix = "tqt_lock_exper_" + std::to_string(experimentId) + "_";
    // Bytes, not characters: a name that fits in bytes fits in characters.
    if (prefix.size() + database.size() <= kMaxLockNameLength)
        return prefix + database;
    return prefix + "h" + Fnv1a64Hex(database);
}

bool DatabaseManagerMySQL::CurrentLockName(int experimentId, std::string& name)
{
    // Asked each time: the connection may change its database.
    std::string database;
    bool isNull = false;
    bool ok = OpenQuery("SELECT DATABASE()");
    if (ok) {
        const FetchResult r = Fetch();
        // An answer without a row passes as success and leaves the name empty, as a NULL does when
        // no database is selected; only a failed fetch or read counts as an error.
        ok = r != FetchResult::Error && (r != FetchResult::Row || ReadText(1, database, &isNull));
    }
    CloseQuery();
    if (ok)
        name = LockName(isNull ? std::string() : database, experimentId);
    return ok;
}

const char* DatabaseManagerMySQL::SessionSqlMode()
{
    // Strict: an over-long text is refused (22001), not cut. Without
    // NO_BACKSLASH_ESCAPES, which QuoteString relies on, whatever the
    // server's default is.
    return "STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION";
}

std::string DatabaseManagerMySQL::GetDataSourceName() const
{
    return Config().ReadString("DB Server", "");
}

std::string DatabaseManagerMySQL::ConnectionStringFor(const std::string& dataSource, const std::string& login,
                                                      const std::string& password) const
{
    odbc::ConnectionString cs(DatabaseManager::ConnectionStringFor(dataSource, login, password));
    cs.Add("CHARSET", "utf8mb4");
    // The driver runs this statement while connecting, so the mode is already in force for the
    // first statement of the session.
    cs.Add("INITSTMT", std::string("SET SESSION sql_mode='") + SessionSqlMode() + "'");
    // Given last, it names the database in place of the data source's own.
    if (!databaseToOpen_.empty())
        cs.Add("DATABASE", databaseToOpen_);
    // Remembered for UseDatabase, which has to log in again; the members are mutable because this
    // method is const.
    openedLogin_ = login;
    openedPassword_ = password;
    return cs.Text();
}

void DatabaseManagerMySQL::ResetConnection()
{
    DatabaseManager::ResetConnection();
    // The locks belonged to the old connection and went with it.
    heldLocks_.clear();
    sessionId_ = 0;
    returningKnown_ = false;
    returning_ = false;
}

int DatabaseManagerMySQL::RegisterSession()
{
    if (!QueryValue("SELECT CONNECTION_ID()", sessionId_)) {
        ReportError("", true);
        return -1;
    }
    // Asked here, once, so that no insert waits for it; a server that does
    // not answer gets the two-statement insert.
    if (!ReturningKnown()) {
        // Marked as known even though the question failed: otherwise InsertReturningId would ask
        // again and refuse the insert if that failed too.
        returningKnown_ = true;
        returning_ = false;
    }
    return 0;
}

bool DatabaseManagerMySQL::RestoreSession()
{
    // The old entries are set aside and the member starts empty, so HoldsExperimentLock is true
    // just for locks really taken on the new connection. When one cannot be taken, the loop stops
    // and the remaining ones stay out of the map.
    const std::map<int, std::string> held = std::move(heldLocks_);
    heldLocks_.clear();
    sessionId_ = 0;
    returningKnown_ = false;
    returning_ = false;
    if (RegisterSession() != 0)
        return false;
    // Takes the stored name, not a newly built one, so the same lock is requested whatever
    // database the new connection has selected.
    for (const auto& [experimentId, name] : held) {
        int taken = 0;
        bool isNull = false;
        bool gotRow = false;
        if (!LockQuery("SELECT GET_LOCK(?,0)", {SqlParam::Text(name)}, taken, isNull, gotRow) || !gotRow || isNull ||
            taken != 1) {
            LogWarning("The lock of experiment " + std::to_string(experimentId) +
                       " could not be taken again on the new database connection.");
            return false;
        }
        heldLocks_.emplace(experimentId, name);
    }
    return true;
}

// A true result means only that the query ran. Callers must also test gotRow and isNull before
// they use the value, which keeps the caller's initial number when no row came.
bool DatabaseManagerMySQL::LockQuery(const std::string& statement, const SqlParams& params, int& value, bool& isNull,
                                     bool& gotRow)
{
    gotRow = false;
    isNull = false;
    const bool ok = OpenQuery(statement, params);
    bool read = ok;
    if (ok) {
        const FetchResult r = Fetch();
        read = r != FetchResult::Error;
        gotRow = r == FetchResult::Row;
        if (gotRow)
            read = ReadInt(1, value, &isNull);
    }
    CloseQuery();
    return read;
}

// With own connection 17, a holder 17 gives 0 and a holder 23 gives 1. A free lock makes the
// comparison NULL, which COALESCE turns into 0. A failed query, a missing row or a NULL answer
// counts as locked, so doubt never opens an experiment for writing.
bool DatabaseManagerMySQL::IsExperimentLocked(int experimentId)
{
    std::string name;
    int other = 0;
    bool isNull = false;
    bool gotRow = false;
    // IS_USED_LOCK names the holding connection, NULL when the lock is free.
    if (!CurrentLockName(experimentId, name) ||
        !LockQuery("SELECT COALESCE(IS_USED_LOCK(?) <> CONNECTION_ID(), 0)", {SqlParam::Text(name)}, other, isNull,
                   gotRow)) {
        ReportError("", true);
        return true;
    }
    return !gotRow || isNull || other != 0;
}

bool DatabaseManagerMySQL::LockExperiment(int experimentId)
{
    if (heldLocks_.count(experimentId) != 0)
        return true;
    std::string name;
    int taken = 0;
    bool isNull = false;
    bool gotRow = false;
    if (!CurrentLockName(experimentId, name) ||
        !LockQuery("SELECT GET_LOCK(?,0)", {SqlParam::Text(name)}, taken, isNull, gotRow)) {
        ReportError("", true);
        return false;
    }
    // GET_LOCK answers 1 when granted, 0 when another session holds the lock and NULL on an error.
    // A refusal returns false without a report, unlike the failed query above.
    if (!gotRow || isNull || taken != 1)
        return false;
    heldLocks_.emplace(experimentId, name);
    return true;
}

void DatabaseManagerMySQL::UnlockExperiment(int experimentId)
{
    const auto held = heldLocks_.find(experimentId);
    if (held == heldLocks_.end())
        return;  // another connection's lock, or none
    // Copied before the erase, which destroys the map's own text.
    const std::string name = held->second;
    heldLocks_.erase(held);
    // The server drops the lock with the connection in any case.
    static_cast<void>(OpenQuery("SELECT RELEASE_LOCK(?)", {SqlParam::Text(name)}));
    CloseQuery();
}

bool DatabaseManagerMySQL::UseDatabase(const std::string& databaseName, std::ostream* script)
{
    if (databaseName.empty())
        return true;
    // The server takes at most 64 characters and no NUL.
    if (databaseName.size() > 64 * 4 || databaseName.find('\0') != std::string::npos) {
        // The limit of 256 bytes allows four UTF-8 bytes for each of 64 characters. It is a coarse
        // bound: 100 ASCII letters pass it and are left to the server to judge.
        SetOwnError("42000", "not a usable database name: '" + databaseName + "'");
        return false;
    }
    if (script != nullptr) {
        // A delimited identifier: a name from outside cannot leave it.
        std::string quoted = "`";
        // Doubles each backtick, so a`b becomes `a``b` and is still read as one name.
        for (const char c : databaseName) {
            quoted += c;
            if (c == '`')
                quoted += '`';
        }
        return RunDdlStatement("USE " + quoted + "`", script);
    }
    // Copies, because ConnectionStringFor writes to these two members when it builds the next
    // connection string.
    const std::string login = openedLogin_;
    const std::string password = openedPassword_;
    // Also empties the lock map, so a database has to be chosen before experiments are locked.
    ResetConnection();
    databaseToOpen_ = databaseName;
    const bool opened = OpenConnection(GetDataSourceName(), login, password);
    databaseToOpen_.clear();
    return opened;
}

std::string DatabaseManagerMySQL::SelectedDatabaseName()
{
    std::string name;
    if (!QueryValue("SELECT DATABASE()", name))
        return DatabaseManager::SelectedDatabaseName();
    return name;
}

// False also stands for a failed query; the caller cannot tell that from a missing table.
bool DatabaseManagerMySQL::TableExists(const std::string& name)
{
    // The catalogue of the connected database only: other databases on the
    // same server may hold tables of the same names.
    int count = 0;
    return QueryValue("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                      "TABLE_NAME = ?",
                      {SqlParam::Text(name)}, count) &&
           count > 0;
}

bool DatabaseManagerMySQL::RunGenericDdl(const std::string& statement, std::ostream* script)
{
    return RunDdlStatement(RewriteGenericDdl(statement, GenericDialect::MySql), script);
}

// The table name comes without its "tqt_" prefix. Table, columns and values are pasted into the
// statement unquoted, so they must be texts of the program itself; outside data belongs in params,
// in the order of the question marks.
bool DatabaseManagerMySQL::InsertReturningId(const std::string& table, const std::string& columns,
                                             const std::string& values, const SqlParams& params, int& id)
{
    if (!ReturningKnown())
        return false;
    // LAST_INSERT_ID is kept per connection, so inserts of other sessions cannot change the answer
    // between the two statements.
    if (!returning_)
        return InsertThenQueryId(table, columns, values, params, "SELECT LAST_INSERT_ID()", id);
    return QueryReusedValue("INSERT INTO tqt_" + table + " (" + columns + ") VALUES (" + values + ") RETURNING id",
                            params, id);
}

// A failed query leaves the flag unset, so the next call asks again.
bool DatabaseManagerMySQL::ReturningKnown()
{
    if (returningKnown_)
        return true;
    std::string version;
    if (!QueryValue("SELECT VERSION()", version))
        return false;
    returning_ = ServerReturnsInsertedRows(version);
    returningKnown_ = true;
    return true;
}

bool DatabaseManagerMySQL::ServerReturnsInsertedRows(const std::string& version)
{
    // MariaDB 10.5 and later; MySQL servers have no INSERT ... RETURNING.
    if (version.find("MariaDB") == std::string::npos)
        return false;
    int major = 0;
    int minor = 0;
    if (std::sscanf(version.c_str(), "%d.%d", &major, &minor) != 2)
        return false;
    // Compared as numbers: a minor version of 11 is later than 5, though it would sort before it
    // as text.
    return major > 10 || (major == 10 && minor >= 5);
}

bool DatabaseManagerMySQL::CreateDatabaseAndLogin(const std::string&, const std::string&, const std::string&,
                                                  const std::string&, int, std::ostream* script,
                                                  bool& tablesCreated)
{
    tablesCreated = CreateTables(script);
    return tablesCreated;
}

bool DatabaseManagerMySQL::CreateTables(std::ostream* script)
{
    // Indexes are declared inside the tables; the version table is the
    // generic statement.
    return CreateSchemaObjects(script, {&MySqlCreateTable, nullptr, &GenericCreateTable});
}

bool DatabaseManagerMySQL::PrepareTemporaryInfoTable()
{
    // A temporary table lives as long as the connection; emptied by DELETE,
    // since TRUNCATE would end the open transaction.
    return ExecuteSql("CREATE TEMPORARY TABLE IF NOT EXISTS tqt_temporary_info LIKE tqt_object_info") &&
           ExecuteSql("DELETE FROM tqt_temporary_info");
}

std::string DatabaseManagerMySQL::HistoryVersionFilter(int v, const std::string& a) const
{
    return RangeVersionFilter(v, a);
}

std::string DatabaseManagerMySQL::NowAndUserValues() const
{
    return "NOW(),USER()";
}

std::string DatabaseManagerMySQL::FormatDateColumn(const std::string& column, bool withTime) const
{
    return withTime ? " DATE_FORMAT( " + column + ",'%%Y.%%m.%%d %%T')" : " DATE_FORMAT( " + column + ",'%%Y.%%m.%%d') ";
}

std::string DatabaseManagerMySQL::CharCodeExpression(int code) const
{
    return "CHAR(" + std::to_string(code) + ")";
}

std::string DatabaseManagerMySQL::IndexHintAfterTable(const std::string& index, const std::string&) const
{
    // USE INDEX still lets the server choose a table scan, but an index name the table does not
    // have makes the statement fail.
    return " USE INDEX  (" + index + ")  ";
}
