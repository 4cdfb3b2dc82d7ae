// The server engine's own behaviour on MariaDB: creating a database in the
// data source, named experiment locks between two connections, the session's
// settings and the temporary table of object-info invalidation.
#include "core/database/DatabaseManagerMySQL.h"
#include "core/database/DatabaseSchema.h"
#include "tests/core/database/DatabaseEngineFixture.h"

#include <chrono>
#include <thread>

namespace {

using MariaDbDatabaseTest = DatabaseEngineFixture;

TEST_P(MariaDbDatabaseTest, CreateNewDatabaseCreatesEverythingAndASecondRunAcceptsIt)
{
    // SetUp made this database with CreateNewDatabase; run it again.
    auto creator = DatabaseManager::Create(Services());
    EXPECT_TRUE(creator->CreateNewDatabase(&core_, "", "", "", "", "", "", false, true, false, "", 0));
    EXPECT_TRUE(ui_.errors.empty()) << (ui_.errors.empty() ? "" : ui_.errors[0].details);
    EXPECT_FALSE(creator->IsOpen()) << "the administrator's connection is dropped";
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM tqt_versions"), 1);
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"), 14);
    EXPECT_TRUE(OpenManager()->IsOpen());
}

TEST_P(MariaDbDatabaseTest, AnExperimentLockedByOneConnectionIsLockedForTheOther)
{
    auto a = OpenManager();
    auto b = OpenManager();
    ASSERT_TRUE(a->IsOpen() && b->IsOpen());
    EXPECT_FALSE(b->IsExperimentLocked(12));
    EXPECT_TRUE(a->LockExperiment(12));
    EXPECT_TRUE(b->IsExperimentLocked(12));
    EXPECT_FALSE(b->LockExperiment(12)) << "taken at once or not at all";
    EXPECT_FALSE(a->IsExperimentLocked(12)) << "one's own lock is not another user's";
    EXPECT_FALSE(b->IsExperimentLocked(13));

    a.reset();  // disconnecting releases every lock of the connection
    // The server frees them when it has ended the session, which happens
    // just after the client has gone: wait for it, within reason.
    bool released = false;
    for (int attempt = 0; attempt < 250 && !released; ++attempt) {
        released = !b->IsExperimentLocked(12);
        if (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(released);
    EXPECT_TRUE(b->LockExperiment(12));
    b->UnlockExperiment(12);
    auto c = OpenManager();
    EXPECT_TRUE(c->LockExperiment(12));
    EXPECT_TRUE(ui_.errors.empty());
}

// Named locks are global to the server: experiment 12 of one database and
// experiment 12 of another shared one lock.
TEST_P(MariaDbDatabaseTest, TheSameExperimentIdInTwoDatabasesLocksApart)
{
    // A second database on the same server, with clients of its own (the
    // driver mishandles USE, so each client connects to its database).
    const dbtest::ScratchDatabase second(dbtest::Engine::MariaDB);
    config_.WriteString("DB Server", second.ConnectionString());
    ASSERT_TRUE(DatabaseManager::Create(Services())
                    ->CreateNewDatabase(&core_, "", "", "", "", "", "", false, true, false, "", 0));
    auto b = OpenManager();
    auto d = OpenManager();
    config_.WriteString("DB Server", scratch_->ConnectionString());
    auto a = OpenManager();
    auto c = OpenManager();
    ASSERT_TRUE(a->IsOpen() && b->IsOpen() && c->IsOpen() && d->IsOpen());

    EXPECT_TRUE(a->LockExperiment(12));
    EXPECT_FALSE(b->IsExperimentLocked(12));
    EXPECT_TRUE(b->LockExperiment(12)) << "both open writable at once";
    EXPECT_TRUE(c->IsExperimentLocked(12));
    EXPECT_FALSE(c->LockExperiment(12));
    EXPECT_TRUE(d->IsExperimentLocked(12));
    EXPECT_FALSE(d->LockExperiment(12));

    a->UnlockExperiment(12);
    EXPECT_FALSE(c->IsExperimentLocked(12));
    EXPECT_TRUE(d->IsExperimentLocked(12)) << "the other database's lock stays";
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_P(MariaDbDatabaseTest, LockingTwiceAndUnlockingOnceFreesTheExperiment)
{
    auto other = OpenManager();
    ASSERT_TRUE(db_->LockExperiment(7));
    ASSERT_TRUE(db_->LockExperiment(7));
    db_->UnlockExperiment(7);
    EXPECT_FALSE(other->IsExperimentLocked(7));
}

TEST_P(MariaDbDatabaseTest, TheSessionIsStrictSpeaksUtf8mb4AndKnowsItsId)
{
    auto& mysql = dynamic_cast<DatabaseManagerMySQL&>(*db_);
    EXPECT_EQ(Column(*db_, "SELECT @@SESSION.sql_mode"),
              std::vector<std::string>{DatabaseManagerMySQL::SessionSqlMode()});
    EXPECT_EQ(Column(*db_, "SELECT @@character_set_connection"), std::vector<std::string>{"utf8mb4"});
    EXPECT_GT(mysql.SessionId(), 0);
    EXPECT_EQ(Count(*db_, "SELECT CONNECTION_ID()"), mysql.SessionId());
}

TEST_P(MariaDbDatabaseTest, TheTemporaryInfoTableStartsEmptyAndLeavesTheTransactionOpen)
{
    auto& mysql = dynamic_cast<DatabaseManagerMySQL&>(*db_);
    ASSERT_TRUE(mysql.PrepareTemporaryInfoTable()) << db_->ErrorDetails();
    const int op = db_->BeginOperation("TEST_TEMP", 0);
    ASSERT_TRUE(db_->ExecuteBound("INSERT INTO tqt_temporary_info (valid_from, object_type, info_type) VALUES (?, "
                                  "'DATABASE', 'X')",
                                  {SqlParam::Int(op)}));
    ASSERT_TRUE(mysql.PrepareTemporaryInfoTable());
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM tqt_temporary_info"), 0);
    // Still inside the transaction of the operation: a rollback takes it back.
    ASSERT_TRUE(db_->Rollback());
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM tqt_operations WHERE id = ?", {SqlParam::Int(op)}), 0);
}

// "-database NAME": the data source names an empty database; the command
// line's name selects this test's database, and a name that does not exist
// is an error that names it, never a fallback to the data source's own.
TEST_P(MariaDbDatabaseTest, TheCommandLinesDatabaseNameSelectsThatDatabaseOrFailsNamingIt)
{
    const dbtest::ScratchDatabase empty(dbtest::Engine::MariaDB);
    config_.WriteString("DB Server", empty.ConnectionString());
    config_.WriteString("DB name", "tqdb");  // stored by an earlier connect; not a name to select here
    struct Restore {
        ~Restore() { GetCommandLineConnection() = {}; }
    } restore;
    struct Row {
        const char* name;
        std::string database;
        bool opens;
    };
    const Row rows[] = {
        {"an existing database", scratch_->Name(), true},
        {"a database that does not exist", "no_such_db_" + scratch_->Name(), false},
        {"a name that tries to leave its quotes", "x` ; DROP DATABASE `" + scratch_->Name(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ui_.errors.clear();
        GetCommandLineConnection() = {row.database, testenv::MariaDbConnectionValue("UID"),
                                      testenv::MariaDbConnectionValue("PWD")};
        auto db = DatabaseManager::Create(Services());
        EXPECT_EQ(db->Open(core_, true), row.opens);
        EXPECT_EQ(db->IsOpen(), row.opens);
        if (row.opens) {
            EXPECT_EQ(Column(*db, "SELECT DATABASE()"), std::vector<std::string>{row.database});
            EXPECT_TRUE(ui_.errors.empty());
        } else {
            ASSERT_EQ(ui_.errors.size(), 1u);
            EXPECT_EQ(ui_.errors[0].message, "Could not open the database.\nPlease check if the user has proper "
                                              "permissions.");
            EXPECT_NE(ui_.errors[0].details.find(row.database), std::string::npos) << ui_.errors[0].details;
        }
    }
    EXPECT_EQ(Count(*db_, "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = ?",
                    {SqlParam::Text(scratch_->Name())}),
              1)
        << "the database is still there";

    // Without "-database" the data source's database is used, not "DB name".
    GetCommandLineConnection() = {"", testenv::MariaDbConnectionValue("UID"),
                                  testenv::MariaDbConnectionValue("PWD")};
    config_.WriteString("DB Server", scratch_->ConnectionString());
    auto db = DatabaseManager::Create(Services());
    EXPECT_TRUE(db->Open(core_, true));
    ASSERT_TRUE(db->IsOpen());
    EXPECT_EQ(Column(*db, "SELECT DATABASE()"), std::vector<std::string>{scratch_->Name()});
}

INSTANTIATE_TEST_SUITE_P(Engines, MariaDbDatabaseTest, ::testing::Values(dbtest::Engine::MariaDB),
                         dbtest::EngineParamName());

}  // namespace
