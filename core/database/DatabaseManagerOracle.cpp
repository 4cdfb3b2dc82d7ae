/*
 * Puts Oracle's SQL behind the steps that the base class leaves to each engine. RegisterSession
 * must succeed before the own session text is filled: it reads the id, releases the locks stored
 * under it and commits, and ResetConnection empties it again. ProbeSession calls the stored
 * function that CreateDatabaseAndLogin installs, so it works just in a schema prepared that way.
 * The const methods at the end return pieces of SQL text and touch no connection.
 */
#include "core/database/DatabaseManagerOracle.h"

#include "core/base/ConfigStore.h"
#include "core/database/DatabaseSchema.h"

#include <cstdio>
#include <ostream>

namespace {

void ReplaceEvery(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement is not scanned again. The
    // pattern must not be empty, or the loop would find a match forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Longest session id the lock column takes.
constexpr std::size_t kSessionIdChars = 100;

}  // namespace

DatabaseManagerOracle::DatabaseManagerOracle(const Services& services) : DatabaseManagerServer(services) {}

const char* DatabaseManagerOracle::SessionAliveFunction()
{
    return "CREATE OR REPLACE FUNCTION is_session_alive(sid IN VARCHAR2) \n"
           "  RETURN BINARY_INTEGER \n"
           "IS \n"
           "BEGIN \n"
           "  IF dbms_session.is_session_alive(sid) THEN \n"
           "    RETURN 1; \n"
           "  ELSE \n"
           "    RETURN 0; \n"
           "  END IF; \n"
           "END;";
}

std::string DatabaseManagerOracle::GetDataSourceName() const
{
    return Config().ReadString("DB Server", "");
}

void DatabaseManagerOracle::ResetConnection()
{
    DatabaseManagerServer::ResetConnection();
    // The session went with the old connection.
    sessionId_.clear();
}

int DatabaseManagerOracle::RegisterSession()
{
    sessionId_.clear();
    std::string id;
    bool ok = QueryValue("SELECT dbms_session.unique_session_id FROM DUAL", id);
    if (ok && (id.empty() || id.size() > kSessionIdChars)) {
        // An empty id would store locks as NULL, that is as no lock at all.
        SetOwnError("HY000", "the server gave no usable session id");
        ok = false;
    }
    if (ok) {
        // Set before the locks are released, because OwnSessionText answers from this member.
        sessionId_ = id;
        ok = ReleaseLocksOfOwnSessionId();
    }
    if (!ok) {
        sessionId_.clear();
        ReportError("", true);
        return -1;
    }
    return Commit() ? 0 : -1;
}

DatabaseManagerServer::Liveness DatabaseManagerOracle::ProbeSession(const std::string& session)
{
    std::int32_t alive = 0;
    odbc::Length aliveIndicator = 0;
    // Bound by address: the text must stay put until the call ran.
    const std::string sid = session;
    odbc::Length sidIndicator = static_cast<odbc::Length>(sid.size());
    // The marker before "=call" is the function's result, so the result is parameter 1 and the
    // session id parameter 2. The driver writes through the bound addresses during the execution,
    // so these locals must live until it returns.
    const bool ok =
        PrepareStatement("{?=call is_session_alive(?)}") &&
        BindParameter(1, {odbc::Direction::Output, odbc::CType::Int32, odbc::SqlType::Integer, 0, 0, &alive, 0,
                          &aliveIndicator}) &&
        BindParameter(2, {odbc::Direction::Input, odbc::CType::Char, odbc::SqlType::VarChar, kSessionIdChars, 0,
                          const_cast<char*>(sid.data()), static_cast<odbc::Length>(sid.size()), &sidIndicator}) &&
        ExecutePrepared();
    // A failed call is kept apart from Gone: it says nothing about the session.
    if (!ok)
        return Liveness::Failed;
    return alive != 0 ? Liveness::Alive : Liveness::Gone;
}

bool DatabaseManagerOracle::TableExists(const std::string& name)
{
    int found = 0;
    // Oracle keeps unquoted names in upper case, hence UPPER. UNION drops duplicates, so at most
    // one row returns even if several objects share the name.
    return QueryValue("SELECT 1 FROM user_objects WHERE object_name = UPPER(?) UNION SELECT 1 FROM user_objects "
                      "WHERE object_name = UPPER(?)",
                      {SqlParam::Text(name, 128), SqlParam::Text(name, 128)}, found) &&
           found != 0;
}

bool DatabaseManagerOracle::RunGenericDdl(const std::string& statement, std::ostream* script)
{
    return RunDdlStatement(RewriteGenericDdl(statement, GenericDialect::Oracle), script);
}

bool DatabaseManagerOracle::CreateSequence(const std::string& name, std::ostream* script)
{
    // A script runs later and perhaps elsewhere, so what exists here now decides nothing for it.
    if (script == nullptr && TableExists(name))
        return true;
    return RunDdlStatement("CREATE SEQUENCE " + name, script);
}

bool DatabaseManagerOracle::InsertReturningId(const std::string& table, const std::string& columns,
                                              const std::string& values, const SqlParams& params, int& id)
{
    // For the table "groups" this asks tqs_groups.nextval; if it gives 42, the insert starts with
    // VALUES (42, and so on. A failed insert still uses up the number, so ids can have gaps.
    if (!QueryValue("SELECT tqs_" + table + ".nextval FROM DUAL", id))
        return false;
    return ExecuteBound("INSERT INTO tqt_" + table + " (id," + columns + ") VALUES (" + std::to_string(id) + "," +
                            values + ")",
                        params);
}

bool DatabaseManagerOracle::CreateDatabaseAndLogin(const std::string&, const std::string&, const std::string&,
                                                   const std::string&, int, std::ostream* script,
                                                   bool& tablesCreated)
{
    tablesCreated = false;
    if (!RunDdlStatement(SessionAliveFunction(), script)) {
        ReportError("", true);
        return false;
    }
    return true;
}

std::string DatabaseManagerOracle::HistoryVersionFilter(int v, const std::string& a) const
{
    // valid_to is the first version that no longer sees the row. With v = 7, a row from 3 to 7
    // gives 7 BETWEEN 3 AND 6 and is left out; with a NULL valid_to the upper bound becomes 7 and
    // it stays. The alias must bring its own dot, as in "h.".
    const std::string n = std::to_string(v);
    return " AND " + n + " BETWEEN " + a + "valid_from AND NVL(" + a + "valid_to-1," + n + ")";
}

std::string DatabaseManagerOracle::NowAndUserValues() const
{
    return "CURRENT_DATE,USER";
}

std::string DatabaseManagerOracle::FormatDateColumn(const std::string& column, bool withTime) const
{
    return "TO_CHAR(" + column + (withTime ? ",'YYYY.MM.DD HH24:MI:SS')" : ",'YYYY.MM.DD')");
}

std::string DatabaseManagerOracle::MatchesOfExperimentClause(int e) const
{
    // The text stays below 300 characters even with four numbers of 11 characters, so nothing is
    // cut off.
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  " WHERE exper0_id IN (SELECT %d FROM DUAL UNION SELECT src_exper_id FROM tqt_groups WHERE "
                  "exper_id = %d)   AND exper1_id IN (SELECT %d FROM DUAL UNION SELECT src_exper_id FROM "
                  "tqt_groups WHERE exper_id = %d)",
                  e, e, e, e);
    return buf;
}

std::string DatabaseManagerOracle::IndexHintAfterSelect(const std::string& index, const std::string& table) const
{
    // Oracle reads a hint as a comment right after SELECT and ignores one that doesn't fit, so a
    // wrong index name raises no error.
    return " /*+ INDEX (" + table + " " + index + ") */ ";
}

std::string DatabaseManagerOracle::ResolveIdPlaceholders(const std::string& statementTemplate,
                                                         const std::string& sequence) const
{
    std::string s = statementTemplate;
    // The comma belongs to the pattern: "($id,name) VALUES ($seq,?)" with the sequence tqs_x
    // becomes "(id,name) VALUES (tqs_x.nextval,?)", while a placeholder without a comma stays as
    // it is.
    ReplaceEvery(s, "$id,", "id,");
    ReplaceEvery(s, "$seq,", sequence + ".nextval,");
    return s;
}
