/*
 * Drives real 3-D view windows, with OpenGL and GTK, through raising, dragging, copying and
 * closing. The fixture opens views inside its frame and plays the gel view's part with a fake
 * host: a drag on a canvas goes to the host, which changes the exaggeration or the rotation and
 * hands the result back to its registered windows. A view gets its canvas before its region, and
 * is then raised by repeated AnimateStep calls. Painting and commands need the event loop, so
 * tests pump it where they depend on either.
 */
#include "viewer/GelViewHost.h"
#include "viewer/GlyphOutlines.h"
#include "viewer/View3DCanvas.h"
#include "viewer/View3DHost.h"
#include "viewer/View3DWindow.h"
#include "viewer/ViewSet.h"

#include "tests/viewer/CanvasMouse.h"
#include "tests/viewer/StoredGelFixture.h"

#include <wx/evtloop.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The gel view's host window: counts exaggeration updates.
class RecordingGelViewHost : public GelViewHost {
public:
    void SetStatusText(const wxString& text) override { status = text; }
    void OnViewClicked(ImageView&, wxMouseEvent&) override {}
    void UpdateExaggerationControls() override {}
    void ShowExaggeration() override { ++exaggerationShown; }

    wxString status;
    int exaggerationShown = 0;
};

// The gel view and its set as the 3-D views see them: the exaggeration is
// clamped as the set clamps it, and a change gives every view its region
// again; rotations go to every window of the set.
class TestView3DHost : public View3DHost {
public:
    float GetExaggeration() override { return exaggeration; }
    void ScaleExaggeration(float factor) override
    {
        // The product is clamped, so a factor of 2 at 8.0 gives 10.0, not 16.0. Setting the same
        // region again is what makes each window take up the new exaggeration.
        exaggeration = std::clamp(exaggeration * factor, 0.02f, 10.0f);
        for (View3DWindow* window : windows)
            window->SetRegion(window->GetGel(), region.x, region.y, region.width, region.height);
    }
    ViewSet& GetViewSet() override { return set; }
    // w comes last here, whereas Quaternion's constructor takes it first. The window being dragged
    // gets the rotation back as well, if it is registered.
    void Set3DRotation(double x, double y, double z, double w) override
    {
        for (View3DWindow* window : windows)
            window->SetRotation(x, y, z, w);
    }
    int GetSpotIdMode() override { return 0; }
    bool MayAnimate3D() override { return true; }
    bool IsChecked(int id) override { return checked.count(id) > 0; }
    bool IsPointerTracking() override { return false; }
    wxPoint ClientToImage(const wxPoint& client) override { return client; }
    void ShowStatus(wxMouseEvent&) override { ++clicks; }
    GelViewHost* GetGelViewHost() override { return &gelViewHost; }

    float exaggeration = 1.0f;
    ViewSet set{[](int) { return false; }};
    // The menu items that count as checked. Tests insert or erase ids to switch an option, and the
    // views see that through IsChecked.
    std::set<int> checked{kAnimate3D, kShowSpots, kShowOnlyActiveSpots};
    // Not owned: the frame is the parent of these windows. A window that is missing here gets
    // neither exaggeration changes nor shared rotations.
    std::vector<View3DWindow*> windows;
    // One region shared by all registered windows. It has to match what they were given, since
    // ScaleExaggeration passes it to them again.
    wxRect region;
    RecordingGelViewHost gelViewHost;
    int clicks = 0;
};

// The number of different colours in a picture (a uniform one has 1).
std::size_t Colours(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    std::set<uint32_t> colours;
    const unsigned char* data = image.GetData();
    // Counting stops at 1000 colours, which keeps the set small for a large picture, so the result
    // is a lower bound once it reaches 1000.
    for (int i = 0; i < image.GetWidth() * image.GetHeight() && colours.size() < 1000; ++i)
        colours.insert(static_cast<uint32_t>(data[3 * i] << 16 | data[3 * i + 1] << 8 | data[3 * i + 2]));
    return colours.size();
}

class View3DGui : public StoredGelFixture {
protected:
    void SetUp() override
    {
        StoredGelFixture::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so it has
        // to be tested here before gel_ and the frame are used.
        if (HasFatalFailure() || IsSkipped())
            return;
        wxString reason;
        ASSERT_TRUE(View3DWindow::IsOpenGlAvailable(&reason)) << reason;
        frame_->SetClientSize(800, 600);
        frame_->Show();
        frame_->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++closedCommands_; }, View3DHost::k3DClosed);
    }

    // Opens a registered view on the whole image, or on an empty region when gel is null. The
    // window is registered and the host's region set before anything can ask the host to scale,
    // and pending events are handled before the canvas is made. The frame owns the window, so
    // callers must not delete the returned reference.
    View3DWindow& Open(wxSize size, Gel* gel)
    {
        auto* window = new View3DWindow(frame_, host_);
        window->SetSize(size);
        host_.windows.push_back(window);
        host_.region = wxRect(0, 0, gel != nullptr ? gel->RawImage().width : 0,
                              gel != nullptr ? gel->RawImage().height : 0);
        testgui::ProcessPendingEvents();
        window->CreateCanvas();
        window->SetRegion(gel, host_.region.x, host_.region.y, host_.region.width, host_.region.height);
        return *window;
    }

    // Raises the view fully, painting each step; the number of steps.
    int Raise(View3DWindow& window)
    {
        int steps = 0;
        // AnimateStep returns true for each step it makes, the last one included, and false once
        // nothing is left to do. The limit of 100 turns an animation that never ends into a failed
        // test instead of a hang.
        while (window.AnimateStep() && steps < 100) {
            ++steps;
            window.GetCanvas()->Update();
        }
        return steps;
    }

    // Lets GTK map and paint the windows: it does so from its main loop,
    // which runs only while an event loop is active.
    void Pump()
    {
        for (int i = 0; i < 3; ++i) {
            testgui::ProcessPendingEvents();
            frame_->Update();
            wxMilliSleep(10);
        }
    }

    TestView3DHost host_;
    int closedCommands_ = 0;
    wxEventLoop loop_;
    // Declared after loop_, whose address it takes, so that it is also destroyed first and never
    // leaves a dead loop active.
    wxEventLoopActivator active_{&loop_};
};

TEST_P(View3DGui, TheRealGelRisesInStepsAndItsPictureIsNotUniform)
{
    // A new view starts flat and rises by 0.1 a step with "Animate 3D Views".
    auto* fresh = new View3DWindow(frame_, host_);
    // This view is neither registered with the host nor given a canvas: the animation factor
    // advances without either.
    EXPECT_EQ(fresh->GetAnimationFactor(), 0.0);
    EXPECT_TRUE(fresh->IsRaising());
    fresh->AnimateStep();
    EXPECT_NEAR(fresh->GetAnimationFactor(), 0.1, 1e-9);
    fresh->Destroy();

    View3DWindow& window = Open(wxSize(640, 480), gel_);
    ASSERT_NE(window.GetCanvas(), nullptr);
    Raise(window);
    // The end value must be exactly 1.0, although ten additions of 0.1 in doubles fall just short
    // of it.
    EXPECT_EQ(window.GetAnimationFactor(), 1.0);
    EXPECT_LE(window.GetSampling().rows, ReliefSampling::kMaximumSamples);
    wxBitmap picture;
    ASSERT_TRUE(window.CopyToBitmap(picture));
    EXPECT_EQ(picture.GetWidth(), 640);
    EXPECT_GT(Colours(picture), 50u);
    if (const char* folder = std::getenv("TESSARUNE_TEST_OUTPUT"))
        picture.SaveFile(wxString(folder) + "/view3d-raised.png", wxBITMAP_TYPE_PNG);
    testgui::SaveScreenshot(*frame_, "view3d-window");
    // Closing flattens in ten steps.
    window.StartClosing();
    int steps = 0;
    while (window.AnimateStep())
        ++steps;
    // From 1.0 down to 0.0 at 0.1 a step; the call that returns false is not counted.
    EXPECT_EQ(steps, 10);
}

TEST_P(View3DGui, CtrlLeftDragUpAHundredPixelsDoublesTheExaggeration)
{
    View3DWindow& window = Open(wxSize(400, 300), gel_);
    Raise(window);
    wxWindow& canvas = *window.GetCanvas();
    // Taken after raising, so that the later ratio shows the exaggeration alone.
    const float zScale = window.GetSampling().zScale;
    SendCanvasMouse(canvas, wxEVT_LEFT_DOWN, 200, 200, true, true);
    SendCanvasMouse(canvas, wxEVT_MOTION, 200, 100, true, true);
    SendCanvasMouse(canvas, wxEVT_LEFT_UP, 200, 100, true, false);
    EXPECT_FLOAT_EQ(host_.exaggeration, 2.0f);
    // Only the motion changed the value: the release came at the same point and did not announce
    // it a second time.
    EXPECT_EQ(host_.gelViewHost.exaggerationShown, 1);
    EXPECT_FLOAT_EQ(window.GetSampling().zScale, 2 * zScale);
    EXPECT_EQ(host_.clicks, 1);  // the press went on to the gel view
    // Downwards by 100 halves it again.
    SendCanvasMouse(canvas, wxEVT_LEFT_DOWN, 200, 100, true, true);
    // No motion is sent this time, so the release position itself has to be applied. Going 100
    // pixels down multiplies by one half, which brings 2.0 back to 1.0.
    SendCanvasMouse(canvas, wxEVT_LEFT_UP, 200, 200, true, false);
    EXPECT_FLOAT_EQ(host_.exaggeration, 1.0f);
}

TEST_P(View3DGui, ASynchronizedDragTurnsBothViewsAlike)
{
    host_.checked.insert(View3DHost::kSynchronize3D);
    View3DWindow& first = Open(wxSize(380, 280), gel_);
    View3DWindow& second = Open(wxSize(380, 280), gel_);
    second.Move(400, 0);
    Raise(first);
    Raise(second);
    // A copy, so the drag below cannot change the value it is compared with.
    const UnitQuaternion before = first.GetTrackball().GetRotation();
    wxWindow& canvas = *first.GetCanvas();
    SendCanvasMouse(canvas, wxEVT_LEFT_DOWN, 190, 140, false, true);
    SendCanvasMouse(canvas, wxEVT_MOTION, 300, 100, false, true);
    SendCanvasMouse(canvas, wxEVT_LEFT_UP, 300, 100, false, false);
    const UnitQuaternion a = first.GetTrackball().GetRotation();
    const UnitQuaternion b = second.GetTrackball().GetRotation();
    // The rotation travels through the host as doubles and is stored as floats again, hence a
    // tolerance instead of equality.
    EXPECT_NEAR(a.w, b.w, 1e-6f);
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
    // It turned.
    EXPECT_GT(std::fabs(a.w - before.w) + std::fabs(a.x - before.x) + std::fabs(a.y - before.y), 0.01f);
}

TEST_P(View3DGui, ClosingFlattensAndTellsTheGelView)
{
    host_.checked.erase(View3DHost::kAnimate3D);
    View3DWindow& window = Open(wxSize(300, 200), gel_);
    Raise(window);
    EXPECT_EQ(window.GetAnimationFactor(), 1.0);
    window.StartClosing();
    // The step that flattens the view still returns true, even though the factor is already 0
    // after it.
    EXPECT_TRUE(window.AnimateStep());
    EXPECT_EQ(window.GetAnimationFactor(), 0.0);  // without animation, one step
    // The closing command is counted by the frame's handler, so events must be dispatched before
    // the count is read.
    Pump();
    EXPECT_EQ(closedCommands_, 1);
}

TEST_P(View3DGui, AnEightHundredAndOnePixelViewGivesAnEightHundredPixelPicture)
{
    View3DWindow& window = Open(wxSize(801, 300), gel_);
    Raise(window);
    wxBitmap picture;
    ASSERT_TRUE(window.CopyToBitmap(picture));
    // The picture is one pixel narrower than the odd-sized view, while its height is the canvas's
    // own client height.
    EXPECT_EQ(picture.GetWidth(), 800);
    EXPECT_EQ(picture.GetHeight(), window.GetCanvas()->GetClientSize().y);
}

TEST_P(View3DGui, BadInputsDrawBackgroundAndNameWithoutCrashing)
{
    Gel flat(nullptr, 0);
    ASSERT_TRUE(flat.RawImage().InitSized(50, 60));
    // With one value everywhere, the range between the lowest and highest sample is zero, so
    // heights cannot be scaled by dividing by it.
    flat.RawImage().Fill(900);
    flat.RawImage().useCount = 1;
    Gel broken(nullptr, 0);
    broken.SetLoadError(std::string("cannot read the image"));
    const struct {
        const char* name;
        Gel* gel;
        wxSize size;
        wxRect region;
    } rows[] = {
        {"a constant image", &flat, wxSize(300, 200), wxRect(0, 0, 60, 50)},
        {"an image-load error", &broken, wxSize(300, 200), wxRect(0, 0, 60, 50)},
        {"an empty region", gel_, wxSize(300, 200), wxRect(10, 10, 0, 0)},
        {"a region outside the image", gel_, wxSize(300, 200), wxRect(-500, -500, 100, 100)},
        {"a 0 x 0 window", gel_, wxSize(0, 0), wxRect(0, 0, 100, 100)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Made without Open, because each row needs its own region and some gels have no usable
        // image to measure.
        auto* window = new View3DWindow(frame_, host_);
        window->SetSize(row.size);
        Pump();
        window->CreateCanvas();
        Pump();
        window->SetRegion(row.gel, row.region.x, row.region.y, row.region.width, row.region.height);
        // There is no step limit here: the animation has to end even when there is no relief to
        // raise.
        while (window->AnimateStep()) {
        }
        window->SetPointerMark(10, 10);
        // The canvas may be null, so it is tested before painting.
        if (window->GetCanvas() != nullptr)
            window->GetCanvas()->Update();
        wxBitmap picture;
        if (row.size.x >= 4 && window->CopyToBitmap(picture)) {
            EXPECT_GT(Colours(picture), 1u);  // at least the background's fade
        }
        // The window lets go of its gel first: flat and broken are locals of this test, while the
        // frame that holds the window outlives them.
        window->SetRegion(nullptr, 0, 0, 0, 0);
        window->Destroy();
        testgui::ProcessPendingEvents();
    }
    // No font: no glyphs, and the lettering is left out.
    GlyphOutlines none;
    EXPECT_FALSE(none.Load("/nonexistent/font.ttf"));
    EXPECT_EQ(none.TextWidth("gel"), 0.0);
    GlyphOutlines sans;
    // Whether a default font is found depends on the machine, so the width is checked only after a
    // successful load.
    if (sans.Load()) {
        EXPECT_GT(sans.TextWidth("gel"), 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, View3DGui, ::testing::Values(dbtest::Engine::SQLite), dbtest::EngineParamName());

}  // namespace
