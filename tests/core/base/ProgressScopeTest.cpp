/*
 * Checks the stack of progress scopes and the free functions that act on its top, which
 * ProgressScope::Current returns. Working code calls these functions without holding a scope; a
 * recording scope notes what reaches it and can run a handler or cancel at a chosen yield. With no
 * scope in place they do nothing and answer that the work may go on. Several tests expect no
 * current scope at their start, so a test must not leave one behind.
 */
#include "core/base/ProgressScope.h"

#include "tests/support/RecordingProgressScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(ProgressScope, ANestedScopeRestoresTheOuterOneWhenItEnds)
{
    EXPECT_EQ(ProgressScope::Current(), nullptr);
    {
        RecordingProgressScope outer;
        EXPECT_EQ(ProgressScope::Current(), &outer);
        {
            RecordingProgressScope inner;
            EXPECT_EQ(ProgressScope::Current(), &inner);
            SetProgressText("inner work");
            EXPECT_EQ(inner.texts, (std::vector<std::string>{"inner work"}));
        }
        EXPECT_EQ(ProgressScope::Current(), &outer);
        SetProgressText("outer work");
        EXPECT_EQ(outer.texts, (std::vector<std::string>{"outer work"}));
    }
    EXPECT_EQ(ProgressScope::Current(), nullptr);
}

TEST(ProgressScope, AnOuterScopeEndingFirstLeavesTheStackSound)
{
    auto outer = std::make_unique<RecordingProgressScope>();
    auto middle = std::make_unique<RecordingProgressScope>();
    auto inner = std::make_unique<RecordingProgressScope>();
    // Takes a scope out of the middle. The top stays as it is, but when `inner` ends, the current
    // scope must become `outer` and not the freed `middle`.
    middle.reset();
    EXPECT_EQ(ProgressScope::Current(), inner.get());
    inner.reset();
    EXPECT_EQ(ProgressScope::Current(), outer.get());
    outer.reset();
    EXPECT_EQ(ProgressScope::Current(), nullptr);
}

TEST(ProgressScope, StartsWithYieldAndContinueSetAndCancelClearsContinue)
{
    RecordingProgressScope scope;
    EXPECT_TRUE(scope.YieldAllowed());
    EXPECT_TRUE(scope.ShouldContinue());
    EXPECT_TRUE(ProgressShouldContinue());
    scope.Cancel();
    EXPECT_FALSE(scope.ShouldContinue());
    EXPECT_FALSE(ProgressShouldContinue());
}

TEST(ProgressScope, WithoutAScopeTheFreeFunctionsDoNothingAndGoOn)
{
    ASSERT_EQ(ProgressScope::Current(), nullptr);
    YieldForProgress();
    SetProgressText("nobody sees this");
    EXPECT_TRUE(ProgressShouldContinue());
    EXPECT_TRUE(ProgressStep(0.5));
}

TEST(ProgressScope, SetProgressTextYieldsBeforeShowingTheText)
{
    RecordingProgressScope scope;
    std::vector<std::string> textsAtYield;
    // Notes the text still showing at each yield: empty at the first, and the first text at the
    // second, because the new text is set only after the yield.
    scope.onYield = [&] { textsAtYield.push_back(scope.Text()); };
    SetProgressText("Detect spots [1]");
    SetProgressText("Detect spots [2]");
    EXPECT_EQ(textsAtYield, (std::vector<std::string>{"", "Detect spots [1]"}));
    EXPECT_EQ(scope.Text(), "Detect spots [2]");
}

TEST(ProgressScope, YieldHappensOnlyWhileAllowed)
{
    // The argument is the initial state of the yield flag.
    RecordingProgressScope scope(false);
    YieldForProgress();
    EXPECT_EQ(scope.yields, 0);
    scope.SetYieldAllowed(true);
    YieldForProgress();
    EXPECT_EQ(scope.yields, 1);
}

TEST(ProgressScope, YieldBlockClearsTheFlagAndRestoresIt)
{
    RecordingProgressScope scope;
    {
        // The block is given no scope; it acts on the current one.
        YieldBlock block;
        EXPECT_FALSE(scope.YieldAllowed());
        YieldForProgress();
    }
    EXPECT_TRUE(scope.YieldAllowed());
    EXPECT_EQ(scope.yields, 0);

    // With the flag already off, the block must put back false and not simply switch yielding on.
    scope.SetYieldAllowed(false);
    {
        YieldBlock block;
    }
    EXPECT_FALSE(scope.YieldAllowed());
}

TEST(ProgressScope, ProgressStepShowsAClampedFractionAndReportsCancel)
{
    RecordingProgressScope scope;
    scope.cancelAtYield = 3;
    const double fractions[] = {0.25, -1.0, 2.0, NAN};
    std::vector<bool> goOn;
    for (double f : fractions)
        goOn.push_back(ProgressStep(f));
    // -1 is raised to 0 and 2 is cut to 1. NaN fails every ordered comparison, so it could slip
    // through a plain clamp; it is shown as 0.
    EXPECT_EQ(scope.fractions, (std::vector<double>{0.25, 0.0, 1.0, 0.0}));
    // The third step already returns false, so the cancel flag is read after the yield. The fourth
    // step still shows its fraction and yields, but the answer stays false.
    EXPECT_EQ(goOn, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(scope.yields, 4);
}

TEST(ProgressScope, AStripeLoopStopsAtTheFirstStripeAfterCancel)
{
    RecordingProgressScope scope;
    scope.cancelAtYield = 4;
    const int stripes = 10;
    int done = 0;
    for (int stripe = 0; stripe < stripes; ++stripe) {
        ++done;  // the stripe's work
        // The fourth stripe is finished, reports 0.4 and yields for the fourth time, which
        // cancels; the loop ends with `done` at 4.
        if (!ProgressStep(static_cast<double>(stripe + 1) / stripes))
            break;
    }
    EXPECT_EQ(done, 4);
}

TEST(ProgressScope, AScopeMadeDuringAYieldDoesNotDisturbTheTextOfTheOuterOne)
{
    RecordingProgressScope outer;
    // The handler's scope comes and goes inside the yield of SetProgressText, before the outer
    // text is shown, so that text must still reach the outer scope.
    outer.onYield = [] {
        RecordingProgressScope handler;
        handler.SetText("handler");
    };
    SetProgressText("outer");
    EXPECT_EQ(ProgressScope::Current(), &outer);
    EXPECT_EQ(outer.Text(), "outer");
}

TEST(ProgressScope, TheDialogHookIsTheScopes)
{
    RecordingProgressScope scope;
    // Called through the pointer from Current, so the call must reach the recording scope's own
    // version.
    ProgressScope::Current()->ShowDialog(false);
    ProgressScope::Current()->ShowDialog(true);
    EXPECT_EQ(scope.dialogShows, (std::vector<bool>{false, true}));
}

}  // namespace
