#include "tests/support/WindowShot.h"

#include "tests/support/GuiTestSupport.h"

#include <cstdlib>
#include <system_error>

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/window.h>

// Last: Xlib's macros (Status, None, Bool ...) must not meet wx's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testgui {

namespace {

// Long enough for a few frames of the toolkit's frame clock.
constexpr int kPaintMs = 300;

// How far a colour mask of the X image lies from bit 0, and its width.
void MaskShape(unsigned long mask, int& shift, int& bits)
{
    shift = 0;
    bits = 0;
    if (mask == 0)
        return;
    while ((mask & 1UL) == 0) {
        mask >>= 1;
        ++shift;
    }
    while ((mask & 1UL) != 0) {
        mask >>= 1;
        ++bits;
    }
}

unsigned char Channel(unsigned long pixel, unsigned long mask)
{
    int shift = 0;
    int bits = 0;
    MaskShape(mask, shift, bits);
    if (bits == 0)
        return 0;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = (1UL << bits) - 1;
    return static_cast<unsigned char>(value * 255 / top);
}

std::optional<wxImage> GrabScreenArea(wxRect area)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return std::nullopt;
    const int screen = DefaultScreen(display);
    const ::Window root = RootWindow(display, screen);
    area.Intersect(wxRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)));
    std::optional<wxImage> result;
    // The top-level X window under the area's centre is read itself: read
    // through the root, a window of another depth (GTK's windows with an
    // alpha channel) comes back undefined, black under Xvfb.
    int x = 0;
    int y = 0;
    ::Window top = 0;
    XWindowAttributes attributes{};
    if (area.width > 0 && area.height > 0 &&
        XTranslateCoordinates(display, root, root, area.x + area.width / 2, area.y + area.height / 2, &x, &y, &top) &&
        top != 0 && XGetWindowAttributes(display, top, &attributes)) {
        ::Window child = 0;
        int topX = 0;
        int topY = 0;
        XTranslateCoordinates(display, top, root, 0, 0, &topX, &topY, &child);
        wxRect inside(area.x - topX, area.y - topY, area.width, area.height);
        inside.Intersect(wxRect(0, 0, attributes.width, attributes.height));
        XImage* image = inside.width > 0 && inside.height > 0
                            ? XGetImage(display, top, inside.x, inside.y, static_cast<unsigned>(inside.width),
                                        static_cast<unsigned>(inside.height), AllPlanes, ZPixmap)
                            : nullptr;
        if (image != nullptr) {
            wxImage picture(inside.width, inside.height);
            for (int row = 0; row < inside.height; ++row) {
                for (int column = 0; column < inside.width; ++column) {
                    const unsigned long pixel = XGetPixel(image, column, row);
                    picture.SetRGB(column, row, Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                                   Channel(pixel, image->blue_mask));
                }
            }
            XDestroyImage(image);
            result = std::move(picture);
        }
    }
    XCloseDisplay(display);
    return result;
}

}  // namespace

std::optional<std::filesystem::path> SaveWindowShot(wxWindow& window, const std::string& name)
{
    const char* folder = std::getenv("TESSARUNE_TEST_OUTPUT");
    if (folder == nullptr || *folder == '\0')
        return std::nullopt;
    window.Raise();
    ProcessPendingEvents();
    // GTK 3 paints on its frame clock, which only a running event loop
    // drives: run one for a moment so that the window is drawn.
    {
        wxGUIEventLoop loop;
        wxTimer stop;
        stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
        stop.StartOnce(kPaintMs);
        loop.Run();
    }
    ProcessPendingEvents();
    // The X server's own pixels: GTK 3 keeps no copy that a screen device
    // context could read back (it gives black), so the picture is taken the
    // way a screenshot tool takes it.
    const std::optional<wxImage> picture = GrabScreenArea(window.GetScreenRect());
    if (!picture)
        return std::nullopt;
    // Without the handler the save would log an error, which shows as a
    // modal box under a later test.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file = std::filesystem::path(folder) / (name + ".png");
    if (!picture->SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG))
        return std::nullopt;
    return file;
}

}  // namespace testgui
