/*
 * Checks status texts and the handling of failed allocations against a RecordingCore, which is the
 * current core while it lives and records what it is told to show. The out-of-memory tests share
 * state outside the core, namely whether the warning was already shown and which exit hook is set,
 * so their fixture resets both.
 */
#include "core/base/CoreServices.h"

#include "core/experiment/Core.h"
#include "tests/support/RecordingCore.h"

#include <gtest/gtest.h>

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
    const Row rows[] = {
        {"single blank", " ", "Ready"},
        {"empty text", "", ""},
        {"two blanks", "  ", "  "},
        {"ordinary text", "Detect spots [2]", "Detect spots [2]"},
    };
    RecordingCore core;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row must see only its own text, as the recorder collects over calls.
        core.statusTexts.clear();
        ShowStatusText(row.text);
        EXPECT_EQ(core.statusTexts, std::vector<std::string>{row.shown});
    }
}

TEST(ShowStatusText, DoesNothingWithoutACore)
{
    ASSERT_EQ(GetCore(), nullptr);
    ShowStatusText(" ");  // must not crash
}

// The warning appears once until it is reset, so a test that ran earlier would otherwise silence
// the one in the next. The exit hook is cleared as well, so that no test inherits a replaced one.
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
    // The text carries 4096, the size of the first call; the call with 8192 adds no second
    // message.
    EXPECT_EQ(core.askCalls[0].text, OutOfMemoryText(4096));
    EXPECT_TRUE(core.askCalls[0].warning);
    EXPECT_FALSE(core.askCalls[0].question);
}

TEST_F(OutOfMemoryTest, WithoutACoreReturnsZeroAndKeepsTheNoticeForLater)
{
    ASSERT_EQ(GetCore(), nullptr);
    EXPECT_EQ(OnOutOfMemory(10), 0);
    RecordingCore core;
    // The call with 10 had nobody to tell and so did not use up the notice; this one is shown.
    OnOutOfMemory(20);
    ASSERT_EQ(core.askCalls.size(), 1u);
    EXPECT_EQ(core.askCalls[0].text, OutOfMemoryText(20));
}

struct ProcessEnded : std::runtime_error {
    ProcessEnded() : std::runtime_error("process ended") {}
};

int exitCalls = 0;

// Throwing hands control back to the test at the point where the process would end.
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
    EXPECT_THROW(handler(), ProcessEnded);
    EXPECT_THROW(handler(), ProcessEnded);
    EXPECT_EQ(exitCalls, 2);
    ASSERT_EQ(core.askCalls.size(), 1u);
    // A new_handler takes no arguments, so the requested size is unknown here and the text says 0.
    EXPECT_EQ(core.askCalls[0].text, OutOfMemoryText(0));
}

TEST_F(OutOfMemoryTest, AnExitHookThatReturnsStillFailsTheAllocationInsteadOfLooping)
{
    RecordingCore core;
    exitCalls = 0;
    SetOutOfMemoryExit(&ReturnInsteadOfExiting);
    // operator new calls its handler again for as long as it returns, so the handler has to throw
    // once the hook comes back.
    EXPECT_THROW(std::get_new_handler()(), std::bad_alloc);
    EXPECT_EQ(exitCalls, 1);
}

}  // namespace
