// The experiment window's Pair-Matches page: the match matrix opens a pair
// in the window's pair-match window, whose view set is then the active one,
// and the model's match and gel changes close that window before what it
// shows goes away.
#include "workspace/ExperimentFrame.h"
#include "tests/workspace/WindowOperations.h"

#include "analysis/SpotDetectionDriver.h"
#include "compare/MatchMatrixCanvas.h"
#include "compare/MatchMatrixFrame.h"
#include "compare/MatchMatrixPanel.h"
#include "compare/MatchReport.h"
#include "compare/PairMatchWindow.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentView.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "core/multimatch/MatchWindowMultiMatch.h"
#include "core/operation/OperationManager.h"
#include "core/spot/SpotDetectionService.h"
#include "tests/support/ExperimentGuiFixture.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"
#include "compare/GroupScatterPlot.h"
#include "compare/ImportantSpotsTabs.h"
#include "compare/ImportantSpotsView.h"
#include "compare/PairScatterPanel.h"
#include "compare/ScatterMapping.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/SuperSpot.h"
#include "export/SpotPickerPage.h"
#include "viewer/GelGrid.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageView.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/GelPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/OverviewPage.h"
#include "workspace/WorkspaceHooks.h"
#include "workspace/ZoomViewPanel.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <wx/dcmemory.h>
#include <wx/dcps.h>
#include <wx/mdi.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

// A "Spot Picker" page that shows a pair of the experiment's gels in a
// side-by-side pair-match window, as the picker image's page shows the gel
// and its picker image, and tells its frame as that page does.
class PairPickerPage : public wxPanel, public SpotPickerPage {
public:
    PairPickerPage(wxWindow* parent, int id, wxWindow* frame)
        : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel"), frame_(frame)
    {
        SetSizer(new wxBoxSizer(wxVERTICAL));
        Hide();
        Bind(wxEVT_MENU, [this](wxCommandEvent&) { ClosePickerImage(nullptr); }, PairMatchWindow::kRemoveFromView);
    }

    void ShowPair(Experiment& experiment, PairMatch& pair)
    {
        window_ = new PairMatchWindow(this, experiment, nullptr, pair);
        GetSizer()->Add(window_, 1, wxEXPAND);
        Layout();
        Tell(1007);
    }

    wxWindow* Window() override { return this; }
    bool RunPickerCommand(int, Gel*) override { return false; }
    void ClosePickerImage(Gel* gel) override
    {
        if (window_ == nullptr || (gel != nullptr && gel != window_->GelA() && gel != window_->GelB()))
            return;
        GetSizer()->Detach(window_);
        window_->Destroy();
        window_ = nullptr;
        Tell(1008);
    }
    bool HasPickerImage() const override { return window_ != nullptr; }
    PairMatchWindow* PickerWindow() const override { return window_; }

private:
    void Tell(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(this);
        frame_->GetEventHandler()->ProcessEvent(event);
    }

    wxWindow* frame_;
    PairMatchWindow* window_ = nullptr;
};

class PairMatchesPageGui : public ExperimentGuiFixture {
protected:
    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        parent_ = new wxMDIParentFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(1000, 740));
        parent_->Show();
    }

    void TearDown() override
    {
        ExperimentGuiFixture::TearDown();
        GetWorkspaceHooks().makeSpotPickerPage = nullptr;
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

    // The pair of the matrix's cell (1, 2) in the page's window.
    static PairMatchWindow* OpenPair(ExperimentFrame& frame)
    {
        Click(frame, 1, 2);
        return frame.GetPairMatchesPage()->GetPairMatchWindow();
    }

    // The gel panel of `gel` becomes the experiment panel's selection.
    static void SelectThumbnail(ExperimentFrame& frame, Gel* gel)
    {
        ExperimentPanel& panel = frame.GetZoomView()->GetExperimentPanel();
        panel.RebuildGroupPanels();
        GroupContainer& groups = panel.GetGroupContainer();
        for (int g = 0; g < groups.GetCount(); ++g) {
            GelPanelList& list = groups.GetGroupPanel(g)->GetGelList();
            groups.GetGroupPanel(g)->RebuildGelPanels();
            for (int i = 0; i < list.GetCount(); ++i)
                list.GetGelPanel(i)->SetSelected(list.GetGelPanel(i)->GetGel() == gel);
        }
    }

    static void ShowZoomTab(ExperimentFrame& frame, int tab)
    {
        frame.ShowPage(17);
        frame.GetZoomView()->GetInnerNotebook().SetSelection(static_cast<size_t>(tab));
        testgui::ProcessPendingEvents();
    }

    static void ShowPairPage(ExperimentFrame& frame, int page)
    {
        frame.ShowPage(19);
        frame.GetPairMatchesPage()->GetPairMatchWindow()->SetSelection(static_cast<size_t>(page));
        testgui::ProcessPendingEvents();
    }

    ProgramAnalysisServices analysis_;
    testenv::TempDir dir_;
    wxMDIParentFrame* parent_ = nullptr;
};

// What the screen shows decides the selection the main window's commands
// work on, the view set, the match and the component that prints.
// Regression: with the Pair-Matches page shown, the selection was the
// experiment panel's thumbnails (its zoom view's tab stays "Overview"
// behind the page) and no view was marked, so histogram, export, crop and
// print missed the pair-match window's views.
TEST_P(PairMatchesPageGui, WhatIsOnTheScreenGivesTheSelectionTheViewsTheMatchAndWhatPrints)
{
    Experiment& experiment = ThreeGels();
    ExperimentFrame& frame = Open(experiment);
    PairMatchWindow* window = OpenPair(frame);
    ASSERT_NE(window, nullptr);
    Gel* a = window->GelA();
    Gel* b = window->GelB();
    Gel* c = nullptr;
    for (int i = 0; i < 3; ++i) {
        Gel* gel = experiment.Item(0)->Item(i);
        if (gel != a && gel != b)
            c = gel;
    }
    ASSERT_NE(c, nullptr);
    // The zoom view shows a and b, the thumbnail of c is selected.
    frame.TakeToZoomView({a, b}, true);
    SelectThumbnail(frame, c);
    ZoomViewPanel& zoom = *frame.GetZoomView();
    ASSERT_EQ(zoom.GetGrid()->GetCount(), 2);
    auto* zoomViewOfA = dynamic_cast<GelView*>(zoom.GetGrid()->GetItem(0));
    ASSERT_NE(zoomViewOfA, nullptr);
    zoomViewOfA->SetActive(true);

    MultiMatch* experimentMatch = &experiment.GetMultiMatch();
    GelComparison* experimentSelection = &experiment.GetMultiMatch().Comparison();
    MultiMatch* pairMatch = &window->GetMultiMatch();
    GelComparison* pairSelection = &window->GetComparison();
    ASSERT_NE(window->GetReport(), nullptr);
    GelViewSet* reportViews = &window->GetReport()->Spots().Tabs().ViewSet();
    auto* warped = dynamic_cast<ImageView*>(window->GetPage(PairMatchWindow::kWarpedPage));
    auto* viewOfB = dynamic_cast<GelView*>(window->GetPage(PairMatchWindow::kGelBPage));
    ASSERT_NE(warped, nullptr);
    ASSERT_NE(viewOfB, nullptr);

    struct Screen {
        const char* name;
        std::function<void()> show;
        std::vector<Gel*> gels;
        std::size_t marked;
        std::size_t shown;
        GelViewSet* viewSet;
        MultiMatch* match;
        GelComparison* selection;
        wxWindow* component;
    };
    const Screen screens[] = {
        {"experiment panel", [&] { ShowZoomTab(frame, 0); }, {c}, 0, 0, nullptr, experimentMatch,
         experimentSelection, nullptr},
        {"zoom view's grid, a marked", [&] { ShowZoomTab(frame, 1); }, {a}, 1, 2, &zoom.GetViewSet(),
         experimentMatch, experimentSelection, zoomViewOfA},
        {"pair-match window on gel b, zoom view on its experiment panel",
         [&] {
             ShowZoomTab(frame, 0);
             ShowPairPage(frame, PairMatchWindow::kGelBPage);
         },
         {b}, 1, 1, &window->GetViewSet(), pairMatch, pairSelection, viewOfB},
        {"pair-match window on the warped overlay", [&] { ShowPairPage(frame, PairMatchWindow::kWarpedPage); }, {},
         0, 0, &window->GetViewSet(), pairMatch, pairSelection, warped},
        {"pair-match window side by side", [&] { ShowPairPage(frame, PairMatchWindow::kSideBySidePage); }, {}, 0,
         2, &window->GetViewSet(), pairMatch, pairSelection, window->GetSideBySide().GetItem(0)},
        {"pair-match window's scatter plot", [&] { ShowPairPage(frame, PairMatchWindow::kScatterPlotPage); }, {},
         0, 0, &window->GetViewSet(), pairMatch, pairSelection, &window->GetScatterPanel()->Plot()},
        {"pair-match window's report", [&] { ShowPairPage(frame, PairMatchWindow::kReportPage); }, {a}, 1, 1,
         reportViews, pairMatch, pairSelection, window->GetReport()},
        {"settings", [&] { frame.GetNotebook().SetSelection(2); }, {}, 0, 0, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        screen.show();
        std::vector<Gel*> gels;
        std::vector<wxWindow*> marked;
        std::vector<wxWindow*> shown;
        frame.CollectSelection(&gels, &marked, &shown);
        EXPECT_EQ(gels, screen.gels);
        EXPECT_EQ(marked.size(), screen.marked);
        EXPECT_EQ(shown.size(), screen.shown);
        EXPECT_EQ(frame.GetActiveViewSet(), screen.viewSet);
        EXPECT_EQ(frame.GetActiveMatch(), screen.match);
        EXPECT_EQ(frame.GetActiveSelection(), screen.selection);
        EXPECT_EQ(frame.GetCurrentComponent(), screen.component);
    }

    // The matrix without a window: no views, the experiment's superspots.
    frame.ShowPage(19);
    frame.GetPairMatchesPage()->CloseMatchWindow();
    testgui::ProcessPendingEvents();
    std::vector<Gel*> gels;
    frame.CollectSelection(&gels, nullptr, nullptr);
    EXPECT_TRUE(gels.empty());
    EXPECT_EQ(frame.GetActiveViewSet(), nullptr);
    EXPECT_EQ(frame.GetActiveMatch(), experimentMatch);
    EXPECT_EQ(frame.GetCurrentComponent(), nullptr);
}

// The "Spot Picker" page is a page of the window while it holds a picker
// window; shown, that window's views, superspots and selection are the
// active ones, and "Remove from View" closes it.
TEST_P(PairMatchesPageGui, ThePickerPagesWindowIsTheActiveOneWhileItIsShown)
{
    PairPickerPage* picker = nullptr;
    GetWorkspaceHooks().makeSpotPickerPage = [&picker](wxWindow* parent, int id, wxWindow* frame) {
        picker = new PairPickerPage(parent, id, frame);
        return picker;
    };
    Experiment& experiment = ThreeGels();
    ExperimentFrame& frame = Open(experiment);
    ASSERT_NE(picker, nullptr);
    const auto pageTitles = [&frame] {
        std::vector<std::string> titles;
        for (std::size_t i = 0; i < frame.GetNotebook().GetPageCount(); ++i)
            titles.push_back(frame.GetNotebook().GetPageText(i).utf8_string());
        return titles;
    };
    EXPECT_EQ(pageTitles(), (std::vector<std::string>{"Experiment", "Pair-Matches", "Settings", "Quick Help"}));
    frame.ShowPage(20);
    EXPECT_EQ(frame.GetNotebook().GetCurrentPage(), static_cast<wxWindow*>(frame.GetPairMatchesPage()))
        << "no page to show yet";

    Gel* a = experiment.Item(0)->Item(0);
    Gel* b = experiment.Item(0)->Item(1);
    ASSERT_TRUE(OperationManager::MatchTwoGels(experiment, *a, *b));
    picker->ShowPair(experiment, *experiment.GetMatchMatrix().FindMatch(a, b));
    EXPECT_EQ(pageTitles(),
              (std::vector<std::string>{"Experiment", "Pair-Matches", "Spot Picker", "Settings", "Quick Help"}));
    frame.ShowPage(20);
    testgui::ProcessPendingEvents();
    PairMatchWindow* window = picker->PickerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(frame.GetNotebook().GetCurrentPage(), static_cast<wxWindow*>(picker));
    auto* viewOfB = dynamic_cast<GelView*>(window->GetSideBySide().GetItem(1));
    ASSERT_NE(viewOfB, nullptr);
    viewOfB->SetActive(true);
    std::vector<Gel*> gels;
    std::vector<wxWindow*> marked;
    std::vector<wxWindow*> shown;
    frame.CollectSelection(&gels, &marked, &shown);
    EXPECT_EQ(gels, (std::vector<Gel*>{b}));
    EXPECT_EQ(marked, (std::vector<wxWindow*>{viewOfB}));
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(frame.GetActiveViewSet(), &window->GetViewSet());
    EXPECT_EQ(frame.GetActiveMatch(), static_cast<MultiMatch*>(&window->GetMultiMatch()));
    EXPECT_EQ(frame.GetActiveSelection(), &window->GetComparison());
    testgui::SaveScreenshot(frame, "experimentwindow-picker-page");

    // Elsewhere it is not.
    frame.ShowPage(17);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(frame.GetActiveMatch(), &experiment.GetMultiMatch());

    // A changed match closes the picker image (its match is made from the
    // experiment's); it can come back.
    experiment.View()->OnMatchChanged(nullptr);
    EXPECT_EQ(picker->PickerWindow(), nullptr);
    EXPECT_EQ(pageTitles(), (std::vector<std::string>{"Experiment", "Pair-Matches", "Settings", "Quick Help"}));
    picker->ShowPair(experiment, *experiment.GetMatchMatrix().FindMatch(a, b));

    // "Remove from View" closes the picker window; the page goes, and the
    // window shows the Experiment page in its place.
    frame.ShowPage(20);
    testgui::ProcessPendingEvents();
    dynamic_cast<GelView*>(picker->PickerWindow()->GetSideBySide().GetItem(1))->SetActive(true);
    window_operations::RemoveMarkedViews(frame);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(picker->PickerWindow(), nullptr);
    EXPECT_EQ(pageTitles(), (std::vector<std::string>{"Experiment", "Pair-Matches", "Settings", "Quick Help"}));
    EXPECT_EQ(frame.GetNotebook().GetCurrentPage(), static_cast<wxWindow*>(frame.GetOverviewPage()));
    EXPECT_EQ(frame.GetActiveViewSet(), nullptr);
}

// Reloading the experiment (after the history view changed what is stored)
// loads the match matrix while the Pair-Matches page shows; otherwise the
// pair-match window there turns to its first page, the matrix.
TEST_P(PairMatchesPageGui, ReloadingTheExperimentTurnsAHiddenPairMatchWindowToItsFirstPage)
{
    Experiment& experiment = ThreeGels();
    ExperimentFrame& frame = Open(experiment);
    PairMatchWindow* window = OpenPair(frame);
    ASSERT_NE(window, nullptr);
    ShowPairPage(frame, PairMatchWindow::kGelBPage);
    frame.ReloadExperiment();
    testgui::ProcessPendingEvents();
    EXPECT_EQ(window->GetSelection(), PairMatchWindow::kGelBPage) << "shown, it stays";
    EXPECT_TRUE(experiment.GetMatchMatrix().IsLoaded());

    frame.ShowPage(17);
    testgui::ProcessPendingEvents();
    frame.ReloadExperiment();
    testgui::ProcessPendingEvents();
    ASSERT_EQ(frame.GetPairMatchesPage()->GetPairMatchWindow(), window);
    EXPECT_EQ(window->GetSelection(), PairMatchWindow::kMatrixPage);
}

// "Remove from View" goes to the window that holds the selected view: on
// the Pair-Matches page it closes the pair-match window and leaves the zoom
// view's views; on the zoom view it removes the two views of the gel.
TEST_P(PairMatchesPageGui, RemoveFromViewClosesThePairMatchWindowOrTheZoomViewsOfTheMarkedGel)
{
    Experiment& experiment = ThreeGels();
    ExperimentFrame& frame = Open(experiment);
    PairMatchWindow* window = OpenPair(frame);
    ASSERT_NE(window, nullptr);
    Gel* a = window->GelA();
    Gel* b = window->GelB();
    frame.TakeToZoomView({a, b}, true);
    ZoomViewPanel& zoom = *frame.GetZoomView();
    ShowZoomTab(frame, 1);
    ShowPairPage(frame, PairMatchWindow::kGelAPage);

    window_operations::RemoveMarkedViews(frame);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(frame.GetPairMatchesPage()->GetPairMatchWindow(), nullptr) << "the pair-match window closed";
    EXPECT_EQ(zoom.GetGrid()->GetCount(), 2) << "the zoom view keeps its views";

    ShowZoomTab(frame, 1);
    dynamic_cast<GelView*>(zoom.GetGrid()->GetItem(1))->SetActive(true);
    window_operations::RemoveMarkedViews(frame);
    testgui::ProcessPendingEvents();
    std::vector<Gel*> shown;
    frame.GetZoomViewGels(shown);
    EXPECT_EQ(shown, (std::vector<Gel*>{a}));
}

// "Print..." reaches the pair-match window's scatter plot, which prints
// itself on one page: the plot with its axis titles.
TEST_P(PairMatchesPageGui, TheShownScatterPlotIsTheComponentThatPrintsItself)
{
    Experiment& experiment = ThreeGels();
    // Spots, so that the plot has points to print.
    spotdetection::Services detection = spotdetection::SetServices({});
    RegisterSpotDetection();
    std::vector<Gel*> gels;
    for (int i = 0; i < experiment.Item(0)->GetCount(); ++i)
        gels.push_back(experiment.Item(0)->Item(i));
    ASSERT_TRUE(OperationManager::DetectSpots(experiment, gels));
    spotdetection::SetServices(std::move(detection));
    ExperimentFrame& frame = Open(experiment);
    Click(frame, 1, 2);
    PairMatchWindow* window = frame.GetPairMatchesPage()->GetPairMatchWindow();
    ASSERT_NE(window, nullptr);
    frame.Maximize();
    testgui::Settle(frame);
    ShowPairPage(frame, PairMatchWindow::kScatterPlotPage);
    testgui::Settle(frame);
    GroupScatterPlot& plot = window->GetScatterPanel()->Plot();
    ASSERT_EQ(frame.GetCurrentComponent(), &plot);
    ASSERT_TRUE(plot.DataReady());
    ASSERT_GT(plot.GetClientSize().x, 100) << plot.GetClientSize().y;

    testenv::TempDir dir;
    const std::filesystem::path path = dir / "scatter.ps";
    wxPrintData data;
    data.SetFilename(wxString::FromUTF8(path.string()));
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetPaperId(wxPAPER_A4);
    {
        wxPostScriptDC dc(data);
        ASSERT_TRUE(dc.IsOk());
        GroupScatterPlot::PlotPrintJob job(plot);
        PrintJobPrintout printout(job, "Printing...");
        EXPECT_EQ(RenderPrintout(printout, dc, wxSize(210, 297)), 1);
    }
    std::ifstream in(path);
    std::stringstream postScript;
    postScript << in.rdbuf();
    EXPECT_EQ(postScript.str().rfind("%!PS", 0), 0u);
    EXPECT_NE(postScript.str().find("Log. "), std::string::npos) << "the axis titles are printed";

    // The X axis shows gel B, the second gel of the pair, as titles and the
    // hover read-out say (they had the gels the wrong way round); the point
    // whose gels differ most gives each gel its own value.
    const ScatterAxisTexts axes = plot.AxisTexts();
    EXPECT_EQ(axes.x, "Intensity in " + window->GelB()->GetName());
    EXPECT_EQ(axes.y, "Intensity in " + window->GelA()->GetName());
    GelComparison& comparison = window->GetComparison();
    SuperSpot* apart = nullptr;
    ScatterValues apartValues;
    const auto spread = [](const ScatterValues& v) { return std::abs(std::log(v.x / v.y)); };
    for (int i = 0; i < comparison.GetSuperSpotCount(); ++i) {
        const ScatterValues values =
            ScatterPointValues(comparison, ComparedSuperSpot(*comparison.GetSuperSpot(i), comparison));
        if (values.x > 0.0f && values.y > 0.0f && (apart == nullptr || spread(values) > spread(apartValues))) {
            apart = comparison.GetSuperSpot(i);
            apartValues = values;
        }
    }
    ASSERT_NE(apart, nullptr);
    ASSERT_GT(spread(apartValues), std::log(1.5)) << "no point whose gels differ";
    ScatterPixel point;
    ASSERT_TRUE(plot.PointOf(ComparedSuperSpot(*apart, comparison), point));
    const std::string hover = plot.HoverText(point.x, point.y);
    SCOPED_TRACE(hover);
    const auto valueAfter = [&hover](const std::string& text) {
        const std::size_t at = hover.find(text + ": ");
        return at == std::string::npos ? -1.0 : std::atof(hover.c_str() + at + text.size() + 2);
    };
    EXPECT_NEAR(valueAfter(axes.x), apartValues.x, 0.1 * apartValues.x) << "gel B's value";
    EXPECT_NEAR(valueAfter(axes.y), apartValues.y, 0.1 * apartValues.y) << "gel A's value";

    testgui::SaveScreenshot(frame, "experimentwindow-pair-scatter");
    // The printed page, as a picture to look at.
    if (const char* folder = std::getenv("TESSARUNE_TEST_OUTPUT")) {
        wxBitmap page(620, 877, 24);
        {
            wxMemoryDC dc(page);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            plot.DrawOnPage(dc, page.GetSize());
        }
        page.SaveFile(wxString::FromUTF8((std::filesystem::path(folder) / "pair-scatter-print-page.png").string()),
                      wxBITMAP_TYPE_PNG);
    }

    // "Print..." asks for a printer.
    std::string seen;
    testgui::AnswerNextModal(wxID_CANCEL, &seen);
    testgui::SendMenuCommand(plot, GroupScatterPlot::kPrint);
    EXPECT_EQ(seen, "Print");
}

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
