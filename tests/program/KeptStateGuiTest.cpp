// What a person left on the screen stays as they left it when they ask for
// the same thing again, and a dialog they leave without OK changes nothing:
// Spot Expressions... brings the one regulation factors window back with the
// classes' sets as the user set them; the puzzle info closed by its close
// box or Escape stores nothing; the vectors recalculated with a pair open
// show in that pair.
#include "app/MainFrame.h"
#include "compare/ColourBarCtrl.h"
#include "compare/MatchMatrixFrame.h"
#include "compare/PairMatchWindow.h"
#include "compare/RegulationFactorsFrame.h"
#include "compare/RegulationFactorsPanel.h"
#include "core/analysisset/AnalysisSet.h"
#include "core/experiment/Experiment.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "core/match/WarpedPairMatch.h"
#include "gui/CommandIds.h"
#include "gui/MessageBox.h"
#include "model/results/AnalysisSetGridCells.h"
#include "model/results/AnalysisSetList.h"
#include "results/AnalysisSetFrame.h"
#include "results/AnalysisSetGrid.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/PuzzleIdPanel.h"
#include "workspace/PuzzleInfoDialog.h"

#include "tests/program/CommandRowHelpers.h"
#include "tests/program/GtkInput.h"
#include "tests/program/ProgramHarness.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include <wx/dialog.h>
#include <wx/grid.h>

namespace programtest {
namespace {

class KeptStateGui : public ProgramGui {};

// Every shown regulation factors window, top-level as it is.
int ShownRegulationFactorsWindows()
{
    int shown = 0;
    for (wxWindow* top : wxTopLevelWindows) {
        if (dynamic_cast<RegulationFactorsFrame*>(top) != nullptr && top->IsShown() && !top->IsBeingDeleted())
            ++shown;
    }
    return shown;
}

// A click on the check cell of the set's row in the sets grid, as the
// grid gets it from the mouse.
void ClickSetCell(AnalysisSetGrid& grid, AnalysisSetList& list, const AnalysisSet& set, int column)
{
    for (int row = 0; row < analysis_set_grid::kRows; ++row) {
        if (analysis_set_grid::SetOfRow(list, row) != &set)
            continue;
        wxGridEvent click(grid.GetId(), wxEVT_GRID_CELL_LEFT_CLICK, &grid, row, column);
        grid.GetEventHandler()->ProcessEvent(click);
        return;
    }
    ADD_FAILURE() << "no row of set " << set.Id() << " in the sets grid";
}

// Regression: every Spot Expressions... built one more window, and each
// new one turned the classes' sets visible and coloured again.
TEST_P(KeptStateGui, SpotExpressionsAgainKeepsTheOneRegulationFactorsWindowAndTheSetsAsTheUserLeftThem)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ChooseMenuItem(cmd::kSpotExpressions)) << "Tools > Spot Expressions... is disabled";
    RunIdle();
    RegulationFactorsFrame* factors = rows::ShownWindow<RegulationFactorsFrame>();
    ASSERT_NE(factors, nullptr) << "Spot Expressions... opened no regulation factors window";
    testgui::Settle(*factors);

    // The first two classes, as a person makes them: a double click into
    // the bar's one class.
    ColourBarCtrl& bar = factors->Panel().Bar();
    const int middle = bar.GetClientSize().x / 2;
    const int height = bar.GetClientSize().y / 2;
    testgui::SendMouse(bar, wxEVT_LEFT_DCLICK, middle, height);
    testgui::SendMouse(bar, wxEVT_LEFT_UP, middle, height);
    AnalysisSetList& list = factors->List();
    const std::vector<AnalysisSet*> classes = list.AutoFactorSets();
    ASSERT_EQ(classes.size(), 2u) << "the double click made no classes";
    const auto flags = [&list](const AnalysisSet& set) {
        const AnalysisSetDisplayEntry& entry = list.GetDisplayEntry(set.Id());
        return std::make_pair(entry.shown, entry.coloured);
    };

    // Closed by its close box and opened again, the window shows every
    // class visible and coloured.
    gtkinput::CloseByWindowManager(*factors);
    RunIdle();
    ASSERT_EQ(ShownRegulationFactorsWindows(), 0) << "the close box left the window open";
    ASSERT_TRUE(ChooseMenuItem(cmd::kSpotExpressions)) << "Tools > Spot Expressions... is disabled";
    RunIdle();
    factors = rows::ShownWindow<RegulationFactorsFrame>();
    ASSERT_NE(factors, nullptr) << "Spot Expressions... did not open the window again";
    testgui::Settle(*factors);
    ASSERT_EQ(flags(*classes[0]), std::make_pair(true, true));
    ASSERT_EQ(flags(*classes[1]), std::make_pair(true, true));

    // The user hides the lower class and takes the colour off the upper
    // one in Tools > Analysis Sets..., and leaves that window open.
    ASSERT_TRUE(ChooseMenuItem(cmd::kAnalysisSets)) << "Tools > Analysis Sets... is disabled";
    AnalysisSetFrame* sets = rows::ShownWindow<AnalysisSetFrame>();
    ASSERT_NE(sets, nullptr) << "the menu opened no analysis-sets window";
    testgui::Settle(*sets);
    ClickSetCell(sets->SetGrid(), list, *classes[0], analysis_set_grid::kVisibleColumn);
    ClickSetCell(sets->SetGrid(), list, *classes[1], analysis_set_grid::kColouredColumn);
    RunIdle();
    ASSERT_EQ(flags(*classes[0]), std::make_pair(false, false)) << "the click did not hide the lower class";
    ASSERT_EQ(flags(*classes[1]), std::make_pair(true, false)) << "the click did not uncolour the upper class";

    // Twice more, by the menu and by its key.
    ASSERT_TRUE(ChooseMenuItem(cmd::kSpotExpressions)) << "Tools > Spot Expressions... is disabled";
    RunIdle();
    EXPECT_TRUE(PressKey("Y"));
    RunIdle();
    EXPECT_EQ(ShownRegulationFactorsWindows(), 1) << "one window per call";
    EXPECT_EQ(rows::ShownWindow<RegulationFactorsFrame>(), factors) << "the open window was not the one brought back";
    EXPECT_EQ(flags(*classes[0]), std::make_pair(false, false)) << "the lower class is visible again";
    EXPECT_EQ(flags(*classes[1]), std::make_pair(true, false)) << "the upper class is coloured again";
    EXPECT_EQ(list.AutoFactorSets().size(), 2u);

    sets->Close(true);
    RunIdle();
    if (RegulationFactorsFrame* shown = rows::ShownWindow<RegulationFactorsFrame>()) {
        testgui::Settle(*shown);
        testgui::SaveScreenshot(*shown, "program-regulation-factors-brought-back");
    }
}

// The ways a person ends the puzzle info: only OK stores.
struct PuzzleEnding {
    const char* name;
    std::function<void(wxDialog&)> end;
    bool stores;
};

// Regression: with OK its only button, the close box ended the dialog as
// OK, and the edit was stored.
TEST_P(KeptStateGui, ThePuzzleInfoStoresOnlyWhenItEndsWithOk)
{
    EnterState(State::Step101);
    ASSERT_FALSE(HasFatalFailure());
    constexpr unsigned kEscapeKey = 0xff1b;  // GDK_KEY_Escape
    const std::vector<PuzzleEnding> endings = {
        {"its close box", [](wxDialog& dialog) { gtkinput::CloseByWindowManager(dialog); }, false},
        {"Escape", [](wxDialog& dialog) { gtkinput::PressKeyIn(dialog, kEscapeKey); }, false},
        {"OK", [](wxDialog& dialog) { gtkinput::ClickButton(*dialog.FindWindow(wxID_OK)); }, true},
    };
    for (const PuzzleEnding& ending : endings) {
        SCOPED_TRACE(ending.name);
        const int stored = Operations("SET_PUZZLE_INFO");
        bool shown = false;
        testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
            shown = dynamic_cast<PuzzleInfoDialog*>(&dialog) != nullptr;
            testgui::Settle(dialog);
            ending.end(dialog);
            if (dialog.IsModal()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog.EndModal(wxID_CANCEL);
            }
        }));
        ASSERT_TRUE(ChooseMenuItem(cmd::kEditPuzzleInfo)) << "Edit > Edit Puzzle Info... is disabled";
        RunIdle();
        ASSERT_TRUE(shown) << "no puzzle info dialog";
        EXPECT_EQ(Operations("SET_PUZZLE_INFO"), stored + (ending.stores ? 1 : 0));
    }
}

// The vectors of a match as (spot of gel 1, spot of gel 0, kind), sorted.
std::vector<std::tuple<const void*, const void*, int>> VectorsOf(PairMatch& match)
{
    std::vector<std::tuple<const void*, const void*, int>> vectors;
    EXPECT_TRUE(match.EnsureLoaded());
    const MatchVectorArray& array = match.Vectors();
    for (int32_t i = 0; i < array.Count(); ++i)
        vectors.emplace_back(array[i].spot1, array[i].spot0, array[i].kind);
    std::sort(vectors.begin(), vectors.end());
    return vectors;
}

// The two ways to recalculate a pair's vectors.
struct Recalculation {
    const char* name;
    const char* operation;
    std::function<bool(ProgramGui&)> send;
};

// Regression: recalculating the vectors closed the open pair, though the
// command is there to rewarp it.
TEST_P(KeptStateGui, RecalculatingTheVectorsKeepsTheOpenPairAndShowsItsNewVectors)
{
    EnterState(State::Step105);
    ASSERT_FALSE(HasFatalFailure());
    MatchMatrixFrame* page = Window()->GetPairMatchesPage();
    ASSERT_NE(page, nullptr);
    const std::vector<Recalculation> recalculations = {
        {"Recalculate Secondary Vectors by Ctrl+R", "RECALC_SCND_VECTORS",
         [](ProgramGui& program) { return program.PressKey("Ctrl+R"); }},
        {"Recalculate Primary Vectors by the menu", "RECALC_PRIM_VECTORS",
         [](ProgramGui& program) { return program.ChooseMenuItem(cmd::kRecalculatePrimaryVectors); }},
    };
    for (const Recalculation& recalculation : recalculations) {
        SCOPED_TRACE(recalculation.name);
        PairMatchWindow* pair = page->GetPairMatchWindow();
        ASSERT_NE(pair, nullptr) << "no pair open";
        Gel* gelA = pair->GelA();
        Gel* gelB = pair->GelB();
        const int shownPage = pair->GetSelection();
        PairMatch* stored = Window()->GetExperiment().GetMatchMatrix().FindMatch(gelA, gelB);
        ASSERT_NE(stored, nullptr);

        const int operations = Operations(recalculation.operation);
        EXPECT_TRUE(recalculation.send(*this));
        RunIdle();
        EXPECT_EQ(Operations(recalculation.operation), operations + 1) << "nothing was recalculated";
        pair = page->GetPairMatchWindow();
        ASSERT_NE(pair, nullptr) << "the pair closed";
        EXPECT_TRUE(IsShownWithParents(pair)) << "the pair is not on the screen";
        EXPECT_EQ(pair->GelA(), gelA);
        EXPECT_EQ(pair->GelB(), gelB);
        EXPECT_EQ(pair->GetSelection(), shownPage) << "the pair opened on another page";
        stored = Window()->GetExperiment().GetMatchMatrix().FindMatch(gelA, gelB);
        ASSERT_NE(stored, nullptr);
        const auto shown = VectorsOf(pair->GetMatch());
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(shown, VectorsOf(*stored)) << "the pair shows other vectors than the recalculated ones";
    }
    Screenshot("program-pair-after-recalculated-vectors");
}

TQ_PROGRAM_ENGINES(KeptStateGui);

}  // namespace
}  // namespace programtest
