/*
 * Pins the error texts, the mapping from errno and stream state to error codes, and where debug
 * output goes. sfu_debug_printf reaches the sink that CapturedLog records and, with the log switch
 * on, also the file debuglog under HOME; sfu_log_printf writes to that file alone. The switches
 * and the log are shared by the whole process, so the log tests point HOME at a temporary
 * directory and call sfu_log_reset before they print.
 */
#include "scanfile/SfErrors.h"

#include "tests/scanfile/CapturedLog.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        // The value is copied at once, because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name)) {
            old_ = old;
            had_ = true;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Kept as a pointer, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::string old_;
    // Tells an unset variable from one set to an empty string, so the destructor can restore
    // either.
    bool had_ = false;
};

}  // namespace

TEST(SfErrors, TableHoldsTheExactTexts)
{
    struct Row {
        int code;
        const char* text;
    };
    // Codes without a text of their own, such as 32 and -1, still give a string and not null.
    const Row rows[] = {
        {0, "no error"},
        {1, "Corrupted file: unexpected end of file."},
        {4, "No space on device (disk full)."},
        {5, "You do not have permission to perform this operation."},
        {6, "Unrecognized file format."},
        {7, "Unrecognized file format."},
        {8, "Internal error: unknown record type."},
        {10, "Memory full."},
        {11, "Corrupted file: bad file format."},
        {13, "File not found."},
        {16, "Internal error: all file handles are used. Close some images."},
        {17, "Unrecognized error"},
        {22, "Internal error: dile format dictionary is bad."},
        {24, "Internal error: block not found."},
        {26, "Internal error: no more information."},
        {30, "Old format file"},
        {31, "Corrupted file: bad checksum"},
        {32, "Unrecognized error"},
        {-1, "Unrecognized error"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_STREQ(sf_error_text(row.code), row.text);
    }
}

TEST(SfErrors, ErrnoMapsByNameAndEveryOtherErrorIsUnrecognized)
{
    struct Row {
        const char* name;
        int err;
        int code;
    };
    // Zero and negative values mean no error, and positive ones without their own code fall to 17.
    const Row rows[] = {
        {"none", 0, 0},        {"negative", -5, 0},   {"ENOENT", ENOENT, 13}, {"ENOMEM", ENOMEM, 10},
        {"EACCES", EACCES, 5}, {"ENOSPC", ENOSPC, 4}, {"ENFILE", ENFILE, 16}, {"EMFILE", EMFILE, 16},
        {"EEXIST", EEXIST, 17}, {"EINVAL", EINVAL, 17}, {"EDQUOT", EDQUOT, 17}, {"ENOTSUP", ENOTSUP, 17},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sf_error_from_code(row.err), row.code);
        // Set right before the call, since the check above may change errno.
        errno = row.err;
        EXPECT_EQ(sf_error_from_errno(), row.code);
    }
}

TEST(SfErrors, ShortReadAtEndOfFileIsCodeOneNotNoError)
{
    testenv::TempDir dir;
    const auto path = dir.WriteFile("short", "abc");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[16];
    // A short read at end of file need not set errno, so code 1 has to come from the stream's end
    // flag.
    errno = 0;
    EXPECT_LT(std::fread(buffer, 1, sizeof buffer, f), sizeof buffer);
    EXPECT_EQ(sf_error_from_stream(f), 1);
    std::fclose(f);
}

TEST(SfErrors, DebugOutputReachesTheSinkWithoutItsLineEnd)
{
    CapturedLog log;
    sfu_debug_printf("%s(): invalid length(%d).\n", kSfLibraryTag, 70000);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], std::string(kSfLibraryTag) + "(): invalid length(70000).");
}

TEST(SfErrors, DebugOutputIsCutTo1023Characters)
{
    CapturedLog log;
    const std::string longText(5000, 'q');
    sfu_debug_printf("%s", longText.c_str());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].size(), 1023u);
}

TEST(SfErrors, WithTheLogSwitchOffNoLogFileIsCreated)
{
    testenv::TempDir dir;
    ScopedEnv home("HOME", dir.Path().string());
    sfu_log_reset();
    CapturedLog log;
    sfu_debug_printf("hello\n");
    sfu_log_printf("only for the log\n");
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "debuglog"));
    EXPECT_EQ(sfu_log_open(), nullptr);
}

TEST(SfErrors, WithTheLogSwitchOnTheLogGoesToHomeDebuglog)
{
    testenv::TempDir dir;
    // Declared after dir, so HOME is restored before the directory goes away.
    ScopedEnv home("HOME", dir.Path().string());
    sfu_log_reset();
    sfu_set_log_switch(true);
    sfu_set_flush_switch(true);
    {
        CapturedLog log;
        sfu_debug_printf("to both %d\n", 1);
        sfu_log_printf("to the log only\n");
        EXPECT_EQ(log.lines.size(), 1u);
    }
    sfu_log_flush();
    sfu_set_log_switch(false);
    sfu_set_flush_switch(false);
    // Drops this test's log once the switches are off, so later tests do not inherit it.
    sfu_log_reset();
    std::ifstream in(dir / "debuglog");
    std::stringstream text;
    text << in.rdbuf();
    // A backward search from position 0 can match only at the start, which makes this a prefix
    // check.
    EXPECT_EQ(text.str().rfind("Log opened at ", 0), 0u) << text.str();
    // The file keeps the line ends that the sink strips.
    EXPECT_NE(text.str().find("to both 1\nto the log only\n"), std::string::npos) << text.str();
}

TEST(SfErrors, SwitchSettersReturnThePreviousValue)
{
    EXPECT_FALSE(sfu_set_trace_switch(true));
    EXPECT_TRUE(sfu_trace_switch());
    // Also leaves the switch off for later tests.
    EXPECT_TRUE(sfu_set_trace_switch(false));
    EXPECT_FALSE(sfu_trace_switch());
}
