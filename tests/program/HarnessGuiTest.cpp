// The harness itself: the program starts on the batch experiment's
// database, File > Open opens the experiment the real program made, and the
// input reaches the program the way GTK delivers it (the menu as the event
// object, accelerators that a disabled item leaves dead, tools, popups).
#include "gui/CommandIds.h"
#include "app/MainFrame.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/multimatch/MultiMatch.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentManagerDialog.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/GelPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/BatchExperiment.h"
#include "tests/program/ProgramHarness.h"

#include <wx/menu.h>
#include <wx/toolbar.h>

namespace programtest {
namespace {

class HarnessGui : public ProgramGui {};

TEST_P(HarnessGui, TheBatchMadeTheExperimentAndFileOpenOpensIt)
{
    EXPECT_NE(BatchExperimentFor(Engine()).protocol.find("PROCESS"), std::string::npos)
        << BatchExperimentFor(Engine()).protocol;
    EXPECT_FALSE(MenuItem(cmd::kCloseExperiment).enabled) << "no experiment is open yet";
    ExperimentFrame* window = OpenBatchExperiment();
    ASSERT_NE(window, nullptr);
    Experiment& experiment = window->GetExperiment();
    EXPECT_EQ(experiment.Name(), kBatchExperiment);
    ASSERT_EQ(experiment.GetCount(), 2);
    EXPECT_EQ(experiment.Item(0)->Name(), kControlGroup);
    EXPECT_EQ(experiment.Item(1)->Name(), kTreatedGroup);
    EXPECT_EQ(window->AllGels().size(), 6u);
    EXPECT_EQ(CurrentStep(), 111) << "PROCESS takes the experiment to the analysis";
    EXPECT_GT(experiment.GetMultiMatch().GetSuperSpotCount(), 10);
    EXPECT_TRUE(MenuItem(cmd::kCloseExperiment).enabled);
    Screenshot("program-batch-experiment-opened");
}

TEST_P(HarnessGui, AMenuClickCarriesItsMenuAsTheEventObject)
{
    wxObject* source = nullptr;
    int seen = 0;
    Frame().Bind(
        wxEVT_MENU,
        [&](wxCommandEvent& event) {
            source = event.GetEventObject();
            seen = event.GetId();
            event.Skip();
        },
        cmd::kAbout);
    testgui::AnswerNextModal(wxID_OK);
    ASSERT_TRUE(ChooseMenuItem(cmd::kAbout));
    EXPECT_EQ(seen, cmd::kAbout);
    wxMenu* help = nullptr;
    Frame().GetMenuBar()->FindItem(cmd::kAbout, &help);
    EXPECT_EQ(source, help) << "the menu, not the frame, is the source of a menu command";
}

TEST_P(HarnessGui, AnAcceleratorRunsItsEnabledItemOnlyAndAToolClicks)
{
    // Ctrl+O: Open Experiment..., enabled with a database.
    std::string seen;
    testgui::AnswerNextModal(wxID_CANCEL, &seen);
    EXPECT_TRUE(PressKey("Ctrl+O"));
    EXPECT_NE(seen.find("Experiment Manager"), std::string::npos) << seen;
    // "Y" belongs to Spot Expressions..., disabled without an experiment:
    // the key finds the item's accelerator, but no command comes of it.
    int sent = 0;
    Frame().Bind(wxEVT_MENU, [&sent](wxCommandEvent& event) { ++sent; event.Skip(); }, cmd::kSpotExpressions);
    EXPECT_FALSE(MenuItem(cmd::kSpotExpressions).enabled);
    PressKey("Y");
    EXPECT_EQ(sent, 0) << "a disabled item's accelerator sent its command";
    // The Open tool opens the manager as well.
    ASSERT_TRUE(Tool(cmd::kOpenExperiment).reachable);
    testgui::AnswerNextModal(wxID_CANCEL, &seen);
    EXPECT_TRUE(ClickTool(cmd::kOpenExperiment));
    EXPECT_NE(seen.find("Experiment Manager"), std::string::npos) << seen;
}

TEST_P(HarnessGui, TheStepBarsArrowsMoveBetweenReachedStepsAndAPopupIsTheWindowsOwn)
{
    ASSERT_NE(OpenBatchExperiment(), nullptr);
    GoToStep(103);
    EXPECT_EQ(CurrentStep(), 103);
    GoToStep(111);
    EXPECT_EQ(CurrentStep(), 111);

    // A right click on a gel panel: the panel's own popup menu.
    GelPanel& panel = *Window()->GetZoomView()->GetExperimentPanel().GetGroupContainer().GetGroupPanel(0)
                           ->GetGelList()
                           .GetGelPanel(0);
    PopupSeen seen;
    AnswerNextPopup(0, seen);
    testgui::SendMouse(panel, wxEVT_RIGHT_UP, 20, 30);
    RunIdle();
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.window, &panel);
    EXPECT_FALSE(seen.ids.empty());
}

TQ_PROGRAM_ENGINES(HarnessGui);

}  // namespace
}  // namespace programtest
