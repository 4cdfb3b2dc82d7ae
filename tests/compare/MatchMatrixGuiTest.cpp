/*
 * Drives the match matrix with simulated clicks and checks which pair window opens, what its pages
 * hold and what gets painted. A test fills an experiment with generated gels or shared scans,
 * shows the matrix in the fixture's frame and clicks a cell; that matches the column's gel with
 * the row's gel and opens the pair. The results are read from the canvas, the pair window, the
 * stored matches and the recorded operations. Gels added after the matrix is shown appear once the
 * grid is rebuilt, and pending events have to run before the effects of a page change are read.
 */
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
#include "scanfile/ScanFileImport.h"
#include "core/operation/OperationManager.h"
#include "tests/compare/PairMatchGuiFixture.h"
#include "tests/support/ExperimentGuiFixture.h"
#include "tests/support/GelTiff.h"
#include "tests/support/RecordingProgressScope.h"
#include "tests/support/SyntheticGel.h"
#include "viewer/GelGrid.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/OffscreenBitmap.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/sizer.h>

namespace fs = std::filesystem;

namespace {

// Both paths are relative, so they are found from the right working directory only; a test that
// needs the scans skips itself when one is missing.
const char* kPlasmaGray = "../shared/data/gels/plasma-2de-gray.png";
const char* kPlasmaTiff = "../shared/data/gels/plasma-2de-palette-lzw.tif";

// What share of a source's pixels are near white, orange (red well above
// blue) and blue (blue well above red), rendered at full size.
struct Shares {
    double white = 0, orange = 0, blue = 0;
};

// The source has to be opened before its size is asked for or its pixels are rendered. If it can't
// be opened the shares stay 0, so a caller that expects more than some share fails.
Shares Measure(RasterSource& source)
{
    Shares shares;
    if (!source.BeginAccess())
        return shares;
    const int w = source.GetWidth(), h = source.GetHeight();
    OffscreenBitmap bitmap;
    bitmap.Create(w, h);
    EXPECT_TRUE(source.Render(bitmap.GetPixels(), 0, 0, w, h, w, 0, 0, 65536, 65536));
    // The pixels are in the bitmap by now, so the counting below needs no access to the source.
    source.EndAccess();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t word = bitmap.At(x, y);
            const int r = (word >> 16) & 0xFF, g = (word >> 8) & 0xFF, b = word & 0xFF;
            // Each true comparison adds 1, so the shares are pixel counts until they are divided
            // below. The classes can't overlap: with red and blue both above 200 they differ by at
            // most 54, less than the 60 that orange or blue asks for.
            shares.white += r > 200 && g > 200 && b > 200;
            shares.orange += r > b + 60;
            shares.blue += b > r + 60;
        }
    // Converting before multiplying keeps the product out of int range limits and makes the
    // divisions below fractional.
    const double n = static_cast<double>(w) * h;
    shares.white /= n;
    shares.orange /= n;
    shares.blue /= n;
    return shares;
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own, which the
// instantiation at the end refers to.
class MatchMatrixGui : public PairMatchGuiFixture {};

TEST_P(MatchMatrixGui, SixGelsOpenAPairOnPageOneTheSamePairKeepsItAndTheReversedPairReplacesIt)
{
    Experiment& experiment = SixGels();
    ShowMatrix(experiment);
    MatchMatrixCanvas& canvas = Canvas();
    ASSERT_EQ(canvas.ColumnGels().size(), 6u);
    ASSERT_EQ(canvas.RowGels().size(), 6u);
    testgui::SaveScreenshot(*frame_, "matchmatrix-six-gels");

    // Cells count from one because 0 is the header, so this is ColumnGels()[0] against
    // RowGels()[1]. Both axes list the same gels, so the two numbers have to differ for a pair to
    // exist.
    Click(1, 2);
    PairMatchWindow* window = matrix->GetPairMatchWindow();
    ASSERT_NE(window, nullptr) << "the pair was matched and opened";
    EXPECT_EQ(OperationsOfType("MATCH_TWO_GELS").size(), 1u);
    // Page 0 is the matrix itself, 1 to 3 are pictures of the pair, 4 to 6 gel views, and 7 to 9
    // the grid, the scatter plot and the report. The page numbers used below rest on this order.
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

    // Pages 4 to 6 are gel views: A and B with the window's comparison (so
    // that their matching commands edit this pair), B warped without one.
    struct GelPage {
        const char* name;
        int page;
        Gel* gel;
        bool compared;
    };
    const GelPage gelPages[] = {{"gel A", 4, window->GelA(), true},
                                {"gel B", 5, window->GelB(), true},
                                {"gel B warped", 6, &window->GetMatch().GetWarpedGel(), false}};
    for (const GelPage& row : gelPages) {
        SCOPED_TRACE(row.name);
        auto* view = dynamic_cast<GelView*>(window->GetPage(static_cast<size_t>(row.page)));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetGel(), row.gel);
        EXPECT_EQ(view->GetComparison(), row.compared ? &window->GetComparison() : nullptr);
        EXPECT_EQ(&view->GetGelViewSet(), &window->GetViewSet());
        EXPECT_EQ(view->GetPairMatch(), row.compared ? &window->GetMatch() : nullptr);
    }
    // The title of the warped page is built from gel B's own page title, so the two have to change
    // together.
    EXPECT_EQ(window->GetPageText(6), window->GetPageText(5) + " - warped");
    // "Side by side" is a gel grid of A and B; a click marks one view.
    ASSERT_EQ(window->GetPage(7), &window->GetSideBySide());
    GelGrid& grid = window->GetSideBySide();
    ASSERT_EQ(grid.GetCount(), 2);
    EXPECT_EQ(grid.GetView(0)->GetGel(), window->GelA());
    EXPECT_EQ(grid.GetView(1)->GetGel(), window->GelB());
    EXPECT_EQ(grid.GetView(1)->GetComparison(), &window->GetComparison());
    // Leaves page 1 for the grid, which makes page 1 the one that TogglePage returns to further
    // down.
    window->SetSelection(PairMatchWindow::kSideBySidePage);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(core_.statusTexts.back(), window->GetDescription().utf8_string());
    // The event is handed straight to the window's handler, so no position has to be hit; a right
    // press is enough to make a view the active one.
    wxMouseEvent click(wxEVT_RIGHT_DOWN);
    window->OnViewClicked(*grid.GetView(1), click);
    EXPECT_FALSE(grid.GetView(0)->IsActive());
    EXPECT_TRUE(grid.GetView(1)->IsActive());
    testgui::SaveScreenshot(*frame_, "pairmatch-sidebyside-six");
    ASSERT_NE(window->GetScatterPlotHost(), nullptr);
    EXPECT_EQ(window->GetPage(8), window->GetScatterPlotHost());
    EXPECT_EQ(window->GetPage(9), window->GetReportHost());
    // TAB goes back to the page shown before.
    window->TogglePage();
    EXPECT_EQ(window->GetSelection(), 1);
    window->SetSelection(1);

    // Going to 9 and then to 3 makes 9 the page shown before the last change. The reversed pair is
    // expected to open on it.
    window->SetSelection(9);
    testgui::ProcessPendingEvents();
    ASSERT_FALSE(core_.statusTexts.empty());
    // rfind with position 0 can match only at the start, so this tests for a prefix.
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
    // The matrix panel is one object that moves from notebook to notebook: the new pair window
    // holds the same panel the old one held as its first page.
    EXPECT_EQ(reversed->GetPage(0), matrix->GetMatrixPanel());

    // "Remove match" on the first pair's cell ends its stored match.
    ASSERT_NE(experiment.GetMatchMatrix().FindMatch(canvas.ColumnGels()[0], canvas.RowGels()[1]), nullptr);
    // The answer has to be set before the right click, because the menu is asked for and answered
    // while the click is handled.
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
    // Column 3 and row 3 are the same gel, so there is nothing to match.
    Click(3, 3);  // diagonal
    // Row 0 is the header, so this point lies on the heading of the second column.
    const wxPoint header = canvas.CellCentre(2, 0);
    testgui::SendMouse(canvas, wxEVT_LEFT_DOWN, header.x, header.y);
    testgui::SendMouse(canvas, wxEVT_LEFT_UP, header.x, header.y);
    EXPECT_EQ(matrix->GetPairMatchWindow(), nullptr);
    EXPECT_TRUE(OperationsOfType("MATCH_TWO_GELS").empty());

    // Menu answers name groups counted from one. The menu was opened on a column heading, so the
    // columns shrink to the three gels of that group while the rows keep their six.
    nextMenuAnswer = 2;  // the second group
    testgui::SendMouse(canvas, wxEVT_RIGHT_UP, header.x, header.y);
    EXPECT_EQ(canvas.ColumnGroup(), 2);
    canvas.RebuildGrid();
    EXPECT_EQ(canvas.ColumnGels().size(), 3u);
    EXPECT_EQ(canvas.RowGels().size(), 6u);
}

// Regression: the header cells stretched each gel's thumbnail over the whole
// cell. Gels four times as high as wide in cells wider than high must show
// as narrow upright pictures, centred, with the background beside them.
TEST_P(MatchMatrixGui, HeaderThumbnailsKeepTheGelsAspectRatio)
{
    Experiment& experiment = Allowed(Create("tall gels"));
    GelGroup* group = experiment.CreateGroup();
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < 2; ++i) {
        synthgel::GelSpec spec = Spec(40 + static_cast<uint64_t>(i));
        spec.rows = 320;
        spec.columns = 80;
        // The spots are drawn for the size set just above, so the size has to come first. Seeds 40
        // and 41 make the two gels differ.
        spec.spots = synthgel::RandomSpots(10, spec.rows, spec.columns, spec.seed);
        ASSERT_NE(group->AddGelForFile(WriteGel("tall" + std::to_string(i) + ".tif", spec)), nullptr);
    }
    ShowMatrix(experiment);
    MatchMatrixCanvas& canvas = Canvas();
    ASSERT_EQ(canvas.ColumnGels().size(), 2u);
    const MatchMatrixGeometry& grid = canvas.Geometry();
    // In a cell that is not wider than high, a stretched and a fitted thumbnail would be harder to
    // tell apart, so the check needs this shape.
    ASSERT_GT(grid.cellWidth, grid.cellHeight) << "cells wider than high";

    const wxSize size = canvas.GetClientSize();
    // The canvas is painted into a bitmap of its own size, so the pixels can be read whatever the
    // screen shows. The device context lives in the inner block and lets go of the bitmap there,
    // before the bitmap is converted.
    wxBitmap picture(size.x, size.y, 24);
    {
        wxMemoryDC dc(picture);
        canvas.Paint(dc);
    }
    const wxImage image = picture.ConvertToImage();
    const wxColour background = canvas.GetBackgroundColour();
    // Compares exactly: a pixel that differs from the background in a single channel counts as
    // part of the picture.
    const auto isBackground = [&](int x, int y) {
        return image.GetRed(x, y) == background.Red() && image.GetGreen(x, y) == background.Green() &&
               image.GetBlue(x, y) == background.Blue();
    };
    // The top rows of column 1's header cell, above the gel's name.
    const int left = grid.CellLeft(1);
    const int right = left + grid.cellWidth - 1;
    const int top = MatchMatrixGeometry::kStrip;
    // The cell's height limits a tall gel: a cell 201 high gives 200 * 80 / 320 = 50 pixels of
    // width. Multiplying first matters, as 80 / 320 alone is 0 in whole numbers.
    const int expectedWidth = (grid.cellHeight - 1) * 80 / 320;
    // The limits start crossed, with last to the left of first. If no pixel differs from the
    // background they stay so, and the assertion after the loops reports that nothing was drawn.
    int first = right;
    int last = left - 1;
    for (int y = top + 2; y < top + 8; ++y)
        for (int x = left; x < right; ++x)
            if (!isBackground(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    ASSERT_GE(last, first) << "the thumbnail is drawn";
    const int shown = last - first + 1;
    // For an expected width of 50 the drawn part may span 25 to 52 pixels.
    EXPECT_LE(shown, expectedWidth + 2) << "not stretched over the " << grid.cellWidth << "-pixel cell";
    EXPECT_GE(shown, expectedWidth / 2);
    const int centre = (first + last) / 2;
    EXPECT_NEAR(centre, left + (grid.cellWidth - 1) / 2, 3) << "centred in its cell";
    testgui::SaveScreenshot(*frame_, "matchmatrix-tall-gels");
}

TEST_P(MatchMatrixGui, AnExperimentWithoutGelsOrWithOneShowsAnEmptyGridThatIgnoresClicks)
{
    Experiment& experiment = Allowed(Create("empty"));
    ShowMatrix(experiment);
    testgui::SaveScreenshot(*frame_, "matchmatrix-empty");
    EXPECT_TRUE(Canvas().ColumnGels().empty());
    testgui::SendMouse(Canvas(), wxEVT_LEFT_DOWN, 100, 100);
    testgui::SendMouse(Canvas(), wxEVT_LEFT_UP, 100, 100);
    // No gels means no group to choose from, so a right click near the left edge must not open a
    // menu.
    testgui::SendMouse(Canvas(), wxEVT_RIGHT_UP, 5, 100);
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(matrix->GetPairMatchWindow(), nullptr);

    GelGroup* group = experiment.CreateGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->AddGelForFile(WriteGel("one.tif", Spec(4))), nullptr);
    // The canvas laid out its axes while the experiment was empty, and it lists the new gel after
    // this call.
    Canvas().RebuildGrid();
    ASSERT_EQ(Canvas().ColumnGels().size(), 1u);
    // The one cell there is lies on the diagonal, so it pairs the gel with itself and stays
    // closed.
    Click(1, 1);
    EXPECT_EQ(matrix->GetPairMatchWindow(), nullptr);
    EXPECT_TRUE(OperationsOfType("MATCH_TWO_GELS").empty());
}

TEST_P(MatchMatrixGui, TwoFilesOfOneRealGelMatchAndTheirDifferenceIsNearlyWhite)
{
    // Skipping ends the test at once, before an experiment is created.
    if (!fs::exists(kPlasmaGray) || !fs::exists(kPlasmaTiff))
        GTEST_SKIP() << "the shared gel scans are missing";
    Experiment& experiment = Allowed(Create("plasma"));
    GelGroup* group = experiment.CreateGroup();
    ASSERT_NE(group, nullptr);
    // One gel, two files: a grey PNG and an LZW palette TIFF.
    Gel* gray = group->AddGelForFile(fs::absolute(kPlasmaGray).string());
    Gel* tiff = group->AddGelForFile(fs::absolute(kPlasmaTiff).string());
    ASSERT_NE(gray, nullptr);
    ASSERT_NE(tiff, nullptr);
    {
        // Shows that the palette TIFF can be read, with the load error as the message if not. The
        // block ends the lock before detection begins.
        GelImageLock image(*tiff);
        ASSERT_TRUE(image.Ok()) << tiff->LoadError().value_or("");
    }
    // Drops the questions recorded while the files were added, so that detection starts with an
    // empty list.
    core_.askCalls.clear();
    ASSERT_TRUE(Detect(experiment, {gray, tiff}));
    EXPECT_GT(gray->SpotCount(), 100);
    EXPECT_EQ(tiff->SpotCount(), gray->SpotCount()) << "the same pixels give the same spots";
    ShowMatrix(experiment);
    Click(1, 2);
    PairMatchWindow* window = matrix->GetPairMatchWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GelA(), gray);
    ASSERT_EQ(window->GelB(), tiff);
    // Column 1 is the first gel added and row 2 the second, so the match is looked up in the same
    // order as the window's gels A and B.
    PairMatch* stored = experiment.GetMatchMatrix().FindMatch(gray, tiff);
    ASSERT_NE(stored, nullptr);
    EXPECT_GT(stored->PrimaryCount(), 20) << window->GetDescription();
    window->SetSelection(PairMatchWindow::kDifferencePage);
    testgui::ProcessPendingEvents();
    // The difference is taken against the warped image of gel B, so that image has to exist before
    // the overlay is measured.
    EXPECT_TRUE(window->GetMatch().EnsureWarpedImage());
    const Shares difference = Measure(window->GetMatch().DifferenceOverlay());
    EXPECT_GT(difference.white, 0.9) << "one gel read from two files differs hardly anywhere";
    // The page is painted again now that the warped image is there, so the screenshot shows the
    // finished difference.
    window->GetPage(PairMatchWindow::kDifferencePage)->Refresh();
    testgui::ProcessPendingEvents();
    testgui::SaveScreenshot(*frame_, "pairmatch-difference-plasma");
    window->SetSelection(PairMatchWindow::kSideBySidePage);
    testgui::ProcessPendingEvents();
    testgui::SaveScreenshot(*frame_, "pairmatch-sidebyside-plasma");
}

TEST_P(MatchMatrixGui, AGeneratedPairShowsSpotsOfOneGelOrangeAndOfTheOtherBlue)
{
    Experiment& experiment = Allowed(Create("generated"));
    GelGroup* group = experiment.CreateGroup();
    ASSERT_NE(group, nullptr);
    synthgel::SpotRanges ranges;
    auto [first, second] = SamplePair(ranges);
    // Ten spots only on the first gel, ten only on the second.
    synthgel::SpotRanges strong = ranges;
    strong.minAmplitude = 15000;
    strong.minSigma = 4;
    const auto onlyFirst = synthgel::RandomSpots(10, 256, 256, 31, strong);
    // A different seed puts these spots elsewhere than the first gel's, so the two sets don't
    // simply cover each other.
    const auto onlySecond = synthgel::RandomSpots(10, 256, 256, 32, strong);
    first.spots.insert(first.spots.end(), onlyFirst.begin(), onlyFirst.end());
    second.spots.insert(second.spots.end(), onlySecond.begin(), onlySecond.end());
    // The files are written after the extra spots are appended; spots added later would not be in
    // the images.
    Gel* a = group->AddGelForFile(WriteGel("a.tif", first));
    Gel* b = group->AddGelForFile(WriteGel("b.tif", second));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    core_.askCalls.clear();
    ASSERT_TRUE(Detect(experiment, {a, b}));
    ShowMatrix(experiment);
    Click(1, 2);
    PairMatchWindow* window = matrix->GetPairMatchWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetSelection(), 1);
    EXPECT_TRUE(window->GetMatch().EnsureWarpedImage());
    const Shares warped = Measure(window->GetMatch().WarpedOverlay());
    // In an image of 256 x 256 pixels, 0.002 is about 131 pixels, little for ten strong spots but
    // more than stray pixels at edges should give.
    EXPECT_GT(warped.orange, 0.002) << "spots only on gel A";
    EXPECT_GT(warped.blue, 0.002) << "spots only on gel B";
    testgui::SaveScreenshot(*frame_, "pairmatch-warped-generated");
}

// Without a matrix (the spot picker's use) the window is the side-by-side
// grid alone, and page changes look for no scatter plot or report.
TEST_P(MatchMatrixGui, WithoutAMatrixTheWindowIsTheSideBySideGridAlone)
{
    Experiment& experiment = SixGels();
    GelGroup* group = experiment.Item(0);
    // The pair is made directly from two gels of the first group, without a click in a matrix.
    PairMatch pair(&experiment, group->Item(0), group->Item(1), false);
    auto* window = new PairMatchWindow(frame_, experiment, nullptr, pair);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->SetSize(900, 600);
    frame_->Show();
    testgui::ProcessPendingEvents();
    // The grid is page 0 here, not page 7 as in a window with a matrix, so the page constants of
    // the full window don't apply.
    ASSERT_EQ(window->GetPageCount(), 1u);
    EXPECT_EQ(window->GetPageText(0), "Side by side");
    EXPECT_EQ(window->GetPage(0), &window->GetSideBySide());
    EXPECT_EQ(window->GetSideBySide().GetCount(), 2);
    EXPECT_FALSE(window->HasScatterPlot());
    EXPECT_EQ(window->GetReportHost(), nullptr);
    // With a single page there is none to go back to, and the selection has to stay where it is.
    window->TogglePage();
    EXPECT_EQ(window->GetSelection(), 0);
    testgui::SaveScreenshot(*frame_, "pairmatch-picker-layout");
}

// Runs each test of the suite once, on SQLite; the engine's name becomes part of the test names.
INSTANTIATE_TEST_SUITE_P(SQLite, MatchMatrixGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
