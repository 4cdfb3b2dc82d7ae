/*
 * Drives the calibration editor through its public commands against a stored gel, with a recording
 * host in place of the gel view. A test hands the gel to the host, opens the editor, offers
 * positions, types values and runs kSet, then reads the gel's calibration, the labels or the drawn
 * plot. The gel has to be in host_ before Open, because the editor gets its calibration through
 * the host. Closing is part of what is tested: it reports to the host and stores the edited
 * calibration.
 */
#include "viewer/CalibrationEditorDialog.h"
#include "viewer/CalibrationEditorHost.h"
#include "viewer/CalibrationPlot.h"
#include "viewer/ViewSet.h"

#include "gui/DataToolWindowRegistry.h"
#include "tests/viewer/CalibrationPlotPixels.h"
#include "tests/viewer/StoredGelFixture.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

namespace ce = calibration_editing;

// The gel view's part: the gel, a view set without views, and counts.
class RecordingCalibrationHost : public CalibrationEditorHost {
public:
    explicit RecordingCalibrationHost(Gel* gel) : gel(gel) {}
    Gel* GetCalibrationGel() override { return gel; }
    ViewSet* GetCalibrationViewSet() override { return &set; }
    void RepaintCalibratedView() override { ++repaints; }
    void CheckShowPoints() override { showPoints = true; }
    void OnCalibrationEditorClosed() override { ++closed; }

    // Public and changeable so that a test can fill it in after construction; a null gel makes
    // CalibrationEditorDialog::Open return null.
    Gel* gel;
    ViewSet set{[](int) { return false; }};
    int repaints = 0;
    int closed = 0;
    bool showPoints = false;
};

class CalibrationEditorGui : public StoredGelFixture {
protected:
    // Closing can store the calibration and calls back into host_, so the editor goes first,
    // before the base fixture is torn down.
    void TearDown() override
    {
        CalibrationEditorDialog::CloseEditor();
        StoredGelFixture::TearDown();
    }

    CalibrationEditorDialog& Open(float x, float y, float intensity, bool exact)
    {
        CalibrationEditorDialog* editor = CalibrationEditorDialog::Open(host_, frame_, x, y, intensity, exact);
        EXPECT_NE(editor, nullptr);
        return *editor;
    }

    // ChangeValue sends no text event, so the typed text takes effect through kSet. Axis 0 is the
    // pI field and axis 1 the MW field.
    void SetValue(CalibrationEditorDialog& editor, int axis, const char* text)
    {
        editor.GetValueField(axis)->ChangeValue(text);
        editor.RunCommand(CalibrationEditorDialog::kSet);
    }

    Calibration& GelCalibration() { return gel_->Info().GetCalibration(); }

    // Starts without a gel, so each test assigns host_.gel before its first Open.
    RecordingCalibrationHost host_{nullptr};
};

TEST_P(CalibrationEditorGui, AddPointPicksAPointOnlyWithinATenthOfAPixel)
{
    host_.gel = gel_;
    // None of these numbers is already rounded, so the checks below can tell the stored value from
    // the offered one: 100.26 becomes 100.3, 200.04 becomes 200.0 and 12.34567 becomes 12.346.
    CalibrationEditorDialog& editor = Open(100.26f, 200.04f, 12.34567f, true);
    EXPECT_TRUE(host_.showPoints);
    EXPECT_EQ(editor.GetPointLabel(), "Current point not saved yet");
    EXPECT_EQ(editor.GetPositionLabel(0)->GetLabel(), "100.3");
    SetValue(editor, 0, "4.5");
    ASSERT_EQ(GelCalibration().PointCount(), 1);
    // "Set" stores the position as the labels show it.
    const CalibrationPoint& p = GelCalibration().Points()[0];
    EXPECT_FLOAT_EQ(p.x, 100.3f);
    EXPECT_FLOAT_EQ(p.y, 200.0f);
    EXPECT_FLOAT_EQ(p.intensity, 12.346f);
    EXPECT_EQ(editor.GetPointLabel(), "Point index: 1");
    EXPECT_TRUE(editor.IsChanged());

    struct Row {
        const char* name;
        float x, y;
        bool exact;
        const char* label;
    };
    // Offers are truncated to whole pixels: (100, 200) lies 0.3 from the
    // point.
    const Row rows[] = {
        {"Edit picks the nearest point however far", 300, 10, false, "Point index: 1"},
        {"Add prepares a new point 0.3 away", 100.9f, 200.9f, true, "Current point not saved yet"},
    };
    // The rows share one editor and their order matters: the second leaves an unsaved point
    // behind, which the next SetValue stores.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        editor.OfferPoint(row.x, row.y, 0, row.exact);
        EXPECT_EQ(editor.GetPointLabel(), row.label);
    }
    // This second point does not end up at (100, 200): the offers that follow are looked up there
    // and still find nothing within a tenth of a pixel.
    SetValue(editor, 0, "7.25");
    EXPECT_EQ(GelCalibration().PointCount(), 2);
    editor.OfferPoint(100.3f, 200.0f, 0, true);  // truncated to (100, 200): 0.3 away
    EXPECT_EQ(editor.GetPointLabel(), "Current point not saved yet");
    editor.OfferPoint(100.0f, 200.0f, 0, true);
    EXPECT_EQ(editor.GetPointLabel(), "Current point not saved yet");
    // An unreadable pI does not stop the point from being stored, since the MW field holds a
    // number; the pI stays unset.
    editor.GetValueField(0)->ChangeValue("not a number");
    editor.GetValueField(1)->ChangeValue("30000");
    editor.RunCommand(CalibrationEditorDialog::kSet);
    ASSERT_EQ(GelCalibration().PointCount(), 3);
    EXPECT_EQ(GelCalibration().Points()[2].pI, kCalibrationUnset);
    // 100.05 is truncated to 100, which is distance 0 from the third point. Labels count from 1,
    // so Points()[2] reads as index 3.
    editor.OfferPoint(100.05f, 200.0f, 0, true);  // the new point at (100, 200)
    EXPECT_EQ(editor.GetPointLabel(), "Point index: 3");
}

TEST_P(CalibrationEditorGui, TwoPointsDrawACurveAndClosingStoresOnce)
{
    host_.gel = gel_;
    // Taken before the editor opens, so the later checks compare against what the fixture had
    // already recorded.
    const int before = Operations("SET_CALIBRATION");
    CalibrationEditorDialog& editor = Open(50, 100, 0, true);
    SetValue(editor, 0, "4.0");
    editor.OfferPoint(400, 120, 0, true);
    SetValue(editor, 0, "7.0");
    ASSERT_EQ(GelCalibration().CountAxisPoints(0), 2);
    editor.SetSize(wxSize(900, 360));
    testgui::SaveScreenshot(editor, "calibration-editor-two-points");
    // The curve crosses the plot: some pixel between the axes is not white.
    CalibrationPlot& plot = *editor.GetPlot();
    // Axes and labels alone give no dark pixels in the counted area, so a quarter of the width in
    // dark pixels means that a curve was drawn.
    EXPECT_GT(DarkPlotPixels(plot), plot.GetClientSize().x / 4);
    EXPECT_EQ(Operations("SET_CALIBRATION"), before);  // nothing stored while open
    editor.Close(true);
    // wx deletes a closed top-level window with a delay, so pending events are run before the
    // state is checked.
    testgui::ProcessPendingEvents();
    EXPECT_FALSE(CalibrationEditorDialog::IsOpen());
    EXPECT_EQ(host_.closed, 1);
    // Two values were set, yet the count rises by one: the edits are stored together on closing.
    EXPECT_EQ(Operations("SET_CALIBRATION"), before + 1);
}

// The MW axis labelled its ticks left of the plot: "568.1" for 92568.1,
// "7678.6" for -7678.6, their first characters cut off at the left edge.
TEST_P(CalibrationEditorGui, FiveDigitMwValuesAreLabelledWhole)
{
    host_.gel = gel_;
    CalibrationEditorDialog& editor = Open(50, 20, 0, true);
    const struct {
        float x, y;
        const char* mw;
    } points[] = {{50, 20, "92568.1"}, {60, 180, "10000"}, {70, 300, "4500"}};
    for (const auto& point : points) {
        // The first offer repeats the position given to Open; with no point stored yet it is still
        // a new point, so the loop ends with three.
        editor.OfferPoint(point.x, point.y, 0, true);
        SetValue(editor, 1, point.mw);
    }
    ASSERT_EQ(GelCalibration().CountAxisPoints(1), 3);
    editor.ChooseAxis(1);
    editor.SetSize(wxSize(900, 360));
    testgui::Settle(editor);
    CalibrationPlot& plot = *editor.GetPlot();
    // Stops here if the axis did not change, since the pixel checks below would otherwise judge
    // the pI plot.
    ASSERT_EQ(plot.GetAxis(), 1);
    const wxImage image = DrawnPlot(plot);
    // Labels right-aligned left of the axis: nothing of them in the first
    // two columns, where a label cut at the edge would start.
    int cut = 0;
    // Columns 0 and 1 are scanned over the full height; a red value below 128 counts as label ink.
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
            if (image.GetRed(x, y) < 128)
                ++cut;
    EXPECT_EQ(cut, 0);
    EXPECT_GT(plot.GetScale().left, ce::kLeftMargin) << "the axis moved right for the labels";
    EXPECT_GT(DarkPlotPixels(plot), plot.GetClientSize().x / 4) << "the curve still crosses the plot";
    testgui::SaveScreenshot(editor, "calibration-editor-mw-axis");
}

TEST_P(CalibrationEditorGui, DeletingTheLastPointDisablesTheButtonsAndStepsWrap)
{
    host_.gel = gel_;
    CalibrationEditorDialog& editor = Open(10, 10, 0, true);
    SetValue(editor, 1, "20000");
    editor.OfferPoint(20, 200, 0, true);
    SetValue(editor, 1, "60000");
    // The second point is current and the last one, so stepping on wraps round to index 1.
    editor.RunCommand(CalibrationEditorDialog::kNext);
    EXPECT_EQ(editor.GetPointLabel(), "Point index: 1");  // after the last, the first
    editor.RunCommand(CalibrationEditorDialog::kDelete);
    // Deleting the first of two points moves the other up, so the label still says 1. Next is
    // disabled because there is nowhere left to step.
    EXPECT_EQ(editor.GetPointLabel(), "Point index: 1");
    EXPECT_FALSE(editor.GetButton(CalibrationEditorDialog::kNext)->IsEnabled());
    // The delete key's command removes the current point just as kDelete does, and here it takes
    // the last one.
    editor.RunCommand(CalibrationEditorDialog::kDeleteKey);
    EXPECT_EQ(editor.GetPointLabel(), "No points yet, add point from gel");
    for (const int id : {CalibrationEditorDialog::kSet, CalibrationEditorDialog::kDelete, CalibrationEditorDialog::kNext})
        EXPECT_FALSE(editor.GetButton(id)->IsEnabled());
    testgui::SaveScreenshot(editor, "calibration-editor-empty");
}

TEST_P(CalibrationEditorGui, OneEditorInTheProgramAndClosingAllToolWindowsClosesIt)
{
    host_.gel = gel_;
    CalibrationEditorDialog& first = Open(10, 10, 0, false);
    // Compares addresses: a second Open for the same gel has to return the existing dialog, not an
    // equal one.
    EXPECT_EQ(&Open(20, 20, 0, false), &first);  // the same gel: the same editor
    Gel other(nullptr, 0);
    RecordingCalibrationHost otherHost(&other);
    CalibrationEditorDialog* second = CalibrationEditorDialog::Open(otherHost, frame_, 5, 5, 0, false);
    EXPECT_NE(second, nullptr);
    // Opening for another gel replaces the editor, and the host that loses it is told, not the new
    // one.
    EXPECT_EQ(host_.closed, 1);  // the first closed for another gel's calibration
    // Also needed for lifetime: otherHost and other are locals, so their editor has to be closed
    // before the test returns.
    CloseDataToolWindows();
    EXPECT_FALSE(CalibrationEditorDialog::IsOpen());
    EXPECT_EQ(otherHost.closed, 1);
    // A view without a gel opens nothing.
    RecordingCalibrationHost empty(nullptr);
    EXPECT_EQ(CalibrationEditorDialog::Open(empty, frame_, 1, 1, 0, false), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, CalibrationEditorGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
