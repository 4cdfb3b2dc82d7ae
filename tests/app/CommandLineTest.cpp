#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    const char* name;
    std::vector<std::string> args;  // after the program file
    ConnectionOptions expected;
    std::vector<std::string> left;  // after the program file
    std::optional<std::string> batch;
};

TEST(CommandLine, OptionsAreTakenOutBeforeTheBatchFileIsLookedAt)
{
    const Row rows[] = {
        {"option before option takes no value",
         {"-login", "anna", "-password", "-database", "db1"}, {"db1", "anna", ""}, {"-password"}, std::nullopt},
        {"option at the end takes no value", {"-login"}, {}, {"-login"}, std::nullopt},
        {"login and a batch file", {"-login", "anna", "run.txt"}, {"", "anna", ""}, {"run.txt"}, "run.txt"},
        {"two leftovers run nothing", {"a.txt", "b.txt"}, {}, {"a.txt", "b.txt"}, std::nullopt},
        {"no arguments", {}, {}, {}, std::nullopt},
        {"an empty entry is a value", {"-password", "", "run.txt"}, {}, {"run.txt"}, "run.txt"},
        {"only the first occurrence is read",
         {"-login", "a", "-login", "b"}, {"", "a", ""}, {"-login", "b"}, std::nullopt},
        {"options are case-sensitive", {"-LOGIN", "x"}, {}, {"-LOGIN", "x"}, std::nullopt},
        {"all three", {"-password", "pw", "-database", "db", "-login", "l"}, {"db", "l", "pw"}, {}, std::nullopt},
        {"values may hold blanks and quotes",
         {"-database", "my db'; --", "x.txt"}, {"my db'; --", "", ""}, {"x.txt"}, "x.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {"/usr/bin/tessarune"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const ConnectionOptions options = TakeConnectionOptions(args);
        EXPECT_EQ(options.database, row.expected.database);
        EXPECT_EQ(options.login, row.expected.login);
        EXPECT_EQ(options.password, row.expected.password);
        std::vector<std::string> left = {"/usr/bin/tessarune"};
        left.insert(left.end(), row.left.begin(), row.left.end());
        EXPECT_EQ(args, left);
        EXPECT_EQ(FindBatchFile(args), row.batch);
    }
}

TEST(CommandLine, AnEmptyArgumentListIsHarmless)
{
    std::vector<std::string> args;
    const ConnectionOptions options = TakeConnectionOptions(args);
    EXPECT_TRUE(options.login.empty());
    EXPECT_FALSE(FindBatchFile(args));
}

}  // namespace
