#include "scanfile/SfuPath.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <unistd.h>

TEST(SfuPath, SplitPathTakesEverythingBeforeTheLastSeparatorAsDirectory)
{
    struct Row {
        const char* path;
        const char* directory;
        const char* name;
    };
    const Row rows[] = {
        {"/data/gels/scan.1sc", "/data/gels", "scan.1sc"},
        {"/scan.1sc", "/", "scan.1sc"},
        {"scan.1sc", ".", "scan.1sc"},
        {"//server", "//server", "."},
        {"//server/share/scan.1sc", "//server/share", "scan.1sc"},
        {"gels/", "gels", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        std::string directory, name;
        sfu_split_path(row.path, directory, name);
        EXPECT_EQ(directory, row.directory);
        EXPECT_EQ(name, row.name);
    }
}

TEST(SfuPath, JoinPathUsesTheNativeSeparator)
{
    EXPECT_EQ(sfu_join_path("/data", "sub\\scan.1sc"), "/data/sub/scan.1sc");
    EXPECT_EQ(sfu_join_path("/data/", "scan.1sc"), "/data/scan.1sc");
    EXPECT_EQ(sfu_join_path("  ", "scan.1sc"), "scan.1sc");
    EXPECT_EQ(sfu_join_path("/data", ""), "/data");
}

TEST(SfuPath, ToNativeSeparatorsTellsWhetherItTurnedOne)
{
    std::string p = "a\\b\\c";
    EXPECT_TRUE(sfu_to_native_separators(p));
    EXPECT_EQ(p, "a/b/c");
    EXPECT_FALSE(sfu_to_native_separators(p));
}

TEST(SfuPath, ErrnoIndexUsesTheRunTimeTable)
{
    struct Row {
        int err;
        int index;
    };
    const Row rows[] = {{0, 0},           {ENOENT, 1}, {ENOMEM, 3},  {EACCES, 4},
                        {EEXIST, 5},      {EINVAL, 6}, {ENOSPC, 7},  {ENFILE, 13},
                        {EMFILE, 14},     {EIO, EIO | 0x1000},       {EDQUOT, EDQUOT | 0x1000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.err);
        errno = row.err;
        EXPECT_EQ(sfu_errno_index(), row.index);
    }
}

TEST(SfuPath, FileSizeExistsAndAccessLookAtTheFile)
{
    testenv::TempDir dir;
    const auto file = dir.WriteFile("scan.1sc", std::string(1234, 'x'));
    EXPECT_EQ(sfu_file_size(file.c_str()), 1234u);
    EXPECT_EQ(sfu_file_size((dir / "missing").c_str()), 0u);
    EXPECT_EQ(sfu_file_size(nullptr), 0u);
    EXPECT_TRUE(sfu_path_exists(file.c_str()));
    EXPECT_TRUE(sfu_path_exists(dir.Path().c_str()));
    EXPECT_FALSE(sfu_path_exists((dir / "missing").c_str()));
    EXPECT_FALSE(sfu_path_exists(nullptr));
    EXPECT_EQ(sfu_file_access(""), 0);
    EXPECT_EQ(sfu_file_access(file.c_str()), 6);
    EXPECT_EQ(sfu_file_access(dir.Path().c_str()), 6);
    if (::geteuid() != 0) {  // root may write anything
        std::filesystem::permissions(file, std::filesystem::perms::owner_read);
        EXPECT_EQ(sfu_file_access(file.c_str()), 4);
    }
}

TEST(SfuPath, RandomIdHoldsTheTimeAboveFifteenBits)
{
    const auto ms = [] {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count());
    };
    const uint64_t before = ms();
    const uint64_t id = sfu_random_id();
    const uint64_t after = ms();
    EXPECT_GE(id >> 15, before);
    EXPECT_LE(id >> 15, after);
}
