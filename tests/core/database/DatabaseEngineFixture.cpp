/*
 * Gives an engine test a scratch database and a manager opened on it. SetUp writes the scratch
 * database's location into config_ before any manager is made, creates the schema on the server
 * engine, and leaves the manager under test in db_. Column and Count query the manager passed to
 * them, so a test can use db_ or a second one from OpenManager, and a query that fails is recorded
 * with its SQL and error text.
 */
#include "tests/core/database/DatabaseEngineFixture.h"

void DatabaseEngineFixture::SetUp()
{
    TQ_REQUIRE_ENGINE(GetParam());
    scratch_ = std::make_unique<dbtest::ScratchDatabase>(GetParam());
    if (IsSqlite()) {
        config_.WriteLong("DB type", DatabaseManager::kSqlite);
        config_.WriteString("Access file path", scratch_->File().string());
    } else {
        config_.WriteLong("DB type", DatabaseManager::kMySql);
        config_.WriteString("DB Server", scratch_->ConnectionString());
        auto creator = DatabaseManager::Create(Services());
        // This manager lives until the end of the block, so it is gone before OpenManager connects
        // the one under test.
        ASSERT_TRUE(creator->CreateNewDatabase(&core_, "", "", "", "", "", "", false, true, false, "", 0));
    }
    db_ = OpenManager();
    ASSERT_TRUE(db_ && db_->IsOpen()) << (ui_.errors.empty() ? "" : ui_.errors.back().details);
    ASSERT_TRUE(ui_.errors.empty()) << ui_.errors.front().message;
}

std::unique_ptr<DatabaseManager> DatabaseEngineFixture::OpenManager()
{
    auto db = DatabaseManager::Create(Services());
    // Some tests expect a refusal: each reads the outcome from IsOpen() and
    // the dialogs.
    if (IsSqlite())
        static_cast<void>(db->Open(core_, true));
    else
        static_cast<void>(db->Connect(core_, "", "", ""));
    return db;
}

std::vector<std::string> DatabaseEngineFixture::Column(DatabaseManager& db, const std::string& sql,
                                                       const SqlParams& params)
{
    std::vector<std::string> values;
    EXPECT_TRUE(db.OpenQuery(sql, params)) << sql << "\n" << db.ErrorDetails();
    while (db.Fetch() == DatabaseManager::FetchResult::Row) {
        std::string v;
        bool isNull = false;
        EXPECT_TRUE(db.ReadText(1, v, &isNull));
        // NULL becomes the text <null>, so a test can tell it from an empty string.
        values.push_back(isNull ? "<null>" : v);
    }
    db.CloseQuery();
    return values;
}

int DatabaseEngineFixture::Count(DatabaseManager& db, const std::string& sql, const SqlParams& params)
{
    // No row count can be -1, so a query that leaves n untouched cannot pass for an empty result.
    int n = -1;
    EXPECT_TRUE(db.QueryValue(sql, params, n)) << sql << "\n" << db.ErrorDetails();
    return n;
}
