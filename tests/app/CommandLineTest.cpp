#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The expected options are written in the order database, login, password, whatever the order on
// the command line. An empty batch means that FindBatchFile must return nothing, which is
// different from returning an empty name.
struct Row {
    const char* name;
    std::vector<std::string> args;  // after the program file
    ConnectionOptions expected;
    std::vector<std::string> left;  // after the program file
    std::optional<std::string> batch;
};

TEST(CommandLine, OptionsAreTakenOutBeforeTheBatchFileIsLookedAt)
{
    // In the first row "-login" takes "anna", but "-password" is followed by another option, so it
    // gets no value and stays in the list, while "-database" still takes "db1". The single
    // leftover "-password" begins with a dash and is not a batch file. In the row with the empty
    // password the empty entry must be consumed too: left behind, it would make two leftovers with
    // "run.txt", and two leftovers run nothing.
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
        // This call shortens args in place, so it has to come before the two checks on args below.
        // For "-login anna run.txt" it leaves the program file and "run.txt", the one leftover
        // that FindBatchFile accepts.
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

// `tessarune --help` used to open the main window and print nothing, and so
// did an option the program does not know.
TEST(CommandLine, HelpAndUnknownOptionsAreToldApartFromWhatStarts)
{
    struct UsageRow {
        const char* name;
        std::vector<std::string> args;  // after the program file
        bool usage;
        std::string unknown;
    };
    // A request for help also counts as an unknown option, so a caller has to ask AsksForUsage
    // first to tell it from a typing error. "--help" after "-login" is not swallowed as the login.
    // The password row expects a message that states the rule, because quoting the unknown entry
    // would print "-secret".
    const UsageRow rows[] = {
        {"--help", {"--help"}, true, "unknown option '--help'"},
        {"-h", {"-h"}, true, "unknown option '-h'"},
        {"help after a batch file", {"run.txt", "--help"}, true, "unknown option '--help'"},
        {"help after an option without value", {"-login", "--help"}, true, "unknown option '--help'"},
        {"a typing error", {"-databse", "db"}, false, "unknown option '-databse'"},
        {"options are case-sensitive", {"-LOGIN", "x"}, false, "unknown option '-LOGIN'"},
        {"a lone dash", {"-"}, false, "unknown option '-'"},
        {"a password that begins with a dash is not shown",
         {"-password", "-secret", "run.txt"}, false,
         "a password cannot begin with '-' (TESSARUNE_DB_PASSWORD can hold any)"},
        {"known options and a batch file", {"-login", "a", "-database", "d", "run.txt"}, false, ""},
        {"an option left without value is ignored", {"-login"}, false, ""},
        {"a value may begin with a dash only as a name", {"-database", "x-y"}, false, ""},
        {"help spelled in capitals is a file name", {"HELP"}, false, ""},
        {"nothing", {}, false, ""},
    };
    for (const UsageRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {"/usr/bin/tessarune"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        // Both functions get the whole list, with the connection options still in it, so
        // UnknownOption has to step over the known options and their values itself.
        EXPECT_EQ(AsksForUsage(args), row.usage);
        EXPECT_EQ(UnknownOption(args), row.unknown);
    }
}

TEST(CommandLine, TheUsageNamesEveryOptionAndBatchCommand)
{
    const std::string usage = UsageText();
    for (const char* word : {"-database", "-login", "-password", "--help", "BATCHFILE", "NEW", "OPEN", "GROUP", "GEL",
                             "PROCESS", "EXPORT", "CLEARSPOTS", "CLEARMATCHMATRIX", "DELETE", "QUIT"}) {
        SCOPED_TRACE(word);
        EXPECT_NE(usage.find(word), std::string::npos);
    }
}

TEST(CommandLine, AnEmptyArgumentListIsHarmless)
{
    // Here not even the program file is present, so code that skips the first entry without
    // checking the size would run past the end of the vector.
    std::vector<std::string> args;
    const ConnectionOptions options = TakeConnectionOptions(args);
    EXPECT_TRUE(options.login.empty());
    EXPECT_FALSE(FindBatchFile(args));
}

// The toolkit converts its copy of the arguments through the locale: a
// UTF-8 name became another name under the C locale, and one that is not
// UTF-8 was dropped. It sees stand-ins for those, and the program gets the
// bytes back, in the order the toolkit left them after taking its own
// options out.
TEST(CommandLine, ArgumentsThatAreNotAsciiReachTheProgramAsTheirBytes)
{
    const std::string utf8 = "b\xC3\xA4tch.txt";
    const std::string latin1 = "b\xE4tch.txt";
    const std::string lookalike = "\x1Btessarune-argument-1";
    const std::vector<std::string> process = {"/opt/t\xE4/tessarune", "--name", "x", utf8, "-password",
                                              latin1, lookalike};
    const std::vector<std::string> toolkit = ArgumentsForToolkit(process);
    // Both lists have the same length and order, so toolkit[i] stands for process[i] in the checks
    // below.
    ASSERT_EQ(toolkit.size(), process.size());
    EXPECT_EQ(toolkit[0], "tessarune") << "a program file that is not ASCII";
    EXPECT_EQ(toolkit[1], "--name");
    EXPECT_EQ(toolkit[2], "x");
    EXPECT_EQ(toolkit[4], "-password");
    for (const std::string& argument : toolkit) {
        SCOPED_TRACE(argument);
        EXPECT_TRUE(std::all_of(argument.begin(), argument.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    }
    EXPECT_NE(toolkit[6], lookalike) << "an argument that reads as a stand-in is replaced too";

    // GTK takes "--name x" out.
    const std::vector<std::string> left = {toolkit[0], toolkit[3], toolkit[4], toolkit[5], toolkit[6]};
    EXPECT_EQ(ArgumentsAfterToolkit(process, left),
              (std::vector<std::string>{process[0], utf8, "-password", latin1, lookalike}));
    EXPECT_EQ(ArgumentsAfterToolkit(process, toolkit), process) << "nothing taken out";
    EXPECT_EQ(ArgumentsAfterToolkit({}, left), left) << "without the process arguments the toolkit's";
}

TEST(CommandLine, AConnectionValueThatIsNotUtf8CannotBeUsed)
{
    struct Row {
        const char* name;
        ConnectionOptions options;
        std::string problem;
    };
    // E2 82 AC is the euro sign, so E2 82 alone is a sequence cut short. ED A0 80 has the shape of
    // a three-byte sequence but encodes the surrogate D800, which UTF-8 forbids. An empty result
    // means that all three values can be used.
    const Row rows[] = {
        {"all empty", {}, ""},
        {"UTF-8 and ASCII", {"lab", "b\xC3\xA4r", "p\xE2\x82\xAC"}, ""},
        {"a Latin-1 login", {"lab", "b\xE4r", ""}, "the value of -login is not UTF-8 text"},
        {"a cut password", {"", "", "p\xE2\x82"}, "the value of -password is not UTF-8 text"},
        {"an encoded surrogate in the database", {"d\xED\xA0\x80", "", ""},
         "the value of -database is not UTF-8 text"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UnusableConnectionOption(row.options), row.problem);
    }
}

}  // namespace
