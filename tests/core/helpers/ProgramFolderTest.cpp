/*
 * Checks how a program's folder is taken from a command line and how it is found for the running
 * process. The text cases need no such files to exist, while the second test looks at the real
 * file system.
 */
#include "core/helpers/ExecutableFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(GetProgramFolder, FollowsTheCommandLineExamples)
{
    struct Row {
        const char* name;
        std::string commandLine;
        std::string folder;
    };
    // The name ends at its closing quote, or at the first blank if unquoted, and is then cut
    // before the last separator. A name without a folder part gives a dot, as does /tessarune.
    const Row rows[] = {
        {"quoted path with options", "\"D:\\Program Files\\App\\app.exe\" -login x", "D:\\Program Files\\App"},
        {"bare file name", "app.exe", "."},
        {"drive letter and file name", "D:app.exe", "D:"},
        {"unquoted path and batch file", "D:\\tools\\app.exe batch.txt", "D:\\tools"},
        {"empty command line", "", "."},
        {"apostrophe quotes", "'/opt/tq/bin/tessarune' run", "/opt/tq/bin"},
        {"quoted name with blanks", "\"/home/a b/tessarune\"", "/home/a b"},
        {"unquoted name stops at a blank", "/usr/bin/tessarune /tmp/x/batch.txt", "/usr/bin"},
        {"separator only at the start", "/tessarune", "."},
        {"quoted bare name", "\"app.exe\" -x", "."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProgramFolderFromCommandLine(row.commandLine), row.folder);
    }
}

TEST(GetProgramFolder, IsTheFolderOfTheRunningExecutable)
{
    const std::filesystem::path folder = GetProgramFolder();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The test program must therefore be built under the name core_tests.
    EXPECT_TRUE(std::filesystem::exists(folder / "core_tests"));
    EXPECT_NE(folder.string().back(), '/');
}

}  // namespace
