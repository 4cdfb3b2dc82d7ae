#pragma once

// A core whose database is a fresh database of one engine, opened the way the
// program opens it, with recording doubles for the user interface; and the
// small helpers the journal, object info and settings tests share.
#include "core/base/ConfigStore.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DatabaseUi.h"
#include "core/base/MapConfigStore.h"
#include "core/journal/ObjectInfoStore.h"
#include "tests/core/database/DatabaseTestSupport.h"
#include "tests/core/database/FakeOdbc.h"
#include "tests/core/database/RecordingDatabaseUi.h"
#include "tests/support/RecordingCore.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Experiment;

class JournalFixture : public ::testing::TestWithParam<dbtest::Engine> {
protected:
    JournalFixture();
    ~JournalFixture() override;

    void SetUp() override;

    DatabaseManager& Db() { return *core_.Database(); }
    ObjectInfoStore Store() { return ObjectInfoStore(Db()); }

    // A stored experiment row (with its own creating operation) and an open
    // Experiment of the core with that id.
    Experiment& NewStoredExperiment();
    // A row of tqt_experiments; its id.
    int InsertExperimentRow();
    // Begins an operation and fails the test when that does not work.
    int Begin(const std::string& type, int experimentId = 0);

    // Column 1 of every row as text ("<null>" for NULL).
    std::vector<std::string> Column(const std::string& sql, const SqlParams& params = {});
    int Count(const std::string& sql, const SqlParams& params = {});

    // The current state of one experiment's object info as lines
    // "parentKey/key=value", sorted, for comparing two states.
    std::vector<std::string> CurrentRowsOf(int experimentId);

    bool IsSqlite() const { return GetParam() == dbtest::Engine::SQLite; }

    // Opens the core's database again through a driver manager that fails
    // what the returned script's faults name (FailNth, FailCommit), as a
    // full disk would; the faults hold until the test ends.
    fakeodbc::Script& ReopenWithFaults();

    std::unique_ptr<dbtest::ScratchDatabase> scratch_;
    MapConfigStore config_;
    std::optional<ScopedConfigStore> configScope_;
    RecordingDatabaseUi ui_;
    DatabaseUi* previousUi_ = nullptr;
    RecordingCore core_;
    std::unique_ptr<fakeodbc::FaultyDriverManager> faulty_;
    odbc::DriverManager* previousDriver_ = nullptr;
};
