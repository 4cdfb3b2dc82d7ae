#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace testenv {

// The ODBC connection string of the private MariaDB server that tools/test
// starts (TESSARUNE_TEST_MARIADB), or empty when none runs.
std::string MariaDbConnectionString();
// The value of one keyword of that string ("UID", "PWD"); empty when absent.
std::string MariaDbConnectionValue(const std::string& keyword);

// True when running under CI, where a missing service is a failure, not a skip.
bool RunningInCi();

// The shared data folder beside the project (real gel scans), or empty when
// it is absent.
std::filesystem::path SharedDataDir();

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes bytes into a file below the folder and returns its path.
    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

}  // namespace testenv

// Gives the MariaDB connection string to `var`; skips the test when no server
// runs, except under CI, where that is a failure.
#define TQ_REQUIRE_MARIADB(var)                                                          \
    const std::string var = ::testenv::MariaDbConnectionString();                        \
    if (var.empty()) {                                                                   \
        if (::testenv::RunningInCi())                                                    \
            FAIL() << "TESSARUNE_TEST_MARIADB is not set: tools/test starts the server"; \
        GTEST_SKIP() << "no MariaDB server (run tools/test to start one)";               \
    }
