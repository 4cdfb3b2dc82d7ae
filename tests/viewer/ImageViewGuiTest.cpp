#include "analysis/GelImageAnalysisServices.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageSource.h"
#include "core/image/RasterSource.h"
#include "tests/support/GuiTestSupport.h"
#include "viewer/GelViewHost.h"
#include "viewer/ImageCanvas.h"
#include "viewer/ImageView.h"
#include "viewer/OffscreenBitmap.h"
#include "viewer/OverviewWindow.h"
#include "viewer/ScratchBitmaps.h"
#include "viewer/ViewCommands.h"
#include "viewer/ViewSet.h"
#include "viewer/ZoomToolbar.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/utils.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

namespace fs = std::filesystem;
using namespace view_commands;

namespace {

const char* kPlasmaGel = "../shared/data/gels/plasma-2de-gray.png";

// A 16-bit raster of a chosen size: a gradient, so that zoomed pictures show
// where they are; or no pixels at all.
class PlainRaster : public RasterSource {
public:
    PlainRaster(int width, int height, bool withPixels = true) : width_(width), height_(height)
    {
        if (withPixels) {
            pixels_.resize(static_cast<std::size_t>(width) * height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels_[static_cast<std::size_t>(y) * width + x] = static_cast<uint16_t>((x * 7 + y * 3) % 256);
        }
    }
    int GetWidth() override { return width_; }
    int GetHeight() override { return height_; }
    bool BeginAccess() override { return !pixels_.empty(); }
    void EndAccess() override {}
    bool Render(uint32_t* t, int x, int y, int w, int h, int row, int64_t sx, int64_t sy, int64_t stepX,
                int64_t stepY) override
    {
        return GreySourceRender(*this, t, x, y, w, h, row, sx, sy, stepX, stepY);
    }
    const uint16_t* GetPixels() override { return pixels_.empty() ? nullptr : pixels_.data(); }
    const uint16_t* GetDisplayPixels() override { return GetPixels(); }
    const uint32_t* GetDisplayRange(int* minimum, int* maximum, int* levels) override
    {
        if (minimum)
            *minimum = 0;
        if (maximum)
            *maximum = 255;
        if (levels)
            *levels = 255;
        return nullptr;
    }

private:
    int width_;
    int height_;
    std::vector<uint16_t> pixels_;
};

class RecordingHost : public GelViewHost {
public:
    void SetStatusText(const wxString& text) override { statusTexts.push_back(text.ToStdString()); }
    void OnViewClicked(ImageView&, wxMouseEvent&) override { ++clicks; }
    void UpdateExaggerationControls() override {}
    void ShowExaggeration() override {}

    std::vector<std::string> statusTexts;
    int clicks = 0;
};

// Lets GTK run too: without a running event loop only wxWidgets' own
// pending events are processed, and nothing is ever painted.
void Settle()
{
    for (int i = 0; i < 5; ++i) {
        testgui::ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
}

// GTK paints from its frame clock, a little after a window is shown, and
// much later on a busy machine: lets the loop run until `done` (a minute at
// most, so that a window that never paints fails instead of hanging).
template <class Done>
void SettleUntil(Done done)
{
    for (int i = 0; i < 3000 && !done(); ++i) {
        Settle();
        wxMilliSleep(20);
    }
}

void SendKey(ImageCanvas& canvas, int key, bool control = false, bool alt = false)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    event.m_controlDown = control;
    event.m_altDown = alt;
    event.SetEventObject(&canvas);
    canvas.GetEventHandler()->ProcessEvent(event);
}

void SendMouse(ImageCanvas& canvas, wxEventType type, int x, int y, bool left = false, bool right = false,
               bool alt = false)
{
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.m_leftDown = left;
    event.m_rightDown = right;
    event.m_altDown = alt;
    event.SetEventObject(&canvas);
    canvas.GetEventHandler()->ProcessEvent(event);
}

// Cairo keeps the copy of the screen it read first and hands it out again,
// although the windows were painted since: marks the screen's surface as
// changed. Cairo is loaded with GTK, but its headers are not installed, so
// its two functions are looked up by name.
void MarkScreenChanged(wxScreenDC& screen)
{
    using GetTarget = void* (*)(void*);
    using MarkDirty = void (*)(void*);
    static const auto getTarget = reinterpret_cast<GetTarget>(dlsym(RTLD_DEFAULT, "cairo_get_target"));
    static const auto markDirty = reinterpret_cast<MarkDirty>(dlsym(RTLD_DEFAULT, "cairo_surface_mark_dirty"));
    void* context = screen.GetImpl()->GetCairoContext();
    if (getTarget != nullptr && markDirty != nullptr && context != nullptr)
        markDirty(getTarget(context));
}

// Saves what the screen shows of `window` as <name>.png in
// $TESSARUNE_TEST_OUTPUT and returns the picture.
wxImage Screenshot(wxWindow& window, const std::string& name)
{
    window.Update();
    for (int i = 0; i < 10; ++i) {
        Settle();
        wxMilliSleep(20);
    }
    const wxRect area = window.GetScreenRect();
    wxBitmap shot(area.width, area.height, 24);
    {
        wxScreenDC screen;
        MarkScreenChanged(screen);
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    if (const char* folder = std::getenv("TESSARUNE_TEST_OUTPUT"); folder != nullptr && *folder != '\0') {
        fs::create_directories(folder);
        shot.SaveFile(wxString::FromUTF8((fs::path(folder) / (name + ".png")).string()), wxBITMAP_TYPE_PNG);
    }
    return shot.ConvertToImage();
}

// Two image views of one set, one above the other in a frame, as a page
// shows them (wide enough for every tool of their toolbars).
class ImageViewGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        set = std::make_unique<ViewSet>([this](int id) { return id == kShowCrossHair && crossHair; });
        frame = new wxFrame(nullptr, wxID_ANY, "Image views", wxPoint(0, 0), wxSize(1000, 740));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        left = new ImageView(frame, wxID_ANY, set.get(), &host, nullptr, wxDefaultPosition, wxSize(200, 200));
        right = new ImageView(frame, wxID_ANY, set.get(), &host, nullptr, wxDefaultPosition, wxSize(200, 200));
        sizer->Add(left, 1, wxEXPAND | wxALL, 2);
        sizer->Add(right, 1, wxEXPAND | wxALL, 2);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        previousPresenter = ImageView::SetMenuPresenter([this](wxWindow&, wxMenu& menu, const wxPoint&) {
            ++menusShown;
            lastMenuItems = static_cast<int>(menu.GetMenuItemCount());
        });
    }

    void TearDown() override
    {
        ImageView::SetMenuPresenter(previousPresenter);
        testgui::DestroyTopLevelWindows();
        set.reset();
        GuiTest::TearDown();
    }

    void ShowSource(RasterSource& source)
    {
        left->GetCanvas().SetSource(&source);
        right->GetCanvas().SetSource(&source);
        left->GetCanvas().PaintNow();
        right->GetCanvas().PaintNow();
        SettleUntil([this] { return set->GetZoom() > 0; });
    }

    void Command(ImageView& view, int id, bool settle = true)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(&view);
        view.GetEventHandler()->ProcessEvent(event);
        if (settle)
            Settle();
    }

    bool crossHair = false;
    RecordingHost host;
    std::unique_ptr<ViewSet> set;
    wxFrame* frame = nullptr;
    ImageView* left = nullptr;
    ImageView* right = nullptr;
    ImageView::MenuPresenter previousPresenter;
    int menusShown = 0;
    int lastMenuItems = 0;
};

TEST_F(ImageViewGui, TwoViewsOfTheRealGelZoomGoBackBookmarkAndHideTheirBars)
{
    if (!fs::exists(kPlasmaGel))
        GTEST_SKIP() << kPlasmaGel << " is missing";
    RegisterGelImageAnalysis();  // a scan with dark spots is inverted on loading
    Gel gel(nullptr, 0);
    gel.SetFilePath(kPlasmaGel);
    GelImageSource source(gel);
    ASSERT_TRUE(source.BeginAccess());
    ASSERT_EQ(source.GetWidth(), 1136);
    ShowSource(source);
    ImageCanvas& canvas = left->GetCanvas();
    ASSERT_GT(set->GetZoom(), 0) << "the first paint fits the picture";
    EXPECT_EQ(left->GetCanvas().GetZoom(), right->GetCanvas().GetZoom());
    Screenshot(*frame, "imageview-fit");

    Command(*left, kOriginalSize);
    EXPECT_DOUBLE_EQ(set->GetZoom(), 1.0);
    Command(*left, kZoomIn);
    EXPECT_DOUBLE_EQ(left->GetCanvas().GetZoom(), 1.5);
    EXPECT_DOUBLE_EQ(right->GetCanvas().GetZoom(), 1.5);
    ASSERT_FALSE(host.statusTexts.empty());
    EXPECT_EQ(host.statusTexts.back(), "Zoom factor: 150%");

    // Backspace is the accelerator of "Previous view".
    SendKey(canvas, WXK_BACK);
    EXPECT_DOUBLE_EQ(right->GetCanvas().GetZoom(), 1.0);

    SendKey(canvas, 'A');
    ASSERT_NE(left->GetToolbar(), nullptr);
    EXPECT_TRUE(left->GetToolbar()->HasTool(kFirstBookmark));
    EXPECT_TRUE(right->GetToolbar()->HasTool(kFirstBookmark));
    const wxPoint marked = canvas.GetCentre();
    Command(*right, kZoomIn);
    SendKey(canvas, '1');
    EXPECT_DOUBLE_EQ(set->GetZoom(), 1.0);
    EXPECT_EQ(canvas.GetCentre(), marked);

    SendKey(canvas, 'D', true);
    Settle();
    EXPECT_EQ(left->GetToolbar(), nullptr);
    EXPECT_EQ(right->GetToolbar(), nullptr);
    EXPECT_FALSE(set->AreScrollbarsShown());
    const wxPoint before = canvas.GetCentre();
    SendMouse(canvas, wxEVT_LEFT_DOWN, 200, 200, true);
    SendMouse(canvas, wxEVT_MOTION, 150, 170, true);
    SendMouse(canvas, wxEVT_LEFT_UP, 150, 170);
    EXPECT_EQ(canvas.GetCentre(), before + wxPoint(50, 30)) << "dragging pans without scroll bars";
    EXPECT_EQ(right->GetCanvas().GetCentre(), canvas.GetCentre());
    SendKey(canvas, 'D', true);
    Settle();
    EXPECT_NE(left->GetToolbar(), nullptr);

    // Alt + left click zooms by 1.5 about the clicked point.
    const wxPoint point = canvas.ClientToImage(150, 120);
    SendMouse(canvas, wxEVT_LEFT_DOWN, 150, 120, true, false, true);
    SendMouse(canvas, wxEVT_LEFT_UP, 150, 120, false, false, true);
    EXPECT_DOUBLE_EQ(set->GetZoom(), 1.5);
    const wxPoint after = canvas.ClientToImage(150, 120);
    EXPECT_LE(std::abs(after.x - point.x), 1);
    EXPECT_LE(std::abs(after.y - point.y), 1);

    // A short right drag opens the context menu; a long one zooms to its band.
    SendMouse(canvas, wxEVT_RIGHT_DOWN, 100, 100, false, true);
    SendMouse(canvas, wxEVT_MOTION, 108, 100, false, true);
    SendMouse(canvas, wxEVT_RIGHT_UP, 108, 100);
    EXPECT_EQ(menusShown, 1);
    EXPECT_GT(lastMenuItems, 0);
    SendMouse(canvas, wxEVT_MOTION, 108, 100);  // skipped after the menu
    const double zoomBeforeBand = set->GetZoom();
    SendMouse(canvas, wxEVT_RIGHT_DOWN, 100, 100, false, true);
    SendMouse(canvas, wxEVT_MOTION, 130, 130, false, true);
    SendMouse(canvas, wxEVT_RIGHT_UP, 130, 130);
    EXPECT_EQ(menusShown, 1);
    EXPECT_GT(set->GetZoom(), zoomBeforeBand);
    EXPECT_EQ(host.clicks, 2) << "right presses are reported to the host";

    set->SetView(4.0, 700 * 4, 560 * 4, true);
    Settle();
    Screenshot(*frame, "imageview-4x");

    Command(*left, kFitToWindow);
    Command(*left, kOverview);
    ASSERT_NE(left->GetOverview(), nullptr);
    EXPECT_TRUE(left->GetToolbar()->IsToolChecked(kOverview));
    left->Redraw();
    Settle();
    const wxImage shot = Screenshot(*frame, "imageview-overview");
    // The overview's outline of the visible part is blue (0, 0, 255).
    const wxRect overview = left->GetOverview()->GetScreenRect();
    const wxPoint origin = frame->GetScreenPosition();
    int blue = 0;
    for (int y = overview.y; y < overview.GetBottom(); ++y)
        for (int x = overview.x; x < overview.GetRight(); ++x) {
            const int px = x - origin.x, py = y - origin.y;
            if (px >= 0 && py >= 0 && px < shot.GetWidth() && py < shot.GetHeight() && shot.GetRed(px, py) == 0 &&
                shot.GetGreen(px, py) == 0 && shot.GetBlue(px, py) == 255)
                ++blue;
        }
    EXPECT_GT(blue, 20);

    Command(*left, kOriginalSize);
    set->ToggleMagnifier();
    left->GetCanvas().DrawMagnifier(430, 190);
    Settle();
    Screenshot(*frame, "imageview-magnifier");
    set->ToggleMagnifier();
    source.EndAccess();
}

TEST_F(ImageViewGui, ThePreviousViewFrameAndTheCrossHairFollowTheSet)
{
    // The frame of the view before the zoom shows for a second after the
    // paint that draws it. On a busy machine the paint comes late and a
    // second can pass before the test looks: here it stays until the test
    // is done.
    struct LongFrame {
        int before = ImageCanvas::SetViewFrameMilliseconds(24 * 3600 * 1000);
        ~LongFrame() { ImageCanvas::SetViewFrameMilliseconds(before); }
    } longFrame;
    PlainRaster source(800, 600);
    ShowSource(source);
    ASSERT_GT(set->GetZoom(), 0) << "the first paint fits the picture to the window";
    const double fitted = set->GetZoom();
    Command(*left, kZoomIn);
    ASSERT_GT(set->GetZoom(), fitted);
    left->GetCanvas().PaintNow();
    SettleUntil([this] { return left->GetCanvas().GetViewFrame().width >= 0; });
    const wxRect frameBefore = left->GetCanvas().GetViewFrame();
    EXPECT_GE(frameBefore.width, 0) << "the frame of the view before the zoom";
    // The view before was all of the picture, which now fills more than the
    // canvas: its frame is larger than the canvas shows, and starts left of
    // or above the canvas's corner.
    const wxSize client = left->GetCanvas().GetClientSize();
    EXPECT_TRUE(frameBefore.width > client.x || frameBefore.height > client.y) << frameBefore.width << " x "
                                                                                << frameBefore.height;
    crossHair = true;
    SendMouse(left->GetCanvas(), wxEVT_MOTION, 40, 50);
    EXPECT_EQ(right->GetCanvas().GetCrossHair(), wxPoint(40, 50));
    SendMouse(left->GetCanvas(), wxEVT_LEAVE_WINDOW, 40, 50);
    EXPECT_EQ(right->GetCanvas().GetCrossHair(), wxPoint(-1, -1));
}

TEST_F(ImageViewGui, AHundredAndFirstViewHasNoToolbar)
{
    auto* holder = new wxFrame(nullptr, wxID_ANY, "many views");
    std::vector<ImageView*> views;
    while (ZoomToolbar::Count() < ImageView::kMaximumToolbars)
        views.push_back(new ImageView(holder, wxID_ANY));
    EXPECT_NE(views.back()->GetToolbar(), nullptr);
    auto* extra = new ImageView(holder, wxID_ANY);
    EXPECT_EQ(extra->GetToolbar(), nullptr);
    EXPECT_EQ(ZoomToolbar::Count(), ImageView::kMaximumToolbars);
    holder->Destroy();
    Settle();
}

TEST_F(ImageViewGui, BadSourcesAndWindowsNeitherCrashNorReadOutside)
{
    struct Row {
        std::string name;
        std::unique_ptr<PlainRaster> source;
        wxSize window;
    };
    std::vector<Row> rows;
    rows.push_back({"no source", nullptr, {300, 200}});
    rows.push_back({"source without pixels", std::make_unique<PlainRaster>(100, 100, false), {300, 200}});
    rows.push_back({"1 x 1", std::make_unique<PlainRaster>(1, 1), {300, 200}});
    rows.push_back({"1 x 20000", std::make_unique<PlainRaster>(1, 20000), {300, 200}});
    rows.push_back({"0 x 0 window", std::make_unique<PlainRaster>(50, 50), {0, 0}});
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.source)
            ShowSource(*row.source);
        left->SetSize(row.window);
        left->GetCanvas().SetSize(row.window);
        for (int i = 0; i < 60; ++i)
            Command(*left, kZoomIn, false);
        left->GetCanvas().PaintNow();
        EXPECT_LE(set->GetZoom(), ViewSet::kMaximumZoom);
        for (int i = 0; i < 60; ++i)
            Command(*right, kZoomOut, false);
        right->GetCanvas().PaintNow();
        Command(*left, kFitToWindow);
        Command(*left, kOverview);
        left->GetCanvas().DrawMagnifier(10, 10);
        left->Redraw();
        Settle();
        Command(*left, kOverview);
        SendMouse(left->GetCanvas(), wxEVT_RIGHT_DOWN, 5, 5, false, true);
        SendMouse(left->GetCanvas(), wxEVT_MOTION, 60, 60, false, true);
        SendMouse(left->GetCanvas(), wxEVT_RIGHT_UP, 60, 60);
        Settle();
        left->GetCanvas().SetSource(nullptr);
        right->GetCanvas().SetSource(nullptr);
        frame->Layout();
    }
}

}  // namespace
