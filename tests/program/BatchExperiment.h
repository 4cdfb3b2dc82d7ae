#pragma once

#include "tests/core/database/DatabaseTestSupport.h"

#include <filesystem>
#include <string>

namespace programtest {

// The one account the program-level tests run in (HOME, XDG folders), the
// same folders for every test of the process, so that the image paths the
// batch stored stay valid in every copy.
struct AccountFolders {
    std::filesystem::path root;
    std::filesystem::path home;
    std::filesystem::path config;
    std::filesystem::path data;
};
const AccountFolders& Account();

// The experiment kBatchExperiment as the real program made it from a batch
// file (NEW, two GROUPs of three generated 16-bit TIFF gels, PROCESS,
// QUIT), once per process and engine: the account's data folder as the run
// left it (the SQLite database and the images), and on MariaDB the database
// it ran on.
struct BatchExperimentCache {
    std::string error;  // why it could not be made; empty when made
    std::filesystem::path data;
    std::string database;  // MariaDB only
    std::string protocol;  // the batch's protocol
};
const BatchExperimentCache& BatchExperimentFor(dbtest::Engine engine);

// A new MariaDB database holding a copy of every table of `source`, rows
// included; its name, empty when it could not be made.
std::string CopyDatabase(const std::string& source);
void DropDatabaseCopy(const std::string& name);

}  // namespace programtest
