#pragma once

// A database manager connected to a fresh database of one engine, with the
// recording doubles it talks to.
#include "core/database/DatabaseManager.h"
#include "core/base/MapConfigStore.h"
#include "tests/core/database/DatabaseTestSupport.h"
#include "tests/core/database/RecordingDatabaseUi.h"
#include "tests/support/RecordingCore.h"

#include <memory>
#include <string>
#include <vector>

class DatabaseEngineFixture : public ::testing::TestWithParam<dbtest::Engine> {
protected:
    void SetUp() override;

    DatabaseServices Services() { return {&config_, &ui_, nullptr}; }
    // A new manager on the same database, opened as the program opens it
    // (the file engine's Open, the server's Connect).
    std::unique_ptr<DatabaseManager> OpenManager();

    // One column of every row of a query, as text.
    std::vector<std::string> Column(DatabaseManager& db, const std::string& sql, const SqlParams& params = {});
    int Count(DatabaseManager& db, const std::string& sql, const SqlParams& params = {});

    bool IsSqlite() const { return GetParam() == dbtest::Engine::SQLite; }

    std::unique_ptr<dbtest::ScratchDatabase> scratch_;
    MapConfigStore config_;
    RecordingDatabaseUi ui_;
    RecordingCore core_;
    std::unique_ptr<DatabaseManager> db_;
};
