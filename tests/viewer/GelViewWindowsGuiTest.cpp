/*
 * Drives a gel view and the windows it opens, namely the 3-D view, the histogram dialog and the
 * calibration editor, with menu commands and mouse events as a user would cause them. The fixture
 * installs the window hooks, puts one view in a frame and offers helpers to send a command and let
 * events run. Each test then finds the window that a command opened and checks it together with
 * the state it shares with the view set and the gel. What gets stored is checked by comparing
 * operation counts taken before and after a step. The 3-D animations are stepped by hand, so a
 * test decides when they end.
 */
#include "viewer/CalibrationEditorDialog.h"
#include "viewer/CalibrationEditorHost.h"
#include "viewer/CalibrationPlot.h"
#include "viewer/GelView.h"
#include "viewer/GelViewHost.h"
#include "viewer/GelViewSet.h"
#include "viewer/GelViewWindows.h"
#include "viewer/HistogramDialog.h"
#include "viewer/ImageCanvas.h"
#include "viewer/View3DCanvas.h"
#include "viewer/View3DWindow.h"

#include "tests/viewer/CanvasMouse.h"
#include "tests/viewer/CalibrationPlotPixels.h"
#include "tests/viewer/StoredGelFixture.h"

#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

namespace view_cmd = gel_view_commands;

// The zoom view's part: counts how often it shows the exaggeration.
class CountingGelViewHost : public GelViewHost {
public:
    void SetStatusText(const wxString&) override {}
    void OnViewClicked(ImageView&, wxMouseEvent&) override {}
    void UpdateExaggerationControls() override {}
    void ShowExaggeration() override { ++exaggerationShown; }
    int exaggerationShown = 0;
};

// A real gel view of the plasma gel with the program's window hooks.
class GelViewWindowsGui : public StoredGelFixture {
protected:
    void SetUp() override
    {
        StoredGelFixture::SetUp();
        // A fatal failure or a skip in the base SetUp only leaves that function, so without this
        // check the lines below would go on with a frame or gel that may not exist.
        if (HasFatalFailure() || IsSkipped())
            return;
        InstallGelViewWindows();
        // 801 is not a multiple of 4, so a 3-D window as wide as the frame shows whether the
        // copied picture is rounded down.
        frame_->SetClientSize(801, 600);
        view_ = new GelView(frame_, set_, gel_, &host_, nullptr);
        frame_->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame_->GetSizer()->Add(view_, 1, wxEXPAND);
        frame_->Show();
        frame_->Layout();
        Pump();
    }

    void TearDown() override
    {
        // The editor works on the gel's own calibration object and stays open when an ASSERT ends
        // a test early, so it is closed before the base class tears down the rest.
        CalibrationEditorDialog::CloseEditor();
        StoredGelFixture::TearDown();
    }

    // ProcessEvent runs the handlers before it returns, so a test can look for the opened window
    // straight after the call.
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(view_);
        view_->GetEventHandler()->ProcessEvent(event);
    }

    // Handling one event can queue others, such as a layout that leads to a repaint, so one round
    // is not enough. The three rounds also give the window system at least 30 ms to deliver its
    // own events.
    void Pump()
    {
        for (int i = 0; i < 3; ++i) {
            testgui::ProcessPendingEvents();
            frame_->Update();
            wxMilliSleep(10);
        }
    }

    // Looks through the view's direct children only and returns null when there is no dialog. A
    // hidden dialog is found too, as its visibility is not asked for.
    HistogramDialog* Histogram()
    {
        for (wxWindow* child : view_->GetChildren())
            if (auto* dialog = dynamic_cast<HistogramDialog*>(child))
                return dialog;
        return nullptr;
    }

    GelViewSet set_;
    CountingGelViewHost host_;
    GelView* view_ = nullptr;
    wxEventLoop loop_;
    // Must stay declared after loop_: it takes that loop's address, and members are destroyed in
    // reverse order, so the loop is deactivated before it goes away.
    wxEventLoopActivator active_{&loop_};
};

TEST_P(GelViewWindowsGui, TheThreeDToolRaisesTheGelAndClosingBringsTheCanvasBack)
{
    wxString reason;
    ASSERT_TRUE(View3DWindow::IsOpenGlAvailable(&reason)) << reason;
    Command(view_cmd::kToggle3D);
    auto* window = dynamic_cast<View3DWindow*>(view_->GetAlternativeWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(view_->Is3DShown());
    EXPECT_FALSE(view_->GetCanvas().IsShown());
    ASSERT_NE(window->GetCanvas(), nullptr);
    EXPECT_FALSE(window->GetSampling().IsEmpty());
    int steps = 0;
    // AnimateStep returns false once the movement has ended. The limit of 100 keeps an animation
    // that never ends from hanging the test.
    while (window->AnimateStep() && steps < 100) {
        ++steps;
        window->GetCanvas()->Update();
    }
    EXPECT_GT(steps, 1);  // raised in steps
    Pump();
    wxBitmap picture;
    ASSERT_TRUE(window->CopyToBitmap(picture));
    // The integer division comes first, so the width is rounded down to a multiple of 4: 801 / 4 *
    // 4 is 200 * 4 = 800.
    EXPECT_EQ(picture.GetWidth(), window->GetClientSize().x / 4 * 4);
    const wxImage image = picture.ConvertToImage();
    std::set<uint32_t> colours;
    // Packs each pixel as red, green, blue into one number and stops at ten different ones. More
    // than two colours means that there is more than a background and one flat surface.
    for (int i = 0; i < image.GetWidth() * image.GetHeight() && colours.size() < 10; ++i)
        colours.insert(static_cast<uint32_t>(image.GetData()[3 * i] << 16 | image.GetData()[3 * i + 1] << 8 |
                                             image.GetData()[3 * i + 2]));
    EXPECT_GT(colours.size(), 2u);
    testgui::SaveScreenshot(*frame_, "gelview-3d-raised");

    // Ctrl + left drag up 100 pixels doubles the exaggeration; the zoom
    // view shows it.
    const float before = set_.GetExaggeration();
    wxWindow& canvas = *window->GetCanvas();
    // Window y grows downward, so going from 300 to 200 is a drag upward. Ctrl stays held
    // throughout, while the button is reported as up in the last event.
    SendCanvasMouse(canvas, wxEVT_LEFT_DOWN, 300, 300, true, true);
    SendCanvasMouse(canvas, wxEVT_MOTION, 300, 200, true, true);
    SendCanvasMouse(canvas, wxEVT_LEFT_UP, 300, 200, true, false);
    EXPECT_NEAR(set_.GetExaggeration(), 2 * before, 1e-4);
    EXPECT_GT(host_.exaggerationShown, 0);

    // The tool again flattens the view; then the canvas is back.
    Command(view_cmd::kToggle3D);
    // The view stops counting as 3-D as soon as the lowering starts, although the window is still
    // there to be stepped to its end.
    EXPECT_FALSE(view_->Is3DShown());
    EXPECT_TRUE(window->IsLowering());
    for (int i = 0; i < 100 && window->AnimateStep(); ++i) {
    }
    // After this the view has let go of the 3-D window, so the window pointer must not be used any
    // more.
    Pump();
    EXPECT_EQ(view_->GetAlternativeWindow(), nullptr);
    EXPECT_TRUE(view_->GetCanvas().IsShown());
    EXPECT_FALSE(view_->Is3DShown());
}

TEST_P(GelViewWindowsGui, HistogramOpensForTheViewsGelAndAShiftClickMarksIt)
{
    Command(view_cmd::kHistogram);
    HistogramDialog* dialog = Histogram();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(&dialog->GetGel(), gel_);
    Command(view_cmd::kHistogram);  // the same dialog again
    EXPECT_EQ(Histogram(), dialog);

    GelHistogram& histogram = gel_->GetHistogram();
    GetGelViewWindowHooks().markHistogram(*view_, 100, 120);
    // The two calls take the coordinates in opposite order. As 100 and 120 differ, a swap would
    // read another pixel.
    EXPECT_EQ(histogram.UserSelection(), *gel_->RawImage().PixelAt(120, 100));
    testgui::SaveScreenshot(*dialog, "gelview-histogram");

    // Its range goes to the view set, which applies it to the gel.
    dialog->ApplyRange(200, 30000);
    int minimum = 0, maximum = 0;
    gel_->GetIntensityRange(&minimum, &maximum, true);
    EXPECT_EQ(minimum, 200);
    EXPECT_EQ(maximum, 30000);

    // Counted after ApplyRange, so that a store made by it could not be mistaken for one made by
    // hiding or closing.
    const int stored = Operations("SAVE_HISTOGRAM_INFO");
    dialog->HideWithoutStoring();
    EXPECT_EQ(Operations("SAVE_HISTOGRAM_INFO"), stored);
    Command(view_cmd::kHistogram);  // shown again, it takes clicks again
    Pump();
    testgui::Click(*dialog->FindWindow(HistogramDialog::kClose));
    Pump();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(Operations("SAVE_HISTOGRAM_INFO"), stored + 1);
}

TEST_P(GelViewWindowsGui, CalibrationCommandsOpenTheEditorOfTheViewsGel)
{
    const int before = Operations("SET_CALIBRATION");
    Command(view_cmd::kAddCalibrationPoint);
    CalibrationEditorDialog* editor = CalibrationEditorDialog::Current();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetHost().GetCalibrationGel(), gel_);
    // Compares addresses, so an editor that worked on a copy with equal values would fail.
    EXPECT_EQ(&editor->GetCalibration(), &gel_->Info().GetCalibration());
    EXPECT_TRUE(set_.IsChecked(gel_view_checks::kShowCalibrationPoints));
    // ChangeValue sends no text event, so the set command has to take the value from the field
    // itself.
    editor->GetValueField(0)->ChangeValue("5.5");
    editor->RunCommand(CalibrationEditorDialog::kSet);
    Command(view_cmd::kEditCalibrationPoints);  // the one editor again
    EXPECT_EQ(CalibrationEditorDialog::Current(), editor);
    testgui::SaveScreenshot(*editor, "gelview-calibration-editor");
    // The forced close cannot be vetoed. wxWidgets may delete a top-level window later, so pending
    // events run before the check, and the editor pointer is not used again.
    editor->Close(true);
    testgui::ProcessPendingEvents();
    EXPECT_FALSE(CalibrationEditorDialog::IsOpen());
    EXPECT_EQ(Operations("SET_CALIBRATION"), before + 1);
}

TEST_P(GelViewWindowsGui, ASynchronizedDragTurnsTheThreeDViewsOfTwoGelViewsAlike)
{
    wxString reason;
    ASSERT_TRUE(View3DWindow::IsOpenGlAvailable(&reason)) << reason;
    // A second view of the set beside the first.
    auto* second = new GelView(frame_, set_, gel_, &host_, nullptr);
    frame_->GetSizer()->Add(second, 1, wxEXPAND);
    frame_->SetClientSize(1000, 500);
    frame_->Layout();
    Pump();
    set_.SetChecked(gel_view_checks::kSynchronize3D, true);
    // The tool opens the 3-D view of every view of the set.
    Command(view_cmd::kToggle3D);
    std::vector<View3DWindow*> windows;
    for (GelView* view : {view_, second}) {
        auto* window = dynamic_cast<View3DWindow*>(view->GetAlternativeWindow());
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->GetCanvas(), nullptr);
        // Both views finish rising first, so the drag starts from settled windows.
        for (int i = 0; i < 100 && window->AnimateStep(); ++i) {
        }
        windows.push_back(window);
    }
    Pump();
    // Taken from the window that is not dragged, since only that one can show that the turn was
    // passed on.
    const UnitQuaternion before = windows[1]->GetTrackball().GetRotation();
    wxWindow& canvas = *windows[0]->GetCanvas();
    const wxSize size = canvas.GetClientSize();
    SendCanvasMouse(canvas, wxEVT_LEFT_DOWN, size.x / 2, size.y / 2, false, true);
    SendCanvasMouse(canvas, wxEVT_MOTION, size.x / 2 + 90, size.y / 2 - 40, false, true);
    SendCanvasMouse(canvas, wxEVT_LEFT_UP, size.x / 2 + 90, size.y / 2 - 40, false, false);
    const UnitQuaternion a = windows[0]->GetTrackball().GetRotation();
    const UnitQuaternion b = windows[1]->GetTrackball().GetRotation();
    // Compares the components one by one, so both quaternions need the same sign as well, although
    // q and -q are the same turn. Two views that never moved would pass this too, hence the
    // comparison with the earlier rotation below.
    EXPECT_NEAR(a.w, b.w, 1e-6f);
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
    // The second view turned with the first.
    EXPECT_GT(std::fabs(b.w - before.w) + std::fabs(b.x - before.x) + std::fabs(b.y - before.y), 0.01f);
    Pump();
    testgui::SaveScreenshot(*frame_, "gelview-3d-synchronized");
}

TEST_P(GelViewWindowsGui, TwoCalibrationPointsFromTheViewDrawACurveAndClosingStoresOnce)
{
    const int before = Operations("SET_CALIBRATION");
    // "Add calibration point" where the mouse was last, twice.
    const auto addPointAt = [this](int x, int y, const char* value) {
        SendCanvasMouse(view_->GetCanvas(), wxEVT_MOTION, x, y, false, false);
        Command(view_cmd::kAddCalibrationPoint);
        CalibrationEditorDialog* editor = CalibrationEditorDialog::Current();
        EXPECT_NE(editor, nullptr);
        // Returning here only leaves the lambda and not the test, which is why the editor is
        // asserted again after both calls.
        if (editor == nullptr)
            return;
        editor->GetValueField(0)->ChangeValue(value);
        editor->RunCommand(CalibrationEditorDialog::kSet);
    };
    addPointAt(150, 200, "4.0");
    addPointAt(600, 300, "7.0");
    CalibrationEditorDialog* editor = CalibrationEditorDialog::Current();
    ASSERT_NE(editor, nullptr);
    // Two points mean that the second command added one and did not replace the first.
    ASSERT_EQ(gel_->Info().GetCalibration().CountAxisPoints(0), 2);
    editor->SetSize(wxSize(900, 360));
    Pump();
    testgui::SaveScreenshot(*editor, "gelview-calibration-two-points");
    // The curve crosses the plot: some pixels between the axes are dark.
    CalibrationPlot& plot = *editor->GetPlot();
    // The limit grows with the plot: at a width of 400 more than 100 dark pixels are needed, so a
    // few dark spots do not pass for a curve.
    EXPECT_GT(DarkPlotPixels(plot), plot.GetClientSize().x / 4);
    EXPECT_EQ(Operations("SET_CALIBRATION"), before) << "nothing stored while open";
    editor->Close(true);
    testgui::ProcessPendingEvents();
    EXPECT_FALSE(CalibrationEditorDialog::IsOpen());
    EXPECT_EQ(Operations("SET_CALIBRATION"), before + 1);
}

// Parameterized tests run once for each value listed here, so another engine would repeat the
// whole suite.
INSTANTIATE_TEST_SUITE_P(Engines, GelViewWindowsGui, ::testing::Values(dbtest::Engine::SQLite),
                         dbtest::EngineParamName());

}  // namespace
