/*
 * Runs wallpaper windows under different stored settings and checks which picture they hold, then
 * checks the grey conversion by itself. The settings travel through wxWidgets' global config
 * object: the fixture installs one parsed from text before it builds a window and removes it after
 * the test. The windows stay alive until teardown destroys them together.
 */
#include "app/WallpaperWindow.h"

#include "tests/support/GuiTestSupport.h"

#include <memory>

#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/sstream.h>

namespace {

class WallpaperGui : public GuiTest {
protected:
    void TearDown() override
    {
        // Set hands back the config it replaces without freeing it, so the caller has to delete
        // it; deleting null is harmless.
        delete wxConfigBase::Set(nullptr);
        testgui::DestroyTopLevelWindows();
        GuiTest::TearDown();
    }

    // A wallpaper window under the settings text `settings`.
    WallpaperWindow* Make(const char* settings)
    {
        wxStringInputStream in(settings);
        // Has to happen before the window is built. Each call also frees the config left by the
        // call before it.
        delete wxConfigBase::Set(new wxFileConfig(in));
        auto* frame = new wxFrame(nullptr, wxID_ANY, "host");
        return new WallpaperWindow(frame);
    }
};

bool IsGrey(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    const unsigned char* p = image.GetData();
    // wxImage keeps three bytes per pixel with no row padding, so one run over width times height
    // pixels covers the whole image.
    const std::size_t n = static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight());
    for (std::size_t i = 0; i < n; ++i, p += 3) {
        if (p[0] != p[1] || p[1] != p[2])
            return false;
    }
    return true;
}

TEST_F(WallpaperGui, BackgroundModeChoosesPlainGreyOrColour)
{
    struct Row {
        const char* name;
        const char* settings;
        bool plain;
        bool grey;
    };
    const Row rows[] = {
        {"missing means colour", "", false, false},
        {"0 plain", "BackgroundMode=0\n", true, false},
        {"1 grey", "BackgroundMode=1\n", false, true},
        {"2 colour", "BackgroundMode=2\n", false, false},
        {"7 counts as colour", "BackgroundMode=7\n", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WallpaperWindow* wallpaper = Make(row.settings);
        EXPECT_EQ(wallpaper->IsPlain(), row.plain);
        EXPECT_EQ(wallpaper->Picture().IsOk(), !row.plain);
        // A plain window has no valid bitmap, so there is nothing to convert.
        if (!row.plain) {
            EXPECT_EQ(IsGrey(wallpaper->Picture()), row.grey);
        }
    }
}

TEST(Wallpaper, GreyIsTheIntegerMeanOfTheThreeChannels)
{
    wxImage image(2, 1);
    image.SetRGB(0, 0, 10, 20, 31);   // mean 20.33 -> 20
    image.SetRGB(1, 0, 255, 255, 254);  // mean 254.67 -> 254
    MakeGrey(image);
    EXPECT_EQ(image.GetRed(0, 0), 20);
    EXPECT_EQ(image.GetBlue(0, 0), 20);
    EXPECT_EQ(image.GetGreen(1, 0), 254);
}

}  // namespace
