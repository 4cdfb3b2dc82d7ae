// The file database's own behaviour: the first start, the lock that keeps a
// second program out, and what the user sees for files it cannot use.
#include "core/database/DatabaseManagerSQLite.h"
#include "core/database/DatabaseSchema.h"
#include "core/base/MapConfigStore.h"
#include "tests/core/database/RecordingDatabaseUi.h"
#include "tests/support/RecordingCore.h"
#include "tests/support/TestEnv.h"

#include <dlfcn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Points XDG_DATA_HOME somewhere else for one test.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const fs::path& dir)
    {
        // Copied into a string at once, because the setenv below may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            old_ = old;
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }
    ~ScopedDataHome()
    {
        if (old_)
            ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

private:
    // Empty when the variable was not set, so that the destructor removes it instead of leaving it
    // set to an empty text.
    std::optional<std::string> old_;
};

// Drives real SQLite files in a temporary folder. What an Open asked or reported stays in core_
// and ui_ until a test clears it, so counts cover the earlier attempts too.
class SqliteDatabaseTest : public ::testing::Test {
protected:
    // Returns the manager even when opening failed, so that a test can look at IsOpen() and the
    // errors. The manager gets the settings by pointer: declare the store before the manager, so
    // that it is destroyed later.
    std::unique_ptr<DatabaseManagerSQLite> Open(MapConfigStore& config)
    {
        auto db = std::make_unique<DatabaseManagerSQLite>(DatabaseServices{&config, &ui_, nullptr});
        const bool opened = db->Open(core_, true);
        EXPECT_EQ(opened, db->IsOpen()) << "the answer tells whether the file engine connected";
        return db;
    }
    std::unique_ptr<DatabaseManagerSQLite> Open() { return Open(config_); }

    void UseFile(const fs::path& file)
    {
        config_.WriteLong("DB type", DatabaseManager::kSqlite);
        config_.WriteString("Access file path", file.string());
    }

    std::vector<std::string> AskTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& a : core_.askCalls)
            texts.push_back(a.text);
        return texts;
    }

    testenv::TempDir dir_;
    MapConfigStore config_;
    RecordingDatabaseUi ui_;
    RecordingCore core_;
};

TEST_F(SqliteDatabaseTest, TheFirstStartCreatesTheDefaultFileWithItsImagesFolder)
{
    ScopedDataHome home(dir_.Path());
    // No UseFile comes before this: the empty settings are what makes it a first start.
    auto db = Open();
    const fs::path file = dir_ / "Tessarune/tq_data.db";
    ASSERT_TRUE(db->IsOpen()) << (ui_.errors.empty() ? "" : ui_.errors[0].details);
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_TRUE(fs::is_directory(dir_ / "Tessarune/tq_images"));
    EXPECT_EQ(config_.ReadLong("DB type", -1), 2);
    EXPECT_EQ(config_.ReadString("Access file path", ""), file.string());
    EXPECT_EQ(db->GetDefaultImagesPath(), (dir_ / "Tessarune/tq_images").string());
    int version = 0;
    EXPECT_TRUE(db->QueryValue(SchemaVersionQuery(), version));
    EXPECT_EQ(version, 42);
    EXPECT_TRUE(core_.askCalls.empty()) << "the first start asks nothing";
    EXPECT_TRUE(ui_.errors.empty());
    EXPECT_TRUE(ui_.folderQuestions.empty());
    // Nothing is left of the temporary file it was built in (the write-ahead
    // log and its index live beside the open file).
    for (const auto& entry : fs::directory_iterator(dir_ / "Tessarune")) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "tq_data.db" || name == "tq_images" || name == "tq_data.db-wal" ||
                    name == "tq_data.db-shm")
            << entry.path();
    }

    // Gives up the lock, without which the next Open would be refused. That Open finds the
    // settings the first one wrote, so it is no longer a first start.
    db.reset();
    auto again = Open();
    EXPECT_TRUE(again->IsOpen());
    EXPECT_TRUE(core_.askCalls.empty());
    EXPECT_EQ(again->GetDefaultImagesPath(), (dir_ / "Tessarune/tq_images").string());
}

TEST_F(SqliteDatabaseTest, ASecondManagerOnTheSameFileIsRefused)
{
    UseFile(dir_ / "lab.db");
    auto first = Open();
    ASSERT_TRUE(first->IsOpen());
    // The first Open found no file and asked whether to create one; dropping that question leaves
    // what the second Open asks.
    core_.askCalls.clear();
    auto second = Open();
    EXPECT_FALSE(second->IsOpen());
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "There is already a user connected to the Tessarune database.\nA database server "
                                      "is required to connect more users.");
    EXPECT_TRUE(core_.askCalls[0].warning);
    first.reset();
    auto third = Open();
    EXPECT_TRUE(third->IsOpen()) << "the lock goes with the first manager";
}

// The lock was taken on the path's text ("<path>.lock"): the same file under
// another name was opened by two programs at once, which then wrote into
// one experiment. The lock is on the file, whatever name reaches it.
TEST_F(SqliteDatabaseTest, TheSameFileUnderAnotherNameIsRefusedLikeTheFileItself)
{
    const fs::path file = dir_ / "data/lab.db";
    fs::create_directories(file.parent_path());
    UseFile(file);
    auto first = Open();
    ASSERT_TRUE(first->IsOpen());
    fs::create_directories(dir_ / "other");
    // The links need an existing target, so they are made after the first Open created the file. A
    // hard link has no path to resolve back to the original; the file's identity alone shows that
    // both names are one file.
    fs::create_symlink(file, dir_ / "other/link.db");
    fs::create_hard_link(file, dir_ / "other/hard.db");
    fs::create_directory_symlink(dir_ / "data", dir_ / "linked-folder");
    const struct {
        const char* name;
        fs::path path;
    } rows[] = {
        {"a symbolic link to the file", dir_ / "other/link.db"},
        {"a hard link", dir_ / "other/hard.db"},
        {"a path through a linked folder", dir_ / "linked-folder/lab.db"},
        {"a path with dots", dir_ / "other/../data/./lab.db"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        core_.askCalls.clear();
        MapConfigStore other;
        other.WriteLong("DB type", DatabaseManager::kSqlite);
        other.WriteString("Access file path", row.path.string());
        auto second = Open(other);
        EXPECT_FALSE(second->IsOpen());
        EXPECT_EQ(AskTexts(), std::vector<std::string>{"There is already a user connected to the Tessarune "
                                                       "database.\nA database server is required to connect more "
                                                       "users."});
    }
    EXPECT_TRUE(first->ExecuteSql("SELECT COUNT(*) FROM tqt_versions")) << "the first connection still works";
    first.reset();
    MapConfigStore later;
    later.WriteLong("DB type", DatabaseManager::kSqlite);
    later.WriteString("Access file path", (dir_ / "other/link.db").string());
    EXPECT_TRUE(Open(later)->IsOpen()) << "the lock goes with the first manager";
}

// A second mount of the file (here a bind mount of the file onto another
// path, made in a mount namespace of a child process, which is the second
// program) leads to the same lock. Needs the right to mount; skipped
// without it.
TEST_F(SqliteDatabaseTest, TheSameFileThroughABindMountIsRefusedInAnotherProgram)
{
    const fs::path file = dir_ / "data/lab.db";
    fs::create_directories(file.parent_path());
    UseFile(file);
    auto first = Open();
    ASSERT_TRUE(first->IsOpen());
    const fs::path mounted = dir_ / "mnt/lab.db";
    fs::create_directories(mounted.parent_path());
    // A bind mount of a file needs an existing file as its mount point.
    std::ofstream(mounted).put('\0');

    constexpr int kRefused = 0, kOpened = 1, kNoMount = 77;
    // The child gets copies of the fixture and of first, while the parent goes on holding the
    // lock. The exit code carries the result back: a GoogleTest failure recorded in the child
    // would be lost, so the child avoids the fixture's Open, which contains an EXPECT.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Making the whole tree private matters because a new namespace can start with shared mounts,
    // whose changes would spread back to the parent's. _exit skips destructors and exit handlers,
    // so the child's copies of the fixture are not torn down while the parent still uses the same
    // files.
    if (child == 0) {
        // The mounts stay in the child's own namespace.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(file.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(kNoMount);
        MapConfigStore config;
        config.WriteLong("DB type", DatabaseManager::kSqlite);
        config.WriteString("Access file path", mounted.string());
        // The copied core_ still holds the question from the parent's Open, which would make the
        // count below 2.
        core_.askCalls.clear();
        DatabaseManagerSQLite second(DatabaseServices{&config, &ui_, nullptr});
        // the child tells refusal from opening by IsOpen() and the question asked
        static_cast<void>(second.Open(core_, true));
        const bool refused = !second.IsOpen() && core_.askCalls.size() == 1 &&
                             core_.askCalls[0].text.starts_with("There is already a user connected");
        ::_exit(refused ? kRefused : kOpened);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    if (WEXITSTATUS(status) == kNoMount)
        GTEST_SKIP() << "no right to mount here";
    EXPECT_EQ(WEXITSTATUS(status), kRefused) << "the program behind the bind mount opened the file";
}

TEST_F(SqliteDatabaseTest, AMissingFileIsCreatedOnlyWhenTheUserSaysYes)
{
    const fs::path file = dir_ / "sub/new.db";
    UseFile(file);
    core_.QueueAnswer(false);
    auto declined = Open();
    EXPECT_FALSE(declined->IsOpen());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(AskTexts(), std::vector<std::string>{"The database file '" + file.string() +
                                                   "' does not exist.\nDo you want to create an empty one?"});
    EXPECT_TRUE(core_.askCalls[0].question);
    declined.reset();

    // No answer is queued this time, so RecordingCore's default applies; the checks below rely on
    // it being yes. The missing parent folder is created along with the file.
    auto accepted = Open();
    EXPECT_TRUE(accepted->IsOpen());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(dir_ / "sub/tq_images")) << "only the first start makes the images folder";
    // With no folder queued, ChooseFolder reports a cancelled choice, and the database is open all
    // the same.
    EXPECT_EQ(ui_.folderQuestions.size(), 1u) << "the user is asked for the images folder instead";
}

TEST_F(SqliteDatabaseTest, AFileThatIsNoDatabaseCannotBeOpened)
{
    // These 4096 bytes lack the header SQLite looks for. An empty file would not do, because
    // SQLite takes one as a new database.
    const fs::path file = dir_.WriteFile("notes.db", std::string(4096, 'x'));
    UseFile(file);
    auto db = Open();
    EXPECT_FALSE(db->IsOpen());
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(ui_.errors[0].message,
              "Could not open the database file '" + file.string() + "'.\nMake sure it is a valid SQLite database file.");
    EXPECT_FALSE(ui_.errors[0].withTerminate);
    EXPECT_EQ(fs::file_size(file), 4096u) << "the file is left as it was";
}

TEST_F(SqliteDatabaseTest, AnEmptyFileSettingOpensNothing)
{
    // Writes the key with an empty value, unlike a first start, where the key is absent. The
    // result is an error dialog and no offer to create a file.
    UseFile("");
    auto db = Open();
    EXPECT_FALSE(db->IsOpen());
    ASSERT_EQ(ui_.errors.size(), 1u);
    EXPECT_EQ(ui_.errors[0].message,
              "Could not open the database file ''.\nMake sure it is a valid SQLite database file.");
    EXPECT_TRUE(core_.askCalls.empty());
}

TEST_F(SqliteDatabaseTest, AFolderThatCannotHoldTheFileGivesCannotCreateFile)
{
    struct Row {
        const char* name;
        fs::path file;
    };
    std::vector<Row> rows;
    // A "folder" that is a plain file refuses even the superuser.
    dir_.WriteFile("plain", "x");
    rows.push_back({"folder is a file", dir_ / "plain/tq_data.db"});
    // The superuser ignores permission bits, so for it this row would create the file and fail the
    // test.
    if (::geteuid() != 0) {
        fs::create_directories(dir_ / "locked");
        ::chmod((dir_ / "locked").c_str(), 0555);
        rows.push_back({"read-only folder", dir_ / "locked/tq_data.db"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        core_.askCalls.clear();
        MapConfigStore config;
        config.WriteLong("DB type", DatabaseManager::kSqlite);
        config.WriteString("Access file path", row.file.string());
        core_.QueueAnswer(true);
        auto db = Open(config);
        EXPECT_FALSE(db->IsOpen());
        ASSERT_EQ(core_.askCalls.size(), 2u);
        const std::string& text = core_.askCalls[1].text;
        // rfind with position 0 can match at the start alone, so this tests a prefix. The reason
        // in the brackets is left open, and the next check looks at how it closes.
        EXPECT_EQ(text.rfind("Cannot create file '" + row.file.string() + "'\n(", 0), 0u) << text;
        EXPECT_EQ(text.substr(text.size() - 2), ")\n");
        EXPECT_TRUE(core_.askCalls[1].warning);
        EXPECT_FALSE(fs::exists(row.file));
    }
}

TEST_F(SqliteDatabaseTest, APathWithSemicolonsAndBracesNamesItsFileAndNothingElse)
{
    // In a connection string a semicolon ends an attribute, so left as it is this folder name
    // would yield a second NoCreat. The %20 is literal text in the name and must not be decoded to
    // a space.
    const fs::path file = dir_ / "a;NoCreat=0;b {c}%20" / "lab.db";
    UseFile(file);
    auto db = Open();
    ASSERT_TRUE(db->IsOpen()) << (ui_.errors.empty() ? "" : ui_.errors[0].details);
    EXPECT_TRUE(fs::is_regular_file(file));
    // Reserved characters are percent-encoded in the file URI: the semicolon becomes %3B, the
    // space %20 and the percent sign itself %25, while slashes stay. Passing false gives
    // NoCreat=1, which keeps the driver from creating a missing file.
    EXPECT_EQ(DatabaseManagerSQLite::ConnectionStringForFile("/x/a;b %.db", false),
              "DRIVER=SQLite3;Database=file:/x/a%3Bb%20%25.db;NoCreat=1;Timeout=2000;FKSupport=1;JournalMode=WAL;"
              "SyncPragma=FULL");
}

TEST_F(SqliteDatabaseTest, ALocalFileLogsAheadAndSyncsEveryCommit)
{
    UseFile(dir_ / "lab.db");
    // The checks below are meant for a local file. Write-ahead logging needs memory shared between
    // its users, which network file systems do not offer, so a temporary folder on one would test
    // another case.
    ASSERT_FALSE(DatabaseManagerSQLite::OnNetworkFileSystem(dir_ / "lab.db"));
    auto db = Open();
    ASSERT_TRUE(db->IsOpen());
    std::string mode;
    ASSERT_TRUE(db->QueryValue("PRAGMA journal_mode", mode));
    EXPECT_EQ(mode, "wal");
    int sync = -1;
    ASSERT_TRUE(db->QueryValue("PRAGMA synchronous", sync));
    EXPECT_EQ(sync, 2);  // FULL
    // A page cache of 64 MB, and a checkpoint every 8000 pages of log.
    int cache = 0;
    // SQLite reads a negative cache size as KiB and a positive one as pages: -65536 is 65536 KiB,
    // or 64 MB.
    ASSERT_TRUE(db->QueryValue("PRAGMA cache_size", cache));
    EXPECT_EQ(cache, -65536);
    int checkpoint = 0;
    ASSERT_TRUE(db->QueryValue("PRAGMA wal_autocheckpoint", checkpoint));
    EXPECT_EQ(checkpoint, 8000);
    // What a commit wrote is there for the next connection.
    ASSERT_TRUE(db->ExecuteSql("CREATE TABLE probe (x INT)"));
    ASSERT_TRUE(db->ExecuteSql("INSERT INTO probe VALUES (7)"));
    EXPECT_TRUE(db->Commit());
    // The file has to be released before another manager can open it; the 7 read below then comes
    // from the file and not from this connection's state.
    db.reset();
    auto other = Open();
    ASSERT_TRUE(other->IsOpen());
    int x = 0;
    ASSERT_TRUE(other->QueryValue("SELECT x FROM probe", x));
    EXPECT_EQ(x, 7);
}

TEST_F(SqliteDatabaseTest, ForeignKeysAreEnforced)
{
    UseFile(dir_ / "lab.db");
    auto db = Open();
    ASSERT_TRUE(db->IsOpen());
    // SQLite's usual default is to leave foreign keys unchecked until a connection turns them on,
    // here through FKSupport=1 in the connection string. A new database has no row that 999 could
    // refer to, and 19 is SQLITE_CONSTRAINT.
    EXPECT_FALSE(db->ExecuteSql("INSERT INTO tqt_gels (valid_from, exper_id, id) VALUES (999, 999, 1)"));
    EXPECT_EQ(db->Errors().NativeError(), 19);
}

TEST_F(SqliteDatabaseTest, CreateNewDatabaseMakesAFileAndRefusesAnExistingOne)
{
    UseFile(dir_ / "lab.db");
    DatabaseManagerSQLite db({&config_, &ui_, nullptr});
    const fs::path file = dir_ / "other.db";
    EXPECT_TRUE(db.CreateNewDatabase(&core_, "", file.string(), "", "", "", "", true, true, false, "", 0));
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_FALSE(db.CreateNewDatabase(&core_, "", file.string(), "", "", "", "", true, true, false, "", 0));
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Cannot create file '" + file.string() + "'\n(the file exists already)\n");
    UseFile(file);
    EXPECT_TRUE(Open()->IsOpen());
}

// In a fresh process (the death-test child runs the test binary again),
// the first manager sets the SQLite library up before the driver starts it:
// the library keeps no memory statistics, so the memory it reports in use
// stays 0 while a database is open and written; otherwise it counts every
// allocation. The rows still arrive.
TEST_F(SqliteDatabaseTest, TheLibraryKeepsNoMemoryStatistics)
{
    // SQLite takes its global configuration before it is initialised and refuses it later. A child
    // that was merely forked would inherit a library that earlier tests had already started,
    // whereas this style runs the test body anew up to the EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    UseFile(dir_ / "lab.db");
    // RTLD_NOLOAD returns a handle if the library is already in the process and does not load it
    // otherwise. When the library or the function is not found, bytes is -1 and the child exits
    // with 1. Passing takes both exit code 0 and the matching text on stderr, so a failing run
    // shows the numbers.
    EXPECT_EXIT(
        {
            auto db = Open();
            void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
            using MemoryUsed = long long (*)();
            const auto used = library != nullptr
                                  ? reinterpret_cast<MemoryUsed>(dlsym(library, "sqlite3_memory_used"))
                                  : nullptr;
            int rows = 0;
            bool written = db->IsOpen() && db->ExecuteSql("CREATE TABLE probe (x INT)") &&
                           db->ExecuteSql("INSERT INTO probe VALUES (1), (2), (3)");
            EXPECT_TRUE(db->Commit());
            written = written && db->QueryValue("SELECT COUNT(*) FROM probe", rows) && rows == 3;
            const long long bytes = used != nullptr ? used() : -1;
            std::fprintf(stderr, "written %d, memory in use %lld\n", written ? 1 : 0, bytes);
            std::exit(written && bytes == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "written 1, memory in use 0");
}

}  // namespace
