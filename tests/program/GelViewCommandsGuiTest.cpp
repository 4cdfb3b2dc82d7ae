// The gel view in the running program: the spot tools of the tool row used
// on a real gel, the selection commands and Escape, spot labels, the colour
// and fill modes, the views' toolbars, crop polygons through the menu and the
// popup, the popup's Metadata... and Pre-Matching Filter..., and Remove from
// View on the Pair-Matches page. Everything goes in as the program's own
// input: tools clicked in the tool row, menu items, keys, popup choices and
// mouse events on the view's canvas.
#include "app/MainFrame.h"
#include "app/OperationHistoryDialog.h"
#include "compare/MatchMatrixFrame.h"
#include "compare/PairMatchWindow.h"
#include "compare/RangeSliderCtrl.h"
#include "compare/RangeSliderPanel.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/base/Image16.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/MultiMatch.h"
#include "core/spot/EditablePolygon.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "gui/CommandIds.h"
#include "model/results/AnalysisSetCommandStates.h"
#include "model/results/AnalysisSetGridCells.h"
#include "model/results/AnalysisSetList.h"
#include "metadata/MetadataGridPanel.h"
#include "metadata/MetadataPanelDialog.h"
#include "metadata/MetadataTextValueDialog.h"
#include "results/AnalysisSetFrame.h"
#include "results/AnalysisSetGrid.h"
#include "results/PreMatchingFilterDialog.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"
#include "viewer/SpotTools.h"
#include "viewer/ViewSetMember.h"
#include "viewer/ZoomToolbar.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/CommandRowHelpers.h"
#include "tests/program/ProgramHarness.h"
#include "tests/program/ViewPicture.h"
#include "tests/viewer/CanvasMouse.h"

#include <cmath>
#include <optional>

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/tooltip.h>

namespace programtest {
namespace {

class GelViewCommandsGui : public ProgramGui {
protected:
    // GTK shows tooltips for the widget under the X pointer, wherever the
    // test's input goes; views made and destroyed under it leave GTK a dead
    // widget to show one for. The tests look at no tooltip.
    void SetUp() override
    {
        ProgramGui::SetUp();
        wxToolTip::Enable(false);
    }
    void TearDown() override
    {
        ProgramGui::TearDown();
        wxToolTip::Enable(true);
    }

    GelView& View()
    {
        GelView* view = ShownGelView();
        EXPECT_NE(view, nullptr) << "no gel view shows";
        return *view;
    }

    // The client point of the image point (x, y) as the view painted last.
    wxPoint ClientOf(GelView& view, float x, float y)
    {
        ImageCanvas& canvas = view.GetCanvas();
        const double zoom = canvas.GetZoom();
        return {static_cast<int>((x + 0.5) * zoom) - canvas.GetLastOriginX(),
                static_cast<int>((y + 0.5) * zoom) - canvas.GetLastOriginY()};
    }

    bool Inside(GelView& view, const wxPoint& at, int margin)
    {
        const wxSize size = view.GetCanvas().GetClientSize();
        return at.x >= margin && at.y >= margin && at.x < size.x - margin && at.y < size.y - margin;
    }

    // Mouse input on the view's canvas, as a person's hand gives it.
    void Mouse(GelView& view, wxEventType type, const wxPoint& at, bool leftDown = false, bool control = false)
    {
        SendCanvasMouse(view.GetCanvas(), type, at.x, at.y, control, leftDown);
    }
    void Click(GelView& view, const wxPoint& at)
    {
        Mouse(view, wxEVT_MOTION, at);
        Mouse(view, wxEVT_LEFT_DOWN, at, true);
        Mouse(view, wxEVT_LEFT_UP, at);
        RunIdle();
    }
    void RightClick(GelView& view, const wxPoint& at)
    {
        wxMouseEvent down(wxEVT_RIGHT_DOWN);
        down.SetPosition(at);
        down.SetRightDown(true);
        down.SetEventObject(&view.GetCanvas());
        view.GetCanvas().GetEventHandler()->ProcessEvent(down);
        wxMouseEvent up(wxEVT_RIGHT_UP);
        up.SetPosition(at);
        up.SetEventObject(&view.GetCanvas());
        view.GetCanvas().GetEventHandler()->ProcessEvent(up);
        RunIdle();
    }
    // A split line dragged across the spot, from left to right.
    void DragSplitLine(GelView& view, const Spot& spot)
    {
        const wxPoint from = ClientOf(view, spot.x - spot.r - 3, spot.y);
        const wxPoint to = ClientOf(view, spot.x + spot.r + 3, spot.y);
        Mouse(view, wxEVT_MOTION, from);
        Mouse(view, wxEVT_LEFT_DOWN, from, true);
        Mouse(view, wxEVT_MOTION, wxPoint((from.x + to.x) / 2, (from.y + to.y) / 2), true);
        Mouse(view, wxEVT_MOTION, to, true);
        Mouse(view, wxEVT_LEFT_UP, to);
        RunIdle();
    }
    // The pointer rests over the point: what the hover timer then does.
    void Hover(GelView& view, const wxPoint& at)
    {
        Mouse(view, wxEVT_MOTION, at);
        view.HighlightSpotUnderMouse();
        RunIdle();
    }

    // The canvas as the screen shows it.
    wxImage Picture(GelView& view) { return ScreenPicture(Frame(), view.GetCanvas()); }

    // Active spots of the gel that show well inside the canvas, largest
    // first.
    std::vector<Spot*> VisibleSpots(GelView& view)
    {
        testgui::Settle(Frame());  // where the view painted last
        std::vector<Spot*> spots;
        for (Spot& spot : view.GetGel()->Spots().Spots()) {
            if (spot.active && spot.r >= 2 && Inside(view, ClientOf(view, spot.x, spot.y), 30))
                spots.push_back(&spot);
        }
        std::sort(spots.begin(), spots.end(), [](const Spot* a, const Spot* b) { return a->r > b->r; });
        return spots;
    }

    // An image point inside the canvas that no spot comes near.
    std::optional<wxPoint> EmptyPlace(GelView& view, float clearance)
    {
        const wxSize size = view.GetCanvas().GetClientSize();
        for (int cy = 40; cy < size.y - 40; cy += 8) {
            for (int cx = 40; cx < size.x - 40; cx += 8) {
                const wxPoint image = view.GetCanvas().ClientToImage(cx, cy);
                const Image16& picture = view.GetGel()->GetDisplayImage();
                if (image.x < 15 || image.y < 15 || image.x >= picture.width - 15 || image.y >= picture.height - 15)
                    continue;
                bool clear = true;
                for (const Spot& spot : view.GetGel()->Spots().Spots()) {
                    if (std::hypot(spot.x - image.x, spot.y - image.y) < spot.r + clearance) {
                        clear = false;
                        break;
                    }
                }
                if (clear)
                    return image;
            }
        }
        return std::nullopt;
    }

    int CurrentSpots() { return Count("SELECT COUNT(*) FROM tqt_spots WHERE valid_to IS NULL"); }

    // Undo in the operation history: the row of the latest operation of the
    // type, View, Undo (the question answered Yes); the history window is
    // closed afterwards when it stays.
    void UndoThroughHistory(const std::string& type)
    {
        ViewStateBefore(type);
        ASSERT_FALSE(HasFatalFailure());
        UndoShownState();
    }

    // Selects the first shown spot of a superspot by a click and chooses
    // "Metadata..." from the view's popup there; the panel it opened (null
    // when none), and the superspot in `clicked`.
    MetadataPanelDialog* OpenMetadataOfAClickedSuperspot(SuperSpot*& clicked)
    {
        GelView& view = View();
        if (HasFailure() || !ChooseMenuItem(cmd::kDeselectAllSpots))
            return nullptr;
        Spot* linked = nullptr;
        for (Spot* spot : VisibleSpots(view)) {
            if (spot->GetSuperSpot() != nullptr) {
                linked = spot;
                break;
            }
        }
        if (linked == nullptr) {
            ADD_FAILURE() << "no spot of a superspot shows";
            return nullptr;
        }
        const wxPoint at = ClientOf(view, linked->x, linked->y);
        Click(view, at);
        clicked = Selection() != nullptr ? Selection()->GetSingleSelectedSuperSpot() : nullptr;
        if (clicked == nullptr) {
            ADD_FAILURE() << "the click selected no superspot";
            return nullptr;
        }
        testgui::Settle(Frame());  // the view counts its selected spots as it paints
        PopupSeen seen;
        AnswerNextPopup(cmd::kSuperSpotMetadata, seen);
        RightClick(view, at);
        EXPECT_TRUE(seen.shown);
        EXPECT_TRUE(seen.chosen) << "Metadata... is disabled";
        return rows::ShownWindow<MetadataPanelDialog>();
    }

    GelComparison* Selection()
    {
        MultiMatch* match = Window() != nullptr ? Window()->GetActiveMatch() : nullptr;
        return match != nullptr ? &match->Comparison() : nullptr;
    }
};

TEST_P(GelViewCommandsGui, TheSpotToolsOfTheToolRowEditARealGelAndUndoRestoresIt)
{
    EnterState(State::Step103);
    ASSERT_FALSE(HasFatalFailure());
    GelView& view = View();
    ASSERT_FALSE(HasFailure());
    testgui::Settle(Frame());
    const int spotsBefore = CurrentSpots();

    // Draw: a freehand loop around an empty place becomes one spot.
    ASSERT_TRUE(ClickTool(spot_tools::kDraw)) << "the Draw tool is disabled";
    EXPECT_TRUE(Tool(spot_tools::kDraw).checked);
    EXPECT_EQ(view.GetActiveTool(), spot_tools::kDraw) << "the view does not see the pressed tool";
    const std::optional<wxPoint> empty = EmptyPlace(view, 10);
    ASSERT_TRUE(empty.has_value()) << "no empty place on the gel";
    const float side = 5;
    const auto at = [&](float dx, float dy) {
        return ClientOf(view, static_cast<float>(empty->x) + dx, static_cast<float>(empty->y) + dy);
    };
    const std::vector<wxPoint> loop = {at(-side, -side), at(side, -side), at(side, side), at(-side, side),
                                       at(-side, -side + 1)};
    const int draws = Operations("DRAW_SPOT");
    Mouse(view, wxEVT_MOTION, loop[0]);
    Mouse(view, wxEVT_LEFT_DOWN, loop[0], true);
    for (const wxPoint& point : loop)
        Mouse(view, wxEVT_MOTION, point, true);
    Screenshot("program-spot-being-drawn");
    Mouse(view, wxEVT_LEFT_UP, loop.back());
    RunIdle();
    EXPECT_EQ(Operations("DRAW_SPOT"), draws + 1) << "one operation for the drawn spot";
    EXPECT_EQ(CurrentSpots(), spotsBefore + 1);

    // A right click goes back to Select, shown in the tool row; another one
    // back to the tool used last.
    RightClick(view, at(0, 0));
    EXPECT_TRUE(Tool(spot_tools::kSelect).checked) << "the tool row does not show Select";
    EXPECT_FALSE(Tool(spot_tools::kDraw).checked);
    RightClick(view, at(0, 0));
    EXPECT_TRUE(Tool(spot_tools::kDraw).checked) << "the second right click did not bring Draw back";

    std::vector<Spot*> spots = VisibleSpots(view);
    ASSERT_GE(spots.size(), 4u) << "too few spots show";

    // Grow and Shrink: the spot under the resting pointer.
    ASSERT_TRUE(ClickTool(spot_tools::kGrow));
    const wxPoint big = ClientOf(view, spots[0]->x, spots[0]->y);
    Hover(view, big);
    const int grows = Operations("STRETCH_SPOT");
    Click(view, big);
    EXPECT_EQ(Operations("STRETCH_SPOT"), grows + 1) << "Grow";
    ASSERT_TRUE(ClickTool(spot_tools::kShrink));
    Hover(view, big);
    const int shrinks = Operations("SHRINK_SPOT");
    Click(view, big);
    EXPECT_EQ(Operations("SHRINK_SPOT"), shrinks + 1) << "Shrink";

    // Split: a line across the largest spot.
    ASSERT_TRUE(ClickTool(spot_tools::kSplit));
    spots = VisibleSpots(view);
    ASSERT_FALSE(spots.empty());
    const int splits = Operations("SPLIT_SPOT");
    DragSplitLine(view, *spots[0]);
    EXPECT_GE(Operations("SPLIT_SPOT"), splits + 1) << "Split";

    // Merge: the two halves touch.
    spots = VisibleSpots(view);
    const Spot* first = nullptr;
    const Spot* second = nullptr;
    for (size_t i = 0; i < spots.size() && first == nullptr; ++i) {
        for (size_t j = i + 1; j < spots.size(); ++j) {
            if (std::hypot(spots[i]->x - spots[j]->x, spots[i]->y - spots[j]->y) < 0.8 * (spots[i]->r + spots[j]->r)) {
                first = spots[i];
                second = spots[j];
                break;
            }
        }
    }
    ASSERT_NE(first, nullptr) << "no two touching spots";
    const wxPoint one = ClientOf(view, first->x, first->y);
    const wxPoint two = ClientOf(view, second->x, second->y);
    ASSERT_TRUE(ClickTool(spot_tools::kMerge));
    // Nothing else selected, so that the two clicks merge only these.
    ASSERT_TRUE(ChooseMenuItem(cmd::kDeselectAllSpots));
    const int merges = Operations("MERGE_SPOTS");
    Click(view, one);
    Click(view, two);
    EXPECT_EQ(Operations("MERGE_SPOTS"), merges + 1) << "Merge";

    // Delete: the spot goes out of the analysis through Deactivate.
    spots = VisibleSpots(view);
    ASSERT_FALSE(spots.empty());
    Spot& victim = *spots.back();
    const int victimId = victim.id;
    ASSERT_TRUE(ClickTool(spot_tools::kDelete));
    const int deactivations = Operations("DEACTIVATE_SPOTS");
    Click(view, ClientOf(view, victim.x, victim.y));
    EXPECT_EQ(Operations("DEACTIVATE_SPOTS"), deactivations + 1) << "Delete";
    const Spot* gone = view.GetGel()->Spots().FindById(victimId);
    ASSERT_NE(gone, nullptr);
    EXPECT_FALSE(gone->active);

    // Select: a click selects the spot under it.
    ASSERT_TRUE(ClickTool(spot_tools::kSelect));
    spots = VisibleSpots(view);
    ASSERT_FALSE(spots.empty());
    const int selectedId = spots[0]->id;
    Click(view, ClientOf(view, spots[0]->x, spots[0]->y));
    ASSERT_NE(view.GetGel()->Spots().FindById(selectedId), nullptr);
    EXPECT_TRUE(view.GetGel()->Spots().FindById(selectedId)->selected);
    Screenshot("program-spot-tools-used");

    // Undo through the operation history: the state before the drawn spot.
    UndoThroughHistory("DRAW_SPOT");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(CurrentSpots(), spotsBefore) << "the undo did not bring the spots back";
}

// Regression: the status line kept the spot counts that the press of a
// split showed, and it described a gel of an experiment closed since.
TEST_P(GelViewCommandsGui, TheStatusLineShowsTheCountsAfterASplitAndNothingAfterClose)
{
    EnterState(State::Step103);
    ASSERT_FALSE(HasFatalFailure());
    GelView& view = View();
    ASSERT_TRUE(ClickTool(spot_tools::kSplit));
    const std::vector<Spot*> spots = VisibleSpots(view);
    ASSERT_FALSE(spots.empty());
    const int before = view.GetGel()->SpotCount();
    DragSplitLine(view, *spots[0]);
    ASSERT_GT(view.GetGel()->SpotCount(), before) << "nothing was split";
    const wxString shown = Frame().GetStatusBar()->GetStatusText(0);
    EXPECT_EQ(shown.utf8_string(), view.GetGel()->GetDescription());
    EXPECT_NE(shown.Find(wxString::Format(" %d spots (", view.GetGel()->SpotCount())), wxNOT_FOUND) << shown;
    // The frame's picture ends above its status line: the line's own.
    testgui::SaveScreenshot(*Frame().GetStatusBar(), "program-status-line-after-split");

    ASSERT_TRUE(ChooseMenuItem(cmd::kCloseExperiment)) << "File > Close Experiment is disabled";
    RunIdle();
    EXPECT_EQ(Frame().GetStatusBar()->GetStatusText(0).utf8_string(), "")
        << "the status line describes a gel of a closed window";
    testgui::SaveScreenshot(*Frame().GetStatusBar(), "program-status-line-after-close");
}

TEST_P(GelViewCommandsGui, SelectionCommandsAndEscapeInTheGelView)
{
    EnterState(State::Step103);
    ASSERT_FALSE(HasFatalFailure());
    GelComparison* selection = Selection();
    ASSERT_NE(selection, nullptr);
    ASSERT_TRUE(ChooseMenuItem(cmd::kSelectAllSpots)) << "Select All Spots is disabled";
    EXPECT_TRUE(selection->HasSelection());
    // Escape in the view: its accelerator sends Deselect All to it.
    GelView& view = View();
    testgui::SendMenuCommand(view, gel_view_commands::kEscape);
    RunIdle();
    EXPECT_FALSE(selection->HasSelection()) << "Escape in the view did not deselect";
    // "*" inverts the (empty) selection: every shown spot.
    EXPECT_TRUE(PressKey("*"));
    EXPECT_TRUE(selection->HasSelection()) << "Invert";
    // Escape on the main window's menu accelerator.
    EXPECT_TRUE(PressKey("Esc"));
    EXPECT_FALSE(selection->HasSelection()) << "Esc";
    ASSERT_TRUE(ChooseMenuItem(cmd::kInvertSpotSelection));
    EXPECT_TRUE(selection->HasSelection()) << "Invert Spot Selection";
    ASSERT_TRUE(ChooseMenuItem(cmd::kDeselectAllSpots));
    EXPECT_FALSE(selection->HasSelection()) << "Deselect All Spots";
}

// Regression: Invert Spot Selection emptied the selection first, as Select
// All does, so the one clicked superspot stayed selected with all the
// others. Inverted, the clicked superspot is the one unselected and every
// other active superspot is selected; Select All after it selects them all.
TEST_P(GelViewCommandsGui, InvertSpotSelectionUnselectsTheClickedSuperspotAndSelectsEveryOtherActiveOne)
{
    EnterState(State::Step103Selection);
    ASSERT_FALSE(HasFatalFailure());
    struct Input {
        const char* name;
        std::function<bool()> invert;
    };
    const Input inputs[] = {
        {"Edit > Invert Spot Selection", [this] { return ChooseMenuItem(cmd::kInvertSpotSelection); }},
        {"the key *", [this] { return PressKey("*"); }},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        SuperSpot* clicked = SelectOneSuperSpot();
        ASSERT_NE(clicked, nullptr);
        GelComparison* selection = Selection();
        ASSERT_NE(selection, nullptr);
        ASSERT_EQ(selection->CountSelectedSuperSpots(), 1);
        ASSERT_TRUE(input.invert());
        RunIdle();
        int others = 0;
        for (int i = 0; i < selection->GetSuperSpotCount(); ++i) {
            const ComparedSuperSpot compared(*selection->GetSuperSpot(i), *selection);
            if (&compared.Get() == clicked) {
                EXPECT_FALSE(compared.IsAnySpotSelected()) << "the clicked superspot is still selected";
            } else if (compared.HasActiveSpot()) {
                EXPECT_TRUE(compared.AreAllSpotsSelected()) << "superspot " << i << " was not selected";
                ++others;
            }
        }
        EXPECT_GT(others, 1) << "too few superspots to tell inverting from selecting all";

        ASSERT_TRUE(ChooseMenuItem(cmd::kSelectAllSpots)) << "Select All Spots is disabled";
        for (int i = 0; i < selection->GetSuperSpotCount(); ++i) {
            const ComparedSuperSpot compared(*selection->GetSuperSpot(i), *selection);
            if (compared.HasActiveSpot()) {
                EXPECT_TRUE(compared.AreAllSpotsSelected()) << "superspot " << i << " after Select All";
            }
        }
        EXPECT_TRUE(ComparedSuperSpot(*clicked, *selection).AreAllSpotsSelected()) << "the clicked one";
    }
}

// With one superspot selected the deactivation asks nothing (with two or
// more it asks first, DeactivateThenReactivate...), and that superspot alone
// goes out of the analysis.
TEST_P(GelViewCommandsGui, DeactivatingOneSelectedSuperspotAsksNothing)
{
    EnterState(State::Step103Selection);
    ASSERT_FALSE(HasFatalFailure());
    GelComparison* selection = Selection();
    ASSERT_NE(selection, nullptr);
    SuperSpot* clicked = selection->GetSingleSelectedSuperSpot();
    ASSERT_NE(clicked, nullptr);
    int active = 0;
    for (int i = 0; i < selection->GetSuperSpotCount(); ++i)
        active += ComparedSuperSpot(*selection->GetSuperSpot(i), *selection).HasActiveSpot() ? 1 : 0;
    const int deactivations = Operations("DEACTIVATE_SPOTS");
    // The modal guard fails the test on any question.
    ASSERT_TRUE(ChooseMenuItem(cmd::kDeactivateSelectedSpots)) << "Deactivate Selected Spots is disabled";
    EXPECT_EQ(Operations("DEACTIVATE_SPOTS"), deactivations + 1);
    EXPECT_FALSE(ComparedSuperSpot(*clicked, *selection).HasActiveSpot());
    int still = 0;
    for (int i = 0; i < selection->GetSuperSpotCount(); ++i)
        still += ComparedSuperSpot(*selection->GetSuperSpot(i), *selection).HasActiveSpot() ? 1 : 0;
    EXPECT_EQ(still, active - 1) << "other superspots went too";
    EXPECT_FALSE(selection->HasSelection()) << "the selection is emptied";
}

TEST_P(GelViewCommandsGui, DeactivateThenReactivateTakesSpotsOutOfTheStatisticsAndBack)
{
    EnterState(State::Step103Selection);
    ASSERT_FALSE(HasFatalFailure());
    // Every superspot: the deactivation asks first.
    ASSERT_TRUE(ChooseMenuItem(cmd::kSelectAllSpots));
    const std::string inactive = "SELECT COUNT(*) FROM tqt_spots WHERE valid_to IS NULL AND actv = 0";
    const int before = Count(inactive);
    const int deactivations = Operations("DEACTIVATE_SPOTS");
    testgui::AnswerNextModal(wxID_YES);
    ASSERT_TRUE(PressKey("Del")) << "Del is no accelerator";
    EXPECT_EQ(Operations("DEACTIVATE_SPOTS"), deactivations + 1);
    EXPECT_GT(Count(inactive), before);
    // The inactive spots show again, are selected, and come back.
    if (MenuItem(cmd::kShowOnlyActiveSpots).checked) {
        ASSERT_TRUE(ChooseMenuItem(cmd::kShowOnlyActiveSpots));
    }
    ASSERT_TRUE(ChooseMenuItem(cmd::kSelectAllSpots));
    const int activations = Operations("ACTIVATE_SPOTS");
    testgui::AnswerNextModal(wxID_YES);
    ASSERT_TRUE(PressKey("Ins")) << "Ins is no accelerator";
    EXPECT_EQ(Operations("ACTIVATE_SPOTS"), activations + 1);
    EXPECT_EQ(Count(inactive), before);
}

TEST_P(GelViewCommandsGui, ShowSpotIdsCyclesTheLabelsAndALabelCanBeDragged)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    GelView& view = View();
    ASSERT_FALSE(HasFailure());
    GelViewSet& views = Window()->GetZoomView()->GetViewSet();
    // Labels on a few spots: a click selects one spot (and its superspot).
    ASSERT_TRUE(ChooseMenuItem(cmd::kDeselectAllSpots));
    std::vector<Spot*> spots = VisibleSpots(view);
    ASSERT_GE(spots.size(), 2u);
    Click(view, ClientOf(view, spots[0]->x, spots[0]->y));
    Mouse(view, wxEVT_MOTION, ClientOf(view, spots[1]->x, spots[1]->y), false);
    Mouse(view, wxEVT_LEFT_DOWN, ClientOf(view, spots[1]->x, spots[1]->y), true, true);
    Mouse(view, wxEVT_LEFT_UP, ClientOf(view, spots[1]->x, spots[1]->y), false, true);
    RunIdle();
    const wxImage plain = Picture(view);
    EXPECT_TRUE(view.GetLabelRegion().IsEmpty());

    ASSERT_TRUE(ChooseMenuItem(cmd::kShowSpotIds)) << "Show Spot Ids is disabled";
    EXPECT_EQ(views.GetSpotIdMode(), 1);
    EXPECT_TRUE(MenuItem(cmd::kShowSpotIds).checked);
    const wxImage mode1 = Picture(view);
    EXPECT_GT(DifferentPixels(plain, mode1), 50) << "no labels were drawn";
    EXPECT_FALSE(view.GetLabelRegion().IsEmpty());
    Screenshot("program-spot-labels-mode1");

    // A label dragged away from its spot stays where it was put.
    const wxRect box = view.GetLabelRegion().GetBox();
    wxPoint grip(-1, -1);
    for (int y = box.y; y < box.GetBottom() && grip.x < 0; ++y) {
        for (int x = box.x; x < box.GetRight(); ++x) {
            if (view.GetLabelRegion().Contains(x, y) == wxInRegion) {
                grip = wxPoint(x + 2, y + 2);
                break;
            }
        }
    }
    ASSERT_GE(grip.x, 0);
    const wxPoint drop = grip + wxPoint(40, 30);
    Mouse(view, wxEVT_MOTION, grip);
    Mouse(view, wxEVT_LEFT_DOWN, grip, true);
    Mouse(view, wxEVT_MOTION, grip + wxPoint(20, 15), true);
    Mouse(view, wxEVT_MOTION, drop, true);
    Mouse(view, wxEVT_LEFT_UP, drop);
    RunIdle();
    Picture(view);
    EXPECT_EQ(view.GetLabelRegion().Contains(drop.x, drop.y), wxInRegion) << "the label did not move";
    Screenshot("program-spot-label-dragged");

    ASSERT_TRUE(PressKey("I"));
    EXPECT_EQ(views.GetSpotIdMode(), 2);
    EXPECT_TRUE(MenuItem(cmd::kShowSpotIds).checked);
    const wxImage mode2 = Picture(view);
    EXPECT_GT(DifferentPixels(mode1, mode2), 50) << "mode 2 looks as mode 1";
    Screenshot("program-spot-labels-mode2");

    ASSERT_TRUE(ChooseMenuItem(cmd::kShowSpotIds));
    EXPECT_EQ(views.GetSpotIdMode(), 0);
    EXPECT_FALSE(MenuItem(cmd::kShowSpotIds).checked);
    Picture(view);
    EXPECT_TRUE(view.GetLabelRegion().IsEmpty()) << "labels left after mode 0";
}

TEST_P(GelViewCommandsGui, ColourModeChangesThePictureAndBack)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    GelView& view = View();
    ASSERT_FALSE(HasFailure());
    const wxImage grey = Picture(view);
    const bool colour = view.GetGel()->ColourDisplay();
    ASSERT_TRUE(PressKey("K"));
    EXPECT_NE(view.GetGel()->ColourDisplay(), colour);
    const wxImage coloured = Picture(view);
    EXPECT_GT(DifferentPixels(grey, coloured), grey.GetWidth() * grey.GetHeight() / 10)
        << "K did not change the picture";
    Screenshot("program-colour-mode");
    ASSERT_TRUE(PressKey("K"));
    EXPECT_EQ(view.GetGel()->ColourDisplay(), colour);
    EXPECT_LT(DifferentPixels(grey, Picture(view)), grey.GetWidth() * grey.GetHeight() / 100)
        << "the second K did not bring the grey picture back";
}

TEST_P(GelViewCommandsGui, DFillsAndOutlinesTheSpotsOfAShownColouredAnalysisSet)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    GelView& view = View();
    ASSERT_FALSE(HasFailure());
    GelViewSet& views = Window()->GetZoomView()->GetViewSet();
    // Selected spots are drawn in the selection pen whatever their sets.
    ASSERT_TRUE(ChooseMenuItem(cmd::kDeselectAllSpots));
    const wxImage plain = Picture(view);

    // The set colours as a person turns them on: Tools > Analysis Sets...,
    // New > Analysis Set (which holds every superspot), a click on the new
    // set's "Colored" check in the sets grid.
    ASSERT_TRUE(ChooseMenuItem(cmd::kAnalysisSets)) << "Tools > Analysis Sets... is disabled";
    AnalysisSetFrame* sets = rows::ShownWindow<AnalysisSetFrame>();
    ASSERT_NE(sets, nullptr) << "the menu opened no analysis-sets window";
    testgui::Settle(*sets);
    ASSERT_TRUE(rows::ChooseWindowMenuItem(*sets, analysis_set_commands::kNewSet)) << "New > Analysis Set is disabled";
    AnalysisSetList& list = sets->List();
    const int row = list.SetCount() - 1;
    ASSERT_GE(row, 0);
    AnalysisSetGrid& grid = sets->SetGrid();
    wxGridEvent click(grid.GetId(), wxEVT_GRID_CELL_LEFT_CLICK, &grid, row, analysis_set_grid::kColouredColumn);
    grid.GetEventHandler()->ProcessEvent(click);
    RunIdle();
    ASSERT_TRUE(analysis_set_grid::CellBool(list, row, analysis_set_grid::kColouredColumn)) << "the set is not coloured";
    EXPECT_TRUE(analysis_set_grid::CellBool(list, row, analysis_set_grid::kVisibleColumn));
    // The floating window would stand over the view in the pictures.
    sets->Hide();

    ASSERT_FALSE(views.GetFilledSetColours()) << "the spots start outlined";
    EXPECT_FALSE(MenuItem(cmd::kSpotColorsFilledOutlined).checked);
    const wxImage outlined = Picture(view);
    EXPECT_GT(DifferentPixels(plain, outlined), 50) << "the set colours changed nothing";
    Screenshot("program-spots-outlined");

    ASSERT_TRUE(PressKey("D"));
    EXPECT_TRUE(views.GetFilledSetColours());
    EXPECT_TRUE(MenuItem(cmd::kSpotColorsFilledOutlined).checked);
    const wxImage filled = Picture(view);
    EXPECT_GT(DifferentPixels(outlined, filled), 500) << "D did not fill the spots";
    Screenshot("program-spots-filled");

    // From the menu: outlined again, the picture as before.
    ASSERT_TRUE(ChooseMenuItem(cmd::kSpotColorsFilledOutlined));
    EXPECT_FALSE(views.GetFilledSetColours());
    EXPECT_FALSE(MenuItem(cmd::kSpotColorsFilledOutlined).checked);
    EXPECT_LT(DifferentPixels(outlined, Picture(view)), DifferentPixels(outlined, filled) / 10)
        << "outlined again does not look as before";

    sets->Show();
    sets->Close(true);
    RunIdle();
}

TEST_P(GelViewCommandsGui, InvertChangesThePictureFlipIsRefusedWithSpotsAndUndoRestores)
{
    EnterState(State::Step101);
    ASSERT_FALSE(HasFatalFailure());
    GelView* view = ShownGelView();
    ASSERT_NE(view, nullptr);
    const wxImage before = Picture(*view);
    ASSERT_TRUE(ChooseMenuItem(cmd::kInvertImages)) << "Image > Invert is disabled";
    const wxImage inverted = Picture(*view);
    EXPECT_GT(DifferentPixels(before, inverted), before.GetWidth() * before.GetHeight() / 4) << "Invert";
    const int flips = Operations("FLIP_IMAGES");
    // Flipping a gel with spots is refused: they would no longer lie on
    // the image.
    std::string refusal;
    testgui::AnswerNextModal(wxID_OK, &refusal);
    ASSERT_TRUE(ChooseMenuItem(cmd::kFlipHorizontally)) << "Image > Flip Horizontally is disabled";
    EXPECT_NE(refusal.find("Please delete spots before transforming the image"), std::string::npos) << refusal;
    EXPECT_EQ(Operations("FLIP_IMAGES"), flips) << "a refused flip was stored";

    const int restores = Operations("RESTORE_DATA");
    UndoThroughHistory("INVERT_IMAGES");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Operations("RESTORE_DATA"), restores + 1);
    EXPECT_EQ(Database().HistoryOperation(), 0) << "the undo ends the history view";
    view = ShownGelView();
    if (view == nullptr)
        TakeGelsToZoomView({{0, 0}});
    view = ShownGelView();
    ASSERT_NE(view, nullptr);
    const wxImage after = Picture(*view);
    EXPECT_LT(DifferentPixels(before, after), DifferentPixels(inverted, after))
        << "the undo did not bring the picture back";
}

TEST_P(GelViewCommandsGui, ToggleToolbarsHidesAndShowsEveryGelViewsToolbar)
{
    EnterState(State::Step101);
    ASSERT_FALSE(HasFatalFailure());
    TakeGelsToZoomView({{0, 0}, {0, 1}, {1, 0}});
    ASSERT_FALSE(HasFatalFailure());
    std::vector<GelView*> views;
    for (ViewSetMember* member : Window()->GetZoomView()->GetViewSet().GetViews()) {
        if (auto* view = dynamic_cast<GelView*>(member->AsImageView()))
            views.push_back(view);
    }
    ASSERT_GE(views.size(), 3u);
    const auto toolbarsShown = [&views] {
        int shown = 0;
        for (GelView* view : views)
            shown += view->GetToolbar() != nullptr && view->GetToolbar()->IsShown() ? 1 : 0;
        return shown;
    };
    EXPECT_EQ(toolbarsShown(), static_cast<int>(views.size()));
    ASSERT_TRUE(ChooseMenuItem(cmd::kToggleToolbars));
    EXPECT_EQ(toolbarsShown(), 0) << "a gel view's toolbar still shows";
    EXPECT_TRUE(Frame().TopPanel()->IsShown()) << "the main window's tool row went instead";
    Screenshot("program-gel-view-toolbars-hidden");
    ASSERT_TRUE(PressKey("Ctrl+T"));
    EXPECT_EQ(toolbarsShown(), static_cast<int>(views.size()));
}

TEST_P(GelViewCommandsGui, CropPolygonsAreCopiedPastedAndDeletedFromTheMenuAndThePopup)
{
    EnterState(State::Step101);
    ASSERT_FALSE(HasFatalFailure());
    GelView* shown = ShownGelView();
    ASSERT_NE(shown, nullptr);
    GelView& view = *shown;
    testgui::Settle(Frame());

    // Create, three clicks and a right click; Copy.
    ASSERT_TRUE(ChooseMenuItem(cmd::kCreateCropPolygon)) << "Crop Polygon > Create is disabled";
    DrawPolygon(view);
    ASSERT_TRUE(view.GetGel()->GetCropPolygon().IsValid()) << "no crop polygon was made";
    ASSERT_TRUE(ChooseMenuItem(cmd::kCopyCropPolygon)) << "Crop Polygon > Copy is disabled with a polygon";

    // Deleted from the menu, pasted back from the copy.
    const int deletes = Operations("DELETE_CROP_POLYGON");
    ASSERT_TRUE(ChooseMenuItem(cmd::kDeleteCropPolygon)) << "Crop Polygon > Delete is disabled";
    EXPECT_EQ(Operations("DELETE_CROP_POLYGON"), deletes + 1);
    EXPECT_FALSE(view.GetGel()->GetCropPolygon().IsValid());
    const int pastes = Operations("PASTE_CROP_POLYGON");
    ASSERT_TRUE(ChooseMenuItem(cmd::kPasteCropPolygon)) << "Crop Polygon > Paste is disabled after Copy";
    EXPECT_EQ(Operations("PASTE_CROP_POLYGON"), pastes + 1);
    EXPECT_TRUE(view.GetGel()->GetCropPolygon().IsValid()) << "the paste made no polygon";
    Screenshot("program-crop-polygon-pasted");

    // Deleted from the view's popup (Crop Polygon > Delete).
    const wxSize size = view.GetCanvas().GetClientSize();
    PopupSeen seen;
    AnswerNextPopup(cmd::kDeleteCropPolygon, seen);
    RightClick(view, wxPoint(size.x - 8, 8));
    EXPECT_TRUE(seen.shown) << "no popup";
    EXPECT_TRUE(seen.chosen) << "the popup's Crop Polygon > Delete is disabled";
    EXPECT_EQ(Operations("DELETE_CROP_POLYGON"), deletes + 2);
    EXPECT_FALSE(view.GetGel()->GetCropPolygon().IsValid());
}

// Regression: Create on a gel with a complete polygon, two left clicks and a
// right click stored a 3-point polygon (the two corners and the closing
// repeat) over it, and the next detection kept no spot of that gel, with no
// word. Fewer than three corners leave the gel's polygon (or none) as it
// was, and the status line says why.
TEST_P(GelViewCommandsGui, ACropPolygonOfTwoCornersIsNotStoredAndTheGelKeepsItsPolygon)
{
    EnterState(State::Step101);
    ASSERT_FALSE(HasFatalFailure());
    GelView* shown = ShownGelView();
    ASSERT_NE(shown, nullptr);
    GelView& view = *shown;
    Gel& gel = *view.GetGel();
    const int gelId = gel.DatabaseId();
    const auto storedPoints = [this, gelId] {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'GEL' AND info_type = 'CROP_POINT'"
                     " AND valid_to IS NULL AND object_id = " +
                     std::to_string(gelId));
    };
    const auto statusLine = [this] { return Frame().GetStatusBar()->GetStatusText(0).utf8_string(); };
    testgui::Settle(Frame());
    ASSERT_FALSE(gel.GetCropPolygon().IsValid()) << "the gel starts with a polygon";
    const int active = gel.ActiveSpotCount();
    ASSERT_GT(active, 0);

    // Without a polygon: two corners make none.
    const int creates = Operations("CREATE_CROP_POLYGON");
    ASSERT_TRUE(ChooseMenuItem(cmd::kCreateCropPolygon)) << "Crop Polygon > Create is disabled";
    DrawPolygon(view, 2);
    EXPECT_EQ(Operations("CREATE_CROP_POLYGON"), creates) << "an incomplete polygon was journaled";
    EXPECT_EQ(storedPoints(), 0);
    EXPECT_EQ(gel.GetCropPolygon().Count(), 0);
    EXPECT_NE(statusLine().find("needs at least three corners. The gel has no crop polygon."), std::string::npos)
        << statusLine();

    // A complete polygon, then Create again with two corners.
    ASSERT_TRUE(ChooseMenuItem(cmd::kCreateCropPolygon)) << "Crop Polygon > Create is disabled";
    DrawPolygon(view);
    ASSERT_TRUE(gel.GetCropPolygon().IsValid()) << "no crop polygon was made";
    ASSERT_EQ(Operations("CREATE_CROP_POLYGON"), creates + 1);
    const std::vector<OutlinePoint> complete = gel.GetCropPolygon().outline.points;
    const int stored = storedPoints();
    ASSERT_EQ(stored, static_cast<int>(complete.size()));
    const int inside = gel.ActiveSpotCount();
    ASSERT_GT(inside, 0) << "the polygon left no spot";

    ASSERT_TRUE(ChooseMenuItem(cmd::kCreateCropPolygon)) << "Crop Polygon > Create is disabled with a polygon";
    DrawPolygon(view, 2);
    EXPECT_EQ(Operations("CREATE_CROP_POLYGON"), creates + 1) << "an incomplete polygon was journaled";
    EXPECT_EQ(storedPoints(), stored) << "the complete polygon was replaced";
    EXPECT_EQ(gel.GetCropPolygon().outline.points, complete) << "the gel does not show its polygon";
    EXPECT_FALSE(gel.GetCropPolygon().modified) << "the polygon is still being drawn";
    EXPECT_EQ(gel.ActiveSpotCount(), inside) << "the spots inside the polygon changed";
    EXPECT_NE(statusLine().find("needs at least three corners. The gel keeps its previous polygon."),
              std::string::npos)
        << statusLine();
    Screenshot("program-crop-polygon-two-corners-refused");

    // The next right click opens the view's menu again: the drawing has
    // ended.
    const wxSize size = view.GetCanvas().GetClientSize();
    PopupSeen seen;
    AnswerNextPopup(0, seen);
    RightClick(view, wxPoint(size.x - 8, 8));
    EXPECT_TRUE(seen.shown) << "no popup after the refused polygon";

    // A corner clicked and deleted from the point menu would leave two:
    // refused the same way, and the polygon stays whole.
    const OutlinePoint first = complete.front();
    const wxPoint corner = ClientOf(view, first.x, first.y);
    Click(view, corner);
    ASSERT_TRUE(gel.GetCropPolygon().IsSelected(0)) << "the click selected no corner";
    const int modifies = Operations("MODIFY_CROP_POLYGON");
    PopupSeen pointMenu;
    AnswerNextPopup(gel_view_commands::kDeleteSelectedPoints, pointMenu);
    RightClick(view, corner);
    EXPECT_TRUE(pointMenu.chosen) << "the point menu's Delete selected was not there";
    EXPECT_EQ(Operations("MODIFY_CROP_POLYGON"), modifies) << "a polygon of two corners was journaled";
    EXPECT_EQ(storedPoints(), stored);
    EXPECT_EQ(gel.GetCropPolygon().outline.points, complete);
    EXPECT_NE(statusLine().find("The points were not deleted: a crop polygon needs at least three corners."),
              std::string::npos)
        << statusLine();
}

TEST_P(GelViewCommandsGui, ACropPolygonCopiedFromTheMenuIsPastedOnAnotherGelAndTheUndoTakesItAway)
{
    EnterState(State::Step101);
    ASSERT_FALSE(HasFatalFailure());
    GelView* shown = ShownGelView();
    ASSERT_NE(shown, nullptr);
    Gel& first = *shown->GetGel();
    Gel& second = *Window()->GetExperiment().Item(0)->Item(1);
    ASSERT_NE(&first, &second);
    ASSERT_FALSE(second.GetCropPolygon().IsValid()) << "the second gel starts with a polygon";
    // The gels' ids: the undo may load the gels again.
    const int firstId = first.DatabaseId();
    const int secondId = second.DatabaseId();
    const auto storedPoints = [this](int gel) {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'GEL' AND info_type = 'CROP_POINT'"
                     " AND valid_to IS NULL AND object_id = " +
                     std::to_string(gel));
    };

    // Gel A: Create, three clicks and a right click; Edit > Crop Polygon >
    // Copy.
    testgui::Settle(Frame());
    ASSERT_TRUE(ChooseMenuItem(cmd::kCreateCropPolygon)) << "Crop Polygon > Create is disabled";
    DrawPolygon(*shown);
    ASSERT_TRUE(first.GetCropPolygon().IsValid()) << "no crop polygon was made";
    const std::vector<OutlinePoint> copied = first.GetCropPolygon().outline.points;
    ASSERT_TRUE(ChooseMenuItem(cmd::kCopyCropPolygon)) << "Crop Polygon > Copy is disabled with a polygon";

    // Gel B to the zoom view, as a person takes it there; Paste puts the
    // copy on it alone.
    TakeGelsToZoomView({{0, 1}});
    ASSERT_FALSE(HasFatalFailure());
    shown = ShownGelView();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->GetGel(), &second) << "the zoom view does not show the second gel";
    const int pastes = Operations("PASTE_CROP_POLYGON");
    const int firstStored = storedPoints(firstId);
    ASSERT_TRUE(ChooseMenuItem(cmd::kPasteCropPolygon)) << "Crop Polygon > Paste is disabled after Copy";
    EXPECT_EQ(Operations("PASTE_CROP_POLYGON"), pastes + 1) << "the paste is one operation";
    ASSERT_TRUE(second.GetCropPolygon().IsValid()) << "the paste made no polygon on the second gel";
    EXPECT_EQ(second.GetCropPolygon().outline.points, copied) << "the pasted polygon differs from the copy";
    EXPECT_EQ(first.GetCropPolygon().outline.points, copied) << "the first gel's polygon changed";
    EXPECT_EQ(storedPoints(secondId), static_cast<int>(copied.size()));
    EXPECT_EQ(storedPoints(firstId), firstStored) << "the paste wrote to the first gel too";
    Screenshot("program-crop-polygon-pasted-on-another-gel");

    // Undo through the operation history: the second gel has no polygon
    // again, the first keeps its own.
    UndoThroughHistory("PASTE_CROP_POLYGON");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(storedPoints(secondId), 0) << "the undo left the pasted polygon";
    EXPECT_EQ(storedPoints(firstId), firstStored) << "the undo took the first gel's polygon";
}

TEST_P(GelViewCommandsGui, ThePopupOpensTheMetadataPanelOfTheSelectedSuperspot)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    SuperSpot* clicked = nullptr;
    MetadataPanelDialog* panel = OpenMetadataOfAClickedSuperspot(clicked);
    EXPECT_NE(panel, nullptr) << "the metadata panel did not open";
    if (panel != nullptr)
        panel->Close(true);
    RunIdle();
}

// Regression: the annotation edited in the panel that the popup's
// "Metadata..." opens was journaled without an experiment: the
// experiment's operation history did not list it, nor could it undo it.
TEST_P(GelViewCommandsGui, AnAnnotationEditedFromThePopupIsInTheExperimentsHistoryWhichUndoesIt)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    SuperSpot* clicked = nullptr;
    MetadataPanelDialog* panel = OpenMetadataOfAClickedSuperspot(clicked);
    ASSERT_NE(panel, nullptr) << "the metadata panel did not open";
    const int32_t superSpotId = clicked->GetDisplayId();
    const std::string before = clicked->Name();
    testgui::Settle(*panel);
    MetadataGridPanel& grid = *panel->GridPanel();
    ASSERT_EQ(grid.ObjectId(), superSpotId);
    ASSERT_EQ(grid.Grid()->GetCellValue(0, 0), "Description");
    // A click on its value, as the mouse gives it to the grid's cells.
    testgui::ExpectModal([](wxDialog& dialog) {
        dynamic_cast<MetadataTextValueDialog&>(dialog).TextField()->SetValue("chaperone");
        return MetadataTextValueDialog::kOk;
    });
    const wxRect cell = grid.Grid()->CellToRect(0, 1);
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
        testgui::SendMouse(*grid.Grid()->GetGridWindow(), type, cell.x + 20, cell.y + cell.height / 2);
    RunIdle();
    EXPECT_EQ(grid.Grid()->GetCellValue(0, 1), "chaperone");
    testgui::SaveScreenshot(*panel, "program-metadata-panel-superspot-edited");
    panel->Close(true);
    RunIdle();
    SuperSpot* shown = Window()->GetExperiment().GetMultiMatch().FindSuperSpot(superSpotId);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Name(), "chaperone");

    // Listed among the experiment's operations (the undo fails the test
    // when it is not), and undone there.
    UndoThroughHistory("MD_ANNOT_MODIFY");
    ASSERT_FALSE(HasFatalFailure());
    shown = Window()->GetExperiment().GetMultiMatch().FindSuperSpot(superSpotId);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Name(), before) << "the undo left the edited text";
}

TEST_P(GelViewCommandsGui, ThePreMatchingFilterFromThePopupStoresOneClipPerGestureAtSpotEditing)
{
    // At the spot-editing step, the one step that stores clips, a right
    // click in a gel view toggles the spot tools and opens no popup. The
    // filter dialog opens from the popup at a later step and stays open
    // (it is modeless); a gesture there is refused with the step that
    // allows it, and after the step bar went back to that step the next
    // gesture stores the clip.
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    GelView& view = View();
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(view.GetComparison(), nullptr) << "the zoom view shows no comparison";
    Gel* gel = view.GetGel();
    ASSERT_NE(gel, nullptr);
    const int gelId = gel->DatabaseId();
    PopupSeen seen;
    AnswerNextPopup(gel_view_commands::kPreMatchingFilter, seen);
    RightClick(view, wxPoint(20, 20));
    EXPECT_TRUE(seen.shown);
    ASSERT_TRUE(seen.chosen) << "Pre-Matching Filter... is missing or disabled";
    PreMatchingFilterDialog* dialog = rows::ShownWindow<PreMatchingFilterDialog>();
    ASSERT_NE(dialog, nullptr) << "the dialog did not open";
    testgui::Settle(*dialog);
    Screenshot("program-pre-matching-filter");
    testgui::SaveScreenshot(*dialog, "program-pre-matching-filter-dialog");

    // The slider among the dialog's windows.
    RangeSliderCtrl* slider = nullptr;
    std::vector<wxWindow*> pending{dialog};
    while (!pending.empty() && slider == nullptr) {
        wxWindow* window = pending.back();
        pending.pop_back();
        slider = dynamic_cast<RangeSliderCtrl*>(window);
        for (wxWindow* inner : window->GetChildren())
            pending.push_back(inner);
    }
    ASSERT_NE(slider, nullptr);
    const int width = slider->GetClientSize().x;
    const int middle = slider->GetClientSize().y / 2;
    // One gesture on the real slider: the low handle taken at the left end,
    // dragged right in two moves, let go.
    const auto gesture = [&](int to) {
        SendCanvasMouse(*slider, wxEVT_LEFT_DOWN, 5, middle, false, true);
        SendCanvasMouse(*slider, wxEVT_MOTION, (5 + to) / 2, middle, false, true);
        SendCanvasMouse(*slider, wxEVT_MOTION, to, middle, false, true);
        SendCanvasMouse(*slider, wxEVT_LEFT_UP, to, middle, false, false);
        RunIdle();
    };
    const auto storedClips = [this, gelId] {
        return Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'GEL' AND valid_to IS NULL"
                     " AND info_type IN ('CLIP_INTN_MIN', 'CLIP_INTN_MAX') AND object_id = " +
                     std::to_string(gelId));
    };
    const int clips = Operations("SET_INTN_CLIP");
    ASSERT_EQ(storedClips(), 0) << "the gel starts with a clip";
    std::string refusal;
    testgui::AnswerNextModal(wxID_OK, &refusal);
    gesture(width / 4);
    EXPECT_GT(slider->GetLowValue(), 0.0);
    EXPECT_EQ(Operations("SET_INTN_CLIP"), clips) << "a clip was stored outside Spot Editing";
    EXPECT_EQ(storedClips(), 0);
    EXPECT_NE(refusal.find("This operation is available in following steps:"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("Spot Editing"), std::string::npos) << "the refusal names no step: " << refusal;

    // The step bar back to Spot Editing; the dialog stays.
    GoToStep(103);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(rows::ShownWindow<PreMatchingFilterDialog>(), dialog) << "the step change closed the dialog";
    gesture(width / 3);
    EXPECT_EQ(Operations("SET_INTN_CLIP"), clips + 1) << "one gesture, one stored clip";
    EXPECT_EQ(storedClips(), 2) << "the clip's two bounds are not stored on the gel";
    const double low = slider->GetLowValue();
    const double high = slider->GetHighValue();
    ASSERT_GT(low, 0.0);
    ASSERT_GT(high, low);
    // Stored in the gel's intensity unit: the bounds keep their ratio.
    const float minimum = gel->Info().ClipMinimum();
    const float maximum = gel->Info().ClipMaximum();
    ASSERT_GT(minimum, 0.0f);
    EXPECT_NEAR(maximum / minimum, high / low, 1e-3 * high / low);
    testgui::SaveScreenshot(*dialog, "program-pre-matching-filter-clip-stored");

    // Closed as its close box closes it; the clip stays, and the undo
    // takes it away.
    dialog->Close();
    RunIdle();
    EXPECT_EQ(rows::ShownWindow<PreMatchingFilterDialog>(), nullptr);
    EXPECT_EQ(storedClips(), 2);
    UndoThroughHistory("SET_INTN_CLIP");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(storedClips(), 0) << "the undo left the clip";
}

TEST_P(GelViewCommandsGui, RemoveFromViewClosesTheShownPairMatchWindow)
{
    EnterState(State::PairMatch);
    ASSERT_FALSE(HasFatalFailure());
    MatchMatrixFrame* page = Window()->GetPairMatchesPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetPairMatchWindow(), nullptr);
    const size_t zoomViews = Window()->GetZoomView()->GetViewSet().GetViews().size();
    ASSERT_TRUE(ChooseMenuItem(cmd::kRemoveFromView)) << "Remove from View is disabled on the pair-match window";
    RunIdle();
    EXPECT_EQ(page->GetPairMatchWindow(), nullptr) << "the pair-match window stays";
    EXPECT_EQ(Window()->GetZoomView()->GetViewSet().GetViews().size(), zoomViews) << "a zoom view went instead";
}

// In the pair-match window the pair's superspots are the selection: Select
// All selects them, and the experiment's superspots stay as they were.
TEST_P(GelViewCommandsGui, SelectAllInThePairMatchWindowSelectsThePairsSuperspotsAlone)
{
    EnterState(State::PairMatch);
    ASSERT_FALSE(HasFatalFailure());
    PairMatchWindow* window = Window()->GetPairMatchesPage()->GetPairMatchWindow();
    ASSERT_NE(window, nullptr);
    GelComparison& experiments = Window()->GetExperiment().GetMultiMatch().Comparison();
    const int before = experiments.CountSelectedSuperSpots();
    ASSERT_EQ(window->GetComparison().CountSelectedSuperSpots(), 0);
    ASSERT_TRUE(ChooseMenuItem(cmd::kSelectAllSpots)) << "Select All Spots is disabled on the pair-match window";
    EXPECT_GT(window->GetComparison().CountSelectedSuperSpots(), 0);
    EXPECT_EQ(experiments.CountSelectedSuperSpots(), before) << "the experiment's superspots changed";
}

TEST_P(GelViewCommandsGui, AtTheMatchingStepTheShownPairsMatchIsClearedAndItsVectorsRecalculated)
{
    EnterState(State::PairMatch);
    ASSERT_FALSE(HasFatalFailure());
    GoToStep(105);
    ASSERT_FALSE(HasFatalFailure());
    if (Window()->GetPairMatchesPage() == nullptr || Window()->GetPairMatchesPage()->GetPairMatchWindow() == nullptr)
        ShowPairMatch();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(Window()->GetPairMatchesPage()->GetPairMatchWindow(), nullptr);
    for (const auto& [id, type] : std::vector<std::pair<int, std::string>>{
             {cmd::kRecalculatePrimaryVectors, "RECALC_PRIM_VECTORS"},
             {cmd::kRecalculateSecondaryVectors, "RECALC_SCND_VECTORS"},
             {cmd::kClearSelectedMatch, "CLEAR_MATCH"}}) {
        SCOPED_TRACE(type);
        if (Window()->GetPairMatchesPage()->GetPairMatchWindow() == nullptr)
            ShowPairMatch();
        ASSERT_FALSE(HasFatalFailure());
        const int before = Operations(type);
        ASSERT_TRUE(ChooseMenuItem(id)) << "disabled on the shown pair";
        EXPECT_EQ(Operations(type), before + 1);
    }
}

TQ_PROGRAM_ENGINES(GelViewCommandsGui);

}  // namespace
}  // namespace programtest
