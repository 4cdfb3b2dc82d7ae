// Files written whole or not at all: the temporary name beside the target,
// the rename into place, and disks that fill up under the writer (a small
// tmpfs where the test may mount one, the write seam otherwise).
#include "core/base/OutputFile.h"

#include "tests/support/FullDisk.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Text long enough to need several blocks of the writer.
std::string LongText()
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(OutputFile, AFileWrittenWholeAppearsUnderItsNameAndNothingElseStays)
{
    testenv::TempDir dir;
    const fs::path path = dir / "table.csv";
    const std::string text = LongText();
    {
        OutputFile file(path.string());
        ASSERT_TRUE(file.IsOpen()) << file.Error();
        file.Stream() << text;
        EXPECT_FALSE(fs::exists(path)) << "nothing under the name before it is whole";
        ASSERT_TRUE(file.Commit()) << file.Error();
    }
    EXPECT_EQ(ReadAll(path), text);
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"table.csv"}));
}

TEST(OutputFile, AFileNotCommittedLeavesNothingAndTheOldFileStays)
{
    testenv::TempDir dir;
    const fs::path path = dir.WriteFile("table.csv", "old");
    {
        OutputFile file(path.string());
        file.Stream() << LongText();
    }
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"table.csv"}));
}

TEST(OutputFile, AFolderThatDoesNotExistIsNotOpen)
{
    testenv::TempDir dir;
    OutputFile file((dir / "missing" / "table.csv").string());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_NE(file.Error().find("No such file or directory"), std::string::npos) << file.Error();
    EXPECT_FALSE(file.Commit());
}

TEST(OutputFile, AFullDiskIsAFailureWithItsReasonAndLeavesTheOldFileAsItWas)
{
    const std::string text = LongText();
    struct Row {
        testenv::FullDiskKind kind;
        uint64_t freeBytes;
    };
    const Row rows[] = {
        {testenv::FullDiskKind::Tmpfs, 64 * 1024},          // the text needs more
        {testenv::FullDiskKind::WriteSeam, 0},              // the first block
        {testenv::FullDiskKind::WriteSeam, 100 * 1024},     // a later block
        {testenv::FullDiskKind::WriteSeam, text.size() - 1},  // the last byte
    };
    for (const Row& row : rows) {
        testenv::FullDisk disk(row.kind, row.freeBytes);
        SCOPED_TRACE(disk.Describe());
        if (!disk.CanRun())
            continue;
        const fs::path path = disk.Folder() / "table.csv";
        {
            std::ofstream(path, std::ios::binary) << "old";
        }
        OutputFile file(path.string());
        ASSERT_TRUE(file.IsOpen()) << file.Error();
        file.Stream() << text;
        EXPECT_FALSE(file.Commit());
        EXPECT_NE(file.Error().find("No space left on device"), std::string::npos) << file.Error();
        EXPECT_EQ(ReadAll(path), "old");
        EXPECT_EQ(Entries(disk.Folder()), (std::vector<std::string>{"table.csv"})) << "the temporary file is gone";
    }
}

// The copy of a file found in a folder others may write (the report
// generator's pictures): only a regular file is read, a link planted in its
// place is not followed, and a pipe does not hold the copy.
TEST(OutputFile, ACopyReadsOnlyARegularFileAndReplacesALinkAtItsTarget)
{
    const testenv::TempDir dir;
    const fs::path secret = dir.WriteFile("secret", "secret");
    fs::create_directories(dir / "folder");
    ::mkfifo((dir / "pipe").c_str(), 0600);
    fs::create_symlink(secret, dir / "link");
    const fs::path source = dir.WriteFile("picture.png", "picture");
    struct Row {
        const char* name;
        fs::path from;
        const char* error;  // nullptr: copied
    };
    const Row rows[] = {
        {"a regular file", source, nullptr},
        {"a link to a regular file", dir / "link", "cannot read '"},
        {"a folder", dir / "folder", "not a regular file"},
        {"a pipe", dir / "pipe", "not a regular file"},
        {"nothing", dir / "missing", "No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path target = dir / "copies" / row.name;
        fs::create_directories(target.parent_path());
        const fs::path victim = dir.WriteFile(std::string("victim of ") + row.name, "victim");
        fs::create_symlink(victim, target);
        std::string error;
        const bool copied = CopyRegularFile(row.from.string(), target.string(), error);
        EXPECT_EQ(copied, row.error == nullptr) << error;
        if (row.error == nullptr) {
            EXPECT_EQ(fs::symlink_status(target).type(), fs::file_type::regular);
            EXPECT_EQ(ReadAll(target), "picture");
        } else {
            EXPECT_NE(error.find(row.error), std::string::npos) << error;
            EXPECT_NE(error.find(row.from.string()), std::string::npos) << error;
        }
        EXPECT_EQ(ReadAll(victim), "victim") << "the link's target is never written";
    }
    EXPECT_EQ(ReadAll(secret), "secret");
}

// A table exported by a run as root onto a device node replaced the node
// with a regular file (every process of the machine lost the device), and
// one onto a named pipe replaced the pipe; nothing was said. What is no
// regular file is never replaced: the writer fails with "not a regular
// file" before it writes, and again when such a thing took the name while
// it wrote; a link is still replaced, never followed.
TEST(OutputFile, ANameHeldByAPipeADeviceASocketOrAFolderIsNeverReplaced)
{
    using testenv::NonRegularFile;
    for (const NonRegularFile kind : testenv::AllNonRegularFiles()) {
        SCOPED_TRACE(testenv::NonRegularFileName(kind));
        const testenv::TempDir dir;
        const fs::path path = dir / "table.csv";
        if (const std::string why = testenv::PlantNonRegularFile(kind, path); !why.empty()) {
            std::cerr << "skipped " << testenv::NonRegularFileName(kind) << ": " << why << "\n";
            continue;
        }
        const std::string refusal = "cannot write '" + path.string() + "': not a regular file";
        {
            OutputFile file(path.string());
            EXPECT_FALSE(file.IsOpen());
            EXPECT_EQ(file.Error(), refusal);
            file.Stream() << "table";
            std::string error;
            EXPECT_FALSE(file.Commit(error));
            EXPECT_EQ(error, refusal);
        }
        std::string error;
        EXPECT_FALSE(WriteWholeFile(path.string(), "table", error));
        EXPECT_EQ(error, refusal);
        const fs::path source = dir.WriteFile("source.txt", "source");
        EXPECT_FALSE(CopyRegularFile(source.string(), path.string(), error));
        EXPECT_EQ(error, refusal);
        EXPECT_TRUE(testenv::IsStillNonRegularFile(kind, path));
        EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"source.txt", "table.csv"})) << "no temporary file";

        // Planted while the file was written: the rename does not take it.
        const fs::path later = dir / "later.csv";
        OutputFile file(later.string());
        ASSERT_TRUE(file.IsOpen()) << file.Error();
        file.Stream() << LongText();
        ASSERT_EQ(testenv::PlantNonRegularFile(kind, later), "");
        EXPECT_FALSE(file.Commit(error));
        EXPECT_EQ(error, "cannot write '" + later.string() + "': not a regular file");
        EXPECT_TRUE(testenv::IsStillNonRegularFile(kind, later));
        EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"later.csv", "source.txt", "table.csv"}));
    }
    // A link to a named pipe is replaced as every link is; the pipe stays.
    const testenv::TempDir dir;
    ASSERT_EQ(testenv::PlantNonRegularFile(NonRegularFile::NamedPipe, dir / "pipe"), "");
    fs::create_symlink(dir / "pipe", dir / "table.csv");
    std::string error;
    EXPECT_TRUE(WriteWholeFile((dir / "table.csv").string(), "table", error)) << error;
    EXPECT_EQ(fs::symlink_status(dir / "table.csv").type(), fs::file_type::regular);
    EXPECT_EQ(ReadAll(dir / "table.csv"), "table");
    EXPECT_TRUE(testenv::IsStillNonRegularFile(NonRegularFile::NamedPipe, dir / "pipe"));
}

TEST(OutputFile, AWholeFileOntoAFullDiskNamesItAndLeavesNothing)
{
    testenv::ForEachFullDisk({{testenv::FullDiskKind::Tmpfs, 0}, {testenv::FullDiskKind::WriteSeam, 3}},
                             [](const testenv::FullDisk& disk, int) {
        const fs::path path = disk.Folder() / "scheme.tqc";
        std::string error;
        EXPECT_FALSE(WriteWholeFile(path.string(), LongText(), error));
        EXPECT_EQ(error, "cannot write '" + path.string() + "': No space left on device");
        EXPECT_TRUE(Entries(disk.Folder()).empty());
    });
}

}  // namespace
