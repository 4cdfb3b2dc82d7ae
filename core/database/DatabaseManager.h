#pragma once

#include "core/database/DatabaseRecordBuffer.h"
#include "core/database/PendingTakeBackRecord.h"
#include "core/database/SqlParam.h"
#include "core/database/odbc/OdbcConnection.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class ConfigStore;
class CoreServices;
class DatabaseUi;
struct SchemaIndex;
struct SchemaTable;

// The connection values the shell took from the command line ("-database",
// "-login", "-password"); each empty when its option was absent. Open takes
// them before the saved settings.
struct CommandLineConnection {
    std::string database;
    std::string login;
    std::string password;
};
CommandLineConnection& GetCommandLineConnection();

// What a database manager uses of its surroundings; null members take the
// process-wide ones (GetConfigStore, GetDatabaseUi, the system's ODBC).
struct DatabaseServices {
    ConfigStore* config = nullptr;
    DatabaseUi* ui = nullptr;
    odbc::DriverManager* odbc = nullptr;
};

// DatabaseManager: the program's one connection to its database and the only
// way any code reaches it.
//
// It holds the ODBC connection (one statement at a time: a new statement
// closes the result set of the previous one), runs statements directly or
// prepared with bound parameters, commits (auto-commit is off, so others see
// changes only after Commit; the shell commits every 500 ms while the last
// statement is longer than one character), writes the optional SQL log
// ("DB LOGFILE"), shows the "Database Error" dialog, and keeps the record
// buffer through which spot records travel to and from BLOB columns.
//
// Everything that differs between engines is a virtual operation; the engine
// subclasses override them. DatabaseManager::Create picks the engine by the
// setting "DB type". Statement methods return false after a failure with the
// driver's errors collected (Errors()); the caller then calls ReportError
// before any other statement runs, so that the dialog shows that failure and
// its statement.
//
// Every value from outside reaches SQL as a bound parameter (SqlParam);
// QuoteString is only for fixed names of the program.
class DatabaseManager {
public:
    using Services = DatabaseServices;

    // "DB type": 0 SQL Server, 1 Oracle, 3 MySQL, any other value the
    // embedded SQLite file database; 2 when the setting is missing.
    static constexpr int kSqlServer = 0;
    static constexpr int kOracle = 1;
    static constexpr int kSqlite = 2;
    static constexpr int kMySql = 3;

    // A new manager of the configured engine, unconnected. Every "DB type"
    // has one; callers still treat null as an engine this program lacks.
    static std::unique_ptr<DatabaseManager> Create(const Services& services = DatabaseServices());

    // The exit code of the process after Terminate in the error dialog.
    static constexpr int kTerminateExitCode = 3;
    // What Terminate does after the settings were flushed; the default ends
    // the process at once with kTerminateExitCode, without a commit.
    using TerminateHook = void (*)();
    static TerminateHook SetTerminateHook(TerminateHook hook);
    // Called at every ResetConnection, before the old connection goes: caches
    // of the layers above that hold rows read through it empty themselves.
    static void SetConnectionResetHook(void (*hook)());
    // Called each time the last hold on a manager's work ends (WorkHold,
    // ReleaseWork), when what the work wrote is stored or taken back:
    // caches of the layers above that took in changes made inside the work
    // before it ended check them against what is stored.
    static void SetWorkEndHook(void (*hook)(DatabaseManager& db));

    virtual ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    // ---- Connection ------------------------------------------------------

    // Registers the engine's ODBC data source where it needs one.
    [[nodiscard]] virtual bool RegisterDataSource() = 0;
    // Connects from the saved settings (and the command line). The file
    // engine always returns true; see IsOpen for the outcome.
    [[nodiscard]] virtual bool Open(CoreServices& core, bool useSavedSettings);
    virtual bool IsDataSourceRegistered() const { return dataSourceRegistered_; }
    // Whether the data source itself names the database (MySQL, Oracle):
    // then only a name given on the command line selects another one, and
    // the setting "DB name" is not used.
    virtual bool DataSourceSelectsDatabase() const { return false; }
    virtual std::string GetDataSourceName() const { return "TessaRune DB"; }
    // Opens the connection, selects the database, checks the schema version
    // (42) and registers the session; every failure is reported here.
    [[nodiscard]]
    bool Connect(CoreServices& core, const std::string& databaseName, const std::string& login,
                 const std::string& password);
    // Drops the connection (committing first) and makes a fresh, unopened one.
    virtual void ResetConnection();
    bool IsOpen() const;
    // Allocates the process-wide ODBC environment when there is none;
    // "Cannot alloc SQL env." and false when that fails.
    [[nodiscard]] bool EnsureOdbcEnvironment();
    // Registers a user data source: `attributes` are keyword=value pairs
    // separated by "\n".
    [[nodiscard]] bool RegisterOdbcDataSource(const std::string& driver, const std::string& attributes);

    // ---- Engine slots ----------------------------------------------------

    virtual int RegisterSession() = 0;  // 0 success, -1 failure
    // Whether another session holds the experiment's lock; this
    // connection's own lock does not count (a failed test answers locked).
    virtual bool IsExperimentLocked(int experimentId) = 0;
    // Whether this connection holds the experiment's lock; engines without
    // sessions hold none.
    virtual bool HoldsExperimentLock(int /*experimentId*/) { return false; }
    // Takes the experiment's lock; false when another session holds it, so
    // that the caller can offer to open it read-only.
    [[nodiscard]] virtual bool LockExperiment(int experimentId) = 0;
    virtual void UnlockExperiment(int experimentId) = 0;
    [[nodiscard]] virtual bool ImportDatabase(const std::string& sourceDatabase);
    [[nodiscard]] virtual bool UseDatabase(const std::string& databaseName, std::ostream* script) = 0;
    virtual bool TableExists(const std::string& name) = 0;
    [[nodiscard]] virtual bool RunGenericDdl(const std::string& statement, std::ostream* script) = 0;
    [[nodiscard]] virtual bool RunDdlStatement(const std::string& statement, std::ostream* script);
    // What ends a statement in a script file ("\n\n"; the engines whose
    // command-line tools need a terminator line give theirs).
    virtual const char* ScriptStatementEnd() const { return "\n\n"; }
    [[nodiscard]] virtual bool CreateSequence(const std::string& name, std::ostream* script);
    // Inserts one row into "tqt_" + table and reads the identity it got.
    // `values` may hold `?` for `params`.
    [[nodiscard]]
    virtual bool InsertReturningId(const std::string& table, const std::string& columns, const std::string& values,
                                   const SqlParams& params, int& id) = 0;
    [[nodiscard]]
    bool InsertReturningId(const std::string& table, const std::string& columns, const std::string& values, int& id)
    {
        return InsertReturningId(table, columns, values, {}, id);
    }
    [[nodiscard]]
    virtual bool CreateDatabaseAndLogin(const std::string& databaseName, const std::string& dataFilePath,
                                        const std::string& login, const std::string& password, int serverVersion,
                                        std::ostream* script, bool& tablesCreated) = 0;
    // Binds a record buffer as binary input; the length comes from the
    // indicator at execution time.
    [[nodiscard]] virtual bool BindBlobParameter(int number, void* buffer, odbc::Length* indicator);

    // Dialect texts. Fragments that callers put into printf-style statement
    // templates (FormatDateColumn) have their percent signs doubled.
    virtual std::string HistoryVersionFilter(int operation, const std::string& alias) const = 0;
    virtual std::string NowAndUserValues() const = 0;
    virtual std::string FormatDateColumn(const std::string& column, bool withTime) const = 0;
    virtual std::string MatchesOfExperimentClause(int experimentId) const;
    virtual std::string MatchIdsOfGelQuery(int experimentId, int gelId) const;
    virtual std::string CharCodeExpression(int code) const;
    virtual std::string IndexHintAfterSelect(const std::string& index, const std::string& table) const;
    virtual std::string IndexHintAfterTable(const std::string& index, const std::string& alias) const;
    // A column in a form no index serves, for filters that must not steer
    // the plan (the column itself where the planner weighs indexes by
    // statistics).
    virtual std::string UnindexedColumn(const std::string& column) const;
    virtual std::string QueryOptionSuffix(bool loopJoin) const;
    virtual std::string ResolveIdPlaceholders(const std::string& statementTemplate,
                                              const std::string& sequence) const;
    // Where the engine numbers a table's rows in the order they were stored
    // and reads a run of those numbers without an index (SQLite's rowid):
    // the column's name; empty elsewhere. Queries that use it are written
    // in SQLite's dialect.
    virtual std::string RowIdColumn() const;
    // The operator that joins two texts ("+" in the Access and SQL Server
    // dialect, where SQLite adds numbers with it).
    virtual std::string ConcatOperator() const;
    // A REAL or DOUBLE column in a form that reads back to the same double.
    // Not for printf-style templates: the SQLite form holds a percent sign.
    virtual std::string ExactRealColumn(const std::string& column) const;
    // How bulk inserts (spots, vectors, mesh nodes) are best sent: rows per
    // execution, either as parameter arrays or as one statement with a group
    // of `?` per row, with `statementPrefix` before the INSERT. The base
    // sends a row at a time.
    struct BulkInsertShape {
        std::size_t rowsPerExecute = 1;
        bool multiRowStatement = false;
        std::string statementPrefix;
    };
    virtual BulkInsertShape BulkShape() const;
    // The same for rows of numbers and single letters only (no records,
    // whose lengths some drivers take once for a whole parameter array);
    // BulkShape() unless the engine knows better.
    virtual BulkInsertShape NumericBulkShape() const;
    // Whether the last failure was a duplicate key (or the general warning),
    // which creating a schema accepts for the version row.
    virtual bool LastErrorIsDuplicateKey();
    // Whether the last failure was the disk of an embedded database running
    // out of room (a server's full disk is the server's to tell).
    virtual bool LastErrorIsFullDisk() { return false; }

    // ---- Schema ----------------------------------------------------------

    // Creates the database (and its login on servers) and its tables, or
    // with a script file name writes the statements to that file instead.
    [[nodiscard]]
    virtual bool CreateNewDatabase(CoreServices* core, const std::string& databaseName, const std::string& dataFilePath,
                                   const std::string& adminLogin, const std::string& adminPassword,
                                   const std::string& userLogin, const std::string& userPassword,
                                   bool createDatabase, bool createTables, bool createLogin,
                                   const std::string& scriptFileName, int serverVersion);
    // Tables, indexes, sequences and the version row, skipping what exists.
    [[nodiscard]] virtual bool CreateTables(std::ostream* script);
    [[nodiscard]]
    bool CreateTableIfMissing(const std::string& objectName, std::ostream* script, const std::string& statement);

    // ---- Statements --------------------------------------------------------

    [[nodiscard]] bool ExecuteSql(const std::string& statement);
    // Runs a statement with its `?` bound to `params`.
    [[nodiscard]] bool ExecuteBound(const std::string& statement, const SqlParams& params);
    // Column 1 of the first row; the value stays as preset when there is no
    // row or the value is NULL.
    [[nodiscard]] bool QueryValue(const std::string& statement, int& value);
    [[nodiscard]] bool QueryValue(const std::string& statement, std::string& value);
    [[nodiscard]] bool QueryValue(const std::string& statement, const SqlParams& params, int& value);
    // ExecuteBound for statements that come many times in a row (one insert
    // per stored value): prepared once and executed again with new values
    // while no other statement used the handle in between. QueryReusedValue
    // reads column 1 of its first row like QueryValue.
    [[nodiscard]] bool ExecuteReused(const std::string& statement, const SqlParams& params);
    [[nodiscard]] bool QueryReusedValue(const std::string& statement, const SqlParams& params, int& value);
    // ExecuteSql (or ExecuteBound) and marks the statement busy, also when
    // it failed; CloseQuery clears the mark.
    [[nodiscard]] bool OpenQuery(const std::string& statement);
    [[nodiscard]] bool OpenQuery(const std::string& statement, const SqlParams& params);
    void CloseQuery();
    // Runs the statements of a template separated by "$/" with $1 to $5
    // replaced by the numbers.
    [[nodiscard]]
    bool ExecuteScript(bool withProgress, const std::string& statementTemplate, int p1 = 0, int p2 = 0, int p3 = 0,
                       int p4 = 0, int p5 = 0);

    // Prepared statements with parameters bound by address: the caller
    // changes the variables and executes again for the next row. With a
    // parameter set size n the bound buffers are arrays of n values.
    [[nodiscard]] bool PrepareStatement(const std::string& statement);
    [[nodiscard]] bool BindIntParameter(int number, const std::int32_t* value, odbc::Length* indicator = nullptr);
    [[nodiscard]] bool BindShortParameter(int number, const std::int16_t* value);
    [[nodiscard]] bool BindDoubleParameter(int number, const double* value, odbc::Length* indicator = nullptr);
    // A NUL-terminated text.
    [[nodiscard]] bool BindTextParameter(int number, const char* text);
    [[nodiscard]] bool BindParameter(int number, const odbc::Parameter& parameter);
    [[nodiscard]] bool SetParamsetSize(std::size_t rows);
    [[nodiscard]] bool ExecutePrepared();

    // Reading the open result set: Fetch answers Row, End or Error.
    enum class FetchResult { Row, End, Error };
    [[nodiscard]] FetchResult Fetch();
    // The next rows of the open result set, at most `rows`, into the
    // columns' arrays (odbc::BlockColumn); `fetched` tells how many. Row
    // when some came, End (fetched 0) after the last one, Error.
    [[nodiscard]]
    FetchResult FetchBlock(const std::vector<odbc::BlockColumn>& columns, std::size_t rows, std::size_t& fetched);
    [[nodiscard]] bool ReadInt(int column, int& value, bool* isNull = nullptr);
    [[nodiscard]] bool ReadInt64(int column, std::int64_t& value, bool* isNull = nullptr);
    [[nodiscard]] bool ReadDouble(int column, double& value, bool* isNull = nullptr);
    [[nodiscard]] bool ReadText(int column, std::string& value, bool* isNull = nullptr);
    // Reads a BLOB column into the record buffer (empty for NULL) and sets it
    // to reading.
    [[nodiscard]] bool ReadRecord(int column);
    // Rows changed by the last statement; -1 when unknown.
    std::int64_t ChangedRowCount();
    // ExecuteBound of an UPDATE or DELETE that comes again and again (the
    // levels of ended object info rows), with the rows it changed in
    // `changed`; an engine may keep it prepared.
    [[nodiscard]]
    virtual bool ExecuteCountingChanges(const std::string& statement, const SqlParams& params,
                                        std::int64_t& changed);

    // Commits the transaction and empties the last statement. A refused
    // commit (a full disk, a lost connection) is reported as the default
    // database error and answers false: none of the transaction's rows are
    // stored, and the connection is back in a known state before anything
    // else runs: no transaction open, the next statement starts one,
    // whatever the engine or its driver made of the refused transaction.
    // With no connection there is nothing to commit: true, unless the
    // connection was lost.
    [[nodiscard]] bool Commit();
    // Takes back what the open transaction sent. Where the driver refuses
    // (its engine ended the transaction on its own), the connection is
    // settled as after a refused commit; true once nothing of the
    // transaction can reach the database any more.
    [[nodiscard]] bool Rollback();
    // Rollback, and then the writes of held work that a failure stopped may
    // run again: for the take-back of that work, or for the cleanup that
    // marks it as failed. Nothing else lifts the stop before the work's
    // last hold ends.
    [[nodiscard]] bool RollbackAndResume();
    // Commit without telling anyone; false when refused (the errors are
    // collected, the refusal counted and the connection settled), for
    // callers that tell the user themselves.
    [[nodiscard]] bool CommitTransaction();
    // For the shell's periodic commit: commits when a statement ran since
    // the last commit (the last statement is longer than one character) and
    // no work holds the transaction (WorkHold). True when it committed or
    // tried to.
    [[nodiscard]] bool CommitIfPending();

    // How many commits were refused since the manager was made; an engine
    // that ended a transaction on its own when a statement failed counts as
    // one. Work that notes it when it begins can tell at its end whether any
    // of its rows were lost on the way.
    int RefusedCommitCount() const { return refusedCommits_; }

    // How many failures held work (WorkHold) met since the manager was made:
    // a reported error, a refused commit, a statement after which the engine
    // ended the transaction. Work that notes it when it begins knows at its
    // end whether it may be stored at all.
    int WorkFailureCount() const { return workFailures_; }
    // Whether held work is stopped by such a failure: from then on no
    // statement that writes reaches the database and no commit stores
    // anything, so that the work's later writes never stand without its
    // earlier ones. Both answer false without a second message (the first
    // failure was told). Lifted by RollbackAndResume (the work's take-back,
    // or the cleanup that marks it failed) and when the last hold ends,
    // which rolls back what the work sent after its last commit.
    bool WritesStopped() const { return writesStopped_; }

    // While one lives, the open transaction belongs to work under way: the
    // periodic commit leaves it alone, so that a modal box or a yield in the
    // middle of an operation never stores half of it. Holds nest; a null
    // manager holds nothing.
    class WorkHold {
    public:
        explicit WorkHold(DatabaseManager* db) : db_(db)
        {
            if (db_ != nullptr)
                db_->HoldWork();
        }
        ~WorkHold()
        {
            if (db_ != nullptr)
                db_->ReleaseWork();
        }
        WorkHold(const WorkHold&) = delete;
        WorkHold& operator=(const WorkHold&) = delete;

    private:
        DatabaseManager* db_;
    };
    bool WorkHeld() const { return workHolds_ > 0; }
    // The same as a hold's construction and destruction, for work whose
    // hold spans calls (an operation from its begin to its end).
    void HoldWork() { ++workHolds_; }
    void ReleaseWork();

    // Operations whose take-back met a refusal of its own (the disk was
    // still full): they are kept here and in a record the next start of the
    // program finds (PendingTakeBackRecord), and the journal takes them back
    // once the database takes writes again, before any other operation
    // begins. False when the record could not be written (the reason is in
    // `error`); the operation is kept for this run either way.
    [[nodiscard]] bool AddPendingDiscard(const PendingTakeBack& operation, std::string& error);
    // The operations noted so far, in the order they were noted; the list
    // (and its record) is empty afterwards. Whoever takes them adds back
    // those it could not take back.
    std::vector<PendingTakeBack> TakePendingDiscards();
    const std::vector<PendingTakeBack>& PendingDiscards() const { return pendingDiscards_; }
    bool HasPendingDiscards() const { return !pendingDiscards_.empty(); }
    // Whether the last write of the pending take-backs' record went through
    // (the next start knows of them only then).
    bool PendingDiscardsRecorded() const { return pendingRecorded_; }
    // Reads the record a run that ended before its take-backs were done
    // left for this database; its operations join the list. For the
    // database just opened.
    void LoadPendingDiscards();
    // Told of each operation the journal took back after it had been noted
    // here (the kernel object reloads the experiment it belonged to).
    using TakeBackListener = std::function<void(const PendingTakeBack& taken)>;
    void SetTakeBackListener(TakeBackListener listener) { takeBackListener_ = std::move(listener); }
    void NotifyTakenBack(const PendingTakeBack& taken) const
    {
        if (takeBackListener_)
            takeBackListener_(taken);
    }
    // What names this database among all the program may open, for the
    // record of its pending take-backs: the engine, its data source and
    // the database selected there; the file for the embedded engine. Never
    // a password.
    virtual std::string StoreIdentity();
    // The file that holds the data when the engine is embedded (empty for a
    // server): where a refused write looks whether its disk has room again.
    virtual std::filesystem::path LocalDataFile() { return {}; }

    // The "Database Error" dialog with the collected errors and the last
    // statement. An empty message shows "Database Error!\n\nTerminate
    // application?". Returns true for OK, false for Ignore; Terminate
    // flushes the settings and ends the process.
    bool ReportError(const std::string& message, bool withTerminate);
    // How many errors ReportError has shown since the manager was made; a
    // batch run compares it around each line to tell a failed line.
    int ReportedErrorCount() const { return reportedErrors_; }
    // Whether the last reported failure was a full disk (LastErrorIsFullDisk),
    // and the room the disk of LocalDataFile had when it was reported.
    bool LastReportedFullDisk() const { return lastReportedFullDisk_; }
    std::optional<std::uintmax_t> RoomAtLastFullDisk() const { return roomAtLastFullDisk_; }
    // Whether a statement failed because the connection itself is gone (the
    // server stopped or was killed): SQLSTATE class 08, or the MySQL
    // client's "server has gone away" and "lost connection". Cleared by
    // ResetConnection. A batch run ends the program when it sees this, as no
    // later line could work.
    bool ConnectionLost() const { return connectionLost_; }
    // The details the dialog shows.
    std::string ErrorDetails();

    void OpenLogFile();
    void WriteLog(const std::string& text);

    // ---- Operations (journal) -------------------------------------------

    // Writes a row of tqt_operations; its id, 0 in history mode, -1 on failure.
    int BeginOperation(const std::string& typeName, int experimentId);

    // ---- Default images folder ------------------------------------------

    std::string GetDefaultImagesPath();
    void SetDefaultImagesPath(const std::string& path);
    // Ends, under the operation, the current default images folder (no folder
    // from then on). False after a failure (reported).
    [[nodiscard]] bool EndDefaultImagesPath(int operation);
    // Asks for the folder; with no one at the screen (DatabaseUi::Unattended)
    // a database without a folder gets UnattendedImagesFolder instead.
    void ChooseDefaultImagesPath(bool onlyWhenUnset, bool withCancel);
    // The folder a batch run gives a database that has none: beside the
    // default file database, "tq_images_" + the database's name, so that two
    // databases never share experiment folders.
    virtual std::filesystem::path UnattendedImagesFolder();
    // The name of the database the connection works in (the data source's
    // name where the engine cannot tell).
    virtual std::string SelectedDatabaseName();

    // ---- SQL text helpers ---------------------------------------------------

    // "NULL" for the empty text, else the text between apostrophes with
    // apostrophes (and, with backslash escapes, backslashes) doubled.
    std::string QuoteString(const std::string& text) const;
    static std::string IntOrNull(int value, int nullMarker);
    // Empty without a value, else " AND column = 'value'" (quoted).
    std::string AndEqualsClause(const std::string& column, const std::string* value) const;
    static std::string AndIntClause(const std::string& column, int n);
    // The condition that keeps the row versions of the state being viewed;
    // the alias is empty or ends with ".".
    std::string VersionFilter(const std::string& alias) const;

    // ---- State ---------------------------------------------------------------

    DatabaseRecordBuffer& Record() { return record_; }
    int DatabaseType() const { return databaseType_; }
    const std::string& LastStatement() const { return lastStatement_; }
    int HistoryOperation() const { return historyOperation_; }
    void SetHistoryOperation(int operation) { historyOperation_ = operation; }
    bool StatementBusy() const { return statementBusy_; }
    void SetStatementBusy(bool busy) { statementBusy_ = busy; }
    bool SubqueryUpdateAllowed() const { return subqueryUpdateAllowed_; }
    bool BackslashEscapes() const { return backslashEscapes_; }
    bool RegexSearch() const { return regexSearch_; }
    // Whether the experiment search may leave out the values that its
    // screen (core/experiment/SearchScreen.h) rules out before the engine
    // matches: where a search pattern knows no special character but '%'
    // and '_' and no ASCII character equals another but its other case
    // (SQLite's LIKE, MySQL's RLIKE). Not on SQL Server, whose LIKE knows
    // [...] and whose collations may take "ss" for the German sharp s, nor
    // on Oracle, whose LIKE may compare by language.
    bool ScreensSearchValues() const { return screensSearchValues_; }
    odbc::ErrorList& Errors();
    // The connection itself, for code that reads columns beyond the helpers.
    odbc::Connection* Connection() { return connection_.get(); }

protected:
    explicit DatabaseManager(const Services& services);

    ConfigStore& Config() const { return *config_; }
    DatabaseUi& Ui() const { return *ui_; }
    odbc::DriverManager& Odbc() const { return *odbc_; }

    // Opens the (fresh) connection on a data source or connection string,
    // adding the login and password when given.
    [[nodiscard]]
    bool OpenConnection(const std::string& dataSource, const std::string& login, const std::string& password);
    // The text the connection opens for `dataSource`: "DSN=name" for a bare
    // name, the text itself when it already is a connection string.
    virtual std::string ConnectionStringFor(const std::string& dataSource, const std::string& login,
                                            const std::string& password) const;
    // Shows a message through the core (or the log when there is none).
    static void Tell(CoreServices* core, const std::string& text, bool warning);
    // The statements of one schema form (DatabaseSchema.h); `index` null when
    // the indexes are part of the tables.
    struct SchemaStatements {
        std::string (*table)(const SchemaTable&);
        std::string (*index)(const SchemaTable&, const SchemaIndex&);
        std::string (*versionTable)(const SchemaTable&);
    };
    // The version table and row, then every table with its sequence and
    // indexes, skipping what exists; the first failure is reported.
    [[nodiscard]] bool CreateSchemaObjects(std::ostream* script, const SchemaStatements& statements);
    // The history condition of the MySQL and file engines: valid_from <= v
    // and (v < valid_to or valid_to IS NULL).
    static std::string RangeVersionFilter(int operation, const std::string& alias);
    // Inserts the row and reads its identity with the engine's query.
    [[nodiscard]]
    bool InsertThenQueryId(const std::string& table, const std::string& columns, const std::string& values,
                           const SqlParams& params, const std::string& identityQuery, int& id);
    // Remembers a failure of the manager's own as the current error.
    void SetOwnError(const std::string& sqlState, const std::string& message);
    [[nodiscard]] bool BindValues(const SqlParams& params);
    // Reads column 1 of the first row of the statement just executed.
    [[nodiscard]] bool ReadFirstValue(int& value);
    // Rises with every statement, commit, rollback and new connection: an
    // engine that notes it after a statement of its own knows, when it finds
    // the same value at its next call, that nothing came in between.
    std::uint64_t ConnectionUses() const { return connectionUses_; }

    bool subqueryUpdateAllowed_ = true;
    bool backslashEscapes_ = false;
    bool regexSearch_ = false;
    bool screensSearchValues_ = false;

    // Commits and closes the connection without making a new one.
    void CloseConnection();

    // After the driver refused a COMMIT or ROLLBACK: brings the connection
    // back to no open transaction, so that the next statement begins one
    // and nothing is ever committed outside a transaction the program
    // began. A plain rollback first; then the engine's own way
    // (SettleWithEngine); where that cannot tell either, the connection is
    // opened anew. The refusal's errors stay for the report. False when
    // not even a new connection could be made (it is then marked lost).
    [[nodiscard]] bool SettleTransaction();
    // The engine's way to end a transaction its driver refused to end, for
    // engines that can be asked where they stand; false where there is none.
    [[nodiscard]] virtual bool SettleWithEngine() { return false; }
    // After a statement failed: whether the engine ended the whole open
    // transaction with it (SQLite does on a full disk), which the driver may
    // not know. The base cannot tell and answers false.
    virtual bool EngineEndedTransaction() { return false; }
    // Closes the connection without committing anything of it and opens a
    // new one with the text that opened it, then restores the session
    // (RestoreSession). False, with the connection marked lost, when that
    // fails.
    [[nodiscard]] bool ReopenConnection();
    // What a new connection of the same session needs before the work goes
    // on: by default RegisterSession; engines with locks take them again.
    [[nodiscard]] virtual bool RestoreSession();
    // Runs a statement of the manager's own beside the caller's work (a
    // probe of the transaction): the last statement and the collected errors
    // stay as they were; the statement's own errors go to `errors` when
    // given.
    odbc::Status ExecuteAside(const std::string& sql, odbc::ErrorList* errors = nullptr);

private:
    bool StatementFailed();
    // StatementFailed for a statement that ran (not one that was only
    // prepared or bound): also notes when the engine ended the transaction
    // with it.
    bool ExecutionFailed();
    // After a refused commit whose errors are collected: counts it and
    // settles the connection (or marks it lost).
    void RefuseTransaction(bool count);
    // Held work met a failure: counted, and its writes stop. `told` says
    // whether the user heard of it already; if not, the failure is kept so
    // that the first report after it shows it, not a statement that did not
    // run because of it.
    void NoteWorkFailure(bool told);
    // False when writes are stopped and `statement` writes: the statement
    // is noted as not run (its report stays silent), or, while the failure
    // that stopped the writes was not told, that failure stands as the
    // current error for its report.
    [[nodiscard]] bool MayRun(const std::string& statement);
    // A statement or commit that does not run because writes are stopped:
    // sets the error its caller reports.
    void RefuseForStoppedWork(const char* what);
    // Writes may run again (after a rollback or a new connection).
    void LiftWriteStop();
    // Sets ConnectionLost and cancels the running long work.
    void MarkConnectionLost();
    // False, with a "not connected" error, when there is no open connection.
    [[nodiscard]] bool RequireOpen();
    template <typename T>
    [[nodiscard]]
    bool ReadColumn(odbc::Status (odbc::Connection::*get)(int, T&, bool&), int column, T& value, bool* isNull);
    [[noreturn]] void TerminateProcess();

    ConfigStore* config_;
    DatabaseUi* ui_;
    odbc::DriverManager* odbc_;
    std::unique_ptr<odbc::Connection> connection_;
    odbc::ErrorList ownErrors_;  // used while there is no connection
    DatabaseRecordBuffer record_;
    bool dataSourceRegistered_ = false;
    bool statementBusy_ = false;
    int historyOperation_ = 0;
    int reportedErrors_ = 0;
    bool lastReportedFullDisk_ = false;
    std::optional<std::uintmax_t> roomAtLastFullDisk_;
    bool connectionLost_ = false;
    int databaseType_ = kSqlite;
    std::string lastStatement_;
    // The statement prepared on the handle by ExecuteReused; empty once any
    // other statement used the handle.
    std::string reusedStatement_;
    std::uint64_t connectionUses_ = 0;
    int refusedCommits_ = 0;
    int workHolds_ = 0;
    int workFailures_ = 0;
    bool writesStopped_ = false;
    // The last statement or commit was not run because writes are stopped:
    // its failure is not reported again.
    bool stoppedFailure_ = false;
    // Whether the failure that stopped the writes was told, and, until it
    // is, its errors and statement.
    bool stopTold_ = false;
    odbc::ErrorList stopErrors_;
    std::string stopStatement_;
    // The loss of the connection was reported: what fails after it for the
    // same reason is not told again.
    bool lossReported_ = false;
    // The statement prepared on the handle writes.
    bool preparedWrites_ = false;
    // Set when a failed statement took the whole transaction with it: the
    // next commit is refused, so that what came after is not stored without
    // what came before. `reportsAtEngineEnd_` tells whether that failure was
    // reported since, so that it is not told twice.
    bool transactionEndedByEngine_ = false;
    int reportsAtEngineEnd_ = 0;
    std::vector<PendingTakeBack> pendingDiscards_;
    bool pendingRecorded_ = true;
    std::string storeIdentity_;  // StoreIdentity, once asked
    TakeBackListener takeBackListener_;
    // The text that opened the connection, for ReopenConnection; it holds
    // the password, so it is never logged or shown.
    std::string connectionText_;
    std::string logFileName_;
    std::ofstream log_;
    // Keeps the values of ExecuteBound alive until the statement ran.
    SqlParams boundValues_;
    std::vector<odbc::Length> boundIndicators_;
};
