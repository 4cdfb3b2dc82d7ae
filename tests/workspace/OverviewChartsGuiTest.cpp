// The overview page's charts on stored, processed experiments: the chart
// book's pages, the group scatter plot's point and class selection, the
// regulation factors window's journaled boundary edits, the bar charts'
// selection, scaling and export, and what happens on bad input.
#include "workspace/ExperimentFindSpot.h"
#include "tests/workspace/WindowOperations.h"
#include "workspace/ExperimentFrame.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "compare/PairMatchWindow.h"
#include "compare/MatchMatrixFrame.h"
#include "core/journal/OperationCodes.h"
#include "workspace/GelPanel.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewPage.h"
#include "workspace/OverviewSash.h"
#include "workspace/ZoomViewPanel.h"

#include "metadata/MetadataPanelDialog.h"
#include "compare/BarChart.h"
#include "compare/BarChartLayout.h"
#include "compare/BarChartsWindow.h"
#include "compare/ColourBarCtrl.h"
#include "compare/GroupScatterPlot.h"
#include "compare/PieChart.h"
#include "compare/ReferenceGroupsDialog.h"
#include "compare/ScatterMapping.h"
#include "compare/RegulationFactorsFrame.h"
#include "compare/RegulationFactorsPanel.h"

#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/base/ConfigStore.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Calibration.h"
#include "core/gel/Gel.h"
#include "core/gel/GelInfo.h"
#include "core/multimatch/SuperSpot.h"
#include "core/operation/OperationManager.h"
#include "core/base/Image16.h"
#include "core/spot/Spot.h"
#include "gui/WindowHelpers.h"
#include "results/AnalysisSetFrame.h"
#include "results/AnalysisSetGrid.h"
#include "results/AnalysisSetTreeCtrl.h"
#include "results/RangeConditionGrid.h"
#include "results/SpotTableCtrl.h"
#include "model/results/AnalysisSetCommandStates.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/ColumnCatalogue.h"
#include "model/results/GroupStatistics.h"
#include "model/results/SuperSpotGridTable.h"
#include "tests/support/ExperimentGuiFixture.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/GelPanelClicks.h"
#include "tests/support/GelTiff.h"
#include "tests/support/GtkLogWatch.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"
#include "tests/viewer/GelViewTestSupport.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"
#include "viewer/ScratchBitmaps.h"
#include "viewer/OffscreenBitmap.h"

#include <filesystem>
#include <functional>

#include <wx/display.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/xml/xml.h>

namespace {

namespace fs = std::filesystem;

class OverviewChartsGui : public ExperimentGuiFixture {
protected:
    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        parent_ = new wxMDIParentFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(1000, 740));
        parent_->Show();
        // The charts get most of the small test screen.
        GetConfigStore().WriteDouble("P1", 0.35);
    }

    void TearDown() override
    {
        ExperimentGuiFixture::TearDown();
    }

    // Groups of generated gels of one sample: the same spots moved a little
    // by a smooth warp on each gel; the second group's first spots twice as
    // strong, so that the groups differ, and its weakest other spot
    // `weakSpotFactor` times as strong.
    void AddGeneratedGroups(Experiment& experiment, int groups, int gelsPerGroup,
                            const std::vector<std::string>& names = {}, double weakSpotFactor = 1.0)
    {
        synthgel::GelSpec base;
        base.rows = 220;
        base.columns = 200;
        base.background = 1500;
        base.noiseSigma = 20;
        synthgel::SpotRanges ranges;
        ranges.minAmplitude = 4000;
        ranges.maxAmplitude = 20000;
        ranges.minSigma = 2.5;
        ranges.maxSigma = 4.0;
        ranges.margin = 30;
        base.spots = synthgel::RandomSpots(14, base.rows, base.columns, 7, ranges);
        for (int g = 0; g < groups; ++g) {
            GelGroup* group = experiment.CreateGroup();
            ASSERT_NE(group, nullptr);
            for (int i = 0; i < gelsPerGroup; ++i) {
                const int n = g * gelsPerGroup + i;
                synthgel::GelSpec spec = synthgel::WarpedSpec(
                    base, synthgel::Warp(base.rows, base.columns, 1.5, 100 + static_cast<uint64_t>(n)),
                    200 + static_cast<uint64_t>(n));
                if (g == 1) {
                    for (std::size_t s = 0; s < 4; ++s)
                        spec.spots[s].amplitude *= 2.0;
                    // A weak one: the strongest spots set the normalization.
                    std::size_t weakest = 4;
                    for (std::size_t s = 5; s < spec.spots.size(); ++s) {
                        if (base.spots[s].amplitude < base.spots[weakest].amplitude)
                            weakest = s;
                    }
                    spec.spots[weakest].amplitude *= weakSpotFactor;
                }
                const std::string name = (static_cast<std::size_t>(n) < names.size()
                                              ? names[static_cast<std::size_t>(n)]
                                              : "gel" + std::to_string(n)) +
                                         ".tif";
                const std::string path =
                    dir_.WriteFile(name, synthgel::TiffBytes(synthgel::Render(spec).image)).string();
                ASSERT_NE(group->AddGelForFile(path), nullptr);
            }
        }
    }

    // Spots, pair matches, superspots and normalization, as the work-flow
    // steps make them.
    void Process(Experiment& experiment)
    {
        experiment.SetAllOperationsAllowed(true);
        std::vector<Gel*> gels;
        for (int g = 0; g < experiment.GetCount(); ++g) {
            for (int i = 0; i < experiment.Item(g)->GetCount(); ++i)
                gels.push_back(experiment.Item(g)->Item(i));
        }
        ASSERT_TRUE(OperationManager::DetectSpots(experiment, gels));
        ASSERT_TRUE(OperationManager::PairmatchGels(experiment));
        ASSERT_TRUE(OperationManager::MultimatchSpots(experiment));
        ASSERT_TRUE(OperationManager::NormalizeSpots(experiment, true));
        ASSERT_GT(experiment.GetMultiMatch().GetSuperSpotCount(), 0);
    }

    Experiment& MadeExperiment(const std::string& name, int groups = 2, int gelsPerGroup = 3)
    {
        Experiment& experiment = Create(name);
        AddGeneratedGroups(experiment, groups, gelsPerGroup);
        Process(experiment);
        return experiment;
    }

    ExperimentFrame& Open(Experiment& experiment)
    {
        auto* frame = new ExperimentFrame(parent_, core_, experiment);
        frame->Activate();
        testgui::ProcessPendingEvents();
        ExperimentPanel& panel = frame->GetZoomView()->GetExperimentPanel();
        panel.RebuildGroupPanels();
        panel.GetGroupContainer().Layout();
        for (int g = 0; g < panel.GetGroupContainer().GetCount(); ++g)
            panel.GetGroupContainer().GetGroupPanel(g)->RebuildGelPanels();
        testgui::ProcessPendingEvents();
        return *frame;
    }

    // Selects every gel panel and runs "Take to Zoom View and Table".
    void TakeAll(ExperimentFrame& frame)
    {
        testgui::ClickEveryGelPanel(frame.GetZoomView()->GetExperimentPanel());
        window_operations::TakeSelectedToZoomView(frame, true);
        frame.Maximize();
        Settle();
    }

    static OverviewChartBook& Book(ExperimentFrame& frame) { return frame.GetOverviewPage()->GetChartBook(); }

    // Lets GTK size and show what changed, as the main loop would.
    static void Settle()
    {
        std::unique_ptr<wxEventLoop> loop;
        std::unique_ptr<wxEventLoopActivator> active;
        if (wxEventLoopBase::GetActive() == nullptr) {
            loop = std::make_unique<wxEventLoop>();
            active = std::make_unique<wxEventLoopActivator>(loop.get());
        }
        for (int i = 0; i < 15; ++i) {
            while (wxEventLoopBase::GetActive()->Pending())
                wxEventLoopBase::GetActive()->Dispatch();
            testgui::ProcessPendingEvents();
            wxMilliSleep(10);
        }
    }

    // Spot Expressions... of the window: its regulation factors window, laid
    // out; null (and the test failed) when none opened.
    static RegulationFactorsFrame* OpenRegulationFactors(ExperimentFrame& frame)
    {
        EXPECT_TRUE(frame.ShowSpotExpressions());
        RegulationFactorsFrame* window = RegulationFactorsFrame::Current();
        EXPECT_NE(window, nullptr);
        if (window != nullptr)
            testgui::Settle(*window);
        return window;
    }

    static void ShowPage(ExperimentFrame& frame, int page)
    {
        Book(frame).SetSelection(static_cast<size_t>(page));
        Settle();
    }

    static void Mouse(wxWindow& window, wxEventType type, int x, int y, bool left = false, bool ctrl = false,
                      bool shift = false)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetEventObject(&window);
        event.SetLeftDown(left);
        event.SetControlDown(ctrl);
        event.SetShiftDown(shift);
        window.GetEventHandler()->ProcessEvent(event);
    }

    // Every spot of the compared gels loses its intensity; the charts follow.
    static void ZeroAllIntensities(ExperimentFrame& frame)
    {
        for (Gel* gel : frame.GetOverviewPage()->GetStatistics().Gels()) {
            SpotList& spots = gel->Spots();
            for (int i = 0; i < spots.GetCount(); ++i)
                spots.ItemAt(i)->intensity = 0.0f;
        }
        frame.RefreshCharts();
    }

    static uint32_t PixelAt(const OffscreenBitmap& picture, int x, int y) { return picture.At(x, y); }

    // The width of a column's label in the grid's label font.
    static int LabelWidth(const wxGrid& grid, int col)
    {
        const wxFont font = grid.GetLabelFont();
        int width = 0;
        int height = 0;
        grid.GetTextExtent(grid.GetColLabelValue(col), &width, &height, nullptr, nullptr, &font);
        return width;
    }

    testenv::TempDir dir_;
    wxMDIParentFrame* parent_ = nullptr;

private:
    ProgramAnalysisServices analysis_;
};

TEST_P(OverviewChartsGui, TakeToZoomViewAndTableShowsFiveChartPagesThatPaint)
{
    Experiment& experiment = MadeExperiment("five pages");
    ExperimentFrame& frame = Open(experiment);
    OverviewPage& page = *frame.GetOverviewPage();
    EXPECT_FALSE(page.IsSplit()) << "no gel is in the analysis yet";
    TakeAll(frame);
    ASSERT_TRUE(page.IsSplit());
    EXPECT_EQ(page.GetStatistics().GelCount(), 6);
    OverviewChartBook& book = Book(frame);
    ASSERT_EQ(book.GetPageCount(), 5u);
    const char* titles[] = {"Spot Table", "Bar charts", "Frequency Pie", "Scatter Plot", "Factor Pie"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(book.GetPageText(i), titles[i]) << i;

    ShowPage(frame, OverviewChartBook::kBarChartsPage);
    EXPECT_TRUE(book.GetColumnChoice().IsShown());
    BarChartsWindow& bars = book.GetBarCharts();
    EXPECT_FALSE(bars.VisibleCharts().empty());
    testgui::SaveScreenshot(frame, "bar-charts-two-groups");
    ShowPage(frame, OverviewChartBook::kScatterPlotPage);
    EXPECT_FALSE(book.GetColumnChoice().IsShown());
    testgui::SaveScreenshot(frame, "scatter-plot-two-groups");
    ShowPage(frame, OverviewChartBook::kFactorPiePage);
    EXPECT_EQ(book.GetFactorPie()->Values().size(), 1u) << "one class without factor sets";
    testgui::SaveScreenshot(frame, "factor-pie-two-groups");
    ShowPage(frame, OverviewChartBook::kFrequencyPiePage);
    EXPECT_GT(book.GetFrequencyPie().Total(), 0.0);
    testgui::SaveScreenshot(frame, "frequency-pie-two-groups");
}

TEST_P(OverviewChartsGui, TheSpotTablePageShowsTheTableThatTalksToThePageTheZoomViewAndTheCharts)
{
    Experiment& experiment = MadeExperiment("table page");
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    ShowPage(frame, OverviewChartBook::kSpotTablePage);
    OverviewChartBook& book = Book(frame);
    SpotTableCtrl& table = book.GetSpotTable();
    ASSERT_EQ(book.GetPage(OverviewChartBook::kSpotTablePage), &table);
    const SuperSpotGridTable& model = book.GetAnalysisSetList().Table();
    ASSERT_GE(model.GetRowCount(), 3);
    EXPECT_EQ(table.GetNumberRows(), model.GetRowCount() + 1) << "a row per superspot below the gel names";
    testgui::SaveScreenshot(frame, "overview-spot-table");

    // A plain click selects the superspot on every compared gel, centres the
    // zoom view on it, and the page's echo comes back to the table once.
    GelViewSet& views = frame.GetZoomView()->GetViewSet();
    const wxPoint before(views.GetCentreX(), views.GetCentreY());
    table.ClickCell(3, 0, false, false);
    SuperSpot* clicked = model.GetRowSuperSpotPointer(2);
    ASSERT_NE(clicked, nullptr);
    GelComparison& comparison = frame.GetOverviewPage()->GetStatistics();
    EXPECT_TRUE(ComparedSuperSpot(*clicked, comparison).AreAllSpotsSelected());
    EXPECT_FALSE(table.IgnoresNextShow()) << "the page passed the click back to the table";
    const wxPoint after(views.GetCentreX(), views.GetCentreY());
    EXPECT_TRUE(after.x != before.x || after.y != before.y) << "the zoom view is centred on the superspot";
    testgui::SaveScreenshot(frame, "overview-spot-table-selected");

    // A superspot chosen elsewhere scrolls the table to its row.
    SuperSpot* last = model.GetRowSuperSpotPointer(model.GetRowCount() - 1);
    ASSERT_NE(last, nullptr);
    frame.GetOverviewPage()->OnSpotEvent(last, nullptr, comparison.GelAt(0), SpotChangeListener::kSpotClicked);
    EXPECT_EQ(table.GetHighlighted(), last);

    // "Set reference groups..." opens the chart book's dialog for the list,
    // whole on the screen even where the table's popup point lies left of
    // it (it opened at x = -39 from a click on the row labels).
    const wxRect screen = wxDisplay(0u).GetClientArea();
    std::string seen;
    wxRect placed;
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
        seen = testgui::DescribeDialog(dialog);
        placed = dialog.GetScreenRect();
        testgui::SaveScreenshot(dialog, "reference-groups-dialog");
        dialog.EndModal(wxID_CANCEL);
    }));
    parent_->Move(-200, parent_->GetPosition().y);
    testgui::ProcessPendingEvents();
    ASSERT_LT(table.GetScreenPosition().x, screen.x) << "the table starts left of the screen";
    testgui::SendMenuCommand(table, SpotTableCtrl::kSetReferenceGroups);
    EXPECT_EQ(testgui::UnusedModalAnswers(), 0u);
    EXPECT_EQ(seen, "Set reference groups");
    EXPECT_TRUE(screen.Contains(placed)) << placed.x << ", " << placed.y << " " << placed.width << " x "
                                         << placed.height;
    parent_->Move(0, parent_->GetPosition().y);

    // The find-spot dialog tells the same page.
    ExperimentFindSpot findSpot(frame);
    EXPECT_EQ(findSpot.GetListener(), frame.GetOverviewPage());
}

// Chooses `item` of the next popup menu shown through PopupMenuAt, as a user
// would: the command goes to the window that showed the menu.
class ChoosePopupItem {
public:
    explicit ChoosePopupItem(int item)
        : previous_(SetPopupPresenter([item](wxWindow& window, wxMenu&, const wxPoint&) {
              wxCommandEvent chosen(wxEVT_MENU, item);
              chosen.SetEventObject(&window);
              window.GetEventHandler()->ProcessEvent(chosen);
              return true;
          }))
    {
    }
    ~ChoosePopupItem() { SetPopupPresenter(std::move(previous_)); }

private:
    PopupPresenter previous_;
};

// The whole dialog, with its OK and Cancel, lies on the screen, with room
// for its title bar.
void ExpectOnScreen(wxDialog& dialog)
{
    const wxRect display = wxDisplay(0u).GetClientArea();
    const wxRect rect = dialog.GetScreenRect();
    EXPECT_TRUE(display.Contains(rect)) << dialog.GetTitle() << " at " << rect.x << "," << rect.y << " "
                                        << rect.width << "x" << rect.height << " on a screen of " << display.width
                                        << "x" << display.height;
    // A window manager adds a title bar of some 30 pixels above.
    EXPECT_LE(rect.height, display.height - 40) << dialog.GetTitle() << " leaves no room for its title bar";
    for (int id : {wxID_OK, wxID_CANCEL}) {
        wxWindow* button = dialog.FindWindow(id);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(display.Contains(button->GetScreenRect())) << "button " << id;
    }
}

// Regression: "Columns..." placed the dialog of some fifty check boxes from
// the click point and ran it off the screen with its OK and Cancel; "Set
// reference groups..." put its dialog's corner at a click near the right
// edge. Both come from a right click on the table's last column label.
TEST_P(OverviewChartsGui, TheSpotTablesPopupDialogsStayOnTheScreenForAClickAtItsRightEdge)
{
    Experiment& experiment = MadeExperiment("popup places");
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    ShowPage(frame, OverviewChartBook::kSpotTablePage);
    SpotTableCtrl& table = Book(frame).GetSpotTable();
    const int lastColumn = table.GetNumberCols() - 1;
    ASSERT_GE(lastColumn, 0);
    const wxPoint label(table.GetClientSize().x - 8, table.GetColLabelSize() / 2);
    const auto rightClickLabel = [&] {
        wxGridEvent event(table.GetId(), wxEVT_GRID_LABEL_RIGHT_CLICK, &table, -1, lastColumn, label.x, label.y);
        table.GetEventHandler()->ProcessEvent(event);
        testgui::ProcessPendingEvents();
    };
    const std::size_t columns = Book(frame).GetAnalysisSetList().GetTable().GetColumnIds().size();
    ASSERT_GE(columns, 20u);
    std::size_t boxes = 0;
    {
        ChoosePopupItem columns(SpotTableCtrl::kChooseColumns);
        testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetTitle(), "Shown columns");
            ExpectOnScreen(dialog);
            for (int id : Book(frame).GetAnalysisSetList().GetTable().GetColumnIds())
                boxes += dialog.FindWindow(id) != nullptr ? 1 : 0;
            testgui::SaveScreenshot(dialog, "spot-table-shown-columns-right-edge");
            dialog.EndModal(wxID_CANCEL);
        }));
        rightClickLabel();
    }
    EXPECT_EQ(boxes, columns) << "every column has its box, scrolled to when out of sight";
    {
        ChoosePopupItem references(SpotTableCtrl::kSetReferenceGroups);
        testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
            ExpectOnScreen(dialog);
            testgui::SaveScreenshot(dialog, "spot-table-reference-groups-right-edge");
            dialog.EndModal(wxID_CANCEL);
        }));
        rightClickLabel();
    }
}

// Regression: at 1280 x 1024 the chart pane kept a quarter of the page (a
// handful of table rows), and the table's 70-pixel columns cut gel names
// such as "A1_plasma" in the header row. No call on a destroyed widget on
// the way, and once the window has its size, no sizing warning.
TEST_P(OverviewChartsGui, AtTwelveEightyByTenTwentyFourTheTableHasRoomAndItsHeadersShowWhole)
{
    ASSERT_TRUE(testgui::GtkLogWatch::Available());
    testgui::GtkLogWatch log;
    GetConfigStore().Delete(kOverviewSashKey);  // the user never moved the sash
    Experiment& experiment = Create("plasma layout");
    AddGeneratedGroups(experiment, 2, 3,
                       {"A1_plasma", "A2_plasma", "A3_plasma", "B1_plasma", "B2_plasma", "B3_plasma"});
    Process(experiment);
    parent_->SetSize(0, 0, 1280, 1024);
    Settle();
    ExperimentFrame& frame = Open(experiment);
    Settle();
    TakeAll(frame);
    // From here the window has its size: showing its pages lays nothing out
    // below its minimum.
    testgui::GtkLogWatch laidOut;
    ShowPage(frame, OverviewChartBook::kSpotTablePage);
    OverviewPage& page = *frame.GetOverviewPage();
    ASSERT_TRUE(page.IsSplit());
    ASSERT_GE(page.GetSize().y, 800) << "the experiment window fills the 1280 x 1024 main window";

    EXPECT_EQ(page.GetSashPosition(), DefaultSashPositionFor(page.GetSize().y));
    SpotTableCtrl& table = Book(frame).GetSpotTable();
    const int rowsShown = (table.GetClientSize().y - table.GetColLabelSize()) / table.GetDefaultRowSize() - 1;
    EXPECT_GE(rowsShown, 10) << "superspot rows in sight below the gel names";
    EXPECT_FALSE(GetConfigStore().Has(kOverviewSashKey)) << "laying out stores no ratio the user did not choose";

    for (int col = 0; col < table.GetNumberCols(); ++col) {
        SCOPED_TRACE(table.GetColLabelValue(col).utf8_string());
        EXPECT_GT(table.GetColSize(col), LabelWidth(table, col));
        int width = 0;
        int height = 0;
        const wxString name = table.GetCellValue(0, col);
        if (name.empty())
            continue;
        int rows = 1;
        int span = 1;
        table.GetCellSize(0, col, &rows, &span);
        int shown = 0;
        for (int c = col; c < col + std::max(1, span) && c < table.GetNumberCols(); ++c)
            shown += table.GetColSize(c);
        const wxFont font = table.GetCellFont(0, col);
        table.GetTextExtent(name, &width, &height, nullptr, nullptr, &font);
        EXPECT_GT(shown, width) << name.utf8_string() << " whole in its header cell";
    }
    testgui::SaveScreenshot(*parent_, "overview-1280x1024-spot-table");
    frame.GetNotebook().SetSelection(1);
    Settle();
    testgui::SaveScreenshot(*parent_, "overview-1280x1024-match-matrix");

    frame.GetNotebook().SetSelection(0);
    ShowPage(frame, OverviewChartBook::kBarChartsPage);
    ShowPage(frame, OverviewChartBook::kSpotTablePage);
    for (const char* text : {"gtk_box_gadget_distribute", "Negative content"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(laidOut.Matching(text).empty()) << laidOut.Summary();
    }
    for (const char* text : {"GTK_IS_WIDGET", "GDK_IS_WINDOW", "GTK_IS_WINDOW"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(log.Matching(text).empty()) << log.Summary();
    }
}

// Regression: a column narrower than its numbers showed their last digits
// only: the MW column read "1800.000" for 61800.000.
TEST_P(OverviewChartsGui, TheSpotTablesNumbersShowWholeInTheRowsInView)
{
    Experiment& experiment = MadeExperiment("molecular weights");
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    // Molecular weights of 250 kDa at the top to 20 kDa at the bottom.
    for (Gel* gel : frame.GetOverviewPage()->GetStatistics().Gels()) {
        Calibration& calibration = gel->Info().GetCalibration();
        calibration.SetPoint(20, 0, -1, -1, 250000, -1);
        calibration.SetPoint(20, 220, -1, -1, 20000, -1);
        ASSERT_TRUE(calibration.HasMwAxis());
    }
    SpotTableCtrl& table = Book(frame).GetSpotTable();
    table.GetTableModel().SetColumnVisible(column_id::kMw, true);
    ShowPage(frame, OverviewChartBook::kSpotTablePage);
    table.RebuildTable();
    Settle();

    const auto expectWhole = [&table](const char* where) {
        SCOPED_TRACE(where);
        const wxPoint origin = table.CalcUnscrolledPosition(wxPoint(0, 0));
        const int first = std::max(1, table.YToRow(origin.y, true));
        const int last = table.YToRow(origin.y + table.GetGridWindow()->GetClientSize().y - 1, true);
        int mwCells = 0;
        for (int row = first; row <= last; ++row) {
            for (int col = 0; col < table.GetNumberCols(); ++col) {
                const wxString text = table.GetCellValue(row, col);
                const wxFont font = table.GetCellFont(row, col);
                int width = 0;
                int height = 0;
                table.GetTextExtent(text, &width, &height, nullptr, nullptr, &font);
                EXPECT_GE(table.GetColSize(col), width + 4)
                    << "row " << row << ", " << table.GetColLabelValue(col).utf8_string() << ": " << text.utf8_string();
                mwCells += table.GetColLabelValue(col) == "MW" && text.length() >= 9 ? 1 : 0;
            }
        }
        EXPECT_GT(mwCells, 0) << "no molecular weight of six digits in view";
    };
    expectWhole("the first rows");
    testgui::SaveScreenshot(frame, "spot-table-molecular-weights");
    table.MakeCellVisible(table.GetNumberRows() - 1, 0);
    Settle();
    expectWhole("the last rows");
}

TEST_P(OverviewChartsGui, TheSpotTablesSortHiddenColumnsAndReferencesComeBackWhenTheExperimentIsOpenedAgain)
{
    Experiment& experiment = MadeExperiment("table state");
    const int id = experiment.DatabaseId();
    const auto rowIds = [](const SuperSpotGridTable& model) {
        std::vector<int32_t> ids;
        for (int row = 0; row < model.GetRowCount(); ++row)
            ids.push_back(model.GetRowSuperSpotPointer(row)->DatabaseId());
        return ids;
    };
    std::vector<int32_t> sorted;
    std::vector<int> hidden;
    int shownColumns = 0;
    {
        ExperimentFrame& frame = Open(experiment);
        TakeAll(frame);
        SpotTableCtrl& table = Book(frame).GetSpotTable();
        SuperSpotGridTable& model = table.GetTableModel();
        // Intensities on the second gel, smallest first (a second click on
        // the label reverses the first).
        int col = -1;
        for (int c = 0; c < table.GetNumberCols() && col < 0; ++c) {
            const CellLocation cell = model.LocateCell(0, c);
            if (cell.column != nullptr && cell.column->id == column_id::kIntensity && cell.gel == 1)
                col = c;
        }
        ASSERT_GE(col, 0);
        table.ClickCell(-1, col, false, false);
        table.ClickCell(-1, col, false, false);
        model.SetColumnVisible(column_id::kAverage, false);
        table.UpdateGrid();
        // The first group compared with the second.
        model.SetReferenceGroup(0, 1);
        sorted = rowIds(model);
        hidden = model.GetHiddenColumnIds();
        ASSERT_NE(std::find(hidden.begin(), hidden.end(), column_id::kAverage), hidden.end());
        shownColumns = table.GetNumberCols();
        ASSERT_GE(sorted.size(), 3u);
        frame.Close(true);
        testgui::ProcessPendingEvents();
    }

    Experiment* again = core_.OpenExperiment(id);
    ASSERT_NE(again, nullptr);
    ExperimentFrame& reopened = Open(*again);
    SpotTableCtrl& table = Book(reopened).GetSpotTable();
    const SuperSpotGridTable& model = table.GetTableModel();
    ASSERT_NE(model.SortColumn(), nullptr);
    EXPECT_EQ(model.SortColumn()->id, column_id::kIntensity);
    EXPECT_EQ(model.SortGel(), 1);
    EXPECT_EQ(model.GetHiddenColumnIds(), hidden);
    EXPECT_EQ(model.ReferenceGroups(), (std::vector<int>{1, 0}));
    EXPECT_EQ(rowIds(model), sorted) << "the rows come back in the same order";
    EXPECT_EQ(table.GetNumberCols(), shownColumns);
    reopened.Maximize();
    Settle();
    testgui::SaveScreenshot(reopened, "overview-spot-table-reopened");
}

// The bar charts' local scaling and average view are stored with the
// window ("STAT_LOCAL_SCALE", "STAT_AVERAGE_VIEW", 1 or 0) and come back
// when the experiment is opened again.
TEST_P(OverviewChartsGui, TheBarChartsScalingAndAverageViewComeBackWhenTheExperimentIsOpenedAgain)
{
    struct Row {
        const char* name;
        bool localScaling;
        bool averageView;
    };
    const Row rows[] = {
        {"local scaling", true, false},
        {"average view", false, true},
        {"both", true, true},
        {"neither", false, false},
    };
    Experiment& made = MadeExperiment("bar chart state");
    const int id = made.DatabaseId();
    Experiment* experiment = &made;
    bool expectedScaling = false;
    bool expectedAverage = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ExperimentFrame& frame = Open(*experiment);
        if (experiment == &made)
            TakeAll(frame);
        ShowPage(frame, OverviewChartBook::kBarChartsPage);
        BarChartsWindow& bars = Book(frame).GetBarCharts();
        EXPECT_EQ(bars.GetLocalScaling(), expectedScaling) << "as the window was closed";
        EXPECT_EQ(bars.GetAverageViewMode(), expectedAverage);
        EXPECT_EQ(bars.Menu().IsChecked(BarChartsWindow::kLocalScaling), expectedScaling);
        EXPECT_EQ(bars.Menu().IsChecked(BarChartsWindow::kAverageView), expectedAverage);
        if (expectedAverage && !expectedScaling) {
            frame.Maximize();
            Settle();
            testgui::SaveScreenshot(frame, "bar-charts-average-view-restored");
        }
        // The user switches them in the charts' popup menu.
        if (bars.GetLocalScaling() != row.localScaling)
            testgui::SendMenuCommand(bars, BarChartsWindow::kLocalScaling);
        if (bars.GetAverageViewMode() != row.averageView)
            testgui::SendMenuCommand(bars, BarChartsWindow::kAverageView);
        frame.Close(true);
        testgui::ProcessPendingEvents();
        const auto stored = [&](const std::string& key) { return Values(id, "EXPERIMENT", 0, key); };
        EXPECT_EQ(stored("STAT_LOCAL_SCALE"), (std::vector<std::string>{row.localScaling ? "1" : "0"}));
        EXPECT_EQ(stored("STAT_AVERAGE_VIEW"), (std::vector<std::string>{row.averageView ? "1" : "0"}));
        expectedScaling = row.localScaling;
        expectedAverage = row.averageView;
        experiment = core_.OpenExperiment(id);
        ASSERT_NE(experiment, nullptr);
    }
    ExperimentFrame& frame = Open(*experiment);
    ShowPage(frame, OverviewChartBook::kBarChartsPage);
    EXPECT_FALSE(Book(frame).GetBarCharts().GetLocalScaling());
    EXPECT_FALSE(Book(frame).GetBarCharts().GetAverageViewMode());
}

// The value that a hover text gives after "<text>: ", or -1.
double HoverValue(const std::string& hover, const std::string& text)
{
    const std::size_t at = hover.find(text + ": ");
    return at == std::string::npos ? -1.0 : std::atof(hover.c_str() + at + text.size() + 2);
}

// Regression: the titles and the hover read-out named the axes the wrong
// way round, so that a protein up ten-fold in the second group read as down
// ten-fold.
TEST_P(OverviewChartsGui, AProteinTenFoldUpInTheSecondGroupLiesTowardsTheAxisTitledWithIt)
{
    Experiment& experiment = Create("ten-fold");
    AddGeneratedGroups(experiment, 2, 3, {}, 10.0);
    Process(experiment);
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    ShowPage(frame, OverviewChartBook::kScatterPlotPage);
    ASSERT_NE(Book(frame).GetScatterPlot(), nullptr);
    GroupScatterPlot& plot = *Book(frame).GetScatterPlot();
    AnalysisSetList& list = Book(frame).GetAnalysisSetList();
    const std::string first = list.GetGroupName(list.FirstComparedGroup());
    const std::string second = list.GetGroupName(list.SecondComparedGroup());
    ASSERT_NE(first, second);

    // The protein that is up most in the second group: the generated one.
    GelComparison& comparison = frame.GetOverviewPage()->GetStatistics();
    SuperSpot* up = nullptr;
    ScatterValues upValues;
    for (int i = 0; i < comparison.GetSuperSpotCount(); ++i) {
        SuperSpot* superSpot = comparison.GetSuperSpot(i);
        const ScatterValues values = ScatterPointValues(comparison, ComparedSuperSpot(*superSpot, comparison));
        if (values.y > 0.0f && (up == nullptr || values.x / values.y > upValues.x / upValues.y)) {
            up = superSpot;
            upValues = values;
        }
    }
    ASSERT_NE(up, nullptr);
    EXPECT_GT(upValues.x / upValues.y, 5.0f) << "the generated spot is not up in the second group";

    const ScatterAxisTexts axes = plot.AxisTexts();
    EXPECT_EQ(axes.x, "Average Intensity in " + second) << "the X axis shows the second group";
    EXPECT_EQ(axes.y, "Average Intensity in " + first);
    ScatterPixel point;
    ASSERT_TRUE(plot.PointOf(ComparedSuperSpot(*up, comparison), point));
    const ScatterRect& rect = plot.PlotRect();
    const int alongSecond = point.x - rect.x;
    const int alongFirst = rect.y + rect.height - 1 - point.y;
    EXPECT_GT(alongSecond, alongFirst + 20) << "the point lies off the diagonal towards the second group's axis";

    const std::string hover = plot.HoverText(point.x, point.y);
    SCOPED_TRACE(hover);
    EXPECT_NEAR(HoverValue(hover, axes.x), upValues.x, 0.1 * upValues.x) << "the second group's value";
    EXPECT_NEAR(HoverValue(hover, axes.y), upValues.y, 0.1 * upValues.y) << "the first group's value";
    EXPECT_GT(HoverValue(hover, "Regulation factor"), 5.0);
    testgui::SaveScreenshot(frame, "scatter-plot-ten-fold-up");
}

// Regression: a protein missing from the reference group (its factor not
// available) was counted in the lowest slice, as down-regulated.
TEST_P(OverviewChartsGui, AProteinMissingFromTheReferenceGroupCountsInNoSliceOfTheFactorPie)
{
    Experiment& experiment = MadeExperiment("missing in control");
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    AnalysisSetList& list = Book(frame).GetAnalysisSetList();
    const SuperSpotGridTable& table = list.Table();
    const int reference = list.FirstComparedGroup();
    const int compared = list.SecondComparedGroup();
    GelComparison& comparison = frame.GetOverviewPage()->GetStatistics();
    // Three proteins lose their spots' intensity in the reference group.
    ASSERT_GE(comparison.GetSuperSpotCount(), 6);
    for (int i = 0; i < 3; ++i) {
        for (Spot* spot : table.GetGroupSpots(*comparison.GetSuperSpot(i), reference)) {
            if (spot != nullptr)
                spot->intensity = 0.0f;
        }
    }
    frame.RefreshCharts();
    ShowPage(frame, OverviewChartBook::kFactorPiePage);

    int withFactor = 0;
    int notAvailable = 0;
    for (int i = 0; i < comparison.GetSuperSpotCount(); ++i) {
        const ComparedSuperSpot superSpot(*comparison.GetSuperSpot(i), comparison);
        if (!superSpot.HasActiveSpot())
            continue;
        const float factor = results::GroupRegulationFactor(table.GetGroupSpots(superSpot, reference),
                                                            table.GetGroupSpots(superSpot, compared));
        ++(factor < 0.0f ? notAvailable : withFactor);
    }
    ASSERT_GE(notAvailable, 3) << "the proteins without intensity in the reference group have a factor";
    PieChart& pie = *Book(frame).GetFactorPie();
    double shown = 0.0;
    for (const double value : pie.Values())
        shown += value;
    EXPECT_EQ(shown, withFactor) << "proteins without a factor are counted in a slice";
    EXPECT_NE(pie.Title().Find(wxString::Format("Number of matches: %d", withFactor)), wxNOT_FOUND)
        << pie.Title().utf8_string();
    testgui::SaveScreenshot(frame, "factor-pie-without-not-available");
}

TEST_P(OverviewChartsGui, AScatterClickSelectsPointsAndAClassClickFillsItsRegion)
{
    Experiment& experiment = MadeExperiment("scatter");
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    ShowPage(frame, OverviewChartBook::kScatterPlotPage);
    // Two regulation classes, split at a factor of 1.
    AnalysisSetList& list = Book(frame).GetAnalysisSetList();
    ASSERT_TRUE(OperationManager::AddFactorLimit(list.Sets(), 1.0));
    ASSERT_NE(Book(frame).GetScatterPlot(), nullptr);
    GroupScatterPlot& plot = *Book(frame).GetScatterPlot();
    plot.Recalculate(false);
    plot.Render();
    ASSERT_EQ(plot.Boundaries().size(), 1u);
    GelComparison& comparison = frame.GetOverviewPage()->GetStatistics();
    const ScatterRect& inside = plot.PlotRect();

    // A click on a point selects its superspot on every compared gel, which
    // the gel views show.
    SuperSpot* target = nullptr;
    ScatterPixel at;
    for (int i = 0; i < comparison.GetSuperSpotCount() && target == nullptr; ++i) {
        SuperSpot* superSpot = comparison.GetSuperSpot(i);
        if (superSpot != nullptr && plot.PointOf(ComparedSuperSpot(*superSpot, comparison), at) &&
            at.x > inside.x && at.x < inside.x + inside.width - 1 && at.y > inside.y &&
            at.y < inside.y + inside.height - 1)
            target = superSpot;
    }
    ASSERT_NE(target, nullptr);
    Mouse(plot, wxEVT_LEFT_DOWN, at.x, at.y, true);
    EXPECT_TRUE(ComparedSuperSpot(*target, comparison).AreAllSpotsSelected());
    int selectedOnViews = 0;
    for (Gel* gel : frame.GetOverviewPage()->GetStatistics().Gels())
        selectedOnViews += gel->CountSelectedSpots();
    EXPECT_GE(selectedOnViews, 1);

    // A class click away from the points (the bottom right: X large, Y
    // small, the upper class) selects the class and fills it.
    const ScatterRect rect = plot.PlotRect();
    const int x = rect.x + rect.width - 3;
    const int y = rect.y + rect.height - 3;
    Mouse(plot, wxEVT_LEFT_DOWN, x, y, true);
    plot.Render();
    ASSERT_EQ(plot.ClassFlags().size(), 2u);
    EXPECT_FALSE(plot.ClassFlags()[0]);
    EXPECT_TRUE(plot.ClassFlags()[1]);
    EXPECT_TRUE(list.GetDisplayEntry(list.AutoFactorSets()[1]->Id()).selected);
    EXPECT_EQ(PixelAt(plot.Picture(), x - 8, y - 2), MakePixelWord(209, 239, 245));
    EXPECT_NE(PixelAt(plot.Picture(), rect.x + 8, rect.y + 2), MakePixelWord(209, 239, 245))
        << "the other class stays white";
    testgui::SaveScreenshot(frame, "scatter-plot-class-selected");
}

// The status line kept the scatter plot's hover text after another chart
// page or another page of the window was shown, describing a point no
// longer in sight.
TEST_P(OverviewChartsGui, TheScatterPlotsHoverTextLeavesWithThePointerAndThePage)
{
    Experiment& experiment = MadeExperiment("hover");
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    ExperimentNotebook& pages = frame.GetNotebook();
    const int overview = pages.GetSelection();
    ASSERT_GT(static_cast<int>(pages.GetPageCount()), 1);
    struct Row {
        const char* name;
        std::function<void(GroupScatterPlot&)> leave;
    };
    const Row rows[] = {
        {"the pointer leaves the plot", [](GroupScatterPlot& plot) { Mouse(plot, wxEVT_LEAVE_WINDOW, -1, -1); }},
        {"another chart page", [&frame](GroupScatterPlot&) { ShowPage(frame, OverviewChartBook::kFactorPiePage); }},
        {"another page of the window",
         [&pages, overview](GroupScatterPlot&) {
             pages.SetSelection(static_cast<size_t>(overview == 0 ? 1 : 0));
             Settle();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pages.SetSelection(static_cast<size_t>(overview));
        ShowPage(frame, OverviewChartBook::kScatterPlotPage);
        GroupScatterPlot& plot = *Book(frame).GetScatterPlot();
        plot.Recalculate(false);
        plot.Render();
        const ScatterRect rect = plot.PlotRect();
        Mouse(plot, wxEVT_MOTION, rect.x + rect.width / 2, rect.y + rect.height / 2);
        ASSERT_FALSE(core_.statusTexts.empty());
        ASSERT_NE(core_.statusTexts.back().find("Regulation factor: "), std::string::npos) << core_.statusTexts.back();
        row.leave(plot);
        EXPECT_EQ(core_.statusTexts.back(), "") << "the hover text stayed";
    }
    pages.SetSelection(static_cast<size_t>(overview));
}

// A class left without colour in the regulation factors window was painted
// in the factor pie and the scatter plot in the colour its set still held (a
// dark magenta), and the analysis-sets window showed it so. The classes the
// window makes show their colours on its bar; a class without colour looks
// the same everywhere: hatched like the bar's segment where it fills an area,
// grey where it is points.
TEST_P(OverviewChartsGui, AClassWithoutColourLooksTheSameOnTheBarInThePieAndInTheScatterPlot)
{
    ExperimentFrame& frame = Open(MadeExperiment("class without colour"));
    TakeAll(frame);
    RegulationFactorsFrame* window = OpenRegulationFactors(frame);
    ASSERT_NE(window, nullptr);
    RegulationFactorsPanel& panel = window->Panel();
    ColourBarCtrl& bar = panel.Bar();
    AnalysisSetList& list = Book(frame).GetAnalysisSetList();
    ASSERT_TRUE(list.AutoFactorSets().empty());

    // A double click into the bar's one hatched class makes the first two
    // classes: they show the colours their sets got, not the hatch.
    const int middle = bar.GetClientSize().x / 2;
    Mouse(bar, wxEVT_LEFT_DCLICK, middle, bar.GetClientSize().y / 2, true);
    Mouse(bar, wxEVT_LEFT_UP, middle, bar.GetClientSize().y / 2);
    std::vector<AnalysisSet*> sets = list.AutoFactorSets();
    ASSERT_EQ(sets.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const PackedColour shown = bar.Separators()[k]->colourAbove;
        EXPECT_FALSE(IsNoColour(shown)) << "a new class looks uncoloured";
        EXPECT_TRUE(sets[k]->HasColour());
        EXPECT_EQ(shown, PackColour(sets[k]->Colour().red, sets[k]->Colour().green, sets[k]->Colour().blue));
    }
    testgui::SaveScreenshot(*window, "regulation-factors-first-two-classes");

    // The upper class chosen on the bar and given no colour (the picker's
    // "none"): its set has none, and keeps it stored.
    Mouse(bar, wxEVT_LEFT_DOWN, bar.GetClientSize().x - 5, bar.GetClientSize().y / 2, true);
    Mouse(bar, wxEVT_LEFT_UP, bar.GetClientSize().x - 5, bar.GetClientSize().y / 2);
    bar.SetColour(kUnsetColour, true);
    sets = list.AutoFactorSets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_TRUE(IsNoColour(bar.Separators()[1]->colourAbove)) << "the bar hatches the class";
    EXPECT_TRUE(sets[0]->HasColour());
    EXPECT_FALSE(sets[1]->HasColour());
    testgui::SaveScreenshot(*window, "regulation-factors-class-without-colour");

    ShowPage(frame, OverviewChartBook::kFactorPiePage);
    frame.RefreshCharts();
    Settle();
    const std::vector<wxBrush>& brushes = Book(frame).GetFactorPie()->Brushes();
    ASSERT_EQ(brushes.size(), 2u);
    EXPECT_NE(brushes[0].GetStyle(), wxBRUSHSTYLE_STIPPLE);
    EXPECT_EQ(brushes[1].GetStyle(), wxBRUSHSTYLE_STIPPLE) << "the slice is not hatched";
    testgui::SaveScreenshot(frame, "factor-pie-class-without-colour");

    ShowPage(frame, OverviewChartBook::kScatterPlotPage);
    GroupScatterPlot& plot = *Book(frame).GetScatterPlot();
    plot.Recalculate(false);
    plot.Render();
    ASSERT_EQ(plot.ClassColours().size(), 2u);
    EXPECT_EQ(plot.ClassColours()[1], wxColour(128, 128, 128)) << "the points are not grey";
    EXPECT_EQ(plot.ClassColours()[0], wxColour(sets[0]->Colour().red, sets[0]->Colour().green, sets[0]->Colour().blue));
    testgui::SaveScreenshot(frame, "scatter-plot-class-without-colour");
    window->Close(true);
    testgui::ProcessPendingEvents();
}

// Regression: the 60-pixel limit fields showed "1000.C" for "1000.000".
TEST_P(OverviewChartsGui, TheRegulationFactorsLimitFieldsShowTheirValuesWhole)
{
    ExperimentFrame& frame = Open(MadeExperiment("factor limits"));
    TakeAll(frame);
    RegulationFactorsFrame* window = OpenRegulationFactors(frame);
    ASSERT_NE(window, nullptr);
    RegulationFactorsPanel& panel = window->Panel();
    EXPECT_EQ(panel.Field(RegulationFactorsPanel::kUpperField).GetValue(), "1000.000");
    panel.Field(RegulationFactorsPanel::kSeparatorField).ChangeValue("1000.000");
    for (const int id :
         {RegulationFactorsPanel::kLowerField, RegulationFactorsPanel::kSeparatorField, RegulationFactorsPanel::kUpperField}) {
        wxTextCtrl& field = panel.Field(id);
        SCOPED_TRACE(field.GetValue().utf8_string());
        const wxSize needed = field.GetSizeFromTextSize(field.GetTextExtent(field.GetValue()).x);
        EXPECT_GE(field.GetSize().x, needed.x) << "the field cuts its value";
    }
    testgui::SaveScreenshot(*window, "regulation-factors-limits");
    window->Close(true);
    testgui::ProcessPendingEvents();
}

TEST_P(OverviewChartsGui, TheRegulationFactorsWindowJournalsInsertionsAndDragsButNotClicks)
{
    Experiment& experiment = MadeExperiment("factors");
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    AnalysisSetList& list = Book(frame).GetAnalysisSetList();
    ASSERT_TRUE(frame.ShowSpotExpressions());
    RegulationFactorsFrame* window = RegulationFactorsFrame::Current();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(list.referenceGroupMode);
    RegulationFactorsPanel& panel = window->Panel();
    ColourBarCtrl& bar = panel.Bar();
    ASSERT_EQ(bar.Separators().size(), 2u);
    EXPECT_TRUE(IsNoColour(bar.Separators()[0]->colourAbove)) << "the one class is hatched";

    // A double-click into the hatched class makes the first two sets.
    const std::size_t adds = OperationsOfType("ADD_FACTOR_LIMIT").size();
    const int middle = bar.Separators().back()->position / 2;
    Mouse(bar, wxEVT_LEFT_DCLICK, middle, 10, true);
    Mouse(bar, wxEVT_LEFT_UP, middle, 10);
    EXPECT_EQ(OperationsOfType("ADD_FACTOR_LIMIT").size(), adds + 1);
    ASSERT_EQ(list.AutoFactorSets().size(), 2u);
    ASSERT_EQ(bar.Separators().size(), 3u);

    // A plain click on the separator moves nothing; a drag moves it once.
    const std::size_t moves = OperationsOfType("MOVE_FACTOR_LIMIT").size();
    const double before = list.GetFactorThreshold(0);
    const int at = bar.Separators()[1]->position;
    Mouse(bar, wxEVT_MOTION, at, 10);
    Mouse(bar, wxEVT_LEFT_DOWN, at, 10, true);
    Mouse(bar, wxEVT_LEFT_UP, at, 10);
    EXPECT_EQ(OperationsOfType("MOVE_FACTOR_LIMIT").size(), moves);
    EXPECT_EQ(list.GetFactorThreshold(0), before);
    Mouse(bar, wxEVT_MOTION, at, 10);
    Mouse(bar, wxEVT_LEFT_DOWN, at, 10, true);
    Mouse(bar, wxEVT_MOTION, at + 40, 10, true);
    Mouse(bar, wxEVT_LEFT_UP, at + 40, 10);
    EXPECT_EQ(OperationsOfType("MOVE_FACTOR_LIMIT").size(), moves + 1);
    EXPECT_GT(list.GetFactorThreshold(0), before);
    window->ApplyToViews();
    testgui::SaveScreenshot(*window, "regulation-factors-two-classes");

    // The factor pie now has one slice per class.
    ShowPage(frame, OverviewChartBook::kFactorPiePage);
    EXPECT_EQ(Book(frame).GetFactorPie()->Values().size(), 2u);
    testgui::SaveScreenshot(frame, "factor-pie-two-classes");
    window->Close(true);
    testgui::ProcessPendingEvents();
    EXPECT_TRUE(list.referenceGroupMode);
}

TEST_P(OverviewChartsGui, BarChartClicksSelectAndCentreAndLocalScalingMakesEachTallestBar100Pixels)
{
    Experiment& experiment = MadeExperiment("bars");
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    ShowPage(frame, OverviewChartBook::kBarChartsPage);
    BarChartsWindow& bars = Book(frame).GetBarCharts();
    ASSERT_GE(bars.VisibleCharts().size(), 3u);
    GelViewSet& views = frame.GetZoomView()->GetViewSet();
    const wxPoint before(views.GetCentreX(), views.GetCentreY());

    // A plain click selects the row and centres the zoom view on it; Shift
    // selects from the anchor.
    const wxPoint start = bars.GetViewStart();
    const auto clickRow = [&](int index, bool shift) {
        const BarChart& chart = *bars.VisibleCharts()[static_cast<std::size_t>(index)];
        Mouse(bars, wxEVT_LEFT_DOWN, chart.X() + 20 - start.x, chart.Y() + 20, true, false, shift);
        return &chart.GetSuperSpot();
    };
    SuperSpot* first = clickRow(0, false);
    const wxPoint after(views.GetCentreX(), views.GetCentreY());
    EXPECT_TRUE(after.x != before.x || after.y != before.y) << "the zoom view is centred on the superspot";
    GelComparison& comparison = frame.GetOverviewPage()->GetStatistics();
    EXPECT_TRUE(ComparedSuperSpot(*first, comparison).AreAllSpotsSelected());
    clickRow(2, true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ComparedSuperSpot(bars.VisibleCharts()[static_cast<std::size_t>(i)]->GetSuperSpot(), comparison)
                        .AreAllSpotsSelected())
            << i;
    testgui::SaveScreenshot(frame, "bar-charts-three-selected");

    // Local scaling: in every chart the tallest bar or average line rises
    // exactly 100 pixels above the base.
    testgui::SendMenuCommand(bars, BarChartsWindow::kLocalScaling);
    ASSERT_TRUE(bars.GetLocalScaling());
    bars.Render();
    const OffscreenBitmap& picture = bars.Picture();
    const BarChartGeometry& geometry = bars.Layout()->Geometry();
    const uint32_t background = MakePixelWord(200, 200, 200);
    const uint32_t grid = MakePixelWord(150, 150, 150);
    int checked = 0;
    for (const auto& chart : bars.VisibleCharts()) {
        const int x0 = chart->X() - start.x;
        const int base = chart->Y() - start.y * BarChartsWindow::kChartRowHeight + BarChartGeometry::kBarBase;
        if (base >= picture.GetHeight() || x0 + chart->Width() > picture.GetWidth())
            continue;
        int top = base;
        for (std::size_t g = 0; g < geometry.groups.size(); ++g) {
            const BarGroupGeometry& group = geometry.groups[g];
            for (int x = x0 + group.x; x < x0 + group.x + group.groupWidth; ++x) {
                for (int y = base - 103; y < base; ++y) {
                    const uint32_t word = PixelAt(picture, x, y);
                    if (word != background && word != grid) {
                        top = std::min(top, y);
                        break;
                    }
                }
            }
        }
        EXPECT_EQ(base - top, 100) << "row " << chart->Row();
        ++checked;
    }
    EXPECT_GT(checked, 0) << "picture " << picture.GetWidth() << " x " << picture.GetHeight();
    testgui::SaveScreenshot(frame, "bar-charts-local-scaling");
}

TEST_P(OverviewChartsGui, AnSvgExportOfThreeChartsIsXmlAndAnUnwritableFolderFails)
{
    Experiment& experiment = MadeExperiment("export");
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    ShowPage(frame, OverviewChartBook::kBarChartsPage);
    BarChartsWindow& bars = Book(frame).GetBarCharts();
    ASSERT_GE(bars.VisibleCharts().size(), 3u);
    SuperSpotGridTable& table = Book(frame).GetAnalysisSetList().GetTable();
    table.ClearSpotSelection();
    for (int row = 0; row < 3; ++row)
        table.SetSuperSpotSelected(*table.GetRowSuperSpotPointer(row), true);

    const fs::path svg = dir_.Path() / "Selection.svg";
    ASSERT_TRUE(bars.ExportSelectedCharts(wxString::FromUTF8(svg.string())));
    wxXmlDocument document;
    ASSERT_TRUE(document.Load(wxString::FromUTF8(svg.string())));
    EXPECT_EQ(document.GetRoot()->GetName(), "svg");
    const fs::path png = dir_.Path() / "Selection.png";
    EXPECT_TRUE(bars.ExportSelectedCharts(wxString::FromUTF8(png.string())));
    EXPECT_GT(fs::file_size(png), 0u);

    EXPECT_FALSE(bars.ExportSelectedCharts(wxString::FromUTF8((dir_.Path() / "Selection.ps").string())));
    EXPECT_FALSE(fs::exists(dir_.Path() / "Selection.ps"));
    // A folder that cannot be written (a plain file stands where it would
    // be, which holds even for a user who may write anywhere).
    const fs::path notAFolder = dir_.WriteFile("plain", "x");
    EXPECT_FALSE(bars.ExportSelectedCharts(wxString::FromUTF8((notAFolder / "Selection.svg").string())));

    // All intensities 0: the scatter plot and the bars paint without
    // dividing by zero.
    ZeroAllIntensities(frame);
    bars.Render();
    ASSERT_NE(Book(frame).GetScatterPlot(), nullptr);
    Book(frame).GetScatterPlot()->Recalculate(false);
    Book(frame).GetScatterPlot()->Render();
    ShowPage(frame, OverviewChartBook::kScatterPlotPage);
    testgui::SaveScreenshot(frame, "scatter-plot-zero-intensities");
}

TEST_P(OverviewChartsGui, OneGroupShowsThreePagesAndZeroIntensitiesCountNowhere)
{
    Experiment& one = MadeExperiment("one group", 1, 3);
    ExperimentFrame& frame = Open(one);
    TakeAll(frame);
    EXPECT_EQ(Book(frame).GetPageCount(), 3u);

    // All intensities 0: the bars paint and the frequency pie is empty.
    ZeroAllIntensities(frame);
    ShowPage(frame, OverviewChartBook::kBarChartsPage);
    Book(frame).GetBarCharts().Render();
    ShowPage(frame, OverviewChartBook::kFrequencyPiePage);
    EXPECT_EQ(Book(frame).GetFrequencyPie().Total(), 0.0);
}

// A read-only experiment (another user's, or the history view) shows its
// factor classes as any other does; its edits would be refused as every
// operation of it is.
TEST_P(OverviewChartsGui, AReadOnlyExperimentShowsItsRegulationFactorsWindow)
{
    Experiment& experiment = MadeExperiment("read only", 2, 1);
    experiment.SetReadOnly(true);
    ExperimentFrame& frame = Open(experiment);
    EXPECT_TRUE(frame.ShowSpotExpressions());
    RegulationFactorsFrame* factors = RegulationFactorsFrame::Current();
    ASSERT_NE(factors, nullptr);
    EXPECT_TRUE(factors->IsShown());
    factors->Close(true);
    testgui::ProcessPendingEvents();
}

TEST_P(OverviewChartsGui, TheTwoRealScansOneInEachGroupPaintEveryPage)
{
    const fs::path real = testenv::SharedDataDir() / "gels";
    if (!fs::exists(real / "plasma-2de-gray.png"))
        GTEST_SKIP() << "no real gels at " << real;
    // The middle 400 x 400 pixels of each scan: whole scans take minutes to
    // pair-match in the sanitizer build, and the middle holds most spots.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr || wxImage::FindHandler(wxBITMAP_TYPE_TIFF) == nullptr)
        wxInitAllImageHandlers();
    Experiment& experiment = Create("real");
    for (const char* name : {"plasma-2de-gray.png", "plasma-2de-palette-lzw.tif"}) {
        wxImage scan;
        ASSERT_TRUE(scan.LoadFile(wxString::FromUTF8((real / name).string())));
        const wxImage middle = scan.GetSubImage(wxRect((scan.GetWidth() - 400) / 2, (scan.GetHeight() - 400) / 2, 400, 400));
        Image16 grey(400, 400);
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 400; ++x)
                *grey.PixelAt(y, x) = static_cast<uint16_t>(middle.GetRed(x, y) * 257);
        }
        GelGroup* group = experiment.CreateGroup();
        ASSERT_NE(group, nullptr);
        const std::string file = std::string(name) + ".tif";
        ASSERT_NE(group->AddGelForFile(dir_.WriteFile(file, synthgel::TiffBytes(grey)).string()), nullptr);
    }
    Process(experiment);
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    ASSERT_EQ(Book(frame).GetPageCount(), 5u);
    for (int page = OverviewChartBook::kSpotTablePage; page <= OverviewChartBook::kFactorPiePage; ++page)
        ShowPage(frame, page);
    Book(frame).GetBarCharts().Render();
    ASSERT_NE(Book(frame).GetScatterPlot(), nullptr);
    Book(frame).GetScatterPlot()->Render();
    ShowPage(frame, OverviewChartBook::kBarChartsPage);
    testgui::SaveScreenshot(frame, "bar-charts-real-scans");
    ShowPage(frame, OverviewChartBook::kScatterPlotPage);
    testgui::SaveScreenshot(frame, "scatter-plot-real-scans");
}

TEST_P(OverviewChartsGui, ReferenceGroupsAreChosenByClicksOrSchemesAndKeptWhileTheFactorsWindowIsOpen)
{
    Experiment& experiment = MadeExperiment("references", 3, 1);
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    AnalysisSetList& list = Book(frame).GetAnalysisSetList();
    SuperSpotGridTable& table = list.GetTable();
    ASSERT_EQ(table.GetGroupCount(), 3);
    const std::string first = list.GetGroupName(0);
    const std::string second = list.GetGroupName(1);
    const std::string third = list.GetGroupName(2);

    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& shown) {
        auto& dialog = dynamic_cast<ReferenceGroupsDialog&>(shown);
        // Three clicks: analysis group, its reference, then a new choice.
        dialog.SelectItem(0);
        EXPECT_EQ(dialog.Prompt().GetLabel().utf8_string(), "Select reference group for '" + first + "'.");
        EXPECT_FALSE(dialog.ApplyCustomButton().IsEnabled());
        dialog.SelectItem(2);
        EXPECT_TRUE(dialog.ApplyCustomButton().IsEnabled());
        EXPECT_EQ(dialog.Prompt().GetLabel().utf8_string(), "'" + first + "' has reference '" + third + "'");
        dialog.SelectItem(1);
        EXPECT_FALSE(dialog.ApplyCustomButton().IsEnabled());
        // The same group twice: its own reference.
        dialog.SelectItem(1);
        testgui::Click(dialog.ApplyCustomButton());
        EXPECT_EQ(dialog.List().GetString(1).utf8_string(), second + " ( Reference: " + second + " )");
        EXPECT_EQ(dialog.Prompt().GetLabel().utf8_string(), "Select analysis group.");
        testgui::Click(*dialog.FindWindow(ReferenceGroupsDialog::kApplyTimeSeries));
        EXPECT_EQ(dialog.WorkingReferences(), (std::vector<int>{0, 0, 1}));
        testgui::Click(*dialog.FindWindow(wxID_OK));
    }));
    {
        ReferenceGroupsDialog dialog(&frame, list);
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    }
    EXPECT_EQ(table.ReferenceGroups(), (std::vector<int>{0, 0, 1}));

    // While the regulation factors window is open, OK changes nothing.
    ASSERT_TRUE(frame.ShowSpotExpressions());
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& dialog) {
        testgui::Click(*dialog.FindWindow(ReferenceGroupsDialog::kApplyStandard));
        testgui::Click(*dialog.FindWindow(wxID_OK));
    }));
    {
        ReferenceGroupsDialog dialog(&frame, list);
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    }
    EXPECT_EQ(table.ReferenceGroups(), (std::vector<int>{0, 0, 1}));

    // The limit fields refuse 0 with their message; the separator field
    // does nothing while no separator is selected.
    RegulationFactorsPanel& panel = RegulationFactorsFrame::Current()->Panel();
    std::string seen;
    testgui::AnswerNextModal(wxID_OK, &seen);
    panel.Field(RegulationFactorsPanel::kLowerField).ChangeValue("0");
    panel.ApplyField(RegulationFactorsPanel::kLowerField);
    EXPECT_NE(seen.find("the lower limit must be greater than zero"), std::string::npos) << seen;
    EXPECT_EQ(panel.Field(RegulationFactorsPanel::kLowerField).GetValue(), "0.001");
    panel.Field(RegulationFactorsPanel::kSeparatorField).ChangeValue("5");
    panel.ApplyField(RegulationFactorsPanel::kSeparatorField);
    EXPECT_TRUE(list.AutoFactorSets().empty());

    // Closing the experiment window with the factors window open takes the
    // factors window along before the hub it works on.
    frame.Close(true);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(RegulationFactorsFrame::Current(), nullptr);
}

// ---- Analysis-sets window ------------------------------------------------------------------

TEST_P(OverviewChartsGui, TheAnalysisSetsWindowOpensBesideTheMainWindowAndRemembersItsGeometry)
{
    namespace c = analysis_set_commands;
    Experiment& experiment = MadeExperiment("sets", 2, 2);
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    AnalysisSetList& list = Book(frame).GetAnalysisSetList();
    AnalysisSetFrame::RememberedGeometry() = {};

    AnalysisSetFrame* window = frame.ShowAnalysisSets();
    ASSERT_NE(window, nullptr);
    Settle();
    EXPECT_EQ(window->GetId(), AnalysisSetFrame::kWindowId);
    EXPECT_EQ(window->GetTitle(), "Analysis Sets");
    EXPECT_EQ(window->GetPosition(), parent_->GetPosition() + wxPoint(30, 110));
    EXPECT_EQ(window->GetSize(), wxSize(675, 300));
    EXPECT_EQ(window->Splitter().GetSplitMode(), wxSPLIT_VERTICAL);
    EXPECT_EQ(window->Splitter().GetSashPosition(), 200);
    EXPECT_EQ(frame.ShowAnalysisSets(), window) << "one window per experiment window";

    // "Import..." needs an experiment built from others.
    EXPECT_FALSE(window->GetMenuBar()->IsEnabled(c::kImport));
    experiment.SetBuiltFromOthers(true);
    window->UpdateCommandStates();
    EXPECT_TRUE(window->GetMenuBar()->IsEnabled(c::kImport));
    experiment.SetBuiltFromOthers(false);

    // Without a selected set with conditions the second page stays shut.
    wxNotebook& book = window->Notebook();
    // (A click on the tab sends this; GTK's own SetSelection caches the new
    // page even when the change is vetoed.)
    auto changing = [&book] {
        wxBookCtrlEvent event(wxEVT_NOTEBOOK_PAGE_CHANGING, book.GetId(), 1, 0);
        event.SetEventObject(&book);
        book.GetEventHandler()->ProcessEvent(event);
        return event.IsAllowed();
    };
    EXPECT_FALSE(changing());
    EXPECT_EQ(book.GetSelection(), 0);
    window->RunCommand(c::kNewSet);
    ASSERT_EQ(list.SetCount(), 1);
    AnalysisSet* set = list.SetAt(0);
    EXPECT_EQ(set->Name(), "New Analysis Set (0)");
    EXPECT_EQ(book.GetPageText(1), "No Range Conditions in 'New Analysis Set (0)'");
    EXPECT_EQ(Values(experiment.DatabaseId(), "ANALYS_SET", set->Id(), "NAME"),
              std::vector<std::string>{"New Analysis Set (0)"})
        << "a new set is stored at once";
    window->RunCommand(c::kNewCondition);
    ASSERT_EQ(set->FilterCount(), 1);
    EXPECT_EQ(book.GetSelection(), 1) << "the new condition is selected";
    EXPECT_TRUE(changing());
    EXPECT_EQ(book.GetPageText(1), "Range Conditions of 'New Analysis Set (0)'");
    EXPECT_EQ(window->ConditionGrid().GetCellValue(0, 2), "Group Average Intensity");
    Settle();
    testgui::SaveScreenshot(*window, "analysis-sets-window-conditions");

    // Closing stores every set and keeps the geometry for the next window.
    const std::size_t updates = OperationsOfType("UPDATE_ANALYSIS_SET").size();
    window->SetPosition(window->GetPosition() + wxPoint(15, 5));
    const wxPoint moved = window->GetPosition();
    window->Close();
    Settle();
    EXPECT_EQ(OperationsOfType("UPDATE_ANALYSIS_SET").size(), updates + 1);
    window = frame.ShowAnalysisSets();
    ASSERT_NE(window, nullptr);
    Settle();
    EXPECT_EQ(window->GetPosition(), moved);
    EXPECT_EQ(window->GetSize(), wxSize(675, 300));

    // The sash and orientation come back too.
    window->Splitter().SetSashPosition(150);
    Settle();
    const int tree = window->Tree().GetSize().GetWidth();
    window->Close();
    Settle();
    EXPECT_EQ(AnalysisSetFrame::RememberedGeometry().sash, tree);
    EXPECT_TRUE(AnalysisSetFrame::RememberedGeometry().vertical);

    // The main window's command opens it too.
    EXPECT_NE(frame.ShowAnalysisSets(), nullptr);
    Settle();
}

TEST_P(OverviewChartsGui, TheAnalysisSetsWindowShowsManySetsAndOddNames)
{
    Experiment& experiment = MadeExperiment("many sets", 2, 2);
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    AnalysisSetList& list = Book(frame).GetAnalysisSetList();
    AnalysisSets& sets = list.Sets();
    AnalysisSet* quoted = sets.AppendSet(std::make_unique<AnalysisSet>(list.NextSetId(), &sets));
    quoted->SetName("Up \"regulated\" 'é'");
    quoted->SetFlags(AnalysisSet::kFiltersDecide);
    quoted->AddFilter(column_id::kRegulationFactor, 1.5f, AnalysisSetList::kInfiniteFactor, false, true, {1}, 0.0f);
    AnalysisSet* operation = sets.AppendSet(std::make_unique<AnalysisSet>(list.NextSetId(), &sets));
    operation->SetName("either");
    operation->SetFlags(AnalysisSet::kOperationDecides);
    operation->SetOperation(AnalysisSet::kUnion, quoted->Id(), 4242);  // a deleted operand
    for (int i = 0; i < 298; ++i) {
        AnalysisSet* set = sets.AppendSet(std::make_unique<AnalysisSet>(list.NextSetId(), &sets));
        set->SetName("set " + std::to_string(i));
    }
    AnalysisSetFrame* window = frame.ShowAnalysisSets();
    ASSERT_NE(window, nullptr);
    AnalysisSetTreeCtrl& tree = window->Tree();
    EXPECT_EQ(tree.GetChildrenCount(tree.GetRootItem(), false), 300u) << "the tree shows every set";
    EXPECT_EQ(window->SetGrid().GetNumberRows(), 256);
    EXPECT_EQ(window->SetGrid().GetCellValue(0, 1), wxString::FromUTF8("Up \"regulated\" 'é'"));
    EXPECT_EQ(window->SetGrid().GetCellValue(255, 1), "set 253");
    const wxTreeItemId either = tree.FindSetItem(operation);
    tree.ExpandAllChildren(either);
    wxTreeItemIdValue cookie;
    const wxTreeItemId relation = tree.GetFirstChild(either, cookie);
    EXPECT_EQ(tree.GetItemText(relation), "OR relation");
    wxTreeItemIdValue cookie2;
    EXPECT_EQ(tree.GetItemText(tree.GetFirstChild(relation, cookie2)), wxString::FromUTF8("Up \"regulated\" 'é'"));
    EXPECT_EQ(tree.GetItemText(tree.GetNextChild(relation, cookie2)), "?");
    tree.Expand(tree.FindSetItem(quoted));
    tree.SelectItem(tree.FindSetItem(quoted));
    window->ProcessSelectionChange();
    Settle();
    testgui::SaveScreenshot(*window, "analysis-sets-window-sets");
    window->Close();
    Settle();
}

// Regression: the grid's headers "Colored" and "Selected" ran into each
// other, and the window made larger went on drawing its grid in the area it
// had before.
TEST_P(OverviewChartsGui, TheAnalysisSetsGridShowsItsHeadersWholeAndAnEnlargedWindowFillsItsNewArea)
{
    Experiment& experiment = MadeExperiment("sets grid", 2, 2);
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    AnalysisSetList& list = Book(frame).GetAnalysisSetList();
    AnalysisSet* set = list.Sets().AppendSet(std::make_unique<AnalysisSet>(list.NextSetId(), &list.Sets()));
    set->SetName("Chaperones");
    AnalysisSetFrame::RememberedGeometry() = {};
    AnalysisSetFrame* window = frame.ShowAnalysisSets();
    ASSERT_NE(window, nullptr);
    Settle();
    AnalysisSetGrid& grid = window->SetGrid();
    for (int col = 0; col < grid.GetNumberCols(); ++col) {
        SCOPED_TRACE(grid.GetColLabelValue(col).utf8_string());
        EXPECT_GE(grid.GetColSize(col), LabelWidth(grid, col) + 8) << "the header does not fit its column";
    }
    testgui::SaveScreenshot(*window, "analysis-sets-grid-headers");

    // Made larger, the window's grid takes the new area; opened again it
    // has the size it was closed with, filled as well.
    const wxSize before = grid.GetClientSize();
    window->SetSize(window->GetSize() + wxSize(300, 200));
    Settle();
    const wxSize after = grid.GetClientSize();
    EXPECT_GE(after.x, before.x + 250) << "the grid kept its old width";
    EXPECT_GE(after.y, before.y + 150) << "the grid kept its old height";
    testgui::SaveScreenshot(*window, "analysis-sets-window-enlarged");
    window->Close();
    Settle();
    window = frame.ShowAnalysisSets();
    ASSERT_NE(window, nullptr);
    Settle();
    EXPECT_EQ(window->SetGrid().GetClientSize(), after) << "opened again, the grid is not laid out to the window";
    testgui::SaveScreenshot(*window, "analysis-sets-window-reopened");
    window->Close();
    Settle();
    AnalysisSetFrame::RememberedGeometry() = {};
}

// What a gel view shows around a spot: the pixels of the box of its circle
// on the canvas as the view painted it last, counted by pen. The circles are
// drawn smoothed over the grey gel, so a pen is told by its hue: the
// highlight pen (128, 255, 0) by a green well above its blue, the usual
// spot pens ((49, 130, 130) and (49, 49, 160)) by a blue at least their
// green and a red well below it.
struct PenPixels {
    int highlight = 0;
    int usual = 0;
};

PenPixels PenPixelsAround(GelView& view, const Spot& spot)
{
    // The canvas renders its picture, overlays and all, into the shared
    // scratch bitmap and shows it from there; it is read before any other
    // window paints over it.
    gelviewtest::Settle();
    ImageCanvas& canvas = view.GetCanvas();
    view.Redraw();
    canvas.PaintNow();
    EXPECT_EQ(GetScratchBitmapOwner(), &canvas) << "the view painted last";
    const wxImage image = GetScratchBitmap(&canvas, 0, 0, 0).GetBitmap().ConvertToImage();
    const wxPoint centre = gelviewtest::ClientOf(view, spot.x, spot.y);
    const int r = static_cast<int>(spot.r * canvas.GetZoom() + 1) + 2;
    PenPixels pixels;
    for (int y = std::max(centre.y - r, 0); y <= std::min(centre.y + r, image.GetHeight() - 1); ++y) {
        for (int x = std::max(centre.x - r, 0); x <= std::min(centre.x + r, image.GetWidth() - 1); ++x) {
            const int red = image.GetRed(x, y);
            const int green = image.GetGreen(x, y);
            const int blue = image.GetBlue(x, y);
            if (green - blue > 60)
                ++pixels.highlight;
            else if (blue >= green && blue - red > 30)
                ++pixels.usual;
        }
    }
    return pixels;
}

TEST_P(OverviewChartsGui, SpotsAddedToASetAreHighlightedInTheZoomViewsUntilTheNextCommand)
{
    namespace c = analysis_set_commands;
    // The zoom view gets most of the page: its views show the gel large.
    GetConfigStore().WriteDouble("P1", 0.75);
    Experiment& experiment = MadeExperiment("highlight", 2, 2);
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    ZoomViewPanel& zoom = *frame.GetZoomView();
    zoom.SelectNotebookPage(1);
    Settle();
    GelViewSet& views = zoom.GetViewSet();
    AnalysisSetList& list = Book(frame).GetAnalysisSetList();
    const SuperSpotGridTable& model = list.Table();
    SpotTableCtrl& table = Book(frame).GetSpotTable();
    ASSERT_GE(model.GetRowCount(), 3);
    std::vector<GelView*> shown;
    views.CollectMarkedViews(nullptr, &shown);
    ASSERT_FALSE(shown.empty());
    GelView& view = *shown.back();
    Gel* gel = view.GetGel();
    ASSERT_NE(gel, nullptr);

    // The member: a superspot with a spot on the view's gel, chosen in the
    // spot table (which centres the zoom view on it).
    int memberRow = -1;
    for (int row = 0; row < model.GetRowCount() && memberRow < 0; ++row) {
        SuperSpot* superSpot = model.GetRowSuperSpotPointer(row);
        if (superSpot != nullptr && superSpot->GetSpotOnGel(gel) != nullptr)
            memberRow = row;
    }
    ASSERT_GE(memberRow, 0);
    SuperSpot* member = model.GetRowSuperSpotPointer(memberRow);
    const Spot& memberSpot = *member->GetSpotOnGel(gel);

    AnalysisSetFrame* window = frame.ShowAnalysisSets();
    ASSERT_NE(window, nullptr);
    testgui::SendMenuCommand(*window, c::kNewSet);
    ASSERT_EQ(list.SetCount(), 1);
    table.ClickCell(memberRow + 1, 0, false, false);
    Settle();

    // Another spot of the gel in the view, well away from the member.
    const wxSize client = view.GetCanvas().GetClientSize();
    const wxPoint memberAt = gelviewtest::ClientOf(view, memberSpot.x, memberSpot.y);
    const Spot* other = nullptr;
    for (const Spot& spot : gel->Spots().Spots()) {
        const wxPoint at = gelviewtest::ClientOf(view, spot.x, spot.y);
        const int margin = static_cast<int>(spot.r * view.GetCanvas().GetZoom()) + 6;
        if (&spot != &memberSpot && spot.active && spot.GetSuperSpot() != nullptr &&
            spot.GetSuperSpot() != member && at.x > margin && at.y > margin && at.x < client.x - margin &&
            at.y < client.y - margin && std::abs(at.x - memberAt.x) + std::abs(at.y - memberAt.y) > 4 * margin) {
            other = &spot;
            break;
        }
    }
    ASSERT_NE(other, nullptr) << "no second spot in the view";
    // Before: no set is shown, every spot is drawn in the usual pen.
    EXPECT_EQ(PenPixelsAround(view, *other).highlight, 0);
    EXPECT_GT(PenPixelsAround(view, *other).usual, 0);

    // A new set holds every superspot; "Remove visible spots" empties it,
    // and every spot of the gel turns to the highlight pen.
    testgui::SendMenuCommand(*window, c::kRemoveVisibleSpots);
    EXPECT_TRUE(window->IsHighlighting());
    EXPECT_GT(PenPixelsAround(view, memberSpot).highlight, 0);
    EXPECT_GT(PenPixelsAround(view, *other).highlight, 0);

    // "Add selected spots" through the window's menu: the member stands out
    // in the usual pen among all other spots. (The spot table lists only
    // the members of the shown set now; the superspot is selected on every
    // compared gel as a click on its row selects it.)
    GelComparison& comparison = frame.GetOverviewPage()->GetStatistics();
    const auto select = [&] {
        ComparedSuperSpot(*member, comparison).SelectSpots(true);
        views.RedrawAll();
    };
    select();
    ASSERT_TRUE(window->GetMenuBar()->IsEnabled(c::kAddSelectedSpots));
    testgui::SendMenuCommand(*window, c::kAddSelectedSpots);
    EXPECT_TRUE(views.GetShowUnmarkedSpots());
    const PenPixels memberPixels = PenPixelsAround(view, memberSpot);
    const PenPixels otherPixels = PenPixelsAround(view, *other);
    EXPECT_EQ(memberPixels.highlight, 0);
    EXPECT_GT(memberPixels.usual, 0);
    EXPECT_GT(otherPixels.highlight, 0);
    EXPECT_EQ(otherPixels.usual, 0);
    // The floating window would hide the views in the picture of the frame.
    window->Hide();
    testgui::SaveScreenshot(frame, "zoom-view-analysis-set-highlight");
    window->Show();

    // The next command's full refresh ends the highlight: only the shown
    // set's member is drawn.
    testgui::SendMenuCommand(*window, c::kExpand);
    EXPECT_FALSE(views.GetShowUnmarkedSpots());
    EXPECT_GT(PenPixelsAround(view, memberSpot).usual, 0);
    EXPECT_EQ(PenPixelsAround(view, *other).highlight, 0);
    EXPECT_EQ(PenPixelsAround(view, *other).usual, 0);

    // Closing the window ends a highlight too.
    select();
    testgui::SendMenuCommand(*window, c::kRemoveSelectedSpots);
    EXPECT_TRUE(views.GetShowUnmarkedSpots());
    window->Close();
    Settle();
    EXPECT_FALSE(views.GetShowUnmarkedSpots());
}

// A read-only experiment shows its analysis sets; the window stores
// nothing when it closes.
TEST_P(OverviewChartsGui, AReadOnlyExperimentShowsItsAnalysisSetsAndStoresNothing)
{
    Experiment& experiment = MadeExperiment("read only sets", 2, 1);
    experiment.SetReadOnly(true);
    ExperimentFrame& frame = Open(experiment);
    const std::size_t updates = OperationsOfType("UPDATE_ANALYSIS_SET").size();
    const std::size_t creations = OperationsOfType("CREATE_ANALYSIS_SET").size();
    AnalysisSetFrame* sets = frame.ShowAnalysisSets();
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(AnalysisSetFrame::FindFor(Book(frame).GetAnalysisSetList()), sets);
    EXPECT_NE(frame.ShowAnalysisSets(), nullptr) << "shown again";
    sets->Close(true);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(OperationsOfType("UPDATE_ANALYSIS_SET").size(), updates);
    EXPECT_EQ(OperationsOfType("CREATE_ANALYSIS_SET").size(), creations);
}

// The model's "everything changed" notice rebuilds the charts of the page:
// the frequency pie shown counts what the spots are now.
TEST_P(OverviewChartsGui, AChangeOfAllObjectsRebuildsTheCharts)
{
    Experiment& experiment = MadeExperiment("all changed");
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    ShowPage(frame, OverviewChartBook::kFrequencyPiePage);
    ASSERT_GT(Book(frame).GetFrequencyPie().Total(), 0.0);
    for (Gel* gel : frame.GetOverviewPage()->GetStatistics().Gels()) {
        SpotList& spots = gel->Spots();
        for (int i = 0; i < spots.GetCount(); ++i)
            spots.ItemAt(i)->intensity = 0.0f;
    }
    experiment.View()->OnObjectChanged(nullptr, true);
    EXPECT_EQ(Book(frame).GetFrequencyPie().Total(), 0.0);
}

// The spot selection the main window's commands work on is that of what is
// shown: the experiment's superspots on the Experiment page, the pair's in
// the pair-match window. (The commands themselves run in the program-level
// tests.)
TEST_P(OverviewChartsGui, TheActiveSelectionIsThatOfWhatIsShown)
{
    Experiment& experiment = MadeExperiment("spot commands");
    ExperimentFrame& frame = Open(experiment);
    TakeAll(frame);
    GelComparison& compared = experiment.GetMultiMatch().Comparison();
    ASSERT_GT(compared.GetSuperSpotCount(), 3);
    EXPECT_EQ(frame.GetActiveSelection(), &compared);

    Gel* first = experiment.Item(0)->Item(0);
    Gel* other = experiment.Item(1)->Item(0);
    ASSERT_TRUE(frame.OpenPairMatch(experiment.GetMatchMatrix().FindMatch(first, other)));
    PairMatchWindow* window = frame.GetPairMatchesPage()->GetPairMatchWindow();
    ASSERT_NE(window, nullptr);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(frame.GetActiveSelection(), &window->GetComparison());
    EXPECT_NE(frame.GetActiveMatch(), &experiment.GetMultiMatch()) << "the pair's match, not the experiment's";
}

// Regression: deleting a gel of the analysis left it in the page's
// statistics, and the next refresh (Show/Hide Experiment ID) read the freed
// gel while rebuilding the spot table. A gel or a group that goes leaves
// every page that holds it: the statistics and their charts and tables, the
// zoom view and its highlighted spot, the current gel, the pair-match
// window, the thumbnails. ASan watches every refresh that follows.
TEST_P(OverviewChartsGui, DeletingAGelOrAGroupOfTheAnalysisLeavesNothingThatPointsToIt)
{
    struct Row {
        const char* name;
        // Deletes from the frame; the gels that went.
        std::function<std::vector<Gel*>(ExperimentFrame&, Experiment&)> remove;
    };
    const auto gelPanel = [](ExperimentFrame& frame, int group, int gel) -> GelPanel& {
        GroupContainer& groups = frame.GetZoomView()->GetExperimentPanel().GetGroupContainer();
        groups.GetGroupPanel(group)->RebuildGelPanels();
        return *groups.GetGroupPanel(group)->GetGelList().GetGelPanel(gel);
    };
    // The thumbnails of these (group, gel) places become the selection.
    const auto selectOnly = [&](ExperimentFrame& frame, std::vector<std::pair<int, int>> places) {
        frame.GetZoomView()->GetInnerNotebook().SetSelection(0);
        GroupContainer& groups = frame.GetZoomView()->GetExperimentPanel().GetGroupContainer();
        for (int g = 0; g < groups.GetCount(); ++g)
            groups.GetGroupPanel(g)->GetGelList().SetSelected(false);
        for (const auto& [group, gel] : places)
            gelPanel(frame, group, gel).SetSelected(true);
    };
    const Row rows[] = {
        {"a gel by its panel's close button",
         [&](ExperimentFrame& frame, Experiment& experiment) {
             Gel* gel = experiment.Item(0)->Item(0);
             core_.QueueAnswer(true);  // it has spots
             GelPanel& panel = gelPanel(frame, 0, 0);
             wxCommandEvent close(wxEVT_BUTTON, component_ids::kCloseAlternative);
             close.SetEventObject(&panel);
             panel.GetEventHandler()->ProcessEvent(close);
             return std::vector<Gel*>{gel};
         }},
        {"two gels by Delete Gel Images",
         [&](ExperimentFrame& frame, Experiment& experiment) {
             std::vector<Gel*> gone{experiment.Item(0)->Item(0), experiment.Item(1)->Item(2)};
             selectOnly(frame, {{0, 0}, {1, 2}});
             EXPECT_EQ(frame.SelectedGels(), gone);
             EXPECT_TRUE(window_operations::DeleteSelectedGels(frame));
             return gone;
         }},
        {"a group by its panel's close button",
         [&](ExperimentFrame& frame, Experiment& experiment) {
             std::vector<Gel*> gone;
             for (int i = 0; i < experiment.Item(0)->GetCount(); ++i)
                 gone.push_back(experiment.Item(0)->Item(i));
             core_.QueueAnswer(true);  // it is not empty
             GroupPanel& panel = *frame.GetZoomView()->GetExperimentPanel().GetGroupContainer().GetGroupPanel(0);
             wxCommandEvent close(wxEVT_BUTTON, component_ids::kClose);
             close.SetEventObject(&panel);
             panel.GetEventHandler()->ProcessEvent(close);
             return gone;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Experiment& experiment = MadeExperiment(row.name);
        ExperimentFrame& frame = Open(experiment);
        TakeAll(frame);
        // Whatever can hold the first gel does: the pair-match window, the
        // current gel, the zoom view's highlighted spot, the tool windows,
        // the charts of every page.
        Gel* first = experiment.Item(0)->Item(0);
        Gel* other = experiment.Item(1)->Item(0);
        ASSERT_TRUE(frame.OpenPairMatch(experiment.GetMatchMatrix().FindMatch(first, other)));
        ASSERT_NE(frame.GetPairMatchesPage()->GetPairMatchWindow(), nullptr);
        frame.ShowPage(17);
        frame.GetOverviewPage()->SetCurrentGel({first});
        ASSERT_EQ(frame.GetOverviewPage()->GetCurrentGel(), first);
        frame.GetZoomView()->GetViewSet().SetHighlighted(first, &first->Spots().LoadedSpots()[0], -1);
        ASSERT_EQ(frame.GetZoomView()->GetViewSet().GetHighlightedGel(), first);
        EXPECT_NE(frame.ShowAnalysisSets(), nullptr);
        EXPECT_TRUE(frame.ShowSpotExpressions());
        for (int page = OverviewChartBook::kFactorPiePage; page >= OverviewChartBook::kSpotTablePage; --page)
            ShowPage(frame, page);

        const std::size_t deletions = OperationsOfType("REMOVE_GELS").size() + OperationsOfType("DELETE_GROUP").size();
        const std::vector<Gel*> gone = row.remove(frame, experiment);
        testgui::ProcessPendingEvents();
        EXPECT_EQ(OperationsOfType("REMOVE_GELS").size() + OperationsOfType("DELETE_GROUP").size(), deletions + 1);
        const std::vector<Gel*>& compared = frame.GetOverviewPage()->GetStatistics().Gels();
        EXPECT_EQ(compared.size(), 6 - gone.size());
        std::vector<Gel*> zoomed;
        frame.GetZoomViewGels(zoomed);
        EXPECT_EQ(zoomed.size(), 6 - gone.size());
        EXPECT_EQ(frame.GetPairMatchesPage()->GetPairMatchWindow(), nullptr);
        EXPECT_EQ(frame.GetOverviewPage()->GetCurrentGel(), nullptr);
        EXPECT_EQ(frame.GetZoomView()->GetViewSet().GetHighlightedGel(), nullptr);

        // Every refresh the user can ask for next, each on what is left.
        const std::pair<const char*, std::function<void()>> refreshes[] = {
            {"Show/Hide Experiment ID",
             [&] {
                 for (int i = 0; i < 2; ++i)
                     testgui::SendMenuCommand(frame.GetZoomView()->GetExperimentPanel(), 1010);
             }},
            {"charts refreshed", [&] { frame.RefreshCharts(); }},
            {"statistics reloaded", [&] { frame.ReloadStatistics(); }},
            {"views refreshed and painted",
             [&] {
                 frame.RefreshViews();
                 Settle();
             }},
            {"every chart page",
             [&] {
                 for (int page = static_cast<int>(Book(frame).GetPageCount()) - 1; page >= 0; --page)
                     ShowPage(frame, page);
             }},
            {"Remove from Analysis and Include in Analysis",
             [&] {
                 selectOnly(frame, {{0, 0}});
                 window_operations::SetSelectedInAnalysis(frame, false);
                 window_operations::SetSelectedInAnalysis(frame, true);
             }},
            {"Take to Zoom View and Table", [&] { window_operations::TakeSelectedToZoomView(frame, true); }},
            {"the comparison follows the views", [&] { testgui::SendMenuCommand(frame, 1007); }},
            {"Analysis Sets and Spot Expressions",
             [&] {
                 EXPECT_NE(frame.ShowAnalysisSets(), nullptr);
                 EXPECT_TRUE(frame.ShowSpotExpressions());
             }},
            {"the experiment reloaded", [&] { frame.ReloadExperiment(); }},
            {"painted once more", [&] { Settle(); }},
        };
        for (const auto& [name, refresh] : refreshes) {
            SCOPED_TRACE(name);
            refresh();
            testgui::ProcessPendingEvents();
        }
        for (Gel* gel : frame.GetOverviewPage()->GetStatistics().Gels())
            EXPECT_EQ(std::find(gone.begin(), gone.end(), gel), gone.end());
        if (&row == &rows[0]) {
            // The tool windows float over the page: out of the picture.
            for (wxWindow* child : frame.GetChildren()) {
                if (child->IsTopLevel())
                    child->Hide();
            }
            testgui::SaveScreenshot(frame, "overview-gel-deleted");
        }
        // Closing stores the window state of what is left.
        frame.Close(true);
        testgui::ProcessPendingEvents();
    }
}

// The last gel of the analysis goes: the charts are put away with nothing
// to show, and what the user does next on the empty page (refreshes, the
// chart pages, another gel taken into the analysis) reads nothing of it.
TEST_P(OverviewChartsGui, DeletingTheOnlyGelOfTheAnalysisLeavesTheChartsNothingThatPointsToIt)
{
    Experiment& experiment = MadeExperiment("only gel");
    ExperimentFrame& frame = Open(experiment);
    GroupContainer& groups = frame.GetZoomView()->GetExperimentPanel().GetGroupContainer();
    const auto selectOnly = [&](int group, int gel) {
        frame.GetZoomView()->GetInnerNotebook().SetSelection(0);
        for (int g = 0; g < groups.GetCount(); ++g) {
            groups.GetGroupPanel(g)->RebuildGelPanels();
            groups.GetGroupPanel(g)->GetGelList().SetSelected(false);
        }
        groups.GetGroupPanel(group)->GetGelList().GetGelPanel(gel)->SetSelected(true);
    };
    Gel* only = experiment.Item(0)->Item(1);
    selectOnly(0, 1);
    window_operations::TakeSelectedToZoomView(frame, true);
    frame.Maximize();
    Settle();
    ASSERT_EQ(frame.GetOverviewPage()->GetStatistics().Gels(), std::vector<Gel*>{only});
    ASSERT_TRUE(frame.GetOverviewPage()->IsSplit());
    for (int page = static_cast<int>(Book(frame).GetPageCount()) - 1; page >= 0; --page)
        ShowPage(frame, page);
    frame.GetOverviewPage()->SetCurrentGel({only});

    selectOnly(0, 1);
    ASSERT_EQ(frame.SelectedGels(), std::vector<Gel*>{only});
    EXPECT_TRUE(window_operations::DeleteSelectedGels(frame));
    testgui::ProcessPendingEvents();
    EXPECT_TRUE(frame.GetOverviewPage()->GetStatistics().Gels().empty());
    EXPECT_FALSE(frame.GetOverviewPage()->IsSplit());
    EXPECT_EQ(frame.GetOverviewPage()->GetCurrentGel(), nullptr);
    std::vector<Gel*> zoomed;
    frame.GetZoomViewGels(zoomed);
    EXPECT_TRUE(zoomed.empty());

    const std::pair<const char*, std::function<void()>> next[] = {
        {"Show/Hide Experiment ID",
         [&] {
             for (int i = 0; i < 2; ++i)
                 testgui::SendMenuCommand(frame.GetZoomView()->GetExperimentPanel(), 1010);
         }},
        {"charts refreshed", [&] { frame.RefreshCharts(); }},
        {"statistics reloaded", [&] { frame.ReloadStatistics(); }},
        {"views refreshed and painted",
         [&] {
             frame.RefreshViews();
             Settle();
         }},
        {"another gel taken into the analysis",
         [&] {
             selectOnly(1, 0);
             window_operations::TakeSelectedToZoomView(frame, true);
             Settle();
             EXPECT_EQ(frame.GetOverviewPage()->GetStatistics().Gels(), std::vector<Gel*>{experiment.Item(1)->Item(0)});
         }},
        {"every chart page",
         [&] {
             for (int page = static_cast<int>(Book(frame).GetPageCount()) - 1; page >= 0; --page)
                 ShowPage(frame, page);
         }},
        {"the experiment reloaded", [&] { frame.ReloadExperiment(); }},
        {"painted once more", [&] { Settle(); }},
    };
    for (const auto& [name, step] : next) {
        SCOPED_TRACE(name);
        step();
        testgui::ProcessPendingEvents();
    }
    frame.Close(true);
    testgui::ProcessPendingEvents();
}

INSTANTIATE_TEST_SUITE_P(SQLite, OverviewChartsGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
