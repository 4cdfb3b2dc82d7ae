// What the gel views show when a person asks for another picture or another
// window: View > Show Overlays on a pair match's gel views (the other gel
// warped onto the view's gel, and back), Tools > Color Scheme... on a grey
// gel (colour display first), and the spot labels of two experiment windows
// (each window, once turned to, labels its spots from its own table).
#include "gui/CommandIds.h"
#include "app/MainFrame.h"
#include "analysis/MeshComputation.h"
#include "compare/ColourSchemeDialog.h"
#include "compare/MatchMatrixFrame.h"
#include "compare/PairMatchWindow.h"
#include "core/base/Image16.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/image/RasterSource.h"
#include "core/match/WarpedPairMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/SuperSpotGridTable.h"
#include "viewer/GelView.h"
#include "viewer/GelViewLabelLayout.h"
#include "viewer/ImageCanvas.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentManagerDialog.h"
#include "workspace/ExperimentSearchList.h"
#include "workspace/NewExperimentDialog.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewPage.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/CommandRowHelpers.h"
#include "tests/program/GtkInput.h"
#include "tests/program/ProgramHarness.h"
#include "tests/program/ViewPicture.h"
#include "tests/support/GtkLogWatch.h"

#include <string>
#include <vector>

#include <wx/statusbr.h>
#include <wx/toolbar.h>

namespace programtest {
namespace {

// The pixels of the raster that differ from `image` (all of them when the
// sizes differ).
long DifferingPixels(RasterSource& raster, const Image16& image)
{
    EXPECT_TRUE(raster.BeginAccess());
    long differing = static_cast<long>(image.width) * image.height;
    const uint16_t* pixels = raster.GetPixels();
    if (raster.GetWidth() == image.width && raster.GetHeight() == image.height && pixels != nullptr) {
        differing = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x)
                differing += pixels[static_cast<size_t>(y) * image.width + x] != *image.PixelAt(y, x) ? 1 : 0;
        }
    }
    raster.EndAccess();
    return differing;
}

class ViewImagesGui : public ProgramGui {
protected:
    // The picture of the view's canvas on the screen.
    wxImage Picture(GelView& view) { return ScreenPicture(Frame(), view.GetCanvas()); }

    // File > Open Experiment...: in the manager the batch experiment is
    // duplicated with the tool bar's Duplicate (its question answered Yes),
    // then both rows are selected and loaded. The two windows, in the order
    // the main window holds them.
    std::vector<ExperimentFrame*> OpenBatchExperimentAndItsCopy()
    {
        bool copied = false;
        testgui::ExpectModal(testgui::RunModalThen([&copied](wxDialog& dialog) {
            auto& manager = dynamic_cast<ExperimentManagerDialog&>(dialog);
            manager.CallAfter([&manager, &copied] {
                ExperimentSearchList& list = *manager.List();
                const auto rowOf = [&list](const std::string& name) {
                    for (int row = 0; row < list.RowCount(); ++row) {
                        if (list.NameOf(row) == name)
                            return row;
                    }
                    return -1;
                };
                const std::string copy = std::string("Copy of ") + kBatchExperiment;
                if (rowOf(kBatchExperiment) >= 0) {
                    testgui::SelectListRow(list, rowOf(kBatchExperiment));
                    testgui::AnswerNextModal(YesNoCheckDialog::kYes);
                    gtkinput::ClickTool(*manager.Tools(), ExperimentManagerDialog::kDuplicateId);
                }
                copied = rowOf(copy) >= 0;
                if (copied) {
                    testgui::SelectListRow(list, rowOf(kBatchExperiment));
                    testgui::SelectListRow(list, rowOf(copy));
                }
                testgui::Click(*manager.FindWindow(copied ? ExperimentManagerDialog::kLoadId
                                                          : ExperimentManagerDialog::kCancelId));
            });
        }));
        EXPECT_TRUE(ChooseMenuItem(cmd::kOpenExperiment)) << "File > Open Experiment... is disabled";
        EXPECT_TRUE(copied) << "the manager made no copy of \"" << kBatchExperiment << "\"";
        WaitUntil([this] { return Windows().size() == 2 && Window() != nullptr; }, "two experiment windows");
        RunIdle();
        return Windows();
    }

    // A click on the window's tab: GTK switches the main window's page to it.
    void TurnTo(ExperimentFrame& window)
    {
        window.Activate();
        RunIdle();
        ASSERT_EQ(Window(), &window) << "the window is not the active one";
    }

    // A spot of a superspot that shows in the view.
    Spot* ShownSpotOfASuperSpot(GelView& view)
    {
        testgui::Settle(Frame());
        ImageCanvas& canvas = view.GetCanvas();
        const wxSize client = canvas.GetClientSize();
        for (Spot& spot : view.GetGel()->Spots().Spots()) {
            if (spot.GetSuperSpot() == nullptr || !spot.active)
                continue;
            const double zoom = canvas.GetZoom();
            const int x = static_cast<int>(spot.x * zoom) - canvas.GetLastOriginX();
            const int y = static_cast<int>(spot.y * zoom) - canvas.GetLastOriginY();
            if (x > 20 && y > 20 && x < client.x - 20 && y < client.y - 20)
                return &spot;
        }
        return nullptr;
    }
};

TEST_P(ViewImagesGui, ShowOverlaysShowsTheOtherGelWarpedOntoEachGelsViewAndThenTheGelAgain)
{
    EnterState(State::Step105);
    ASSERT_FALSE(HasFatalFailure());
    PairMatchWindow* pair = Window()->GetPairMatchesPage()->GetPairMatchWindow();
    ASSERT_NE(pair, nullptr);
    WarpedPairMatch& match = pair->GetMatch();
    // The warped image: the other gel's image through the pair's mesh, on
    // this gel's geometry (the forward mesh lies over the first gel, the
    // inverse one over the second).
    const struct {
        const char* name;
        int page;
        Gel* gel;
        Gel* other;
        bool forward;
        const char* shot;
    } rows[] = {
        {"the first gel's view", PairMatchWindow::kGelAPage, pair->GelA(), pair->GelB(), true,
         "program-show-overlays-first-gel"},
        {"the second gel's view", PairMatchWindow::kGelBPage, pair->GelB(), pair->GelA(), false,
         "program-show-overlays-second-gel"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        pair->SetSelection(row.page);  // as a click on the page's tab
        RunIdle();
        auto* view = dynamic_cast<GelView*>(pair->GetPage(row.page));
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->GetGel(), row.gel);
        const wxImage own = Picture(*view);
        ASSERT_GT(own.GetWidth() * own.GetHeight(), 10000);
        ASSERT_TRUE(MenuItem(cmd::kShowOverlays).reachable) << "View > Show Overlays is disabled";
        EXPECT_FALSE(MenuItem(cmd::kShowOverlays).checked);

        ASSERT_TRUE(ChooseMenuItem(cmd::kShowOverlays));
        RunIdle();
        EXPECT_TRUE(MenuItem(cmd::kShowOverlays).checked) << "unchecked while the warped image shows";
        Image16 expected;
        {
            GelImageLock gel(*row.gel);
            GelImageLock other(*row.other);
            ASSERT_TRUE(gel.Ok() && other.Ok());
            match.EnsureMeshes();
            ASSERT_TRUE(WarpImageThroughMesh(row.other->RawImage(), row.gel->RawImage(),
                                             row.forward ? match.ForwardMesh() : match.InverseMesh(), expected));
        }
        RasterSource* shown = view->GetDisplayedImage();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(DifferingPixels(*shown, expected), 0) << "the view does not show the warped image";
        const wxImage warped = Picture(*view);
        EXPECT_GT(DifferentPixels(own, warped), own.GetWidth() * own.GetHeight() / 20)
            << "the view draws the gel's own picture";
        Screenshot(row.shot);

        // Its key takes the warped image away again.
        ASSERT_TRUE(PressKey("Ctrl+W"));
        RunIdle();
        EXPECT_FALSE(MenuItem(cmd::kShowOverlays).checked);
        EXPECT_EQ(view->GetDisplayedImage(), &GelDisplaySource(*row.gel));
        EXPECT_LT(DifferentPixels(own, Picture(*view)), own.GetWidth() * own.GetHeight() / 100)
            << "the gel's own picture did not come back";
    }
}

TEST_P(ViewImagesGui, ColorSchemeShowsAGreyGelInColourAndLeavesAColouredOneSo)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    GelView* view = ShownGelView();
    ASSERT_NE(view, nullptr);
    Gel* gel = view->GetGel();
    if (gel->ColourDisplay()) {
        ASSERT_TRUE(PressKey("K"));
    }
    ASSERT_FALSE(gel->ColourDisplay());
    const wxImage grey = Picture(*view);

    ASSERT_TRUE(ChooseMenuItem(cmd::kColorScheme)) << "Tools > Color Scheme... is disabled";
    RunIdle();
    EXPECT_TRUE(gel->ColourDisplay()) << "the selected grey gel stays grey";
    ColourSchemeDialog* dialog = rows::ShownWindow<ColourSchemeDialog>();
    EXPECT_NE(dialog, nullptr) << "no colour scheme dialog";
    Screenshot("program-color-scheme-grey-gel");
    // Closed first: the picture is read from the screen, where the dialog
    // may lie over the view.
    if (dialog != nullptr) {
        dialog->Close(true);
        RunIdle();
    }
    const wxImage coloured = Picture(*view);
    EXPECT_GT(ColouredPixels(coloured), ColouredPixels(grey) + grey.GetWidth() * grey.GetHeight() / 10)
        << "the view still draws the gel grey";

    // Its key on a gel in colour already: the gel stays in colour.
    ASSERT_TRUE(PressKey("R"));
    RunIdle();
    EXPECT_TRUE(gel->ColourDisplay()) << "Color Scheme... turned a coloured gel grey";
    if (ColourSchemeDialog* again = rows::ShownWindow<ColourSchemeDialog>()) {
        again->Close(true);
        RunIdle();
    }
}

TEST_P(ViewImagesGui, TheExperimentWindowTurnedToLabelsItsSpotsFromItsOwnTable)
{
    std::vector<ExperimentFrame*> windows = OpenBatchExperimentAndItsCopy();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(windows.size(), 2u);
    // Each window: every gel in the analysis (its table is built), the
    // first control gel in the zoom view, labels with their table lines.
    for (ExperimentFrame* window : windows) {
        TurnTo(*window);
        ASSERT_FALSE(HasFatalFailure());
        IncludeEveryGel();
        TakeGelsToZoomView({{0, 0}});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(ChooseMenuItem(cmd::kShowSpotIds));
        ASSERT_TRUE(ChooseMenuItem(cmd::kShowSpotIds));
        ASSERT_EQ(window->GetZoomView()->GetViewSet().GetSpotIdMode(), 2);
    }
    // The last window set up has built its table last; turning to the other
    // one and back, each labels from its own.
    for (ExperimentFrame* window : {windows.front(), windows.back()}) {
        SCOPED_TRACE(window->GetExperiment().Name());
        TurnTo(*window);
        ASSERT_FALSE(HasFatalFailure());
        GelView* view = ShownGelView();
        ASSERT_NE(view, nullptr);
        Spot* spot = ShownSpotOfASuperSpot(*view);
        ASSERT_NE(spot, nullptr) << "no spot of a superspot shows";
        // The label's lines after the first: "title : value" of the row of
        // the spot's superspot in this window's table.
        const std::vector<std::string> lines = SpotLabelLines(*spot, 2);
        ASSERT_GE(lines.size(), 2u) << "the label has no table lines";
        const SuperSpotGridTable& table = window->GetOverviewPage()->GetChartBook().GetAnalysisSetList().Table();
        const int row = table.FindSuperSpotRow(spot->GetSuperSpot()) + 1;
        ASSERT_GE(row, 1) << "this window's table has no row of the superspot";
        for (size_t i = 1; i < lines.size(); ++i) {
            const size_t colon = lines[i].find(" : ");
            ASSERT_NE(colon, std::string::npos) << lines[i];
            const std::string title = lines[i].substr(0, colon);
            const std::string value = lines[i].substr(colon + 3);
            bool inTable = false;
            for (int column = 0; column < table.GetNumberCols() && !inTable; ++column) {
                const CellLocation cell = table.LocateCell(row, column);
                inTable = cell.column != nullptr && cell.column->shortTitle == title &&
                          table.GetValue(row, column) == value;
            }
            EXPECT_TRUE(inTable) << "\"" << lines[i] << "\" is not in this window's table";
        }
        Picture(*view);
        EXPECT_FALSE(view->GetLabelRegion().IsEmpty()) << "no labels were drawn";
        Screenshot(window == windows.front() ? "program-labels-first-window-turned-to"
                                             : "program-labels-second-window-turned-to");
    }
}

// The status line is the main window's, shared by the experiment windows:
// after turning to another window it kept describing a gel of the one left.
TEST_P(ViewImagesGui, TheStatusLineDescribesOnlyTheWindowTurnedTo)
{
    std::vector<ExperimentFrame*> windows = OpenBatchExperimentAndItsCopy();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(windows.size(), 2u);
    ExperimentFrame& first = *windows.front();
    ExperimentFrame& second = *windows.back();
    const auto status = [this] { return Frame().GetStatusBar()->GetStatusText(0).utf8_string(); };
    TurnTo(second);
    ShowPanelsWithNoGelSelected();
    ASSERT_FALSE(HasFatalFailure());

    // A click into a gel view of the first window describes its gel.
    TurnTo(first);
    TakeGelsToZoomView({{0, 0}});
    ASSERT_FALSE(HasFatalFailure());
    GelView* view = ShownGelView();
    ASSERT_NE(view, nullptr);
    const wxSize size = view->GetCanvas().GetClientSize();
    gtkinput::Click(view->GetCanvas(), size.x / 2, size.y / 2);
    RunIdle();
    const std::string described = view->GetGel()->GetDescription();
    ASSERT_EQ(status(), described);
    testgui::SaveScreenshot(*Frame().GetStatusBar(), "program-status-line-first-window");

    // The second window has no current gel: nothing is described.
    TurnTo(second);
    EXPECT_EQ(status(), "") << "the status line describes a gel of the other window";
    testgui::SaveScreenshot(*Frame().GetStatusBar(), "program-status-line-second-window");

    // Back in the first: its current gel, or nothing.
    TurnTo(first);
    Gel* current = first.GetOverviewPage()->GetCurrentGel();
    EXPECT_EQ(status(), current != nullptr ? current->GetDescription() : std::string());
}

// GTK warned about the layout (GtkNotebook, GtkToolbar) every time an
// experiment opened whose zoom view already held gel views.
TEST_P(ViewImagesGui, ReopeningAnExperimentWithGelViewsInItsZoomViewLogsNoLayoutWarning)
{
    ASSERT_NE(OpenBatchExperiment(), nullptr);
    TakeGelsToZoomView({{0, 0}, {0, 1}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ChooseMenuItem(cmd::kCloseExperiment)) << "File > Close Experiment is disabled";
    RunIdle();
    ASSERT_TRUE(testgui::GtkLogWatch::Available());
    testgui::GtkLogWatch log;
    ExperimentFrame* window = OpenBatchExperiment();
    ASSERT_NE(window, nullptr);
    testgui::Settle(Frame());
    EXPECT_FALSE(window->GetZoomView()->GetViewSet().GetViews().empty()) << "the zoom view came back empty";
    Screenshot("program-reopened-with-gel-views");
    // The views' page with their tool bars, as it shows once turned to.
    constexpr int kTabPage = 2;
    window->GetZoomView()->GetInnerNotebook().SetSelection(kTabPage);
    testgui::Settle(Frame());
    for (const char* widget : {"GtkNotebook", "GtkToolbar"}) {
        SCOPED_TRACE(widget);
        EXPECT_TRUE(log.Matching(widget).empty()) << log.Summary();
    }
    Screenshot("program-reopened-with-gel-views-tab-page");
}

TQ_PROGRAM_ENGINES(ViewImagesGui);

}  // namespace
}  // namespace programtest
