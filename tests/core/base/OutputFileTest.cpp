// Files written whole or not at all: the temporary name beside the target,
// the rename into place, and disks that fill up under the writer (a small
// tmpfs where the test may mount one, the write seam otherwise).
#include "core/base/OutputFile.h"

#include "tests/support/FullDisk.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

}  // namespace
