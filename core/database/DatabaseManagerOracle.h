#pragma once

#include "core/database/DatabaseManagerServer.h"

#include <string>

// DatabaseManagerOracle: the engine of "DB type" 1, an Oracle server reached
// through an ODBC data source that the user set up (the setting "DB Server";
// a full connection string is taken as it is). The user's schema holds the
// tables, so there is no database to select and none to create.
//
// Oracle has no identity columns: every table with ids has a sequence
// "tqs_<table>", and a new row takes its id from it before the insert. The
// session id is the text of dbms_session.unique_session_id (at most 100
// characters); whether a lock's session is still alive is asked of the stored
// function is_session_alive, which creating a database puts into the schema.
// DDL scripts end each statement with a line holding "/", which also ends the
// stored function's PL/SQL block.
class DatabaseManagerOracle : public DatabaseManagerServer {
public:
    explicit DatabaseManagerOracle(const Services& services);

    // The stored function that answers 1 while a session of the given id
    // exists, else 0.
    static const char* SessionAliveFunction();

    [[nodiscard]] bool RegisterDataSource() override { return true; }
    std::string GetDataSourceName() const override;
    void ResetConnection() override;

    int RegisterSession() override;
    bool DataSourceSelectsDatabase() const override { return true; }
    [[nodiscard]] bool UseDatabase(const std::string&, std::ostream*) override { return true; }
    // Tables, indexes, sequences and functions of the user's schema alike, so
    // that a second creation skips them all.
    bool TableExists(const std::string& name) override;
    [[nodiscard]] bool RunGenericDdl(const std::string& statement, std::ostream* script) override;
    const char* ScriptStatementEnd() const override { return "\n/\n"; }
    [[nodiscard]] bool CreateSequence(const std::string& name, std::ostream* script) override;
    // Takes the id from the table's sequence, then inserts with it.
    [[nodiscard]]
    bool InsertReturningId(const std::string& table, const std::string& columns, const std::string& values,
                           const SqlParams& params, int& id) override;
    // Creates no database and no login: only the stored function.
    [[nodiscard]]
    bool CreateDatabaseAndLogin(const std::string& databaseName, const std::string& dataFilePath,
                                const std::string& login, const std::string& password, int serverVersion,
                                std::ostream* script, bool& tablesCreated) override;

    std::string HistoryVersionFilter(int operation, const std::string& alias) const override;
    std::string NowAndUserValues() const override;
    std::string FormatDateColumn(const std::string& column, bool withTime) const override;
    std::string MatchesOfExperimentClause(int experimentId) const override;
    std::string IndexHintAfterSelect(const std::string& index, const std::string& table) const override;
    std::string ResolveIdPlaceholders(const std::string& statementTemplate,
                                      const std::string& sequence) const override;
    // Oracle adds numbers with "+"; texts join with "||".
    std::string ConcatOperator() const override { return "||"; }

    const std::string& SessionId() const { return sessionId_; }

protected:
    std::string OwnSessionText() const override { return sessionId_; }
    SqlParam SessionParam(const std::string& session) const override { return SqlParam::Text(session, 100); }
    Liveness ProbeSession(const std::string& session) override;

private:
    std::string sessionId_;
};
