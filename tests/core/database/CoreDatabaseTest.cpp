// The kernel's database: Core::OpenDatabase makes the manager of the
// configured engine, replaces it on every call and owns it.
#include "core/base/ConfigStore.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DatabaseUi.h"
#include "core/base/MapConfigStore.h"
#include "tests/core/database/RecordingDatabaseUi.h"
#include "tests/support/RecordingCore.h"
#include "tests/support/TestEnv.h"

namespace {

class CoreDatabaseTest : public ::testing::Test {
protected:
    CoreDatabaseTest() : store_(config_), previousUi_(SetDatabaseUi(&ui_)) {}
    ~CoreDatabaseTest() override { SetDatabaseUi(previousUi_); }

    testenv::TempDir dir_;
    MapConfigStore config_;
    ScopedConfigStore store_;
    RecordingDatabaseUi ui_;
    DatabaseUi* previousUi_;
    RecordingCore core_;
};

TEST_F(CoreDatabaseTest, OpenDatabaseConnectsTheConfiguredFileAndReplacesTheManagerEachTime)
{
    config_.WriteLong("DB type", 2);
    config_.WriteString("Access file path", (dir_ / "lab.db").string());
    EXPECT_EQ(core_.Database(), nullptr);
    EXPECT_TRUE(core_.OpenDatabase(true));
    ASSERT_NE(core_.Database(), nullptr);
    EXPECT_TRUE(core_.Database()->IsOpen());
    // The old manager, and with it the file's lock, goes before the new one
    // opens, so reopening the same file works.
    EXPECT_TRUE(core_.OpenDatabase(false));
    ASSERT_NE(core_.Database(), nullptr);
    EXPECT_TRUE(core_.Database()->IsOpen());
    EXPECT_TRUE(ui_.errors.empty());
}

TEST_F(CoreDatabaseTest, EveryServerTypeHasAnEngineThatStaysUnconnectedWithoutASavedLogin)
{
    for (const int type : {0, 1}) {
        SCOPED_TRACE(type);
        config_.WriteLong("DB type", type);
        config_.WriteString("DB Server", "no_such_dsn");
        // Registered already: no user data source is written from a test.
        config_.WriteBool("ODBC status", true);
        EXPECT_FALSE(core_.OpenDatabase(true));
        ASSERT_NE(core_.Database(), nullptr);
        EXPECT_EQ(core_.Database()->DatabaseType(), type);
        EXPECT_FALSE(core_.Database()->IsOpen());
        EXPECT_TRUE(core_.askCalls.empty()) << "no 'not available' message";
    }
}

TEST_F(CoreDatabaseTest, AServerWithoutSavedLoginStaysUnconnected)
{
    config_.WriteLong("DB type", 3);
    config_.WriteString("DB Server", "no_such_dsn");
    EXPECT_FALSE(core_.OpenDatabase(true));
    ASSERT_NE(core_.Database(), nullptr);
    EXPECT_FALSE(core_.Database()->IsOpen());
}

}  // namespace
