// The work-flow step bar in the main window as a person meets it: the window
// at the size the program opens with when no size was saved (964 x 600), the
// batch experiment opened (at its last step, every step reached), and the X
// server's pointer resting on the arrows and clicking them.
#include "app/LogoWindow.h"
#include "app/MainFrame.h"
#include "app/StepToolSet.h"
#include "app/WorkflowStepBar.h"
#include "core/experiment/Experiment.h"
#include "core/journal/Workflow.h"
#include "workspace/ExperimentFrame.h"

#include "tests/program/GtkInput.h"
#include "tests/program/ProgramHarness.h"

#include <algorithm>
#include <functional>
#include <string>

#include <wx/panel.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

namespace programtest {
namespace {

// A guard against a hang, not a timing: the tip comes after the mouse has
// rested 300 ms, an animation ends after 25 ticks of 25 ms.
constexpr int kWaitLimitMs = 10000;

// Runs GTK's and wxWidgets' events (timers included) until `done` holds.
bool WaitWithEvents(const std::function<bool()>& done, const std::string& what)
{
    for (int waited = 0; waited < kWaitLimitMs; waited += 5) {
        gtkinput::DeliverQueuedEvents();
        if (done())
            return true;
        wxMilliSleep(5);
    }
    ADD_FAILURE() << "waited in vain for " << what;
    return false;
}

class StepBarGui : public ProgramGui {
protected:
    // The main window's size when the settings hold none.
    StepBarGui() { mainWindowSize_ = wxSize(964, 600); }
};

TEST_P(StepBarGui, TheBarTakesTheRowsRestUpTo300PixelsAndTheLogoStaysWhole)
{
    struct Width {
        const char* name;
        int frameWidth;
    };
    const Width widths[] = {{"the default window", 964}, {"the window as wide as the screen", 1024}};
    ASSERT_NE(OpenBatchExperiment(), nullptr);
    MainFrame& frame = Frame();
    for (const Width& row : widths) {
        SCOPED_TRACE(row.name);
        if (frame.GetSize().x != row.frameWidth)
            frame.SetSize(row.frameWidth, frame.GetSize().y);
        RunIdle();
        testgui::Settle(frame);
        ASSERT_TRUE(frame.StepBar()->IsShownOnScreen());
        // The row spans the frame inside its border.
        const int frameWidth = frame.GetClientSize().x;
        const int tools = frame.StepTools()->GetWidth();
        const int logo = frame.Logo()->GetMinSize().x;
        const int bar = std::min(300, frameWidth - logo - tools - 35);
        const wxPanel& topRow = *frame.TopPanel();
        EXPECT_EQ(frame.ToolBar()->GetSize().x, tools);
        EXPECT_EQ(frame.StepBar()->GetSize().x, bar);
        EXPECT_EQ(frame.Logo()->GetSize().x, logo);
        EXPECT_EQ(frame.Logo()->GetPosition().x, topRow.GetClientSize().x - logo - 15);
        EXPECT_EQ(frame.StepBar()->GetPosition().x, frame.Logo()->GetPosition().x - bar - 20);
        // All of the logo on the screen, inside the main window.
        const wxRect client(frame.ClientToScreen(wxPoint(0, 0)), frame.GetClientSize());
        EXPECT_TRUE(client.Contains(frame.Logo()->GetScreenRect())) << "the logo is cut";
        if (row.frameWidth == 964)
            Screenshot("main-window-step-bar-default-width");
    }
}

TEST_P(StepBarGui, AReleaseOverAnArrowMovesTheStepWhenItsTipShows)
{
    struct ArrowClick {
        const char* name;
        bool forward;
        bool tipBeforePress;  // else the tip comes up while the button is down
    };
    const ArrowClick clicks[] = {
        {"back, the tip shown before the press", false, true},
        {"forward, the tip shown before the press", true, true},
        {"back, the tip coming up during the click", false, false},
        {"forward, the tip coming up during the click", true, false},
    };
    ASSERT_TRUE(gtkinput::PointerAvailable()) << "the X server takes no synthetic pointer input (XTEST)";
    ASSERT_NE(OpenBatchExperiment(), nullptr);
    RunIdle();
    WorkflowStepBar& bar = *Frame().StepBar();
    const Workflow& workflow = Window()->GetExperiment().GetWorkflow();
    ASSERT_EQ(workflow.CurrentIndex() + 1, workflow.StepCount()) << "the batch experiment is not at its last step";
    const wxWindow& elsewhere = *Frame().GetClientWindow();
    for (const ArrowClick& click : clicks) {
        SCOPED_TRACE(click.name);
        // The mouse comes from the experiment window onto the arrow.
        gtkinput::MovePointer(elsewhere.GetScreenRect().GetPosition() + elsewhere.GetSize() / 2);
        ASSERT_TRUE(WaitWithEvents([&bar] { return bar.TipWindow() == nullptr && !bar.IsAnimating(); },
                                   "the tip to close and the texts to settle"));
        const wxRect zone = bar.GetArrowRect(click.forward);
        const wxPoint on(zone.x + zone.width / 2, zone.y + zone.height / 2);
        gtkinput::MovePointer(on + wxPoint(0, -2));
        gtkinput::DeliverQueuedEvents();
        gtkinput::MovePointer(on);
        gtkinput::DeliverQueuedEvents();
        const int before = workflow.CurrentIndex();
        // The tip comes up below the bar: the arrow stays free to click.
        const auto tipShows = [&bar, &zone] {
            ASSERT_TRUE(WaitWithEvents([&bar] { return bar.TipWindow() != nullptr; }, "the arrow's tip"));
            EXPECT_FALSE(bar.TipWindow()->GetScreenRect().Intersects(zone)) << "the tip lies over the arrow";
        };
        if (click.tipBeforePress) {
            tipShows();
            ASSERT_FALSE(HasFatalFailure());
        }
        gtkinput::PressButton();
        gtkinput::DeliverQueuedEvents();
        if (!click.tipBeforePress) {
            tipShows();
            ASSERT_FALSE(HasFatalFailure());
        }
        gtkinput::ReleaseButton();
        gtkinput::DeliverQueuedEvents();
        RunIdle();
        EXPECT_EQ(workflow.CurrentIndex(), before + (click.forward ? 1 : -1)) << "the click did not move the step";
    }
}

TQ_PROGRAM_ENGINES(StepBarGui);

}  // namespace
}  // namespace programtest
