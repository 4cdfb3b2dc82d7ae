// Gel views under Xvfb on generated gels held in memory: selection by click,
// Ctrl+click and Shift band, labels with their style, outlines, and the
// views' shared set; screenshots of each state.

#include "viewer/GelView.h"
#include "viewer/GelViewHost.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"
#include "viewer/LabelPropertiesDialog.h"
#include "viewer/SpotChangeListener.h"
#include "viewer/SpotLabelStyle.h"

#include "core/gel/Gel.h"
#include "core/multimatch/SuperSpot.h"
#include "gui/WindowHelpers.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/SyntheticGel.h"
#include "tests/viewer/GelViewTestSupport.h"

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace {

using gelviewtest::RecordingListener;
using gelviewtest::Settle;

using gelviewtest::RecordingHost;

// Spots of the generated gel: (x, y, sigma), with square outlines.
struct SpotPlace {
    // r serves as the spot's radius and as half the side of its outline, so (40, 40, 6) gives the
    // square from 34 to 46 both ways; the generated image is handed r / 2 instead.
    float x, y, r;
};
// The order fixes both the ids, 1 to 4, and the positions in Selection() and Spots(): index 2 is
// the spot at (60, 100). The tests also count on empty places between the squares, such as (10,
// 140), (100, 20) and (150, 20), so a new spot must keep clear of those.
const SpotPlace kPlaces[] = {{40, 40, 6}, {90, 50, 5}, {60, 100, 7}, {140, 120, 6}};

// Holds one gel without an experiment and one view on it at zoom 2. The gel, the set, the host and
// the listener belong to the fixture, while the frame and its view belong to wxWidgets and go in
// TearDown, before the members they point to.
class GelViewGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        synthgel::GelSpec spec;
        spec.rows = 160;
        spec.columns = 200;
        spec.background = 2000;
        for (const SpotPlace& p : kPlaces)
            spec.spots.push_back({p.x, p.y, p.r / 2, p.r / 2, 20000});
        gel = std::make_unique<Gel>(nullptr, 0);
        gel->RawImage() = std::move(synthgel::Render(spec).image);
        gel->RawImage().useCount = 1;
        gel->Spots().Clear();
        int id = 1;
        for (const SpotPlace& p : kPlaces) {
            Spot spot = gelviewtest::SquareOutlineSpot(id, p.x, p.y, p.r);
            // The id is raised here, after the spot above has taken it: the first spot gets id 1
            // and intensity 1000, the fourth id 4 and 4000.
            spot.intensity = 1000.0f * id++;
            gel->Spots().AppendSpot(std::move(spot), true);
        }
        frame = new wxFrame(nullptr, wxID_ANY, "Gel view", wxPoint(0, 0), wxSize(640, 520));
        view = new GelView(frame, set, gel.get(), &host, nullptr);
        view->SetChangeListener(&listener);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        Settle();
        set.SetView(2.0, 200, 160, true);
        // ClientOf subtracts the origin of the canvas's last picture, so one picture at the new
        // zoom must exist before a test turns image points into client points.
        Paint();
    }

    void TearDown() override
    {
        // Tests write to the program-wide style through the reference this returns, so the
        // defaults go back in before the next test reads it.
        CurrentSpotLabelStyle() = SpotLabelStyle::Defaults();
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    void Paint() { gelviewtest::Paint(*view); }
    // Takes the middle of the image pixel: at zoom 2, x = 40 gives 40.5 * 2 = 81, less the origin
    // of the last picture. The result holds only until the view is scrolled, zoomed or resized.
    wxPoint ClientOf(float x, float y) { return gelviewtest::ClientOf(*view, x, y); }

    // The release reports the left button as up but still carries Ctrl, as a real one does. No
    // motion comes between, so the view sees no drag.
    void Click(wxPoint at, bool control = false)
    {
        gelviewtest::SendMouse(*view, wxEVT_LEFT_DOWN, at, {.left = true, .control = control});
        gelviewtest::SendMouse(*view, wxEVT_LEFT_UP, at, {.control = control});
    }

    void Band(wxPoint from, wxSize size)
    {
        const wxPoint to = from + wxPoint(size.x, size.y);
        gelviewtest::SendMouse(*view, wxEVT_LEFT_DOWN, from, {.left = true, .shift = true});
        gelviewtest::SendMouse(*view, wxEVT_MOTION, to, {.left = true, .shift = true});
        gelviewtest::SendMouse(*view, wxEVT_LEFT_UP, to, {.shift = true});
    }

    std::vector<bool> Selection()
    {
        std::vector<bool> selected;
        for (const Spot& spot : gel->Spots().LoadedSpots())
            selected.push_back(spot.selected);
        return selected;
    }

    // The gel's display range comes from the program's image statistics.
    ProgramAnalysisServices analysis;
    GelViewSet set;
    std::unique_ptr<Gel> gel;
    wxFrame* frame = nullptr;
    GelView* view = nullptr;
    RecordingListener listener;
    RecordingHost host;
};

TEST_F(GelViewGui, AClickSelectsASpotAndCtrlClickToggles)
{
    ASSERT_GT(view->GetCanvas().GetZoom(), 0);
    Click(ClientOf(40, 40));
    EXPECT_EQ(Selection(), (std::vector<bool>{true, false, false, false}));
    ASSERT_FALSE(listener.reasons.empty());
    EXPECT_EQ(listener.reasons.back(), SpotChangeListener::kSpotClicked);

    Click(ClientOf(90, 50), true);
    EXPECT_EQ(Selection(), (std::vector<bool>{true, true, false, false})) << "Ctrl keeps the others";
    Click(ClientOf(40, 40), true);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false, false})) << "Ctrl inverts the clicked spot";
    Click(ClientOf(10, 140), true);
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false, false})) << "Ctrl on empty space keeps it";
    Click(ClientOf(10, 140));
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false, false}));
    Paint();
    testgui::SaveScreenshot(*frame, "gelview-selected");
}

TEST_F(GelViewGui, AShiftBandOfFourByFourSelectsOneOfFourByThreeDoesNothing)
{
    // At zoom 2 the spot centre (60, 100) lies at a whole client pixel; a
    // band from 2 pixels above-left holds it.
    const wxPoint centre = ClientOf(60, 100);
    // Relative to the centre this band runs from (-2, -1) to (2, 2), so it does hold the centre;
    // its height of 3 is the reason nothing is selected.
    Band(centre - wxPoint(2, 1), wxSize(4, 3));
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, false, false}));
    // The count is taken after the small band, so the check below proves that the larger one, from
    // (-2, -2) to (2, 2), brings exactly one event for its press, motion and release together.
    const std::size_t events = listener.reasons.size();
    Band(centre - wxPoint(2, 2), wxSize(4, 4));
    EXPECT_EQ(Selection(), (std::vector<bool>{false, false, true, false}));
    ASSERT_EQ(listener.reasons.size(), events + 1);
    EXPECT_EQ(listener.reasons.back(), SpotChangeListener::kSpotClicked);
}

TEST_F(GelViewGui, OutlinesAndLabelsPaint)
{
    set.SetChecked(gel_view_checks::kShowSpotOutlines, true);
    Paint();
    testgui::SaveScreenshot(*frame, "gelview-outlines");
    set.CycleSpotIdMode();
    Paint();
    testgui::SaveScreenshot(*frame, "gelview-labels-mode1");
    set.CycleSpotIdMode();
    Paint();
    testgui::SaveScreenshot(*frame, "gelview-labels-mode2");
    EXPECT_FALSE(view->GetLabelRegion().IsEmpty());
    // A label can be found where it was drawn.
    const wxRect box = view->GetLabelRegion().GetBox();
    // The box bounds the labels of all spots together. Its top-left corner lies on a label because
    // the spot at (40, 40) is both the leftmost and the topmost; other places in kPlaces could
    // leave that corner empty.
    EXPECT_NE(view->GetLabelLayout().FindLabelAt(box.x + 2, box.y + 2), nullptr);
}

TEST_F(GelViewGui, BorderWidthZeroDrawsUnframedLabels)
{
    set.CycleSpotIdMode();
    CurrentSpotLabelStyle().borderColour = wxColour(0, 0, 208);
    struct Row {
        const char* name;
        int width;
        bool framed;
    };
    const Row rows[] = {{"width 1", 1, true}, {"width 0", 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CurrentSpotLabelStyle().borderWidth = row.width;
        // The width is written straight into the style, so the layouts are reset by hand; without
        // this the labels could keep the places worked out for the width of the row before.
        ResetAllLabelLayouts();
        Paint();
        const wxRect box = view->GetLabelRegion().GetBox();
        ASSERT_FALSE(box.IsEmpty());
        // The label's top-left corner in the canvas's last picture.
        wxBitmap picture(view->GetCanvas().GetClientSize());
        {
            // The inner block ends the DC before the bitmap is converted, since wxWidgets wants a
            // bitmap released from its memory DC before it is read elsewhere.
            wxMemoryDC memory(picture);
            view->PaintOverlays(memory, view->GetCanvas().GetLastOriginX(), view->GetCanvas().GetLastOriginY(),
                                view->GetCanvas().GetZoom(), picture.GetWidth(), picture.GetHeight());
        }
        Spot* spot = view->GetLabelLayout().FindLabelAt(box.x + 3, box.y + 3);
        ASSERT_NE(spot, nullptr);
        const LabelRect rect = view->GetLabelLayout().GetRect(LabelIdOf(*spot));
        const wxImage image = picture.ConvertToImage();
        // The probe is the top row of the label, 3 pixels in from its left side. A frame 1 pixel
        // wide covers that pixel with exactly (0, 0, 208); without a frame it has some other
        // colour.
        const bool blueEdge = image.GetRed(rect.x + 3, rect.y) == 0 && image.GetGreen(rect.x + 3, rect.y) == 0 &&
                              image.GetBlue(rect.x + 3, rect.y) == 208;
        EXPECT_EQ(blueEdge, row.framed);
        testgui::SaveScreenshot(*frame, std::string("gelview-label-border") + std::to_string(row.width));
    }
}

TEST_F(GelViewGui, LabelPropertiesApplyRedrawsLabelsInTheNewStyleCancelChangesNothing)
{
    set.CycleSpotIdMode();
    Paint();
    auto* dialog = new LabelPropertiesDialog(frame);
    dialog->Show();
    Settle();
    testgui::SaveScreenshot(*dialog, "labelproperties-font");
    // "No Color" for the border also takes the connector arrows away.
    auto* chooser = wxWindow::FindWindowById(LabelPropertiesDialog::kBorderColour, dialog);
    ASSERT_NE(chooser, nullptr);
    wxMouseEvent click(wxEVT_LEFT_UP);
    click.m_x = 20;
    click.m_y = 5;
    click.SetEventObject(chooser);
    chooser->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(dialog->GetStyle().noBorder);
    EXPECT_TRUE(dialog->GetStyle().noArrow);
    EXPECT_FALSE(CurrentSpotLabelStyle().noBorder) << "nothing applies before Apply";

    auto* picker = wxWindow::FindWindowById(LabelPropertiesDialog::kArrowWidth, dialog);
    ASSERT_NE(picker, nullptr);
    wxMouseEvent pick(wxEVT_LEFT_UP);
    pick.m_y = picker->GetClientSize().y - 1;
    pick.SetEventObject(picker);
    picker->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(dialog->GetStyle().arrowWidth, 10);

    testgui::Click(*wxWindow::FindWindowById(LabelPropertiesDialog::kApply, dialog));
    EXPECT_TRUE(CurrentSpotLabelStyle().noBorder);
    EXPECT_EQ(CurrentSpotLabelStyle().arrowWidth, 10);
    // The notebook is found as the dialog's first child, so a control created before it would
    // break this cast.
    dynamic_cast<wxNotebook*>(dialog->GetChildren().GetFirst()->GetData())->SetSelection(1);
    Settle();
    testgui::SaveScreenshot(*dialog, "labelproperties-border");
    Paint();
    testgui::SaveScreenshot(*frame, "gelview-labels-no-border");
    dialog->Destroy();
    Settle();

    // Run modally: a change, then Cancel, leaves the program's style.
    LabelPropertiesDialog modal(frame);
    // ShowModal does not return until the dialog closes, so the steps to run inside it are set up
    // first.
    testgui::ExpectModal(testgui::RunModalThen([](wxDialog& shown) {
        auto& labels = dynamic_cast<LabelPropertiesDialog&>(shown);
        labels.GetStyle().borderWidth = 7;
        testgui::Click(*wxWindow::FindWindowById(LabelPropertiesDialog::kCancel, &shown));
    }));
    EXPECT_EQ(modal.ShowModal(), wxID_CANCEL);
    // The 7 went into the dialog's own copy and was dropped by Cancel. The Apply before it changed
    // the border's presence and the arrow width, not this width, so the default 1 stands.
    EXPECT_EQ(CurrentSpotLabelStyle().borderWidth, 1);
}

TEST_F(GelViewGui, HoveringHighlightsTheSpotAfterATenthOfASecond)
{
    gelviewtest::SendMouse(*view, wxEVT_MOTION, ClientOf(90, 50));
    EXPECT_EQ(set.GetHighlightedSpot(), nullptr) << "not before the timer";
    // Waits in steps of 20 ms, at most 20 of them, so a timer of about 100 ms gets at least 400 ms
    // before the test gives up; the loop ends as soon as a spot is highlighted.
    for (int i = 0; i < 20 && set.GetHighlightedSpot() == nullptr; ++i) {
        wxMilliSleep(20);
        Settle();
    }
    EXPECT_EQ(set.GetHighlightedSpot(), &gel->Spots()[1]);
    EXPECT_EQ(set.GetHighlightedGel(), gel.get());
    EXPECT_NE(view->GetCanvas().GetToolTipText().Find("i:"), wxNOT_FOUND);
    Paint();
    testgui::SaveScreenshot(*frame, "gelview-highlighted");
    gelviewtest::SendMouse(*view, wxEVT_MOTION, ClientOf(150, 20));
    view->HighlightSpotUnderMouse();
    EXPECT_EQ(set.GetHighlightedSpot(), nullptr);
}

TEST_F(GelViewGui, TheContextMenuOffersTheGelViewCommands)
{
    std::vector<std::string> labels;
    // Starts as true so that the last check fails if the presenter is never called.
    bool filterEnabled = true;
    // The presenter takes the place of the popup, which would wait for a user. It captures locals
    // by reference, so the previous one must be put back before this test returns.
    const auto previous = ImageView::SetMenuPresenter([&](wxWindow&, wxMenu& menu, const wxPoint&) {
        for (const wxMenuItem* item : menu.GetMenuItems()) {
            if (!item->IsSeparator())
                labels.push_back(item->GetItemLabelText().ToStdString());
        }
        filterEnabled = menu.IsEnabled(gel_view_commands::kPreMatchingFilter);
    });
    gelviewtest::SendMouse(*view, wxEVT_RIGHT_DOWN, wxPoint(50, 50), {.right = true});
    gelviewtest::SendMouse(*view, wxEVT_RIGHT_UP, wxPoint(50, 50));
    Settle();
    ImageView::SetMenuPresenter(previous);
    EXPECT_EQ(labels, (std::vector<std::string>{"Metadata...", "Crop Polygon", "Calibration", "Manual Matching",
                                                "Pre-Matching Filter..."}));
    EXPECT_FALSE(filterEnabled) << "a view without a comparison has no filter to open";
}

TEST_F(GelViewGui, ADoubleClickOnASpotOfASuperspotOpensItsUrlOnce)
{
    std::vector<std::string> opened;
    const UrlLauncher previous = SetUrlLauncher([&](const std::string& address) {
        opened.push_back(address);
        return true;
    });
    SuperSpot superSpot;
    superSpot.SetTexts("", "", "https://example.org/spot");
    Spot& spot = gel->Spots()[0];
    spot.SetSuperSpot(&superSpot);
    const wxPoint at = ClientOf(40, 40);
    Click(at);
    // wxWidgets reports a double click as press, release, double-click press, release; the Click
    // before supplies the first two.
    gelviewtest::SendMouse(*view, wxEVT_LEFT_DCLICK, at, {.left = true});
    gelviewtest::SendMouse(*view, wxEVT_LEFT_UP, at);
    Click(at);
    // The superspot is a local and the gel outlives it, so the spot must let go of it first.
    spot.SetSuperSpot(nullptr);
    SetUrlLauncher(previous);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/spot"}));
}

TEST_F(GelViewGui, ASuperspotAlignsTheViewsOfItsSpotsAndEstimatedPosition)
{
    Gel second(nullptr, 0);
    Gel third(nullptr, 0);
    for (Gel* other : {&second, &third}) {
        other->RawImage() = synthgel::FlatImage(160, 200, 500);
        other->RawImage().useCount = 1;
    }
    Spot moved;
    moved.id = 1;
    moved.x = 50;
    moved.y = 46;
    moved.r = 4;
    moved.UpdateActive();
    Spot* onSecond = second.Spots().AppendSpot(moved, true);
    SuperSpot superSpot;
    ASSERT_TRUE(superSpot.AddSpot(gel.get(), &gel->Spots()[0]));  // (40, 40)
    ASSERT_TRUE(superSpot.AddSpot(&second, onSecond));             // (50, 46)
    ASSERT_TRUE(superSpot.AddSpot(&third, SuperSpot::PackPosition(60, 34)));
    auto* view2 = new GelView(frame, set, &second, &host, nullptr);
    auto* view3 = new GelView(frame, set, &third, &host, nullptr);
    frame->GetSizer()->Add(view2, 1, wxEXPAND);
    frame->GetSizer()->Add(view3, 1, wxEXPAND);
    frame->Layout();
    Settle();
    // The means are (40 + 50 + 60) / 3 = 50 and (40 + 46 + 34) / 3 = 40: the packed position on
    // the third gel counts like a real spot.
    set.AlignViewsOnSuperSpot(1.0, 40, 40, gel.get(), &superSpot, nullptr);
    // The mean is (50, 40): each view is shifted by its position less it.
    EXPECT_FLOAT_EQ(view->GetShiftX(), -10.0f);
    EXPECT_FLOAT_EQ(view->GetShiftY(), 0.0f);
    EXPECT_FLOAT_EQ(view2->GetShiftX(), 0.0f);
    EXPECT_FLOAT_EQ(view2->GetShiftY(), 6.0f);
    EXPECT_FLOAT_EQ(view3->GetShiftX(), 10.0f);
    EXPECT_FLOAT_EQ(view3->GetShiftY(), -6.0f);
    // The superspot and two of the gels are locals, so the links between them are undone and the
    // two extra views destroyed before they go out of scope.
    for (Gel* g : {gel.get(), &second, &third})
        superSpot.RemoveGel(g);
    view2->Destroy();
    view3->Destroy();
    Settle();
}

TEST_F(GelViewGui, ADraggedLabelKeepsItsPlaceAndPointsAtItsSpot)
{
    set.CycleSpotIdMode();
    Paint();
    Spot& spot = gel->Spots()[2];
    const LabelRect rect = view->GetLabelLayout().GetRect(LabelIdOf(spot));
    ASSERT_TRUE(rect.IsPlaced());
    const wxPoint grab(rect.x + 4, rect.y + 4);
    gelviewtest::SendMouse(*view, wxEVT_LEFT_DOWN, grab, {.left = true});
    gelviewtest::SendMouse(*view, wxEVT_MOTION, grab + wxPoint(60, 40), {.left = true});
    Settle();
    testgui::SaveScreenshot(*frame, "gelview-label-dragging");
    gelviewtest::SendMouse(*view, wxEVT_LEFT_UP, grab + wxPoint(60, 40));
    Paint();
    testgui::SaveScreenshot(*frame, "gelview-label-moved");
    const LabelAnchors& anchors = LabelAnchorsOf(gel.get());
    ASSERT_EQ(anchors.count(LabelIdOf(spot)), 1u);
    // Read after a repaint: the label moves by exactly the drag, (60, 40), so the offset of the
    // grab within the label is kept.
    const LabelRect moved = view->GetLabelLayout().GetRect(LabelIdOf(spot));
    EXPECT_EQ(moved.x, rect.x + 60);
    EXPECT_EQ(moved.y, rect.y + 40);
    EXPECT_FALSE(spot.selected) << "a label drag selects nothing";
}

TEST_F(GelViewGui, AReferenceMarkerComesAndGoesWithAClick)
{
    set.SetChecked(gel_view_checks::kEditReferenceMarker, true);
    Click(ClientOf(100, 20));
    const GelLandmark* mark = gel->Landmark(0);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->state, -1);
    EXPECT_EQ(mark->x, 100);
    Paint();
    testgui::SaveScreenshot(*frame, "gelview-reference-marker");
    // 3 and 2 image pixels off are 6 and 4 client pixels at zoom 2, within the 8. The landmark
    // keeps its slot 0 and its state changes from -1 to -2.
    Click(ClientOf(103, 22));
    EXPECT_EQ(gel->Landmark(0)->state, -2) << "a click within 8 pixels frees it";
    set.SetChecked(gel_view_checks::kEditReferenceMarker, false);
}

TEST_F(GelViewGui, ADisplayRangeGoesToOneGelOrAllWithSynchronizedColours)
{
    Gel other(nullptr, 0);
    other.RawImage() = synthgel::FlatImage(50, 50, 500);
    other.RawImage().useCount = 1;
    auto* second = new GelView(frame, set, &other, &host, nullptr);
    frame->GetSizer()->Add(second, 1, wxEXPAND);
    frame->Layout();
    // Without synchronized colours only the gel passed in changes. The second call is given the
    // same gel, and the range reaches the other one through the set.
    set.SetDisplayRange(-1, 100, 900, gel.get());
    EXPECT_EQ(gel->UserMinimum(), 100);
    EXPECT_NE(other.UserMinimum(), 100);
    set.SetSynchronizeColours(true);
    set.SetDisplayRange(-1, 200, 800, gel.get());
    EXPECT_EQ(other.UserMinimum(), 200);
    EXPECT_EQ(other.UserMaximum(), 800);
    set.SetSynchronizeColours(false);
    second->Destroy();
    Settle();
}

TEST_F(GelViewGui, TwoUnmarkedViewsGiveNoGelOneViewGivesItsGel)
{
    std::vector<Gel*> gels;
    set.CollectShownGels(&gels, nullptr, nullptr, nullptr);
    EXPECT_TRUE(gels.empty()) << "a gel without experiment is no selected gel";
    std::vector<GelView*> marked;
    set.CollectMarkedViews(&marked, nullptr);
    ASSERT_EQ(marked.size(), 1u) << "the only view shown counts as marked";
    EXPECT_EQ(marked[0], view);

    auto* second = new GelView(frame, set, gel.get(), &host, nullptr);
    frame->GetSizer()->Add(second, 1, wxEXPAND);
    frame->Layout();
    Settle();
    marked.clear();
    // The return value counts the views shown, 2, while the vector gets the marked ones. The rule
    // that a lone view counts as marked no longer applies.
    EXPECT_EQ(set.CollectMarkedViews(&marked, nullptr), 2);
    EXPECT_TRUE(marked.empty()) << "two views shown, none marked";
    second->SetActive(true);
    marked.clear();
    set.CollectMarkedViews(&marked, nullptr);
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0], second);
}

TEST_F(GelViewGui, ManyLabelsInATinyViewPaintWithoutTrouble)
{
    gel->Spots().Clear();
    synthgel::Random random(7);
    for (int i = 0; i < 5000; ++i) {
        Spot spot;
        spot.id = i + 1;
        spot.x = static_cast<float>(random.Uniform(0, 200));
        spot.y = static_cast<float>(random.Uniform(0, 160));
        spot.r = 2;
        spot.UpdateActive();
        gel->Spots().AppendSpot(spot, true);
    }
    frame->SetSize(80, 70);
    frame->Layout();
    set.CycleSpotIdMode();
    set.CycleSpotIdMode();
    Paint();
    view->GetCanvas().ZoomBy(0.1, -1, -1);
    Paint();
    Click(wxPoint(5, 5));
    // Nothing is compared: the test passes when layout, painting, zooming and a click get through
    // far more labels than an 80 x 70 frame can hold.
    SUCCEED();
}

}  // namespace
