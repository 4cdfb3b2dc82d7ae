// The experiment window's Pair-Matches page: the match matrix opens a pair
// in the window's pair-match window, whose view set is then the active one,
// and the model's match and gel changes close that window before what it
// shows goes away.
#include "workspace/ExperimentFrame.h"

#include "analysis/GelImageAnalysisServices.h"
#include "analysis/PairMatchDriver.h"
#include "compare/MatchMatrixCanvas.h"
#include "compare/MatchMatrixFrame.h"
#include "compare/MatchMatrixPanel.h"
#include "compare/MatchReport.h"
#include "compare/PairMatchWindow.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentView.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageAnalysis.h"
#include "core/match/MatchAnalysis.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "core/operation/OperationManager.h"
#include "scanfile/ScanFileImport.h"
#include "tests/support/ExperimentGuiFixture.h"
#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"
#include "viewer/GelViewSet.h"

#include <wx/mdi.h>
#include <wx/notebook.h>

namespace {

class PairMatchesPageGui : public ExperimentGuiFixture {
protected:
    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        gelAnalysis_ = gelanalysis::SetServices({});
        matching_ = matchanalysis::SetServices({});
        RegisterScanFileReaders();
        RegisterGelImageAnalysis();
        RegisterPairMatching();
        parent_ = new wxMDIParentFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(1000, 740));
        parent_->Show();
    }

    void TearDown() override
    {
        ExperimentGuiFixture::TearDown();
        gelanalysis::SetServices(std::move(gelAnalysis_));
        matchanalysis::SetServices(std::move(matching_));
    }

    // An experiment of one group of three generated gels.
    Experiment& ThreeGels()
    {
        Experiment& experiment = Create("pairs");
        experiment.SetAllOperationsAllowed(true);
        GelGroup* group = experiment.CreateGroup();
        EXPECT_NE(group, nullptr);
        for (uint32_t i = 0; i < 3; ++i) {
            synthgel::GelSpec spec;
            spec.rows = 160;
            spec.columns = 160;
            spec.background = 2000;
            spec.noiseSigma = 20;
            spec.seed = 30 + i;
            spec.spots = synthgel::RandomSpots(20, spec.rows, spec.columns, spec.seed);
            const std::string name = "p" + std::to_string(i) + ".tif";
            EXPECT_NE(group->AddGelForFile(dir_.WriteFile(name, synthgel::TiffBytes(synthgel::Render(spec).image))
                                               .string()),
                      nullptr);
        }
        core_.askCalls.clear();
        return experiment;
    }

    ExperimentFrame& Open(Experiment& experiment)
    {
        auto* frame = new ExperimentFrame(parent_, core_, experiment);
        frame->Activate();
        frame->ShowPage(19);
        testgui::ProcessPendingEvents();
        return *frame;
    }

    static MatchMatrixCanvas& Canvas(ExperimentFrame& frame)
    {
        return frame.GetPairMatchesPage()->GetMatrixPanel()->GetCanvas();
    }

    static void Click(ExperimentFrame& frame, int column, int row)
    {
        MatchMatrixCanvas& canvas = Canvas(frame);
        canvas.RebuildGrid();
        const wxPoint at = canvas.CellCentre(column, row);
        testgui::SendMouse(canvas, wxEVT_MOTION, at.x, at.y);
        testgui::SendMouse(canvas, wxEVT_LEFT_DOWN, at.x, at.y);
        testgui::SendMouse(canvas, wxEVT_LEFT_UP, at.x, at.y);
        testgui::ProcessPendingEvents();
    }

    gelanalysis::Services gelAnalysis_;
    matchanalysis::Services matching_;
    testenv::TempDir dir_;
    wxMDIParentFrame* parent_ = nullptr;
};

TEST_P(PairMatchesPageGui, TheMatrixOpensAPairInTheWindowAndTheModelsChangesCloseIt)
{
    Experiment& experiment = ThreeGels();
    ExperimentFrame& frame = Open(experiment);
    MatchMatrixFrame* page = frame.GetPairMatchesPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(frame.GetActiveViewSet(), nullptr) << "the matrix alone has no views";

    auto open = [&](int column, int row) {
        Click(frame, column, row);
        return page->GetPairMatchWindow();
    };
    PairMatchWindow* window = open(1, 2);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(frame.GetActiveViewSet(), &window->GetViewSet());
    EXPECT_EQ(window->GetSelection(), 1);
    testgui::SaveScreenshot(frame, "experimentwindow-pairmatch");
    Gel* a = window->GelA();
    Gel* b = window->GelB();
    Gel* c = Canvas(frame).ColumnGels()[2];

    // Removing the match of another pair leaves the window; removing the
    // shown pair's match closes it and gives the grid back to the page.
    ASSERT_TRUE(OperationManager::MatchTwoGels(experiment, *a, *c));
    ASSERT_TRUE(OperationManager::RemoveMatch(*experiment.GetMatchMatrix().FindMatch(a, c)));
    EXPECT_EQ(page->GetPairMatchWindow(), window);
    ASSERT_TRUE(OperationManager::RemoveMatch(*experiment.GetMatchMatrix().FindMatch(a, b)));
    EXPECT_EQ(page->GetPairMatchWindow(), nullptr);
    EXPECT_EQ(page->GetNotebook()->GetPage(0), page->GetMatrixPanel());
    EXPECT_EQ(frame.GetActiveViewSet(), nullptr);
    testgui::ProcessPendingEvents();

    // A change of one of its gels closes it; one of a third gel does not.
    ASSERT_NE(open(1, 2), nullptr);
    experiment.View()->OnObjectChanged(c, false);
    EXPECT_NE(page->GetPairMatchWindow(), nullptr);
    experiment.View()->OnObjectChanged(b, false);
    EXPECT_EQ(page->GetPairMatchWindow(), nullptr);
    testgui::ProcessPendingEvents();
    // Also when the gel goes with the experiment's lists kept.
    ASSERT_NE(open(1, 2), nullptr);
    experiment.View()->OnObjectChanged(a, true);
    EXPECT_EQ(page->GetPairMatchWindow(), nullptr);
    testgui::ProcessPendingEvents();

    // All matches reset: the window closes.
    ASSERT_NE(open(2, 1), nullptr);
    experiment.View()->OnMatchesReset();
    EXPECT_EQ(page->GetPairMatchWindow(), nullptr);
    testgui::ProcessPendingEvents();
    // The grid given back fits the page again, however small it was while
    // it moved between windows.
    Canvas(frame).RebuildGrid();
    const wxSize client = page->GetMatrixPanel()->GetClientSize();
    EXPECT_EQ(Canvas(frame).Geometry().cellWidth, (client.x - 12) / 4);
    EXPECT_GT(Canvas(frame).Geometry().cellWidth, 100);
    testgui::SaveScreenshot(frame, "experimentwindow-pairmatch-closed");
}

// "Print..." goes to the current component: the report while its page shows.
TEST_P(PairMatchesPageGui, TheShownReportIsTheComponentThatPrints)
{
    Experiment& experiment = ThreeGels();
    ExperimentFrame& frame = Open(experiment);
    Click(frame, 1, 2);
    PairMatchWindow* window = frame.GetPairMatchesPage()->GetPairMatchWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetReport(), nullptr);
    window->SetSelection(PairMatchWindow::kReportPage);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(frame.GetCurrentComponent(), static_cast<wxWindow*>(window->GetReport()));
    window->SetSelection(PairMatchWindow::kWarpedPage);
    testgui::ProcessPendingEvents();
    EXPECT_NE(frame.GetCurrentComponent(), static_cast<wxWindow*>(window->GetReport()));
}

// Closing the experiment window with a pair open leaves nothing behind that
// points into the experiment (ASan watches the views and superspots).
TEST_P(PairMatchesPageGui, ClosingTheWindowWithAPairOpenIsClean)
{
    Experiment& experiment = ThreeGels();
    ExperimentFrame& frame = Open(experiment);
    Click(frame, 2, 3);
    ASSERT_NE(frame.GetPairMatchesPage()->GetPairMatchWindow(), nullptr);
    frame.Destroy();
    testgui::ProcessPendingEvents();
    EXPECT_EQ(core_.Experiments().GetCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(SQLite, PairMatchesPageGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
