/*
 * Connects to a SQL Server through ODBC, marks its own session there, creates databases with their
 * logins and prepares the import of an older database. RegisterSession creates a global temporary
 * table named after the session number, and ProbeSession tells from such a table whether another
 * session still lives. Administrative statements take one of two ways: they run with bound values,
 * or they go as text into a script if a stream is given. UseDatabase remembers the selected
 * database, and RestoreSession selects it again on a new connection. The import itself does not
 * run here: ImportDatabase checks both databases, commits an operation and saves a script for the
 * user to run.
 */
#include "core/database/DatabaseManagerSQLServer.h"

#include "core/base/ConfigStore.h"
#include "core/base/CoreServices.h"
#include "core/base/OutputFile.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/DatabaseUi.h"
#include "core/database/SqlParam.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace {

// Read both for registering the data source and for connecting, so that the two name the same
// driver.
constexpr const char* kDriverSetting = "DB Driver";
constexpr const char* kDefaultDriver = "FreeTDS";
// FreeTDS knows no "(local)"; the server on this machine is "localhost".
constexpr const char* kDefaultServer = "localhost";
// Serves as the limit that IsUsableName checks and as the size given to bound names, so the two
// cannot drift apart.
constexpr std::size_t kMaxNameBytes = 128;
// The server's native errors that creating a login and its user accept.
constexpr int kLoginExists = 15025;
constexpr int kUserExists = 15023;
// Chooses just the wording of the error dialog; creating the database has failed either way.
constexpr int kInvalidDatabasePath = 1802;
// What a create script holds in place of the new login's password: a
// variable of the server's command-line tool (sqlcmd -v), so that the file
// never holds the password itself.
constexpr const char* kScriptPasswordVariable = "TESSARUNE_LOGIN_PASSWORD";

void ReplaceEvery(std::string& text, const std::string& from, const std::string& to)
{
    // Going on behind the inserted text is what lets "]" become "]]": after "a]b" turns into
    // "a]]b" the search continues at the "b". Starting again at the match would double the bracket
    // without end. The pattern must not be empty for the same reason.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool HasControlCharacter(const std::string& text)
{
    // The bytes must be unsigned: as signed values, the bytes of UTF-8 letters from 0x80 up would
    // be negative and pass for control characters.
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// The statement with each `?` replaced by its value as a literal, for a
// script that the user runs later.
std::string InlineLiterals(const std::string& statement, const SqlParams& params)
{
    std::string out;
    std::size_t next = 0;
    for (const char c : statement) {
        // Each question mark counts as a marker, even inside a quoted text, so the statements must
        // hold none but markers. One beyond the last value is copied unchanged.
        if (c != '?' || next >= params.size()) {
            out += c;
            continue;
        }
        // Values are used in the order of the markers: "EXEC sp_defaultdb ?, ?" with joe and lab
        // gives "EXEC sp_defaultdb N'joe', N'lab'". The loop reads the statement and not the
        // output, so a question mark inside a value is not taken for a marker.
        const SqlParam& p = params[next++];
        switch (p.kind) {
        case SqlParam::Kind::Null: out += "NULL"; break;
        case SqlParam::Kind::Int: out += std::to_string(p.integer); break;
        case SqlParam::Kind::Real: out += SqlNumber(p.real); break;
        case SqlParam::Kind::Text:
        case SqlParam::Kind::Blob: out += DatabaseManagerSQLServer::UnicodeLiteral(p.bytes); break;
        }
    }
    return out;
}

bool AnyNativeError(const odbc::ErrorList& errors, int code)
{
    // One failed statement can leave several diagnostics, and the number looked for need not be in
    // the first.
    for (const odbc::Diagnostic& d : errors.Entries())
        if (d.nativeError == code)
            return true;
    return false;
}

}  // namespace

DatabaseManagerSQLServer::DatabaseManagerSQLServer(const Services& services) : DatabaseManagerServer(services) {}

// ---- Names and literals ----------------------------------------------------

std::string DatabaseManagerSQLServer::BracketIdentifier(const std::string& name)
{
    std::string s = name;
    // Inside brackets just the closing one is special: "a]b" becomes "[a]]b]". Without the
    // doubling the name would end early and its rest would be read as SQL.
    ReplaceEvery(s, "]", "]]");
    return "[" + s + "]";
}

std::string DatabaseManagerSQLServer::UnicodeLiteral(const std::string& text)
{
    std::string s = text;
    // A quote in the text is doubled, so "O'Neil" becomes N'O''Neil'. The N makes it a Unicode
    // literal; without it the server would convert the text to the database's code page and could
    // lose letters.
    ReplaceEvery(s, "'", "''");
    return "N'" + s + "'";
}

// Callers check a name here before they put it into a statement. Refusing control characters also
// matters for scripts: a line feed in a login would end the "--" comment line that
// CreateLoginAndUser writes it into.
bool DatabaseManagerSQLServer::IsUsableName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxNameBytes && !HasControlCharacter(name);
}

std::string DatabaseManagerSQLServer::LogFilePathFor(const std::string& dataFilePath)
{
    // The path names a file on the server, which may use either separator.
    const std::size_t slash = dataFilePath.find_last_of("\\/");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The log file keeps the separator that the given path uses: "/data/lab.mdf" gives
    // "/data/lab.ldf", and "D:\data\lab.mdf" gives "D:\data\lab.ldf".
    const char separator = slash == std::string::npos ? '\\' : dataFilePath[slash];
    const std::string folder = slash == std::string::npos ? std::string() : dataFilePath.substr(0, slash);
    std::string name = dataFilePath.substr(nameStart);
    // The dot is looked for in the file name alone, so a dot in a folder name does no harm:
    // "/v1.2/lab" gives "/v1.2/lab.ldf". A dot at the very start is part of the name and not the
    // start of an extension.
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return folder + separator + name + ".ldf";
}

// ---- Connection and session ------------------------------------------------

std::string DatabaseManagerSQLServer::ServerName() const
{
    const std::string server = Config().ReadString("DB Server", "");
    return server.empty() ? std::string(kDefaultServer) : server;
}

bool DatabaseManagerSQLServer::RegisterDataSource()
{
    const std::string server = ServerName();
    // A line feed would start an attribute of its own.
    if (HasControlCharacter(server)) {
        Tell(GetCoreServices(), "Cannot add ODBC data source.\n(code 0: the server name holds a control character)", true);
        return false;
    }
    return RegisterOdbcDataSource(Config().ReadString(kDriverSetting, kDefaultDriver),
                                  "DSN=TessaRune DB\nTrusted_Connection=no\nSERVER=" + server + "\n");
}

std::string DatabaseManagerSQLServer::GetDataSourceName() const
{
    // Names the driver and the server directly, so connecting does not depend on the registered
    // DSN entry. ClientCharset has FreeTDS hand texts over as UTF-8, which the byte strings of
    // this program can carry.
    return odbc::ConnectionString()
        .Add("DRIVER", Config().ReadString(kDriverSetting, kDefaultDriver))
        .Add("SERVER", ServerName())
        .Add("ClientCharset", "UTF-8")
        .Text();
}

// Leaves usedDatabase_ as it is, since RestoreSession needs it to select the same database on the
// next connection.
void DatabaseManagerSQLServer::ResetConnection()
{
    DatabaseManagerServer::ResetConnection();
    // The session and its table went with the old connection.
    sessionId_ = 0;
}

std::string DatabaseManagerSQLServer::SessionTableName() const
{
    // The "##" makes the temporary table global: other sessions can see it, and the server drops
    // it when the session that created it ends. ProbeSession builds the same name from a lock's
    // session number, so the two must change together.
    return "##tq_spid_" + std::to_string(sessionId_);
}

std::string DatabaseManagerSQLServer::OwnSessionText() const
{
    // An empty text stands for "no session registered"; the number 0 is not passed on as if it
    // were an id.
    return sessionId_ > 0 ? std::to_string(sessionId_) : std::string();
}

SqlParam DatabaseManagerSQLServer::SessionParam(const std::string& session) const
{
    // Sessions are bound as numbers here and not as text. Text that does not start with a number
    // leaves 0, which RegisterSession refuses as an id.
    int id = 0;
    std::from_chars(session.data(), session.data() + session.size(), id);
    return SqlParam::Int(id);
}

// Returns 0, or -1 after the error was reported. The server gives the numbers of ended sessions to
// new ones, so locks under this number may be left over from an earlier session; they are released
// before the table marks the number as alive.
int DatabaseManagerSQLServer::RegisterSession()
{
    sessionId_ = 0;
    int id = 0;
    bool ok = QueryValue("SELECT @@spid", id);
    if (ok && id <= 0) {
        SetOwnError("HY000", "the server gave no session id");
        ok = false;
    }
    if (ok) {
        sessionId_ = id;
        // The column is there because a table needs one. ProbeSession asks whether the table can
        // be read, not what it holds.
        ok = ReleaseLocksOfOwnSessionId() && ExecuteSql("CREATE TABLE " + SessionTableName() + "(dbid int)");
    }
    if (!ok) {
        ReportError("", true);
        return -1;
    }
    return 0;
}

DatabaseManagerServer::Liveness DatabaseManagerSQLServer::ProbeSession(const std::string& session)
{
    int id = 0;
    const auto [end, error] = std::from_chars(session.data(), session.data() + session.size(), id);
    // The whole text must be a positive number that fits an int: "57" passes, while "", "57x",
    // "-3" and "99999999999" mean Gone without asking the server. The number then goes into the
    // statement as text, which this check makes possible.
    if (error != std::errc() || end != session.data() + session.size() || id <= 0)
        return Liveness::Gone;
    // The table exists exactly as long as its session; a failure here is
    // the answer, not an error.
    return ExecuteSql("SELECT dbid FROM ##tq_spid_" + std::to_string(id)) ? Liveness::Alive : Liveness::Gone;
}

bool DatabaseManagerSQLServer::UseDatabase(const std::string& databaseName, std::ostream* script)
{
    if (!IsUsableName(databaseName)) {
        SetOwnError("42000", "not a usable database name: '" + databaseName + "'");
        return false;
    }
    if (!RunDdlStatement("USE " + BracketIdentifier(databaseName), script))
        return false;
    // Remembered just after a USE that really ran. Writing one into a script leaves the connection
    // in its old database, and RestoreSession must not follow the script.
    if (script == nullptr)
        usedDatabase_ = databaseName;
    return true;
}

bool DatabaseManagerSQLServer::RestoreSession()
{
    // A new connection starts in the login's default database. The right one is selected first, so
    // that the base class restores the rest while connected to it.
    if (!usedDatabase_.empty() && !UseDatabase(usedDatabase_, nullptr)) {
        ReportError("", true);
        return false;
    }
    return DatabaseManagerServer::RestoreSession();
}

bool DatabaseManagerSQLServer::TableExists(const std::string& name)
{
    // Indexes too, so that a second creation skips what the first one made.
    int count = 0;
    // The name may turn up in both lists, so the sum is compared with 0 and not with 1. It is
    // bound twice because each marker takes a value of its own.
    return QueryValue("SELECT (SELECT COUNT(*) FROM sysobjects WHERE name = ?) + (SELECT COUNT(*) FROM sysindexes "
                      "WHERE name = ?)",
                      {SqlParam::Text(name, kMaxNameBytes), SqlParam::Text(name, kMaxNameBytes)}, count) &&
           count > 0;
}

bool DatabaseManagerSQLServer::RunGenericDdl(const std::string& statement, std::ostream* script)
{
    return RunDdlStatement(RewriteGenericDdl(statement, GenericDialect::SqlServer), script);
}

bool DatabaseManagerSQLServer::InsertReturningId(const std::string& table, const std::string& columns,
                                                 const std::string& values, const SqlParams& params, int& id)
{
    // OUTPUT must stand between the column list and VALUES. It returns the id of the very row
    // inserted, in the same round trip, so no other session's insert can get in between. The
    // server refuses this form on a table with an enabled trigger.
    return QueryValue("INSERT INTO tqt_" + table + " (" + columns + ") OUTPUT INSERTED.id VALUES (" + values + ")",
                      params, id);
}

// ---- Creating a database and its login ------------------------------------

bool DatabaseManagerSQLServer::RunAdministration(const std::string& statement, const SqlParams& params,
                                                 std::ostream* script, int acceptedError)
{
    // For statements whose script form differs just in having the values written out. One that
    // needs another text for the script, as CREATE LOGIN does, calls the longer form itself.
    return RunAdministration(statement, params, InlineLiterals(statement, params), script, acceptedError);
}

bool DatabaseManagerSQLServer::RunAdministration(const std::string& statement, const SqlParams& params,
                                                 const std::string& scriptText, std::ostream* script,
                                                 int acceptedError)
{
    // With a script nothing is run, so the bound values and the accepted error play no part;
    // scriptText must already hold all it needs.
    if (script != nullptr)
        return RunDdlStatement(scriptText, script);
    if (ExecuteBound(statement, params))
        return true;
    // An accepted error counts as success, and 0 accepts none. The errors are those of the
    // statement just run, so no other statement may come in between.
    return acceptedError != 0 && AnyNativeError(Errors(), acceptedError);
}

// Does two independent steps, each skipped if its argument is empty: the database is created just
// with a data file path, the user just with a login. An existing database can thus get a login
// without being created again. Each failure is shown to the user before false is returned, except
// a failed commit.
bool DatabaseManagerSQLServer::CreateDatabaseAndLogin(const std::string& databaseName,
                                                      const std::string& dataFilePath, const std::string& login,
                                                      const std::string& password, int serverVersion,
                                                      std::ostream* script, bool& tablesCreated)
{
    tablesCreated = false;
    if (!IsUsableName(databaseName) || (!login.empty() && !IsUsableName(login))) {
        SetOwnError("42000", "not a usable name: database '" + databaseName + "', login '" + login + "'");
        ReportError("The database name and the login must be 1 to 128 characters long\nand must not hold control "
                    "characters.",
                    false);
        return false;
    }
    if (!dataFilePath.empty()) {
        // Selecting the database is the test for its existence, so here failure is the good case.
        // For a script the test is left out, as the script may run against another server.
        if (script == nullptr && UseDatabase(databaseName, nullptr)) {
            Tell(GetCoreServices(), "The database already exists. Please choose another database name", true);
            return false;
        }
        // CREATE DATABASE refuses to run inside a transaction.
        if (!Commit())
            return false;
        const std::string statement = "CREATE DATABASE " + BracketIdentifier(databaseName) +
                                      "\n  ON (\n    NAME = 'tqdb_dat',\n    FILENAME = " + QuoteString(dataFilePath) +
                                      ")\n  LOG ON (\n    NAME = 'tqdb_log',\n    FILENAME = " +
                                      QuoteString(LogFilePathFor(dataFilePath)) + ")";
        if (!RunDdlStatement(statement, script)) {
            ReportError(AnyNativeError(Errors(), kInvalidDatabasePath)
                            ? "Database error!\n\nYou specified an invalid database path!\n"
                            : "",
                        false);
            return false;
        }
        // GO ends the batch, so the database exists before the tool sends the statements that
        // select it.
        if (script != nullptr)
            *script << "GO\n\n";
    }
    if (login.empty())
        return true;
    // sp_addlogin, which the older branch of the next step runs, refuses to work inside a user
    // transaction.
    if (!Commit())
        return false;
    if (!CreateLoginAndUser(databaseName, login, password, serverVersion, script)) {
        ReportError("", true);
        return false;
    }
    return true;
}

// A login belongs to the server and a user to one database, so both are created and then the user
// gets its role. A login or user that exists already is accepted, so the step can be repeated
// after a partial failure.
bool DatabaseManagerSQLServer::CreateLoginAndUser(const std::string& databaseName, const std::string& login,
                                                  const std::string& password, int serverVersion,
                                                  std::ostream* script)
{
    const SqlParam loginText = SqlParam::Text(login, kMaxNameBytes);
    const SqlParam databaseText = SqlParam::Text(databaseName, kMaxNameBytes);
    const std::string scriptPassword = "$(" + std::string(kScriptPasswordVariable) + ")";
    // With a script the real password does not even enter the parameter, so whatever
    // InlineLiterals writes out holds just the variable. The tool puts the value between the
    // quotes as plain text, which is why the user must double quotes in it.
    const SqlParam passwordText = SqlParam::Text(script != nullptr ? scriptPassword : password, kMaxNameBytes);
    if (script != nullptr)
        *script << "-- The password of login " << BracketIdentifier(login) << " is not stored here: give it as\n"
                << "--   sqlcmd -v " << kScriptPasswordVariable << "=\"...\" -i <this file>\n"
                << "-- (a quote ' in the password written twice) or replace the variable below.\n\n";
    if (serverVersion == kSqlServer2000) {
        // The chain stops at the first failure, and its order matters. sp_addlogin creates the
        // login without a password, which sp_password then sets, also for a login that existed
        // before. sp_adduser works on the current database, so UseDatabase comes first. The last
        // call ties a user that was there already, for instance in a restored database, to the
        // login of the same name.
        const bool ok = RunAdministration("EXEC sp_addlogin ?", {loginText}, script, kLoginExists) &&
                        RunAdministration("EXEC sp_password NULL, ?, ?", {passwordText, loginText}, script) &&
                        RunAdministration("EXEC sp_defaultdb ?, ?", {loginText, databaseText}, script) &&
                        UseDatabase(databaseName, script) &&
                        RunAdministration("EXEC sp_adduser ?", {loginText}, script, kUserExists) &&
                        RunAdministration("EXEC sp_change_users_login 'Update_One', ?, ?", {loginText, loginText},
                                          script);
        if (!ok || !Commit())
            return false;
    } else if (serverVersion == kSqlServer2005) {
        // CREATE LOGIN takes no parameters: the server builds the statement
        // from bound values, so the password never stands in the text that
        // the log and the error dialog show.
        const std::string createLogin =
            "DECLARE @s NVARCHAR(MAX); SET @s = N'CREATE LOGIN ' + QUOTENAME(?) + N' WITH PASSWORD = N''' + "
            "REPLACE(?, N'''', N'''''') + N''', CHECK_POLICY = OFF, DEFAULT_DATABASE = ' + QUOTENAME(?); EXEC (@s)";
        // The same statement as above for the script, where no values can be bound.
        // BracketIdentifier does here what QUOTENAME does on the server, and UnicodeLiteral takes
        // the place of REPLACE and the quotes, so a change to one text belongs in the other too.
        const std::string createLoginScript = "CREATE LOGIN " + BracketIdentifier(login) +
                                              " WITH PASSWORD = " + UnicodeLiteral(scriptPassword) +
                                              ", CHECK_POLICY = OFF, DEFAULT_DATABASE = " +
                                              BracketIdentifier(databaseName);
        const std::string createUser =
            "CREATE USER " + BracketIdentifier(login) + " FOR LOGIN " + BracketIdentifier(login);
        // CREATE USER acts on the current database, so it must follow UseDatabase. If the login
        // exists already, the accepted error leaves its password and default database unchanged.
        const bool ok = RunAdministration(createLogin, {loginText, passwordText, databaseText}, createLoginScript,
                                          script, kLoginExists) &&
                        UseDatabase(databaseName, script) &&
                        RunAdministration(createUser, {}, createUser, script, kUserExists);
        if (!ok || !Commit())
            return false;
    }
    // Works on the current database as well and so relies on the UseDatabase before it. The role
    // db_owner gives the user full rights in this one database.
    if (!RunAdministration("EXEC sp_addrolemember 'db_owner', ?", {loginText}, script))
        return false;
    return Commit();
}

// ---- Import of a version-36 database ---------------------------------------

bool DatabaseManagerSQLServer::ImportDatabase(const std::string& sourceDatabase)
{
    CoreServices* core = GetCoreServices();
    int value = 0;
    if (!QueryValue("SELECT COUNT(*) FROM tqt_experiments", value)) {
        ReportError("", true);
        return false;
    }
    // The import is allowed just into a database without experiments.
    if (value != 0) {
        Tell(core, "Sorry, the import is possible only to an empty database.", true);
        return false;
    }
    // The name is checked first, because it goes into the query text. The two dots skip the schema
    // name and so mean the default one: "old" is read as [old]..tqt_versions.
    const bool read = IsUsableName(sourceDatabase) &&
                      QueryValue("SELECT version FROM " + BracketIdentifier(sourceDatabase) +
                                     "..tqt_versions WHERE object = 'TQ_SCHEMA'",
                                 value);
    // A source that cannot be read and one of another version get the same message; the first
    // shows version 0.
    if (!read || value != kImportableVersion) {
        Tell(core,
             "Only the database from Tessarune 2.1 can be imported.\nPlease try different database name.\n(detected "
             "version " +
                 std::to_string(read ? value : 0) + ")",
             true);
        return false;
    }
    std::string current;
    // The server is asked for the name because usedDatabase_ is empty until UseDatabase has run.
    if (!QueryValue("SELECT DB_NAME()", current)) {
        ReportError("", true);
        return false;
    }
    std::string script = SqlServerImportScript();

    const int operation = BeginOperation("IMPORT_DATABASE", 0);
    if (operation < 1)
        return false;
    // The imported database brings its own default images folder.
    if (!EndDefaultImagesPath(operation))
        return false;
    // The script runs later on a connection of its own and refers to this operation by number, so
    // the operation must be committed before the script is handed out.
    if (!Commit())
        return false;

    // The number goes in before the database name. The other way round, a source named "a$1b"
    // would have its own "$1" replaced.
    ReplaceEvery(script, "$1", std::to_string(operation));
    ReplaceEvery(script, "$src.", BracketIdentifier(sourceDatabase) + ".");
    // The script selects the target itself, since this platform has no tool
    // that the program could start with the right database.
    SaveImportScript("-- Run with the server's command-line tool, for example:\n"
                     "--   sqlcmd -S <server> -U <login> -i " +
                     std::string(kImportScriptName) + "\nUSE " + BracketIdentifier(current) + "\nGO\n\n" + script);
    // True means that the target is prepared and the script was offered for saving, not that the
    // data has been imported.
    return true;
}

void DatabaseManagerSQLServer::SaveImportScript(const std::string& script)
{
    const char* home = std::getenv("HOME");
    const std::optional<std::string> folder =
        Ui().ChooseFolder("Save the script in...", home != nullptr ? home : ".");
    // Closing the dialog without a folder is the user's choice, so it ends without a message.
    if (!folder || folder->empty())
        return;
    const std::filesystem::path file = std::filesystem::path(*folder) / kImportScriptName;
    CoreServices* core = GetCoreServices();
    std::error_code ec;
    // The form with an error code does not throw; if the check fails, the file counts as absent
    // and the write below reports the trouble. Without core services nobody can be asked, so an
    // existing file is kept.
    if (std::filesystem::exists(file, ec) &&
        (core == nullptr ||
         !core->Ask("The file '" + file.string() + "' exists already.\nDo you want to replace it?", true, true)))
        return;
    std::string error;
    if (!WriteWholeFile(file.string(), script, error))
        Tell(core, "Cannot create file '" + file.string() + "'\n(" + error + ")", true);
}

// ---- Dialect ---------------------------------------------------------------

std::string DatabaseManagerSQLServer::HistoryVersionFilter(int v, const std::string& a) const
{
    // The end version is exclusive: with v = 12, a row valid from 5 to 12 gives 12 BETWEEN 5 AND
    // 11 and drops out, one from 5 to 13 stays. A NULL end is replaced by v itself, so a row still
    // valid passes if it began at 12 or earlier.
    const std::string n = std::to_string(v);
    return " AND " + n + " BETWEEN " + a + "valid_from AND ISNULL(" + a + "valid_to-1," + n + ")";
}

std::string DatabaseManagerSQLServer::NowAndUserValues() const
{
    // Two values for two neighbouring columns, the time first. SYSTEM_USER is the name of the
    // login; USER would give the database user, which is "dbo" for an owner.
    return "GETDATE(),SYSTEM_USER";
}

std::string DatabaseManagerSQLServer::FormatDateColumn(const std::string& column, bool withTime) const
{
    // Style 20 gives "2024-03-09 14:05:00" and style 102 gives "2024.03.09", so the separators
    // differ between the two forms. Both put the year first and therefore sort by date as text.
    return "CONVERT(VARCHAR," + column + (withTime ? ",20)" : ",102)");
}

std::string DatabaseManagerSQLServer::CharCodeExpression(int code) const
{
    // CHAR takes codes from 0 to 255 and gives NULL for others, which would turn a text joined
    // with it into NULL.
    return "CHAR(" + std::to_string(code) + ")";
}

std::string DatabaseManagerSQLServer::IndexHintAfterTable(const std::string& index, const std::string&) const
{
    // The hint follows the table it belongs to, so the table's name is not needed. The server
    // rejects a query whose hint names a missing index, so renaming an index means changing its
    // callers too.
    return " WITH (INDEX (" + index + "))";
}

std::string DatabaseManagerSQLServer::QueryOptionSuffix(bool loopJoin) const
{
    // Must be the last part of the statement, and a statement takes one OPTION clause. FORCE ORDER
    // joins the tables in the order in which the query lists them, so that order decides the
    // speed.
    return loopJoin ? " OPTION (FORCE ORDER, LOOP JOIN)" : " OPTION (FORCE ORDER)";
}
