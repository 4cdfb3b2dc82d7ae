// The experiment window on a stored SQLite experiment: its pages, the group
// and gel panels with their thumbnails, selection, the include box, moving
// gels by drag and drop, deleting, the group limit, and the stored window
// state.
#include "metadata/MetadataPanelDialog.h"
#include "tests/workspace/WindowOperations.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/GelGroupChooserDialog.h"
#include "workspace/GelPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GelThumbnailCanvas.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewPage.h"
#include "workspace/ZoomViewPanel.h"

#include "viewer/GelGrid.h"
#include "viewer/GelTableBook.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/GelViewWindows.h"
#include "viewer/ImageCanvas.h"
#include "viewer/View3DCanvas.h"
#include "viewer/View3DWindow.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/operation/OperationManager.h"
#include "gui/settings/MarkerSlider.h"
#include "gui/settings/SpotDetectionWizardDialog.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/SuperSpotGridTable.h"
#include "tests/support/ExperimentGuiFixture.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/GelTiff.h"
#include "tests/support/GtkLogWatch.h"
#include "tests/support/StoredSpots.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"
#include "tests/support/RecordingProgressScope.h"
#include "tests/viewer/CanvasMouse.h"
#include "tests/viewer/GelViewTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/mdi.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/toplevel.h>

namespace {

namespace fs = std::filesystem;

class ExperimentWindowGui : public ExperimentGuiFixture {
protected:
    // A fatal failure or a skip in the base SetUp only returns from that function, so both are
    // checked here before any window is made. In that case parent_ stays null and the test body
    // does not run.
    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Each ExperimentFrame a test opens is created as a child of this frame, so it has to
        // exist before the first call of Open().
        parent_ = new wxMDIParentFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(1000, 740));
        parent_->Show();
    }

    void TearDown() override
    {
        ExperimentGuiFixture::TearDown();
    }

    // Writes a gel of 200 x 240 pixels with 15 random spots into the test's directory and returns
    // its path. The seed goes into both the spec and the spot choice, so gels written with
    // different seeds do not share one picture. Tests rely on these sizes: the info text is
    // expected to read "Wid: 200 px" and "Hgt: 240 px", and the thumbnail to be 180 x 216.
    std::string WriteGel(const std::string& name, uint32_t seed)
    {
        synthgel::GelSpec spec;
        spec.rows = 240;
        spec.columns = 200;
        spec.background = 1500;
        spec.noiseSigma = 25;
        spec.seed = seed;
        synthgel::SpotRanges ranges;
        ranges.minAmplitude = 2000;
        ranges.maxAmplitude = 30000;
        // Spots keep 25 pixels away from the edges. The status line test depends on this when it
        // clicks at 1, 1 to meet the gel itself rather than a spot.
        ranges.margin = 25;
        spec.spots = synthgel::RandomSpots(15, spec.rows, spec.columns, spec.seed, ranges);
        return dir_.WriteFile(name, synthgel::TiffBytes(synthgel::Render(spec).image)).string();
    }

    // A group of generated gels, each added through ADD_GEL.
    GelGroup& GeneratedGroup(Experiment& experiment, int gels, uint32_t seed)
    {
        GelGroup* group = experiment.CreateGroup();
        // EXPECT rather than ASSERT, because the ASSERT macros can only be used in functions that
        // return void.
        EXPECT_NE(group, nullptr);
        for (int i = 0; i < gels; ++i) {
            // The group's seed is part of the file name, so two groups of one test do not
            // overwrite each other's files. Seed 11 with two gels gives g11_1.tif and g11_2.tif,
            // drawn from seeds 11 and 12.
            const std::string name = "g" + std::to_string(seed) + "_" + std::to_string(i + 1) + ".tif";
            EXPECT_NE(group->AddGelForFile(WriteGel(name, seed + static_cast<uint32_t>(i))), nullptr);
        }
        return *group;
    }

    // Opens the experiment's window and builds its panels at once, so that a test can reach them
    // by index as soon as this returns. Panel references taken from an earlier window do not apply
    // to the new one.
    ExperimentFrame& Open(Experiment& experiment)
    {
        // Created with a plain new, as wxWidgets windows are: closing the window or destroying its
        // parent deletes it, so the test must not.
        auto* frame = new ExperimentFrame(parent_, core_, experiment);
        frame->Activate();
        testgui::ProcessPendingEvents();
        // Group panels come first, since the loop below reaches each gel list through its group's
        // panel. The layout in between gives the groups their places before the gel panels are
        // built.
        Panel(*frame).RebuildGroupPanels();
        Groups(*frame).Layout();
        for (int g = 0; g < Groups(*frame).GetCount(); ++g)
            Groups(*frame).GetGroupPanel(g)->RebuildGelPanels();
        testgui::ProcessPendingEvents();
        return *frame;
    }

    // The experiment panel belongs to the zoom view and not to the frame directly, so each helper
    // below starts from this one: frame, zoom view, experiment panel, group container, group
    // panel, gel list.
    static ExperimentPanel& Panel(ExperimentFrame& frame) { return frame.GetZoomView()->GetExperimentPanel(); }
    static GroupContainer& Groups(ExperimentFrame& frame) { return Panel(frame).GetGroupContainer(); }
    static GelPanelList& GelsOf(ExperimentFrame& frame, int group)
    {
        return Groups(frame).GetGroupPanel(group)->GetGelList();
    }
    // Both indexes count from 0 and are not checked here. Look the panel up again after gels were
    // moved or deleted, because the index then names another gel.
    static GelPanel& GelPanelOf(ExperimentFrame& frame, int group, int gel)
    {
        return *GelsOf(frame, group).GetGelPanel(gel);
    }

    // Calls the list's click handling directly, without a mouse event. A plain click starts a new
    // selection, Ctrl adds one item, and Shift takes the range from the item clicked before: 0,
    // then 2 with Shift, selects three items. Mind the order of the two flags, Ctrl before Shift.
    static void Click(GelPanelList& list, int index, bool ctrl = false, bool shift = false)
    {
        list.ClickItem(*list.GetItem(index), ctrl, shift);
    }

    // The names come in the group's order, so comparing the result with a list also checks the
    // order after a move.
    std::vector<std::string> NamesOf(GelGroup& group)
    {
        std::vector<std::string> names;
        for (int i = 0; i < group.GetCount(); ++i)
            names.push_back(group.Item(i)->GetName());
        return names;
    }

    // A zoom view of `gels` generated gels, taken in and shown on "Grid".
    ZoomViewPanel& ZoomOn(int gels)
    {
        Experiment& experiment = Create("zoom controls");
        GeneratedGroup(experiment, gels, 61);
        ExperimentFrame& frame = Open(experiment);
        // Only the first click is plain. The others hold Ctrl, since another plain click would
        // drop the gels selected so far.
        for (int i = 0; i < gels; ++i)
            Click(GelsOf(frame, 0), i, i > 0);
        window_operations::TakeSelectedToZoomView(frame);
        ZoomViewPanel& zoom = *frame.GetZoomView();
        // The zoom view's own pages are 0 "Overview", 1 "Grid" and 2 "Tab". The last two are there
        // only once a gel has been taken in, so this has to follow the step above.
        zoom.SelectNotebookPage(1);
        testgui::Settle(frame);
        return zoom;
    }

    // Setting a wxChoice's selection from code sends no event, so the event a user's choice would
    // cause is built and sent by hand. The window is settled afterwards because callers read the
    // positions of the views next.
    static void Choose(wxChoice& choice, int item)
    {
        choice.SetSelection(item);
        wxCommandEvent event(wxEVT_CHOICE, choice.GetId());
        event.SetEventObject(&choice);
        event.SetInt(item);
        choice.GetEventHandler()->ProcessEvent(event);
        testgui::Settle(*choice.GetParent());
    }

    // As with the choice, setting the value from code tells nobody. The event must carry the
    // slider as its object, because the zoom view ignores scroll events that come from anything
    // else.
    static void Slide(wxSlider& slider, int position)
    {
        slider.SetValue(position);
        wxScrollEvent event(wxEVT_SCROLL_CHANGED, slider.GetId(), position, wxHORIZONTAL);
        event.SetEventObject(&slider);
        slider.GetEventHandler()->ProcessEvent(event);
    }

    // The rows of the grid's views, by their top edges.
    static std::vector<int> RowsOf(GelGrid& grid)
    {
        // A new row begins whenever the top edge differs from that of the view before, which works
        // as long as the views are stored row by row. Tops of 0, 0, 0, 120, 120 give 0, 0, 0, 1,
        // 1.
        std::vector<int> rows;
        int row = -1;
        // Starts at -1 so that a first view at y = 0 already counts as a change and opens row 0.
        int top = -1;
        for (int i = 0; i < grid.GetCount(); ++i) {
            const int y = grid.GetItem(i)->GetPosition().y;
            if (y != top) {
                ++row;
                top = y;
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Holds the files the gels are made from. It is a member so that the files are still there
    // when a window loads their images later in the test.
    testenv::TempDir dir_;
    // Null until SetUp() has passed the check for a failed or skipped base fixture.
    wxMDIParentFrame* parent_ = nullptr;

private:
    // No test calls this object. It is held so that it lives as long as the test that runs the
    // analysis operations.
    ProgramAnalysisServices analysis_;
};

TEST_P(ExperimentWindowGui, AnExperimentOfTwoGroupsAndARealGelShowsItsPagesPanelsAndThumbnails)
{
    // The picture comes from the shared test data and may not be installed. The test is then
    // skipped, since its expected title and width of 1136 pixels belong to this one file.
    const fs::path real = testenv::SharedDataDir() / "gels" / "plasma-2de-gray.png";
    if (!fs::exists(real))
        GTEST_SKIP() << "no real gels at " << real;
    Experiment& experiment = Create("two groups");
    GeneratedGroup(experiment, 2, 11);
    GelGroup& second = GeneratedGroup(experiment, 1, 21);
    Gel* plasma = second.AddGelForFile(real.string());
    ASSERT_NE(plasma, nullptr);
    // Detection is run with all operations allowed, and the permission is taken back before the
    // window opens, so the window is shown without it.
    experiment.SetAllOperationsAllowed(true);
    ASSERT_TRUE(OperationManager::DetectSpots(experiment, {plasma}));
    experiment.SetAllOperationsAllowed(false);
    ASSERT_GT(plasma->SpotCount(), 0);

    ExperimentFrame& frame = Open(experiment);
    wxNotebook& pages = frame.GetNotebook();
    // These are the window's own pages. The zoom view on the first of them has a second notebook
    // inside, checked below, and the two are easily confused because both are addressed by page
    // number.
    ASSERT_EQ(pages.GetPageCount(), 4u);
    EXPECT_EQ(pages.GetPageText(0), "Experiment");
    EXPECT_EQ(pages.GetPageText(1), "Pair-Matches");
    EXPECT_EQ(pages.GetPageText(2), "Settings");
    EXPECT_EQ(pages.GetPageText(3), "Quick Help");
    EXPECT_EQ(pages.GetSelection(), 0);
    EXPECT_EQ(frame.GetTitle(), "two groups");
    wxNotebook& inner = frame.GetZoomView()->GetInnerNotebook();
    // Only "Overview" is there, because no gel has been taken into the zoom view yet.
    EXPECT_EQ(inner.GetPageCount(), 1u);
    EXPECT_EQ(inner.GetPageText(0), "Overview");

    ASSERT_EQ(Groups(frame).GetCount(), 2);
    EXPECT_EQ(GelsOf(frame, 0).GetCount(), 2);
    ASSERT_EQ(GelsOf(frame, 1).GetCount(), 2);
    // Index 1 in the second group: one generated gel was added to that group before the real one.
    GelPanel& realPanel = GelPanelOf(frame, 1, 1);
    EXPECT_EQ(realPanel.GetGel(), plasma);
    EXPECT_EQ(realPanel.GetTitle(), "plasma-2de-gray");
    EXPECT_EQ(realPanel.GetThumbnail()->ThumbnailSize().x, Gel::kThumbnailWidth);
    EXPECT_TRUE(realPanel.GetInfoText()->GetLabel().StartsWith("DBID: "));
    EXPECT_TRUE(realPanel.GetInfoText()->GetLabel().Contains("Wid: 1136 px")) << realPanel.GetInfoText()->GetLabel();
    EXPECT_FALSE(realPanel.GetIncludeBox()->GetValue());
    frame.Maximize();
    testgui::ProcessPendingEvents();
    testgui::SaveScreenshot(frame, "experiment-window-panels");

    // Selecting: a plain click, then Shift to the end of the other group's
    // list; each list keeps its own selection.
    Click(GelsOf(frame, 0), 1);
    // The window gathers the selection over its groups, in the order of groups and then of gels.
    EXPECT_EQ(frame.SelectedGels(), (std::vector<Gel*>{experiment.Item(0)->Item(1)}));
    // The flag passed here is Ctrl, so this list gains its second gel alone. The first list is not
    // touched, and the gel selected there is still reported first.
    Click(GelsOf(frame, 1), 1, true);
    EXPECT_EQ(frame.SelectedGels(), (std::vector<Gel*>{experiment.Item(0)->Item(1), plasma}));
    testgui::SaveScreenshot(frame, "experiment-window-selected");
}

// The rule under test: a box in a selected panel acts on the whole selection, a box in an
// unselected panel on its own gel. Both cases run in one window, so the second also shows that the
// selection survives.
TEST_P(ExperimentWindowGui, TheIncludeBoxOfASelectedPanelSetsEverySelectedGel)
{
    Experiment& experiment = Create("include");
    GelGroup& group = GroupWithGels(experiment, 4);
    ExperimentFrame& frame = Open(experiment);
    GelPanelList& list = GelsOf(frame, 0);
    ASSERT_EQ(list.GetCount(), 4);
    // The blank thumbnail has the usual width of 180 and a ratio of 4 to 3, thus 180 x 3 / 4 =
    // 135.
    EXPECT_EQ(GelPanelOf(frame, 0, 0).GetThumbnail()->ThumbnailSize(), wxSize(180, 135))
        << "a gel whose image is missing has a blank thumbnail";
    testgui::SaveScreenshot(frame, "experiment-window-missing-images");

    Click(list, 0);
    Click(list, 2, false, true);
    ASSERT_EQ(frame.SelectedGels().size(), 3u);
    // The middle panel of the range was never clicked itself. Its box must still act for the
    // selection, since being selected is what counts.
    wxCheckBox& box = *GelPanelOf(frame, 0, 1).GetIncludeBox();
    // Setting the value from code sends no event, so the panel learns of the change only through
    // the event sent below.
    box.SetValue(true);
    wxCommandEvent checked(wxEVT_CHECKBOX, box.GetId());
    checked.SetEventObject(&box);
    checked.SetInt(1);
    box.GetEventHandler()->ProcessEvent(checked);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(group.Item(i)->InAnalysis()) << i;
    EXPECT_FALSE(group.Item(3)->InAnalysis());
    EXPECT_TRUE(GelPanelOf(frame, 0, 2).GetIncludeBox()->GetValue()) << "the other boxes follow";

    // An unselected panel changes its own gel only.
    wxCheckBox& last = *GelPanelOf(frame, 0, 3).GetIncludeBox();
    last.SetValue(true);
    // This event carries no value, so its number stays 0, and still the gel is expected in the
    // analysis. What counts is the state of the box, which therefore has to be set before the
    // event is sent.
    wxCommandEvent alone(wxEVT_CHECKBOX, last.GetId());
    alone.SetEventObject(&last);
    last.GetEventHandler()->ProcessEvent(alone);
    EXPECT_TRUE(group.Item(3)->InAnalysis());
    // Ticking the box of an unselected panel neither selects it nor drops the three selected gels.
    EXPECT_EQ(frame.SelectedGels().size(), 3u);
}

// The picture of `part` as the frame shows it (the frame's own surface, as
// screenshots take it).
wxImage PictureOf(wxWindow& frame, wxWindow& part)
{
    // Pending layout and painting have to finish first, or the copy would show the old state or
    // the old place of the part.
    testgui::Settle(frame);
    // The pixels are read from the frame's surface, so the part's place is turned from screen
    // coordinates into the frame's client coordinates.
    const wxPoint at = frame.ScreenToClient(part.GetScreenPosition());
    const wxSize size = part.GetSize();
    wxBitmap shot(size.x, size.y, 24);
    {
        // The inner block ends the memory DC's hold on the bitmap before it is converted. A bitmap
        // should not be read while it is still selected into a DC.
        wxClientDC client(&frame);
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, size.x, size.y, &client, at.x, at.y);
    }
    return shot.ConvertToImage();
}

// Pixels inside the indicator square of an include box (found as the
// square's frame in the picture of an empty box) that differ strongly
// between two pictures: the filled, ticked box against the empty one.
int IndicatorDifference(const wxImage& box, const wxImage& empty)
{
    // Adds the three channels, so the result runs from 0 for black to 765 for white.
    const auto sum = [](const wxImage& image, int x, int y) {
        return image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y);
    };
    // The search covers the left upper corner, at most 24 pixels wide, and no more than the
    // smaller of the two pictures. That keeps each pixel read below inside both images and leaves
    // most of the label out.
    const int side = std::min({box.GetWidth(), empty.GetWidth(), box.GetHeight(), empty.GetHeight(), 24});
    // The bounds start inside out, so the first dark pixel sets all four. If none is found they
    // stay that way, the loops further down do not run, and the result is 0.
    int left = side;
    int top = side;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Below 600 of 765 means an average below 200 per channel: the drawn frame counts as
            // dark, a light background does not.
            if (sum(empty, x, y) < 600) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    int differing = 0;
    // Two pixels are left off on each side so that the frame itself is not compared. Bounds of 3
    // and 18, for instance, leave 5 to 16, which is 12 x 12 = 144 pixels.
    for (int y = top + 2; y <= bottom - 2; ++y) {
        for (int x = left + 2; x <= right - 2; ++x) {
            // The sum of the channel differences can reach 765. Asking for more than 100 passes
            // over the small shifts that smoothing at the edges causes.
            const int d = std::abs(box.GetRed(x, y) - empty.GetRed(x, y)) +
                          std::abs(box.GetGreen(x, y) - empty.GetGreen(x, y)) +
                          std::abs(box.GetBlue(x, y) - empty.GetBlue(x, y));
            differing += d > 100 ? 1 : 0;
        }
    }
    return differing;
}

// Regression: the include box of an included gel looked empty (its own
// background colour covered the theme's filled indicator, leaving a white
// tick on a light box), so a click on the "empty" box took the gel out.
TEST_P(ExperimentWindowGui, TheIncludeBoxOfAnIncludedGelShowsItsTick)
{
    // One gel a group: the groups stand side by side, so both boxes show
    // whole above the overview's chart pane in the test screen.
    Experiment& experiment = Create("ticks");
    // The second group's gel stays out of the analysis and serves as the empty box that the ticked
    // one is compared with.
    GelGroup& group = GeneratedGroup(experiment, 1, 71);
    GeneratedGroup(experiment, 1, 72);
    ExperimentFrame& frame = Open(experiment);
    frame.Maximize();
    // The gel is put in through the frame and not through its box, so the box has to pick up the
    // new state from the gel. The boxes are looked up only after both calls.
    frame.SetGelsInAnalysis({group.Item(0)}, true);
    frame.ReloadStatistics();
    wxCheckBox& included = *GelPanelOf(frame, 0, 0).GetIncludeBox();
    wxCheckBox& excluded = *GelPanelOf(frame, 1, 0).GetIncludeBox();
    EXPECT_TRUE(included.GetValue());
    EXPECT_FALSE(excluded.GetValue());
    const wxImage ticked = PictureOf(frame, included);
    // This picture is used twice: now against the ticked box, and at the end against the same box
    // after it was cleared.
    const wxImage empty = PictureOf(frame, excluded);
    EXPECT_GT(IndicatorDifference(ticked, empty), 40) << "the ticked box must stand out from the empty one";
    testgui::SaveScreenshot(frame, "experiment-window-included");

    // A click on the ticked box takes the gel out, and the box is empty.
    included.SetValue(false);
    wxCommandEvent click(wxEVT_CHECKBOX, included.GetId());
    click.SetEventObject(&included);
    included.GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(group.Item(0)->InAnalysis());
    // Looked up again instead of read through the earlier reference, so the check holds even if
    // the click rebuilt the panels.
    EXPECT_FALSE(GelPanelOf(frame, 0, 0).GetIncludeBox()->GetValue());
    // A few pixels may differ between two empty boxes, hence 4 and not 0. It is far below the 40
    // that a tick must exceed.
    EXPECT_LE(IndicatorDifference(PictureOf(frame, *GelPanelOf(frame, 0, 0).GetIncludeBox()), empty), 4);
}

// "Show the zoom view's Tab page" (after a double click or Take to Zoom
// View) switches the zoom view's own tabs only: a window on another page
// stays there.
TEST_P(ExperimentWindowGui, ShowingTheZoomViewsTabPageLeavesTheWindowOnItsPage)
{
    // Two notebooks are involved, and both expected pages happen to have number 2: "Settings" in
    // the window and "Tab" in the zoom view. The checks are told apart by the notebook they ask.
    Experiment& experiment = Create("tab page");
    GeneratedGroup(experiment, 1, 91);
    ExperimentFrame& frame = Open(experiment);
    frame.TakeToZoomView({experiment.Item(0)->Item(0)}, true);
    wxNotebook& inner = frame.GetZoomView()->GetInnerNotebook();
    // Taking in one gel adds both "Grid" and "Tab" to "Overview".
    ASSERT_EQ(inner.GetPageCount(), 3u);
    frame.GetNotebook().SetSelection(2);
    frame.ShowPage(18);
    EXPECT_EQ(frame.GetNotebook().GetSelection(), 2) << "Settings stays";
    EXPECT_EQ(inner.GetSelection(), 2);
}

// The zoom view's gel views as the parameter wizard sees them (the
// program's experiment window does the same).
class ZoomWizardViews : public SpotDetectionWizardViews {
public:
    // Keeps references only. The zoom view, the gel and this object itself must outlive the wizard
    // that was given its address.
    ZoomWizardViews(ZoomViewPanel& zoom, Gel& gel) : zoom_(zoom), gel_(gel) {}
    // The gel is fixed at construction and does not follow the selection in the window.
    Gel* SelectedGel() override { return &gel_; }
    // The switch is made on the view set, which the zoom view's views share, so no view has to be
    // addressed by itself.
    void SetWizardMode(bool on) override { zoom_.GetViewSet().SetShowWizardMarkers(on); }
    void RedrawViews() override { zoom_.GetViewSet().RedrawAll(); }

private:
    ZoomViewPanel& zoom_;
    Gel& gel_;
};

// A spot clicked in the zoom view reaches the open parameter wizard, which
// marks it on its sliders; the single selected gel becomes the Experiment
// page's current gel (the spot table's too), two selected gels none.
TEST_P(ExperimentWindowGui, AZoomViewSpotClickReachesTheWizardAndTheSelectedGelBecomesTheCurrentOne)
{
    Experiment& experiment = Create("wizard clicks");
    GelGroup& group = GeneratedGroup(experiment, 2, 81);
    experiment.SetAllOperationsAllowed(true);
    // Both gels need spots: the first for the click and for the question asked on deletion, and
    // both so that either can become the current gel with real content.
    ASSERT_TRUE(OperationManager::DetectSpots(experiment, {group.Item(0), group.Item(1)}));
    ExperimentFrame& frame = Open(experiment);
    frame.Maximize();
    Click(GelsOf(frame, 0), 0);
    Click(GelsOf(frame, 0), 1, true);
    window_operations::TakeSelectedToZoomView(frame, true);  // both in the zoom view and the table, its "Tab" page shown

    // The current gel follows the selection: the gel of the one view shown,
    // none of two selected thumbnails, the one selected thumbnail.
    OverviewPage& page = *frame.GetOverviewPage();
    frame.UpdateCurrentGel();
    GelTableBook& book = *frame.GetZoomView()->GetTableBook();
    // While "Tab" is shown, the view on the selected tab decides, although two thumbnails are
    // still selected on the overview.
    EXPECT_EQ(page.GetCurrentGel(), book.GetView(book.GetSelection())->GetGel());
    // Back on "Overview" the thumbnails decide again, and with two selected there is no single gel
    // to report.
    frame.GetZoomView()->GetInnerNotebook().SetSelection(0);
    frame.UpdateCurrentGel();
    EXPECT_EQ(page.GetCurrentGel(), nullptr) << "two gels selected";
    Click(GelsOf(frame, 0), 1);
    frame.UpdateCurrentGel();
    EXPECT_EQ(page.GetCurrentGel(), group.Item(1));
    // The spot table keeps a current gel of its own, so it is checked separately from the page.
    EXPECT_EQ(page.GetChartBook().GetAnalysisSetList().Table().CurrentGel(), group.Item(1));
    {
        // The scope stands for a running operation. While it lives, an update must leave the
        // current gel alone, even though the selection has changed.
        RecordingProgressScope running;
        Click(GelsOf(frame, 0), 0);
        frame.UpdateCurrentGel();
        EXPECT_EQ(page.GetCurrentGel(), group.Item(1)) << "not under a running operation";
    }
    // The same call without the scope takes over the selection made in the meantime, so a change
    // during an operation is delayed and not lost.
    frame.UpdateCurrentGel();
    EXPECT_EQ(page.GetCurrentGel(), group.Item(0));

    // The wizard on the first gel; a click on one of its spots in the zoom
    // view's tab page puts it on the sliders.
    ZoomViewPanel& zoom = *frame.GetZoomView();
    // The page and then the tab are chosen so that the view about to be clicked is the one on
    // show.
    zoom.SelectNotebookPage(2);
    book.SetSelection(0);
    testgui::Settle(frame);
    GelView& view = *book.GetView(0);
    // The check ties tab 0 to the first gel. Otherwise the spot positions read below could belong
    // to another picture.
    ASSERT_EQ(view.GetGel(), group.Item(0));
    // Lives on the stack until the end of the test, while the wizard, which holds its address, is
    // gone earlier, when the gel is deleted.
    ZoomWizardViews views(zoom, *group.Item(0));
    SpotDetectionWizardDialog* wizard = OpenSpotDetectionWizard(frame_, &views, true);
    ASSERT_NE(wizard, nullptr);
    gelviewtest::Paint(view);
    // The largest spot the wizard's limits leave active.
    const Spot* target = nullptr;
    // Inactive spots are passed over, and of the rest the one with the greatest r wins, which
    // gives the click the largest target.
    for (const Spot& spot : group.Item(0)->Spots().LoadedSpots()) {
        if (spot.active && (target == nullptr || spot.r > target->r))
            target = &spot;
    }
    // Without an active spot there is nothing to click, so the test stops here instead of
    // following a null pointer.
    ASSERT_NE(target, nullptr);
    // The spot's place is in gel pixels and has to be turned into the view's client coordinates,
    // which depend on its zoom and scroll position.
    const wxPoint at = gelviewtest::ClientOf(view, target->x, target->y);
    gelviewtest::SendMouse(view, wxEVT_LEFT_DOWN, at, {.left = true});
    gelviewtest::SendMouse(view, wxEVT_LEFT_UP, at);
    EXPECT_NE(wizard->SpotsOfInterest()[0], nullptr) << "the clicked spot is marked on the sliders";
    testgui::SaveScreenshot(*wizard, "spot-wizard-zoom-click");

    // Its gel deleted by the gel panel's close button: the wizard goes too.
    core_.QueueAnswer(true);
    // The gel has detected spots, so closing its panel asks a question. The answer queued just
    // before says yes.
    GelPanel& panel = GelPanelOf(frame, 0, 0);
    wxCommandEvent close(wxEVT_BUTTON, component_ids::kCloseAlternative);
    close.SetEventObject(&panel);
    panel.GetEventHandler()->ProcessEvent(close);
    testgui::ProcessPendingEvents();
    // The wizard works on the deleted gel, so it has to close with it. If it stayed, it would go
    // on holding a gel that is no longer there.
    EXPECT_EQ(SpotDetectionWizardDialog::Current(), nullptr);
    EXPECT_EQ(group.GetCount(), 1);
    // Redrawing after the deletion shows that the remaining views no longer reach for the deleted
    // gel.
    frame.RefreshViews();
    testgui::Settle(frame);
}

// Regression: the status line went on describing a gel of an experiment
// whose window had closed, with its spot counts.
TEST_P(ExperimentWindowGui, ClosingTheWindowClearsTheStatusLineThatDescribesItsGel)
{
    Experiment& experiment = Create("status line");
    GelGroup& group = GeneratedGroup(experiment, 1, 82);
    experiment.SetAllOperationsAllowed(true);
    ASSERT_TRUE(OperationManager::DetectSpots(experiment, {group.Item(0)}));
    ExperimentFrame& frame = Open(experiment);
    frame.Maximize();
    Click(GelsOf(frame, 0), 0);
    window_operations::TakeSelectedToZoomView(frame, true);
    testgui::Settle(frame);
    GelView& view = *frame.GetZoomView()->GetTableBook()->GetView(0);
    gelviewtest::Paint(view);
    // The point 1, 1 lies in the corner of the gel, where the generated spots keep their distance.
    // The click therefore meets no spot and the status line is expected to give the gel's
    // description.
    const wxPoint at = gelviewtest::ClientOf(view, 1.0f, 1.0f);
    gelviewtest::SendMouse(view, wxEVT_LEFT_DOWN, at, {.left = true});
    gelviewtest::SendMouse(view, wxEVT_LEFT_UP, at);
    // Checked before back() is called, since that is undefined on an empty list.
    ASSERT_FALSE(core_.statusTexts.empty());
    EXPECT_EQ(core_.statusTexts.back(), group.Item(0)->GetDescription());
    frame.Close(true);
    // wxWidgets destroys a closed frame only when pending events are handled. From here on the
    // references to the frame and its view must not be used.
    testgui::ProcessPendingEvents();
    ASSERT_FALSE(core_.statusTexts.empty());
    EXPECT_EQ(core_.statusTexts.back(), "") << "the status line still describes a gel of the closed window";
}

TEST_P(ExperimentWindowGui, GelPanelsDroppedOnEachOtherOrOnAnotherGroupMoveTheirGels)
{
    // One drop within a group: the positions of both panels before the drop, and the gels' names
    // expected after it.
    struct Row {
        const char* name;
        int dragged;
        int target;
        std::vector<std::string> order;
    };
    // The dragged gel ends up at the index the target had before. Dragging 0 onto 2 takes gel0
    // out, leaving 1, 2, 3, and puts it back at index 2: 1, 2, 0, 3. Dragging 3 onto 1 gives 0, 3,
    // 1, 2.
    const Row rows[] = {
        {"g1 dropped on g3", 0, 2, {"gel1", "gel2", "gel0", "gel3"}},
        {"g4 dropped on g2", 3, 1, {"gel0", "gel3", "gel1", "gel2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Experiment& experiment = Create(row.name);
        GelGroup& group = GroupWithGels(experiment, 4);
        ExperimentFrame& frame = Open(experiment);
        GelPanel& dragged = GelPanelOf(frame, 0, row.dragged);
        GelPanel& target = GelPanelOf(frame, 0, row.target);
        // Counted before the drop, so the check below measures this one move and does not depend
        // on what earlier rows recorded.
        const std::size_t moves = OperationsOfType("MOVE_GEL").size();
        // The drag is played without the mouse: the text the dragged panel would put on the
        // clipboard format is handed straight to the target.
        EXPECT_TRUE(target.AcceptDropText(wxString::FromUTF8(dragged.DragText())));
        EXPECT_EQ(NamesOf(group), row.order);
        EXPECT_EQ(OperationsOfType("MOVE_GEL").size(), moves + 1);
        testgui::ProcessPendingEvents();
        // The list is fetched after the pending events, when the panels have been put in their new
        // order. The two panel references from before the drop are not used again.
        GelPanelList& list = GelsOf(frame, 0);
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(list.GetGelPanel(i)->GetGel(), group.Item(i)) << "the panels follow the gels";
        // Each row opens an experiment of its own, and its window is closed before the next one
        // begins.
        frame.Close(true);
        testgui::ProcessPendingEvents();
    }

    // One of two selected panels dropped on the other group's panel moves
    // both, one operation each, to the end of that group.
    Experiment& experiment = Create("across");
    // Both groups name their gels from gel0 upwards, so the same name occurs in each. The expected
    // lists below have to be read with that in mind.
    GelGroup& from = GroupWithGels(experiment, 3);
    GelGroup& to = GroupWithGels(experiment, 1);
    ExperimentFrame& frame = Open(experiment);
    Click(GelsOf(frame, 0), 0);
    Click(GelsOf(frame, 0), 2, true);
    const std::size_t moves = OperationsOfType("MOVE_GEL").size();
    GroupPanel& targetGroup = *Groups(frame).GetGroupPanel(1);
    // The text comes from the third gel alone. The first gel goes along because it is selected
    // too, and the two arrive in the group's order, not in the order of dragging.
    EXPECT_TRUE(targetGroup.AcceptDropText(wxString::FromUTF8(GelPanelOf(frame, 0, 2).DragText())));
    EXPECT_EQ(OperationsOfType("MOVE_GEL").size(), moves + 2);
    EXPECT_EQ(NamesOf(from), (std::vector<std::string>{"gel1"}));
    // The first gel0 is the target group's own, the second came from the other group ahead of
    // gel2.
    EXPECT_EQ(NamesOf(to), (std::vector<std::string>{"gel0", "gel0", "gel2"}));
    testgui::ProcessPendingEvents();
    EXPECT_EQ(GelsOf(frame, 0).GetCount(), 1);
    EXPECT_EQ(GelsOf(frame, 1).GetCount(), 3);

    // An unselected panel moves alone.
    EXPECT_TRUE(Groups(frame).GetGroupPanel(0)->AcceptDropText(
        wxString::FromUTF8(GelPanelOf(frame, 1, 0).DragText())));
    EXPECT_EQ(OperationsOfType("MOVE_GEL").size(), moves + 3);
    // The panel dragged back was the first in the second group, thus that group's own gel0. It is
    // added at the end, after the gel1 that had stayed.
    EXPECT_EQ(NamesOf(from), (std::vector<std::string>{"gel1", "gel0"}));
}

// "Add New Images" with a typed file name that names no file kept a gel of
// 0 x 0 pixels, journaled as ADD_GEL. A file that cannot become a gel is not
// added, the files that can are, and the user is told which file and why.
TEST_P(ExperimentWindowGui, AddingImageFilesLeavesOutFilesThatCannotBecomeGels)
{
    Experiment& experiment = Create("adding");
    GelGroup& group = GeneratedGroup(experiment, 1, 31);
    ExperimentFrame& frame = Open(experiment);
    // Only the path is formed and nothing is written, so this file does not exist.
    const std::string missing = (dir_ / "typed-wrong.png").string();
    // This file exists and has the ending of an image but holds plain text, which makes it fail
    // for another reason than the missing one.
    const std::string notes = dir_.WriteFile("notes.png", "plate 3, lane 2: smeared\n").string();
    const std::string image = WriteGel("added.tif", 32);
    const std::size_t adds = OperationsOfType("ADD_GEL").size();
    std::string told;
    wxRect shown;
    // The answer is arranged before the files are added, because the modal dialog holds that call
    // until it is closed.
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
        told = testgui::DescribeDialog(dialog);
        testgui::Settle(dialog);
        // Text and rectangle are copied out while the dialog exists. It is gone by the time they
        // are checked.
        shown = dialog.GetScreenRect();
        testgui::SaveScreenshot(dialog, "refused-gel-files");
        testgui::Click(*dialog.FindWindow(wxID_OK));
    }));
    // The good file stands between the two bad ones, so this also shows that a refused file does
    // not stop the ones after it.
    GelsOf(frame, 0).AddImageFilesChosen({missing, image, notes});
    testgui::ProcessPendingEvents();
    // A long message must not push the dialog past the edges of a screen of 1280 x 1024 pixels.
    // The figures printed on failure give its place and size.
    EXPECT_TRUE(wxRect(wxPoint(0, 0), wxSize(1280, 1024)).Contains(shown))
        << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height;
    ASSERT_EQ(group.GetCount(), 2) << "only the image became a gel";
    EXPECT_EQ(group.Item(1)->GetName(), "added");
    // One operation for three chosen files: the refused ones leave no trace in the journal.
    EXPECT_EQ(OperationsOfType("ADD_GEL").size(), adds + 1);
    EXPECT_EQ(GelsOf(frame, 0).GetCount(), 2) << "a panel per gel";
    // Each file on a line of its own, named by its kind, with what is wrong
    // in plain words.
    EXPECT_NE(told.find("These files were not added as gels:\n"), std::string::npos) << told;
    // The search text begins with a line break, so it matches only where the message starts a new
    // line.
    EXPECT_NE(told.find("\nThe PNG image '" + missing + "' cannot be loaded. The file does not exist."),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("\nThe PNG image '" + notes +
                        "' cannot be loaded. The file is not a PNG image, nor an image of any other kind this "
                        "program reads."),
              std::string::npos)
        << told;
    // The file that was added must not turn up in the list of refused ones.
    EXPECT_EQ(told.find(image), std::string::npos) << told;
    frame.Close(true);
    testgui::ProcessPendingEvents();
}

TEST_P(ExperimentWindowGui, AReopenedExperimentShowsItsGelsSizes)
{
    Experiment& experiment = Create("sizes");
    GeneratedGroup(experiment, 1, 51);
    // Taken before the window closes, since the experiment is opened again by this number and its
    // old object is not used any more.
    const int id = experiment.DatabaseId();
    Open(experiment).Close(true);
    testgui::ProcessPendingEvents();

    Experiment* again = core_.OpenExperiment(id);
    ASSERT_NE(again, nullptr);
    ExperimentFrame& frame = Open(*again);
    const wxString info = GelPanelOf(frame, 0, 0).GetInfoText()->GetLabel();
    EXPECT_TRUE(info.Contains("Wid: 200 px")) << info;
    EXPECT_TRUE(info.Contains("Hgt: 240 px")) << info;
    // The width is fixed at 180 and the height follows the picture: 180 x 240 / 200 = 216. A lost
    // size would show here as the 135 of a blank thumbnail.
    EXPECT_EQ(GelPanelOf(frame, 0, 0).GetThumbnail()->ThumbnailSize(), wxSize(180, 216));
}

TEST_P(ExperimentWindowGui, AGroupPanelDroppedOnAnotherMovesItsGroupThere)
{
    Experiment& experiment = Create("groups");
    GelGroup& first = GroupWithGels(experiment, 1);
    // An empty group takes part on purpose, as groups without gels have to move and be counted
    // like others.
    GelGroup& second = GroupWithGels(experiment, 0);
    GelGroup& third = GroupWithGels(experiment, 2);
    ExperimentFrame& frame = Open(experiment);
    GroupPanel& dragged = *Groups(frame).GetGroupPanel(0);
    // The dragged group takes the target's index: first, second, third becomes second, third,
    // first.
    EXPECT_TRUE(Groups(frame).GetGroupPanel(2)->AcceptDropText(wxString::FromUTF8(dragged.DragText())));
    EXPECT_EQ(OperationsOfType("MOVE_GROUP").size(), 1u);
    ASSERT_EQ(experiment.GetCount(), 3);
    EXPECT_EQ(experiment.Item(0), &second);
    EXPECT_EQ(experiment.Item(1), &third);
    EXPECT_EQ(experiment.Item(2), &first);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(&Groups(frame).GetGroupPanel(i)->GetGroup(), experiment.Item(i)) << "the panels follow";
    // While dragging, the marker has a position of its own. The value -1 means that none is shown.
    EXPECT_EQ(Groups(frame).GetMarkerX(), -1) << "the drop took the marker away";
}

TEST_P(ExperimentWindowGui, DeletingAGelWithSpotsAsksFirst)
{
    Experiment& experiment = Create("delete");
    GelGroup& group = GeneratedGroup(experiment, 2, 31);
    experiment.SetAllOperationsAllowed(true);
    // Only the first gel gets spots. The second stays without any and later serves for the case
    // where no question is asked.
    ASSERT_TRUE(OperationManager::DetectSpots(experiment, {group.Item(0)}));
    ExperimentFrame& frame = Open(experiment);
    GelPanel& panel = GelPanelOf(frame, 0, 0);
    testgui::SaveScreenshot(frame, "experiment-window-spots");

    // Earlier questions are cleared so that the count of one below belongs to this call alone.
    core_.askCalls.clear();
    core_.QueueAnswer(false);
    // Asking whether the panel may close changes nothing by itself: with the answer no, both gels
    // are still in the group.
    EXPECT_FALSE(panel.CanClose());
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "This gel has detected spots! Are you sure you want to delete it?");
    EXPECT_TRUE(core_.askCalls[0].question);
    EXPECT_EQ(group.GetCount(), 2);

    // The close button asks the question anew, so it needs an answer of its own. The first one was
    // used up above.
    core_.QueueAnswer(true);
    wxCommandEvent close(wxEVT_BUTTON, component_ids::kCloseAlternative);
    close.SetEventObject(&panel);
    panel.GetEventHandler()->ProcessEvent(close);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(group.GetCount(), 1);
    EXPECT_EQ(GelsOf(frame, 0).GetCount(), 1);
    EXPECT_EQ(OperationsOfType("REMOVE_GELS").size(), 1u);

    // A gel without spots goes without a question.
    core_.askCalls.clear();
    // After the deletion, index 0 is the former second gel, which has no spots.
    EXPECT_TRUE(GelPanelOf(frame, 0, 0).CanClose());
    EXPECT_TRUE(core_.askCalls.empty());
}

TEST_P(ExperimentWindowGui, ClosingTheWindowClosesTheMetadataPanelShowingItsObjects)
{
    Experiment& experiment = Create("annotated");
    GeneratedGroup(experiment, 1, 52);
    ExperimentFrame& frame = Open(experiment);
    // The panel shows data of the experiment itself, and the frame is passed along with it. The
    // panel is a window of its own, so closing the frame has to take care of it.
    ShowMetadataPanel(experiment.DatabaseId(), experiment.DatabaseId(), 2, 0, true, &frame, &core_);
    ASSERT_NE(MetadataPanelDialog::Current(), nullptr);
    frame.Close(true);
    testgui::ProcessPendingEvents();
    // The panel must not remain open on an experiment whose window is gone.
    EXPECT_EQ(MetadataPanelDialog::Current(), nullptr);
}

TEST_P(ExperimentWindowGui, FindSpotOpensOneDialogPerWindow)
{
    Experiment& experiment = Create("finding");
    GeneratedGroup(experiment, 1, 53);
    ExperimentFrame& frame = Open(experiment);
    // Looks through all top-level windows and keeps those that bear the title and are visible. A
    // hidden dialog is left out, which the steps below depend on.
    auto findDialogs = [] {
        std::vector<wxWindow*> found;
        for (wxWindow* window : wxTopLevelWindows) {
            if (window->GetLabel() == "Find spot" && window->IsShown())
                found.push_back(window);
        }
        return found;
    };
    frame.ShowFindSpotDialog();
    testgui::ProcessPendingEvents();
    const std::vector<wxWindow*> first = findDialogs();
    ASSERT_EQ(first.size(), 1u);
    // Hidden and not destroyed, so the dialog still exists when it is asked for again.
    first[0]->Hide();
    frame.ShowFindSpotDialog();
    // Comparing the lists of pointers checks two things at once: it is the same dialog, and there
    // is no second one beside it.
    EXPECT_EQ(findDialogs(), first) << "the same dialog shows again";
    frame.Close(true);
    testgui::ProcessPendingEvents();
}

TEST_P(ExperimentWindowGui, GroupsAreAddedUpToNinetyNine)
{
    // An experiment without groups must still open, and its first group can be added from the
    // window.
    Experiment& empty = Create("no groups");
    ExperimentFrame& bare = Open(empty);
    EXPECT_EQ(Groups(bare).GetCount(), 0);
    testgui::SaveScreenshot(bare, "experiment-window-no-groups");
    EXPECT_TRUE(Panel(bare).AddNewGroup());
    EXPECT_EQ(Groups(bare).GetCount(), 1);
    bare.Close(true);
    testgui::ProcessPendingEvents();

    Experiment& experiment = Create("full");
    // These groups are made on the experiment directly and before the window opens. The window
    // then adds the one that reaches the limit of 99, and the next try is refused.
    for (int i = 0; i < 98; ++i)
        ASSERT_NE(experiment.CreateGroup(), nullptr);
    ExperimentFrame& frame = Open(experiment);
    EXPECT_EQ(Groups(frame).GetCount(), 98);
    EXPECT_TRUE(Panel(frame).AddNewGroup());
    EXPECT_EQ(experiment.GetCount(), 99);
    EXPECT_EQ(Groups(frame).GetCount(), 99);
    std::string seen;
    // Arranged only now, because adding the ninety-ninth group must succeed without a message.
    testgui::AnswerNextModal(wxID_OK, &seen);
    EXPECT_FALSE(Panel(frame).AddNewGroup());
    EXPECT_EQ(seen, "Cannot Add Group: The maximum number of groups is 99.");
    EXPECT_EQ(experiment.GetCount(), 99);
}

TEST_P(ExperimentWindowGui, AnExperimentBuiltFromOthersAddsAChosenGroupOnce)
{
    // The source has two groups, so the chooser offers more than one and the right row has to be
    // found.
    Experiment& source = Create("source");
    GelGroup& chosen = *source.CreateGroup();
    source.CreateGroup();
    Experiment* built = core_.CreateExperiment("built", 0, 0, true);
    ASSERT_NE(built, nullptr);
    ExperimentFrame& frame = Open(*built);
    // Used for both attempts. The cast to a reference throws if some other dialog appears, so a
    // wrong dialog cannot be answered by mistake.
    const auto choose = [&](wxDialog& dialog) {
        auto& chooser = dynamic_cast<GelGroupChooserDialog&>(dialog);
        for (long row = 0; row < chooser.List()->GetItemCount(); ++row) {
            // A row is chosen only if both the group and the experiment it comes from match.
            if (chooser.List()->GroupIdOf(static_cast<int>(row)) == chosen.Id() &&
                chooser.List()->ExperimentIdOf(static_cast<int>(row)) == source.DatabaseId())
                testgui::SelectListRow(*chooser.List(), row);
        }
        return static_cast<int>(wxID_OK);
    };
    testgui::ExpectModal(choose);
    EXPECT_TRUE(Panel(frame).AddNewGroup());
    ASSERT_EQ(built->GetCount(), 1);
    // The added group remembers which group it came from. That link is what lets a second attempt
    // with the same group be recognised.
    EXPECT_EQ(built->Item(0)->SourceGroupId(), chosen.Id());
    EXPECT_EQ(Groups(frame).GetCount(), 1);
    EXPECT_EQ(OperationsOfType("ADD_GROUP").size(), 1u);

    core_.askCalls.clear();
    // The same choice again: the dialog is confirmed as before, and the refusal comes afterwards
    // as a message, not as a question.
    testgui::ExpectModal(choose);
    EXPECT_FALSE(Panel(frame).AddNewGroup());
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "This group already exists in the experiment.");
    EXPECT_FALSE(core_.askCalls[0].question);
    EXPECT_EQ(built->GetCount(), 1);
}

TEST_P(ExperimentWindowGui, ClosingStoresTheGelsInTheAnalysisAndOpeningRestoresThem)
{
    Experiment& experiment = Create("state");
    GroupWithGels(experiment, 3);
    const int id = experiment.DatabaseId();
    {
        // The block limits the frame reference to the life of its window. Only the experiment's
        // number is carried over to the reopening.
        ExperimentFrame& frame = Open(experiment);
        Click(GelsOf(frame, 0), 0);
        Click(GelsOf(frame, 0), 2, true);
        // The first and third gels go in and the middle one stays out, so restoring everything or
        // nothing would both be noticed.
        window_operations::SetSelectedInAnalysis(frame, true);
        frame.Close(true);
        testgui::ProcessPendingEvents();
    }
    EXPECT_EQ(OperationsOfType("UPDATE_GUI_STATE").size(), 1u);

    Experiment* again = core_.OpenExperiment(id);
    ASSERT_NE(again, nullptr);
    ExperimentFrame& reopened = Open(*again);
    GelGroup& group = *again->Item(0);
    EXPECT_TRUE(group.Item(0)->InAnalysis());
    EXPECT_FALSE(group.Item(1)->InAnalysis());
    EXPECT_TRUE(group.Item(2)->InAnalysis());
    EXPECT_TRUE(GelPanelOf(reopened, 0, 2).GetIncludeBox()->GetValue());

    // Read-only, the window stores nothing.
    again->SetReadOnly(true);
    EXPECT_FALSE(reopened.SaveGuiState());
    // Setting the flag does not touch the title. It changes only when the title is updated
    // explicitly.
    EXPECT_EQ(reopened.GetTitle(), "state");
    reopened.UpdateTitle();
    EXPECT_EQ(reopened.GetTitle(), "state (read only)");
    reopened.Close(true);
    testgui::ProcessPendingEvents();
    // Still the one operation from the first closing: closing the read-only window added none.
    EXPECT_EQ(OperationsOfType("UPDATE_GUI_STATE").size(), 1u);
}

TEST_P(ExperimentWindowGui, TakenGelsGetAGridViewAndATabPageAndMarkedViewsAreTheSelection)
{
    Experiment& experiment = Create("zoom");
    GelGroup& group = GeneratedGroup(experiment, 4, 41);
    ExperimentFrame& frame = Open(experiment);
    ZoomViewPanel& zoom = *frame.GetZoomView();
    wxNotebook& inner = zoom.GetInnerNotebook();

    // A double click takes the gel in and shows "Tab".
    EXPECT_EQ(zoom.GetGrid(), nullptr);
    // Called directly in place of a mouse double click. The grid does not exist before the first
    // gel is taken in, which the check just above makes sure of.
    GelPanelOf(frame, 0, 0).OnDoubleClick();
    testgui::ProcessPendingEvents();
    ASSERT_EQ(inner.GetPageCount(), 3u);
    ASSERT_NE(zoom.GetGrid(), nullptr);
    EXPECT_EQ(inner.GetPageText(1), "Grid");
    EXPECT_EQ(inner.GetPageText(2), "Tab");
    EXPECT_EQ(inner.GetSelection(), 2);
    EXPECT_EQ(zoom.GetGrid()->GetCount(), 1);
    EXPECT_EQ(zoom.GetTableBook()->GetPageCount(), 1u);

    // The others by "Take to Zoom View": the gel shown already is skipped.
    zoom.SelectNotebookPage(0);
    Click(GelsOf(frame, 0), 0);
    // Selects all four gels, the first of which is in the zoom view already. The grid must end at
    // 4 views and not at 5.
    Click(GelsOf(frame, 0), 3, false, true);
    window_operations::TakeSelectedToZoomView(frame);
    EXPECT_EQ(zoom.GetGrid()->GetCount(), 4);
    std::vector<Gel*> shown;
    frame.GetZoomViewGels(shown);
    EXPECT_EQ(shown, (std::vector<Gel*>{group.Item(0), group.Item(1), group.Item(2), group.Item(3)}));

    // On the grid the marked views are the selection.
    zoom.SelectNotebookPage(1);
    testgui::ProcessPendingEvents();
    // On this page the thumbnails selected on the overview no longer count. All four are still
    // selected there, yet only the two marked views are reported.
    GelGrid& grid = *zoom.GetGrid();
    grid.ClickItem(*grid.GetItem(1), false, false);
    grid.ClickItem(*grid.GetItem(3), true, false);
    // Collected from the last view to the first.
    EXPECT_EQ(frame.SelectedGels(), (std::vector<Gel*>{group.Item(3), group.Item(1)}));
    testgui::SaveScreenshot(frame, "zoom-view-grid");
    zoom.SelectNotebookPage(2);
    testgui::ProcessPendingEvents();
    testgui::SaveScreenshot(frame, "zoom-view-tab");

    // Closing stores the zoom view and a bookmark; reopening restores them.
    zoom.GetViewSet().SetBookmark(2, ViewEntry{40, 60, 0.5});
    const int id = experiment.DatabaseId();
    frame.Close(true);
    testgui::ProcessPendingEvents();
    Experiment* again = core_.OpenExperiment(id);
    ASSERT_NE(again, nullptr);
    // Each reference into the old window ended with it, so the grid, the view set and the gels are
    // all fetched anew from the reopened one.
    ExperimentFrame& reopened = Open(*again);
    std::vector<Gel*> restored;
    reopened.GetZoomViewGels(restored);
    EXPECT_EQ(restored.size(), 4u);
    // The values 40, 60 and 0.5 can be held exactly in binary floating point, so plain equality is
    // enough.
    const ViewEntry& mark = reopened.GetZoomView()->GetViewSet().GetBookmark(2);
    EXPECT_EQ(mark.x, 40);
    EXPECT_EQ(mark.y, 60);
    EXPECT_EQ(mark.zoom, 0.5);

    // "Remove from View" takes both views of a marked gel.
    ZoomViewPanel& view = *reopened.GetZoomView();
    ASSERT_NE(view.GetGrid(), nullptr);
    view.SelectNotebookPage(1);
    view.GetGrid()->ClickItem(*view.GetGrid()->GetItem(0), false, false);
    // A gel has one view on the grid and one on its tab. Both counts go from 4 to 3, so neither
    // page keeps a view of the removed gel.
    window_operations::RemoveMarkedViews(reopened);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(view.GetGrid()->GetCount(), 3);
    EXPECT_EQ(view.GetTableBook()->GetPageCount(), 3u);
}

TEST_P(ExperimentWindowGui, AMarkedZoomViewIsTheCurrentComponentAndPrintsAPoster)
{
    Experiment& experiment = Create("poster");
    GeneratedGroup(experiment, 2, 71);
    ExperimentFrame& frame = Open(experiment);
    ZoomViewPanel& zoom = *frame.GetZoomView();
    Click(GelsOf(frame, 0), 0);
    Click(GelsOf(frame, 0), 1, false, true);
    window_operations::TakeSelectedToZoomView(frame);
    zoom.SelectNotebookPage(1);
    testgui::ProcessPendingEvents();
    GelGrid& grid = *zoom.GetGrid();
    // Exactly one view is marked, the second, which makes it the component that commands are sent
    // to.
    grid.ClickItem(*grid.GetItem(1), false, false);

    // The main window sends "Print..." (1919) to the current component: the
    // one marked gel view, which prints its gel as a poster.
    auto* view = dynamic_cast<GelView*>(frame.GetCurrentComponent());
    ASSERT_NE(view, nullptr);
    std::string seen;
    // The preview is modal, so its answer is arranged before the command is sent. It is cancelled,
    // and nothing gets printed.
    testgui::AnswerNextModal(wxID_CANCEL, &seen);
    testgui::SendMenuCommand(*view, 1919);
    EXPECT_EQ(seen, "Poster Preview");
}

TEST_P(ExperimentWindowGui, AGroupFoldsAndOpensWithAllItsGelPanels)
{
    Experiment& experiment = Create("fold");
    GeneratedGroup(experiment, 3, 51);
    ExperimentFrame& frame = Open(experiment);
    // Sizes are final only after this, and the minimum width read next is the measure for the
    // width after reopening.
    testgui::Settle(frame);
    GroupPanel& group = *Groups(frame).GetGroupPanel(0);
    // As wide as its widest gel panel needs, which may be more than a
    // group's usual width.
    const int openWidth = group.GetMinSize().x;
    // The group must open all its panels later, this one included, and not bring back the mixed
    // state it had before folding.
    GelPanelOf(frame, 0, 1).ToggleExpanded();  // one gel folded alone
    ASSERT_FALSE(GelPanelOf(frame, 0, 1).IsExpanded());

    group.ToggleExpanded();
    EXPECT_FALSE(group.IsExpanded());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(GelPanelOf(frame, 0, i).IsExpanded()) << "gel panel " << i;
    // With the list hidden the group shrinks to its caption, which the limit of 60 pixels in
    // height stands for.
    EXPECT_FALSE(group.GetGelList().IsShown());
    EXPECT_LT(group.GetMinSize().y, 60) << "the caption bar";
    EXPECT_LT(GelPanelOf(frame, 0, 0).GetMinSize().y, 60);

    group.ToggleExpanded();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(GelPanelOf(frame, 0, i).IsExpanded()) << "gel panel " << i;
    EXPECT_TRUE(group.GetGelList().IsShown());
    // Each gel panel is again at least its thumbnail high.
    for (int i = 0; i < 3; ++i) {
        GelPanel& gel = GelPanelOf(frame, 0, i);
        EXPECT_GT(gel.GetMinSize().y, gel.GetThumbnail()->ThumbnailSize().y) << "gel panel " << i;
    }
    // The actual size, unlike the minimum size, follows only after the layout has run.
    testgui::Settle(frame);
    // Opened again, the group gets back the width its gel panels need: the
    // panels' texts are not cut at the column's edge.
    EXPECT_GE(group.GetMinSize().x, openWidth);
    EXPECT_GE(group.GetSize().x, openWidth);
    testgui::SaveScreenshot(frame, "experiment-window-group-reopened");
}

TEST_P(ExperimentWindowGui, TheColumnChoiceLaysTheGridOutInThatManyColumns)
{
    ZoomViewPanel& zoom = ZoomOn(5);
    GelGrid& grid = *zoom.GetGrid();
    ASSERT_EQ(grid.GetCount(), 5);
    EXPECT_TRUE(zoom.GetColumnChoice().IsShown());
    // One entry for "Fit on page" and nine for 1 to 9 columns. The index of an entry is thus its
    // number of columns, and 0 stands for the automatic layout.
    ASSERT_EQ(zoom.GetColumnChoice().GetCount(), 10u);
    EXPECT_EQ(zoom.GetColumnChoice().GetString(0), "Fit on page");
    EXPECT_EQ(zoom.GetColumnChoice().GetString(4), "4 columns");
    // The item is the index in the choice, and the rows are the expected row numbers of the five
    // views.
    struct Row {
        const char* name;
        int item;
        std::vector<int> rows;
    };
    // Five views in four columns leave one for the second row: 0, 0, 0, 0, 1. With nine columns
    // the row is not filled and all stay in row 0.
    const Row table[] = {
        {"Fit on page: 3 columns", 0, {0, 0, 0, 1, 1}},
        {"4 columns", 4, {0, 0, 0, 0, 1}},
        {"1 column", 1, {0, 1, 2, 3, 4}},
        {"9 columns", 9, {0, 0, 0, 0, 0}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        Choose(zoom.GetColumnChoice(), row.item);
        // The grid keeps 0 for the automatic layout and does not store the number of columns it
        // worked out.
        EXPECT_EQ(grid.GetColumns(), row.item);
        EXPECT_EQ(RowsOf(grid), row.rows);
    }
    // Left to the grid's left edge: the second row starts in the first
    // column.
    Choose(zoom.GetColumnChoice(), 2);
    // With two columns the third view, index 2, is the first of the second row, so it has to stand
    // below view 0.
    EXPECT_EQ(grid.GetItem(2)->GetPosition().x, grid.GetItem(0)->GetPosition().x);
    // Hidden off the "Grid" page, kept for its return.
    zoom.SelectNotebookPage(2);
    testgui::ProcessPendingEvents();
    EXPECT_FALSE(zoom.GetColumnChoice().IsShown());
    zoom.SelectNotebookPage(1);
    testgui::ProcessPendingEvents();
    EXPECT_TRUE(zoom.GetColumnChoice().IsShown());
    EXPECT_EQ(zoom.GetColumnChoice().GetSelection(), 2);
    Choose(zoom.GetColumnChoice(), 2);
    testgui::SaveScreenshot(*zoom.GetParent(), "zoom-view-two-columns");
}

TEST_P(ExperimentWindowGui, TheExaggerationSliderSetsTheViewsFactorAndFollowsIt)
{
    ZoomViewPanel& zoom = ZoomOn(2);
    wxSlider& slider = zoom.GetExaggerationSlider();
    EXPECT_EQ(slider.GetValue(), 50) << "the set starts at 1.0";
    // A slider position and the factor that the views should then have.
    struct Row {
        const char* name;
        int position;
        float factor;
    };
    // The scale has two parts that meet at 50. Up to there the factor is position / 50, so 49
    // gives 0.98. Above, it is 1 + (position - 50) x 9 / 50, so 100 gives 10.
    const Row table[] = {{"0", 0, 0.0f}, {"49", 49, 0.98f}, {"50", 50, 1.0f}, {"100", 100, 10.0f}};
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        Slide(slider, row.position);
        for (int i = 0; i < zoom.GetGrid()->GetCount(); ++i)
            EXPECT_NEAR(zoom.GetGrid()->GetView(i)->GetGelViewSet().GetExaggeration(), row.factor, 1e-5f);
        // The view on the tab is asked as well, since both pages have to work with the same
        // factor.
        EXPECT_NEAR(zoom.GetTableBook()->GetView(0)->GetGelViewSet().GetExaggeration(), row.factor, 1e-5f);
    }
    // A factor set elsewhere moves the slider through the views' host.
    zoom.GetViewSet().SetExaggeration(0.5f);
    GelViewHost& host = zoom;
    host.ShowExaggeration();
    // 0.5 lies on the lower part of the scale: 0.5 x 50 = 25.
    EXPECT_EQ(slider.GetValue(), 25);
    // Only events of the slider count.
    wxScrollEvent foreign(wxEVT_SCROLL_CHANGED, wxID_ANY, 100, wxHORIZONTAL);
    // The event goes to the slider's handler but names the panel as its source. Had it been
    // accepted, position 100 would have set the factor to 10.
    foreign.SetEventObject(&zoom);
    slider.GetEventHandler()->ProcessEvent(foreign);
    EXPECT_NEAR(zoom.GetViewSet().GetExaggeration(), 0.5f, 1e-6f);
    // Without a 3-D view the controls stay hidden.
    host.UpdateExaggerationControls();
    EXPECT_FALSE(slider.IsShown());
    EXPECT_FALSE(zoom.GetExaggerationLabel().IsShown());
}

TEST_P(ExperimentWindowGui, AForwardedKeyReachesTheActiveViewAndTheFocusComesBack)
{
    ZoomViewPanel& zoom = ZoomOn(2);
    GelViewSet& set = zoom.GetViewSet();
    // This control has the focus before each key, so it is the place the focus must return to.
    wxWindow& before = zoom.GetColumnChoice();
    // Passes one key to the zoom view as if it had been pressed elsewhere in the window. The focus
    // is set anew each time, so the presses do not influence each other.
    const auto press = [&](int key, bool alt) {
        before.SetFocus();
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.m_altDown = alt;
        zoom.ForwardKey(event);
        testgui::ProcessPendingEvents();
    };

    // No active view: nothing.
    ASSERT_EQ(zoom.GetActiveView(), nullptr);
    press('M', false);
    EXPECT_FALSE(set.IsMagnifierOn());

    Gel* second = zoom.GetGrid()->GetView(1)->GetGel();
    zoom.ActivateComponent(second);
    ASSERT_NE(zoom.GetActiveView(), nullptr);
    EXPECT_EQ(zoom.GetActiveView()->GetGel(), second);
    // The same gel also has a view on the "Tab" page. The one on the page being shown has to be
    // chosen.
    EXPECT_EQ(zoom.GetActiveView(), zoom.GetGrid()->GetView(1)) << "the grid is shown";
    press('M', false);
    EXPECT_TRUE(set.IsMagnifierOn()) << "the view's canvas took the key";
    press('A', false);
    EXPECT_TRUE(set.IsBookmarkInUse(0));
    // On a screen without an active window there may be no focus at all. The place of the focus is
    // then not checked, rather than failing the test.
    if (wxWindow::FindFocus() != nullptr) {
        EXPECT_EQ(wxWindow::FindFocus(), &before);
    }
    // With Alt the key stays where it was pressed.
    press('M', true);
    // The magnifier is still on from the press without Alt, so the second press did not reach the
    // view.
    EXPECT_TRUE(set.IsMagnifierOn());
}

TEST_P(ExperimentWindowGui, ACtrlDragInAThreeDViewDoublesTheExaggerationAndTheSliderFollows)
{
    wxString reason;
    // The test needs a working OpenGL. Without it the reason given is reported and the test is
    // skipped.
    if (!View3DWindow::IsOpenGlAvailable(&reason))
        GTEST_SKIP() << reason;
    // Done before the views are made, so that the 3-D command finds the window class it has to
    // open.
    InstallGelViewWindows();
    ZoomViewPanel& zoom = ZoomOn(2);
    wxSlider& slider = zoom.GetExaggerationSlider();
    EXPECT_FALSE(slider.IsShown());
    GelView& view = *zoom.GetGrid()->GetView(0);
    // The event is kept in a variable because the same command is sent a second time at the end to
    // switch back.
    wxCommandEvent tool(wxEVT_MENU, gel_view_commands::kToggle3D);
    tool.SetEventObject(&view);
    view.GetEventHandler()->ProcessEvent(tool);
    testgui::ProcessPendingEvents();
    auto* window = dynamic_cast<View3DWindow*>(view.GetAlternativeWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetCanvas(), nullptr);
    // Runs the opening animation to its end without waiting for its timer. The limit of 100 steps
    // keeps the test from hanging if it should not finish.
    for (int i = 0; i < 100 && window->AnimateStep(); ++i) {
    }
    EXPECT_TRUE(slider.IsShown()) << "a 3-D view is open on the grid";
    EXPECT_TRUE(zoom.GetExaggerationLabel().IsShown());
    EXPECT_EQ(slider.GetValue(), 50);

    wxWindow& canvas = *window->GetCanvas();
    // A drag of 100 pixels straight up, from y = 150 to y = 50, with Ctrl held throughout. The
    // left button is down for the first two events and up in the last.
    SendCanvasMouse(canvas, wxEVT_LEFT_DOWN, 100, 150, true, true);
    SendCanvasMouse(canvas, wxEVT_MOTION, 100, 50, true, true);
    SendCanvasMouse(canvas, wxEVT_LEFT_UP, 100, 50, true, false);
    // The set started at 1, so doubled it stands at 2. The tolerance allows for the rounding of a
    // float.
    EXPECT_NEAR(zoom.GetViewSet().GetExaggeration(), 2.0f, 1e-4f);
    EXPECT_EQ(slider.GetValue(), 55) << "(2 - 1) x 50 / 9 + 50, truncated";
    testgui::SaveScreenshot(*zoom.GetParent(), "zoom-view-3d-slider");

    // On the "Tab" page no 3-D view is open: the controls go.
    zoom.SelectNotebookPage(2);
    testgui::ProcessPendingEvents();
    // The controls depend on the page being shown: the 3-D view still exists on the grid but does
    // not count here.
    EXPECT_FALSE(slider.IsShown());
    zoom.SelectNotebookPage(1);
    testgui::ProcessPendingEvents();
    // The toggle is sent again and the animation run to its end, so the view does not close in the
    // middle of a movement.
    view.GetEventHandler()->ProcessEvent(tool);
    for (int i = 0; i < 100 && window->AnimateStep(); ++i) {
    }
    testgui::ProcessPendingEvents();
}

// The "Include in analysis" tick was nearly invisible when it showed: the
// box took the panel's light group colour, and GTK painted its check mark's
// box in it, under a white tick.
TEST_P(ExperimentWindowGui, TheIncludeBoxShowsItsTickAgainstThePanel)
{
    Experiment& experiment = Create("tick");
    GroupWithGels(experiment, 2);
    ExperimentFrame& frame = Open(experiment);
    // The first gel's panel: it shows whole above the overview's chart pane.
    GelPanel& panel = GelPanelOf(frame, 0, 0);
    wxCheckBox& box = *panel.GetIncludeBox();
    // The pixels of a box's mark (the square at its left end) that stand
    // out from the panel's colour.
    const auto markPixels = [&](wxCheckBox& which) {
        testgui::Settle(frame);
        // The mark is as wide as the box is high, so a square of that side at the left end holds
        // it and leaves the label out.
        const int side = which.GetClientSize().y;
        wxBitmap shot(side, side, 24);
        {
            wxClientDC client(&which);
            wxMemoryDC memory(shot);
            memory.Blit(0, 0, side, side, &client, 0, 0);
        }
        const wxImage image = shot.ConvertToImage();
        const wxColour ground = which.GetParent()->GetBackgroundColour();
        // Weighs the channels as the eye does. The weights add up to 1000, so the result stays
        // between 0 and 255.
        const auto lightness = [](int r, int g, int b) { return (299 * r + 587 * g + 114 * b) / 1000; };
        const int groundLightness = lightness(ground.Red(), ground.Green(), ground.Blue());
        int standing = 0;
        for (int x = 0; x < side; ++x)
            for (int y = 0; y < side; ++y)
                if (std::abs(lightness(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) -
                             groundLightness) > 80)
                    ++standing;
        return standing;
    };
    box.SetValue(true);
    wxCommandEvent checked(wxEVT_CHECKBOX, box.GetId());
    checked.SetEventObject(&box);
    checked.SetInt(1);
    box.GetEventHandler()->ProcessEvent(checked);
    ASSERT_TRUE(box.GetValue());
    // A plain ticked box of the theme on the same panel, for comparison.
    auto* plain = new wxCheckBox(box.GetParent(), wxID_ANY, "plain", wxPoint(0, 0));
    plain->SetValue(true);
    // Measured with the same function, on the same panel and under the same theme, so the test
    // needs no fixed number of pixels that would change with the theme.
    const int reference = markPixels(*plain);
    const int ticked = markPixels(box);
    // Removed before the screenshot is taken, so the extra box does not appear in it.
    plain->Destroy();
    // Without this the comparison below would pass for an invisible tick as well, as 0 is at least
    // four fifths of 0.
    ASSERT_GT(reference, 0);
    // Four fifths leave room for small differences in drawing. The division is of whole numbers: a
    // reference of 52 asks for 208 / 5 = 41 pixels.
    EXPECT_GE(ticked, reference * 4 / 5) << "the tick stands out as a plain box's does";
    testgui::SaveScreenshot(panel, "gel-panel-included");
}

// Regression: a gel whose picture is one grey value (an uncompressed TIFF)
// was refused as blank by the scanner reader, so its view stayed empty and
// its spots were not drawn.
TEST_P(ExperimentWindowGui, AGelOfOneGreyValueShowsItsPictureAndItsSpots)
{
    Experiment& experiment = Create("flat gel");
    GelGroup* group = experiment.CreateGroup();
    ASSERT_NE(group, nullptr);
    // The picture has 240 rows and 200 columns, and every pixel holds 1000. The checks below
    // expect the width of 200.
    const std::string flat =
        dir_.WriteFile("flat.tif", synthgel::TiffBytes(synthgel::FlatImage(240, 200, 1000))).string();
    Gel* gel = group->AddGelForFile(flat);
    ASSERT_NE(gel, nullptr);
    experiment.SetAllOperationsAllowed(true);
    // The spot is stored by hand, because a picture of one value has nothing to detect. Its
    // outline is a square of 20 x 20 pixels around 100, 120.
    ASSERT_NE(StoreSpotWithOutline(*gel, {{90, 110}, {110, 110}, {110, 130}, {90, 130}}, 5000.0f), nullptr);
    ExperimentFrame& frame = Open(experiment);
    // The error text is read only if there is one, since following an empty value is not allowed.
    ASSERT_TRUE(gel->AcquireImage()) << (gel->HasLoadError() ? *gel->LoadError() : "");
    EXPECT_FALSE(gel->HasLoadError()) << *gel->LoadError();
    EXPECT_EQ(gel->RawImage().width, 200);
    // Each acquired image has to be released. This is done before the zoom view takes the gel, so
    // the view has to load the picture itself.
    gel->ReleaseImage();
    Click(GelsOf(frame, 0), 0);
    window_operations::TakeSelectedToZoomView(frame);
    frame.GetZoomView()->SelectNotebookPage(1);
    testgui::Settle(frame);
    const wxString info = GelPanelOf(frame, 0, 0).GetInfoText()->GetLabel();
    EXPECT_TRUE(info.Contains("Wid: 200 px")) << info;
    testgui::SaveScreenshot(frame, "zoom-view-flat-gel");
}

// The texts GTK shows in the static texts below `window`.
std::vector<std::string> DisplayedStaticTexts(wxWindow& window)
{
    // Collects depth first: a child's own text, then the texts below it. A window without children
    // gives an empty list, which ends the recursion.
    std::vector<std::string> texts;
    for (wxWindow* child : window.GetChildren()) {
        // Asks for the text GTK displays and not for the label stored in wxWidgets, as the two can
        // differ when underscores or ampersands are treated specially.
        if (dynamic_cast<wxStaticText*>(child) != nullptr)
            texts.push_back(testgui::DisplayedText(*child));
        for (std::string& text : DisplayedStaticTexts(*child))
            texts.push_back(std::move(text));
    }
    return texts;
}

// Regression: a gel named "A1_plasma" read "A1__plasma" on its panel, and
// an "&" in a name was taken for a keyboard mnemonic and vanished. Every
// label that shows a name shows it as the user gave it.
TEST_P(ExperimentWindowGui, NamesWithUnderscoresAndAmpersandsShowAsGivenOnPanelsTabsAndViews)
{
    Experiment& experiment = Create("exp_1 & co");
    GelGroup* group = experiment.CreateGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->SetName("Ctl_A&B", true));
    // Listed in sorted order, because the captions and tabs are sorted before they are compared
    // with this list.
    const std::vector<std::string> names = {"A1_plasma", "B&C_serum"};
    // Each gel takes its name from its file, so the special characters go into the file names.
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_NE(group->AddGelForFile(WriteGel(names[i] + ".tif", 70 + static_cast<uint32_t>(i))), nullptr);
    ExperimentFrame& frame = Open(experiment);
    testgui::Settle(frame);

    // The experiment's caption has to contain the name, while the group's caption below has to
    // equal it.
    EXPECT_NE(testgui::DisplayedText(*Panel(frame).GetCaptionButton()).find("exp_1 & co"), std::string::npos)
        << testgui::DisplayedText(*Panel(frame).GetCaptionButton());
    EXPECT_EQ(testgui::DisplayedText(*Groups(frame).GetGroupPanel(0)->GetCaptionButton()), "Ctl_A&B");
    std::vector<std::string> captions;
    for (int i = 0; i < GelsOf(frame, 0).GetCount(); ++i)
        captions.push_back(testgui::DisplayedText(*GelPanelOf(frame, 0, i).GetCaptionButton()));
    // Sorted so that the check is about the spelling of the names and not about the order of the
    // panels.
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, names);
    testgui::SaveScreenshot(frame, "experiment-window-names-as-given");

    // The zoom view: the tabs of the "Tab" page and the title of each view.
    Click(GelsOf(frame, 0), 0);
    Click(GelsOf(frame, 0), 1, true);
    window_operations::TakeSelectedToZoomView(frame);
    ZoomViewPanel& zoom = *frame.GetZoomView();
    zoom.SelectNotebookPage(2);
    testgui::Settle(frame);
    GelTableBook& book = *zoom.GetTableBook();
    ASSERT_EQ(book.GetPageCount(), 2u);
    std::vector<std::string> tabs;
    for (int page = 0; page < 2; ++page) {
        tabs.push_back(testgui::DisplayedTabText(book, page));
        // Looks at the whole page of the tab, at any depth, since the title is nested somewhere
        // inside the view.
        const std::vector<std::string> shown = DisplayedStaticTexts(*book.GetPage(static_cast<std::size_t>(page)));
        EXPECT_NE(std::find(shown.begin(), shown.end(), tabs.back()), shown.end())
            << "the view's title bar shows " << tabs.back();
    }
    // Sorted copies are compared, so both names have to appear once each, on whichever tab.
    std::sort(tabs.begin(), tabs.end());
    EXPECT_EQ(tabs, names);
    testgui::SaveScreenshot(frame, "zoom-view-names-as-given");
}

// Regression: views added to the zoom view's notebook pages had their scroll
// bars set while GTK held them unrealized, and closing the window moved it
// as a top-level window; GTK logged calls on destroyed widgets and windows.
TEST_P(ExperimentWindowGui, TakingGelsToTheZoomViewAndClosingTheWindowCallNoDestroyedWidget)
{
    // Without a way to read GTK's log the later checks would find nothing and pass, so the test
    // stops here.
    ASSERT_TRUE(testgui::GtkLogWatch::Available());
    // Starts before the window is built, because both the adding of the views and the closing are
    // under watch.
    testgui::GtkLogWatch log;
    {
        ZoomViewPanel& zoom = ZoomOn(2);
        zoom.SelectNotebookPage(2);
        testgui::Settle(*zoom.GetParent());
        // The windows are destroyed here and not left to TearDown(), so that messages from their
        // destruction still reach the log. The zoom reference is invalid from this point.
        testgui::DestroyTopLevelWindows();
    }
    // GTK names the failed type check in its message, so the log is searched for these three
    // names.
    for (const char* call : {"GTK_IS_WIDGET", "GDK_IS_WINDOW", "GTK_IS_WINDOW"}) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(log.Matching(call).empty()) << log.Summary();
    }
}

// GTK warned about the layout (GtkNotebook, GtkToolbar) every time an
// experiment opened whose zoom view already held gel views.
TEST_P(ExperimentWindowGui, ReopeningWithGelViewsInTheZoomViewLogsNoLayoutWarning)
{
    ASSERT_TRUE(testgui::GtkLogWatch::Available());
    Experiment& experiment = Create("zoom reopened");
    GeneratedGroup(experiment, 2, 61);
    const int id = experiment.DatabaseId();
    {
        ExperimentFrame& frame = Open(experiment);
        Click(GelsOf(frame, 0), 0);
        Click(GelsOf(frame, 0), 1, true);
        window_operations::TakeSelectedToZoomView(frame);
        testgui::Settle(frame);
        // Guards the purpose of the test: without a stored view the reopened window would have
        // nothing to warn about.
        ASSERT_FALSE(frame.GetZoomView()->GetViewSet().GetViews().empty()) << "no gel view in the zoom view";
        frame.Close(true);
        testgui::ProcessPendingEvents();
    }
    // Starts only now, so messages from the first opening and closing do not count.
    testgui::GtkLogWatch log;
    Experiment* again = core_.OpenExperiment(id);
    ASSERT_NE(again, nullptr);
    ExperimentFrame& reopened = Open(*again);
    testgui::Settle(reopened);
    EXPECT_FALSE(reopened.GetZoomView()->GetViewSet().GetViews().empty()) << "the zoom view came back empty";
    // Brings the page with the tabs to the front as well, so that its layout is run before the log
    // is read.
    reopened.GetZoomView()->SelectNotebookPage(2);
    testgui::Settle(reopened);
    for (const char* widget : {"GtkNotebook", "GtkToolbar"}) {
        SCOPED_TRACE(widget);
        EXPECT_TRUE(log.Matching(widget).empty()) << log.Summary();
    }
    testgui::SaveScreenshot(reopened, "zoom-view-reopened-with-gel-views");
}

// Tests written with TEST_P run only when the suite is given parameters. With this single value
// each of them runs once, on SQLite.
INSTANTIATE_TEST_SUITE_P(SQLite, ExperimentWindowGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
