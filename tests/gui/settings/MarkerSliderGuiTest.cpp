// The wizard's slider windows: what they draw, and what typing, stepping and
// clicking do to the value and to the events the wizard hears.
#include "gui/settings/MarkerSlider.h"
#include "core/spot/Spot.h"
#include "tests/support/GuiTestSupport.h"

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

namespace {

// Puts a slider with id 77 and the range 0 to 50 into a frame. Scroll events travel up from the
// slider to the frame, whose handler notes the id of each one in scrolls_, as the wizard would
// hear them.
class MarkerSliderGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frame_ = new wxFrame(nullptr, wxID_ANY, "slider", wxDefaultPosition, wxSize(420, 120));
        slider_ = new MarkerSliderCtrl(frame_, 77, "Contrast limit", 0, 50);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(slider_, 0, wxEXPAND);
        frame_->SetSizer(sizer);
        frame_->Layout();
        frame_->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& event) { scrolls_.push_back(event.GetId()); });
    }

    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    // Plays typing a text and pressing Enter. ChangeValue sends no event, so the handmade Enter
    // event alone makes the slider read the field.
    void Enter(int id, const char* text)
    {
        auto* field = dynamic_cast<wxTextCtrl*>(slider_->FindWindow(id));
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_NE(field, nullptr);
        field->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, id);
        enter.SetEventObject(field);
        enter.SetString(text);
        field->ProcessWindowEvent(enter);
    }

    std::string FieldText(int id) { return dynamic_cast<wxTextCtrl*>(slider_->FindWindow(id))->GetValue().utf8_string(); }

    wxFrame* frame_ = nullptr;
    MarkerSliderCtrl* slider_ = nullptr;
    std::vector<int> scrolls_;
};

TEST_F(MarkerSliderGui, TypedValuesMoveTheThumbAndTellTheWizard)
{
    Enter(MarkerSliderCtrl::kValueTextId, "12.5");
    EXPECT_DOUBLE_EQ(slider_->Value(), 12.5);
    Enter(MarkerSliderCtrl::kValueTextId, "abc");
    EXPECT_DOUBLE_EQ(slider_->Value(), 12.5);
    // Unreadable text is replaced by the value still in force.
    EXPECT_EQ(FieldText(MarkerSliderCtrl::kValueTextId), "12.5");
    Enter(MarkerSliderCtrl::kValueTextId, "80");
    EXPECT_DOUBLE_EQ(slider_->Value(), 50);
    // Each Enter sends one event, the refused "abc" and the clamped 80 included, and it carries
    // the slider's id instead of the field's.
    EXPECT_EQ(scrolls_, (std::vector<int>{77, 77, 77}));
}

TEST_F(MarkerSliderGui, ATypedMaximumReplacesTheMarkersUnlessItIsNoMaximum)
{
    int replaced = 0;
    slider_->SetMaximumChanged([&] { ++replaced; });
    slider_->Track().SetValue(40, false);
    Enter(MarkerSliderCtrl::kMaximumTextId, "30");
    // The value 40 no longer fits under the new maximum and is pulled down to 30.
    EXPECT_DOUBLE_EQ(slider_->Value(), 30);
    EXPECT_EQ(replaced, 1);
    // Zero equals the minimum and would leave no range, so the field returns to 30 and the
    // callback stays silent.
    Enter(MarkerSliderCtrl::kMaximumTextId, "0");
    EXPECT_DOUBLE_EQ(slider_->Track().Model().Maximum(), 30);
    EXPECT_EQ(FieldText(MarkerSliderCtrl::kMaximumTextId), "30");
    EXPECT_EQ(replaced, 1);
}

TEST_F(MarkerSliderGui, AMarkerBeyondTheMaximumRaisesTheShownMaximum)
{
    Spot spot;
    slider_->PlaceMarker(&spot, 60, true);
    // The marker value plus a fifth is 72, which is rounded up to 75.
    EXPECT_EQ(FieldText(MarkerSliderCtrl::kMaximumTextId), "75");
}

TEST_F(MarkerSliderGui, StepButtonsMoveOneTrackPixel)
{
    MarkerSliderTrack& track = slider_->Track();
    // This call adds nothing to scrolls_, so the one event counted below comes from the click.
    track.SetValue(25, false);
    const double length = track.GetClientSize().x - 8;
    ASSERT_GT(length, 0);
    testgui::Click(*slider_->FindWindow(MarkerSliderCtrl::kStepRightId));
    // One pixel is worth 50 / length. On a track of 200 pixels 25 lies at pixel 100, and the step
    // gives 101 / 200 * 50 = 25.25.
    EXPECT_NEAR(slider_->Value(), (track.Model().Position(25) + 1) / length * 50, 1e-9);
    EXPECT_EQ(scrolls_.size(), 1u);
}

TEST_F(MarkerSliderGui, MarkersAreDrawnInTheirColourAtTheirPlace)
{
    MarkerSliderTrack& track = slider_->Track();
    track.SetValue(25, false);  // the thumb stays clear of both markers
    Spot first;
    Spot second;
    // The two ends of the range put the markers at the two ends of the track.
    slider_->PlaceMarker(&first, 0, false);
    slider_->PlaceMarker(&second, 50, false);
    const wxImage image = track.Render().ConvertToImage();
    const int m = image.GetHeight() / 2;
    // Marker 1 sits at the left end, marker 2 at the right end; the
    // rectangle behind each number has the marker's colour at its edge.
    const wxColour one = MarkerColours()[0];
    const wxColour two = MarkerColours()[1];
    EXPECT_EQ(wxColour(image.GetRed(0, m - 1), image.GetGreen(0, m - 1), image.GetBlue(0, m - 1)), one);
    bool foundTwo = false;
    // Only the right half is searched, at any column, so the test does not depend on how wide the
    // second marker's rectangle is.
    for (int x = image.GetWidth() / 2; x < image.GetWidth(); ++x)
        foundTwo = foundTwo || wxColour(image.GetRed(x, m - 3), image.GetGreen(x, m - 3), image.GetBlue(x, m - 3)) == two;
    EXPECT_TRUE(foundTwo);
}

}  // namespace
