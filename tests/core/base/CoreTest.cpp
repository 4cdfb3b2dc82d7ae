/*
 * Checks the lifetime of a Core and what depends on it. A RecordingCore registers itself as the
 * current core, owns the experiments in its list and deletes those left when it is destroyed, at
 * which time GetCore already gives null. Further tests cover status texts, finding the program
 * folder from a command line, and the new_handler that is in place while a core exists. The
 * warning flag and the exit hook outlive a core, so the out-of-memory fixture resets them around
 * each test.
 */
#include "core/base/Core.h"

#include "tests/support/RecordingCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(ShowStatusText, SingleBlankShowsReadyAndOtherTextsPassUnchanged)
{
    struct Row {
        const char* name;
        std::string text;
        std::string shown;
    };
    // Only exactly one blank stands for "Ready"; the empty text and two blanks are passed on as
    // they are.
    const Row rows[] = {
        {"single blank", " ", "Ready"},
        {"empty text", "", ""},
        {"two blanks", "  ", "  "},
        {"ordinary text", "Detect spots [2]", "Detect spots [2]"},
    };
    RecordingCore core;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        core.statusTexts.clear();
        ShowStatusText(row.text);
        EXPECT_EQ(core.statusTexts, std::vector<std::string>{row.shown});
    }
}

TEST(ShowStatusText, DoesNothingWithoutACore)
{
    // A precondition, not the subject of the test: a core left over from elsewhere would make the
    // next call prove nothing.
    ASSERT_EQ(GetCore(), nullptr);
    ShowStatusText(" ");  // must not crash
}

TEST(Core, IsTheCurrentCoreForItsLifetime)
{
    ASSERT_EQ(GetCore(), nullptr);
    {
        RecordingCore core;
        EXPECT_EQ(GetCore(), &core);
    }
    EXPECT_EQ(GetCore(), nullptr);
}

// An experiment that writes its name into a log when deleted.
class LoggedExperiment : public Experiment {
public:
    // The log is held by reference and written in the destructor, so it must outlive the core that
    // owns the experiment.
    LoggedExperiment(Core* core, std::string name, std::vector<std::string>& log) : Experiment(core), log_(log)
    {
        SetName(std::move(name));
    }
    ~LoggedExperiment() override { log_.push_back(Name()); }

private:
    std::vector<std::string>& log_;
};

TEST(Core, NewExperimentBelongsToTheCoreAndJoinsTheList)
{
    RecordingCore core;
    Experiment* first = core.NewExperiment();
    Experiment* second = core.NewExperiment();
    EXPECT_EQ(core.Experiments().GetCount(), 2);
    // Items count from 0 in the order of creation, so index 1 is the second experiment.
    EXPECT_EQ(core.Experiments().Item(1), second);
    EXPECT_EQ(first->GetOwnerCore(), &core);
    EXPECT_EQ(first->DatabaseId(), 0);
    EXPECT_EQ(first->Name(), "");
    EXPECT_EQ(first->View(), nullptr);
}

TEST(Core, DestructorDeletesTheRemainingExperimentsLastFirst)
{
    // Declared outside the block because the core's destructor still writes to it at the closing
    // brace.
    std::vector<std::string> deleted;
    std::vector<bool> coreVisible;
    {
        RecordingCore core;
        for (const char* name : {"a", "b", "c"})
            core.Experiments().Adopt(std::make_unique<LoggedExperiment>(&core, name, deleted));
        // Item 1 of a, b, c is "b"; with true as second argument, Remove also deletes it at once,
        // which the log shows on the next line.
        EXPECT_EQ(core.Experiments().Remove(core.Experiments().Item(1), true), 1);
        EXPECT_EQ(deleted, (std::vector<std::string>{"b"}));
    }
    // After "b" went, the list held a, c. Deleting from the end logs "c" and then "a".
    EXPECT_EQ(deleted, (std::vector<std::string>{"b", "c", "a"}));
}

TEST(Core, DuringItsDestructionTheCoreIsNoLongerReachable)
{
    // Outlives the core below, whose destructor makes the Watcher write here.
    std::vector<Core*> seen;
    class Watcher : public Experiment {
    public:
        Watcher(Core* core, std::vector<Core*>& seenCores) : Experiment(core), seen_(seenCores) {}
        ~Watcher() override
        {
            // Runs while the core is being destroyed; null means that it was withdrawn before its
            // experiments were deleted.
            seen_.push_back(GetCore());
            ShowStatusText("closing");  // would call a destroyed user interface
        }

    private:
        std::vector<Core*>& seen_;
    };
    {
        RecordingCore core;
        core.Experiments().Adopt(std::make_unique<Watcher>(&core, seen));
    }
    // Exactly one entry also shows that the Watcher was deleted just once.
    EXPECT_EQ(seen, std::vector<Core*>{nullptr});
}

TEST(GetProgramFolder, FollowsTheCommandLineExamples)
{
    struct Row {
        const char* name;
        std::string commandLine;
        std::string folder;
    };
    // The first word is taken, up to the closing quote if it is quoted, otherwise up to a blank,
    // and then cut at its last separator. "D:\tools\app.exe batch.txt" becomes "D:\tools\app.exe"
    // and then "D:\tools". A colon also separates but stays in the result, so "D:app.exe" gives
    // "D:". If nothing is left before the separator, as in "/tessarune", the result is ".".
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
    // Ties this test to the name of its own executable: it fails if the binary is built under
    // another name.
    EXPECT_TRUE(std::filesystem::exists(folder / "core_tests"));
    // Callers add their own separator, so the folder comes without one at its end.
    EXPECT_NE(folder.string().back(), '/');
}

// Whether the warning was shown is remembered across cores, so it is reset before and after each
// test. TearDown also removes a hook that the test may have set.
class OutOfMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { ResetOutOfMemoryNotice(); }
    void TearDown() override
    {
        ResetOutOfMemoryNotice();
        SetOutOfMemoryExit(nullptr);
    }
};

TEST_F(OutOfMemoryTest, TextNamesTheRequestedSize)
{
    EXPECT_EQ(OutOfMemoryText(1048576), "Not enough memory (1048576). Application will be terminated!");
    // Sizes beyond 32 bits are printed whole.
    EXPECT_EQ(OutOfMemoryText(5000000000u), "Not enough memory (5000000000). Application will be terminated!");
}

TEST_F(OutOfMemoryTest, ShowsItsWarningOnceAndReturnsZero)
{
    RecordingCore core;
    EXPECT_EQ(OnOutOfMemory(4096), 0);
    EXPECT_EQ(OnOutOfMemory(8192), 0);
    ASSERT_EQ(core.askCalls.size(), 1u);
    // Only the first size, 4096, reaches the user; the second call returns 0 without asking again.
    EXPECT_EQ(core.askCalls[0].text, OutOfMemoryText(4096));
    EXPECT_TRUE(core.askCalls[0].warning);
    EXPECT_FALSE(core.askCalls[0].question);
}

TEST_F(OutOfMemoryTest, WithoutACoreReturnsZeroAndKeepsTheNoticeForLater)
{
    ASSERT_EQ(GetCore(), nullptr);
    EXPECT_EQ(OnOutOfMemory(10), 0);
    RecordingCore core;
    OnOutOfMemory(20);
    ASSERT_EQ(core.askCalls.size(), 1u);
    // Size 20 and not 10: a call without a core leaves the single notice unspent.
    EXPECT_EQ(core.askCalls[0].text, OutOfMemoryText(20));
}

struct ProcessEnded : std::runtime_error {
    ProcessEnded() : std::runtime_error("process ended") {}
};

// Counts the calls of both hooks below; a test sets it to 0 before it uses one.
int exitCalls = 0;

void ThrowInsteadOfExiting()
{
    ++exitCalls;
    throw ProcessEnded();
}

void ReturnInsteadOfExiting()
{
    ++exitCalls;
}

TEST_F(OutOfMemoryTest, TheCoreInstallsAHandlerThatWarnsOnceAndEndsTheProcess)
{
    RecordingCore core;
    const std::new_handler handler = std::get_new_handler();
    ASSERT_NE(handler, nullptr);

    exitCalls = 0;
    SetOutOfMemoryExit(&ThrowInsteadOfExiting);
    // The hook's exception passes through the handler, so the test survives what would otherwise
    // end the process.
    EXPECT_THROW(handler(), ProcessEnded);
    EXPECT_THROW(handler(), ProcessEnded);
    EXPECT_EQ(exitCalls, 2);
    // The hook ran twice but the user was asked once: the notice is limited, the exit is not.
    ASSERT_EQ(core.askCalls.size(), 1u);
    EXPECT_EQ(core.askCalls[0].text, OutOfMemoryText(0));
}

TEST_F(OutOfMemoryTest, AnExitHookThatReturnsStillFailsTheAllocationInsteadOfLooping)
{
    RecordingCore core;
    exitCalls = 0;
    SetOutOfMemoryExit(&ReturnInsteadOfExiting);
    // Were the handler to return, operator new would retry and call it again without end;
    // bad_alloc makes the allocation fail instead.
    EXPECT_THROW(std::get_new_handler()(), std::bad_alloc);
    EXPECT_EQ(exitCalls, 1);
}

}  // namespace
