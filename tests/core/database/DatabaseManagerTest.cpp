// The database manager without an engine: SQL text helpers, dialect texts of
// both engines, statements, scripts, the error dialog and the SQL log, run
// against the scripted fake connection.
#include "core/database/DatabaseManager.h"
#include "core/database/DatabaseManagerMySQL.h"
#include "core/database/DatabaseManagerOracle.h"
#include "core/database/DatabaseManagerSQLServer.h"
#include "core/database/DatabaseManagerSQLite.h"
#include "core/base/MapConfigStore.h"
#include "tests/core/database/FakeOdbc.h"
#include "tests/core/database/RecordingDatabaseUi.h"
#include "tests/support/RecordingCore.h"
#include "tests/support/TestEnv.h"

#include "core/base/ProgressScope.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace {

// Fixture that every TEST_F here runs on. googletest builds a new object for each test, so
// settings, recorded dialogs and scripted answers do not carry over. Within one test the script is
// shared by all managers, and its rules and recorded executions stay until the test clears them.
class DatabaseManagerTest : public ::testing::Test {
protected:
    // Hands out the addresses of the fixture's own members. A manager therefore must not outlive
    // the test object; all managers here are locals of a test body, which ends first.
    DatabaseServices Services() { return {&config_, &ui_, &odbc_}; }

    // A MySQL manager on the fake, connected.
    std::unique_ptr<DatabaseManagerMySQL> ConnectedMySql()
    {
        // The settings are read through config_, so a test that needs a server name or a log file
        // writes it before calling this helper.
        auto db = std::make_unique<DatabaseManagerMySQL>(Services());
        // The answers must be scripted before Connect, which reads the schema version and goes on
        // only with 42. Both rules remain in the script after the return, and the statements of
        // the connect remain in its executions. Tests that compare the full statement list clear
        // them first.
        odbc_.GetScript().Answer("SELECT version FROM tqt_versions", {{std::int64_t{42}}});
        odbc_.GetScript().Answer("CONNECTION_ID", {{std::int64_t{77}}});
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns something.
        EXPECT_TRUE(db->Connect(core_, "", "u", "p"));
        return db;
    }

    fakeodbc::Script& Script() { return odbc_.GetScript(); }

    MapConfigStore config_;
    RecordingDatabaseUi ui_;
    fakeodbc::DriverManager odbc_;
    // Records the status texts and the questions or notices sent to the core. Error dialogs of the
    // manager go to ui_ instead, so a test has to look in the right one of the two.
    RecordingCore core_;
};

TEST_F(DatabaseManagerTest, QuoteStringDoublesApostrophesAndOnMySqlBackslashes)
{
    DatabaseManagerSQLite sqlite(Services());
    DatabaseManagerMySQL mysql(Services());
    // The literals are C++ escaped. In the fourth row the input is two characters, an apostrophe
    // and a backslash: SQLite doubles only the apostrophe, MySQL doubles both, each inside its
    // outer pair of quotes.
    struct Row {
        const char* name;
        std::string text;
        std::string sqlite;
        std::string mysql;
    } rows[] = {
        {"empty gives NULL", "", "NULL", "NULL"},
        {"apostrophe", "it's", "'it''s'", "'it''s'"},
        {"backslash", "a\\b", "'a\\b'", "'a\\\\b'"},
        {"apostrophe then backslash", "'\\", "'''\\'", "'''\\\\'"},
        {"percent and underscore stay", "%_", "'%_'", "'%_'"},
    };
    // No connection is made here: quoting depends on the text and the engine alone.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sqlite.QuoteString(row.text), row.sqlite);
        EXPECT_EQ(mysql.QuoteString(row.text), row.mysql);
    }
}

TEST_F(DatabaseManagerTest, ConditionHelpersFollowTheIntegerAndTextFilterRules)
{
    DatabaseManagerSQLite db(Services());
    // The integer filter has three cases: -1 adds no condition, 0 looks for rows where the column
    // is NULL, and a positive id is compared directly. Mixing up -1 and 0 would turn "all rows"
    // into "rows without an experiment".
    EXPECT_EQ(DatabaseManager::AndIntClause("exper_id", -1), "");
    EXPECT_EQ(DatabaseManager::AndIntClause("exper_id", 0), " AND exper_id IS NULL");
    EXPECT_EQ(DatabaseManager::AndIntClause("exper_id", 7), " AND exper_id = 7");
    // The second argument is the value that stands for NULL. With 0 as that value, 0 is written as
    // NULL and -3 passes through as a number.
    EXPECT_EQ(DatabaseManager::IntOrNull(0, 0), "NULL");
    EXPECT_EQ(DatabaseManager::IntOrNull(-3, 0), "-3");
    const std::string empty;
    const std::string folder = "a'b";
    // A pointer is passed so that "no filter" and "filter for empty" stay apart: null adds
    // nothing, while the address of an empty string adds a condition.
    EXPECT_EQ(db.AndEqualsClause("object_type", nullptr), "");
    // The empty text is written as '' here, although QuoteString alone turns an empty text into
    // NULL. A comparison with = NULL would match no row.
    EXPECT_EQ(db.AndEqualsClause("object_type", &empty), " AND object_type = ''");
    EXPECT_EQ(db.AndEqualsClause("object_type", &folder), " AND object_type = 'a''b'");
}

TEST_F(DatabaseManagerTest, VersionFilterShowsTheStateBeforeTheViewedOperation)
{
    DatabaseManagerSQLite sqlite(Services());
    DatabaseManagerMySQL mysql(Services());
    // Without a history operation only current rows are wanted, that is, those whose valid_to has
    // not been set.
    EXPECT_EQ(sqlite.VersionFilter("s."), " AND s.valid_to IS NULL");
    sqlite.SetHistoryOperation(100);
    mysql.SetHistoryOperation(100);
    // Viewing operation 100 shows the state at 99. Validity is half open: a row from 99 to 100 is
    // shown (99 <= 99 and 99 < 100), a row from 40 to 99 is not, and a row that starts at 100 is
    // not there yet.
    const std::string expected = " AND s.valid_from <= 99 AND (99 < s.valid_to OR s.valid_to IS NULL)";
    EXPECT_EQ(sqlite.VersionFilter("s."), expected);
    EXPECT_EQ(mysql.VersionFilter("s."), expected);
    // The prefix is put before each column as given, including its dot, so an empty prefix gives
    // plain column names for queries on a single table.
    EXPECT_EQ(mysql.VersionFilter(""), " AND valid_from <= 99 AND (99 < valid_to OR valid_to IS NULL)");
}

TEST_F(DatabaseManagerTest, DialectTextsOfBothEnginesAreExact)
{
    DatabaseManagerSQLite sqlite(Services());
    DatabaseManagerMySQL mysql(Services());
    // An experiment's matches include those of its source experiments listed in tqt_groups, and
    // both sides of the match must lie in that set. The comparison is character by character, so
    // the run of spaces before AND belongs to the expected text.
    const std::string baseMatches =
        " WHERE exper0_id IN (SELECT 5 UNION SELECT src_exper_id FROM tqt_groups WHERE exper_id = 5)   AND exper1_id "
        "IN (SELECT 5 UNION SELECT src_exper_id FROM tqt_groups WHERE exper_id = 5)";
    // UNION rather than UNION ALL drops duplicates: a match whose two sides are both gel 3 of
    // experiment 5 is found by both halves but listed once.
    const std::string baseMatchIds = "SELECT id FROM tqt_matches WHERE exper0_id = 5 AND gel0_id = 3 UNION SELECT id "
                                     "FROM tqt_matches WHERE exper1_id = 5 AND gel1_id = 3";
    // Each row holds the texts that both managers returned and the texts expected.
    // HistoryVersionFilter(7) uses 7 itself, unlike VersionFilter, which goes one operation back.
    // The doubled percent signs of the date formats are really in the returned text, as C++
    // literals do not fold them.
    struct Row {
        const char* name;
        std::string sqlite;
        std::string mysql;
        std::string expectedSqlite;
        std::string expectedMysql;
    } rows[] = {
        {"history filter", sqlite.HistoryVersionFilter(7, "i1."), mysql.HistoryVersionFilter(7, "i1."),
         " AND i1.valid_from <= 7 AND (7 < i1.valid_to OR i1.valid_to IS NULL)",
         " AND i1.valid_from <= 7 AND (7 < i1.valid_to OR i1.valid_to IS NULL)"},
        {"now and user", sqlite.NowAndUserValues(), mysql.NowAndUserValues(),
         "datetime('now','localtime')," + sqlite.QuoteString(DatabaseManagerSQLite::LoginName()), "NOW(),USER()"},
        {"date with time", sqlite.FormatDateColumn("date_time", true), mysql.FormatDateColumn("date_time", true),
         "strftime('%%Y.%%m.%%d %%H:%%M:%%S', date_time)", " DATE_FORMAT( date_time,'%%Y.%%m.%%d %%T')"},
        {"date only", sqlite.FormatDateColumn("date_time", false), mysql.FormatDateColumn("date_time", false),
         "strftime('%%Y.%%m.%%d', date_time)", " DATE_FORMAT( date_time,'%%Y.%%m.%%d') "},
        {"matches of experiment", sqlite.MatchesOfExperimentClause(5), mysql.MatchesOfExperimentClause(5),
         baseMatches, baseMatches},
        {"match ids of gel", sqlite.MatchIdsOfGelQuery(5, 3), mysql.MatchIdsOfGelQuery(5, 3), baseMatchIds,
         baseMatchIds},
        {"char code", sqlite.CharCodeExpression(10), mysql.CharCodeExpression(10), "char(10)", "CHAR(10)"},
        {"hint after select", sqlite.IndexHintAfterSelect("tqti_spots2", "tqt_spots"),
         mysql.IndexHintAfterSelect("tqti_spots2", "tqt_spots"), "", ""},
        {"hint after table", sqlite.IndexHintAfterTable("tqti_spots2", "s"),
         mysql.IndexHintAfterTable("tqti_spots2", "s"), "", " USE INDEX  (tqti_spots2)  "},
        {"query option", sqlite.QueryOptionSuffix(true), mysql.QueryOptionSuffix(true), "", ""},
        {"id placeholders", sqlite.ResolveIdPlaceholders("INSERT INTO t ($id,a) VALUES ($seq,1)", "tqs_x"),
         mysql.ResolveIdPlaceholders("INSERT INTO t ($id,a,$id,b) VALUES ($seq,1,$seq,2)", "tqs_x"),
         "INSERT INTO t (a) VALUES (1)", "INSERT INTO t (a,b) VALUES (1,2)"},
        {"concatenation", sqlite.ConcatOperator(), mysql.ConcatOperator(), "||", "+"},
        {"row id", sqlite.RowIdColumn(), mysql.RowIdColumn(), "rowid", ""},
        {"bulk prefix for numbers", sqlite.NumericBulkShape().statementPrefix, mysql.NumericBulkShape().statementPrefix,
         "WITH tq_bulk AS (SELECT 1) ", ""},
        {"exact real", sqlite.ExactRealColumn("v"), mysql.ExactRealColumn("v"),
         "CASE WHEN v IS NULL THEN NULL ELSE printf('%!.17g', v) END", "v"},
        {"data source", sqlite.GetDataSourceName().substr(0, 23), mysql.GetDataSourceName(),
         "DRIVER=SQLite3;Database", ""},
    };
    // Of the SQLite data source only the first 23 characters are compared, "DRIVER=SQLite3;" with
    // 15 and "Database" with 8.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.sqlite, row.expectedSqlite);
        EXPECT_EQ(row.mysql, row.expectedMysql);
    }
    // SQLite takes general rows in statements of 50 rows each, but numeric rows in batches of 1000
    // with a single-row statement. MySQL uses batches of 1000 with single-row statements for both.
    EXPECT_EQ(sqlite.BulkShape().rowsPerExecute, 50u);
    EXPECT_TRUE(sqlite.BulkShape().multiRowStatement);
    EXPECT_EQ(mysql.BulkShape().rowsPerExecute, 1000u);
    EXPECT_FALSE(mysql.BulkShape().multiRowStatement);
    EXPECT_EQ(sqlite.NumericBulkShape().rowsPerExecute, 1000u);
    EXPECT_FALSE(sqlite.NumericBulkShape().multiRowStatement);
    EXPECT_EQ(mysql.NumericBulkShape().rowsPerExecute, 1000u);
    EXPECT_FALSE(mysql.NumericBulkShape().multiRowStatement);
    // BackslashEscapes has to agree with QuoteString: MySQL, where it is true, is also the engine
    // whose backslashes are doubled.
    EXPECT_TRUE(mysql.BackslashEscapes());
    EXPECT_TRUE(mysql.RegexSearch());
    EXPECT_FALSE(mysql.SubqueryUpdateAllowed());
    EXPECT_FALSE(sqlite.BackslashEscapes());
    EXPECT_FALSE(sqlite.RegexSearch());
    EXPECT_TRUE(sqlite.SubqueryUpdateAllowed());
}

TEST_F(DatabaseManagerTest, CreatePicksTheEngineByTheDbTypeSetting)
{
    struct Row {
        const char* name;
        // The setting is stored as text. 2, an unlisted number such as 7 and a missing setting all
        // lead to SQLite, so Create does not give up on an odd value.
        const char* value;  // null: setting missing
        const char* engine;
    } rows[] = {
        {"missing", nullptr, "SQLite"}, {"2", "2", "SQLite"}, {"7", "7", "SQLite"},
        {"3", "3", "MySQL"},          {"0", "0", "SQLServer"}, {"1", "1", "Oracle"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh store for each row; with a shared one a value written for one row would still be
        // there for the next, and "missing" would depend on the row order.
        MapConfigStore config;
        if (row.value)
            config.WriteString("DB type", row.value);
        auto db = DatabaseManager::Create({&config, &ui_, &odbc_});
        // Turns the dynamic type into a name, so that a failing row prints which engine came out.
        // "none" stands for a null result and "?" for a manager that none of the casts recognise.
        const std::string engine = !db                                                    ? "none"
                                   : dynamic_cast<DatabaseManagerMySQL*>(db.get()) != nullptr ? "MySQL"
                                   : dynamic_cast<DatabaseManagerSQLite*>(db.get()) != nullptr ? "SQLite"
                                   : dynamic_cast<DatabaseManagerSQLServer*>(db.get()) != nullptr ? "SQLServer"
                                   : dynamic_cast<DatabaseManagerOracle*>(db.get()) != nullptr ? "Oracle"
                                                                                                : "?";
        EXPECT_EQ(engine, row.engine);
    }
}

TEST_F(DatabaseManagerTest, ExecuteScriptRunsEachStatementWithItsNumbers)
{
    auto db = ConnectedMySql();
    // Drops the statements sent while connecting, since the whole list is compared below.
    Script().executions.clear();
    // "$/" ends a statement, and $1 and $2 are replaced by the numbers after the script. The
    // numbering covers the whole script: $1 is 5 in both statements, while $2 is 6 and appears in
    // the second only.
    ASSERT_TRUE(db->ExecuteScript(false, "DELETE FROM a WHERE x = $1$/UPDATE b SET y = $2 WHERE z = $1$/", 5, 6));
    EXPECT_EQ(Script().Statements(),
              (std::vector<std::string>{"DELETE FROM a WHERE x = 5", "UPDATE b SET y = 6 WHERE z = 5"}));
}

TEST_F(DatabaseManagerTest, TwoSeparatorsInARowMakeAnEmptyStatementThatStopsTheScript)
{
    auto db = ConnectedMySql();
    Script().executions.clear();
    // Between the two separators lies an empty statement, and the script ends there with false.
    // What ran before it stays done: a has been deleted from, and b is never reached.
    EXPECT_FALSE(db->ExecuteScript(false, "DELETE FROM a$/$/DELETE FROM b$/", 1));
    EXPECT_EQ(Script().Statements(), (std::vector<std::string>{"DELETE FROM a"}));
}

TEST_F(DatabaseManagerTest, AFailedScriptStatementCancelsTheRunningOperation)
{
    auto db = ConnectedMySql();
    // The rule is matched against the statement text, so only the second of the three statements
    // fails.
    Script().Fail("DELETE FROM b", {"42S02", 1146, "no table b"});
    // The scope must exist before the script runs, because it is the running operation that the
    // failure cancels.
    ProgressScope scope;
    EXPECT_FALSE(db->ExecuteScript(true, "DELETE FROM a$/DELETE FROM b$/DELETE FROM c$/"));
    EXPECT_FALSE(scope.ShouldContinue());
    // Only the last statement is compared, so the executions of the connect need no clearing. That
    // it is b shows that c was not sent.
    EXPECT_EQ(Script().Statements().back(), "DELETE FROM b");
}

TEST_F(DatabaseManagerTest, ACancelledOperationStopsTheScriptAfterTheCurrentStatement)
{
    auto db = ConnectedMySql();
    Script().executions.clear();
    ProgressScope scope;
    // Cancelled before the script starts, and still the first statement goes out: the cancel takes
    // effect after a statement, not before it. A caller cannot count on a cancelled script having
    // done nothing.
    scope.Cancel();
    EXPECT_FALSE(db->ExecuteScript(true, "DELETE FROM a$/DELETE FROM b$/"));
    EXPECT_EQ(Script().Statements(), (std::vector<std::string>{"DELETE FROM a"}));
}

TEST_F(DatabaseManagerTest, TheErrorDialogShowsTheDriverErrorsAndTheLastStatement)
{
    auto db = ConnectedMySql();
    Script().Fail("tqt_nothing", {"42S02", 1146, "Table 'tqt_nothing' doesn't exist"});
    // A failed ExecuteSql opens no dialog by itself; the count below finds just the one from
    // ReportError. It does keep the driver's errors and the statement for that later call.
    ASSERT_FALSE(db->ExecuteSql("SELECT * FROM tqt_nothing"));
    // With an empty message the dialog gets the general text, and asking for the terminate choice
    // adds the question to it. The details are built from the stored driver errors followed by the
    // last statement.
    EXPECT_FALSE(db->ReportError("", true));
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(ui_.errors[0].message, "Database Error!\n\nTerminate application?");
    EXPECT_EQ(ui_.errors[0].details,
              " [42S02] (1146) Table 'tqt_nothing' doesn't exist\n\nSQL command: SELECT * FROM tqt_nothing");
    EXPECT_TRUE(ui_.errors[0].withTerminate);
    // A message given by the caller is shown as it is, and without the terminate choice no
    // question is added.
    EXPECT_TRUE(db->ReportError("Something else.", false));
    EXPECT_EQ(ui_.errors[1].message, "Something else.");
    EXPECT_FALSE(ui_.errors[1].withTerminate);
}

// A settings store whose flush the dying process reports on stderr.
class FlushTellingStore : public MapConfigStore {
public:
    // The child process of the death test takes its memory with it when it ends, so a counter in
    // the store could not be read afterwards. Text on stderr reaches the parent, which compares
    // it.
    bool Flush() override
    {
        std::fputs("settings flushed\n", stderr);
        return true;
    }
};

TEST_F(DatabaseManagerTest, TerminateFlushesTheSettingsAndEndsWithAFailureCode)
{
    // In the threadsafe style googletest starts the test program anew for the child and runs this
    // test again up to EXPECT_EXIT, instead of only forking a process that may already have
    // threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child. The check passes only if the child ends with this exit code and
    // its stderr contains the text, so leaving without the flush fails it as well.
    EXPECT_EXIT(
        {
            FlushTellingStore config;
            RecordingDatabaseUi ui;
            ui.errorAnswer = DatabaseUi::ErrorAnswer::Terminate;
            DatabaseManagerSQLite db({&config, &ui, &odbc_});
            db.ReportError("", true);
        },
        ::testing::ExitedWithCode(DatabaseManager::kTerminateExitCode), "settings flushed");
}

TEST_F(DatabaseManagerTest, ATextLongerThanItsColumnIsRefusedBeforeAnythingIsSent)
{
    auto db = ConnectedMySql();
    Script().executions.clear();
    // One character more than the column takes, the smallest text that must be refused.
    const std::string text(4001, 'x');
    EXPECT_FALSE(db->ExecuteBound("INSERT INTO t (v) VALUES (?)", {SqlParam::Text(text, 4000)}));
    EXPECT_TRUE(Script().executions.empty());
    // 22001 is the standard SQLSTATE for text that is too long. The driver saw nothing of this
    // statement, so the manager sets the state itself, and callers can treat it like a refusal by
    // the server.
    EXPECT_EQ(db->Errors().SqlState(), "22001");
    // Characters count, not bytes: 4000 two-byte letters fit.
    std::string letters;
    // Each letter is one character in two UTF-8 bytes, so the text has 8000 bytes but exactly the
    // 4000 characters allowed. A limit on bytes would refuse it.
    for (int i = 0; i < 4000; ++i)
        letters += "\xc3\xa4";
    EXPECT_TRUE(db->ExecuteBound("INSERT INTO t (v) VALUES (?)", {SqlParam::Text(letters, 4000)}));
    ASSERT_EQ(Script().executions.size(), 1u);
    EXPECT_EQ(std::get<std::string>(Script().executions[0].params[0]), letters);
}

TEST_F(DatabaseManagerTest, BoundValuesReachTheDriverAsParametersNotText)
{
    auto db = ConnectedMySql();
    Script().executions.clear();
    // Pasted into the statement, this text would close the literal and start another statement.
    // Bound, it is only a value.
    const std::string evil = "'); DROP TABLE x;--";
    ASSERT_TRUE(db->ExecuteBound("INSERT INTO t (a, b, c, d) VALUES (?, ?, ?, ?)",
                                 {SqlParam::Int(12), SqlParam::Real(0.1), SqlParam::Text(evil), SqlParam::Null()}));
    ASSERT_EQ(Script().executions.size(), 1u);
    const auto& e = Script().executions[0];
    // The statement keeps its question marks, so none of the values has been written into it.
    EXPECT_EQ(e.sql, "INSERT INTO t (a, b, c, d) VALUES (?, ?, ?, ?)");
    EXPECT_EQ(std::get<std::int64_t>(e.params[0]), 12);
    // An exact comparison is right here: the double is handed over as it is, with no decimal text
    // in between that could change its last bits.
    EXPECT_EQ(std::get<double>(e.params[1]), 0.1);
    EXPECT_EQ(std::get<std::string>(e.params[2]), evil);
    EXPECT_TRUE(std::holds_alternative<fakeodbc::Null>(e.params[3]));
}

TEST_F(DatabaseManagerTest, SqlNumbersAreWrittenInTheCLocaleWithRoundTripDigits)
{
    // The text uses no more digits than are needed to read the same double back: 0.1 stays "0.1",
    // where a fixed 17 digits would give 0.10000000000000001. Infinity has no SQL number and is
    // written as NULL.
    struct Row {
        const char* name;
        double value;
        const char* text;
    } rows[] = {
        {"tenth", 0.1, "0.1"},
        {"third", 1.0 / 3.0, "0.3333333333333333"},
        {"large", 1e20, "1e+20"},
        {"negative", -2.5, "-2.5"},
        {"infinity", 1.0 / 0.0, "NULL"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SqlNumber(row.value), row.text);
    }
    // Checks the purpose of the digits: reading the text back gives the same double, bit for bit.
    EXPECT_EQ(std::stod(SqlNumber(1.0 / 3.0)), 1.0 / 3.0);
}

TEST_F(DatabaseManagerTest, BeginOperationWritesTheTypeAsAParameterAndReturnsTheNewId)
{
    auto db = ConnectedMySql();
    // The fake names no server version, so the manager takes the way without RETURNING and asks
    // for LAST_INSERT_ID afterwards; this is where the 17 comes from.
    Script().Answer("LAST_INSERT_ID", {{std::int64_t{17}}});
    Script().executions.clear();
    EXPECT_EQ(db->BeginOperation("CREATE_FOLDER", 0), 17);
    // At least one, because the query for the id follows the insert; only the insert is looked at.
    ASSERT_GE(Script().executions.size(), 1u);
    EXPECT_EQ(Script().executions[0].sql,
              "INSERT INTO tqt_operations (date_time,user_name,oper_type,exper_id) VALUES (NOW(),USER(),?,NULL)");
    // The type is bound, while the experiment id is written into the statement, with 0 becoming
    // NULL.
    EXPECT_EQ(std::get<std::string>(Script().executions[0].params[0]), "CREATE_FOLDER");
}

TEST_F(DatabaseManagerTest, BeginOperationInHistoryModeAnswersZeroAndWritesNothing)
{
    auto db = ConnectedMySql();
    Script().executions.clear();
    db->SetHistoryOperation(5);
    // 0 means that no operation was begun because the manager shows history; a failed insert gives
    // -1 instead. Callers have to tell both from a real id, which is positive.
    EXPECT_EQ(db->BeginOperation("CREATE_FOLDER", 0), 0);
    // The history check comes before any SQL, so not even a failed statement reaches the
    // connection.
    EXPECT_TRUE(Script().executions.empty());
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(ui_.errors[0].message, "Cannot create database operation in read-only mode!");
}

TEST_F(DatabaseManagerTest, AFailedOperationRowAnswersMinusOne)
{
    auto db = ConnectedMySql();
    Script().Fail("INSERT INTO tqt_operations", {"HY000", 1, "disk full"});
    // The failed insert gives -1 and a single dialog with a message of its own, not the general
    // database error text.
    EXPECT_EQ(db->BeginOperation("CREATE_FOLDER", 3), -1);
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(ui_.errors[0].message, "Cannot get inserted oper_id");
}

TEST_F(DatabaseManagerTest, ConnectFailuresShowTheirMessagesAndLeaveTheManagerUnconnected)
{
    DatabaseManagerMySQL db(Services());
    // First of three stages: the driver refuses the connection, then the version row is missing,
    // then the version is wrong. The same manager is used throughout, so a failed connect must
    // leave it able to try again.
    Script().openSucceeds = false;
    EXPECT_FALSE(db.Connect(core_, "", "u", "p"));
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(ui_.errors[0].message,
              "Could not login to the server.\n\nEither the server is not running\nor the login name or password is "
              "incorrect.");
    EXPECT_FALSE(ui_.errors[0].withTerminate);
    // The status line goes back to "Ready" after the failure too; otherwise the window would go on
    // saying that it is connecting.
    EXPECT_EQ(core_.statusTexts, (std::vector<std::string>{"Connecting to DB...", "Ready"}));

    Script().openSucceeds = true;
    ui_.errors.clear();
    EXPECT_FALSE(db.Connect(core_, "", "u", "p"));  // no version row: 0
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(ui_.errors[0].message, "Cannot read the schema version info.\nPlease make sure the DB schema is created.");
    // The driver did open the connection this time. It has to be closed again when the version
    // cannot be read, or the manager would count as open on a database it cannot use.
    EXPECT_FALSE(db.IsOpen());

    Script().Answer("SELECT version FROM tqt_versions", {{std::int64_t{41}}});
    EXPECT_FALSE(db.Connect(core_, "", "u", "p"));
    // The wrong version is told through the core and not through the error dialog, which is why
    // askCalls is counted here.
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text,
              "You have a wrong version of the database. (v.41, it should be v.42)\nIf this is a database of an older "
              "Tessarune version, you can create\na new database and transfer the data using the 'Import Database' "
              "option.");
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(DatabaseManagerTest, MySqlConnectsWithItsDataSourceCharsetAndStrictSession)
{
    // The server name contains a semicolon, which separates the entries of a connection string.
    // The braces around the value keep it whole; without them the name would end after "tq".
    config_.WriteString("DB Server", "tq;server");
    auto db = ConnectedMySql();
    ASSERT_FALSE(Script().connectionStrings.empty());
    EXPECT_EQ(Script().connectionStrings.back(),
              "DSN={tq;server};UID=u;PWD=p;CHARSET=utf8mb4;INITSTMT={SET SESSION "
              "sql_mode='STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION'}");
    // The session id is the scripted answer to CONNECTION_ID, read while connecting.
    EXPECT_EQ(db->SessionId(), 77);
}

// A statement that fails because the server went away marks the connection
// lost and stops the running long work; an ordinary failure does neither.
TEST_F(DatabaseManagerTest, AFailureOfTheConnectionItselfMarksItLostAndCancelsTheRunningWork)
{
    // The general state HY000 says nothing by itself: 2006 and 2002 are recognised by their native
    // codes. The duplicate key and the long value are errors of the statement on a connection that
    // still works.
    struct Row {
        const char* name;
        odbc::Diagnostic error;
        bool lost;
    };
    const Row rows[] = {
        {"communication link failure", {"08S01", 2013, "Lost connection to server during query"}, true},
        {"server has gone away", {"HY000", 2006, "Server has gone away"}, true},
        {"cannot connect any more", {"HY000", 2002, "Can't connect to local server through socket"}, true},
        {"a duplicate key", {"23000", 1062, "Duplicate entry"}, false},
        {"a value too long", {"22001", 1406, "Data too long"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new manager for each row, because a lost connection stays marked until it is reset.
        auto db = ConnectedMySql();
        Script().Fail("UPDATE tqt_spots", row.error);
        // Also new for each row: a scope cancelled by one row would still be cancelled in the next
        // and hide a wrong result there.
        ProgressScope scope;
        EXPECT_FALSE(db->ExecuteSql("UPDATE tqt_spots SET valid_to = 3"));
        EXPECT_EQ(db->ConnectionLost(), row.lost);
        EXPECT_EQ(scope.ShouldContinue(), !row.lost);
        db->ResetConnection();
        EXPECT_FALSE(db->ConnectionLost()) << "a new connection";
        // Takes away this row's failure and the connect answers, which ConnectedMySql scripts
        // again. Left in place, the old failure could still match the next row's UPDATE.
        Script().rules.clear();
    }
}

TEST_F(DatabaseManagerTest, OpenTakesTheCommandLineThenTheEnvironmentThenTheStoredPassword)
{
    DatabaseManagerMySQL db(Services());
    EXPECT_FALSE(db.Open(core_, false));
    EXPECT_FALSE(db.Open(core_, true)) << "no password anywhere";
    // Both attempts ended before the driver was asked to open anything.
    EXPECT_TRUE(Script().connectionStrings.empty());

    Script().Answer("SELECT version FROM tqt_versions", {{std::int64_t{42}}});
    config_.WriteString("DB login", "lab");
    ::setenv("TESSARUNE_DB_PASSWORD", "from env", 1);
    // EXPECT and not ASSERT: a failure must still reach the unsetenv below, or the password would
    // stay in the environment for the later tests of this process.
    EXPECT_TRUE(db.Open(core_, true));
    ::unsetenv("TESSARUNE_DB_PASSWORD");
    ASSERT_EQ(Script().connectionStrings.size(), 1u);
    // The login comes from the stored settings and the password from the environment, joined in
    // one connection string.
    EXPECT_NE(Script().connectionStrings[0].find("UID=lab;PWD=from env;"), std::string::npos);
}

TEST_F(DatabaseManagerTest, MySqlInsertsReturnTheirIdInTheInsertItselfWhereTheServerCan)
{
    struct Case {
        const char* version;
        bool returning;
    };
    // The limit is MariaDB 10.5, with the parts of the version compared as numbers: as text
    // "10.11" would sort before "10.5" and be refused. Without "MariaDB" in the text the answer is
    // false whatever the number, and so it is for an empty version.
    for (const Case& c : {Case{"10.11.19-MariaDB-0+deb12u1", true}, Case{"10.5.0-MariaDB", true},
                          Case{"11.4.2-MariaDB-log", true}, Case{"10.4.34-MariaDB", false}, Case{"8.0.36", false},
                          Case{"5.7.44-log", false}, Case{"", false}}) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(DatabaseManagerMySQL::ServerReturnsInsertedRows(c.version), c.returning);
    }

    // A MariaDB server: one statement a row, and the version asked once,
    // when the connection is made.
    Script().Answer("SELECT VERSION()", {{std::string("10.11.6-MariaDB")}});
    auto db = ConnectedMySql();
    // A copy, as the recorded executions are cleared further down.
    const std::vector<std::string> connecting = Script().Statements();
    EXPECT_NE(std::find(connecting.begin(), connecting.end(), "SELECT VERSION()"), connecting.end());
    // From here on the version query has no answer any more, so the inserts can only rely on what
    // the manager kept from connecting.
    Script().rules.clear();
    Script().Answer("RETURNING id", {{std::int64_t{41}}});
    Script().executions.clear();
    for (int row = 0; row < 3; ++row) {
        int id = 0;
        ASSERT_TRUE(db->InsertReturningId("object_info", "valid_from,info_type", "?,?",
                                          {SqlParam::Int(5), SqlParam::Text("K" + std::to_string(row))}, id));
        // The fake gives 41 each time; what counts is that the id is taken from the result of the
        // insert itself.
        EXPECT_EQ(id, 41);
    }
    const std::string insert = "INSERT INTO tqt_object_info (valid_from,info_type) VALUES (?,?) RETURNING id";
    // Three inserts and nothing between them: neither a query for the id nor another one for the
    // version. The table name is passed without its tqt_ prefix, which the manager adds.
    EXPECT_EQ(Script().Statements(), (std::vector<std::string>{insert, insert, insert}));
    ASSERT_EQ(Script().executions.size(), 3u);
    EXPECT_EQ(std::get<std::string>(Script().executions[2].params[1]), "K2");

    // A MySQL server has no INSERT ... RETURNING: the id comes from
    // LAST_INSERT_ID() as before.
    Script().rules.clear();
    Script().Answer("SELECT VERSION()", {{std::string("8.0.36")}});
    auto mysql = ConnectedMySql();
    // The second manager is connected and has read its version, so the rules can go. The script is
    // shared with the first one, which is still alive.
    Script().rules.clear();
    Script().Answer("LAST_INSERT_ID", {{std::int64_t{7}}});
    Script().executions.clear();
    int id = 0;
    ASSERT_TRUE(mysql->InsertReturningId("object_info", "valid_from", "?", {SqlParam::Int(5)}, id));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(Script().Statements(), (std::vector<std::string>{"INSERT INTO tqt_object_info (valid_from) VALUES (?)",
                                                               "SELECT LAST_INSERT_ID()"}));
}

TEST_F(DatabaseManagerTest, SqliteInsertsInARowSendTheNextIdUntilSomethingElseUsesTheConnection)
{
    testenv::TempDir dir;
    const std::string file = (dir.Path() / "fake.db").string();
    // The temporary stream closes at the end of this statement, so the file exists with its one
    // byte before the manager is opened.
    std::ofstream(file).put('\0');
    config_.WriteLong("DB type", DatabaseManager::kSqlite);
    config_.WriteString("Access file path", file);
    Script().Answer("SELECT version FROM tqt_versions", {{std::int64_t{42}}});
    DatabaseManagerSQLite db(Services());
    ASSERT_TRUE(db.Open(core_, true));
    ASSERT_TRUE(db.IsOpen());
    // Removes the version answer and leaves RETURNING as the only scripted result. An id the
    // engine chooses is thus 41 each time, and any other id must have come from the manager's own
    // counting.
    Script().rules.clear();
    Script().Answer("RETURNING id", {{std::int64_t{41}}});

    const std::string returning =
        "WITH tq_insert AS (SELECT 1) INSERT INTO tqt_object_info (valid_from,info_type) VALUES (?,?) RETURNING id";
    const std::string withId =
        "WITH tq_insert AS (SELECT 1) INSERT INTO tqt_object_info (id,valid_from,info_type) VALUES (?,?,?)";
    // What comes between two inserts of the same form, and what the second
    // one is sent as: after anything else the engine chooses the id again.
    const struct Step {
        const char* name;
        std::function<void()> between;
        std::string sent;
        int id;
    } steps[] = {
        {"first insert", [] {}, returning, 41},
        {"right after it", [] {}, withId, 42},
        {"and again", [] {}, withId, 43},
        {"after a read", [&] { EXPECT_TRUE(db.ExecuteSql("SELECT 1")); }, returning, 41},
        {"after a commit", [&] { EXPECT_TRUE(db.Commit()); }, returning, 41},
        {"after a rollback", [&] { EXPECT_TRUE(db.Rollback()); }, returning, 41},
        {"after another form", [&] {
             int other = 0;
             EXPECT_TRUE(db.InsertReturningId("object_info", "valid_from", "?", {SqlParam::Int(5)}, other));
         }, returning, 41},
    };
    // The steps build on each other and cannot be reordered: the engine gives 41, the manager
    // counts on to 42 and 43, and each later step breaks the run, so that the id is 41 again.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Runs before the executions are cleared, so its own statements do not count as part of
        // the insert that is checked.
        step.between();
        Script().executions.clear();
        int id = 0;
        ASSERT_TRUE(db.InsertReturningId("object_info", "valid_from,info_type", "?,?",
                                         {SqlParam::Int(5), SqlParam::Text("K")}, id));
        EXPECT_EQ(id, step.id);
        // One statement for each insert in both forms; sending the id along must not cost a query
        // first.
        ASSERT_EQ(Script().Statements(), std::vector<std::string>{step.sent});
        const std::vector<fakeodbc::Cell>& params = Script().executions.back().params;
        // With the id sent along, it becomes the first parameter and the caller's two move back by
        // one, so the text "K" is found at index 2.
        if (step.sent == withId) {
            ASSERT_EQ(params.size(), 3u);
            EXPECT_EQ(std::get<std::int64_t>(params[0]), step.id);
            EXPECT_EQ(std::get<std::string>(params[2]), "K");
        }
    }

    // An id the engine refuses sends the row again for the engine to choose.
    Script().FailNth("(id,valid_from", 1, {"HY000", 19, "UNIQUE constraint failed: tqt_object_info.id"});
    // The last step ended with an id chosen by the engine, so this insert first tries 42, which
    // the scripted failure refuses.
    Script().executions.clear();
    int id = 0;
    ASSERT_TRUE(db.InsertReturningId("object_info", "valid_from,info_type", "?,?",
                                     {SqlParam::Int(5), SqlParam::Text("K")}, id));
    // The id reported is the one from the second attempt and not the refused 42; otherwise the
    // caller would refer to a row that does not exist.
    EXPECT_EQ(id, 41);
    // After the failed statement the manager asks the engine whether it
    // ended the transaction with it (it did not).
    EXPECT_EQ(Script().Statements(), (std::vector<std::string>{withId, "BEGIN", returning}));
    // A failure of the row itself stays a failure, with the engine's error.
    Script().rules.clear();
    // The rule matches both forms of the insert, so the second attempt fails as well. The native
    // code 19 is the same as for the refused id, so the code alone does not tell the two cases
    // apart.
    Script().Fail("INSERT INTO tqt_object_info", {"HY000", 19, "FOREIGN KEY constraint failed"});
    EXPECT_FALSE(db.InsertReturningId("object_info", "valid_from,info_type", "?,?",
                                      {SqlParam::Int(5), SqlParam::Text("K")}, id));
    EXPECT_EQ(db.Errors().NativeError(), 19);
}

TEST_F(DatabaseManagerTest, MySqlLocksAreNamedAfterTheDatabaseAndTheExperimentAndTakenWithoutWaiting)
{
    // The database name is part of the lock name because the server's named locks are not tied to
    // a database: experiment 12 of another database must not count as locked.
    EXPECT_EQ(DatabaseManagerMySQL::LockName("lab", 12), "tqt_lock_exper_12_lab");
    // The server refuses names beyond 64 characters: a long database name
    // is hashed, and two long names stay apart.
    const std::string longName(64, 'x');
    // The largest int gives the longest number. "tqt_lock_exper_2147483647_h" takes 27 of the 64
    // characters and leaves 37 for the hash.
    const std::string hashed = DatabaseManagerMySQL::LockName(longName, 2147483647);
    EXPECT_LE(hashed.size(), 64u);
    EXPECT_EQ(hashed.rfind("tqt_lock_exper_2147483647_h", 0), 0u);
    EXPECT_NE(hashed, DatabaseManagerMySQL::LockName(longName + "y", 2147483647));
    // The hash must come out the same each time: two clients exclude each other only if both
    // arrive at the same name.
    EXPECT_EQ(hashed, DatabaseManagerMySQL::LockName(longName, 2147483647));

    auto db = ConnectedMySql();
    Script().rules.clear();
    Script().Answer("SELECT DATABASE()", {{std::string("lab")}});
    // 0 means that nobody else holds the lock. In the query, COALESCE turns the NULL of a free
    // lock into 0, and a lock held by this session compares equal to its own connection id, which
    // gives 0 too.
    Script().Answer("IS_USED_LOCK", {{std::int64_t{0}}});
    Script().Answer("GET_LOCK", {{std::int64_t{0}}});
    Script().executions.clear();
    EXPECT_FALSE(db->IsExperimentLocked(12));
    // GET_LOCK answers 0 when another session holds the lock; the timeout of 0 makes it answer at
    // once instead of waiting.
    EXPECT_FALSE(db->LockExperiment(12));
    EXPECT_FALSE(db->StatementBusy());
    // The database name is asked for before each of the two calls, as it is part of the lock name,
    // and the lock name itself is bound as a parameter.
    EXPECT_EQ(Script().Statements(),
              (std::vector<std::string>{"SELECT DATABASE()", "SELECT COALESCE(IS_USED_LOCK(?) <> CONNECTION_ID(), 0)",
                                        "SELECT DATABASE()", "SELECT GET_LOCK(?,0)"}));
}

TEST_F(DatabaseManagerTest, AFailedLockTestAnswersLockedAfterTheErrorDialog)
{
    auto db = ConnectedMySql();
    Script().rules.clear();
    Script().Fail("IS_USED_LOCK", {"HY000", 2013, "Lost connection"});
    // If the test fails, the experiment counts as locked: a wrong "free" could let two users
    // change it at once, a wrong "locked" only makes one of them wait.
    EXPECT_TRUE(db->IsExperimentLocked(3));
    EXPECT_EQ(ui_.errors.size(), 1u);
    Script().Answer("GET_LOCK", {{fakeodbc::Null{}}});
    EXPECT_FALSE(db->LockExperiment(3)) << "NULL from GET_LOCK is an error, not a lock";
}

TEST_F(DatabaseManagerTest, TheSqlLogHasItsHeaderEachStatementItsTimeAndErrorBanners)
{
    testenv::TempDir dir;
    const auto log = dir / "sql.log";
    // Set before the connection is made, so that the log covers it from the start.
    config_.WriteString("DB LOGFILE", log.string());
    auto db = ConnectedMySql();
    Script().Fail("broken", {"42000", 1064, "syntax"});
    ASSERT_TRUE(db->ExecuteSql("SELECT 1"));
    ASSERT_FALSE(db->ExecuteSql("broken"));
    // Binary, so that the \r\n line ends arrive unchanged on each platform and can be compared.
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(" -- DBLOG STARTED\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nSELECT 1\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("###Elapsed time:"), std::string::npos);
    // The banner ends with \r\n, but the driver's error line only with \n, as the error text is
    // written in the form the dialog uses.
    EXPECT_NE(text.find("****** ERROR *********************************\r\n [42000] (1064) syntax\n"),
              std::string::npos);
}

// The log holds every statement with its values; it used to be created
// readable by everyone (mode 0644 under the usual umask).
TEST_F(DatabaseManagerTest, TheSqlLogIsReadableByItsOwnerOnly)
{
    testenv::TempDir dir;
    // Only a path so far: the manager creates this file, while the older one below already exists
    // when the log is opened.
    const auto fresh = dir / "sql.log";
    const auto older = dir / "older.log";
    std::ofstream(older) << "left from before";
    // Sets the mode explicitly to 0644, so that the test does not depend on the umask it runs
    // under.
    std::filesystem::permissions(older, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                            std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    for (const auto& log : {fresh, older}) {
        SCOPED_TRACE(log.filename().string());
        config_.WriteString("DB LOGFILE", log.string());
        auto db = ConnectedMySql();
        ASSERT_TRUE(db->ExecuteSql("SELECT 1"));
        // The mask leaves only the read, write and execute bits of owner, group and others. For
        // the older file this shows that an existing mode is narrowed too; passing a mode when
        // creating a file would not change it.
        EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

TEST_F(DatabaseManagerTest, AnUnopenableLogIsReportedOncePerConnectionAndWorkGoesOn)
{
    testenv::TempDir dir;
    // The directory "missing" is never created, so the file in it cannot be opened.
    const std::string name = (dir / "missing" / "sql.log").string();
    config_.WriteString("DB LOGFILE", name);
    auto db = ConnectedMySql();
    // The dialog already appears while connecting, and the connect still succeeds.
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(ui_.errors[0].message, "Couldn't open Logfile: " + name);
    EXPECT_EQ(ui_.errors[0].details, "");
    EXPECT_FALSE(ui_.errors[0].withTerminate);
    EXPECT_TRUE(db->ExecuteSql("SELECT 1"));
}

TEST_F(DatabaseManagerTest, CommitEmptiesTheLastStatementForThePeriodicCommit)
{
    auto db = ConnectedMySql();
    ASSERT_TRUE(db->ExecuteSql("UPDATE t SET a = 1"));
    EXPECT_EQ(db->LastStatement(), "UPDATE t SET a = 1");
    // Commits are counted from here, as connecting may have made some of its own.
    const int commits = Script().commits;
    EXPECT_TRUE(db->Commit());
    // An empty last statement is the mark for "nothing to commit", and CommitIfPending goes by it.
    // Commit therefore has to empty it, or the periodic commit would go to the database each time
    // without need.
    EXPECT_EQ(db->LastStatement(), "");
    EXPECT_EQ(Script().commits, commits + 1);
    EXPECT_FALSE(db->CommitIfPending()) << "nothing ran since";
    ASSERT_TRUE(db->ExecuteSql("DELETE FROM t"));
    EXPECT_TRUE(db->CommitIfPending());
    EXPECT_EQ(Script().commits, commits + 2);
}

// A full disk refuses the commit, where the rows are really written: the
// refusal answers false, is shown like a refused statement (naming the
// commit), rolls the transaction back so that no later commit stores half of
// it, and counts as a reported error, by which a batch line fails.
TEST_F(DatabaseManagerTest, ARefusedCommitIsReportedRolledBackAndAnswersFalse)
{
    auto db = ConnectedMySql();
    ui_.errors.clear();
    ASSERT_TRUE(db->ExecuteSql("UPDATE t SET a = 1"));
    // Only the next commit is refused; the one at the end of the test goes through again.
    Script().FailCommit(1);
    // Both counters are taken before the commit, so that the checks below measure this one refusal
    // only.
    const int rollbacks = Script().rollbacks;
    const int reported = db->ReportedErrorCount();
    EXPECT_FALSE(db->Commit());
    EXPECT_EQ(Script().rollbacks, rollbacks + 1);
    EXPECT_EQ(db->ReportedErrorCount(), reported + 1);
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(ui_.errors[0].message, "Database Error!\n\nTerminate application?");
    EXPECT_NE(ui_.errors[0].details.find("database or disk is full"), std::string::npos) << ui_.errors[0].details;
    // COMMIT is named although the last statement was the UPDATE, which had itself succeeded.
    EXPECT_NE(ui_.errors[0].details.find("SQL command: COMMIT"), std::string::npos) << ui_.errors[0].details;
    EXPECT_EQ(db->LastStatement(), "") << "the periodic commit does not try it again";
    // The next commit is the connection's own business again.
    EXPECT_TRUE(db->Commit());
    // Still the one dialog from before: the earlier refusal is not reported a second time by a
    // commit that succeeds.
    EXPECT_EQ(ui_.errors.size(), 1u);
}

TEST_F(DatabaseManagerTest, RegisteringADataSourceHandsTheInstallerANulSeparatedList)
{
    DatabaseManagerMySQL db(Services());
    // The caller separates the attributes by newlines; the manager turns each newline into the NUL
    // that the installer expects.
    ASSERT_TRUE(db.RegisterOdbcDataSource("SQL Server", "DSN=TessaRune DB\nSERVER=lab\n"));
    // Two calls: an existing source of that name is removed first, then the new one is added.
    ASSERT_EQ(odbc_.configCalls.size(), 2u);
    EXPECT_EQ(odbc_.configCalls[0].request, odbc::DriverManager::DataSourceRequest::Remove);
    // The length has to be given, or the string would end at the first NUL after 16 characters. 16
    // and a NUL, then the 10 of "SERVER=lab" and a NUL, make 28.
    EXPECT_EQ(odbc_.configCalls[1].attributes, std::string("DSN=TessaRune DB\0SERVER=lab\0", 28));
    // The default given is the opposite of what is expected, here and in the failing case below,
    // so a setting that was never written cannot pass.
    EXPECT_TRUE(config_.ReadBool("ODBC status", false));
    EXPECT_TRUE(db.IsDataSourceRegistered());
    // The environment is released after the registration, so it does not stay allocated without a
    // connection.
    EXPECT_EQ(odbc_.environmentReleases, 1);

    odbc_.configSucceeds = false;
    EXPECT_FALSE(db.RegisterOdbcDataSource("SQL Server", "DSN=TessaRune DB\n"));
    EXPECT_FALSE(config_.ReadBool("ODBC status", true));
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Cannot add ODBC data source.\n(code 11: driver not found)");
}

TEST_F(DatabaseManagerTest, WithoutAnOdbcEnvironmentTheUserIsTold)
{
    odbc_.environmentOk = false;
    DatabaseManagerMySQL db(Services());
    // The notice goes through the core, so it appears in askCalls and not among the recorded
    // database errors.
    EXPECT_FALSE(db.EnsureOdbcEnvironment());
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Cannot alloc SQL env.");
}

TEST_F(DatabaseManagerTest, ChoosingTheImagesFolderOnAServerAsksAboutALocalPath)
{
    // 3 selects MySQL, a server engine, where a local folder is of little use to other users.
    config_.WriteLong("DB type", 3);
    auto db = ConnectedMySql();
    Script().Answer("LAST_INSERT_ID", {{std::int64_t{9}}});
    // The two answers of the folder dialog, in order: a local path first, then a network path with
    // its leading slashes.
    ui_.folders = {"/data/local", "//fileserver/gels"};
    core_.QueueAnswer(false);  // not the local one: choose again
    Script().executions.clear();
    db->ChooseDefaultImagesPath(false, true);
    // Only one question: the second path is a network path and is taken without asking.
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "The given path is not a network path! Do you really want to use this "
                                      "path?\nSharing gel files with other users can be limited.");
    EXPECT_TRUE(core_.askCalls[0].question);
    // Other statements may run around the insert, so only those that write to tqt_object_info are
    // collected.
    std::vector<fakeodbc::Execution> inserts;
    for (const auto& e : Script().executions)
        if (e.sql.find("INSERT INTO tqt_object_info") != std::string::npos)
            inserts.push_back(e);
    ASSERT_EQ(inserts.size(), 1u);
    ASSERT_EQ(inserts[0].params.size(), 2u);
    // The refused local path is never stored, as there is only one insert and it carries the
    // second choice as a bound value.
    EXPECT_EQ(std::get<std::string>(inserts[0].params[1]), "//fileserver/gels");
}

// Uses no fixture, as the buffer needs neither a connection nor settings. The same Transfer call
// writes or reads depending on the mode, so one routine can serve both directions.
TEST(DatabaseRecordBuffer, WritesAppendAndReadsCopyOnlyWhatRemains)
{
    DatabaseRecordBuffer buffer;
    buffer.SetWriting(true);
    EXPECT_EQ(buffer.BeginRecord(), 0);
    std::uint8_t bytes[] = {0x00, 0xAB};
    buffer.Transfer(bytes, 2);
    EXPECT_TRUE(buffer.EndRecord());
    EXPECT_EQ(buffer.Bytes(), (std::vector<std::uint8_t>{0x00, 0xAB}));

    buffer.SetWriting(false);
    // Starts again at the first byte. Without it, reading would begin wherever the writing had
    // ended.
    buffer.BeginRecord();
    std::uint8_t one = 0;
    buffer.Transfer(&one, 1);
    EXPECT_EQ(one, 0x00);
    // Four bytes are asked for and only one is left. Nothing is copied, not even that one, so the
    // target keeps its full old value.
    std::uint32_t tooLong = 0x12345678;
    buffer.Transfer(&tooLong, 4);
    EXPECT_EQ(tooLong, 0x12345678u) << "a short record leaves the target untouched";
    // The short read is remembered until the end of the record, so a caller can transfer all its
    // fields and check once.
    EXPECT_FALSE(buffer.EndRecord());

    // A new record clears both the position and the remembered failure. Skipping exactly the two
    // bytes present is still a complete read.
    buffer.BeginRecord();
    buffer.Skip(2);
    EXPECT_TRUE(buffer.EndRecord());
    // The position is 2 here. Adding the largest size_t would wrap around to 1, and the next read
    // would then deliver 0xAB, which is why the check after it expects the old 0x00.
    buffer.Skip(std::numeric_limits<std::size_t>::max());
    buffer.Transfer(&one, 1);  // must not wrap around into the buffer
    EXPECT_EQ(one, 0x00);
}

}  // namespace
