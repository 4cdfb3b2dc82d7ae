/*
 * Follows a StatusDialogScope from construction to its end: the dialog it shows, the windows it
 * disables, the texts it passes on and what it leaves behind. The tests drive it through the free
 * progress functions, which reach the current scope, and through clicks on Cancel. Inner blocks
 * end a scope early so that its clean-up can be checked while the frame and the recording core
 * still exist.
 */
#include "gui/ProcessingStatusDialog.h"
#include "gui/StatusDialogScope.h"

#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingCore.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/weakref.h>

namespace {

class StatusDialogScopeGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(500, 400));
        frame->Show();
    }
    void TearDown() override
    {
        // Destroys the frame too, which is why the fixture holds it as a plain pointer and never
        // deletes it.
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    RecordingCore core;
    wxFrame* frame = nullptr;
};

TEST_F(StatusDialogScopeGui, ShowsTheStatusDialogWithABlankTextAndCancel)
{
    StatusDialogScope scope(frame);
    ProcessingStatusDialog* dialog = scope.Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Tessarune Processing Status");
    EXPECT_EQ(dialog->GetName(), "dialog");
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_EQ(dialog->StatusText(), " ");
    EXPECT_EQ(dialog->CancelButton()->GetLabel(), " Cancel ");
    EXPECT_EQ(ProgressScope::Current(), &scope);
}

TEST_F(StatusDialogScopeGui, TextsReachTheDialogAndTheStatusLine)
{
    {
        StatusDialogScope scope(frame);
        SetProgressText("Detect spots [1]");
        EXPECT_EQ(scope.Dialog()->StatusText(), "Detect spots [1]");
        // A blank goes to the dialog as it is, but the status line gets "Ready" in its place.
        SetProgressText(" ");
        EXPECT_EQ(scope.Dialog()->StatusText(), " ");
        EXPECT_TRUE(ProgressStep(0.5));
    }
    // Compared after the block, since the closing empty text comes from the end of the scope.
    const std::vector<std::string> expected = {"Detect spots [1]", "Ready", ""};
    EXPECT_EQ(core.statusTexts, expected) << "a blank shows Ready; the end empties the line";
    EXPECT_EQ(ProgressScope::Current(), nullptr);
}

TEST_F(StatusDialogScopeGui, CancelStopsTheWorkAndSaysSoUntilTheNextText)
{
    StatusDialogScope scope(frame);
    testgui::Click(*scope.Dialog()->CancelButton());
    EXPECT_FALSE(scope.ShouldContinue());
    EXPECT_FALSE(ProgressShouldContinue());
    EXPECT_EQ(scope.Dialog()->StatusText(), "Processing cancelled...");
    EXPECT_TRUE(scope.Dialog()->IsShown());
    EXPECT_TRUE(scope.Dialog()->CancelButton()->IsEnabled());
    // A second press must leave both the button and the message as they were.
    testgui::Click(*scope.Dialog()->CancelButton());
    EXPECT_EQ(scope.Dialog()->StatusText(), "Processing cancelled...");
    SetProgressText("Saving");
    EXPECT_EQ(scope.Dialog()->StatusText(), "Saving");
    EXPECT_FALSE(scope.ShouldContinue()) << "nothing sets the flag back";
}

TEST_F(StatusDialogScopeGui, OtherWindowsAreDisabledWhileTheWorkRuns)
{
    {
        StatusDialogScope scope(frame);
        EXPECT_FALSE(frame->IsEnabled());
        EXPECT_TRUE(scope.Dialog()->IsEnabled());
    }
    EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(StatusDialogScopeGui, ANestedScopeHandsBackToTheOuterOne)
{
    StatusDialogScope outer(frame);
    // A weak reference turns null when its window is destroyed, so the later assertion can tell
    // whether the outer dialog outlived the inner scope.
    wxWeakRef<ProcessingStatusDialog> outerDialog(outer.Dialog());
    {
        StatusDialogScope inner(frame);
        EXPECT_EQ(ProgressScope::Current(), &inner);
        EXPECT_FALSE(outerDialog->IsEnabled()) << "only the running scope's Cancel can be pressed";
        testgui::Click(*inner.Dialog()->CancelButton());
        EXPECT_FALSE(inner.ShouldContinue());
    }
    EXPECT_EQ(ProgressScope::Current(), &outer);
    // Cancelling belongs to the scope whose button was pressed; the inner cancel does not stop the
    // outer work.
    EXPECT_TRUE(outer.ShouldContinue());
    ASSERT_TRUE(outerDialog);
    EXPECT_TRUE(outerDialog->IsShown());
    EXPECT_TRUE(outerDialog->IsEnabled());
    EXPECT_FALSE(frame->IsEnabled()) << "the outer work still runs";
}

TEST_F(StatusDialogScopeGui, WithoutAParentThereIsNoDialogButTheStatusLineShowsTexts)
{
    {
        StatusDialogScope scope(nullptr);
        EXPECT_EQ(scope.Dialog(), nullptr);
        // Must be harmless when there is no dialog to hide.
        scope.ShowDialog(false);
        SetProgressText("Loading");
    }
    EXPECT_EQ(core.statusTexts, (std::vector<std::string>{"Loading", ""}));
}

TEST_F(StatusDialogScopeGui, TheDialogIsGoneWhenTheScopeEnds)
{
    // Declared outside the block so that it can still be asked after the scope has ended.
    wxWeakRef<ProcessingStatusDialog> dialog;
    {
        StatusDialogScope scope(frame);
        dialog = scope.Dialog();
        scope.ShowDialog(false);
        EXPECT_FALSE(dialog->IsShown());
        scope.ShowDialog(true);
        EXPECT_TRUE(dialog->IsShown());
    }
    // Right after the scope the window may still exist as long as it is hidden; once the pending
    // events have run it must be gone.
    EXPECT_TRUE(!dialog || !dialog->IsShown());
    testgui::ProcessPendingEvents();
    EXPECT_FALSE(dialog);
}

TEST_F(StatusDialogScopeGui, ReportsLetPendingEventsRunUnlessYieldingIsHeldOff)
{
    StatusDialogScope scope(frame);
    bool ran = false;
    {
        const YieldBlock hold;
        // CallAfter queues the function, so it runs when events are next processed and shows
        // whether a progress text did that.
        frame->CallAfter([&ran] { ran = true; });
        SetProgressText("held");
        EXPECT_FALSE(ran);
    }
    // The held-back event was kept in the queue, and this first report after the block lets it
    // run.
    SetProgressText("free");
    EXPECT_TRUE(ran);
}

}  // namespace
