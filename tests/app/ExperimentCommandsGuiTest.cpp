// The main frame's experiment commands on the program's own SQLite
// database: New and Open through the experiment chooser, gels added to the
// experiment window and their spots detected from the menu, packages
// imported into "Imported Experiments" and exported again, and the default
// colour scheme.
#include "app/CommandEnable.h"
#include "gui/CommandIds.h"
#include "app/ExperimentCommandTarget.h"
#include "app/GuiServices.h"
#include "app/MainFrame.h"
#include "app/OperationHistoryDialog.h"
#include "app/Startup.h"
#include "metadata/MetadataKeysFrame.h"
#include "metadata/MetadataPanelDialog.h"
#include "app/StepRunner.h"
#include "compare/ColourBarCtrl.h"
#include "compare/ColourSchemeDialog.h"
#include "core/base/ConfigStore.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/Folders.h"
#include "core/gel/Gel.h"
#include "core/image/ColourSchemeFile.h"
#include "core/image/ColourTables.h"
#include "export/ImportIdentificationDialog.h"
#include "export/SendPlateDialog.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/GelPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GelThumbnailCanvas.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/ZoomViewPanel.h"
#include "viewer/GelGrid.h"
#include "viewer/GelTableBook.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"
#include "viewer/SpotTools.h"
#include "workspace/ExperimentManagerDialog.h"
#include "workspace/ExperimentSearchList.h"
#include "workspace/NewExperimentDialog.h"
#include "workspace/OverviewPage.h"

#include "tests/app/ScopedEnv.h"
#include "tests/support/GtkLogWatch.h"
#include "tests/support/GelPanelClicks.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "viewer/LabelPropertiesDialog.h"
#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;

class ExperimentCommandsGui : public GuiTest {
protected:
    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        StopApplication();
        GuiTest::TearDown();
    }

    // The program as it starts, on a new database file in the test's folder.
    // With `batch`, the program starts on that batch file.
    MainFrame* Start(const std::string& settings = "", const std::string& batch = "")
    {
        if (!settings.empty())
            dir.WriteFile("config/Marvello/Tessarune.conf", settings);
        StartupParameters parameters;
        parameters.args = {"/usr/bin/tessarune"};
        if (!batch.empty())
            parameters.args.push_back(batch);
        parameters.splashMilliseconds = 0;
        parameters.passwordCipher = [](const std::string& p) { return p; };
        frame = StartApplication(std::move(parameters));
        testgui::ProcessPendingEvents();
        return frame.get();
    }

    DatabaseManager& Db() { return *frame->Services()->Database(); }

    int Count(const std::string& sql, const SqlParams& params = {})
    {
        int n = -1;
        EXPECT_TRUE(Db().QueryValue(sql, params, n)) << sql;
        return n;
    }

    ExperimentFrame& ActiveWindow()
    {
        auto* window = dynamic_cast<ExperimentFrame*>(frame->ActiveExperimentWindow());
        EXPECT_NE(window, nullptr) << "no experiment window is active";
        return *window;
    }

    // Adds gels for the files to the first group through the experiment
    // panel; the number of gels added.
    int AddGels(ExperimentFrame& window, const std::vector<std::string>& files)
    {
        const std::size_t before = window.AllGels().size();
        window.GetZoomView()->GetExperimentPanel().AddGelFiles(files, std::vector<int>(files.size(), 0));
        return static_cast<int>(window.AllGels().size() - before);
    }

    // The step bar takes the window's experiment on to the step, as a
    // click on it does; the menus follow.
    void StepOnTo(ExperimentFrame& window, int stepId)
    {
        Workflow& workflow = window.GetExperiment().GetWorkflow();
        MoveViewedStep(workflow, workflow.IndexOfStep(stepId));
        wxCommandEvent bar(wxEVT_BUTTON, cmd::kStepBar);
        frame->GetEventHandler()->ProcessEvent(bar);
        frame->UpdateCommandStates();
    }

    // The gel panels of the experiment panel, group by group, once the
    // panels follow the model.
    int GelPanelCount(ExperimentFrame& window)
    {
        testgui::ProcessPendingEvents();
        ExperimentPanel& panel = window.GetZoomView()->GetExperimentPanel();
        panel.RebuildGroupPanels();
        int count = 0;
        for (int g = 0; g < panel.GetGroupContainer().GetCount(); ++g) {
            GroupPanel* group = panel.GetGroupContainer().GetGroupPanel(g);
            group->RebuildGelPanels();
            count += group->GetGelList().GetCount();
        }
        return count;
    }

    // Clicks every gel panel, the first plainly and the others with Ctrl,
    // as a person selects the gels the next command is to work on.
    void SelectEveryGel(ExperimentFrame& window)
    {
        // The panels are where the selection is made: the Experiment page
        // (the step bar may have shown a settings page) on its "Overview".
        window.ShowPage(17);
        window.GetZoomView()->GetInnerNotebook().SetSelection(0);
        GelPanelCount(window);
        testgui::ClickEveryGelPanel(window.GetZoomView()->GetExperimentPanel());
        frame->UpdateCommandStates();
    }

    int WindowCount()
    {
        int count = 0;
        for (wxWindow* child : frame->GetClientWindow()->GetChildren())
            count += dynamic_cast<ExperimentFrame*>(child) != nullptr && !child->IsBeingDeleted() ? 1 : 0;
        return count;
    }

    // "New Experiment..." from the menu: the manager opens the New
    // Experiment dialog over itself, which is answered here.
    void NewExperimentFromMenu(const std::string& name, int type = 0)
    {
        testgui::ExpectModal([](wxDialog& dialog) {
            EXPECT_NE(dynamic_cast<ExperimentManagerDialog*>(&dialog), nullptr);
            return static_cast<int>(wxID_NONE);
        });
        testgui::ExpectModal([name, type](wxDialog& dialog) {
            auto& fresh = dynamic_cast<NewExperimentDialog&>(dialog);
            fresh.NameField()->SetValue(wxString::FromUTF8(name));
            fresh.TypeBox()->SetSelection(type);
            return static_cast<int>(wxID_OK);
        });
        testgui::SendMenuCommand(*frame, cmd::kNewExperiment);
        testgui::ProcessPendingEvents();
    }

    // A generated gel with bright spots, as a 16-bit grey TIFF file.
    std::string WriteGel(const std::string& name)
    {
        synthgel::GelSpec spec;
        spec.rows = 200;
        spec.columns = 180;
        spec.background = 1500;
        spec.noiseSigma = 25;
        spec.seed = 11;
        synthgel::SpotRanges ranges;
        ranges.minAmplitude = 2000;
        ranges.maxAmplitude = 30000;
        ranges.margin = 25;
        spec.spots = synthgel::RandomSpots(12, spec.rows, spec.columns, spec.seed, ranges);
        const Image16 image = synthgel::Render(spec).image;
        return dir.WriteFile(name, synthgel::TiffBytes(image)).string();
    }

    // A new experiment with one gel, exported as a package; the package file.
    std::string ExportedPackage(const std::string& experiment, const std::string& file)
    {
        NewExperimentFromMenu(experiment);
        EXPECT_EQ(AddGels(ActiveWindow(), {WriteGel("gel.tif")}), 1);
        EXPECT_TRUE(frame->ExportActiveExperiment((dir / file).string()));
        const std::string stem = fs::path(file).stem().string();
        return (dir / stem / (stem + ".exp")).string();
    }

    int ImportFolder()
    {
        std::vector<std::string> names;
        std::vector<int> ids;
        const std::string name = "Imported Experiments";
        FolderStore(Db()).ListFolders(names, ids, 0, &name);
        return ids.size() == 1 ? ids.front() : 0;
    }

    int ExperimentIn(const std::string& name, int folderId)
    {
        return ExperimentStore(Db()).FindExperimentByName(&name, folderId);
    }

    void OpenMadeExperiment();
    // Starts the program on the batch, which makes and processes the
    // experiment `name`, and opens that experiment's window.
    void OpenBatchExperiment(const std::string& name, const std::string& batch);

    int GuiStatesStored()
    {
        return Count("SELECT COUNT(*) FROM tqt_operations WHERE oper_type = ?", {SqlParam::Text("UPDATE_GUI_STATE")});
    }

    testenv::TempDir dir;
    ScopedEnv home{"HOME", dir.Path().string()};
    ScopedEnv xdg{"XDG_CONFIG_HOME", (dir / "config").string()};
    ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
    wxWeakRef<MainFrame> frame;

private:
    // The program's own analysis, as its start-up installs it.
    ProgramAnalysisServices analysis_;
};

TEST_F(ExperimentCommandsGui, NewExperimentFromTheMenuOpensItsWindowWithItsFirstGroup)
{
    Start();
    ASSERT_TRUE(frame->DatabaseOpened());
    NewExperimentFromMenu("run A");
    ExperimentFrame& window = ActiveWindow();
    Experiment& experiment = window.GetExperiment();
    EXPECT_EQ(experiment.Name(), "run A");
    EXPECT_EQ(window.GetTitle(), "run A");
    EXPECT_EQ(experiment.GetCount(), 1) << "a standard experiment starts with one group";
    EXPECT_EQ(ExperimentIn("run A", 0), experiment.DatabaseId());
    EXPECT_FALSE(experiment.IsReadOnly());
    EXPECT_EQ(window.GetZoomView()->GetExperimentPanel().GetGroupContainer().GetCount(), 1) << "the group's panel";
    EXPECT_EQ(GelPanelCount(window), 0);
}

// The program started on a batch that makes the experiment "made": the
// groups "control" (two generated gels) and "treated" (a generated gel and
// the real plasma gel), processed. Its window is open and built.
void ExperimentCommandsGui::OpenMadeExperiment()
{
    const fs::path real = testenv::SharedDataDir() / "gels" / "plasma-2de-gray.png";
    if (!fs::exists(real))
        GTEST_SKIP() << "no real gels at " << real;
    const std::string batch = dir.WriteFile("made.txt", "NEW made\nGROUP control\nGEL " + WriteGel("c1.tif") +
                                                            "\nGEL " + WriteGel("c2.tif") + "\nGROUP treated\nGEL " +
                                                            WriteGel("t1.tif") + "\nGEL " + real.string() +
                                                            "\nPROCESS\n")
                                  .string();
    OpenBatchExperiment("made", batch);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(GelPanelCount(ActiveWindow()), 4);
}

void ExperimentCommandsGui::OpenBatchExperiment(const std::string& name, const std::string& batch)
{
    Start("", batch);
    testgui::ProcessPendingEvents();
    ASSERT_TRUE(frame);
    const int id = ExperimentIn(name, 0);
    ASSERT_NE(id, 0);
    // The batch's experiment leaves the core (and its lock) as a batch run
    // that ends does.
    ExperimentList& open = frame->Services()->Experiments();
    for (int i = open.GetCount() - 1; i >= 0; --i) {
        if (open.Item(i)->DatabaseId() == id)
            open.RemoveAt(i, true);
    }
    ASSERT_TRUE(frame->OpenExperimentWindow(id));
}

TEST_F(ExperimentCommandsGui, AnExperimentABatchMadeOpensWithItsGroupsGelsAndSpotCounts)
{
    OpenMadeExperiment();
    if (HasFatalFailure() || IsSkipped())
        return;
    ExperimentFrame& window = ActiveWindow();
    wxNotebook& pages = window.GetNotebook();
    ASSERT_EQ(pages.GetPageCount(), 4u);
    EXPECT_EQ(pages.GetPageText(0), "Experiment");
    EXPECT_EQ(pages.GetPageText(1), "Pair-Matches");
    EXPECT_EQ(pages.GetPageText(2), "Settings");
    EXPECT_EQ(pages.GetPageText(3), "Quick Help");
    EXPECT_EQ(GelPanelCount(window), 4);
    GroupPanel& treated = *window.GetZoomView()->GetExperimentPanel().GetGroupContainer().GetGroupPanel(1);
    EXPECT_EQ(treated.GetTitle(), "treated");
    GelPanel& plasma = *treated.GetGelList().GetGelPanel(1);
    ASSERT_NE(plasma.GetGel(), nullptr);
    EXPECT_EQ(plasma.GetTitle(), "plasma-2de-gray");
    EXPECT_GT(plasma.GetGel()->SpotCount(), 0) << "the batch detected its spots";
    EXPECT_EQ(plasma.GetThumbnail()->ThumbnailSize().x, Gel::kThumbnailWidth);
    frame->SendSizeEvent();
    testgui::ProcessPendingEvents();
    testgui::SaveScreenshot(*frame, "main-window-experiment-panels");
}

TEST_F(ExperimentCommandsGui, TheBatchExperimentsGelsGoIntoTheZoomViewAndComeBackAfterReopening)
{
    OpenMadeExperiment();
    if (HasFatalFailure() || IsSkipped())
        return;
    ExperimentFrame& window = ActiveWindow();
    const int id = window.GetExperiment().DatabaseId();
    ZoomViewPanel& zoom = *window.GetZoomView();
    wxNotebook& inner = zoom.GetInnerNotebook();
    GroupContainer& groups = zoom.GetExperimentPanel().GetGroupContainer();
    GelPanelList& control = groups.GetGroupPanel(0)->GetGelList();
    GelPanelList& treated = groups.GetGroupPanel(1)->GetGelList();
    testgui::Settle(*frame);
    testgui::SaveScreenshot(*frame, "main-window-zoom-view-panels");

    // A double click on the real gel's panel adds its views and shows "Tab".
    GelPanel& plasma = *treated.GetGelPanel(1);
    testgui::SendMouse(plasma, wxEVT_LEFT_DCLICK, 40, 60);
    testgui::ProcessPendingEvents();
    ASSERT_EQ(inner.GetPageCount(), 3u);
    EXPECT_EQ(inner.GetPageText(2), "Tab");
    EXPECT_EQ(inner.GetSelection(), 2);
    ASSERT_NE(zoom.GetGrid(), nullptr);
    EXPECT_EQ(zoom.GetGrid()->GetView(0)->GetGel(), plasma.GetGel());
    EXPECT_EQ(zoom.GetTableBook()->GetView(0)->GetGel(), plasma.GetGel());
    testgui::Settle(*frame);
    testgui::SaveScreenshot(*frame, "main-window-zoom-view-tab");

    // Three more through the menu's "Take to Zoom View": a 2 x 2 grid.
    inner.SetSelection(0);
    control.ClickItem(*control.GetItem(0), false, false);
    control.ClickItem(*control.GetItem(1), true, false);
    treated.ClickItem(*treated.GetItem(0), true, false);
    testgui::SendMenuCommand(*frame, 1943);
    testgui::ProcessPendingEvents();
    GelGrid& grid = *zoom.GetGrid();
    ASSERT_EQ(grid.GetCount(), 4);
    std::vector<Gel*> shown;
    window.GetZoomViewGels(shown);
    inner.SetSelection(1);
    testgui::Settle(*frame);
    EXPECT_EQ(grid.GetItem(0)->GetPosition().y, grid.GetItem(1)->GetPosition().y);
    EXPECT_GT(grid.GetItem(2)->GetPosition().y, grid.GetItem(0)->GetPosition().y);
    EXPECT_EQ(grid.GetItem(2)->GetPosition().x, grid.GetItem(0)->GetPosition().x);

    // Marked views are the main window's selected gels.
    grid.ClickItem(*grid.GetItem(1), false, false);
    grid.ClickItem(*grid.GetItem(3), true, false);
    const CommandContext context = frame->BuildCommandContext(frame->ActiveExperimentWindow());
    EXPECT_EQ(context.gels, 2);
    EXPECT_EQ(context.selectedViews, 2);
    EXPECT_EQ(context.views, 4);
    std::vector<Gel*> selected = window.SelectedGels();
    std::sort(selected.begin(), selected.end());
    std::vector<Gel*> marked{grid.GetView(1)->GetGel(), grid.GetView(3)->GetGel()};
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(selected, marked);
    testgui::Settle(*frame);
    testgui::SaveScreenshot(*frame, "main-window-zoom-view-grid");

    // The marked gels go into the analysis through the menu; a bookmark.
    testgui::SendMenuCommand(*frame, 1945);
    testgui::ProcessPendingEvents();
    zoom.GetViewSet().SetBookmark(4, ViewEntry{300, 420, 0.25});
    const std::vector<int> inAnalysis{grid.GetView(1)->GetGel()->DatabaseId(),
                                      grid.GetView(3)->GetGel()->DatabaseId()};
    std::vector<int> zoomed;
    for (Gel* gel : shown)
        zoomed.push_back(gel->DatabaseId());

    // Closing stores the state once; reopening restores it.
    const int stored = GuiStatesStored();
    window.Close(true);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(GuiStatesStored(), stored + 1);
    ASSERT_TRUE(frame->OpenExperimentWindow(id));
    ExperimentFrame& again = ActiveWindow();
    ASSERT_NE(&again, &window);
    GelPanelCount(again);
    std::vector<Gel*> restored;
    again.GetZoomViewGels(restored);
    std::vector<int> restoredIds;
    for (Gel* gel : restored)
        restoredIds.push_back(gel->DatabaseId());
    EXPECT_EQ(restoredIds, zoomed);
    std::vector<int> restoredInAnalysis;
    for (Gel* gel : again.AllGels())
        if (gel->InAnalysis())
            restoredInAnalysis.push_back(gel->DatabaseId());
    std::vector<int> expected = inAnalysis;
    std::sort(expected.begin(), expected.end());
    std::sort(restoredInAnalysis.begin(), restoredInAnalysis.end());
    EXPECT_EQ(restoredInAnalysis, expected);
    const ViewEntry& mark = again.GetZoomView()->GetViewSet().GetBookmark(4);
    EXPECT_EQ(mark.x, 300);
    EXPECT_EQ(mark.y, 420);
    EXPECT_EQ(mark.zoom, 0.25);

    // Read-only, closing stores nothing.
    again.GetExperiment().SetReadOnly(true);
    again.Close(true);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(GuiStatesStored(), stored + 1);
}

// Regression: an ordinary session (gels taken to the zoom view and table
// through the menu, the window's pages looked at, the window closed and
// opened again) made GTK log calls on destroyed or unrealised widgets and
// windows. Once the 1280 x 1024 window is built and shown, looking at its
// pages lays nothing out below its minimum either.
TEST_F(ExperimentCommandsGui, AnOrdinarySessionCallsNoDestroyedWidget)
{
    ASSERT_TRUE(testgui::GtkLogWatch::Available());
    testgui::GtkLogWatch log;
    OpenMadeExperiment();
    if (HasFatalFailure() || IsSkipped())
        return;
    frame->SetSize(0, 0, 1280, 1024);
    testgui::Settle(*frame);
    ExperimentFrame& window = ActiveWindow();
    const int id = window.GetExperiment().DatabaseId();
    testgui::ClickEveryGelPanel(window.GetZoomView()->GetExperimentPanel());
    testgui::SendMenuCommand(*frame, 1944);  // Take to Zoom View and Table
    testgui::Settle(*frame);

    testgui::GtkLogWatch shown;
    wxNotebook& pages = window.GetNotebook();
    wxNotebook& inner = window.GetZoomView()->GetInnerNotebook();
    for (std::size_t page = 0; page < inner.GetPageCount(); ++page) {
        inner.SetSelection(page);
        testgui::Settle(*frame);
    }
    for (std::size_t page = pages.GetPageCount(); page-- > 0;) {
        pages.SetSelection(page);
        testgui::Settle(*frame);
    }
    testgui::SaveScreenshot(*frame, "main-window-session-1280x1024");
    for (const char* text : {"gtk_box_gadget_distribute", "Negative content"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(shown.Matching(text).empty()) << shown.Summary();
    }

    window.Close(true);
    testgui::ProcessPendingEvents();
    ASSERT_TRUE(frame->OpenExperimentWindow(id));
    testgui::Settle(*frame);
    ActiveWindow().Close(true);
    testgui::Settle(*frame);
    for (const char* text : {"GTK_IS_WIDGET", "GDK_IS_WINDOW", "GTK_IS_WINDOW"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(log.Matching(text).empty()) << log.Summary();
    }
}

TEST_F(ExperimentCommandsGui, TheChooserCreatesAnMfaExperimentWithItsGroupSet)
{
    Start();
    NewExperimentFromMenu("triplets", 1);
    Experiment& experiment = ActiveWindow().GetExperiment();
    EXPECT_TRUE(experiment.IsMfaMode());
    EXPECT_EQ(experiment.GetCount(), 3);
}

TEST_F(ExperimentCommandsGui, ACancelledChooserOpensNothing)
{
    Start();
    testgui::AnswerNextModal(wxID_CANCEL);
    testgui::SendMenuCommand(*frame, cmd::kOpenExperiment);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_EQ(frame->ActiveExperimentWindow(), nullptr);
}

// The main window's update pass makes the single selected gel the
// Experiment page's current gel, and two selected gels none.
TEST_F(ExperimentCommandsGui, TheUpdatePassMakesTheSingleSelectedGelTheExperimentPagesCurrentGel)
{
    Start();
    NewExperimentFromMenu("current gel");
    ExperimentFrame& window = ActiveWindow();
    ASSERT_EQ(AddGels(window, {WriteGel("one.tif"), WriteGel("two.tif")}), 2);
    ASSERT_EQ(GelPanelCount(window), 2);
    GelPanelList& list = window.GetZoomView()->GetExperimentPanel().GetGroupContainer().GetGroupPanel(0)->GetGelList();
    list.ClickItem(*list.GetItem(1), false, false);
    frame->UpdateCommandStates();
    EXPECT_EQ(window.GetOverviewPage()->GetCurrentGel(), window.GetExperiment().Item(0)->Item(1));
    list.ClickItem(*list.GetItem(0), true, false);
    frame->UpdateCommandStates();
    EXPECT_EQ(window.GetOverviewPage()->GetCurrentGel(), nullptr);
}

TEST_F(ExperimentCommandsGui, DetectSpotsFromTheMenuStoresTheSpotsOfAnAddedGel)
{
    Start();
    NewExperimentFromMenu("detection");
    ExperimentFrame& window = ActiveWindow();
    ASSERT_EQ(AddGels(window, {WriteGel("gel.tif")}), 1);
    ASSERT_EQ(window.AllGels().size(), 1u);
    Gel& gel = *window.AllGels().front();
    EXPECT_EQ(GelPanelCount(window), 1);

    // The step bar takes the experiment on to spot detection.
    StepOnTo(window, 102);
    ASSERT_EQ(window.GetExperiment().GetWorkflow().GetCurrentStep().id, 102);
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(12369)) << "no gel is selected";
    SelectEveryGel(window);
    ASSERT_TRUE(frame->GetMenuBar()->IsEnabled(12369));

    testgui::SendMenuCommand(*frame, 12369);
    EXPECT_TRUE(gel.HasSpots());
    const int stored = Count("SELECT COUNT(*) FROM tqt_spots WHERE exper_id = ? AND gel_id = ? AND valid_to IS NULL",
                             {SqlParam::Int(window.GetExperiment().DatabaseId()), SqlParam::Int(gel.DatabaseId())});
    EXPECT_GT(stored, 0);
    EXPECT_EQ(stored, gel.Spots().GetCount());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations WHERE oper_type = 'DETECT_SPOTS'"), 1);
    EXPECT_EQ(GelPanelCount(window), 1) << "the gel keeps its panel";
}

// Process > Detect Spots on a gel that has spots did nothing: no question,
// no operation, no message; it worked only after Clear Spots.
TEST_F(ExperimentCommandsGui, DetectSpotsOnAGelWithSpotsSaysWhyAndWorksAgainAfterClearSpots)
{
    Start();
    NewExperimentFromMenu("detected");
    ExperimentFrame& window = ActiveWindow();
    ASSERT_EQ(AddGels(window, {WriteGel("gel.tif")}), 1);
    Gel& gel = *window.AllGels().front();
    StepOnTo(window, 102);
    ASSERT_EQ(window.GetExperiment().GetWorkflow().GetCurrentStep().id, 102);
    SelectEveryGel(window);
    testgui::SendMenuCommand(*frame, 12369);
    ASSERT_TRUE(gel.HasSpots());
    const int spots = gel.Spots().GetCount();
    const char* detections = "SELECT COUNT(*) FROM tqt_operations WHERE oper_type = 'DETECT_SPOTS'";
    ASSERT_EQ(Count(detections), 1);

    // Again: the gel keeps its spots and the user hears why.
    frame->UpdateCommandStates();
    ASSERT_TRUE(frame->GetMenuBar()->IsEnabled(12369));
    std::string seen;
    testgui::AnswerNextModal(wxID_OK, &seen);
    testgui::SendMenuCommand(*frame, 12369);
    EXPECT_EQ(seen, "Tessarune: Gel 'gel' has spots already.\nTo detect its spots again, clear them first "
                    "(Process > Clear Spots).");
    EXPECT_EQ(Count(detections), 1);
    EXPECT_EQ(gel.Spots().GetCount(), spots);

    // Cleared, the gel is detected again.
    testgui::AnswerNextModal(wxID_YES);
    testgui::SendMenuCommand(*frame, 12370);
    ASSERT_FALSE(gel.HasSpots());
    testgui::SendMenuCommand(*frame, 12369);
    EXPECT_EQ(Count(detections), 2);
    EXPECT_EQ(gel.Spots().GetCount(), spots);
}

// The Grow tool of the main toolbar on a stored gel's detected spot, as the
// user works: the spot under the resting mouse is highlighted once, then
// every one of five clicks grows its outline under its own STRETCH_SPOT
// operation. The views find the pressed tool in the main window's own tool
// row, as the program installs it.
TEST_F(ExperimentCommandsGui, FiveClicksOfTheGrowToolGrowAHighlightedSpotFiveTimes)
{
    Start();
    NewExperimentFromMenu("grow");
    ExperimentFrame& first = ActiveWindow();
    ASSERT_EQ(AddGels(first, {WriteGel("gel.tif")}), 1);
    StepOnTo(first, 102);
    SelectEveryGel(first);
    testgui::SendMenuCommand(*frame, 12369);
    ASSERT_TRUE(first.AllGels().front()->HasSpots());
    // Opened again, the spots and their outlines come from the database.
    const int id = first.GetExperiment().DatabaseId();
    first.Close(true);
    testgui::ProcessPendingEvents();
    ASSERT_TRUE(frame->OpenExperimentWindow(id));
    ExperimentFrame& window = ActiveWindow();
    Gel& gel = *window.AllGels().front();
    StepOnTo(window, 103);
    ASSERT_EQ(window.GetExperiment().GetWorkflow().GetCurrentStep().id, 103);

    // The gel into the zoom view's grid, through the menu.
    ZoomViewPanel& zoom = *window.GetZoomView();
    GelPanelCount(window);
    GelPanelList& list = zoom.GetExperimentPanel().GetGroupContainer().GetGroupPanel(0)->GetGelList();
    list.ClickItem(*list.GetItem(0), false, false);
    testgui::SendMenuCommand(*frame, 1943);
    testgui::ProcessPendingEvents();
    ASSERT_NE(zoom.GetGrid(), nullptr);
    GelView& view = *zoom.GetGrid()->GetView(0);
    wxNotebook& inner = zoom.GetInnerNotebook();
    for (size_t page = 0; page < inner.GetPageCount(); ++page)
        if (inner.GetPage(page)->IsDescendant(&view))
            inner.SetSelection(page);

    frame->UpdateCommandStates();
    ASSERT_NE(frame->ToolBar()->FindById(spot_tools::kGrow), nullptr);
    frame->ToolBar()->ToggleTool(spot_tools::kGrow, true);
    testgui::SendMenuCommand(*frame, spot_tools::kGrow);
    EXPECT_EQ(view.GetActiveTool(), spot_tools::kGrow);

    // The largest active spot, the view zoomed in on it.
    int k = -1;
    for (int j = 0; j < gel.SpotCount(); ++j)
        if (gel.Spots()[j].active && (k < 0 || gel.Spots()[j].r > gel.Spots()[k].r))
            k = j;
    ASSERT_GE(k, 0);
    const Spot& spot = gel.Spots()[k];
    view.GetGelViewSet().SetView(3.0, static_cast<int>(3.0 * spot.x), static_cast<int>(3.0 * spot.y), false);
    testgui::Settle(*frame);
    view.Redraw();
    view.GetCanvas().PaintNow();
    testgui::Settle(*frame);
    ImageCanvas& canvas = view.GetCanvas();
    const wxPoint at(static_cast<int>((spot.x + 0.5) * canvas.GetZoom()) - canvas.GetLastOriginX(),
                     static_cast<int>((spot.y + 0.5) * canvas.GetZoom()) - canvas.GetLastOriginY());
    const auto mouse = [&](wxEventType type, bool left) {
        wxMouseEvent event(type);
        event.m_x = at.x;
        event.m_y = at.y;
        event.m_leftDown = left;
        event.SetEventObject(&canvas);
        canvas.GetEventHandler()->ProcessEvent(event);
    };
    mouse(wxEVT_MOTION, false);
    view.HighlightSpotUnderMouse();  // what the hover timer does
    ASSERT_EQ(view.GetGelViewSet().GetHighlightedSpot(), &gel.Spots()[k]);

    const char* stretches = "SELECT COUNT(*) FROM tqt_operations WHERE oper_type = 'STRETCH_SPOT'";
    // The radius is measured from the pixels inside the outline.
    float before = gel.Spots()[k].r;
    for (int click = 1; click <= 5; ++click) {
        SCOPED_TRACE(click);
        mouse(wxEVT_LEFT_DOWN, true);
        mouse(wxEVT_LEFT_UP, false);
        testgui::ProcessPendingEvents();
        EXPECT_EQ(Count(stretches), click);
        EXPECT_GT(gel.Spots()[k].r, before);
        before = gel.Spots()[k].r;
    }
}

// At the spot-editing step the main toolbar ended at Split: Merge and
// Delete had no room until a gel view made the row lay itself out again.
TEST_F(ExperimentCommandsGui, TheSpotEditingStepShowsAllSevenSpotToolsBeforeAnyGelView)
{
    Start();
    // A 1280 x 1024 screen, or as much of it as the display has.
    const wxSize screen = wxGetDisplaySize();
    frame->SetSize(0, 0, std::min(1280, screen.x), std::min(1024, screen.y));
    NewExperimentFromMenu("tools");
    ExperimentFrame& window = ActiveWindow();
    ASSERT_EQ(AddGels(window, {WriteGel("gel.tif")}), 1);
    StepOnTo(window, 102);
    testgui::SendMenuCommand(*frame, 12369);
    StepOnTo(window, 103);
    testgui::Settle(*frame);
    ASSERT_EQ(window.GetZoomView()->GetGrid(), nullptr) << "no gel view yet";
    wxToolBar& tools = *frame->ToolBar();
    for (int id = 12445; id <= 12451; ++id)
        EXPECT_NE(tools.FindById(id), nullptr) << id;
    EXPECT_GE(tools.GetSize().x, tools.GetBestSize().x) << "room for every tool";
    frame->SendSizeEvent();
    testgui::ProcessPendingEvents();
    testgui::Settle(*frame);
    testgui::SaveScreenshot(*frame, "main-window-spot-editing-toolbar");
}

TEST_F(ExperimentCommandsGui, OpenShowsTheStoredExperimentsAndOpensEachChosenOne)
{
    Start();
    NewExperimentFromMenu("first");
    NewExperimentFromMenu("second");
    const int first = ExperimentIn("first", 0);
    const int second = ExperimentIn("second", 0);
    // Closed, they release their locks and leave the core.
    ActiveWindow().CloseWindow();
    testgui::ProcessPendingEvents();
    ActiveWindow().CloseWindow();
    testgui::ProcessPendingEvents();
    ASSERT_EQ(WindowCount(), 0);
    EXPECT_EQ(frame->Services()->Experiments().GetCount(), 0);

    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& dialog) {
        auto& manager = dynamic_cast<ExperimentManagerDialog&>(dialog);
        // After the first search, which the manager queues to itself.
        manager.CallAfter([&manager] {
            ExperimentSearchList& list = *manager.List();
            EXPECT_EQ(list.GetItemCount(), 2);
            for (long row = 0; row < list.GetItemCount(); ++row)
                list.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            testgui::Click(*manager.FindWindow(ExperimentManagerDialog::kLoadId));
        });
    }));
    testgui::SendMenuCommand(*frame, cmd::kOpenExperiment);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(WindowCount(), 2);
    std::vector<int> open;
    for (int i = 0; i < frame->Services()->Experiments().GetCount(); ++i)
        open.push_back(frame->Services()->Experiments().Item(i)->DatabaseId());
    EXPECT_EQ(open, (std::vector<int>{first, second}));
}

TEST_F(ExperimentCommandsGui, ImportAsksForPackagesAndMakesTheImportFolder)
{
    Start();
    testgui::ExpectModal([](wxDialog& dialog) {
        auto& chooser = dynamic_cast<wxFileDialog&>(dialog);
        EXPECT_EQ(chooser.GetMessage(), "Select an experiment file to import");
        EXPECT_EQ(chooser.GetWildcard(), "Experiment files (*.exp)|*.exp|Files (*.*)|*.*");
        EXPECT_TRUE(chooser.HasFlag(wxFD_MULTIPLE));
        return wxID_CANCEL;
    });
    testgui::SendMenuCommand(*frame, cmd::kImportExperiment);
    EXPECT_NE(ImportFolder(), 0);
}

TEST_F(ExperimentCommandsGui, AnImportedPackageIsNamedAfterItsFileInImportedExperiments)
{
    Start();
    const std::string package = ExportedPackage("source", "gel.run1.exp");
    ASSERT_TRUE(fs::exists(package)) << package;

    std::string told;
    testgui::AnswerNextModal(wxID_OK, &told);
    frame->ImportExperimentFiles({package});
    EXPECT_EQ(told, "Tessarune: Experiment imported succesfully");
    const int folder = ImportFolder();
    ASSERT_NE(folder, 0);
    const int imported = ExperimentIn("gel.run1", folder);
    ASSERT_NE(imported, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_gels WHERE exper_id = ?",
                    {SqlParam::Int(imported)}),
              1)
        << "the exported gel came along";
}

TEST_F(ExperimentCommandsGui, ANameTakenInTheImportFolderIsAskedForOnce)
{
    Start();
    const std::string package = ExportedPackage("source", "twice.exp");
    testgui::AnswerNextModal(wxID_OK);
    frame->ImportExperimentFiles({package});

    testgui::ExpectModal([](wxDialog& dialog) {
        auto& prompt = dynamic_cast<wxTextEntryDialog&>(dialog);
        EXPECT_EQ(prompt.GetTitle(), "Tessarune");
        EXPECT_EQ(prompt.GetValue(), "");
        prompt.SetValue("twice again");
        return wxID_OK;
    });
    std::string told;
    testgui::AnswerNextModal(wxID_OK, &told);
    frame->ImportExperimentFiles({package});
    EXPECT_EQ(told, "Tessarune: Experiment imported succesfully");
    EXPECT_NE(ExperimentIn("twice again", ImportFolder()), 0);
}

// The commit timer fires in a message box's loop too. A new experiment or
// an import whose images folder cannot be made tells so in a box, and
// takes back what it sent after the box: the periodic commit that fires
// while the box shows must not have stored it. The import's message names
// the folder, not the database.
TEST_F(ExperimentCommandsGui, AFailedCreationLeavesNoRowThoughTheCommitTimerFiresWhileItsMessageShows)
{
    Start();
    const std::string package = ExportedPackage("source", "kept.exp");
    ASSERT_TRUE(fs::exists(package)) << package;
    // A folder below a file cannot be made.
    const fs::path blocker = dir.WriteFile("blocker", "x");
    const std::string images = (blocker / "images").string();
    Db().SetDefaultImagesPath(images);
    ASSERT_TRUE(Db().Commit());
    const int experiments = Count("SELECT COUNT(*) FROM tqt_experiments");
    const int operations = Count("SELECT COUNT(*) FROM tqt_operations");
    const auto timerFiresDuring = [this](std::string& told) {
        return [this, &told](wxDialog& dialog) {
            told = testgui::DescribeDialog(dialog);
            // A timer of the commit timer's id, never started: its event is
            // the one the main window's own timer sends.
            wxTimer commitTimer(frame, cmd::kCommitTimer);
            wxTimerEvent tick(commitTimer);
            frame->GetEventHandler()->ProcessEvent(tick);
            return static_cast<int>(wxID_OK);
        };
    };

    std::string folderMessage;
    testgui::ExpectModal([](wxDialog&) { return static_cast<int>(wxID_NONE); });
    testgui::ExpectModal([](wxDialog& dialog) {
        dynamic_cast<NewExperimentDialog&>(dialog).NameField()->SetValue("no folder");
        return static_cast<int>(wxID_OK);
    });
    testgui::ExpectModal(timerFiresDuring(folderMessage));
    testgui::SendMenuCommand(*frame, cmd::kNewExperiment);
    testgui::ProcessPendingEvents();
    EXPECT_NE(folderMessage.find("Cannot create folder '" + images), std::string::npos) << folderMessage;
    EXPECT_EQ(testgui::UnusedModalAnswers(), 0u);
    EXPECT_TRUE(Db().Rollback());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_experiments"), experiments);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), operations);

    std::string importFolderMessage;
    std::string importFailure;
    testgui::ExpectModal(timerFiresDuring(importFolderMessage));
    testgui::AnswerNextModal(wxID_OK, &importFailure);
    frame->ImportExperimentFiles({package});
    EXPECT_NE(importFolderMessage.find("Cannot create folder '" + images), std::string::npos) << importFolderMessage;
    EXPECT_NE(importFailure.find("images folder"), std::string::npos) << importFailure;
    EXPECT_EQ(importFailure.find("database did not take"), std::string::npos) << importFailure;
    EXPECT_TRUE(Db().Rollback());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_experiments"), experiments);
    // The import folder may be new; nothing else is.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations WHERE oper_type <> 'CREATE_FOLDER'"), operations);
}

TEST_F(ExperimentCommandsGui, ACorruptPackageIsReportedAndTheNextFileIsImported)
{
    Start();
    const std::string package = ExportedPackage("source", "good.exp");
    const fs::path corrupt = dir / "broken.exp";
    std::ofstream(corrupt, std::ios::binary) << "this is no experiment package\n";
    const fs::path noDot = dir / "gelrun";
    fs::copy_file(package, noDot);

    std::vector<std::string> told(3);
    testgui::AnswerNextModal(wxID_OK, &told[0]);
    testgui::AnswerNextModal(wxID_OK, &told[1]);
    testgui::AnswerNextModal(wxID_OK, &told[2]);
    frame->ImportExperimentFiles({corrupt.string(), noDot.string(), package});
    // The program's own refusal first, then the file and the reader's reason.
    EXPECT_EQ(told[0], "Error: Cannot import experiment file\n" + corrupt.string() +
                           "\nIt is not an experiment package (its first bytes are not the package mark).");
    EXPECT_EQ(told[1], "Error: Cannot import experiment file\n" + noDot.string() +
                           "\nThe file name has no '.' before an extension, so it gives no experiment name.")
        << "a file name without a dot gives no name";
    EXPECT_EQ(told[2], "Tessarune: Experiment imported succesfully");
    EXPECT_EQ(ExperimentIn("broken", ImportFolder()), 0);
    EXPECT_NE(ExperimentIn("good", ImportFolder()), 0);
}

TEST_F(ExperimentCommandsGui, ExportSuggestsTheCleanedNameAndWritesAPackageThatImportsAgain)
{
    Start();
    // The manager refuses such names; experiments made elsewhere (imports,
    // older databases) can have them.
    ASSERT_TRUE(frame->CreateExperimentWindow("a/b:c", 0, false, false));
    ASSERT_EQ(AddGels(ActiveWindow(), {WriteGel("gel.tif")}), 1);
    testgui::ExpectModal([](wxDialog& dialog) {
        auto& chooser = dynamic_cast<wxFileDialog&>(dialog);
        EXPECT_EQ(chooser.GetMessage(), "Export the experiment as...");
        EXPECT_EQ(chooser.GetFilename(), "a_b_c");
        EXPECT_EQ(chooser.GetWildcard(), "Tessarune experiment (*.exp)|*.exp|XML experiment (*.xml)|*.xml");
        EXPECT_TRUE(chooser.HasFlag(wxFD_SAVE));
        return wxID_CANCEL;
    });
    testgui::SendMenuCommand(*frame, cmd::kExportExperiment);

    ASSERT_TRUE(frame->ExportActiveExperiment((dir / "a_b_c.exp").string()));
    const fs::path package = dir / "a_b_c" / "a_b_c.exp";
    ASSERT_TRUE(fs::exists(package));
    testgui::AnswerNextModal(wxID_OK);
    frame->ImportExperimentFiles({package.string()});
    const int imported = ExperimentIn("a_b_c", ImportFolder());
    ASSERT_NE(imported, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_gels WHERE exper_id = ?",
                    {SqlParam::Int(imported)}),
              1);
}

TEST_F(ExperimentCommandsGui, AnXmlFileGetsTheXmlFormAndAnExistingFileIsReplacedOnlyAfterYes)
{
    Start();
    NewExperimentFromMenu("as xml");
    const fs::path file = dir / "out.XML";
    ASSERT_TRUE(frame->ExportActiveExperiment(file.string()));
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("<?xml", 0), 0u) << first;

    std::string asked;
    testgui::AnswerNextModal(wxID_NO, &asked);
    EXPECT_FALSE(frame->ExportActiveExperiment(file.string()));
    EXPECT_EQ(asked, "Tessarune: Are you sure to overwrite existing file '" + file.string() + "'?");
    testgui::AnswerNextModal(wxID_YES);
    EXPECT_TRUE(frame->ExportActiveExperiment(file.string()));
}

TEST_F(ExperimentCommandsGui, TheHistoryViewAndItsUndoAreShownInTheExperimentWindow)
{
    Start();
    NewExperimentFromMenu("history");
    ExperimentFrame& window = ActiveWindow();
    ASSERT_EQ(AddGels(window, {WriteGel("gel.tif")}), 1);
    // The experiment panel's import (the image loading wizard's) adds gels
    // as ADD_MFA_GELS.
    int addGel = 0;
    ASSERT_TRUE(Db().QueryValue("SELECT MAX(id) FROM tqt_operations WHERE oper_type = 'ADD_MFA_GELS'", {}, addGel));

    testgui::SendMenuCommand(*frame, cmd::kOperationHistory);
    OperationHistoryDialog* dialog = nullptr;
    for (wxWindow* child : frame->GetChildren())
        dialog = dialog ? dialog : dynamic_cast<OperationHistoryDialog*>(child);
    ASSERT_NE(dialog, nullptr);
    OperationHistoryList& list = *dialog->List();
    const long row = list.Rows().RowOf(addGel);
    ASSERT_GE(row, 0);
    list.SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, list.GetId());
    selected.SetEventObject(&list);
    selected.m_itemIndex = row;
    list.GetEventHandler()->ProcessEvent(selected);

    // The state before the gel came, read-only.
    testgui::Click(*dialog->ViewButton());
    testgui::ProcessPendingEvents();
    EXPECT_EQ(Db().HistoryOperation(), addGel);
    EXPECT_TRUE(window.GetExperiment().IsReadOnly());
    EXPECT_TRUE(window.AllGels().empty());
    EXPECT_EQ(GelPanelCount(window), 0) << "only the group's panel";

    testgui::AnswerNextModal(wxID_YES);
    testgui::Click(*dialog->UndoButton());
    testgui::ProcessPendingEvents();
    EXPECT_EQ(Db().HistoryOperation(), 0);
    EXPECT_FALSE(window.GetExperiment().IsReadOnly());
    EXPECT_TRUE(window.AllGels().empty()) << "the undo stays";
    EXPECT_EQ(GelPanelCount(window), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations WHERE oper_type = 'RESTORE_DATA'"), 1);
}

TEST_F(ExperimentCommandsGui, TheMetadataKeysWindowIsOneWindowThatReopensWhereItWasClosed)
{
    MetadataKeysFrame::LastPlace() = wxRect(-1, -1, -1, -1);
    Start();
    testgui::SendMenuCommand(*frame, cmd::kMetadataKeys);
    wxWeakRef<MetadataKeysFrame> first = MetadataKeysFrame::Current();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetName(), "dialogBox");
    EXPECT_EQ(first->GetSize(), wxSize(300, 400)) << "the first one has the default size";
    testgui::SendMenuCommand(*frame, cmd::kMetadataKeys);
    EXPECT_EQ(MetadataKeysFrame::Current(), first.get()) << "a second command brings the one window up";

    first->SetSize(40, 50, 360, 420);
    testgui::ProcessPendingEvents();
    const wxRect closed = first->GetRect();
    first->Close(true);
    testgui::ProcessPendingEvents();
    EXPECT_FALSE(first);
    EXPECT_EQ(MetadataKeysFrame::Current(), nullptr);
    EXPECT_EQ(MetadataKeysFrame::LastPlace(), closed);

    testgui::SendMenuCommand(*frame, cmd::kMetadataKeys);
    ASSERT_NE(MetadataKeysFrame::Current(), nullptr);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(MetadataKeysFrame::Current()->GetRect(), closed);
    MetadataKeysFrame::LastPlace() = wxRect(-1, -1, -1, -1);
}

TEST_F(ExperimentCommandsGui, TheMetadataPanelIsOneWindowAndTheOtherToolsAreModal)
{
    Start();
    NewExperimentFromMenu("tools");
    testgui::SendMenuCommand(*frame, cmd::kMetadataPanel);
    MetadataPanelDialog* panel = MetadataPanelDialog::Current();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetTitle(), "Metadata Panel");
    EXPECT_FALSE(panel->IsModal());
    testgui::SendMenuCommand(*frame, cmd::kMetadataPanel);
    EXPECT_EQ(MetadataPanelDialog::Current(), panel);

    std::string seen;
    testgui::AnswerNextModal(wxID_OK, &seen);
    testgui::SendMenuCommand(*frame, cmd::kHtmlReportSettings);
    EXPECT_EQ(seen, "HTML Report Settings");
    // Label properties open their own dialog.
    bool labelDialog = false;
    testgui::ExpectModal([&](wxDialog& dialog) {
        seen = testgui::DescribeDialog(dialog);
        labelDialog = dynamic_cast<LabelPropertiesDialog*>(&dialog) != nullptr;
        return wxID_CANCEL;
    });
    testgui::SendMenuCommand(*frame, cmd::kLabelProperties);
    EXPECT_EQ(seen, "Spot Label Properties");
    EXPECT_TRUE(labelDialog);
}

TEST_F(ExperimentCommandsGui, AMissingDefaultColourSchemeIsForgottenWithAMessage)
{
    std::string told;
    testgui::AnswerNextModal(wxID_OK, &told);
    Start("DefaultColors=/nowhere/scheme.tqc\n");
    EXPECT_EQ(told, "Tessarune: Default color scheme /nowhere/scheme.tqc was not found!\n"
                    "Original color scheme has been restored.");
    EXPECT_EQ(GetConfigStore().ReadString("DefaultColors", "x"), "");
}

// Whether the table holds the entry near index 508 (a scheme read back is
// fitted to the bar's client width, which moves its separators a little).
bool HoldsNear508(const ColourTableEntries& table, std::uint32_t entry)
{
    return std::find(table.begin() + 500, table.begin() + 530, entry) != table.begin() + 530;
}

// The colour tables are the process's: a "restart" puts the built-in
// scheme back as a new process would have it.
void RestoreBuiltInScheme()
{
    RebuildColourTable(BuiltInSeparators(), 4.0, CommittedColourTable());
    CommittedSeparatorIndices() = {128, 252, 380, 508, 1032, 1564, 1916};
    ResetWorkingColourTable();
}

TEST_F(ExperimentCommandsGui, AnExistingDefaultColourSchemeLoadsSilently)
{
    auto scheme = BuiltInSeparators();
    scheme[4]->SetColourAbove(PackColour(0, 0, 255), false);
    const std::string path = (dir / "mine.tqc").string();
    ASSERT_TRUE(WriteColourSchemeFile(path, scheme));
    Start("DefaultColors=" + path + "\n");
    EXPECT_EQ(GetConfigStore().ReadString("DefaultColors", ""), path);
    EXPECT_TRUE(HoldsNear508(CommittedColourTable(), 0x0000FFu)) << "the scheme is committed";
    EXPECT_EQ(WorkingColourTable().entries, CommittedColourTable());
    RestoreBuiltInScheme();
}

TEST_F(ExperimentCommandsGui, ASchemeFileThatIsNoSchemeIsForgottenWithAMessage)
{
    // Six bytes cannot be a scheme (4 + 10 n bytes): refused as unloadable.
    dir.WriteFile("mine.tqc", "scheme");
    std::string told;
    testgui::AnswerNextModal(wxID_OK, &told);
    Start("DefaultColors=" + (dir / "mine.tqc").string() + "\n");
    EXPECT_EQ(told, "Tessarune: Default color scheme " + (dir / "mine.tqc").string() +
                        " was not found!\nOriginal color scheme has been restored.");
    EXPECT_EQ(GetConfigStore().ReadString("DefaultColors", "x"), "");
    EXPECT_EQ(CommittedSeparatorIndices(), (std::vector<int>{128, 252, 380, 508, 1032, 1564, 1916}));
}

TEST_F(ExperimentCommandsGui, AMadeDefaultSchemeLoadsAfterARestartUntilItsFileGoes)
{
    RestoreBuiltInScheme();
    Start();
    ColourSchemeDialog* dialog = ColourSchemeDialog::ShowShared(frame.get(), nullptr);
    ColourBarCtrl& bar = *dialog->GetBar();
    testgui::SendMouse(bar, wxEVT_LEFT_DCLICK, 200, 50);
    testgui::SendMouse(bar, wxEVT_LEFT_UP, 200, 50);
    testgui::SendMouse(bar, wxEVT_LEFT_DOWN, 140, 50);
    testgui::SendMouse(bar, wxEVT_LEFT_UP, 140, 50);
    bar.SetColour(PackColour(0, 180, 0), true);
    const std::string path = (dir / "green.tqc").string();
    // Edited, so "Make default" asks for a file first; cancelled, it
    // changes nothing.
    testgui::ExpectModal([](wxDialog& d) {
        EXPECT_EQ(dynamic_cast<wxFileDialog&>(d).GetMessage(), "Save color scheme...");
        return static_cast<int>(wxID_CANCEL);
    });
    testgui::Click(*wxWindow::FindWindowById(ColourSchemeDialog::kMakeDefault, dialog));
    EXPECT_EQ(GetConfigStore().ReadString("DefaultColors", "none"), "none");
    ASSERT_TRUE(dialog->SaveSchemeFile(path));
    testgui::Click(*wxWindow::FindWindowById(ColourSchemeDialog::kMakeDefault, dialog));
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(GetConfigStore().ReadString("DefaultColors", ""), path);
    const ColourTableEntries made = CommittedColourTable();
    EXPECT_EQ(made[127 * 4], 0x00B400u);  // as edited, not read back

    testgui::DestroyTopLevelWindows();
    StopApplication();
    RestoreBuiltInScheme();
    ASSERT_NE(CommittedColourTable(), made);
    Start();
    EXPECT_EQ(GetConfigStore().ReadString("DefaultColors", ""), path);
    EXPECT_TRUE(HoldsNear508(CommittedColourTable(), 0x00B400u)) << "loaded at start-up";
    EXPECT_EQ(WorkingColourTable().entries, CommittedColourTable());

    testgui::DestroyTopLevelWindows();
    StopApplication();
    RestoreBuiltInScheme();
    std::filesystem::remove(path);
    std::string told;
    testgui::AnswerNextModal(wxID_OK, &told);
    Start();
    EXPECT_EQ(told, "Tessarune: Default color scheme " + path +
                        " was not found!\nOriginal color scheme has been restored.");
    EXPECT_EQ(GetConfigStore().ReadString("DefaultColors", "x"), "");
}

// The identification-server commands open their dialogs over the
// experiment window; without server settings, sending leads to the server
// settings dialog of the main window.
TEST_F(ExperimentCommandsGui, SendPlateAndImportIdentificationOpenOverTheExperimentWindow)
{
    Start();
    NewExperimentFromMenu("ids");
    ExperimentFrame& window = ActiveWindow();
    ASSERT_EQ(AddGels(window, {WriteGel("gel.tif")}), 1);
    Gel* gel = window.GetExperiment().Item(0)->Item(0);
    const std::string cutList = dir.WriteFile("cut.txt", "mtp\twell\tspotnum\n").string();
    std::string unreachable;
    std::string settingsTitle;
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& d) {
        auto& dialog = dynamic_cast<SendPlateDialog&>(d);
        EXPECT_EQ(dialog.GetParent(), &window);
        dialog.SelectGel(gel);
        dialog.LoadCutList(cutList);
        EXPECT_EQ(dialog.FileField()->GetValue(), "cut.txt");
        testgui::AnswerNextModal(wxID_OK, &unreachable);
        testgui::AnswerNextModal(wxID_CANCEL, &settingsTitle);
        testgui::Click(*d.FindWindow(SendPlateDialog::kSendId));
        testgui::Click(*d.FindWindow(wxID_CANCEL));
    }));
    testgui::SendMenuCommand(*frame, 1941);
    EXPECT_EQ(unreachable, "Tessarune: Unable to connect to Sarnoquel server.\n\nPlease verify connection settings.");
    EXPECT_EQ(settingsTitle, "Sarnoquel Connection Setup");

    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& d) {
        EXPECT_NE(dynamic_cast<ImportIdentificationDialog*>(&d), nullptr);
        EXPECT_EQ(d.GetParent(), &window);
        testgui::Click(*d.FindWindow(wxID_CANCEL));
    }));
    testgui::SendMenuCommand(*frame, 1942);
}

TEST_F(ExperimentCommandsGui, ReplicateQualityTestOnTwoGelsWithoutSuperspotsAsksForTheMultiMatch)
{
    Start();
    NewExperimentFromMenu("replicates");
    ExperimentFrame& window = ActiveWindow();
    ASSERT_EQ(AddGels(window, {WriteGel("r1.tif"), WriteGel("r2.tif")}), 2);
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(1986)) << "no gel is selected";
    SelectEveryGel(window);
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(1986)) << "two gels";
    std::string told;
    testgui::AnswerNextModal(wxID_OK, &told);
    testgui::SendMenuCommand(*frame, 1986);
    EXPECT_EQ(told, "Tessarune: Please recreate multi-match first!");
}

TEST_F(ExperimentCommandsGui, ReplicateQualityTestOnTwoProcessedReplicateGelsShowsTheMinimalFactor)
{
    // Two gels of one sample: the same generated spots, each gel with its
    // own noise and an intensity error of a few percent per spot.
    synthgel::GelSpec spec{.rows = 640, .columns = 560, .background = 1200, .noiseSigma = 20};
    const synthgel::SpotRanges ranges{
        .minSigma = 2.0, .maxSigma = 3.5, .minAmplitude = 3000, .maxAmplitude = 30000, .margin = 15};
    // 320 spots give well over 100 superspots: close ones merge.
    spec.spots = synthgel::RandomSpots(320, spec.rows, spec.columns, 41, ranges);
    std::string gels;
    for (int replicate = 1; replicate <= 2; ++replicate) {
        spec.seed = static_cast<uint64_t>(100 + replicate);
        if (replicate == 2) {
            for (std::size_t i = 0; i < spec.spots.size(); ++i)
                spec.spots[i].amplitude *= 1.0 + 0.08 * std::sin(static_cast<double>(i));
        }
        const std::string name = "replicate" + std::to_string(replicate) + ".tif";
        gels += "GEL " + dir.WriteFile(name, synthgel::TiffBytes(synthgel::Render(spec).image)).string() + "\n";
    }
    OpenBatchExperiment("replicates",
                        dir.WriteFile("replicates.txt", "NEW replicates\nGROUP sample\n" + gels + "PROCESS\n").string());
    if (HasFatalFailure())
        return;
    ExperimentFrame& window = ActiveWindow();
    ASSERT_EQ(window.AllGels().size(), 2u);
    ASSERT_GT(window.GetExperiment().GetMultiMatch().GetSuperSpotCount(), 100);
    // The main window shows its experiment windows once it idles.
    wxIdleEvent idle;
    frame->ProcessWindowEvent(idle);
    SelectEveryGel(window);
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(1986)) << "two gels";
    EXPECT_EQ(window.GetActiveMatch(), &window.GetExperiment().GetMultiMatch()) << "the Experiment page is shown";

    testgui::ExpectModal([this](wxDialog& d) {
        EXPECT_EQ(d.GetTitle(), "All spots confidence statistic");
        EXPECT_EQ(d.GetParent(), frame.get()) << "the main window owns it";
        return static_cast<int>(wxID_OK);
    });
    std::string caption;
    std::string factor;
    std::string message;
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& d) {
        caption = d.GetTitle().utf8_string();
        factor = dynamic_cast<wxTextEntryDialog&>(d).GetValue().utf8_string();
        // The message: the dialog's static texts.
        for (wxWindow* child : d.GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                message += text->GetLabel().utf8_string() + "\n";
        }
        d.EndModal(wxID_OK);
    }));
    testgui::SendMenuCommand(*frame, 1986);
    EXPECT_EQ(caption, "Minimal significant factor");
    // The two gels share fewer pairs than the 500 asked for: the text names
    // the pairs the factor rests on.
    const int superspots = window.GetExperiment().GetMultiMatch().GetSuperSpotCount();
    ASSERT_LT(superspots, 500);
    EXPECT_EQ(message.find("Based on the 500 "), std::string::npos) << message;
    const std::size_t based = message.find("Based on the ");
    ASSERT_NE(based, std::string::npos) << message;
    const int used = std::atoi(message.c_str() + based + std::string("Based on the ").size());
    EXPECT_GE(used, 100) << message;
    EXPECT_LE(used, superspots) << message;
    const double minimal = std::atof(factor.c_str());
    EXPECT_GT(minimal, 1.0) << factor;
    EXPECT_LT(minimal, 1.5) << factor << ": replicates a few percent apart";
}

}  // namespace
