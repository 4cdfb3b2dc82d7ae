/*
 * Exercises the range slider, pie chart and colour picker as live widgets inside a frame.
 * Simulated typing and mouse events go in; values, change events, label boxes and the calls
 * received by a recording target are compared afterwards. Each test adds its widget to the
 * fixture's frame and shows it before sending input, because the mouse positions depend on the
 * final size. Screenshots are saved along the way.
 */
#include "compare/ColourPickerPanel.h"
#include "compare/ColourTarget.h"
#include "compare/PieChart.h"
#include "compare/RangeSliderCtrl.h"
#include "compare/RangeSliderPanel.h"
#include "compare/RangeValueField.h"
#include "tests/support/GuiTestSupport.h"

#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/sizer.h>

namespace {

// Stands in for the colour bar: each call is stored with its notify flag, in order, so a test can
// tell live updates from final ones.
class RecordingTarget : public ColourTarget {
public:
    void SetColour(PackedColour colour, bool notify) override { colours.push_back({colour, notify}); }
    void AdjustBrightness(double factor, bool notify) override { factors.push_back({factor, notify}); }
    std::vector<std::pair<PackedColour, bool>> colours;
    std::vector<std::pair<double, bool>> factors;
};

class CompareWidgetsGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "widgets", wxDefaultPosition, wxSize(640, 480));
        sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
    }
    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }
    void ShowFrame()
    {
        frame->Layout();
        frame->Show();
        testgui::ProcessPendingEvents();
    }
    // Change events that reached the frame, by the panel's id.
    void CountChanges(int id)
    {
        // Scroll events are command events and travel up from the panel to its parent, so the
        // frame can count them. The id keeps events of other controls out.
        frame->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent&) { ++changes; }, id);
    }

    wxFrame* frame = nullptr;
    wxBoxSizer* sizer = nullptr;
    int changes = 0;
};

TEST_F(CompareWidgetsGui, TheRangeSliderClampsTypedValuesStepsAndReportsEachChange)
{
    auto* panel = new RangeSliderPanel(frame, 600, 0.0, 1000.0, wxDefaultPosition, wxSize(310, -1), true, -1);
    sizer->Add(panel, 0, wxALL, 10);
    CountChanges(600);
    ShowFrame();
    RangeSliderCtrl& slider = *panel->GetSlider();
    EXPECT_EQ(slider.GetLowValue(), 0.0);
    EXPECT_EQ(slider.GetHighValue(), 1000.0);
    EXPECT_EQ(panel->GetLowField()->GetValue(), "0");
    EXPECT_EQ(panel->GetHighField()->GetValue(), "1000");

    struct Row {
        std::string name;
        int field;
        std::string typed;
        double low, high;
        std::string shown;
    };
    // The rows build on each other, as the slider is not reset between them. Typing 3 as the high
    // value is raised to the low value 12.5 set by the first row, and 2000 as the low value is cut
    // to the high value 1000 restored by the third. Text that is no number changes neither value
    // and stays in the field.
    const Row rows[] = {
        {"low inside", RangeSliderPanel::kLowFieldId, "12.5", 12.5, 1000, "12.5"},
        {"high below low", RangeSliderPanel::kHighFieldId, "3", 12.5, 12.5, "12.5"},
        {"high beyond the bound", RangeSliderPanel::kHighFieldId, "5000", 12.5, 1000, "1000"},
        {"low above high", RangeSliderPanel::kLowFieldId, "2000", 1000, 1000, "1000"},
        {"not a number", RangeSliderPanel::kLowFieldId, "abc", 1000, 1000, "abc"},
        {"low below the bound", RangeSliderPanel::kLowFieldId, "-4", 0, 1000, "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* field = row.field == RangeSliderPanel::kLowFieldId ? panel->GetLowField() : panel->GetHighField();
        const int before = changes;
        // ChangeValue sets the text without sending a text event, so the Enter event below is what
        // hands the value to the slider.
        field->ChangeValue(row.typed);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, row.field);
        enter.SetEventObject(field);
        field->ProcessWindowEvent(enter);
        testgui::ProcessPendingEvents();
        EXPECT_DOUBLE_EQ(slider.GetLowValue(), row.low);
        EXPECT_DOUBLE_EQ(slider.GetHighValue(), row.high);
        EXPECT_EQ(field->GetValue(), row.shown);
        // One report per Enter, even for "abc", where no value changed.
        EXPECT_EQ(changes, before + 1);
    }

    // 501 at the lower bound keeps it there and still reports.
    const int before = changes;
    slider.Step(RangeSliderPanel::kLowDownId);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(slider.GetLowValue(), 0.0);
    EXPECT_EQ(changes, before + 1);
    slider.Step(RangeSliderPanel::kHighDownId);
    testgui::ProcessPendingEvents();
    EXPECT_LT(slider.GetHighValue(), 1000.0);
    // Puts the high handle back at its bound, so that the mouse steps below start from the full
    // range of 0 to 1000.
    slider.SetHighValue(1000.0, true);

    // A press moves the nearer handle; only the release reports.
    const int width = slider.GetClientSize().x;
    const int atChanges = changes;
    // The track starts 2 pixels in and is 8 pixels shorter than the control, so this is a quarter
    // of the way along it.
    const int quarter = 2 + (width - 8) / 4;
    testgui::SendMouse(slider, wxEVT_LEFT_DOWN, quarter, 7);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(changes, atChanges);
    testgui::SendMouse(slider, wxEVT_LEFT_UP, quarter, 7);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(changes, atChanges + 1);
    EXPECT_GT(slider.GetLowValue(), 3.0);
    // The expected value fits 1001 to the power 1/4, minus 1, which is 4.6; a linear scale would
    // give 250.
    EXPECT_LT(slider.GetLowValue(), 7.0) << "a quarter of a log scale up to 1000 is near 4.6";
    EXPECT_EQ(slider.GetHighValue(), 1000.0);
    // Halfway between the handles (positions 0 and n) the high handle is
    // taken; the log scale's middle stands near 30.7, not 500.
    slider.SetLowValue(0.0, true);
    // The same formula with the power 1/2 gives 31.6 - 1 = 30.6, inside the limits checked below.
    const int middle = 2 + (width - 8) / 2;
    testgui::SendMouse(slider, wxEVT_LEFT_DOWN, middle, 7);
    testgui::SendMouse(slider, wxEVT_LEFT_UP, middle, 7);
    EXPECT_GT(slider.GetHighValue(), 25.0);
    EXPECT_LT(slider.GetHighValue(), 40.0);
    slider.SetForegroundColour(*wxRED);
    slider.Refresh();
    testgui::SaveScreenshot(*frame, "rangeslider-log");
}

TEST_F(CompareWidgetsGui, ASliderOfEqualBoundsOrNoWidthMovesNothing)
{
    // Equal bounds leave a range of zero, by which a position cannot be scaled. Press, drag and
    // release must all leave both values at 5.
    auto* flat = new RangeSliderPanel(frame, 601, 5.0, 5.0, wxDefaultPosition, wxSize(310, -1), false, -1);
    sizer->Add(flat, 0, wxALL, 10);
    ShowFrame();
    RangeSliderCtrl& slider = *flat->GetSlider();
    testgui::SendMouse(slider, wxEVT_LEFT_DOWN, 40, 7);
    testgui::SendMouse(slider, wxEVT_MOTION, 80, 7);
    testgui::SendMouse(slider, wxEVT_LEFT_UP, 80, 7);
    EXPECT_EQ(slider.GetLowValue(), 5.0);
    EXPECT_EQ(slider.GetHighValue(), 5.0);
    // At a width of 6 the track length, width - 8, would be -2. Update repaints at once, so
    // drawing is tried at this size as well as clicking.
    slider.SetSize(6, 14);
    slider.Update();
    testgui::SendMouse(slider, wxEVT_LEFT_DOWN, 3, 7);
    testgui::SendMouse(slider, wxEVT_LEFT_UP, 3, 7);
    EXPECT_EQ(slider.GetLowValue(), 5.0);
}

TEST_F(CompareWidgetsGui, ThePieChartDrawsItsSlicesLabelsAndTitle)
{
    auto* pie = new PieChart(frame, wxDefaultPosition, wxSize(480, 320));
    sizer->Add(pie, 1, wxEXPAND | wxALL, 10);
    pie->SetBrushes({wxBrush(wxColour(255, 200, 0)), wxBrush(wxColour(0, 200, 0)), wxBrush(wxColour(220, 0, 0))});
    pie->SetLabels({"up", "down", "same"});
    // Without an index a value is appended. With index 0 the 0.2 is inserted in front of the
    // others, which gives four values and a total of 3.2, one value more than there are brushes
    // and labels.
    for (const double v : {1.0, 1.0, 1.0})
        pie->SetValue(v);
    pie->SetValue(0.2, 0);
    EXPECT_EQ(pie->Values().size(), 4u);
    EXPECT_DOUBLE_EQ(pie->Values()[0], 0.2);
    EXPECT_DOUBLE_EQ(pie->Total(), 3.2);
    pie->SetTitle("Matched\nspot pairs");
    ShowFrame();
    EXPECT_EQ(pie->ViewTitle(), "PieChart");
    testgui::SaveScreenshot(*frame, "piechart-four");

    pie->ClearValues();
    EXPECT_EQ(pie->Total(), 0.0);
    // Two values that add up to zero: the chart has entries but no slice to draw, and the repaint
    // has to cope with that.
    pie->SetValue(0);
    pie->SetValue(0);
    pie->Refresh();
    testgui::SaveScreenshot(*frame, "piechart-total-zero");
    pie->HideView(true);
    EXPECT_FALSE(pie->IsShown());
}

// The frequency pie of twelve gels at the chart pane's heights: the side
// runs of label boxes held only what the pie's square held, and the lowest
// label ("11 : 44") ran off the chart's lower edge.
TEST_F(CompareWidgetsGui, EveryLabelBoxOfATwelveSlicePieLiesInsideTheChart)
{
    struct Size {
        const char* name;
        int width;
        int height;
    };
    // The low heights leave little room above and below the pie, and the narrow pane little at its
    // sides.
    const Size sizes[] = {
        {"low pane", 900, 200}, {"usual pane", 1000, 230}, {"narrow pane", 520, 200}, {"tall pane", 900, 420}};
    // Superspots found in 1 .. 12 gels, as spots (count times gels).
    const double counts[] = {150, 30, 15, 10, 7, 6, 5, 5, 5, 6, 4, 334};
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.name);
        auto* pie = new PieChart(frame, wxPoint(0, 0), wxSize(size.width, size.height));
        std::vector<wxString> labels;
        for (int i = 1; i <= 12; ++i) {
            // The last slice is 12 * 334 = 4008 of 4598 spots, about 87 %. The other eleven share
            // the remaining 13 %, so their labels crowd into a short arc.
            pie->SetValue(i * counts[i - 1]);
            labels.push_back(wxString::Format("%d", i));
        }
        pie->SetLabels(labels);
        pie->SetTitle("Total number of spots: 6248\nSpots found in x gels:");
        frame->SetClientSize(size.width, size.height);
        ShowFrame();
        // The chart was not added to the sizer, so its size has to be set by hand.
        pie->SetSize(size.width, size.height);
        testgui::Settle(*frame);
        testgui::SaveScreenshot(*frame, std::string("piechart-twelve-") + size.name);
        // The boxes are in the chart's own coordinates, so the area to compare with starts at 0,
        // 0.
        const wxRect chart(wxPoint(0, 0), pie->GetClientSize());
        ASSERT_EQ(pie->LabelBoxes().size(), 12u);
        for (const wxRect& box : pie->LabelBoxes())
            EXPECT_TRUE(chart.Contains(box)) << "label box at " << box.x << "," << box.y << " " << box.width << "x"
                                             << box.height << " leaves the " << chart.width << "x" << chart.height
                                             << " chart";
        // Readable: no box covers another.
        const std::vector<wxRect>& boxes = pie->LabelBoxes();
        // Compares each pair once, 66 pairs for twelve boxes.
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].Intersects(boxes[j])) << "label boxes " << i << " and " << j << " overlap";
        // Removes the chart before the next size, since the frame is reused and the old chart
        // would lie in the same place.
        pie->Destroy();
    }
}

TEST_F(CompareWidgetsGui, ThePickerSendsColoursAndBrightnessToItsTarget)
{
    auto* picker = new ColourPickerPanel(frame, wxDefaultPosition, wxSize(300, 100));
    sizer->Add(picker, 0, wxALL, 10);
    ShowFrame();
    RecordingTarget target;
    picker->SetTarget(&target);
    picker->SetNotify(false);
    const ColourPickerLayout& layout = picker->Layout();

    picker->SetColour(PackColour(255, 0, 0));
    // Pure red sits in the first column and row of the field and at the start of the hue strip.
    EXPECT_EQ(picker->FieldMarkerColumn(), 0);
    EXPECT_EQ(picker->FieldMarkerRow(), 0);
    EXPECT_DOUBLE_EQ(picker->HueMarker(), 0.0);
    EXPECT_TRUE(target.colours.empty()) << "showing a colour sends nothing";

    // A drag in the field reports live without notification, then once with.
    testgui::SendMouse(*picker, wxEVT_LEFT_DOWN, layout.field.left + 1, layout.field.top + 1);
    testgui::SendMouse(*picker, wxEVT_LEFT_UP, layout.field.left + 1, layout.field.top + 1);
    // Press and release each send the colour. Only the release carries the notify flag, also with
    // SetNotify(false) in force.
    ASSERT_EQ(target.colours.size(), 2u);
    EXPECT_FALSE(target.colours[0].second);
    EXPECT_TRUE(target.colours[1].second);
    // Choosing a colour in the field puts the brightness marker in the middle of its strip.
    EXPECT_EQ(picker->BrightnessMarker(), layout.brightness.Width() / 2 - 1);

    // The strip ends at about 286 in a panel 300 wide, so 40 pixels further is outside the panel
    // itself.
    testgui::SendMouse(*picker, wxEVT_LEFT_DOWN, layout.brightness.right + 40, layout.brightness.top + 5);
    EXPECT_TRUE(target.factors.empty()) << "outside every area";
    testgui::SendMouse(*picker, wxEVT_LEFT_UP, layout.brightness.right + 40, layout.brightness.top + 5);
    testgui::SendMouse(*picker, wxEVT_LEFT_DOWN, layout.brightness.left + 2, layout.brightness.top + 5);
    testgui::SendMouse(*picker, wxEVT_LEFT_UP, layout.brightness.left + 2, layout.brightness.top + 5);
    ASSERT_EQ(target.factors.size(), 2u);
    // The factor is the distance from the left edge divided by the strip's width less 2. For a
    // strip 172 wide, a press 2 pixels in gives 2 / 170, about 0.012.
    EXPECT_NEAR(target.factors[1].first, 2.0 / (layout.brightness.Width() - 2), 1e-9);
    testgui::SaveScreenshot(*frame, "colourpicker-red");
    // The target is a local variable and ends before teardown destroys the picker, so the pointer
    // has to be cleared here.
    picker->SetTarget(nullptr);
}

}  // namespace
