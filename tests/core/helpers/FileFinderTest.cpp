/*
 * Builds small trees in a temporary folder, searches them with FileFinder and compares the whole
 * ordered list of paths. A search is set up by SetDepth and Start, then read with NextFile until
 * it gives an empty string, or through Found. The expected lists fix the order: a folder's
 * matching files come first, sorted by byte value, then its subfolders, each searched to its end.
 * Paths are relative to the folder named in the pattern. MatchesWildcard is tested on its own from
 * a table.
 */
#include "core/helpers/FileFinder.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

// GoogleTest makes a new fixture for each test, so each one starts with its own dir_ and sees no
// files of another.
class FileFinderTest : public ::testing::Test {
protected:
    void addFile(const std::string& relative) { dir_.WriteFile(relative, "x"); }
    void addFolder(const std::string& relative) { fs::create_directories(dir_ / relative); }
    void linkTo(const std::string& relative, const fs::path& target) { fs::create_symlink(target, dir_ / relative); }
    std::string pattern(const std::string& namePattern) const { return (dir_.Path() / namePattern).string(); }

    // Every path the finder hands out, read through NextFile.
    static Paths drain(FileFinder& finder)
    {
        Paths paths;
        // The empty string is the end mark, so it can never stand for a path here.
        for (std::string f = finder.NextFile(); !f.empty(); f = finder.NextFile())
            paths.push_back(f);
        return paths;
    }

    // Runs one complete search with a finder of its own, so no list or depth is left over from an
    // earlier call. The depth is set before Start.
    Paths find(const std::string& namePattern, int depth)
    {
        FileFinder finder;
        finder.SetDepth(depth);
        finder.Start(pattern(namePattern));
        return drain(finder);
    }

    // A small tree with files at three levels.
    void addTree()
    {
        // Files are created out of order, b before a and sub2 before sub1, so a sorted result
        // cannot come from the order of creation.
        for (const char* f : {"b.tif", "a.tif", "notes.txt", "sub2/c.tif", "sub1/d.tif", "sub1/deeper/e.tif",
                              "sub1/deeper/f.txt"})
            addFile(f);
    }

    testenv::TempDir dir_;
};

TEST_F(FileFinderTest, DepthOneReturnsOnlyThePatternsOwnFolder)
{
    addTree();
    EXPECT_EQ(find("*.tif", 1), (Paths{"a.tif", "b.tif"}));
}

TEST_F(FileFinderTest, DepthTwoAddsOneLevelOfSubfolders)
{
    addTree();
    EXPECT_EQ(find("*.tif", 2), (Paths{"a.tif", "b.tif", "sub1/d.tif", "sub2/c.tif"}));
}

TEST_F(FileFinderTest, DepthZeroOrBelowSearchesTheWholeTreeDepthFirst)
{
    addTree();
    // The whole of sub1, with its deeper folder, comes before sub2; a search level by level would
    // put sub2/c.tif ahead of sub1/deeper/e.tif.
    const Paths all{"a.tif", "b.tif", "sub1/d.tif", "sub1/deeper/e.tif", "sub2/c.tif"};
    for (int depth : {0, -1, -7}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(find("*.tif", depth), all);
    }
    // The pattern's own folder counts as level 1, so sub1/deeper is level 3 and this depth just
    // reaches it.
    EXPECT_EQ(find("*.tif", 3), all);
}

TEST_F(FileFinderTest, NewFinderSearchesWithoutLimit)
{
    addTree();
    FileFinder finder;
    EXPECT_EQ(finder.Depth(), -1);
    finder.Start(pattern("*.txt"));
    EXPECT_EQ(drain(finder), (Paths{"notes.txt", "sub1/deeper/f.txt"}));
}

TEST_F(FileFinderTest, HiddenFilesAndFoldersAreLeftOut)
{
    addFile("seen.tif");
    addFile(".hidden.tif");
    addFile(".cache/inside.tif");
    addFile("visible/.also-hidden.tif");
    addFile("visible/shown.tif");
    // The pattern * would match the dotted names too, so their absence shows a rule apart from the
    // wildcard. It covers a visible file inside a hidden folder as well.
    EXPECT_EQ(find("*", 0), (Paths{"seen.tif", "visible/shown.tif"}));
}

TEST_F(FileFinderTest, FoldersAreNotReturnedAsFiles)
{
    addFolder("match.tif");
    addFile("file.tif");
    EXPECT_EQ(find("*.tif", 1), (Paths{"file.tif"}));
}

TEST_F(FileFinderTest, LettersMatchWithoutRegardToCase)
{
    addFile("GEL1.TIF");
    addFile("gel2.tif");
    addFile("Gel3.Tif");
    // Matching ignores case but sorting does not: capitals have lower byte values, so GEL1
    // precedes Gel3 at the second letter and gel2 comes last.
    EXPECT_EQ(find("*.tif", 1), (Paths{"GEL1.TIF", "Gel3.Tif", "gel2.tif"}));
}

TEST_F(FileFinderTest, SymbolicLinkLoopEnds)
{
    addFile("top.tif");
    addFile("a/in-a.tif");
    linkTo("a/loop", dir_.Path());      // back to the root
    linkTo("a/self", dir_ / "a");        // to its own folder
    linkTo("a/file-link.tif", dir_ / "top.tif");
    linkTo("dangling.tif", dir_ / "missing.tif");
    // Links to folders are not followed; a link to a file is a file; a link
    // to nothing is not.
    EXPECT_EQ(find("*.tif", 0), (Paths{"top.tif", "a/file-link.tif", "a/in-a.tif"}));
}

TEST_F(FileFinderTest, LinkedFolderOutsideIsNotSearched)
{
    testenv::TempDir outside;
    outside.WriteFile("far.tif", "x");
    addFile("near.tif");
    linkTo("elsewhere", outside.Path());
    EXPECT_EQ(find("*.tif", 0), (Paths{"near.tif"}));
}

TEST_F(FileFinderTest, PatternThroughALinkedFolderIsSearched)
{
    // The folder named in the pattern itself may be reached through a link.
    testenv::TempDir outside;
    outside.WriteFile("far.tif", "x");
    linkTo("elsewhere", outside.Path());
    // The result is far.tif without elsewhere/, because paths start below the folder given in the
    // pattern.
    EXPECT_EQ(find("elsewhere/*.tif", 1), (Paths{"far.tif"}));
}

TEST_F(FileFinderTest, MissingFolderOrFileAsFolderFindsNothing)
{
    addFile("plain.tif");
    EXPECT_TRUE(find("no-such-folder/*.tif", 0).empty());
    EXPECT_TRUE(find("plain.tif/*.tif", 0).empty());
}

TEST_F(FileFinderTest, PatternWithoutFolderSearchesTheCurrentFolder)
{
    addFile("here.tif");
    addFile("sub/below.tif");
    // The current folder belongs to the whole process, so it is put back before the comparison and
    // later tests do not run inside the temporary folder.
    const fs::path previous = fs::current_path();
    fs::current_path(dir_.Path());
    FileFinder finder;
    finder.Start("*.tif");
    const Paths found = drain(finder);
    fs::current_path(previous);
    EXPECT_EQ(found, (Paths{"here.tif", "sub/below.tif"}));
}

TEST_F(FileFinderTest, DeepTreeIsSearchedToTheBottom)
{
    std::string path;
    // The file lies 200 folders below the root, which is itself level 1. Depth 200 therefore stops
    // one folder short and 201 finds the file.
    for (int level = 0; level < 200; ++level)
        path += "d/";
    addFile(path + "bottom.tif");
    EXPECT_EQ(find("*.tif", 0), (Paths{path + "bottom.tif"}));
    EXPECT_TRUE(find("*.tif", 200).empty());
    EXPECT_EQ(find("*.tif", 201), (Paths{path + "bottom.tif"}));
}

TEST_F(FileFinderTest, UnreadableFolderContributesNothingAndTheSearchGoesOn)
{
    addFile("a/one.tif");
    addFile("b/secret.tif");
    addFile("c/three.tif");
    // Open to everyone whatever the umask, except the one folder.
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    for (const char* p : {"", "a", "c", "a/one.tif", "c/three.tif"})
        fs::permissions(dir_ / p, open);
    fs::permissions(dir_ / "b", fs::perms::none);

    // Root reads every folder, so the search runs in a child process that
    // gives up root first; the paths come back through a pipe.
    int channel[2];
    // The child writes its paths into channel[1] and the parent reads them from channel[0].
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        // The group must be given up first: once the user is no longer root, the process may not
        // change its group. Exit code 2 tells the parent to skip the test.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        FileFinder finder;
        finder.Start(pattern("*.tif"));
        std::string text;
        for (const std::string& f : finder.Found())
            text += f + "\n";
        const bool written = write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        // _exit ends the child at once, without running destructors or the rest of the test
        // program, so the child does not clean up the folder the parent still uses. Code 3 reports
        // an incomplete write.
        _exit(written ? 0 : 3);
    }
    // The parent has to close its own write end, or read would wait forever instead of returning 0
    // when the child ends.
    close(channel[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Access is given back before the child's result is checked, because those checks can leave
    // the test early and an ordinary user could not delete b/secret.tif from a closed folder.
    fs::permissions(dir_ / "b", fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "cannot drop root privileges here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text, "a/one.tif\nc/three.tif\n");
}

TEST_F(FileFinderTest, NextFileOnAnEmptyListKeepsReturningEmpty)
{
    FileFinder finder;
    EXPECT_EQ(finder.NextFile(), "");
    EXPECT_EQ(finder.NextFile(), "");
    finder.Start(pattern("*.none"));
    EXPECT_EQ(finder.NextFile(), "");
    EXPECT_EQ(finder.NextFile(), "");
}

TEST_F(FileFinderTest, NextFileStaysEmptyAfterTheLastPath)
{
    addFile("only.tif");
    FileFinder finder;
    finder.Start(pattern("*.tif"));
    EXPECT_EQ(finder.NextFile(), "only.tif");
    EXPECT_EQ(finder.NextFile(), "");
    EXPECT_EQ(finder.NextFile(), "");
}

TEST_F(FileFinderTest, SecondStartReplacesTheListAndEmptyPatternRewindsIt)
{
    addFile("one.tif");
    addFile("two.tif");
    addFile("three.png");
    FileFinder finder;
    finder.Start(pattern("*.tif"));
    EXPECT_EQ(finder.NextFile(), "one.tif");

    // Only one.tif was read so far; two.tif must not turn up after the new Start.
    finder.Start(pattern("*.png"));
    EXPECT_EQ(drain(finder), (Paths{"three.png"}));

    // The list was read to its end above, so getting three.png again shows that the empty pattern
    // goes back to the start and keeps the list.
    finder.Start("");
    EXPECT_EQ(drain(finder), (Paths{"three.png"}));
}

TEST(MatchesWildcard, FollowsStarAndQuestionMark)
{
    struct Row {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // The pattern must cover the whole name: *.tif refuses gel.tiff. A star may stand for nothing,
    // a question mark may not, and *.* needs a real dot. In abcabcabd the star must give up its
    // first tries at abc before abd fits. The long row of a's has no c, so a matcher that tries
    // every split between the stars would take very long.
    const Row rows[] = {
        {"gel.tif", "*.tif", true},
        {"gel.tiff", "*.tif", false},
        {"gel.tif", "*", true},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"gel1.tif", "gel?.tif", true},
        {"gel12.tif", "gel?.tif", false},
        {"gel.tif", "gel?.tif", false},
        {"g\xC3\xA9l.tif", "g?l.tif", true},   // '?' is one character, not one byte
        {"GEL.TIF", "gel.tif", true},
        {"abcabcabd", "*abd", true},
        {"abcabcabc", "*abd", false},
        {"a.b.c", "*.*", true},
        {"abc", "*.*", false},
        {"x*y", "x*y", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
        {"scan_001.gel", "scan_??1.*", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " ~ " + row.pattern);
        EXPECT_EQ(MatchesWildcard(row.name, row.pattern), row.matches);
    }
}

}  // namespace
