// The Oracle engine statement by statement against the scripted fake
// connection: session, locks through the stored function, sequences, dialect
// texts, BLOB values, and the schema creation (executed, repeated, and as a
// script compared with a golden file).
#include "core/database/DatabaseManagerOracle.h"
#include "tests/core/database/ServerEngineFixture.h"

namespace {

using fakeodbc::Null;
using servertest::Step;

// The id the fake connection gives to the test's own session; any other holder of a lock counts as
// foreign.
const char* const kSessionId = "A1B2C3D4";

class DatabaseManagerOracleTest : public servertest::ServerEngineTest {
protected:
    // Returns a manager that has gone through the whole connection sequence. The three scripted
    // answers are what that sequence asks for: schema version 42, the session id and the default
    // images folder. Mark comes last, so StepsSinceMark shows a test only what it does itself.
    std::unique_ptr<DatabaseManagerOracle> Connected()
    {
        auto db = std::make_unique<DatabaseManagerOracle>(Services());
        Script().Answer("SELECT version FROM tqt_versions", {{std::int64_t{42}}});
        Script().Answer("unique_session_id", {{std::string(kSessionId)}});
        Script().Answer("SELECT value_str FROM tqt_object_info", {{std::string("//lab/gels")}});
        EXPECT_TRUE(db->Connect(core_, "", "scott", "tiger"));
        Mark();
        return db;
    }
};

// The order of the steps is part of the contract. The version is checked before anything is
// changed, and the session id must be known before the update that clears locks still held under
// that same id.
TEST_F(DatabaseManagerOracleTest, ConnectingRegistersTheSessionAndReleasesItsOldLocks)
{
    config_.WriteString("DB Server", "ORCL lab");
    auto db = Connected();
    EXPECT_EQ(db->SessionId(), kSessionId);
    EXPECT_EQ(Script().connectionStrings.back(), "DSN=ORCL lab;UID=scott;PWD=tiger");
    const std::vector<Step> expected = {
        {"SELECT version FROM tqt_versions WHERE object = 'TQ_SCHEMA'", {}},
        {"SELECT dbms_session.unique_session_id FROM DUAL", {}},
        {"UPDATE tqt_experiments SET process_id = NULL WHERE process_id = ?", {std::string(kSessionId)}},
        {"SELECT value_str FROM tqt_object_info WHERE exper_id IS NULL AND object_type = 'DATABASE' AND object_id "
         "IS NULL AND info_type = 'DEFAULT_IMAGES_PATH' AND object_info_id IS NULL AND valid_to IS NULL",
         {}},
    };
    EXPECT_EQ(servertest::Steps(Script()), expected);
}

// The locks are stored under the session id, so a manager without one could not tell its own from
// others. A NULL id therefore fails the connection with a terminating error and leaves SessionId
// empty.
TEST_F(DatabaseManagerOracleTest, ASessionWithoutAnIdIsRefused)
{
    DatabaseManagerOracle db(Services());
    Script().Answer("SELECT version FROM tqt_versions", {{std::int64_t{42}}});
    Script().Answer("unique_session_id", {{Null{}}});
    EXPECT_FALSE(db.Connect(core_, "", "scott", "tiger"));
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_TRUE(ui_.errors[0].withTerminate);
    EXPECT_NE(ui_.errors[0].details.find("no usable session id"), std::string::npos);
    EXPECT_TRUE(db.SessionId().empty());
}

// Runs through the four states a lock can be in: free, held by this session, held by a living one,
// and left behind by an ended one. The stored function is asked only when the holder is another
// session.
TEST_F(DatabaseManagerOracleTest, LocksAskTheStoredFunctionWhetherTheHolderLives)
{
    const std::string read = "SELECT process_id FROM tqt_experiments WHERE id = ?";
    const std::string alive = "{?=call is_session_alive(?)}";
    // Both updates repeat in their condition what was read before. If another session takes the
    // lock between the read and the update, the condition no longer holds, no row changes, and
    // that session's lock is not overwritten.
    const std::string takeFree =
        "UPDATE tqt_experiments SET process_id = ? WHERE id = ? AND (process_id IS NULL OR process_id = ?)";
    const std::string takeStale = "UPDATE tqt_experiments SET process_id = ? WHERE id = ? AND process_id = ?";
    const std::string own = kSessionId;
    // In the steps with the function call, the first value belongs to the marker for its result
    // and is 0 before the call; the second is the holder asked about.
    struct Row {
        const char* name;
        fakeodbc::Cell holder;
        std::int32_t aliveAnswer;
        bool locked;
        bool taken;
        std::vector<Step> lockSteps;
    } rows[] = {
        {"free", Null{}, 0, false, true, {{read, {std::int64_t{7}}}, {takeFree, {own, std::int64_t{7}, own}}}},
        {"own session", own, 1, false, true, {{read, {std::int64_t{7}}}, {takeFree, {own, std::int64_t{7}, own}}}},
        {"another live session", std::string("FFEE"), 1, true, false,
         {{read, {std::int64_t{7}}}, {alive, {std::int64_t{0}, std::string("FFEE")}}}},
        {"an ended session", std::string("FFEE"), 0, false, true,
         {{read, {std::int64_t{7}}},
          {alive, {std::int64_t{0}, std::string("FFEE")}},
          {takeStale, {own, std::int64_t{7}, std::string("FFEE")}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the scripted answers of the row before, so its holder cannot be returned for
        // this one.
        Script().rules.clear();
        auto db = Connected();
        Script().Answer("SELECT process_id FROM tqt_experiments", {{row.holder}});
        Script().Answer("UPDATE tqt_experiments SET process_id = ?", {}, 1);
        // The answer is given twice because IsExperimentLocked and LockExperiment each ask the
        // function once when the holder is another session.
        driver_.outputs = {row.aliveAnswer, row.aliveAnswer};
        EXPECT_EQ(db->IsExperimentLocked(7), row.locked);
        // Marks after the plain test of the lock, so the steps compared are those of
        // LockExperiment alone.
        Mark();
        EXPECT_EQ(db->LockExperiment(7), row.taken);
        EXPECT_EQ(StepsSinceMark(), row.lockSteps);
        EXPECT_TRUE(ui_.errors.empty());
    }
}

// If the function cannot be called, nobody knows whether the holder lives. The manager then
// answers locked, so an experiment that may be in use is not taken over, and it reports the error
// with the failing call.
TEST_F(DatabaseManagerOracleTest, WithoutTheStoredFunctionEveryLockTestIsAnErrorThatAnswersLocked)
{
    auto db = Connected();
    // The holder has to be a foreign session, since a free lock or an own one is decided without
    // the function.
    Script().Answer("SELECT process_id FROM tqt_experiments", {{std::string("FFEE")}});
    Script().Fail("is_session_alive", {"HY000", 6550, "PLS-00201: identifier 'IS_SESSION_ALIVE' must be declared"});
    EXPECT_TRUE(db->IsExperimentLocked(7));
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_TRUE(ui_.errors[0].withTerminate);
    EXPECT_NE(ui_.errors[0].details.find("SQL command: {?=call is_session_alive(?)}"), std::string::npos);
}

// The condition on process_id keeps a session from releasing a lock that another one holds. The
// commit makes the release visible to the other sessions.
TEST_F(DatabaseManagerOracleTest, UnlockReleasesTheOwnLockAndCommits)
{
    auto db = Connected();
    const int commits = Script().commits;
    db->UnlockExperiment(7);
    EXPECT_EQ(StepsSinceMark(),
              (std::vector<Step>{{"UPDATE tqt_experiments SET process_id = NULL WHERE id = ? AND process_id = ?",
                                  {std::int64_t{7}, std::string(kSessionId)}}}));
    EXPECT_EQ(Script().commits, commits + 1);
}

// The id is fetched first and written into the statement as the number 31, while the other values
// stay bound. The caller thus knows the id without reading the new row back.
TEST_F(DatabaseManagerOracleTest, ANewRowTakesItsIdFromTheSequenceBeforeTheInsert)
{
    auto db = Connected();
    Script().Answer("tqs_experiments.nextval", {{std::int64_t{31}}});
    int id = 0;
    EXPECT_TRUE(db->InsertReturningId("experiments", "valid_from,virtual", "?,?",
                                      {SqlParam::Int(5), SqlParam::Int(0)}, id));
    EXPECT_EQ(id, 31);
    EXPECT_EQ(StepsSinceMark(),
              (std::vector<Step>{{"SELECT tqs_experiments.nextval FROM DUAL", {}},
                                 {"INSERT INTO tqt_experiments (id,valid_from,virtual) VALUES (31,?,?)",
                                  {std::int64_t{5}, std::int64_t{0}}}}));

    Script().Fail("tqs_operations.nextval", {"42000", 2289, "sequence does not exist"});
    Mark();
    EXPECT_FALSE(db->InsertReturningId("operations", "oper_type", "?", {SqlParam::Text("X")}, id));
    EXPECT_EQ(StepsSinceMark().size(), 1u) << "no insert without an id";
}

// Compares the fragments in which Oracle goes its own way, character by character. The manager is
// not connected, so none of these texts may depend on a session.
TEST_F(DatabaseManagerOracleTest, DialectTextsAreExact)
{
    DatabaseManagerOracle db(Services());
    // In the history filter, valid_to is the operation that ended a row, so the row counts up to
    // valid_to - 1. For operation 7, a row valid from 3 to 7 gives 7 BETWEEN 3 AND 6 and is left
    // out, while a row still open gets 7 as its upper end through NVL and is kept.
    struct Row {
        const char* name;
        std::string actual;
        std::string expected;
    } rows[] = {
        {"history filter", db.HistoryVersionFilter(7, "s."), " AND 7 BETWEEN s.valid_from AND NVL(s.valid_to-1,7)"},
        {"now and user", db.NowAndUserValues(), "CURRENT_DATE,USER"},
        {"date with time", db.FormatDateColumn("date_time", true), "TO_CHAR(date_time,'YYYY.MM.DD HH24:MI:SS')"},
        {"date only", db.FormatDateColumn("date_time", false), "TO_CHAR(date_time,'YYYY.MM.DD')"},
        {"matches of experiment", db.MatchesOfExperimentClause(5),
         " WHERE exper0_id IN (SELECT 5 FROM DUAL UNION SELECT src_exper_id FROM tqt_groups WHERE exper_id = 5)   "
         "AND exper1_id IN (SELECT 5 FROM DUAL UNION SELECT src_exper_id FROM tqt_groups WHERE exper_id = 5)"},
        {"match ids of gel", db.MatchIdsOfGelQuery(5, 3),
         "SELECT id FROM tqt_matches WHERE exper0_id = 5 AND gel0_id = 3 UNION SELECT id FROM tqt_matches WHERE "
         "exper1_id = 5 AND gel1_id = 3"},
        {"char code", db.CharCodeExpression(10), "CHR(10)"},
        {"hint after select", db.IndexHintAfterSelect("tqti_spots2", "tqt_spots"),
         " /*+ INDEX (tqt_spots tqti_spots2) */ "},
        {"hint after table", db.IndexHintAfterTable("tqti_spots2", "s"), ""},
        {"query option", db.QueryOptionSuffix(true), ""},
        {"id placeholders",
         db.ResolveIdPlaceholders("INSERT INTO t ($id,a,$id,b) VALUES ($seq,1,$seq,2)", "tqs_object_info"),
         "INSERT INTO t (id,a,id,b) VALUES (tqs_object_info.nextval,1,tqs_object_info.nextval,2)"},
        {"concatenation", db.ConcatOperator(), "||"},
        {"data source", db.GetDataSourceName(), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, row.expected);
    }
    EXPECT_FALSE(db.BackslashEscapes());
    EXPECT_TRUE(db.SubqueryUpdateAllowed());
    EXPECT_TRUE(db.SessionId().empty());
}

// Oracle stores unquoted names in upper case, hence UPPER in the query. The name is bound twice,
// once for each half of the union. CreateSequence runs the same test and, finding the sequence
// there, succeeds without a CREATE statement.
TEST_F(DatabaseManagerOracleTest, TheExistenceTestFindsIndexesAndSequencesOfTheSchema)
{
    auto db = Connected();
    Script().Answer("FROM user_objects", {{std::int64_t{1}}});
    EXPECT_TRUE(db->TableExists("tqti_spots1"));
    EXPECT_TRUE(db->CreateSequence("tqs_matches", nullptr));
    const std::string test = "SELECT 1 FROM user_objects WHERE object_name = UPPER(?) UNION SELECT 1 FROM "
                             "user_objects WHERE object_name = UPPER(?)";
    EXPECT_EQ(StepsSinceMark(),
              (std::vector<Step>{{test, {std::string("tqti_spots1"), std::string("tqti_spots1")}},
                                 {test, {std::string("tqs_matches"), std::string("tqs_matches")}}}));
}

// The existence test is scripted to find whatever it is asked for, so no object is created again.
// The version insert is still tried, and its unique constraint error counts as success and raises
// no dialog.
TEST_F(DatabaseManagerOracleTest, ASecondCreationOnACompleteSchemaOnlyRewritesTheVersionRow)
{
    auto db = Connected();
    Script().Answer("FROM user_objects", {{std::int64_t{1}}});
    Script().Fail("INSERT INTO tqt_versions", {"23000", 1, "ORA-00001: unique constraint violated"});
    EXPECT_TRUE(db->CreateTables(nullptr));
    std::vector<std::string> made;
    // Leaves out the existence tests, so that what remains are the statements meant to change the
    // schema.
    for (const std::string& s : StatementsSinceMark())
        if (s.rfind("SELECT 1 FROM user_objects", 0) != 0)
            made.push_back(s);
    EXPECT_EQ(made, (std::vector<std::string>{"INSERT INTO tqt_versions (object, version) VALUES ('TQ_SCHEMA',42)"}));
    EXPECT_TRUE(ui_.errors.empty());
}

// Here the existence test has no scripted answer, so the objects count as missing and creation
// begins. The refused sequence must be the last statement sent: nothing after it is tried.
TEST_F(DatabaseManagerOracleTest, ACreationFailureStopsAtThatObjectWithTheErrorDialog)
{
    auto db = Connected();
    Script().Fail("CREATE SEQUENCE tqs_experiments", {"42000", 1031, "insufficient privileges"});
    EXPECT_FALSE(db->CreateTables(nullptr));
    EXPECT_EQ(StatementsSinceMark().back(), "CREATE SEQUENCE tqs_experiments");
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_TRUE(ui_.errors[0].withTerminate);
}

// With a file name given, the statements are written to the file and none is sent: there is no
// connection and no execution. The slash lines are what SQL*Plus needs to run a statement, above
// all the function, whose body contains semicolons.
TEST_F(DatabaseManagerOracleTest, ScriptModeWritesTheFunctionTablesAndSequencesEachEndedByASlashLine)
{
    DatabaseManagerOracle db(Services());
    const auto file = dir_ / "create.sql";
    EXPECT_TRUE(db.CreateNewDatabase(&core_, "", "", "system", "manager", "scott", "tiger", true, true, true,
                                     file.string(), 0));
    const std::string script = servertest::ReadFile(file);
    servertest::ExpectGolden(script, "schema_oracle.sql");
    EXPECT_TRUE(Script().connectionStrings.empty());
    EXPECT_TRUE(Script().executions.empty());
    // A search backwards from position 0 can only match at the very start, so this tests what the
    // script begins with.
    EXPECT_EQ(script.rfind(DatabaseManagerOracle::SessionAliveFunction(), 0), 0u) << "the function comes first";
    EXPECT_EQ(script.substr(script.size() - 3), "\n/\n");
    EXPECT_NE(script.find("CREATE TABLE tqt_experiments (\n  valid_from INT NOT NULL,\n  id INT ,\n  global_id "
                          "RAW(32) DEFAULT SYS_GUID(),\n  virtual NUMBER(1) NOT NULL,\n  process_id VARCHAR(100),"),
              std::string::npos);
    EXPECT_NE(script.find("\n/\nCREATE SEQUENCE tqs_experiments\n/\n"), std::string::npos);
}

// The function is created before the tables and sequences. When that fails, it must be the single
// statement sent, and the error is shown as a terminating one.
TEST_F(DatabaseManagerOracleTest, AFailedFunctionCreationIsReported)
{
    DatabaseManagerOracle db(Services());
    Script().Fail("CREATE OR REPLACE FUNCTION", {"42000", 1031, "insufficient privileges"});
    EXPECT_FALSE(db.CreateNewDatabase(&core_, "", "", "system", "manager", "scott", "tiger", true, true, true, "", 0));
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_TRUE(ui_.errors[0].withTerminate);
    EXPECT_EQ(Script().Statements(), (std::vector<std::string>{DatabaseManagerOracle::SessionAliveFunction()}));
}

TEST_F(DatabaseManagerOracleTest, ASpotRecordTravelsAsBoundBytesNulsIncluded)
{
    auto db = Connected();
    // The length is given because the first byte is already a NUL; without it the string would be
    // empty. The same four bytes must appear as the bound value and again in the record buffer
    // after reading.
    const std::string record("\x00\xAB\x00\x7F", 4);
    ASSERT_TRUE(db->ExecuteBound("INSERT INTO tqt_spots (data) VALUES (?)",
                                 {SqlParam::Blob(record.data(), record.size())}));
    EXPECT_EQ(StepsSinceMark(), (std::vector<Step>{{"INSERT INTO tqt_spots (data) VALUES (?)", {record}}}));
    Script().Answer("SELECT data FROM tqt_spots", {{record}});
    ASSERT_TRUE(db->ExecuteSql("SELECT data FROM tqt_spots"));
    ASSERT_EQ(db->Fetch(), DatabaseManager::FetchResult::Row);
    ASSERT_TRUE(db->ReadRecord(1));
    EXPECT_EQ(std::string(db->Record().Bytes().begin(), db->Record().Bytes().end()), record);
}

}  // namespace
