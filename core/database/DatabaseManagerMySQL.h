#pragma once

#include "core/database/DatabaseManager.h"

#include <map>
#include <string>

// DatabaseManagerMySQL: the engine of "DB type" 3, a MySQL or MariaDB server
// reached through an ODBC data source that the user set up (the setting
// "DB Server"; a full connection string is taken as it is). The data source
// selects the database unless the command line names another ("-database"),
// and there is nothing to register.
//
// Experiment locks are the server's named locks, which belong to the
// connection and vanish with it. Their names hold the database's name, since
// named locks are global to the server and experiment ids repeat across its
// databases. Texts travel as utf8mb4
// and the session runs in strict mode, so an over-long value is refused, not
// cut. String literals escape backslashes, object-info invalidation goes
// through a temporary table (MySQL cannot select from the table it updates),
// and searches use regular expressions.
class DatabaseManagerMySQL : public DatabaseManager {
public:
    explicit DatabaseManagerMySQL(const Services& services);

    // The named lock of an experiment of the database:
    // "tqt_lock_exper_<id>_<database>", or, where that would pass the
    // server's 64 characters, the database's name replaced by "h" and 16 hex
    // digits of its 64-bit FNV-1a hash.
    static std::string LockName(const std::string& database, int experimentId);
    // Whether a server of this VERSION() text answers INSERT ... RETURNING,
    // which gives a new row's id in the insert's own round trip.
    static bool ServerReturnsInsertedRows(const std::string& version);
    // The session settings every connection starts with.
    static const char* SessionSqlMode();

    [[nodiscard]] bool RegisterDataSource() override { return true; }
    std::string GetDataSourceName() const override;
    void ResetConnection() override;

    int RegisterSession() override;
    // Only another connection's lock counts (the server's IS_FREE_LOCK
    // answers 0 for one's own lock too).
    bool IsExperimentLocked(int experimentId) override;
    bool HoldsExperimentLock(int experimentId) override { return heldLocks_.count(experimentId) != 0; }
    // GET_LOCK(name, 0): taken at once or not at all, never waited for.
    [[nodiscard]] bool LockExperiment(int experimentId) override;
    void UnlockExperiment(int experimentId) override;
    bool DataSourceSelectsDatabase() const override { return true; }
    // The data source's database for an empty name; otherwise the named one
    // (from "-database"): the connection is opened again with it as its
    // DATABASE, which fails for a database that does not exist or that the
    // login may not use. (Not by USE: the server's answer to USE makes the
    // MariaDB driver read past a buffer of its own.) A script gets the USE
    // statement.
    [[nodiscard]] bool UseDatabase(const std::string& databaseName, std::ostream* script) override;
    bool TableExists(const std::string& name) override;
    // DATABASE(), the one USE or the data source selected.
    std::string SelectedDatabaseName() override;
    [[nodiscard]] bool RunGenericDdl(const std::string& statement, std::ostream* script) override;
    const char* ScriptStatementEnd() const override { return "\n/\n"; }
    [[nodiscard]]
    bool InsertReturningId(const std::string& table, const std::string& columns, const std::string& values,
                           const SqlParams& params, int& id) override;
    // Creates no database and no login: the tables go into the database of
    // the data source.
    [[nodiscard]]
    bool CreateDatabaseAndLogin(const std::string& databaseName, const std::string& dataFilePath,
                                const std::string& login, const std::string& password, int serverVersion,
                                std::ostream* script, bool& tablesCreated) override;
    [[nodiscard]] bool CreateTables(std::ostream* script) override;

    std::string HistoryVersionFilter(int operation, const std::string& alias) const override;
    std::string NowAndUserValues() const override;
    std::string FormatDateColumn(const std::string& column, bool withTime) const override;
    std::string CharCodeExpression(int code) const override;
    std::string IndexHintAfterTable(const std::string& index, const std::string& alias) const override;
    // Round trips dominate: parameter arrays of 1,000 rows send a gel's spots
    // in a few executions.
    BulkInsertShape BulkShape() const override { return {1000, false, ""}; }

    // The empty temporary table through which object-info invalidation
    // finds the rows of the level above; made on first use.
    [[nodiscard]] bool PrepareTemporaryInfoTable();

    int SessionId() const { return sessionId_; }

protected:
    // The named locks went with the old connection: a new session takes
    // them again. One that another session took meanwhile fails it, since
    // writing without the lock is never right.
    [[nodiscard]] bool RestoreSession() override;
    std::string ConnectionStringFor(const std::string& dataSource, const std::string& login,
                                    const std::string& password) const override;

private:
    // Runs "SELECT <function>" and reads its one integer; false when the
    // statement or the read failed, `isNull` for a NULL answer.
    [[nodiscard]]
    bool LockQuery(const std::string& statement, const SqlParams& params, int& value, bool& isNull, bool& gotRow);
    // The experiment's lock name in the connection's current database;
    // false after a failed query (not reported).
    [[nodiscard]] bool CurrentLockName(int experimentId, std::string& name);

    // Asks the server once per connection whether it answers INSERT ...
    // RETURNING; false when the question failed.
    [[nodiscard]] bool ReturningKnown();

    int sessionId_ = 0;
    bool returningKnown_ = false;
    bool returning_ = false;
    // The database the next connection string names; set by UseDatabase
    // only while it opens the connection again.
    std::string databaseToOpen_;
    // The login of the open connection, to open it again with a database.
    mutable std::string openedLogin_;
    mutable std::string openedPassword_;
    // GET_LOCK counts per name, so each is taken once; the name is kept so
    // that the release finds it whatever database is current by then.
    std::map<int, std::string> heldLocks_;
};
