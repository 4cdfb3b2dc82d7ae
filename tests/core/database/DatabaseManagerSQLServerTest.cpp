// The SQL Server engine statement by statement against the scripted fake
// connection: connection string, session and locks, identities, dialect
// texts, database and login creation (executed and as a script, compared with
// a golden file) and the import of an older database.
#include "core/database/DatabaseManagerSQLServer.h"
#include "tests/core/database/ServerEngineFixture.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using fakeodbc::Null;
using servertest::Step;

// Each test scripts the server by fragments of statement text, runs one or more manager calls and
// then compares the recorded statements with their bound values. Mark() divides setup from the
// calls under test, so StepsSinceMark() and StatementsSinceMark() leave out what connecting sent,
// while servertest::Steps(Script()) shows everything.
class DatabaseManagerSQLServerTest : public servertest::ServerEngineTest {
protected:
    // A manager connected as session 57 to database "tqdb", whose default
    // images folder is set (so that connecting asks nothing).
    std::unique_ptr<DatabaseManagerSQLServer> Connected()
    {
        // The answers must be scripted before Connect runs, because it reads the schema version,
        // the session number and the images folder on its way. The other statements it sends, such
        // as USE and CREATE TABLE, have no rule here and still succeed.
        auto db = std::make_unique<DatabaseManagerSQLServer>(Services());
        Script().Answer("SELECT version FROM tqt_versions", {{std::int64_t{42}}});
        Script().Answer("SELECT @@spid", {{std::int64_t{57}}});
        Script().Answer("SELECT value_str FROM tqt_object_info", {{std::string("//lab/gels")}});
        EXPECT_TRUE(db->Connect(core_, "tqdb", "lab", "s3cret"));
        // From here on only later statements count, so a test need not list the six steps of
        // connecting.
        Mark();
        return db;
    }
    // The holder of experiment 12's lock as the next lock test reads it.
    void HolderIs(fakeodbc::Cell holder) { Script().Answer("SELECT process_id FROM tqt_experiments", {{holder}}); }
    // Whether the conditional update finds its row.
    void UpdateChanges(std::int64_t rows) { Script().Answer("UPDATE tqt_experiments SET process_id = ?", {}, rows); }
};

TEST_F(DatabaseManagerSQLServerTest, ConnectsWithTheDriverAndServerFromTheSettings)
{
    // A null driver or server leaves its setting absent, which is how the first row reaches the
    // defaults FreeTDS and localhost.
    struct Row {
        const char* name;
        const char* driver;  // null: setting missing
        const char* server;
        std::string expected;
    } rows[] = {
        {"defaults", nullptr, nullptr, "DRIVER=FreeTDS;SERVER=localhost;ClientCharset=UTF-8;UID=lab;PWD=s3cret"},
        {"named driver and instance", "ODBC Driver 18 for SQL Server", "db1\\lab",
         "DRIVER=ODBC Driver 18 for SQL Server;SERVER=db1\\lab;ClientCharset=UTF-8;UID=lab;PWD=s3cret"},
        {"a semicolon cannot add a keyword", "FreeTDS", "db1;Trusted_Connection=yes",
         "DRIVER=FreeTDS;SERVER={db1;Trusted_Connection=yes};ClientCharset=UTF-8;UID=lab;PWD=s3cret"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // config_ outlives a row, so both keys are removed first; otherwise a row with a null
        // field would see the value of the row before it.
        config_.Delete("DB Driver");
        config_.Delete("DB Server");
        if (row.driver)
            config_.WriteString("DB Driver", row.driver);
        if (row.server)
            config_.WriteString("DB Server", row.server);
        // The returned manager is dropped at once, since only the connection string recorded by
        // the script is of interest.
        Connected();
        ASSERT_FALSE(Script().connectionStrings.empty());
        // The last string belongs to this row, as every row connects once more. In the third row
        // the server value holds a semicolon and is therefore wrapped in braces, so
        // Trusted_Connection=yes stays part of the server name instead of becoming a keyword of
        // its own.
        EXPECT_EQ(Script().connectionStrings.back(), row.expected);
    }
}

TEST_F(DatabaseManagerSQLServerTest, ConnectingSelectsTheDatabaseChecksTheVersionAndRegistersTheSession)
{
    auto db = Connected();
    EXPECT_EQ(db->SessionId(), 57);
    EXPECT_EQ(db->SessionTableName(), "##tq_spid_57");
    // The order matters. The database is selected before its tables are read, and the session
    // number is needed for the two steps after it. SQL Server reuses session numbers, so locks
    // stored under 57 by an earlier session are cleared before this one registers. The global
    // temporary table ##tq_spid_57 goes away with its session, which lets others tell a live
    // holder from an ended one.
    const std::vector<Step> expected = {
        {"USE [tqdb]", {}},
        {"SELECT version FROM tqt_versions WHERE object = 'TQ_SCHEMA'", {}},
        {"SELECT @@spid", {}},
        {"UPDATE tqt_experiments SET process_id = NULL WHERE process_id = ?", {std::int64_t{57}}},
        {"CREATE TABLE ##tq_spid_57(dbid int)", {}},
        {"SELECT value_str FROM tqt_object_info WHERE exper_id IS NULL AND object_type = 'DATABASE' AND object_id "
         "IS NULL AND info_type = 'DEFAULT_IMAGES_PATH' AND object_info_id IS NULL AND valid_to IS NULL",
         {}},
    };
    EXPECT_EQ(servertest::Steps(Script()), expected);
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_F(DatabaseManagerSQLServerTest, ADatabaseNameIsABracketedIdentifier)
{
    auto db = Connected();
    // A closing bracket inside the name is doubled: lab]; DROP TABLE x -- becomes [lab]]; DROP
    // TABLE x --], which the server reads as one long name and not as a second statement.
    EXPECT_TRUE(db->UseDatabase("lab]; DROP TABLE x --", nullptr));
    EXPECT_EQ(StatementsSinceMark(), (std::vector<std::string>{"USE [lab]]; DROP TABLE x --]"}));
    // An empty name and a name with a line feed are refused before anything is sent, so the step
    // count below stays at the single USE from above.
    EXPECT_FALSE(db->UseDatabase("", nullptr));
    EXPECT_FALSE(db->UseDatabase("two\nlines", nullptr));
    EXPECT_EQ(StepsSinceMark().size(), 1u) << "unusable names never reach the server";
}

TEST_F(DatabaseManagerSQLServerTest, ASessionThatCannotRegisterEndsTheConnectWithTheErrorDialog)
{
    // The manager is built by hand because Connected() expects the connect to succeed.
    DatabaseManagerSQLServer db(Services());
    Script().Answer("SELECT version FROM tqt_versions", {{std::int64_t{42}}});
    Script().Answer("SELECT @@spid", {{std::int64_t{57}}});
    // The three values are the SQLSTATE, the server's native error number and the message text.
    // Failing this step means that version and session number were already read when the connect
    // is given up.
    Script().Fail("CREATE TABLE ##tq_spid_57", {"42S01", 2714, "There is already an object named '##tq_spid_57'"});
    EXPECT_FALSE(db.Connect(core_, "tqdb", "lab", "pw"));
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(ui_.errors[0].message, "Database Error!\n\nTerminate application?");
    EXPECT_TRUE(ui_.errors[0].withTerminate);
    // The details must name the statement that failed, since the message itself is the same
    // general text for different errors.
    EXPECT_NE(ui_.errors[0].details.find("SQL command: CREATE TABLE ##tq_spid_57(dbid int)"), std::string::npos);
}

TEST_F(DatabaseManagerSQLServerTest, LocksFollowTheHolderAndItsSessionTable)
{
    const std::string read = "SELECT process_id FROM tqt_experiments WHERE id = ?";
    // The WHERE clause repeats the condition seen by the read, so the update decides by itself
    // whether the lock is still available. If another session took the experiment between read and
    // update, no row matches and that lock is not overwritten. The third value is the own session
    // number, which lets a session take its own lock again.
    const std::string takeFree =
        "UPDATE tqt_experiments SET process_id = ? WHERE id = ? AND (process_id IS NULL OR process_id = ?)";
    // For an ended holder the old number must still be there: with holder 61 the values are 57, 12
    // and 61. If someone else has replaced 61 meanwhile, the update changes nothing.
    const std::string takeStale = "UPDATE tqt_experiments SET process_id = ? WHERE id = ? AND process_id = ?";
    // The field locked is the expected answer of IsExperimentLocked and taken that of
    // LockExperiment. They are not simply opposites: in the last row the experiment reads as free,
    // yet the update changes 0 rows and the lock is not obtained.
    struct Row {
        const char* name;
        fakeodbc::Cell holder;
        // This matters only when the holder is another session. For a free experiment and for the
        // own session the expected steps contain no look at a holder's table.
        bool holderTableExists;
        std::int64_t rowsChanged;
        bool locked;
        bool taken;
        std::vector<Step> lockSteps;
    } rows[] = {
        {"free", Null{}, false, 1, false, true,
         {{read, {std::int64_t{12}}}, {takeFree, {std::int64_t{57}, std::int64_t{12}, std::int64_t{57}}}}},
        {"own session, opened a second time", std::int64_t{57}, true, 1, false, true,
         {{read, {std::int64_t{12}}}, {takeFree, {std::int64_t{57}, std::int64_t{12}, std::int64_t{57}}}}},
        {"another live session", std::int64_t{60}, true, 1, true, false,
         {{read, {std::int64_t{12}}}, {"SELECT dbid FROM ##tq_spid_60", {}}}},
        {"an ended session", std::int64_t{61}, false, 1, false, true,
         {{read, {std::int64_t{12}}},
          {"SELECT dbid FROM ##tq_spid_61", {}},
          {takeStale, {std::int64_t{57}, std::int64_t{12}, std::int64_t{61}}}}},
        {"taken by another session meanwhile", Null{}, false, 0, false, false,
         {{read, {std::int64_t{12}}}, {takeFree, {std::int64_t{57}, std::int64_t{12}, std::int64_t{57}}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rules of the previous row would still answer with its holder and row count. Connected()
        // scripts its own answers anew afterwards.
        Script().rules.clear();
        auto db = Connected();
        HolderIs(row.holder);
        // The fragment ends before the session number, so it fits whichever holder the row names.
        // A failed SELECT on the holder's table is the sign that its session has ended.
        if (!row.holderTableExists)
            Script().Fail("SELECT dbid FROM ##tq_spid_", {"42S02", 208, "Invalid object name"});
        UpdateChanges(row.rowsChanged);
        // This call comes before Mark() because it sends its own reads, which must not be counted
        // among the steps of LockExperiment.
        EXPECT_EQ(db->IsExperimentLocked(12), row.locked);
        Mark();
        const int commits = Script().commits;
        EXPECT_EQ(db->LockExperiment(12), row.taken);
        EXPECT_EQ(StepsSinceMark(), row.lockSteps);
        // A lock becomes visible to the others at once.
        EXPECT_EQ(Script().commits > commits, row.lockSteps.back().sql.rfind("UPDATE", 0) == 0);
        EXPECT_TRUE(ui_.errors.empty()) << "an ended session's missing table is an answer, not an error";
        // Each path must leave the statement free for the next command, also when the lock was
        // refused or the look at the holder's table failed.
        EXPECT_FALSE(db->StatementBusy());
    }
}

// A refused commit whose transaction not even a rollback ends leaves a
// connection nobody can trust: it is opened anew, the database selected
// again, and the experiments this session held stay locked under the new
// session's id, which the server knows.
TEST_F(DatabaseManagerSQLServerTest, ATransactionNothingEndsOpensTheConnectionAgainAndKeepsTheSessionsLocks)
{
    auto db = Connected();
    // The count before the failure is kept so that exactly one further connection can be proved
    // below.
    const std::size_t connections = Script().connectionStrings.size();
    // The pending change gives the commit a transaction to end.
    ASSERT_TRUE(db->ExecuteSql("UPDATE t SET a = 1"));
    // Both ways out of the transaction are refused, the commit and then the rollback. Only this
    // combination leads to a new connection.
    Script().FailCommit(1);
    Script().refuseRollbacks = 1;
    // Dropping the rules removes the old answer 57, so the new connection gets 58. The schema
    // version and the images folder need no answer because reopening does not read them again.
    Script().rules.clear();
    Script().Answer("SELECT @@spid", {{std::int64_t{58}}});
    Mark();
    ui_.errors.clear();
    // The result is false although the connection works again afterwards: the change was not
    // committed, and the caller must learn that.
    EXPECT_FALSE(db->Commit());
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_NE(ui_.errors[0].details.find("SQL command: COMMIT"), std::string::npos) << ui_.errors[0].details;
    EXPECT_TRUE(db->IsOpen());
    EXPECT_FALSE(db->ConnectionLost());
    EXPECT_EQ(Script().connectionStrings.size(), connections + 1);
    EXPECT_EQ(db->SessionId(), 58);
    // Locks left under 58 by some earlier session are cleared before the own locks move from 57 to
    // 58. In the opposite order the clearing UPDATE would also release the locks just moved.
    const std::vector<Step> expected = {
        {"USE [tqdb]", {}},
        {"SELECT @@spid", {}},
        {"UPDATE tqt_experiments SET process_id = NULL WHERE process_id = ?", {std::int64_t{58}}},
        {"CREATE TABLE ##tq_spid_58(dbid int)", {}},
        {"UPDATE tqt_experiments SET process_id = ? WHERE process_id = ?", {std::int64_t{58}, std::int64_t{57}}},
    };
    EXPECT_EQ(StepsSinceMark(), expected);
}

TEST_F(DatabaseManagerSQLServerTest, AFailedLockTestIsReportedAndAnswersLocked)
{
    auto db = Connected();
    Script().Fail("SELECT process_id", {"08S01", 0, "Communication link failure"});
    // When the holder cannot be read, the answer is locked, so a caller does not go on to change
    // an experiment that may belong to someone else.
    EXPECT_TRUE(db->IsExperimentLocked(3));
    EXPECT_FALSE(db->LockExperiment(3));
    // The connection is lost: told once, not again at the next statement.
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_TRUE(ui_.errors[0].withTerminate);
    // The two statements are the reads of IsExperimentLocked and LockExperiment; an UPDATE would
    // make it three.
    EXPECT_EQ(StatementsSinceMark().size(), 2u) << "nothing is updated after a failed test";
}

TEST_F(DatabaseManagerSQLServerTest, UnlockReleasesOnlyTheOwnLockAndCommitsEvenAfterAFailure)
{
    auto db = Connected();
    int commits = Script().commits;
    db->UnlockExperiment(12);
    // The condition on process_id limits the release to session 57. If another session holds
    // experiment 12, no row matches and its lock stays.
    EXPECT_EQ(StepsSinceMark(), (std::vector<Step>{{"UPDATE tqt_experiments SET process_id = NULL WHERE id = ? AND "
                                                     "process_id = ?",
                                                     {std::int64_t{12}, std::int64_t{57}}}}));
    EXPECT_EQ(Script().commits, commits + 1);
    // The fragment ends in WHERE id, so it fits the unlock statement but not the clearing one of
    // the connect, which goes on with WHERE process_id.
    Script().Fail("SET process_id = NULL WHERE id", {"40001", 1205, "deadlock victim"});
    commits = Script().commits;
    // The UPDATE fails this time, yet one commit must follow, so the transaction does not stay
    // open after the error.
    db->UnlockExperiment(12);
    EXPECT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(Script().commits, commits + 1);
}

TEST_F(DatabaseManagerSQLServerTest, ANewRowReturnsItsIdentityFromTheInsertItself)
{
    auto db = Connected();
    // OUTPUT INSERTED.id makes the INSERT return its own new number. The single expected step
    // shows that no second query for the identity follows.
    Script().Answer("OUTPUT INSERTED.id", {{std::int64_t{812}}});
    EXPECT_EQ(db->BeginOperation("DETECT_SPOTS", 4), 812);
    EXPECT_EQ(StepsSinceMark(),
              (std::vector<Step>{{"INSERT INTO tqt_operations (date_time,user_name,oper_type,exper_id) OUTPUT "
                                  "INSERTED.id VALUES (GETDATE(),SYSTEM_USER,?,4)",
                                  {std::string("DETECT_SPOTS")}}}));
}

TEST_F(DatabaseManagerSQLServerTest, DialectTextsAreExact)
{
    // No connection is needed, because these texts are built without asking the server.
    DatabaseManagerSQLServer db(Services());
    // Looking back at operation 8 means the state just before it, so VersionFilter tests version
    // 7. A row valid from 3 with valid_to 8 passes, as 7 lies between 3 and 7; with valid_to 7 it
    // fails, as the range ends at 6. An open row has a null valid_to, and ISNULL puts 7 in its
    // place.
    db.SetHistoryOperation(8);
    // Some rows expect nothing or less than the input. The index hint has a place only after the
    // table, so the text after SELECT is empty. The id column and its value are cut from the
    // INSERT, since the server assigns the identity, and the sequence name tqs_x leaves no trace.
    // Quoting doubles the apostrophe but keeps the backslash single.
    struct Row {
        const char* name;
        std::string actual;
        std::string expected;
    } rows[] = {
        {"history filter", db.HistoryVersionFilter(7, "s."), " AND 7 BETWEEN s.valid_from AND ISNULL(s.valid_to-1,7)"},
        {"version filter in history", db.VersionFilter(""), " AND 7 BETWEEN valid_from AND ISNULL(valid_to-1,7)"},
        {"now and user", db.NowAndUserValues(), "GETDATE(),SYSTEM_USER"},
        {"date with time", db.FormatDateColumn("o.date_time", true), "CONVERT(VARCHAR,o.date_time,20)"},
        {"date only", db.FormatDateColumn("o.date_time", false), "CONVERT(VARCHAR,o.date_time,102)"},
        {"char code", db.CharCodeExpression(10), "CHAR(10)"},
        {"hint after select", db.IndexHintAfterSelect("tqti_spots2", "tqt_spots"), ""},
        {"hint after table", db.IndexHintAfterTable("tqti_object_info1", "i2"), " WITH (INDEX (tqti_object_info1))"},
        {"loop join", db.QueryOptionSuffix(true), " OPTION (FORCE ORDER, LOOP JOIN)"},
        {"no loop join", db.QueryOptionSuffix(false), " OPTION (FORCE ORDER)"},
        {"matches of experiment", db.MatchesOfExperimentClause(5),
         " WHERE exper0_id IN (SELECT 5 UNION SELECT src_exper_id FROM tqt_groups WHERE exper_id = 5)   AND "
         "exper1_id IN (SELECT 5 UNION SELECT src_exper_id FROM tqt_groups WHERE exper_id = 5)"},
        {"id placeholders", db.ResolveIdPlaceholders("INSERT INTO t ($id,a) VALUES ($seq,1)", "tqs_x"),
         "INSERT INTO t (a) VALUES (1)"},
        {"concatenation", db.ConcatOperator(), "+"},
        {"quoting", db.QuoteString("a'b\\c"), "'a''b\\c'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, row.expected);
    }
}

TEST_F(DatabaseManagerSQLServerTest, TheExistenceTestSeesTablesAndIndexes)
{
    auto db = Connected();
    // The statement adds both counts into one number, so the value 1 means that either a table or
    // an index of that name was found.
    Script().Answer("FROM sysobjects", {{std::int64_t{1}}});
    EXPECT_TRUE(db->TableExists("tqti_spots1"));
    // The name is bound twice, once for each of the two system tables.
    EXPECT_EQ(StepsSinceMark(),
              (std::vector<Step>{{"SELECT (SELECT COUNT(*) FROM sysobjects WHERE name = ?) + (SELECT COUNT(*) FROM "
                                  "sysindexes WHERE name = ?)",
                                  {std::string("tqti_spots1"), std::string("tqti_spots1")}}}));
}

TEST_F(DatabaseManagerSQLServerTest, RegisteringTheDataSourceUsesTheDriverSetting)
{
    DatabaseManagerSQLServer db(Services());
    config_.WriteString("DB Server", "db1\\lab");
    EXPECT_TRUE(db.RegisterDataSource());
    ASSERT_EQ(odbc_.configCalls.size(), 2u);
    EXPECT_EQ(odbc_.configCalls[1].driver, "FreeTDS");
    // The attributes are separated by zero characters, so the length must be given; without it the
    // string would end after the DSN. The three parts take 17, 22 and 15 characters with their
    // terminators, 54 together.
    EXPECT_EQ(odbc_.configCalls[1].attributes,
              std::string("DSN=TessaRune DB\0Trusted_Connection=no\0SERVER=db1\\lab\0", 54));
    EXPECT_TRUE(db.IsDataSourceRegistered());

    // A line feed in the server setting is refused before the installer is called, which is why
    // the number of calls stays at 2.
    config_.WriteString("DB Server", "db1\nDriver=evil");
    EXPECT_FALSE(db.RegisterDataSource());
    EXPECT_EQ(odbc_.configCalls.size(), 2u) << "a line feed never reaches the installer";
}

TEST_F(DatabaseManagerSQLServerTest, TheLogFileLiesBesideTheDataFile)
{
    // Only an extension in the file name itself is replaced. In D:\data.v2\tq the dot belongs to
    // the folder, so .ldf is appended, and tq.old.mdf loses just its last part. Both kinds of path
    // separator are recognised.
    struct Row {
        const char* data;
        const char* log;
    } rows[] = {
        {"D:\\data\\tq.mdf", "D:\\data\\tq.ldf"},
        {"/var/opt/mssql/data/tq.mdf", "/var/opt/mssql/data/tq.ldf"},
        {"D:\\data.v2\\tq", "D:\\data.v2\\tq.ldf"},
        {"E:\\tq.old.mdf", "E:\\tq.old.ldf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.data);
        EXPECT_EQ(DatabaseManagerSQLServer::LogFilePathFor(row.data), row.log);
    }
}

TEST_F(DatabaseManagerSQLServerTest, CreatingADatabaseWithA2005LoginRunsItsGoldenSequence)
{
    DatabaseManagerSQLServer db(Services());
    // The first USE asks whether the database exists already: it does not.
    Script().FailNth("USE [new]]db]", 1, {"42000", 911, "Database 'new]db' does not exist"});
    // The flags true, false, true ask for the database and the login but not for the tables, so no
    // table statement is expected below.
    EXPECT_TRUE(db.CreateNewDatabase(&core_, "new]db", "D:\\data\\tq.mdf", "sa", "admin pw", "o'brien", "pa'ss",
                                     true, false, true, "", DatabaseManagerSQLServer::kSqlServer2005));
    // CREATE LOGIN accepts no parameters, so the name, password and database are bound to a batch
    // that builds the statement on the server with QUOTENAME and REPLACE. The second USE must come
    // before CREATE USER, because a user belongs to the current database. The bracket in new]db is
    // doubled, while the apostrophe in o'brien needs nothing inside brackets.
    const std::vector<Step> expected = {
        {"USE [new]]db]", {}},
        {"CREATE DATABASE [new]]db]\n  ON (\n    NAME = 'tqdb_dat',\n    FILENAME = 'D:\\data\\tq.mdf')\n  LOG ON "
         "(\n    NAME = 'tqdb_log',\n    FILENAME = 'D:\\data\\tq.ldf')",
         {}},
        {"DECLARE @s NVARCHAR(MAX); SET @s = N'CREATE LOGIN ' + QUOTENAME(?) + N' WITH PASSWORD = N''' + "
         "REPLACE(?, N'''', N'''''') + N''', CHECK_POLICY = OFF, DEFAULT_DATABASE = ' + QUOTENAME(?); EXEC (@s)",
         {std::string("o'brien"), std::string("pa'ss"), std::string("new]db")}},
        {"USE [new]]db]", {}},
        {"CREATE USER [o'brien] FOR LOGIN [o'brien]", {}},
        {"EXEC sp_addrolemember 'db_owner', ?", {std::string("o'brien")}},
    };
    EXPECT_EQ(servertest::Steps(Script()), expected);
    // All steps share the one connection opened as sa; the new login is not used to connect.
    EXPECT_EQ(Script().connectionStrings.size(), 1u);
    EXPECT_NE(Script().connectionStrings[0].find("UID=sa;PWD=admin pw"), std::string::npos);
    EXPECT_FALSE(db.IsOpen()) << "the administrator's connection is dropped at the end";
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_F(DatabaseManagerSQLServerTest, CreatingA2000LoginUsesTheSystemProceduresWithBoundValues)
{
    DatabaseManagerSQLServer db(Services());
    // With only the login flag set, the database is taken to exist, so neither the existence test
    // nor CREATE DATABASE is sent.
    EXPECT_TRUE(db.CreateNewDatabase(&core_, "tqdb", "", "sa", "admin", "lab", "pw", false, false, true, "",
                                     DatabaseManagerSQLServer::kSqlServer2000));
    // The system procedures accept parameters, so the password can be bound directly. Note the
    // order in sp_password: the old password (NULL), the new one, then the login. USE stands
    // between the server-wide login steps and those for the user in tqdb.
    const std::vector<Step> expected = {
        {"EXEC sp_addlogin ?", {std::string("lab")}},
        {"EXEC sp_password NULL, ?, ?", {std::string("pw"), std::string("lab")}},
        {"EXEC sp_defaultdb ?, ?", {std::string("lab"), std::string("tqdb")}},
        {"USE [tqdb]", {}},
        {"EXEC sp_adduser ?", {std::string("lab")}},
        {"EXEC sp_change_users_login 'Update_One', ?, ?", {std::string("lab"), std::string("lab")}},
        {"EXEC sp_addrolemember 'db_owner', ?", {std::string("lab")}},
    };
    EXPECT_EQ(servertest::Steps(Script()), expected);
}

TEST_F(DatabaseManagerSQLServerTest, AnExistingLoginAndUserAreAcceptedAndTheRoleIsStillGranted)
{
    struct Row {
        const char* name;
        int version;
        const char* login;
        const char* user;
    } rows[] = {
        {"2000", DatabaseManagerSQLServer::kSqlServer2000, "sp_addlogin", "sp_adduser"},
        {"2005", DatabaseManagerSQLServer::kSqlServer2005, "CREATE LOGIN", "CREATE USER"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Script().rules.clear();
        // The check below looks at the last execution, so those of the previous row are removed.
        Script().executions.clear();
        DatabaseManagerSQLServer db(Services());
        // The native numbers 15025 and 15023 report an existing login and an existing user. Both
        // are treated as success and the sequence goes on to the role.
        Script().Fail(row.login, {"42000", 15025, "The server principal 'lab' already exists."});
        Script().Fail(row.user, {"42000", 15023, "User, group, or role 'lab' already exists"});
        EXPECT_TRUE(db.CreateNewDatabase(&core_, "tqdb", "", "sa", "admin", "lab", "pw", false, false, true, "",
                                         row.version));
        EXPECT_EQ(Script().executions.back().sql, "EXEC sp_addrolemember 'db_owner', ?");
        EXPECT_TRUE(ui_.errors.empty());
    }
}

TEST_F(DatabaseManagerSQLServerTest, CreationFailuresShowTheirMessages)
{
    // A failure is told in one of two ways: viaDialog selects the error dialog in ui_.errors,
    // otherwise a warning through core_.askCalls is expected. withTerminate is compared only for
    // the dialog.
    struct Row {
        const char* name;
        std::function<void(fakeodbc::Script&)> setUp;
        std::string databaseName;
        std::string message;
        bool viaDialog;
        bool withTerminate;
    } rows[] = {
        {"database exists", [](fakeodbc::Script&) {}, "tqdb",
         "The database already exists. Please choose another database name", false, false},
        {"invalid path",
         [](fakeodbc::Script& s) {
             // The failed first USE says that the name is still free, which lets the sequence
             // reach the step that fails next. In the row before, no failure is scripted, so USE
             // succeeds and the name counts as taken.
             s.FailNth("USE [tqdb]", 1, {"42000", 911, "no database"});
             // The native number picks the message: 1802 is answered with the hint about the path,
             // whereas 262 in the next row gets the general text.
             s.Fail("CREATE DATABASE", {"42000", 1802, "CREATE DATABASE failed"});
         },
         "tqdb", "Database error!\n\nYou specified an invalid database path!\n", true, false},
        {"other creation failure",
         [](fakeodbc::Script& s) {
             s.FailNth("USE [tqdb]", 1, {"42000", 911, "no database"});
             s.Fail("CREATE DATABASE", {"42000", 262, "permission denied"});
         },
         "tqdb", "Database Error!\n\nTerminate application?", true, false},
        {"login refused",
         [](fakeodbc::Script& s) {
             s.FailNth("USE [tqdb]", 1, {"42000", 911, "no database"});
             // A refused login is the one case here whose dialog offers to terminate the
             // application.
             s.Fail("CREATE LOGIN", {"42000", 15118, "Password validation failed"});
         },
         "tqdb", "Database Error!\n\nTerminate application?", true, true},
        {"control character in the name", [](fakeodbc::Script&) {}, "tq\tdb",
         "The database name and the login must be 1 to 128 characters long\nand must not hold control characters.",
         true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rules, faults and recorded messages are all cleared, since the size checks below expect
        // exactly one message from this row.
        Script().rules.clear();
        Script().faults.clear();
        ui_.errors.clear();
        core_.askCalls.clear();
        row.setUp(Script());
        DatabaseManagerSQLServer db(Services());
        EXPECT_FALSE(db.CreateNewDatabase(&core_, row.databaseName, "D:\\data\\tq.mdf", "sa", "admin", "lab", "pw",
                                          true, true, true, "", DatabaseManagerSQLServer::kSqlServer2005));
        if (row.viaDialog) {
            ASSERT_EQ(ui_.errors.size(), 1u);
            EXPECT_EQ(ui_.errors[0].message, row.message);
            EXPECT_EQ(ui_.errors[0].withTerminate, row.withTerminate);
        } else {
            ASSERT_EQ(core_.askCalls.size(), 1u);
            EXPECT_EQ(core_.askCalls[0].text, row.message);
            EXPECT_TRUE(core_.askCalls[0].warning);
        }
    }
}

TEST_F(DatabaseManagerSQLServerTest, APasswordNeverShowsInTheLogTheDialogOrAStatementText)
{
    config_.WriteString("DB LOGFILE", (dir_ / "sql.log").string());
    DatabaseManagerSQLServer db(Services());
    // Failing the last step leaves the login statement already executed and logged, and also fills
    // the error dialog, so the password has had every chance to appear.
    Script().Fail("sp_addrolemember", {"42000", 15151, "Cannot alter the role"});
    EXPECT_FALSE(db.CreateNewDatabase(&core_, "tqdb", "", "sa", "admin", "lab", "Top$ecret", false, false, true, "",
                                      DatabaseManagerSQLServer::kSqlServer2005));
    ASSERT_EQ(ui_.errors.size(), 1u);
    const std::string shown = EverythingShown();
    // Without this check the next one would prove little: the login statement must be among the
    // collected texts before the absence of its password means anything.
    EXPECT_NE(shown.find("CREATE LOGIN"), std::string::npos);
    EXPECT_EQ(shown.find("Top$ecret"), std::string::npos) << shown;
}

TEST_F(DatabaseManagerSQLServerTest, ScriptModeWritesDatabaseLoginAndTablesWithoutConnecting)
{
    DatabaseManagerSQLServer db(Services());
    const auto file = dir_ / "create.sql";
    // A file name that is not empty selects script mode: the same sequence is written to the file,
    // and the administrator's name and password are not used to connect.
    EXPECT_TRUE(db.CreateNewDatabase(&core_, "tqdb", "D:\\data\\tq.mdf", "sa", "admin", "lab", "o'pw", true, true,
                                     true, file.string(), DatabaseManagerSQLServer::kSqlServer2005));
    const std::string script = servertest::ReadFile(file);
    servertest::ExpectGolden(script, "schema_sqlserver.sql");
    EXPECT_TRUE(Script().connectionStrings.empty());
    EXPECT_TRUE(Script().executions.empty());
    // Every statement is followed by an empty line.
    EXPECT_EQ(script.substr(script.size() - 2), "\n\n");
    // The script holds a sqlcmd variable in place of the password, to be supplied by whoever runs
    // it.
    EXPECT_NE(script.find("CREATE LOGIN [lab] WITH PASSWORD = N'$(TESSARUNE_LOGIN_PASSWORD)'"), std::string::npos);
    // The search uses the doubled apostrophe, the form o'pw would take inside a T-SQL literal.
    EXPECT_EQ(script.find("o''pw"), std::string::npos) << "the login's password stands in the script";
    // Only the owner may read or write the script.
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(DatabaseManagerSQLServerTest, ScriptOfA2000LoginHoldsThePasswordVariableOnly)
{
    DatabaseManagerSQLServer db(Services());
    const auto file = dir_ / "create2000.sql";
    EXPECT_TRUE(db.CreateNewDatabase(&core_, "tqdb", "", "sa", "admin", "lab", "Top$ecret", false, false, true,
                                     file.string(), DatabaseManagerSQLServer::kSqlServer2000));
    const std::string script = servertest::ReadFile(file);
    // What is bound when executing stands here as literals, so the login becomes N'lab' and the
    // password is again the variable.
    EXPECT_NE(script.find("EXEC sp_password NULL, N'$(TESSARUNE_LOGIN_PASSWORD)', N'lab'"), std::string::npos)
        << script;
    EXPECT_EQ(script.find("Top$ecret"), std::string::npos) << script;
}

TEST_F(DatabaseManagerSQLServerTest, AnExistingScriptFileIsMadePrivateAndReplaced)
{
    DatabaseManagerSQLServer db(Services());
    const auto file = dir_ / "old.sql";
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before the permissions change and the new script is written.
    std::ofstream(file) << "an older, longer script that must not survive the new one\n";
    // The wide permissions are the point of the setup: a file that is merely overwritten would
    // keep them.
    std::filesystem::permissions(file, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    // With all three flags false and no login the call still has to create the file, which is
    // enough to check its permissions and that the old text is gone.
    EXPECT_TRUE(db.CreateNewDatabase(&core_, "tqdb", "", "sa", "admin", "", "", false, false, false,
                                     file.string(), DatabaseManagerSQLServer::kSqlServer2005));
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(servertest::ReadFile(file).find("older"), std::string::npos);
}

TEST_F(DatabaseManagerSQLServerTest, AScriptFileThatCannotBeMadeIsAnErrorAndNothingRunsOnTheServer)
{
    struct Row {
        const char* name;
        // The path comes from a function so that the link is created only when its own row runs.
        std::function<std::filesystem::path()> prepare;
    } rows[] = {
        {"missing folder", [&] { return dir_ / "no such folder" / "create.sql"; }},
        {"symbolic link",
         [&] {
             // The target does not exist. Opening the link for writing would create target.sql,
             // which the last check of the loop rules out.
             const auto link = dir_ / "link.sql";
             std::filesystem::create_symlink(dir_ / "target.sql", link);
             return link;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        core_.askCalls.clear();
        DatabaseManagerSQLServer db(Services());
        const auto file = row.prepare();
        EXPECT_FALSE(db.CreateNewDatabase(&core_, "tqdb", "", "sa", "admin", "lab", "pw", true, true, true,
                                          file.string(), DatabaseManagerSQLServer::kSqlServer2005));
        EXPECT_TRUE(Script().connectionStrings.empty());
        EXPECT_TRUE(Script().executions.empty());
        ASSERT_EQ(core_.askCalls.size(), 1u);
        // Searching from position 0 tests the start of the message only, leaving the rest after
        // the file name open.
        EXPECT_EQ(core_.askCalls[0].text.rfind("Cannot create file '" + file.string() + "'", 0), 0u)
            << core_.askCalls[0].text;
        EXPECT_FALSE(std::filesystem::exists(dir_ / "target.sql"));
    }
}

// The import tests read a second database on the same server, always named "old 2.1", from a
// manager already connected to the target tqdb.
class SqlServerImportTest : public DatabaseManagerSQLServerTest {
protected:
    void SourceVersionIs(std::int64_t version)
    {
        // The space and the dot make brackets necessary around the name; the two dots after it
        // leave out the schema, so the default one applies.
        Script().Answer("SELECT version FROM [old 2.1]..tqt_versions", {{version}});
    }
};

TEST_F(SqlServerImportTest, ImportIntoANonEmptyDatabaseIsRefusedBeforeAnOperationBegins)
{
    auto db = Connected();
    // The other import tests script no count and pass this check, so an unanswered count is taken
    // as an empty database.
    Script().Answer("SELECT COUNT(*) FROM tqt_experiments", {{std::int64_t{3}}});
    EXPECT_FALSE(db->ImportDatabase("old 2.1"));
    // The refusal comes after a single read, so no operation row is left behind in the target.
    EXPECT_EQ(StatementsSinceMark(), (std::vector<std::string>{"SELECT COUNT(*) FROM tqt_experiments"}));
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Sorry, the import is possible only to an empty database.");
}

TEST_F(SqlServerImportTest, ASourceOfAnotherVersionIsRefusedWithTheVersionRead)
{
    // A source that cannot be read is treated like one of a wrong version: the failed query is
    // shown as detected version 0.
    struct Row {
        const char* name;
        bool queryFails;
        std::int64_t version;
        const char* detected;
    } rows[] = {
        {"newer", false, 42, "42"},
        {"no such database", true, 0, "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Script().rules.clear();
        core_.askCalls.clear();
        auto db = Connected();
        if (row.queryFails)
            Script().Fail("[old 2.1]..tqt_versions", {"42S02", 208, "Invalid object name"});
        else
            SourceVersionIs(row.version);
        EXPECT_FALSE(db->ImportDatabase("old 2.1"));
        ASSERT_EQ(core_.askCalls.size(), 1u);
        EXPECT_EQ(core_.askCalls[0].text, std::string("Only the database from Tessarune 2.1 can be imported.\nPlease "
                                                      "try different database name.\n(detected version ") +
                                              row.detected + ")");
        // The two steps are the count of experiments and the read of the source version.
        EXPECT_EQ(StepsSinceMark().size(), 2u) << "no operation begins";
    }
}

TEST_F(SqlServerImportTest, AnImportBeginsItsOperationAndWritesTheScriptForTheTarget)
{
    auto db = Connected();
    // Version 36 is the source version that the import accepts, unlike the 42 of the target
    // itself.
    SourceVersionIs(36);
    Script().Answer("SELECT DB_NAME()", {{std::string("tqdb")}});
    // The new operation gets number 90, which reappears below in the script's SELECT 90.
    Script().Answer("OUTPUT INSERTED.id", {{std::int64_t{90}}});
    // The folder question takes its answer from this list, so it must be filled before the import
    // starts.
    ui_.folders.push_back(dir_.Path().string());
    EXPECT_TRUE(db->ImportDatabase("old 2.1"));
    // Both checks come before the INSERT, so an operation begins only for an empty target and a
    // source of the right version. The name from DB_NAME() ends up in the script's USE [tqdb].
    const std::vector<Step> expected = {
        {"SELECT COUNT(*) FROM tqt_experiments", {}},
        {"SELECT version FROM [old 2.1]..tqt_versions WHERE object = 'TQ_SCHEMA'", {}},
        {"SELECT DB_NAME()", {}},
        {"INSERT INTO tqt_operations (date_time,user_name,oper_type,exper_id) OUTPUT INSERTED.id VALUES "
         "(GETDATE(),SYSTEM_USER,?,NULL)",
         {std::string("IMPORT_DATABASE")}},
    };
    const std::vector<Step> steps = StepsSinceMark();
    // A fifth step follows the four listed ones and is compared only in parts; asserting the size
    // first keeps steps[4] within range.
    ASSERT_EQ(steps.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<Step>(steps.begin(), steps.begin() + 4), expected);
    // The target's own default images folder ends under the import.
    EXPECT_EQ(steps[4].sql.rfind("UPDATE tqt_object_info SET valid_to = ?", 0), 0u) << steps[4].sql;
    EXPECT_NE(steps[4].sql.find("info_type"), std::string::npos);
    ASSERT_EQ(ui_.folderQuestions.size(), 1u);
    EXPECT_EQ(ui_.folderQuestions[0].rfind("Save the script in...|", 0), 0u);
    const std::string script = servertest::ReadFile(dir_ / "import_db_21.sql");
    EXPECT_NE(script.find("USE [tqdb]\nGO\n"), std::string::npos);
    EXPECT_NE(script.find("SELECT 90, exper_id, gel_id, id, actv"), std::string::npos);
    EXPECT_NE(script.find("FROM [old 2.1]..tqt_spots"), std::string::npos);
    // The script template marks its values with a dollar sign, so one left over would mean a value
    // was not filled in.
    EXPECT_EQ(script.find('$'), std::string::npos) << "every placeholder is replaced";
}

TEST_F(SqlServerImportTest, ACancelledFolderChoiceWritesNoScript)
{
    auto db = Connected();
    SourceVersionIs(36);
    Script().Answer("SELECT DB_NAME()", {{std::string("tqdb")}});
    Script().Answer("OUTPUT INSERTED.id", {{std::int64_t{90}}});
    // No folder is queued, which stands for a cancelled choice. The import still returns true;
    // only the script file is missing.
    EXPECT_TRUE(db->ImportDatabase("old 2.1"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "import_db_21.sql"));
}

}  // namespace
