#pragma once

// What the tests of the SQL Server and Oracle engines share: the scripted fake
// connection behind a driver manager that also answers output parameters
// (stored-function calls), the recording doubles, and golden-file checks.
#include "core/database/DatabaseManager.h"
#include "core/base/MapConfigStore.h"
#include "tests/core/database/FakeOdbc.h"
#include "tests/core/database/RecordingDatabaseUi.h"
#include "tests/support/RecordingCore.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace servertest {

// Wraps the fake's connections: after every successful Execute of a prepared
// statement, each 32-bit integer output parameter receives the next value of
// `outputs` (0 when the queue is empty).
class OutputParameterDriver : public fakeodbc::ForwardingDriverManager {
public:
    explicit OutputParameterDriver(fakeodbc::DriverManager& inner) : ForwardingDriverManager(inner) {}

    std::unique_ptr<odbc::Connection> NewConnection() override;

    std::deque<std::int32_t> outputs;
};

// The statements and their parameter values, as one comparable list.
struct Step {
    std::string sql;
    std::vector<fakeodbc::Cell> params;
    bool operator==(const Step& other) const;
};
std::vector<Step> Steps(const fakeodbc::Script& script, std::size_t from = 0);
void PrintTo(const Step& step, std::ostream* os);

// Compares with tests/core/database/golden/<name>; TQ_UPDATE_GOLDEN=1 rewrites it.
void ExpectGolden(const std::string& actual, const std::string& name);
std::string ReadFile(const std::filesystem::path& file);

class ServerEngineTest : public ::testing::Test {
protected:
    ServerEngineTest() : driver_(odbc_) {}

    DatabaseServices Services() { return {&config_, &ui_, &driver_}; }
    fakeodbc::Script& Script() { return odbc_.GetScript(); }
    // Everything the fake saw from the mark on.
    void Mark() { mark_ = Script().executions.size(); }
    std::vector<Step> StepsSinceMark() { return Steps(Script(), mark_); }
    std::vector<std::string> StatementsSinceMark();
    // Every text the error dialogs, the log and the fake saw, for checks that
    // a secret never shows.
    std::string EverythingShown();

    testenv::TempDir dir_;
    MapConfigStore config_;
    RecordingDatabaseUi ui_;
    fakeodbc::DriverManager odbc_;
    OutputParameterDriver driver_;
    RecordingCore core_;
    std::size_t mark_ = 0;
};

}  // namespace servertest
