// Gel views of a stored experiment under Xvfb: the spot editing tools of
// the spot-editing step, the crop polygon's creation and editing, and the
// manual matching commands, each change one journaled operation; refusals
// and gels the tools leave alone. Generated gels with known spots.

#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"
#include "viewer/SpotChangeListener.h"
#include "viewer/SpotTools.h"

#include "analysis/GelImageAnalysisServices.h"
#include "analysis/SpotDetectionDriver.h"
#include "analysis/SpotEditing.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/MultiMatch.h"
#include "core/operation/OperationManager.h"
#include "core/spot/DetailedSpot.h"
#include "core/spot/SpotDetectionService.h"
#include "core/spot/SpotEditingServices.h"
#include "tests/support/RecordingProgressScope.h"
#include "tests/support/ExperimentGuiFixture.h"
#include "tests/support/StoredSpots.h"
#include "tests/support/SyntheticGel.h"
#include "tests/viewer/GelViewTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/sizer.h>

namespace {

namespace view_cmd = gel_view_commands;
using gelviewtest::RecordingHost;
using gelviewtest::RecordingListener;
using gelviewtest::Settle;

// Takes the place of the window's tool bar. Tests press a tool by setting pressed; the view reads
// it through PressedTool and changes it through PressTool, so a switch made by a right click can
// be read back here.
class FakeToolBar : public SpotToolBar {
public:
    bool HasTools() override { return true; }
    int PressedTool() override { return pressed; }
    void PressTool(int id) override { pressed = id; }
    int pressed = spot_tools::kSelect;
};

using Corners = std::vector<OutlinePoint>;

// Gives the corners clockwise from the top left, with y pointing down, and does not repeat the
// first one at the end.
Corners Rectangle(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// The superspots of a pair-match window reduced to what the views ask of
// them: its pair match, no superspots.
class PairOnlyMultiMatch : public MultiMatch {
public:
    PairOnlyMultiMatch(Experiment* experiment, PairMatch* match) : MultiMatch(experiment), match_(match) {}
    // Left empty so that no superspots are worked out: the vectors under test come from the pair
    // match alone.
    void RecomputeMatches(int, bool) override {}
    PairMatch* GetPairMatch() const override { return match_; }

protected:
    bool DoLoad() override { return true; }

private:
    PairMatch* match_;
};

// Runs each test on a stored experiment with two gels and a view on the first. The edits go
// through the real services and the tests count the resulting operation rows, while the tool bar,
// the menu presenter and the host are replaced by test objects.
class GelViewToolsGui : public ExperimentGuiFixture {
protected:
    void SetUp() override
    {
        ExperimentGuiFixture::SetUp();
        // The base may have skipped or failed without an experiment to work on. gtest still calls
        // TearDown after this return.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterGelImageAnalysis();
        // Exchange hands back the services in force and leaves an empty set, which
        // RegisterSpotEditing then fills; TearDown puts the old ones back.
        previousServices_ = GetSpotEditingServices().Exchange({});
        RegisterSpotEditing();
        previousToolBar_ = SetSpotToolBar(&tools);
        // Counts the menus instead of opening them, since a popup would wait for a user.
        previousPresenter_ = ImageView::SetMenuPresenter([this](wxWindow&, wxMenu&, const wxPoint&) { ++menus; });

        experiment = &Create("gel view tools");
        // Groups, gels and spots are stored here regardless of the workflow step. The permission
        // is withdrawn below, so that in the tests the step decides which tools work.
        experiment->SetAllOperationsAllowed(true);
        GroupWithGels(*experiment, 2);
        gels = CollectExperimentGels(*experiment);
        // The image is an even background with no spots of its own: the spots exist only as stored
        // outlines, so their geometry is what the rectangles below say.
        synthgel::GelSpec spec;
        spec.rows = 160;
        spec.columns = 200;
        spec.background = 1000;
        for (Gel* gel : gels) {
            gel->RawImage() = std::move(synthgel::Render(spec).image);
            gel->RawImage().useCount = 1;
        }
        // Two spots that touch, two more side by side below them.
        StoredSpot(*gels[0], Rectangle(30, 30, 50, 50), 800);
        // The left edge 51 follows directly on the right edge 50 of the spot before, which lets
        // the merge test join the two. The next two share the rows 90 to 110, so one horizontal
        // line at y = 100 crosses both.
        StoredSpot(*gels[0], Rectangle(51, 30, 70, 50), 600);
        StoredSpot(*gels[0], Rectangle(40, 90, 60, 110), 700);
        StoredSpot(*gels[0], Rectangle(80, 90, 100, 110), 500);
        StoredSpot(*gels[1], Rectangle(32, 31, 52, 51), 800);
        experiment->SetAllOperationsAllowed(false);
        experiment->GetWorkflow().SetStepById(spot_tools::kSpotEditingStep);

        comparison = std::make_unique<GelComparison>(&experiment->GetMultiMatch());
        for (Gel* gel : gels)
            comparison->AddGel(gel);

        frame_->SetSize(wxSize(520, 420));
        view = new GelView(frame_, set, gels[0], &host, comparison.get());
        view->SetChangeListener(&listener);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->Show();
        frame_->Layout();
        Settle();
        set.SetView(2.0, 200, 160, true);
        Paint();
    }

    void TearDown() override
    {
        if (previousPresenter_)
            ImageView::SetMenuPresenter(previousPresenter_);
        // The tool bar and the menu counter live in this fixture, so the program must stop using
        // them before it is destroyed.
        SetSpotToolBar(previousToolBar_);
        GetSpotEditingServices().Exchange(previousServices_);
        ExperimentGuiFixture::TearDown();
    }

    Spot* StoredSpot(Gel& gel, const Corners& corners, float intensity)
    {
        return StoreSpotWithOutline(gel, corners, intensity);
    }

    void Paint() { gelviewtest::Paint(*view); }
    wxPoint ClientOf(float x, float y) { return gelviewtest::ClientOf(*view, x, y); }

    void Mouse(wxEventType type, wxPoint at, bool left = false, bool right = false)
    {
        gelviewtest::SendMouse(*view, type, at, {.left = left, .right = right});
    }

    void Click(wxPoint at)
    {
        Mouse(wxEVT_LEFT_DOWN, at, true);
        Mouse(wxEVT_LEFT_UP, at);
    }

    // Settle runs whatever the release has queued, so that the menu count and the pressed tool are
    // final when a test reads them.
    void RightClick(wxPoint at)
    {
        Mouse(wxEVT_RIGHT_DOWN, at, false, true);
        Mouse(wxEVT_RIGHT_UP, at);
        Settle();
    }

    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(event);
    }

    // Counts the journaled operations of one type. The fixture's own spots already leave DRAW_SPOT
    // rows, so a test of that type must compare with a count taken before.
    int Rows(const char* type) { return static_cast<int>(OperationsOfType(type).size()); }

    Experiment* experiment = nullptr;
    std::vector<Gel*> gels;
    std::unique_ptr<GelComparison> comparison;
    GelViewSet set;
    GelView* view = nullptr;
    FakeToolBar tools;
    RecordingHost host;
    RecordingListener listener;
    int menus = 0;

private:
    SpotEditingServices previousServices_;
    SpotToolBar* previousToolBar_ = nullptr;
    ImageView::MenuPresenter previousPresenter_;
};

TEST_P(GelViewToolsGui, AClickSelectsASpotAndTellsTheListener)
{
    Click(ClientOf(40, 40));
    EXPECT_TRUE(gels[0]->Spots()[0].selected);
    ASSERT_FALSE(listener.reasons.empty());
    EXPECT_EQ(listener.reasons.back(), SpotChangeListener::kSpotClicked);
}

TEST_P(GelViewToolsGui, MergingTwoTouchingSpotsWritesOneRowAndARightClickGoesBackToSelect)
{
    tools.pressed = spot_tools::kMerge;
    // The first click lands in the square 30 to 50 and only picks a partner; the second, at x =
    // 60, lands in 51 to 70 and runs the merge.
    Click(ClientOf(40, 40));
    EXPECT_EQ(Rows("MERGE_SPOTS"), 0) << "one spot is no pair";
    Click(ClientOf(60, 40));
    EXPECT_EQ(Rows("MERGE_SPOTS"), 1);
    EXPECT_GE(listener.refreshes, 1);
    Paint();
    testgui::SaveScreenshot(*frame_, "gelview-merged");

    RightClick(ClientOf(150, 150));
    EXPECT_EQ(tools.pressed, spot_tools::kSelect);
    EXPECT_EQ(menus, 0) << "the toggle opens no menu";
    RightClick(ClientOf(150, 150));
    EXPECT_EQ(tools.pressed, spot_tools::kMerge) << "back to the tool used last";
}

TEST_P(GelViewToolsGui, ASplitLineAcrossTwoSpotsSplitsBoth)
{
    tools.pressed = spot_tools::kSplit;
    const int before = gels[0]->Spots().GetCount();
    // The line at y = 100 starts left of the square 40 to 60 and ends right of the square 80 to
    // 100, so it cuts right through both. Each cut is its own SPLIT_SPOT row and adds one spot.
    Mouse(wxEVT_LEFT_DOWN, ClientOf(30, 100), true);
    Mouse(wxEVT_MOTION, ClientOf(60, 100), true);
    Mouse(wxEVT_MOTION, ClientOf(110, 100), true);
    Mouse(wxEVT_LEFT_UP, ClientOf(110, 100));
    EXPECT_EQ(Rows("SPLIT_SPOT"), 2);
    EXPECT_EQ(gels[0]->Spots().GetCount(), before + 2);
    Paint();
    testgui::SaveScreenshot(*frame_, "gelview-split");
}

// Regression: the press that begins a split shows the gel's spot counts,
// which the status line kept after the split had added spots.
TEST_P(GelViewToolsGui, AfterASplitTheStatusLineShowsTheGelsNewSpotCount)
{
    tools.pressed = spot_tools::kSplit;
    Mouse(wxEVT_LEFT_DOWN, ClientOf(30, 100), true);
    ASSERT_FALSE(host.texts.empty());
    // The leading space keeps a count such as 14 from passing as 4.
    EXPECT_NE(host.texts.back().find(" 4 spots (4 active)"), std::string::npos) << host.texts.back();
    Mouse(wxEVT_MOTION, ClientOf(60, 100), true);
    Mouse(wxEVT_MOTION, ClientOf(110, 100), true);
    Mouse(wxEVT_LEFT_UP, ClientOf(110, 100));
    ASSERT_EQ(gels[0]->Spots().GetCount(), 6);
    EXPECT_EQ(host.texts.back(), gels[0]->GetDescription());
    EXPECT_NE(host.texts.back().find(" 6 spots (6 active)"), std::string::npos) << host.texts.back();
}

TEST_P(GelViewToolsGui, ACropPolygonIsCreatedByClicksAndARightClickAndEditedByADrag)
{
    // Each left click adds a corner; the right click closes the polygon, and only then is one row
    // written for the whole of it.
    Command(view_cmd::kCreateCropPolygon);
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{10, 10}, {180, 12}, {170, 150}, {15, 140}})
        Click(ClientOf(x, y));
    RightClick(ClientOf(15, 140));
    EXPECT_EQ(menus, 0) << "the closing right click opens no menu";
    EXPECT_EQ(Rows("CREATE_CROP_POLYGON"), 1);
    OutlinePolygon& polygon = gels[0]->GetCropPolygon();
    EXPECT_TRUE(polygon.IsValid());
    EXPECT_FALSE(polygon.modified);
    Paint();
    testgui::SaveScreenshot(*frame_, "gelview-crop-polygon");

    // A drag of the second point.
    const wxPoint from = ClientOf(180, 12);
    // The motion without a button lets the view find the polygon point under the mouse before the
    // press takes hold of it. The drag of (-20, 10) client pixels is (-10, 5) in the image at zoom
    // 2.
    Mouse(wxEVT_MOTION, from);
    Mouse(wxEVT_LEFT_DOWN, from, true);
    Mouse(wxEVT_MOTION, from + wxPoint(-20, 10), true);
    Mouse(wxEVT_LEFT_UP, from + wxPoint(-20, 10));
    EXPECT_EQ(Rows("MODIFY_CROP_POLYGON"), 1);
    EXPECT_EQ(Rows("CREATE_CROP_POLYGON"), 1);
}

// A polygon closed by a right click that moved (a band's worth) made the
// polygon but neither zoomed nor used up the skipped menu: the user's next
// right click opened nothing.
TEST_P(GelViewToolsGui, APolygonClosedByARightDragLeavesTheNextRightClickItsMenu)
{
    tools.pressed = 0;  // before spot editing: a right click is the menu's
    Command(view_cmd::kCreateCropPolygon);
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{10, 10}, {180, 12}, {170, 150}})
        Click(ClientOf(x, y));
    // The zoom is kept because the drag below, 40 by 40 client pixels, is large enough to count as
    // a zoom band if the polygon did not claim it.
    const double zoom = view->GetCanvas().GetZoom();
    Mouse(wxEVT_RIGHT_DOWN, ClientOf(15, 140), false, true);
    Mouse(wxEVT_MOTION, ClientOf(15, 140) + wxPoint(40, 40), false, true);
    Mouse(wxEVT_RIGHT_UP, ClientOf(15, 140) + wxPoint(40, 40));
    Settle();
    EXPECT_EQ(Rows("CREATE_CROP_POLYGON"), 1);
    EXPECT_EQ(menus, 0) << "the closing right click opens no menu";
    EXPECT_EQ(view->GetCanvas().GetZoom(), zoom) << "the closing right drag zoomed";

    RightClick(ClientOf(100, 140));  // away from the polygon's points and lines
    EXPECT_EQ(menus, 1) << "the right click after the polygon was made opened no menu";
}

TEST_P(GelViewToolsGui, MatchWithoutAHighlightedSpotNamesTheProblem)
{
    // With all operations allowed, the workflow step cannot be what turns the command down; the
    // missing highlight is.
    experiment->SetAllOperationsAllowed(true);
    std::string seen;
    // The answer is set up first, because the message box is modal and Command returns only after
    // it has closed.
    testgui::AnswerNextModal(wxID_OK, &seen);
    Command(view_cmd::kMatchWithSelected);
    EXPECT_EQ(seen, "Tessarune: Manual matching problem:\nPlease highlight a spot.");
}

TEST_P(GelViewToolsGui, AReadOnlyExperimentRefusesEveryEditAndWritesNothing)
{
    // Counts the rows of every type, including those the fixture wrote, so that an edit of any
    // kind would show.
    const int operations = Count("SELECT COUNT(*) FROM tqt_operations");
    experiment->SetReadOnly(true);
    tools.pressed = spot_tools::kMerge;
    Click(ClientOf(40, 40));
    Click(ClientOf(60, 40));
    tools.pressed = spot_tools::kSplit;
    Mouse(wxEVT_LEFT_DOWN, ClientOf(30, 100), true);
    Mouse(wxEVT_LEFT_UP, ClientOf(110, 100));
    tools.pressed = spot_tools::kSelect;
    Command(view_cmd::kCreateCropPolygon);
    Click(ClientOf(10, 10));
    RightClick(ClientOf(10, 10));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations"), operations);
    EXPECT_EQ(gels[0]->Spots().GetCount(), 4);
    experiment->SetReadOnly(false);
}

TEST_P(GelViewToolsGui, ToolsDoNothingOnAnAverageGel)
{
    // The two clicks are the ones that join the touching spots in the merge test; here the
    // average-gel flag alone stops them.
    gels[0]->SetAverageGel(true);
    tools.pressed = spot_tools::kMerge;
    Click(ClientOf(40, 40));
    Click(ClientOf(60, 40));
    EXPECT_EQ(Rows("MERGE_SPOTS"), 0);
    gels[0]->SetAverageGel(false);
}

TEST_P(GelViewToolsGui, DrawGrowShrinkAndDeleteRunTheirOperations)
{
    // Draw: a freehand loop around an empty place becomes a spot.
    tools.pressed = spot_tools::kDraw;
    const int before = gels[0]->Spots().GetCount();
    const int drawn = Rows("DRAW_SPOT");  // the spots the fixture stored
    // The last point comes back to within a pixel of the first, which closes the loop. The area
    // from 120 to 150 by 30 to 60 touches none of the stored squares.
    const std::vector<std::pair<float, float>> loop = {{120, 30}, {150, 30}, {150, 60}, {120, 60}, {121, 31}};
    Mouse(wxEVT_LEFT_DOWN, ClientOf(loop[0].first, loop[0].second), true);
    for (const auto& [x, y] : loop)
        Mouse(wxEVT_MOTION, ClientOf(x, y), true);
    Mouse(wxEVT_LEFT_UP, ClientOf(121, 31));
    EXPECT_EQ(Rows("DRAW_SPOT"), drawn + 1);
    EXPECT_EQ(gels[0]->Spots().GetCount(), before + 1);

    // Grow without a highlighted spot changes nothing; with one it grows.
    tools.pressed = spot_tools::kGrow;
    Click(ClientOf(50, 100));
    EXPECT_EQ(Rows("STRETCH_SPOT"), 0);
    // Highlighting through the set spares the hover timer. It is done again before the shrink
    // rather than counting on the highlight to outlast the grow.
    set.SetHighlighted(gels[0], &gels[0]->Spots()[2], -1);
    Click(ClientOf(50, 100));
    EXPECT_EQ(Rows("STRETCH_SPOT"), 1);
    tools.pressed = spot_tools::kShrink;
    set.SetHighlighted(gels[0], &gels[0]->Spots()[2], -1);
    Click(ClientOf(50, 100));
    EXPECT_EQ(Rows("SHRINK_SPOT"), 1);

    // Delete selects the spot alone and sends 12430 on to the window.
    int deactivations = 0;
    // Menu commands travel up from the view to its parent windows, so a handler on the frame sees
    // what the view passes on.
    frame_->Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
        if (event.GetId() == view_cmd::kDeactivateSelectedSpots)
            ++deactivations;
    });
    tools.pressed = spot_tools::kDelete;
    Click(ClientOf(90, 100));
    EXPECT_EQ(deactivations, 1);
    EXPECT_TRUE(gels[0]->Spots()[3].selected);
    EXPECT_FALSE(gels[0]->Spots()[2].selected);
    Paint();
    testgui::SaveScreenshot(*frame_, "gelview-tools");
}

TEST_P(GelViewToolsGui, ToolsAreOffOutsideTheSpotEditingStep)
{
    experiment->GetWorkflow().SetStepById(102);
    tools.pressed = spot_tools::kMerge;
    // The tool stays pressed in the bar, yet the view reports 0 because the step is not spot
    // editing, so the clicks below are plain selections.
    EXPECT_EQ(view->GetActiveTool(), 0);
    Click(ClientOf(40, 40));
    Click(ClientOf(60, 40));
    EXPECT_EQ(Rows("MERGE_SPOTS"), 0);
    EXPECT_FALSE(gels[0]->Spots()[0].selected) << "a plain click selects the second spot alone";
    EXPECT_TRUE(gels[0]->Spots()[1].selected);
}

TEST_P(GelViewToolsGui, CropPolygonKeysSelectCopyAndPasteEscapeDeselects)
{
    const auto key = [&](int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = true;
        event.SetEventObject(&view->GetCanvas());
        view->GetCanvas().GetEventHandler()->ProcessEvent(event);
    };
    OutlinePolygon& polygon = gels[0]->GetCropPolygon();
    key('V');
    EXPECT_EQ(Rows("PASTE_CROP_POLYGON"), 0) << "an empty template pastes nothing" ;
    Command(view_cmd::kCreateCropPolygon);
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{10, 10}, {180, 12}, {170, 150}})
        Click(ClientOf(x, y));
    RightClick(ClientOf(170, 150));
    ASSERT_TRUE(polygon.IsValid());
    key('A');
    // flags holds one entry per polygon point, nonzero for a selected one. all_of also holds for
    // an empty vector, so the IsValid check before it matters.
    EXPECT_TRUE(std::all_of(polygon.flags.begin(), polygon.flags.end(), [](uint8_t f) { return f != 0; }));
    Paint();
    testgui::SaveScreenshot(*frame_, "gelview-crop-selected");
    Command(view_cmd::kEscape);
    EXPECT_TRUE(std::none_of(polygon.flags.begin(), polygon.flags.end(), [](uint8_t f) { return f != 0; }));
    key('C');
    key('V');
    EXPECT_EQ(Rows("PASTE_CROP_POLYGON"), 0) << "Ctrl+V on a complete polygon does nothing";
    // The second gel takes the copied polygon.
    auto* second = new GelView(frame_, set, gels[1], nullptr, comparison.get());
    frame_->GetSizer()->Add(second, 1, wxEXPAND);
    frame_->Layout();
    // The lower-case code is sent here where the lambda used 'V'; both must paste. OnKey returns
    // false for a key it has used.
    wxKeyEvent paste(wxEVT_KEY_DOWN);
    paste.m_keyCode = 'v';
    paste.m_controlDown = true;
    EXPECT_FALSE(second->OnKey(paste)) << "the key is used";
    EXPECT_EQ(Rows("PASTE_CROP_POLYGON"), 1);
    EXPECT_TRUE(gels[1]->GetCropPolygon().Equals(polygon));
}

TEST_P(GelViewToolsGui, VectorsOfAPairMatchPaintOnItsSecondGel)
{
    // Vectors (in memory only) from the spot of gel 1 to both of gel 0's
    // first two spots: one primary, one by hand; and one of length 0.
    PairMatch* match = experiment->GetMatchMatrix().GetOrCreateMatch(-1, gels[0], gels[1]);
    ASSERT_NE(match, nullptr);
    // The vectors are painted on the match's Gel1, which is why the view below shows gels[1] and
    // the vectors start at its spot.
    ASSERT_EQ(match->Gel1(), gels[1]);
    match->AddVector(-1, &gels[1]->Spots()[0], &gels[0]->Spots()[0], MatchVector::kPrimary);
    // The hand vector goes to index 2, the square at 40 to 60 by 90 to 110, and so is far longer
    // than the primary one, whose two squares lie 2 and 1 pixels apart.
    match->AddVector(-1, &gels[1]->Spots()[0], &gels[0]->Spots()[2], MatchVector::kHand);
    // Both objects are locals that the new view points to, so the view is destroyed at the end of
    // the test, before they are.
    PairOnlyMultiMatch pair(experiment, match);
    GelComparison pairComparison(&pair);
    pairComparison.AddGel(gels[0]);
    pairComparison.AddGel(gels[1]);
    auto* second = new GelView(frame_, set, gels[1], nullptr, &pairComparison);
    view->Hide();
    frame_->GetSizer()->Clear(false);
    frame_->GetSizer()->Add(second, 1, wxEXPAND);
    frame_->Layout();
    set.SetChecked(gel_view_checks::kShowVectors, true);
    set.SetView(2.0, 200, 160, true);
    second->Redraw();
    second->GetCanvas().PaintNow();
    Settle();
    testgui::SaveScreenshot(*frame_, "gelview-vectors");

    // Paints the overlays alone on white and counts the pixels of exactly one colour.
    // PaintOverlays reads the check marks on each call, so no redraw is needed between changing
    // one and counting again.
    const auto countColour = [&](const wxColour& colour) {
        wxBitmap picture(second->GetCanvas().GetClientSize());
        {
            wxMemoryDC memory(picture);
            memory.SetBackground(*wxWHITE_BRUSH);
            memory.Clear();
            second->PaintOverlays(memory, second->GetCanvas().GetLastOriginX(), second->GetCanvas().GetLastOriginY(),
                                  second->GetCanvas().GetZoom(), picture.GetWidth(), picture.GetHeight());
        }
        const wxImage image = picture.ConvertToImage();
        int n = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                n += image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                     image.GetBlue(x, y) == colour.Blue();
        return n;
    };
    EXPECT_GT(countColour(wxColour(0, 192, 0)), 10) << "the primary vector";
    const int cyan = countColour(*wxCYAN);
    set.SetChecked(gel_view_checks::kHideHandVectors, true);
    // Cyan is compared by difference, which allows for other things drawn in that colour; the
    // primary green must drop to 0.
    EXPECT_GT(cyan - countColour(*wxCYAN), 10) << "the hand vector";
    set.SetChecked(gel_view_checks::kHideHandVectors, false);
    set.SetChecked(gel_view_checks::kHidePrimaryVectors, true);
    EXPECT_EQ(countColour(wxColour(0, 192, 0)), 0) << "hidden primary vectors";
    set.SetChecked(gel_view_checks::kHidePrimaryVectors, false);
    second->Destroy();
    Settle();
}

TEST_P(GelViewToolsGui, ARealGelAfterDetectionPaintsOutlinesAndDetailLabels)
{
    const char* path = "../shared/data/gels/plasma-2de-gray.png";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is missing";
    spotdetection::Services previous = spotdetection::SetServices({});
    RegisterSpotDetection();
    experiment->SetAllOperationsAllowed(true);
    GelGroup* group = experiment->CreateGroup();
    ASSERT_NE(group, nullptr);
    Gel* gel = group->AddGelForFile(path);
    ASSERT_NE(gel, nullptr);
    {
        RecordingProgressScope scope;
        EXPECT_TRUE(OperationManager::DetectSpots(*experiment, {gel}));
    }
    spotdetection::SetServices(std::move(previous));
    EXPECT_GT(gel->SpotCount(), 50) << "a plausible number of spots on a real gel";

    auto* real = new GelView(frame_, set, gel, nullptr, nullptr);
    frame_->GetSizer()->Clear(false);
    view->Hide();
    frame_->GetSizer()->Add(real, 1, wxEXPAND);
    frame_->SetSize(wxSize(900, 700));
    frame_->Layout();
    Settle();
    set.SetChecked(gel_view_checks::kShowSpotOutlines, true);
    set.SetView(1.0, 568, 564, true);
    real->Redraw();
    real->GetCanvas().PaintNow();
    Settle();
    testgui::SaveScreenshot(*frame_, "gelview-real-outlines");
    set.CycleSpotIdMode();
    set.CycleSpotIdMode();
    // Both coordinates double with the zoom, 568 to 1136 and 564 to 1128, so the same image point
    // stays in view.
    set.SetView(2.0, 1136, 1128, true);
    real->Redraw();
    real->GetCanvas().PaintNow();
    Settle();
    EXPECT_FALSE(real->GetLabelRegion().IsEmpty());
    testgui::SaveScreenshot(*frame_, "gelview-real-labels");
}

TEST_P(GelViewToolsGui, AGelWhoseImageCannotBeLoadedShowsNoSpotsAndTakesClicks)
{
    experiment->SetAllOperationsAllowed(true);
    GelGroup* group = experiment->CreateGroup();
    ASSERT_NE(group, nullptr);
    Gel* missing = group->AddGelForFile((images_ / "no-such-gel.png").string());
    // Refusing a file that does not exist is an accepted outcome as well; then there is no gel to
    // show.
    if (missing == nullptr)
        GTEST_SKIP() << "a gel without image file is not added";
    auto* broken = new GelView(frame_, set, missing, nullptr, nullptr);
    frame_->GetSizer()->Add(broken, 1, wxEXPAND);
    frame_->Layout();
    broken->Redraw();
    broken->GetCanvas().PaintNow();
    Settle();
    // A release with no press before it: the view has no drag or selection under way and must
    // still take the event.
    wxMouseEvent click(wxEVT_LEFT_UP);
    click.SetEventObject(&broken->GetCanvas());
    broken->GetCanvas().GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(missing->SpotCount(), 0);
}

TEST_P(GelViewToolsGui, AGelWithoutSpotsTakesToolsAndClicks)
{
    auto* empty = new GelView(frame_, set, gels[1], nullptr, comparison.get());
    // The spots are removed after the view has been made, so the view meets a list that became
    // empty under it.
    gels[1]->Spots().Clear();
    frame_->GetSizer()->Add(empty, 1, wxEXPAND);
    frame_->Layout();
    Settle();
    for (int tool : {spot_tools::kSelect, spot_tools::kMerge, spot_tools::kSplit, spot_tools::kGrow}) {
        tools.pressed = tool;
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.m_leftDown = true;
        down.SetEventObject(&empty->GetCanvas());
        empty->GetCanvas().GetEventHandler()->ProcessEvent(down);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetEventObject(&empty->GetCanvas());
        empty->GetCanvas().GetEventHandler()->ProcessEvent(up);
    }
    EXPECT_EQ(Rows("MERGE_SPOTS") + Rows("SPLIT_SPOT") + Rows("STRETCH_SPOT"), 0);
}

// SQLite is the only engine listed, so each test of the fixture runs once; another engine added
// here would run them all again on it.
INSTANTIATE_TEST_SUITE_P(Engines, GelViewToolsGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
