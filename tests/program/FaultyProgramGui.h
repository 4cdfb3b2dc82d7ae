#pragma once

// The program as ProgramGui starts it, its connections made through a driver
// that fails what the test's script names (a statement, a commit: FakeOdbc's
// faults, as a full disk would), while everything else reaches the real
// engine.
#include "tests/core/database/FakeOdbc.h"
#include "tests/program/ProgramHarness.h"

namespace programtest {

class FaultyProgramGui : public ProgramGui {
protected:
    void SetUp() override
    {
        // From the program's start on.
        previousDriver_ = odbc::SetDefaultDriverManager(&faulty_);
        ProgramGui::SetUp();
    }
    void TearDown() override
    {
        ProgramGui::TearDown();
        odbc::SetDefaultDriverManager(previousDriver_);
    }

    fakeodbc::FaultyDriverManager faulty_{odbc::SystemDriverManager()};
    odbc::DriverManager* previousDriver_ = nullptr;
};

}  // namespace programtest
