#include "analysis/GelImageAnalysisServices.h"
#include "analysis/PairMatchDriver.h"
#include "analysis/SpotDetectionDriver.h"
#include "compare/MatchMatrixCanvas.h"
#include "compare/MatchMatrixFrame.h"
#include "compare/MatchMatrixPanel.h"
#include "compare/PairMatchWindow.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "core/gel/GelImageAnalysis.h"
#include "core/match/MatchAnalysis.h"
#include "core/match/WarpedPairMatch.h"
#include "core/spot/SpotDetectionService.h"
#include "core/operation/OperationManager.h"
#include "tests/support/ExperimentGuiFixture.h"
#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <wx/sizer.h>

namespace fs = std::filesystem;

namespace {

class MatchMatrixGui : public ExperimentGuiFixture {
protected:
    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        gelAnalysis_ = gelanalysis::SetServices({});
        detection_ = spotdetection::SetServices({});
        matching_ = matchanalysis::SetServices({});
        RegisterGelImageAnalysis();
        RegisterSpotDetection();
        RegisterPairMatching();
        previousPresenter = MatchMatrixCanvas::SetMenuPresenter([this](wxWindow&, wxMenu& menu, const wxPoint&) {
            menus.push_back(&menu);
            return nextMenuAnswer;
        });
    }

    void TearDown() override
    {
        MatchMatrixCanvas::SetMenuPresenter(previousPresenter);
        ExperimentGuiFixture::TearDown();
        gelanalysis::SetServices(std::move(gelAnalysis_));
        spotdetection::SetServices(std::move(detection_));
        matchanalysis::SetServices(std::move(matching_));
    }

    std::string WriteGel(const std::string& name, const synthgel::GelSpec& spec)
    {
        const fs::path path = scratch_->Dir() / name;
        std::ofstream(path, std::ios::binary) << synthgel::TiffBytes(synthgel::Render(spec).image);
        return path.string();
    }

    static synthgel::GelSpec Spec(uint64_t seed)
    {
        synthgel::GelSpec spec;
        spec.rows = 160;
        spec.columns = 160;
        spec.background = 2000;
        spec.noiseSigma = 20;
        spec.seed = seed;
        spec.spots = synthgel::RandomSpots(25, spec.rows, spec.columns, seed);
        return spec;
    }

    // An experiment of two groups of three generated gels.
    Experiment& SixGels()
    {
        Experiment& experiment = Allowed(Create("six"));
        for (int g = 0; g < 2; ++g) {
            GelGroup* group = experiment.CreateGroup();
            EXPECT_NE(group, nullptr);
            for (int i = 0; i < 3; ++i)
                EXPECT_NE(group->AddGelForFile(WriteGel("g" + std::to_string(g) + std::to_string(i) + ".tif",
                                                        Spec(10 + g * 3 + i))),
                          nullptr);
        }
        core_.askCalls.clear();
        return experiment;
    }

    MatchMatrixFrame& ShowMatrix(Experiment& experiment)
    {
        matrix = new MatchMatrixFrame(frame_, wxID_ANY, experiment);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(matrix, 1, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->SetSize(900, 720);
        frame_->Show();
        testgui::ProcessPendingEvents();
        Canvas().RebuildGrid();
        return *matrix;
    }

    MatchMatrixCanvas& Canvas() { return matrix->GetMatrixPanel()->GetCanvas(); }

    void Click(int column, int row)
    {
        Canvas().RebuildGrid();
        const wxPoint at = Canvas().CellCentre(column, row);
        testgui::SendMouse(Canvas(), wxEVT_MOTION, at.x, at.y);
        testgui::SendMouse(Canvas(), wxEVT_LEFT_DOWN, at.x, at.y);
        testgui::SendMouse(Canvas(), wxEVT_LEFT_UP, at.x, at.y);
        testgui::ProcessPendingEvents();
    }

    // Every operation runs whatever the work-flow step.
    Experiment& Allowed(Experiment& experiment)
    {
        experiment.SetAllOperationsAllowed(true);
        return experiment;
    }

    gelanalysis::Services gelAnalysis_;
    spotdetection::Services detection_;
    matchanalysis::Services matching_;
    MatchMatrixFrame* matrix = nullptr;
    MatchMatrixCanvas::MenuPresenter previousPresenter;
    std::vector<wxMenu*> menus;
    int nextMenuAnswer = wxID_NONE;
};

TEST_P(MatchMatrixGui, SixGelsOpenAPairOnPageOneTheSamePairKeepsItAndTheReversedPairReplacesIt)
{
    Experiment& experiment = SixGels();
    ShowMatrix(experiment);
    MatchMatrixCanvas& canvas = Canvas();
    ASSERT_EQ(canvas.ColumnGels().size(), 6u);
    ASSERT_EQ(canvas.RowGels().size(), 6u);
    testgui::SaveScreenshot(*frame_, "matchmatrix-six-gels");

    Click(1, 2);
    PairMatchWindow* window = matrix->GetPairMatchWindow();
    ASSERT_NE(window, nullptr) << "the pair was matched and opened";
    EXPECT_EQ(OperationsOfType("MATCH_TWO_GELS").size(), 1u);
    ASSERT_EQ(window->GetPageCount(), 10u);
    const char* titles[] = {"Match Matrix", "Warped", "Non warped", "Difference"};
    for (std::size_t i = 0; i < std::size(titles); ++i)
        EXPECT_EQ(window->GetPageText(i), titles[i]);
    EXPECT_EQ(window->GetPageText(7), "Side by side");
    EXPECT_EQ(window->GetPageText(8), "Scatter plot");
    EXPECT_EQ(window->GetPageText(9), "Report");
    EXPECT_EQ(window->GetSelection(), 1);
    EXPECT_EQ(window->GelA(), canvas.ColumnGels()[0]);
    EXPECT_EQ(window->GelB(), canvas.RowGels()[1]);
    EXPECT_TRUE(matrix->IsShownPair(window->GelB(), window->GelA()));
    testgui::SaveScreenshot(*frame_, "pairmatch-warped-six");

    window->SetSelection(9);
    testgui::ProcessPendingEvents();
    ASSERT_FALSE(core_.statusTexts.empty());
    EXPECT_EQ(core_.statusTexts.back().rfind("Report: Match '", 0), 0u) << core_.statusTexts.back();
    window->SetSelection(3);

    // The same pair in the same order keeps the window and its page.
    Click(1, 2);
    EXPECT_EQ(matrix->GetPairMatchWindow(), window);
    EXPECT_EQ(window->GetSelection(), 3);
    // The reversed pair replaces it, on the page shown before the last change.
    Click(2, 1);
    PairMatchWindow* reversed = matrix->GetPairMatchWindow();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->GelA(), canvas.ColumnGels()[1]);
    EXPECT_EQ(reversed->GetPageCount(), 10u);
    EXPECT_EQ(reversed->GetSelection(), 9);
    EXPECT_EQ(reversed->GetPage(0), matrix->GetMatrixPanel());

    // "Remove match" on the first pair's cell ends its stored match.
    ASSERT_NE(experiment.GetMatchMatrix().FindMatch(canvas.ColumnGels()[0], canvas.RowGels()[1]), nullptr);
    nextMenuAnswer = MatchMatrixCanvas::kRemoveMatch;
    const wxPoint at = canvas.CellCentre(1, 2);
    testgui::SendMouse(canvas, wxEVT_RIGHT_UP, at.x, at.y);
    EXPECT_EQ(menus.size(), 1u);
    EXPECT_EQ(OperationsOfType("REMOVE_MATCH").size(), 1u);
    EXPECT_EQ(experiment.GetMatchMatrix().FindMatch(canvas.ColumnGels()[0], canvas.RowGels()[1]), nullptr);

    // Closing puts the grid back into the page's notebook.
    matrix->CloseMatchWindow();
    EXPECT_EQ(matrix->GetPairMatchWindow(), nullptr);
    EXPECT_EQ(matrix->GetNotebook()->GetPage(0), matrix->GetMatrixPanel());
    testgui::ProcessPendingEvents();
    testgui::SaveScreenshot(*frame_, "matchmatrix-after-remove");
}

TEST_P(MatchMatrixGui, GroupMenusRestrictAnAxisAndDiagonalOrHeaderClicksOpenNothing)
{
    Experiment& experiment = SixGels();
    ShowMatrix(experiment);
    MatchMatrixCanvas& canvas = Canvas();
    Click(3, 3);  // diagonal
    const wxPoint header = canvas.CellCentre(2, 0);
    testgui::SendMouse(canvas, wxEVT_LEFT_DOWN, header.x, header.y);
    testgui::SendMouse(canvas, wxEVT_LEFT_UP, header.x, header.y);
    EXPECT_EQ(matrix->GetPairMatchWindow(), nullptr);
    EXPECT_TRUE(OperationsOfType("MATCH_TWO_GELS").empty());

    nextMenuAnswer = 2;  // the second group
    testgui::SendMouse(canvas, wxEVT_RIGHT_UP, header.x, header.y);
    EXPECT_EQ(canvas.ColumnGroup(), 2);
    canvas.RebuildGrid();
    EXPECT_EQ(canvas.ColumnGels().size(), 3u);
    EXPECT_EQ(canvas.RowGels().size(), 6u);
}

TEST_P(MatchMatrixGui, AnExperimentWithoutGelsOrWithOneShowsAnEmptyGridThatIgnoresClicks)
{
    Experiment& experiment = Allowed(Create("empty"));
    ShowMatrix(experiment);
    testgui::SaveScreenshot(*frame_, "matchmatrix-empty");
    EXPECT_TRUE(Canvas().ColumnGels().empty());
    testgui::SendMouse(Canvas(), wxEVT_LEFT_DOWN, 100, 100);
    testgui::SendMouse(Canvas(), wxEVT_LEFT_UP, 100, 100);
    testgui::SendMouse(Canvas(), wxEVT_RIGHT_UP, 5, 100);
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(matrix->GetPairMatchWindow(), nullptr);

    GelGroup* group = experiment.CreateGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->AddGelForFile(WriteGel("one.tif", Spec(4))), nullptr);
    Canvas().RebuildGrid();
    ASSERT_EQ(Canvas().ColumnGels().size(), 1u);
    Click(1, 1);
    EXPECT_EQ(matrix->GetPairMatchWindow(), nullptr);
    EXPECT_TRUE(OperationsOfType("MATCH_TWO_GELS").empty());
}

INSTANTIATE_TEST_SUITE_P(SQLite, MatchMatrixGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
