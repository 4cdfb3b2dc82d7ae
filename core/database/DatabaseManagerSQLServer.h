#pragma once

#include "core/database/DatabaseManagerServer.h"

#include <string>

// DatabaseManagerSQLServer: the engine of "DB type" 0, a Microsoft SQL Server
// reached through the ODBC driver named by the setting "DB Driver" ("FreeTDS"
// when unset) on the server named by "DB Server" ("localhost" when unset).
// It connects with a connection string built from those two settings, so it
// needs no data source; RegisterDataSource still registers the user data
// source "TessaRune DB" for the server's command-line tools.
//
// A session proves that it is alive by the global temporary table
// "##tq_spid_<id>", which the server drops when the session ends; the
// experiment lock stores the session id (@@spid) in `process_id`.
//
// The engine also creates a database with its files and a login with its
// database user, and writes the script that migrates a database of the
// earlier schema version 36 into the connected, empty one. Names placed into
// DDL are bracketed identifiers (a ']' inside doubled) and are refused when
// empty, longer than 128 bytes or holding control characters; passwords reach
// the server only as bound parameters, so neither the SQL log nor the error
// dialog ever shows one.
class DatabaseManagerSQLServer : public DatabaseManagerServer {
public:
    explicit DatabaseManagerSQLServer(const Services& services);

    // Server versions of CreateDatabaseAndLogin.
    static constexpr int kSqlServer2000 = 0;
    static constexpr int kSqlServer2005 = 1;
    // The schema version that ImportDatabase migrates from.
    static constexpr int kImportableVersion = 36;
    // The file name of the migration script.
    static constexpr const char* kImportScriptName = "import_db_21.sql";

    // "[name]" with every ']' doubled.
    static std::string BracketIdentifier(const std::string& name);
    // N'text' with every apostrophe doubled.
    static std::string UnicodeLiteral(const std::string& text);
    // Whether a name may go into DDL: 1 to 128 bytes, no control character.
    static bool IsUsableName(const std::string& name);
    // The log file beside a data file: same folder (either separator), same
    // name, extension ".ldf".
    static std::string LogFilePathFor(const std::string& dataFilePath);

    [[nodiscard]] bool RegisterDataSource() override;
    // "DRIVER=<driver>;SERVER=<server>;ClientCharset=UTF-8".
    std::string GetDataSourceName() const override;
    void ResetConnection() override;

    int RegisterSession() override;
    [[nodiscard]] bool ImportDatabase(const std::string& sourceDatabase) override;
    [[nodiscard]] bool UseDatabase(const std::string& databaseName, std::ostream* script) override;
    bool TableExists(const std::string& name) override;
    [[nodiscard]] bool RunGenericDdl(const std::string& statement, std::ostream* script) override;
    // The id comes back from the INSERT itself (OUTPUT INSERTED.id): a
    // statement with bound values runs in a scope of its own, where a later
    // SCOPE_IDENTITY() would not see it.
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
    std::string IndexHintAfterTable(const std::string& index, const std::string& alias) const override;
    std::string QueryOptionSuffix(bool loopJoin) const override;

    // "##tq_spid_<id>" of this session.
    std::string SessionTableName() const;
    int SessionId() const { return sessionId_; }

protected:
    std::string OwnSessionText() const override;
    SqlParam SessionParam(const std::string& session) const override;
    Liveness ProbeSession(const std::string& session) override;
    // A new connection starts in the login's default database: the one the
    // session used is selected again before the locks move.
    [[nodiscard]] bool RestoreSession() override;

private:
    std::string ServerName() const;
    // Runs a statement whose `?` take `params`, or writes it to the script
    // with the values as literals. A failure whose native error is
    // `acceptedError` (not 0) counts as success.
    [[nodiscard]]
    bool RunAdministration(const std::string& statement, const SqlParams& params, std::ostream* script,
                           int acceptedError = 0);
    // As above, with a different statement for the script (DDL that cannot
    // take parameters runs as dynamic SQL built on the server).
    [[nodiscard]]
    bool RunAdministration(const std::string& statement, const SqlParams& params, const std::string& scriptText,
                           std::ostream* script, int acceptedError = 0);
    [[nodiscard]]
    bool CreateLoginAndUser(const std::string& databaseName, const std::string& login, const std::string& password,
                            int serverVersion, std::ostream* script);
    // Writes the migration script into a folder the user chooses.
    void SaveImportScript(const std::string& script);

    int sessionId_ = 0;
    // The database the connection selected last (UseDatabase on the server).
    std::string usedDatabase_;
};

// The migration script of a version-36 database: statement groups ended by
// lines "GO", with "$1" for the operation the rows are written under and
// "$src." for the source database followed by a dot.
const char* SqlServerImportScript();
