#pragma once

#include "tests/core/database/DatabaseTestSupport.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// The image files of an MFA experiment, made once per process: kMfaSets
// sets of three generated TIFF gels named gel0<set>_Cy2.tif (the pooled
// standard), gel0<set>_Cy3.tif and gel0<set>_Cy5.tif, as a scanner of
// three dyes writes them, in one folder of the account's root.
inline constexpr int kMfaSets = 2;
const std::filesystem::path& MfaGelFolder();

// A gel image file the batch read for the experiment ("ctl1.tif" ...).
std::filesystem::path BatchGelFile(dbtest::Engine engine, const std::string& name);

// Runs the program file with the arguments and the environment changed by
// `overrides` (an empty value removes a variable); its exit status, or -1
// when it could not run or did not end normally.
int RunProgram(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& overrides);

// A new MariaDB database holding a copy of every table of `source`, rows
// included; its name, empty when it could not be made.
std::string CopyDatabase(const std::string& source);
void DropDatabaseCopy(const std::string& name);

}  // namespace programtest
