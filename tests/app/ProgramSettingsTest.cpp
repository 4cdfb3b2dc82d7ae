/*
 * Checks how program settings are taken over from an earlier file, opened, written and located.
 * The migration tests write both files as text, run MigrateSettings with a cipher whose output can
 * be read, then look at the result through a newly opened config, or as raw bytes where the disk
 * content matters. The other file tests call OpenSettingsFile directly and cover permissions,
 * immediate writing, damaged content and paths that cannot be used. The last test changes an
 * environment variable of the whole process and puts it back.
 */
#include "app/ProgramSettings.h"
#include "app/WindowGeometry.h"

#include "tests/support/NonRegularFiles.h"
#include "tests/support/TestEnv.h"

#include <iostream>

#include <fstream>
#include <sstream>
#include <vector>

#include <wx/fileconf.h>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so two results can be compared for an untouched
// file. A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A cipher that shows it was called and with what.
std::string FakeCipher(const std::string& plain) { return "enc(" + std::string(plain.rbegin(), plain.rend()) + ")"; }

// Both paths are handed to MigrateSettings explicitly, so these tests do not depend on the user's
// own configuration folder. GoogleTest makes a new fixture object for each test, and with it a new
// folder.
class SettingsMigration : public ::testing::Test {
protected:
    fs::path Earlier() const { return dir / "Halvorith" / "Tessarune3.conf"; }
    fs::path Current() const { return dir / "Marvello" / "Tessarune.conf"; }

    // The relative paths here and in WriteCurrent repeat those of Earlier() and Current(). Change
    // them together, or Migrate() looks for a file the test did not write.
    void WriteEarlier(const std::string& text) const { dir.WriteFile("Halvorith/Tessarune3.conf", text); }
    void WriteCurrent(const std::string& text) const { dir.WriteFile("Marvello/Tessarune.conf", text); }
    void Migrate() const { settings::MigrateSettings(Earlier(), Current(), FakeCipher); }

    std::unique_ptr<wxFileConfig> OpenCurrent() const { return settings::OpenSettingsFile(Current()); }

    testenv::TempDir dir;
};

// Entries before the first bracketed line belong to the root group, and a slash in a group name
// makes a nested group. The four backslashes are two in the file, which wxFileConfig reads as one.
constexpr const char* kEarlierFixture =
    "xPos=120\n"
    "DefaultColors=Heat map\n"
    "DB pw=s3cret\n"
    "HTMLREPORT_TRANSFORMPATH=C:\\\\xalan\n"
    "[Wizard]\n"
    "profile=2\n"
    "[Sarnoquel]\n"
    "host=ids.example.org\n"
    "[Sarnoquel/Deeper]\n"
    "hidden=1\n";

TEST_F(SettingsMigration, CopiesValuesAndFirstLevelGroupsButNotDeeperOnes)
{
    WriteEarlier(kEarlierFixture);
    const std::string earlierBefore = ReadAll(Earlier());

    Migrate();

    const auto current = OpenCurrent();
    EXPECT_EQ(current->ReadLong("xPos", 0), 120);
    EXPECT_EQ(current->Read("DefaultColors", ""), "Heat map");
    EXPECT_EQ(current->ReadLong("Wizard/profile", 0), 2);
    EXPECT_EQ(current->Read("Sarnoquel/host", ""), "ids.example.org");
    EXPECT_FALSE(current->HasEntry("Sarnoquel/Deeper/hidden"));
    // The group is checked as well as its entry, because an empty group left behind would pass the
    // entry check.
    EXPECT_FALSE(current->HasGroup("Sarnoquel/Deeper"));
    EXPECT_EQ(ReadAll(Earlier()), earlierBefore) << "the earlier settings must stay untouched";
}

TEST_F(SettingsMigration, OldPlainPasswordIsEncipheredAndRemoved)
{
    WriteEarlier(kEarlierFixture);
    Migrate();
    const auto current = OpenCurrent();
    // The cipher reverses its input, so "s3cret" becomes "enc(terc3s)". That shows it got the
    // exact old value, and it keeps the search for "s3cret" on disk meaningful: an unreversed text
    // would be found inside the enciphered one.
    EXPECT_EQ(current->Read("DB password", ""), "enc(terc3s)");
    EXPECT_FALSE(current->HasEntry("DB pw"));
    EXPECT_FALSE(current->HasEntry("HTMLREPORT_TRANSFORMPATH"));
    EXPECT_EQ(ReadAll(Current()).find("s3cret"), std::string::npos) << "no plain password on disk";
}

TEST_F(SettingsMigration, SecondStartCopiesNothingAgain)
{
    WriteEarlier(kEarlierFixture);
    Migrate();
    // The earlier file changes between the two runs, so a second copy would show up as xPos 999
    // and a group New.
    WriteEarlier("xPos=999\n[New]\nkey=1\n");
    Migrate();
    const auto current = OpenCurrent();
    EXPECT_EQ(current->ReadLong("xPos", 0), 120);
    EXPECT_FALSE(current->HasGroup("New"));
}

// There is no earlier file here, so the old password entry must also be converted when it already
// stands in the current file.
TEST_F(SettingsMigration, EmptyOldPasswordBecomesAnEmptyStoredPassword)
{
    WriteCurrent("DB pw=\nwidth=800\n");
    Migrate();
    const auto current = OpenCurrent();
    EXPECT_TRUE(current->HasEntry("DB password"));
    // The default "x" tells a stored empty value from a missing entry. FakeCipher would turn an
    // empty text into "enc()", so the empty result also shows that no cipher output is stored for
    // an empty password.
    EXPECT_EQ(current->Read("DB password", "x"), "");
    EXPECT_FALSE(current->HasEntry("DB pw"));
    EXPECT_EQ(current->ReadLong("width", 0), 800);
}

TEST_F(SettingsMigration, WithoutEarlierSettingsNoFileIsCreated)
{
    Migrate();
    EXPECT_FALSE(fs::exists(Current()));
}

TEST_F(SettingsMigration, CopyConfigEntriesVisitsOnlyTheCurrentGroup)
{
    WriteEarlier("a=1\n[G]\nb=2\n");
    const auto source = settings::OpenSettingsFile(Earlier());
    const auto target = OpenCurrent();
    // Both configs stand at their root path, so one call copies a and leaves b in group G behind.
    settings::CopyConfigEntries(*source, *target);
    EXPECT_EQ(target->ReadLong("a", 0), 1);
    EXPECT_FALSE(target->HasEntry("G/b"));
}

class SettingsFile : public ::testing::Test {
protected:
    testenv::TempDir dir;
};

TEST_F(SettingsFile, IsReadableByItsOwnerOnly)
{
    const fs::path file = dir / "Marvello" / "Tessarune.conf";
    dir.WriteFile("Marvello/Tessarune.conf", "xPos=1\n");
    fs::permissions(file, fs::perms::all);  // an older, world-readable file
    // The config is a temporary that is destroyed at the end of this statement, so the file is
    // closed and written before its permissions are read.
    settings::OpenSettingsFile(file)->Write("DB password", "x");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// The writer stays alive during both reads, so the text found on disk cannot come from a flush in
// its destructor.
TEST_F(SettingsFile, EveryWriteReachesTheDiskAtOnce)
{
    const fs::path file = dir / "Marvello" / "Tessarune.conf";
    const auto writer = settings::OpenSettingsFile(file);
    writer->Write("height", 700L);
    // Deleting an entry that does not exist must not disturb the height written just before. The
    // false keeps a group even when its last entry goes.
    writer->DeleteEntry("nothing", false);
    EXPECT_NE(ReadAll(file).find("height=700"), std::string::npos);
    writer->DeleteEntry("height", false);
    EXPECT_EQ(ReadAll(file).find("height"), std::string::npos);
}

// Each line is broken in its own way: control bytes, an unclosed group, a word for a number, a
// missing key, an empty value and a number with a letter behind it. So width=12x gives the default
// 964, not 12, and the absent height gives 600.
TEST_F(SettingsFile, CorruptContentGivesTheDefaults)
{
    const fs::path file = dir.WriteFile("Marvello/Tessarune.conf",
                                        "\x01\x02 garbage\n[unclosed\nxPos=abc\n=novalue\nyPos=\nwidth=12x\n");
    const auto config = settings::OpenSettingsFile(file);
    const WindowGeometry g = ReadWindowGeometry(*config);
    EXPECT_EQ(g.x, 30);
    EXPECT_EQ(g.y, 50);
    EXPECT_EQ(g.width, 964);
    EXPECT_EQ(g.height, 600);
    EXPECT_FALSE(g.maximized);
}

TEST_F(SettingsFile, AFolderThatCannotBeWrittenKeepsTheValuesInMemory)
{
    // A regular file where the folder should be: no one, not even root, can
    // create the settings folder below it.
    const fs::path blocker = dir.WriteFile("blocker", "x");
    const auto config = settings::OpenSettingsFile(blocker / "Marvello" / "Tessarune.conf");
    // Write must report success even though nothing can reach the disk, so callers go on as usual.
    EXPECT_TRUE(config->Write("xPos", 77L));
    EXPECT_EQ(config->ReadLong("xPos", 0), 77);
}

// A settings file that was a named pipe held the start-up for ever (its
// opening waits for a writer), out of reach of SIGTERM. Nothing that is no
// regular file is opened: its problem is named, the settings work in
// memory, the migration leaves it alone, and it stays what it was. A link
// counts as what it points to.
TEST_F(SettingsFile, ASettingsFileThatIsNoRegularFileIsNeitherReadNorWritten)
{
    struct Row {
        std::string name;
        testenv::NonRegularFile kind;
        bool throughLink;
    };
    std::vector<Row> rows;
    for (const testenv::NonRegularFile kind : testenv::AllNonRegularFiles())
        rows.push_back({testenv::NonRegularFileName(kind), kind, false});
    // With a link, the pipe is made beside the settings folder and the settings path only points
    // to it.
    rows.push_back({"a link to a named pipe", testenv::NonRegularFile::NamedPipe, true});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own folder, so nothing planted for one row is in the way of the next.
        const testenv::TempDir home;
        const fs::path file = home / "Marvello" / "Tessarune.conf";
        fs::create_directories(file.parent_path());
        const fs::path planted = row.throughLink ? home / "pipe" : file;
        // A non-empty text is the reason this kind could not be made here. The row is then skipped
        // with a note, and the others still run.
        if (const std::string why = testenv::PlantNonRegularFile(row.kind, planted); !why.empty()) {
            std::cerr << "skipped " << row.name << ": " << why << "\n";
            continue;
        }
        if (row.throughLink)
            fs::create_symlink(planted, file);
        EXPECT_EQ(settings::SettingsFileProblem(file),
                  "The settings file '" + file.string() +
                      "' is not a regular file: the program's settings are neither read from it nor saved to it in "
                      "this session.");

        // The migration needs something to copy, or leaving the settings path alone would prove
        // nothing.
        home.WriteFile("Halvorith/Tessarune3.conf", kEarlierFixture);
        settings::MigrateSettings(home / "Halvorith" / "Tessarune3.conf", file, FakeCipher);
        {
            // The inner block destroys the config before the checks below, so a write from its
            // destructor would be noticed too.
            const auto config = settings::OpenSettingsFile(file);
            EXPECT_TRUE(config->Write("xPos", 77L));
            EXPECT_EQ(config->ReadLong("xPos", 0), 77);
            EXPECT_TRUE(config->Flush());
        }
        EXPECT_TRUE(testenv::IsStillNonRegularFile(row.kind, planted));
        if (row.throughLink) {
            // Saving by replacing the path would turn the link into a regular file and leave the
            // pipe intact, so the link is checked separately.
            EXPECT_TRUE(fs::is_symlink(file)) << "the link stays";
        }
    }
    // A regular file and a missing one have no problem.
    EXPECT_EQ(settings::SettingsFileProblem(dir.WriteFile("Marvello/Tessarune.conf", "xPos=1\n")), "");
    EXPECT_EQ(settings::SettingsFileProblem(dir / "missing.conf"), "");
}

TEST(SettingsLocation, FollowsXdgConfigHome)
{
    testenv::TempDir dir;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because the pointer from getenv may no longer be valid after setenv.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    EXPECT_EQ(settings::CurrentSettingsFile(), dir / "Marvello" / "Tessarune.conf");
    EXPECT_EQ(settings::EarlierSettingsFile(), dir / "Halvorith" / "Tessarune3.conf");
    setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
    EXPECT_NE(settings::ConfigFolder(), fs::path("relative/path"));
    // A variable that was not set is removed again rather than set to empty. The checks above are
    // EXPECTs, which do not leave the test, so this restore is reached even when one fails.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
