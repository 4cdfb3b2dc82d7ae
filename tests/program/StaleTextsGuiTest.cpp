// Texts that describe a state follow it when it changes: the status line
// after work that showed its progress there and after a command changed the
// spot counts it shows, the bar charts after a puzzle-info change, and the
// 3-D exaggeration slider after the history's View made the views again.
// Each row brings the program to where the text shows, changes the state as
// a person does and reads back what the window shows then.
#include "app/MainFrame.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/GelInfo.h"
#include "compare/BarChart.h"
#include "compare/BarChartsWindow.h"
#include "gui/CommandIds.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"
#include "viewer/ViewSetMember.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewPage.h"
#include "workspace/PuzzleIdPanel.h"
#include "workspace/PuzzleInfoDialog.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/ProgramHarness.h"

#include <functional>
#include <string>
#include <vector>

#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textdlg.h>

namespace programtest {
namespace {

// The zoom view's "Tab" page.
constexpr int kTabPage = 2;

class StaleTextsGui : public ProgramGui {
protected:
    std::string StatusLine() { return Frame().GetStatusBar()->GetStatusText(0).utf8_string(); }

    Gel* GelAt(int group, int gel)
    {
        Experiment& experiment = Window()->GetExperiment();
        if (group >= experiment.GetCount() || gel >= experiment.Item(group)->GetCount())
            return nullptr;
        return experiment.Item(group)->Item(gel);
    }

    // The group averages of every bar chart on the screen, in chart order.
    std::vector<std::vector<float>> ShownAverages()
    {
        RunIdle();
        testgui::Settle(Frame());
        std::vector<std::vector<float>> shown;
        for (const auto& chart : Window()->GetOverviewPage()->GetChartBook().GetBarCharts().VisibleCharts())
            shown.push_back(chart->Averages());
        return shown;
    }

    // The "Bar charts" page turned to from the "Spot Table": the charts are
    // built as the page shows.
    void TurnToBarCharts()
    {
        OverviewChartBook& book = Window()->GetOverviewPage()->GetChartBook();
        book.SetSelection(OverviewChartBook::kSpotTablePage);
        RunIdle();
        book.SetSelection(OverviewChartBook::kBarChartsPage);
        RunIdle();
    }

    // Whether a gel view of the zoom view shows its 3-D view.
    bool Any3DViewShown()
    {
        for (ViewSetMember* member : Window()->GetZoomView()->GetViewSet().GetViews()) {
            auto* view = dynamic_cast<GelView*>(member->AsImageView());
            if (view != nullptr && view->Is3DShown())
                return true;
        }
        return false;
    }
};

TEST_P(StaleTextsGui, EveryTextShowsTheStateAfterTheChange)
{
    struct Row {
        const char* name;
        State state;
        std::function<void()> changeAndCheck;
    };
    const Row rows[] = {
        {"Invert's progress text goes when it ends", State::Step101,
         [this] {
             ShowPanelsWithNoGelSelected();
             ClickGelPanel(1, 2);
             Gel* inverted = GelAt(1, 2);
             ASSERT_NE(inverted, nullptr);
             const int inversions = Operations("INVERT_IMAGES");
             ASSERT_TRUE(ChooseMenuItem(cmd::kInvertImages)) << "Image > Invert is disabled";
             ASSERT_EQ(Operations("INVERT_IMAGES"), inversions + 1);
             RunIdle();
             // The gel the line speaks of, as the inversion left it.
             EXPECT_EQ(StatusLine(), inverted->GetDescription());
             testgui::SaveScreenshot(*Frame().GetStatusBar(), "program-status-line-after-invert");
         }},
        {"Deactivate's changed spot counts show", State::Step103Selection,
         [this] {
             // A right press in the view describes its gel (its popup goes
             // unchosen); the selected superspot stays selected.
             GelView* view = ShownGelView();
             ASSERT_NE(view, nullptr);
             PopupSeen popup;
             AnswerNextPopup(0, popup);
             const wxSize size = view->GetCanvas().GetClientSize();
             testgui::SendMouse(view->GetCanvas(), wxEVT_RIGHT_DOWN, size.x / 10, size.y * 9 / 10);
             testgui::SendMouse(view->GetCanvas(), wxEVT_RIGHT_UP, size.x / 10, size.y * 9 / 10);
             RunIdle();
             const std::string before = StatusLine();
             ASSERT_EQ(before, view->GetGel()->GetDescription());
             ASSERT_TRUE(ChooseMenuItem(cmd::kDeactivateSelectedSpots)) << "Deactivate Selected Spots is disabled";
             RunIdle();
             EXPECT_NE(StatusLine(), before) << "the line shows the counts from before the deactivation";
             EXPECT_EQ(StatusLine(), view->GetGel()->GetDescription());
             testgui::SaveScreenshot(*Frame().GetStatusBar(), "program-status-line-after-deactivate");
         }},
        {"the bar charts follow a puzzle-info change", State::Step111,
         [this] {
             TurnToBarCharts();
             const std::vector<std::vector<float>> before = ShownAverages();
             ASSERT_FALSE(before.empty()) << "no bar chart shows";
             // ctl1 alone in a fraction: its group mixes fractions and has
             // no average any more.
             ShowPanelsWithNoGelSelected();
             ClickGelPanel(0, 0);
             testgui::ExpectModal(testgui::RunModalThen([](wxDialog& shown) {
                 auto& dialog = dynamic_cast<PuzzleInfoDialog&>(shown);
                 testgui::ExpectModal([](wxDialog& ask) {
                     dynamic_cast<wxTextEntryDialog&>(ask).SetValue("F1");
                     return static_cast<int>(wxID_OK);
                 });
                 testgui::Click(*dialog.FractionPanel().FindWindow(PuzzleIdPanel::kNewId));
                 testgui::Click(*dialog.FindWindow(wxID_OK));
             }));
             ASSERT_TRUE(ChooseMenuItem(cmd::kEditPuzzleInfo)) << "Edit Puzzle Info... is disabled";
             ASSERT_EQ(GelAt(0, 0)->Info().PuzzleFractionId(), "F1");
             ASSERT_EQ(Window()->GetOverviewPage()->GetChartBook().GetSelection(),
                       OverviewChartBook::kBarChartsPage);
             const std::vector<std::vector<float>> after = ShownAverages();
             TurnToBarCharts();
             const std::vector<std::vector<float>> anew = ShownAverages();
             ASSERT_NE(anew, before) << "the fraction changed no average shown";
             EXPECT_EQ(after, anew) << "the bar charts show the averages from before the change";
         }},
        {"the history's View takes the 3-D slider with the 3-D view", State::Step111,
         [this] {
             ZoomViewPanel& zoom = *Window()->GetZoomView();
             Window()->GetNotebook().SelectPageOf(Window()->GetOverviewPage());
             zoom.SelectNotebookPage(kTabPage);
             RunIdle();
             testgui::Settle(Frame());
             GelView* view = ShownGelView();
             ASSERT_NE(view, nullptr) << "no gel view shows on the \"Tab\" page";
             Raise3DView(*view);
             ASSERT_FALSE(HasFatalFailure());
             ASSERT_TRUE(zoom.GetExaggerationSlider().IsShown()) << "a 3-D view shows without its slider";
             Screenshot("program-3d-view-before-history-view");

             ViewStateBefore("NORMALIZE_SPOTS");
             ASSERT_FALSE(HasFatalFailure());
             RunIdle();
             testgui::Settle(Frame());
             ASSERT_EQ(zoom.GetInnerNotebook().GetSelection(), kTabPage) << "the \"Tab\" page did not come back";
             ASSERT_FALSE(Any3DViewShown()) << "the views made again show a 3-D view";
             EXPECT_FALSE(zoom.GetExaggerationSlider().IsShown()) << "the slider stayed without its 3-D view";
             EXPECT_FALSE(zoom.GetExaggerationLabel().IsShown()) << "the label stayed without its 3-D view";
             Screenshot("program-history-view-after-3d-view");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0])
            RestartProgram();  // each row from its own start
        EnterState(row.state);
        ASSERT_FALSE(HasFatalFailure());
        row.changeAndCheck();
        ASSERT_FALSE(HasFatalFailure());
    }
}

TQ_PROGRAM_ENGINES(StaleTextsGui);

}  // namespace
}  // namespace programtest
