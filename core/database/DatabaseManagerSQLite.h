#pragma once

#include "core/database/DatabaseManager.h"

#include <filesystem>

// DatabaseManagerSQLite: the whole database in one SQLite file on the user's
// machine, reached through the SQLite3 ODBC driver without a data source.
// It is the engine of "DB type" 2, the default, and of every value other than
// 0, 1 and 3.
//
// On the first start (no "DB type" setting yet) it chooses
// $XDG_DATA_HOME/Tessarune/tq_data.db, creates it from the schema in code
// (under a temporary name, renamed into place only when complete) and makes
// "tq_images" beside it as the default images folder. One program at a time
// works on a file: a lock on the database file itself (one byte that SQLite
// never uses) is held while the connection is open, so that every name of
// the file (links, bind mounts) meets the same lock. There are no sessions,
// so experiment locks do nothing; spot records are real BLOBs.
class DatabaseManagerSQLite : public DatabaseManager {
public:
    explicit DatabaseManagerSQLite(const Services& services);
    ~DatabaseManagerSQLite() override;

    // $XDG_DATA_HOME/Tessarune/tq_data.db ($HOME/.local/share when unset).
    static std::filesystem::path DefaultDatabasePath();
    // The driver's connection string for a file. The path goes in as a
    // percent-encoded file: URI, since the driver takes no braces and a ';'
    // in a path would otherwise start a keyword of its own.
    // Files on a local file system use write-ahead logging unless
    // `writeAhead` is false; those on a network file system the rollback
    // journal.
    static std::string ConnectionStringForFile(const std::filesystem::path& file, bool mayCreate,
                                               bool writeAhead = true);
    // Whether the file's folder lies on a network file system (false when
    // that cannot be told).
    static bool OnNetworkFileSystem(const std::filesystem::path& file);

    [[nodiscard]] bool RegisterDataSource() override { return true; }
    bool IsDataSourceRegistered() const override { return true; }
    // Connects to the file of "Access file path"; false when it did not
    // connect (every failure is shown here) or the last commit was refused.
    [[nodiscard]] bool Open(CoreServices& core, bool useSavedSettings) override;
    std::string GetDataSourceName() const override;
    void ResetConnection() override;
    // The database file, as its canonical path.
    std::string StoreIdentity() override;
    std::filesystem::path LocalDataFile() override;

    // Creates a new database file from the schema at `dataFilePath` (the
    // configured file when empty), or writes the statements to the script.
    [[nodiscard]]
    bool CreateNewDatabase(CoreServices* core, const std::string& databaseName, const std::string& dataFilePath,
                           const std::string& adminLogin, const std::string& adminPassword,
                           const std::string& userLogin, const std::string& userPassword, bool createDatabase,
                           bool createTables, bool createLogin, const std::string& scriptFileName,
                           int serverVersion) override;
    [[nodiscard]] bool CreateTables(std::ostream* script) override;
    // Makes a complete database file at `file`: built under a temporary
    // name in the same folder and linked into place, so a half-made file
    // never carries the name. False with `error` set when it cannot.
    [[nodiscard]] bool CreateDatabaseFile(const std::filesystem::path& file, std::string& error);

    int RegisterSession() override { return 0; }
    bool IsExperimentLocked(int) override { return false; }
    [[nodiscard]] bool LockExperiment(int) override { return true; }
    void UnlockExperiment(int) override {}
    [[nodiscard]] bool UseDatabase(const std::string&, std::ostream*) override { return true; }
    // "tq_images" beside the database file, as a first start makes it.
    std::filesystem::path UnattendedImagesFolder() override;
    // Tables and indexes alike, so that a second creation skips both.
    bool TableExists(const std::string& name) override;
    [[nodiscard]] bool RunGenericDdl(const std::string& statement, std::ostream* script) override;
    [[nodiscard]]
    bool ExecuteCountingChanges(const std::string& statement, const SqlParams& params,
                                std::int64_t& changed) override;
    [[nodiscard]]
    bool InsertReturningId(const std::string& table, const std::string& columns, const std::string& values,
                           const SqlParams& params, int& id) override;
    [[nodiscard]]
    bool CreateDatabaseAndLogin(const std::string& databaseName, const std::string& dataFilePath,
                                const std::string& login, const std::string& password, int serverVersion,
                                std::ostream* script, bool& tablesCreated) override;

    std::string HistoryVersionFilter(int operation, const std::string& alias) const override;
    std::string NowAndUserValues() const override;
    std::string FormatDateColumn(const std::string& column, bool withTime) const override;
    std::string CharCodeExpression(int code) const override;
    std::string ConcatOperator() const override;
    std::string UnindexedColumn(const std::string& column) const override;
    std::string RowIdColumn() const override { return "rowid"; }
    std::string ExactRealColumn(const std::string& column) const override;
    // The driver prepares a statement again at every execution (parameter
    // arrays included), so rows go 50 to a statement: about twice the rows
    // per second of one row per execution.
    BulkInsertShape BulkShape() const override { return {50, true, ""}; }
    // Behind an empty WITH the driver keeps a statement prepared, parameter
    // arrays included, and runs it once a row: a row then costs a bind and a
    // step. A statement of many rows costs more than its rows: the driver
    // compiles it again at every execution, and SQLite keeps a statement
    // journal for it in a file of its own. (Records stay in multi-row
    // statements: the driver takes a binary length once for a whole array.)
    BulkInsertShape NumericBulkShape() const override { return {1000, false, "WITH tq_bulk AS (SELECT 1) "}; }
    bool LastErrorIsDuplicateKey() override;
    bool LastErrorIsFullDisk() override;

    // The user name of the operating system, written into every operation.
    static std::string LoginName();

protected:
    // SQLite ends a transaction on its own when a write meets a full disk or
    // an I/O error, at a statement or at COMMIT, while its ODBC driver keeps
    // counting the transaction open until a COMMIT or ROLLBACK of its own
    // succeeds, and sends no BEGIN while it does: every later statement
    // would then be committed by itself. Asking the engine to begin tells
    // where it stands: it begins only outside a transaction.
    [[nodiscard]] bool SettleWithEngine() override;
    bool EngineEndedTransaction() override;
    // A new connection gets the tuning of the first; the file lock is held
    // apart from the connection and stays.
    [[nodiscard]] bool RestoreSession() override;

private:
    // Where the engine stands, asked by beginning a transaction: Begun when
    // it was outside one (driver and engine agree again, with an empty
    // transaction open), Open when its transaction is still open, Unknown
    // when the question itself failed.
    enum class EngineTransaction { Begun, Open, Unknown };
    EngineTransaction ProbeTransaction();
    // Takes the lock on `file`; "busy" when another program holds it.
    enum class LockResult { Taken, Busy, Failed };
    [[nodiscard]] LockResult TakeFileLock(const std::filesystem::path& file, std::string& error);
    void ReleaseFileLock();
    // Sets the page cache, the checkpoint interval and the heap's trim
    // threshold for a new connection.
    void TuneConnection();
    // Notes the id just inserted, so that the next insert of the same form
    // may send the id that follows it.
    void NoteInsertedId(const std::string& table, const std::string& columns, const std::string& values, int id);

    int lockFd_ = -1;
    // The next identity of the last table inserted into, valid while the
    // connection's use count is still `atUse`; `statement` is the insert of
    // the same columns with the id as its first parameter.
    struct NextId {
        std::string table;
        std::string columns;
        std::string values;
        std::string statement;
        int id = 0;
        std::uint64_t atUse = 0;
    };
    NextId nextId_;
};
