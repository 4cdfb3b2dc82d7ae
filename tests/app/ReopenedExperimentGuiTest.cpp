// An experiment window closed and opened again shows what it showed: the
// step the experiment got to through the step bar, and the window's own
// state (the gels in the analysis and the table's reference groups, with the
// statistics they give); and the status line says nothing of work that has
// ended. The program starts on a batch that makes the experiment (and
// processes it); everything after that is sent as the step bar, the menus
// and the toolbar send it, the toolbar with the real pointer.
#include "gui/CommandIds.h"
#include "app/ExperimentCommandTarget.h"
#include "app/GuiServices.h"
#include "app/MainFrame.h"
#include "app/Startup.h"
#include "app/StepRunner.h"
#include "app/WorkflowStepBar.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/gel/Gel.h"
#include "core/base/ProgressScope.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/TableExport.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewPage.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/app/ScopedEnv.h"
#include "tests/model/results/ReplicateGels.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;

class ReopenedExperimentGui : public GuiTest {
protected:
    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        StopApplication();
        GuiTest::TearDown();
    }

    // The program started on a batch that makes the experiment `name` of
    // two groups of three replicate gels (and processes it, with
    // `process`), and the experiment's window, opened as File > Open opens
    // it.
    ExperimentFrame* StartOnExperiment(const std::string& name, bool process)
    {
        replicategels::Write(dir / "gels");
        const std::string batch =
            dir.WriteFile("made.txt", "NEW " + name + "\nGROUP Control\nGEL " + (dir / "gels" / "control").string() +
                                          "/*.tif\nGROUP Treated\nGEL " + (dir / "gels" / "treated").string() +
                                          "/*.tif\n" + (process ? "PROCESS\n" : ""))
                .string();
        StartupParameters parameters;
        parameters.args = {"/usr/bin/tessarune", batch};
        parameters.splashMilliseconds = 0;
        parameters.passwordCipher = [](const std::string& p) { return p; };
        frame = StartApplication(std::move(parameters));
        testgui::ProcessPendingEvents();
        if (!frame)
            return nullptr;
        experimentId_ = ExperimentStore(*frame->Services()->Database()).FindExperimentByName(&name, 0);
        // The batch's experiment leaves the core (and its lock) as a batch
        // run that ends does.
        ExperimentList& open = frame->Services()->Experiments();
        for (int i = open.GetCount() - 1; i >= 0; --i)
            if (open.Item(i)->DatabaseId() == experimentId_)
                open.RemoveAt(i, true);
        return Reopen();
    }

    ExperimentFrame* ActiveWindow() { return dynamic_cast<ExperimentFrame*>(frame->ActiveExperimentWindow()); }

    // Closes the active experiment window and opens the experiment again.
    ExperimentFrame* CloseAndReopen()
    {
        if (ExperimentFrame* window = ActiveWindow())
            window->Close(true);
        testgui::ProcessPendingEvents();
        return Reopen();
    }

    ExperimentFrame* Reopen()
    {
        if (experimentId_ == 0 || !frame->OpenExperimentWindow(experimentId_))
            return nullptr;
        testgui::ProcessPendingEvents();
        frame->UpdateCommandStates();
        return ActiveWindow();
    }

    // The step bar taken to a step: the bar writes the viewed step and sends
    // its command, as a click on it does.
    void ChooseStep(Workflow& workflow, int stepId)
    {
        MoveViewedStep(workflow, workflow.IndexOfStep(stepId));
        wxCommandEvent bar(wxEVT_BUTTON, cmd::kStepBar);
        frame->GetEventHandler()->ProcessEvent(bar);
        testgui::ProcessPendingEvents();
        frame->UpdateCommandStates();
    }

    // What the step bar shows: the number and title of the current step.
    std::string StepShown()
    {
        Workflow* workflow = frame->StepBar()->GetWorkflow();
        if (workflow == nullptr || workflow->StepCount() == 0)
            return "no step";
        return "Step " + std::to_string(workflow->CurrentIndex() + 1) + ": " + workflow->GetCurrentStep().title;
    }

    // Gels picked in the experiment panel (all of each group but the last
    // `leftOut` of the last group) go into the analysis through the menu's
    // "Include in Analysis".
    void IncludeInAnalysis(ExperimentFrame& window, int leftOut)
    {
        ExperimentPanel& panel = window.GetZoomView()->GetExperimentPanel();
        panel.RebuildGroupPanels();
        GroupContainer& groups = panel.GetGroupContainer();
        ASSERT_EQ(groups.GetCount(), 2);
        bool first = true;
        for (int g = 0; g < groups.GetCount(); ++g) {
            GroupPanel& group = *groups.GetGroupPanel(g);
            group.RebuildGelPanels();
            GelPanelList& gels = group.GetGelList();
            ASSERT_EQ(gels.GetCount(), 3);
            const int picked = gels.GetCount() - (g + 1 == groups.GetCount() ? leftOut : 0);
            for (int i = 0; i < picked; ++i) {
                gels.ClickItem(*gels.GetItem(i), !first, false);
                first = false;
            }
        }
        frame->UpdateCommandStates();
        ASSERT_TRUE(frame->GetMenuBar()->IsEnabled(1945));
        testgui::SendMenuCommand(*frame, 1945);
        testgui::ProcessPendingEvents();
    }

    testenv::TempDir dir;
    ScopedEnv home{"HOME", dir.Path().string()};
    ScopedEnv xdg{"XDG_CONFIG_HOME", (dir / "config").string()};
    ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
    wxWeakRef<MainFrame> frame;
    int experimentId_ = 0;

private:
    ProgramAnalysisServices analysis_;
};

// The table the window's statistics show, with every column.
std::string WindowTable(ExperimentFrame& window, const fs::path& file)
{
    AnalysisSetList& list = window.GetOverviewPage()->GetChartBook().GetAnalysisSetList();
    SuperSpotGridTable& table = list.GetTable();
    for (const int id : table.GetColumnIds())
        table.SetColumnVisible(id, true);
    table.UpdateColumnCount();
    EXPECT_TRUE(ExportGridTable(file.string(), list));
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Regression: with no average gel to make (the setting is off by default),
// "Create Average Gels" ran no operation, so the step bar stored nothing
// when it took the experiment on from "Average Gels" to "Analysis", and the
// experiment opened again at step 9. And the statistics of the six gels,
// processed in the window, are those the experiment gives back: the window
// applied the normalization's factors, the opened experiment did not read
// them back.
TEST_F(ReopenedExperimentGui, AnExperimentTakenOnToAnalysisOpensAgainAtAnalysis)
{
    ExperimentFrame* window = StartOnExperiment("steps", false);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(StepShown(), "Step 1: Experiment Building");

    // "Analysis" chosen in the step bar: every step's operation runs.
    ChooseStep(window->GetExperiment().GetWorkflow(), 111);
    ASSERT_EQ(StepShown(), "Step 10: Analysis");
    ASSERT_GT(window->AllGels().front()->Spots().GetCount(), 0);
    IncludeInAnalysis(*window, 0);
    if (HasFatalFailure())
        return;
    const std::string shown = WindowTable(*window, dir / "first.csv");
    ASSERT_GT(std::count(shown.begin(), shown.end(), '\n'), 5);

    window = CloseAndReopen();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(StepShown(), "Step 10: Analysis");
    EXPECT_EQ(WindowTable(*window, dir / "second.csv"), shown);
    const Workflow& reopened = window->GetExperiment().GetWorkflow();
    EXPECT_EQ(reopened.GetReachedStep().id, 111);
    EXPECT_EQ(reopened.GetViewedStep().id, 111);
    frame->RefreshStepBar();
    testgui::ProcessPendingEvents();
    testgui::SaveScreenshot(*frame, "main-window-reopened-at-analysis");
}

TEST_F(ReopenedExperimentGui, GelsInTheAnalysisAndReferenceGroupsComeBackWithTheirStatistics)
{
    ExperimentFrame* window = StartOnExperiment("window state", true);
    ASSERT_NE(window, nullptr);
    // All but the last treated gel go into the analysis.
    IncludeInAnalysis(*window, 1);
    if (HasFatalFailure())
        return;
    // The control group is compared against the treated one, as the
    // "Reference Groups" dialog sets it.
    OverviewChartBook& book = window->GetOverviewPage()->GetChartBook();
    SuperSpotGridTable& table = book.GetAnalysisSetList().GetTable();
    ASSERT_EQ(table.GetGroupCount(), 2);
    table.SetReferenceGroup(0, 1);
    book.RefreshStatistics();
    const std::vector<int> references = table.ReferenceGroups();
    std::vector<int> inAnalysis;
    for (Gel* gel : window->AllGels())
        if (gel->InAnalysis())
            inAnalysis.push_back(gel->DatabaseId());
    const std::string shown = WindowTable(*window, dir / "first.csv");
    ASSERT_GT(std::count(shown.begin(), shown.end(), '\n'), 5);

    window = CloseAndReopen();
    ASSERT_NE(window, nullptr);
    std::vector<int> reopenedInAnalysis;
    for (Gel* gel : window->AllGels())
        if (gel->InAnalysis())
            reopenedInAnalysis.push_back(gel->DatabaseId());
    EXPECT_EQ(reopenedInAnalysis, inAnalysis);
    EXPECT_EQ(window->GetOverviewPage()->GetChartBook().GetAnalysisSetList().Table().ReferenceGroups(), references);
    EXPECT_EQ(WindowTable(*window, dir / "second.csv"), shown);
}


// Waits (a bounded number of rounds) until the X server has the pointer at
// the point and the program has handled every event that came of it.
void MovePointer(wxUIActionSimulator& mouse, const wxPoint& point)
{
    mouse.MouseMove(point);
    for (int round = 0; round < 200; ++round) {
        testgui::ProcessPendingEvents();
        if (wxGetMousePosition() == point && !wxTheApp->Pending())
            break;
        wxMilliSleep(5);
    }
    testgui::ProcessPendingEvents();
}

// Regression: a tool clicked with the mouse left the work's last progress
// text ("Saving spots 'g3' ...") in the status line once the pointer moved
// off the tool. The windows were enabled again before the text was cleared;
// GTK then told the tool under the pointer that the pointer entered it, and
// the frame kept the status text of that moment to put back when the
// pointer left the tool (the tools have no help text of their own).
TEST_F(ReopenedExperimentGui, TheStatusLineIsClearedWhenWorkStartedFromTheToolbarHasEnded)
{
    ExperimentFrame* window = StartOnExperiment("status line", false);
    ASSERT_NE(window, nullptr);
    ChooseStep(window->GetExperiment().GetWorkflow(), 102);
    // The gel the tool is to detect: its panel clicked, on the Experiment
    // page's "Overview".
    window->ShowPage(17);
    window->GetZoomView()->GetInnerNotebook().SetSelection(0);
    ExperimentPanel& panels = window->GetZoomView()->GetExperimentPanel();
    panels.RebuildGroupPanels();
    GroupPanel& group = *panels.GetGroupContainer().GetGroupPanel(0);
    group.RebuildGelPanels();
    group.GetGelList().ClickItem(*group.GetGelList().GetItem(0), false, false);
    testgui::Settle(*frame);
    wxToolBar* bar = frame->ToolBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->FindById(12369), nullptr) << "the step's Detect tool";

    // Events from the X server are dispatched only while an event loop is
    // active.
    wxEventLoop loop;
    const wxEventLoopActivator active(&loop);

    // The tool's place, found with the pointer: for the search the tool
    // shows a help text of its own while the pointer is on it.
    wxUIActionSimulator mouse;
    bar->SetToolLongHelp(12369, "finding the tool");
    std::optional<wxPoint> tool;
    for (int x = 4; x < bar->GetSize().x && !tool; x += 12) {
        const wxPoint point = bar->ClientToScreen(wxPoint(x, bar->GetSize().y / 2));
        MovePointer(mouse, point);
        if (frame->GetStatusBar()->GetStatusText(0) == "finding the tool")
            tool = point;
    }
    bar->SetToolLongHelp(12369, "");
    ASSERT_TRUE(tool.has_value());
    const wxPoint away = *tool + wxPoint(0, 300);
    MovePointer(mouse, away);

    // A real click on the tool: the spots are detected and stored.
    MovePointer(mouse, *tool);
    testgui::Settle(*frame);
    mouse.MouseClick();
    Gel& detected = *window->AllGels().front();
    for (int round = 0; round < 4000 && (detected.Spots().GetCount() == 0 || ProgressScope::Current() != nullptr); ++round) {
        testgui::ProcessPendingEvents();
        wxMilliSleep(5);
    }
    ASSERT_GT(detected.Spots().GetCount(), 0);
    // What the status line shows (the frame marks a saved empty text with a
    // NUL character, which shows as nothing).
    const auto shown = [&] {
        wxString text = frame->GetStatusBar()->GetStatusText(0);
        text.Replace(wxString(wxUniChar(0)), "");
        return text.utf8_string();
    };
    EXPECT_EQ(shown(), "");

    MovePointer(mouse, away);
    EXPECT_EQ(shown(), "");
    wxIdleEvent idle;
    frame->ProcessWindowEvent(idle);
    EXPECT_EQ(shown(), "");
}

}  // namespace
