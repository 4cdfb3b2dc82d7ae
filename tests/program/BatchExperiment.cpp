/*
 * Makes the experiments that the program tests work on by running the program itself in batch mode
 * over generated gels. BatchExperimentFor builds one experiment per database engine on first use
 * and keeps its protocol, its data folder and, for MariaDB, its database name; a failed build is
 * kept as an error text. The builds share the folders from Account() and empty its data and config
 * folders first, so each result is copied aside. CopyDatabase and DropDatabaseCopy give a test a
 * MariaDB database of its own to change. The gels come from fixed seeds and are the same in every
 * run.
 */
#include "tests/program/BatchExperiment.h"

#include "core/base/MapConfigStore.h"
#include "core/database/DatabaseManager.h"
#include "core/database/odbc/OdbcConnection.h"

#include "tests/program/ProgramHarness.h"
#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

// POSIX leaves the declaration of `environ` to the program that uses it.
extern char** environ;

namespace programtest {
namespace {

namespace fs = std::filesystem;

// Generated gels: a sample of 40 spots on a sloped background, each gel a
// warped, freshly noisy copy; in the treated group six spots are three times
// as strong and six a third as strong, so that the analysis finds
// regulated spots.
constexpr int kRows = 180;
constexpr int kColumns = 200;
constexpr int kSpots = 40;
// Spots 0 to 5 are made stronger and spots 6 to 11 weaker, so twice this number must not exceed
// kSpots.
constexpr int kRegulated = 6;

// The fixed seed gives the same spots in the same order on each call. The writers below rely on
// this: spot i is the same spot in every gel, so it can be regulated by its index.
synthgel::GelSpec SampleSpec()
{
    synthgel::GelSpec spec;
    spec.rows = kRows;
    spec.columns = kColumns;
    spec.background = 1500;
    spec.slopeX = 2.0;
    spec.noiseSigma = 25;
    spec.seed = 65;
    synthgel::SpotRanges ranges;
    ranges.minSigma = 2.0;
    ranges.maxSigma = 4.0;
    ranges.minAmplitude = 3000;
    ranges.maxAmplitude = 30000;
    ranges.margin = 18;
    spec.spots = synthgel::RandomSpots(kSpots, spec.rows, spec.columns, spec.seed, ranges);
    return spec;
}

// Writes one gel into `folder`, which must exist, and returns its path for the batch text. `n`
// numbers the gels across both groups, which gives each its own warp and noise seed as long as
// `gel` stays below kGelsPerGroup.
std::string GelFile(const fs::path& folder, int group, int gel)
{
    synthgel::GelSpec spec = SampleSpec();
    const int n = group * kGelsPerGroup + gel;
    const synthgel::Warp warp(kRows, kColumns, 1.5, 100 + static_cast<uint64_t>(n));
    spec = synthgel::WarpedSpec(spec, warp, 200 + static_cast<uint64_t>(n));
    if (group == 1) {
        for (int i = 0; i < kRegulated; ++i) {
            spec.spots[static_cast<std::size_t>(i)].amplitude *= 3.0;
            spec.spots[static_cast<std::size_t>(kRegulated + i)].amplitude /= 3.0;
        }
    }
    const fs::path file = folder / ((group == 0 ? "ctl" : "trt") + std::to_string(gel + 1) + ".tif");
    std::ofstream(file, std::ios::binary) << synthgel::TiffBytes(synthgel::Render(spec).image);
    return file.string();
}

// An MFA set is one gel scanned in three dyes: the three images share the
// set's warp and differ in noise; Cy2 holds the pooled standard, Cy3 the
// control sample, Cy5 the treated one with the regulated spots.
void WriteMfaGel(const fs::path& file, int set, int dye)
{
    synthgel::GelSpec spec = SampleSpec();
    const synthgel::Warp warp(kRows, kColumns, 1.5, 300 + static_cast<uint64_t>(set));
    // The warp seed depends on the set alone, the noise seed on set and dye: set 1 has warp 301
    // for all three images and noise 403, 404 and 405.
    spec = synthgel::WarpedSpec(spec, warp, 400 + static_cast<uint64_t>(set * 3 + dye));
    if (dye == 2) {
        for (int i = 0; i < kRegulated; ++i) {
            spec.spots[static_cast<std::size_t>(i)].amplitude *= 3.0;
            spec.spots[static_cast<std::size_t>(kRegulated + i)].amplitude /= 3.0;
        }
    }
    std::ofstream(file, std::ios::binary) << synthgel::TiffBytes(synthgel::Render(spec).image);
}

// A file that cannot be opened gives an empty text, so a run that wrote no protocol needs no
// special case.
std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Runs arguments[0] and waits until it ends. An override with an empty value removes that variable
// from the child's environment. The result is the exit status, or -1 if the program could not be
// started or did not exit by itself, for instance when a signal ended it.
int RunProgram(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& overrides)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // The inherited entry is left out whenever an override exists. Two entries of one name
        // would leave it open which of them the child sees.
        if (overrides.count(name) == 0)
            environment.push_back(text);
    }
    for (const auto& [name, value] : overrides) {
        if (!value.empty())
            environment.push_back(name + "=" + value);
    }
    // Both pointer arrays point into the strings of `arguments` and `environment`, so neither
    // vector may change between here and the spawn. Each array has to end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn takes the path as it stands and does not search PATH, so arguments[0] has to
    // name the program file itself.
    if (posix_spawn(&pid, argv.front(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

namespace {

// One statement on the test server; the first error's description, empty
// when it ran.
std::string RunOnServer(odbc::Connection& connection, const std::string& sql)
{
    // One connection runs many statements in turn, some of which leave rows behind, so the last
    // one is cleared first.
    connection.ResetStatement();
    if (odbc::Succeeded(connection.ExecDirect(sql)))
        return {};
    connection.CollectErrors();
    // The SQL text in front keeps the result non-empty even when the driver reports no error
    // entry; callers take an empty text for success.
    return sql + ": " +
           (connection.Errors().Empty() ? std::string("failed") : connection.Errors().Entries().front().Describe());
}

// Null when the server cannot be reached; callers must check before use.
std::unique_ptr<odbc::Connection> ServerConnection()
{
    auto connection = odbc::SystemDriverManager().NewConnection();
    if (!connection->Open(testenv::MariaDbConnectionString()))
        return nullptr;
    return connection;
}

// Two random numbers keep test processes that share a server from meeting on one name. Only digits
// and underscores are added, so with a plain prefix the name can go into SQL unquoted.
std::string RandomDatabaseName(const std::string& prefix)
{
    std::random_device random;
    return prefix + std::to_string(random()) + "_" + std::to_string(random());
}

// Every failure returns early with `error` set, so the other fields count only when `error` is
// empty.
BatchExperimentCache MakeBatchExperiment(dbtest::Engine engine)
{
    BatchExperimentCache cache;
    const AccountFolders& account = Account();
    const std::string engineName = dbtest::EngineName(engine);
    const fs::path work = account.root / ("batch-" + engineName);
    std::error_code error;
    // The program uses the same data and config folders for each engine, so what an earlier build
    // left must go, or this run would start from its settings and files.
    fs::remove_all(account.data, error);
    fs::remove_all(account.config, error);
    fs::create_directories(work / "gels");
    fs::create_directories(account.home);
    fs::create_directories(account.data);
    fs::create_directories(account.config / "Marvello");

    // The folder variables keep the child away from the real user's settings and data. The empty
    // password makes RunProgram remove any inherited one; the MariaDB branch replaces it.
    std::map<std::string, std::string> environment = {
        {"HOME", account.home.string()},
        {"XDG_CONFIG_HOME", account.config.string()},
        {"XDG_DATA_HOME", account.data.string()},
        {"TESSARUNE_SPLASH_MS", "0"},
        {"TESSARUNE_DB_PASSWORD", ""},
    };
    std::vector<std::string> arguments = {TQ_PROGRAM_FILE};
    if (engine == dbtest::Engine::MariaDB) {
        // A database of its own, made by the program's own create code.
        cache.database = RandomDatabaseName("tq_program_batch_");
        auto connection = ServerConnection();
        if (!connection) {
            cache.error = "cannot reach the test MariaDB server";
            return cache;
        }
        cache.error =
            RunOnServer(*connection, "CREATE DATABASE " + cache.database + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin");
        // CREATE DATABASE commits itself; its error is in cache.error.
        static_cast<void>(connection->Commit());
        if (!cache.error.empty())
            return cache;
        // The batch database stays for the whole process; the test server
        // goes with everything on it when the tests end.
        MapConfigStore config;
        config.WriteLong("DB type", DatabaseManager::kMySql);
        config.WriteString("DB Server", dbtest::MariaDbConnectionFor(cache.database));
        if (!DatabaseManager::Create({&config, nullptr, nullptr})
                 ->CreateNewDatabase(nullptr, "", "", "", "", "", "", false, true, false, "", 0)) {
            cache.error = "cannot create the tables of " + cache.database;
            return cache;
        }
        // The batch run is a process of its own and cannot see `config` above, so it gets the same
        // server through its settings file.
        std::ofstream(account.config / "Marvello" / "Tessarune.conf")
            << "DB type=3\nDB Server=" << dbtest::MariaDbConnectionFor(cache.database) << "\n";
        environment["TESSARUNE_DB_PASSWORD"] = testenv::MariaDbConnectionValue("PWD");
        arguments.push_back("-login");
        arguments.push_back(testenv::MariaDbConnectionValue("UID"));
    }

    // The batch text names the experiment, then each group followed by its gel files, and ends
    // with PROCESS and QUIT. The gels are written while the text is put together, so they exist
    // before the program starts.
    std::string batch = std::string("NEW ") + kBatchExperiment + "\n";
    for (int group = 0; group < 2; ++group) {
        batch += std::string("GROUP ") + (group == 0 ? kControlGroup : kTreatedGroup) + "\n";
        for (int gel = 0; gel < kGelsPerGroup; ++gel)
            batch += "GEL " + GelFile(work / "gels", group, gel) + "\n";
    }
    batch += "PROCESS\nQUIT\n";
    const fs::path batchFile = work / "make.txt";
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the program reads it.
    std::ofstream(batchFile) << batch;
    arguments.push_back(batchFile.string());

    const int status = RunProgram(arguments, environment);
    // The protocol is read before the status is checked, so that a failed run can quote it in its
    // error.
    cache.protocol = ReadFile(batchFile.string() + ".out");
    if (status != 0) {
        cache.error = "the batch run ended with status " + std::to_string(status) + "; its protocol:\n" + cache.protocol;
        return cache;
    }
    cache.data = work / "data";
    // The results move out of the account's data folder because the next engine's build empties
    // it.
    fs::remove_all(cache.data, error);
    fs::copy(account.data, cache.data, fs::copy_options::recursive, error);
    if (error)
        cache.error = "cannot keep " + account.data.string() + ": " + error.message();
    return cache;
}

}  // namespace

const AccountFolders& Account()
{
    static const testenv::TempDir root;
    // `root` has to be declared before `folders`, which takes its paths from it. Both last until
    // the process ends.
    static const AccountFolders folders{root.Path(), root / "home", root / "config", root / "data"};
    return folders;
}

// A failed build is stored too, so later tests get the same error at once instead of another long
// run. Map entries stay in place when others are added, so a reference returned for one engine
// survives the build for the other.
const BatchExperimentCache& BatchExperimentFor(dbtest::Engine engine)
{
    static std::map<dbtest::Engine, BatchExperimentCache> made;
    auto found = made.find(engine);
    if (found == made.end())
        found = made.emplace(engine, MakeBatchExperiment(engine)).first;
    return found->second;
}

const fs::path& MfaGelFolder()
{
    // The initialiser runs once, on the first call, and writes files such as "gel01_Cy2.tif". The
    // folder lies beside the account's data and config folders, so the batch builds do not remove
    // it.
    static const fs::path folder = [] {
        const fs::path made = Account().root / "mfa-gels";
        fs::create_directories(made);
        const char* const dyes[] = {"Cy2", "Cy3", "Cy5"};
        for (int set = 0; set < kMfaSets; ++set) {
            for (int dye = 0; dye < 3; ++dye) {
                const std::string name = "gel0" + std::to_string(set + 1) + "_" + dyes[dye] + ".tif";
                WriteMfaGel(made / name, set, dye);
            }
        }
        return made;
    }();
    return folder;
}

// Only puts the path together, and has to follow the folder layout of MakeBatchExperiment. The
// file exists once BatchExperimentFor has run for this engine.
fs::path BatchGelFile(dbtest::Engine engine, const std::string& name)
{
    return Account().root / ("batch-" + dbtest::EngineName(engine)) / "gels" / name;
}

// Returns the name of the new database, or an empty text on failure. The steps are chained through
// `failure`: the first error skips the remaining ones and is reported at the end.
std::string CopyDatabase(const std::string& source)
{
    auto connection = ServerConnection();
    if (!connection)
        return {};
    const std::string name = RandomDatabaseName("tq_program_");
    std::vector<std::string> tables;
    std::string failure =
        RunOnServer(*connection, "CREATE DATABASE " + name + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin");
    if (failure.empty())
        failure = RunOnServer(*connection, "SELECT table_name FROM information_schema.tables WHERE table_schema = '" +
                                               source + "' AND table_type = 'BASE TABLE'");
    if (failure.empty()) {
        // All names are collected before any table is copied, because the next RunOnServer call
        // resets the statement these rows come from.
        while (connection->Fetch() == odbc::Status::Success) {
            std::string table;
            bool isNull = false;
            // A name that cannot be read is empty, and copying that table fails.
            static_cast<void>(connection->GetText(1, table, isNull));
            tables.push_back(table);
        }
    }
    // The tables with their keys as the source has them; rows before keys
    // are checked, since the copy order knows nothing of the references.
    if (failure.empty())
        failure = RunOnServer(*connection, "SET FOREIGN_KEY_CHECKS = 0");
    for (const std::string& table : tables) {
        if (!failure.empty())
            break;
        failure = RunOnServer(*connection, "SHOW CREATE TABLE " + source + ".`" + table + "`");
        std::string definition;
        // SHOW CREATE TABLE answers with one row: the table's name in column 1 and its definition
        // in column 2.
        if (failure.empty() && connection->Fetch() == odbc::Status::Success) {
            bool isNull = false;
            // A definition that cannot be read is empty, and the copy fails on it.
            static_cast<void>(connection->GetText(2, definition, isNull));
        }
        const std::string head = "CREATE TABLE `" + table + "`";
        // rfind with position 0 tests only the beginning of the text. The head must match exactly,
        // since its length is what gets replaced below: "CREATE TABLE `x` (" becomes "CREATE TABLE
        // copy.`x` (" for a database named copy.
        if (definition.rfind(head, 0) != 0) {
            failure = "unexpected definition of " + table;
            break;
        }
        definition.replace(0, head.size(), "CREATE TABLE " + name + ".`" + table + "`");
        failure = RunOnServer(*connection, definition);
        if (failure.empty())
            failure = RunOnServer(*connection, "INSERT INTO " + name + ".`" + table + "` SELECT * FROM " + source +
                                                   ".`" + table + "`");
    }
    if (failure.empty())
        failure = RunOnServer(*connection, "SET FOREIGN_KEY_CHECKS = 1");
    // The copy's statements commit themselves; their errors are in `failure`.
    static_cast<void>(connection->Commit());
    if (!failure.empty()) {
        // ADD_FAILURE marks the running test as failed but goes on, which a function that returns
        // a value needs; the ASSERT macros work only in void functions.
        ADD_FAILURE() << failure;
        return {};
    }
    return name;
}

// Dropping a name twice does no harm, thanks to IF EXISTS. An empty name from a failed
// CopyDatabase only makes the statement fail, and its result is not looked at.
void DropDatabaseCopy(const std::string& name)
{
    if (auto connection = ServerConnection()) {
        RunOnServer(*connection, "DROP DATABASE IF EXISTS " + name);
        // Clean-up: a database that cannot be dropped is left behind.
        static_cast<void>(connection->Commit());
    }
}

}  // namespace programtest
