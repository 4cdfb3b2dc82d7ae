// The operation history's read-only view of an earlier state, with every
// kind of view open: the zoom view's "Tab" page with the spot table, a 3-D
// view, the "Spot Picker" page with a picker image and the Pair-Matches page
// with a pair-match window. View, Return and Undo rebuild the window on the
// state they show; nothing may still point into the state that went, and
// the pictures are those of the state shown (a flipped gel shows unflipped
// before its flip).
#include "app/MainFrame.h"
#include "app/OperationHistoryDialog.h"
#include "compare/MatchMatrixFrame.h"
#include "compare/PairMatchWindow.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/image/RasterSource.h"
#include "core/match/MatchMatrix.h"
#include "export/SpotPickerPage.h"
#include "gui/CommandIds.h"
#include "viewer/GelTableBook.h"
#include "viewer/GelView.h"
#include "viewer/ImageCanvas.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/GelPanel.h"
#include "workspace/OverviewPage.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/BatchExperiment.h"
#include "tests/program/CommandRowHelpers.h"
#include "tests/program/ProgramHarness.h"
#include "tests/program/ViewPicture.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/notebook.h>

namespace programtest {
namespace {

// The zoom view's "Tab" page.
constexpr int kTabPage = 2;

class HistoryViewGui : public ProgramGui {
protected:
    // The zoom view's "Tab" page showing the view of the gel (group g, gel
    // i), laid out as a person sees it; that view, or null (the test failed).
    GelView* ShowTabPageOf(int group, int gel)
    {
        ExperimentFrame* window = Window();
        if (window == nullptr) {
            ADD_FAILURE() << "no experiment window";
            return nullptr;
        }
        window->GetNotebook().SelectPageOf(window->GetOverviewPage());
        ZoomViewPanel& zoom = *window->GetZoomView();
        zoom.GetInnerNotebook().SetSelection(kTabPage);
        GelTableBook* book = zoom.GetTableBook();
        const Gel* wanted = GelAt(group, gel);
        GelView* found = nullptr;
        for (size_t i = 0; book != nullptr && i < book->GetPageCount() && found == nullptr; ++i) {
            if (book->GetView(static_cast<int>(i)) != nullptr &&
                book->GetView(static_cast<int>(i))->GetGel() == wanted) {
                book->SetSelection(i);
                found = book->GetView(static_cast<int>(i));
            }
        }
        if (found == nullptr) {
            ADD_FAILURE() << "the zoom view has no view of gel " << group << "/" << gel;
            return nullptr;
        }
        // GTK lays the shown page out from a running event loop.
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        const bool laidOut = WaitUntil(
            [found] {
                const wxSize size = found->GetCanvas().GetClientSize();
                return found->IsShownOnScreen() && size.x > 0 && size.y > 0;
            },
            "the view's page laid out");
        RunIdle();
        return laidOut ? found : nullptr;
    }

    Gel* GelAt(int group, int gel)
    {
        Experiment& experiment = Window()->GetExperiment();
        if (group >= experiment.GetCount() || gel >= experiment.Item(group)->GetCount())
            return nullptr;
        return experiment.Item(group)->Item(gel);
    }

    // What the view of the gel on the "Tab" page draws: its displayed
    // picture, the whole image scaled to 64 x 48 pixels as the view renders
    // it (the screen's copy of a view just made can lag behind its paint).
    using Drawn = std::vector<uint32_t>;
    Drawn DrawnPicture(int group, int gel)
    {
        constexpr int kWidth = 64;
        constexpr int kHeight = 48;
        GelView* view = ShowTabPageOf(group, gel);
        RasterSource* source = view != nullptr ? view->GetDisplayedImage() : nullptr;
        if (source == nullptr)
            return {};
        Drawn picture(kWidth * kHeight, 0);
        if (source->BeginAccess())
            source->RenderScaled(0, 0, source->GetWidth(), source->GetHeight(), picture.data(), 0, 0, kWidth,
                                 kHeight, kWidth);
        source->EndAccess();
        return picture;
    }
    static int DifferentPixels(const Drawn& a, const Drawn& b)
    {
        if (a.size() != b.size())
            return static_cast<int>(std::max(a.size(), b.size()));
        int different = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            different += a[i] != b[i] ? 1 : 0;
        return different;
    }
    static int DifferentPixels(const wxImage& a, const wxImage& b) { return programtest::DifferentPixels(a, b); }

    // What the screen shows of the gel panel's thumbnail on the experiment
    // panel.
    wxImage ThumbnailPicture(int group, int gel)
    {
        ExperimentFrame* window = Window();
        window->GetNotebook().SelectPageOf(window->GetOverviewPage());
        window->GetZoomView()->GetInnerNotebook().SetSelection(0);
        RunIdle();
        GelPanel* panel = nullptr;
        FindGelPanel(group, gel, panel);
        return panel != nullptr ? ScreenPicture(Frame(), *panel) : wxImage();
    }

    // Opens the 3-D view of the view of the gel with its tool.
    void Open3DView(int group, int gel)
    {
        GelView* view = ShowTabPageOf(group, gel);
        ASSERT_NE(view, nullptr);
        Raise3DView(*view);
    }

    // Every kind of view of the experiment window at once: the spot table
    // lists every gel, the "Tab" page shows ctl1 and trt1 with trt1's 3-D
    // view, the "Spot Picker" page a picker image of ctl2 and the
    // Pair-Matches page a pair-match window. What is open already stays.
    void OpenEveryKindOfView()
    {
        ExperimentFrame* window = Window();
        ASSERT_NE(window, nullptr);
        std::vector<Gel*> shown;
        window->GetZoomViewGels(shown);
        if (shown.size() != 2) {
            ShowPanelsWithNoGelSelected();
            IncludeEveryGel();
            ASSERT_FALSE(HasFatalFailure());
            TakeGelsToZoomView({{0, 0}, {1, 0}});
            ASSERT_FALSE(HasFatalFailure());
        }
        GelView* relief = ShowTabPageOf(1, 0);
        ASSERT_NE(relief, nullptr);
        if (!relief->Is3DShown())
            Open3DView(1, 0);
        ASSERT_FALSE(HasFatalFailure());
        // Read-only, the history view may offer no new picker image.
        if (!window->GetSpotPickerPage()->HasPickerImage() && MenuItem(cmd::kLoadPickerImage).reachable) {
            ShowPanelsWithNoGelSelected();
            ClickGelPanel(0, 1);
            LoadPickerImage(BatchGelFile(Engine(), "ctl2.tif"));
            ASSERT_FALSE(HasFatalFailure());
        }
        if (window->GetPairMatchesPage()->GetPairMatchWindow() == nullptr)
            ShowPairMatch();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(window->GetPairMatchesPage()->GetPairMatchWindow(), nullptr);
    }

    // The window shows the state it was rebuilt on: the zoom view still
    // shows ctl1 and trt1, as gels of the experiment; the picker image,
    // whose match is in no stored state, is closed; every page draws.
    void ExpectTheWindowRebuilt()
    {
        ExperimentFrame* window = Window();
        ASSERT_NE(window, nullptr) << "the experiment window went";
        std::vector<Gel*> shown;
        window->GetZoomViewGels(shown);
        ASSERT_EQ(shown.size(), 2u) << "the zoom view lost its gels";
        EXPECT_EQ(shown[0], GelAt(0, 0)) << "the zoom view shows a gel the experiment does not have";
        EXPECT_EQ(shown[1], GelAt(1, 0)) << "the zoom view shows a gel the experiment does not have";
        EXPECT_EQ(shown[0]->GetName(), "ctl1");
        EXPECT_EQ(shown[1]->GetName(), "trt1");
        EXPECT_FALSE(window->GetSpotPickerPage()->HasPickerImage()) << "the picker image of the state that went stays";
        // The pair-match window stays while the state shown has its pair
        // (then as gels of the experiment), else it closed.
        if (PairMatchWindow* pair = window->GetPairMatchesPage()->GetPairMatchWindow()) {
            Experiment& experiment = window->GetExperiment();
            for (Gel* gel : {pair->GelA(), pair->GelB()}) {
                ASSERT_NE(gel, nullptr);
                EXPECT_EQ(gel, experiment.FindGel(gel->Group()->Id(), gel->DatabaseId()))
                    << "the pair-match window shows a gel the experiment does not have";
            }
            EXPECT_NE(experiment.GetMatchMatrix().PeekMatch(pair->GelA(), pair->GelB()), nullptr)
                << "the pair-match window shows a match the matrix does not have";
        }
        for (size_t i = 0; i < window->GetNotebook().GetPageCount(); ++i) {
            window->GetNotebook().SetSelection(i);
            RunIdle();
            testgui::Settle(Frame());
        }
        window->GetNotebook().SelectPageOf(window->GetOverviewPage());
        RunIdle();
    }

    void ClickReturn()
    {
        OperationHistoryDialog* history = rows::ShownWindow<OperationHistoryDialog>();
        ASSERT_NE(history, nullptr);
        ASSERT_TRUE(history->ReturnButton()->IsEnabled());
        testgui::Click(*history->ReturnButton());
        RunIdle();
        ASSERT_EQ(Database().HistoryOperation(), 0) << "Return did not end the history view";
    }

};

// The gel ctl1 loses its spots and is flipped at Experiment Building; the
// step bar then takes the experiment to Average Gels again (detection,
// matching, multi-matching, normalization). With every kind of view open,
// the history's View of the state before the flip, Return, and View with
// Undo each rebuild the window: nothing crashes (under the sanitizers a
// view left on a freed gel, spot list or match fails), the views come back
// on the gels of the state shown, and ctl1's view and thumbnail show it
// unflipped before the flip and flipped after it.
TEST_P(HistoryViewGui, EveryViewSurvivesViewReturnAndUndoAndShowsThePicturesOfTheStateShown)
{
    ASSERT_NE(OpenBatchExperiment(), nullptr);
    GoToStep(102);
    ASSERT_FALSE(HasFatalFailure());
    ShowPanelsWithNoGelSelected();
    ClickGelPanel(0, 0);
    testgui::AnswerNextModal(wxID_YES);
    ASSERT_TRUE(ChooseMenuItem(cmd::kClearSpots)) << "Process > Clear Spots is disabled";
    ASSERT_EQ(Operations("DELETE_SPOTS"), 1);
    GoToStep(101);
    ASSERT_FALSE(HasFatalFailure());
    TakeGelsToZoomView({{0, 0}});
    ASSERT_FALSE(HasFatalFailure());
    const Drawn viewUnflipped = DrawnPicture(0, 0);
    const wxImage thumbnailUnflipped = ThumbnailPicture(0, 0);
    ClickGelPanel(0, 0);
    ASSERT_TRUE(ChooseMenuItem(cmd::kFlipHorizontally)) << "Edit > Image > Flip Horizontally is disabled";
    ASSERT_EQ(Operations("FLIP_IMAGES"), 1);
    const wxImage thumbnailFlipped = ThumbnailPicture(0, 0);
    ASSERT_GT(DifferentPixels(thumbnailUnflipped, thumbnailFlipped), 100) << "the flip did not show";
    GoToStep(110);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(Count("SELECT COUNT(*) FROM tqt_vectors WHERE valid_to IS NULL"), 0) << "the experiment is not matched";

    OpenEveryKindOfView();
    ASSERT_FALSE(HasFatalFailure());
    Screenshot("history-view-current-state");
    const Drawn viewFlipped = DrawnPicture(0, 0);
    ASSERT_GT(DifferentPixels(viewUnflipped, viewFlipped), 100);

    struct Visit {
        const char* name;
        std::function<void()> act;
        bool flipped;  // the state shown has ctl1 flipped
        const char* screenshot;
    };
    const Visit visits[] = {
        {"View before the flip", [this] { ViewStateBefore("FLIP_IMAGES"); }, false, "history-view-before-flip"},
        {"Return", [this] { ClickReturn(); }, true, "history-view-returned"},
        {"View before the flip again", [this] { ViewStateBefore("FLIP_IMAGES"); }, false, nullptr},
        {"Undo",
         [this] {
             UndoShownState();
             ASSERT_EQ(Database().HistoryOperation(), 0) << "the undo did not end the history view";
         },
         false, "history-view-undone"},
    };
    for (const Visit& visit : visits) {
        SCOPED_TRACE(visit.name);
        OpenEveryKindOfView();
        ASSERT_FALSE(HasFatalFailure());
        visit.act();
        ASSERT_FALSE(HasFatalFailure());
        ExpectTheWindowRebuilt();
        ASSERT_FALSE(HasFatalFailure());

        const Drawn view = DrawnPicture(0, 0);
        const wxImage thumbnail = ThumbnailPicture(0, 0);
        const Drawn& viewWanted = visit.flipped ? viewFlipped : viewUnflipped;
        const Drawn& viewOther = visit.flipped ? viewUnflipped : viewFlipped;
        const wxImage& thumbnailWanted = visit.flipped ? thumbnailFlipped : thumbnailUnflipped;
        const wxImage& thumbnailOther = visit.flipped ? thumbnailUnflipped : thumbnailFlipped;
        EXPECT_LT(DifferentPixels(view, viewWanted), DifferentPixels(view, viewOther))
            << "ctl1's view shows the picture of another state";
        EXPECT_LT(DifferentPixels(thumbnail, thumbnailWanted), DifferentPixels(thumbnail, thumbnailOther))
            << "ctl1's thumbnail shows the picture of another state";
        if (visit.screenshot != nullptr) {
            ShowTabPageOf(0, 0);
            Screenshot(visit.screenshot);
        }
    }
}

TQ_PROGRAM_ENGINES(HistoryViewGui);

}  // namespace
}  // namespace programtest
