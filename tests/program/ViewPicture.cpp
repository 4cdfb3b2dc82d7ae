#include "tests/program/ViewPicture.h"

#include "tests/support/GuiTestSupport.h"

#include <dlfcn.h>

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

namespace programtest {
namespace {

// Cairo keeps the copy of a window it read first and hands it out again,
// although the window was painted since. Marks the window's surface as
// changed before it is read. Cairo's headers are not installed; its two
// functions are looked up by name.
void MarkSurfaceChanged(wxDC& dc)
{
    using GetTarget = void* (*)(void*);
    using MarkDirty = void (*)(void*);
    static const auto getTarget = reinterpret_cast<GetTarget>(dlsym(RTLD_DEFAULT, "cairo_get_target"));
    static const auto markDirty = reinterpret_cast<MarkDirty>(dlsym(RTLD_DEFAULT, "cairo_surface_mark_dirty"));
    void* context = dc.GetImpl()->GetCairoContext();
    if (getTarget != nullptr && markDirty != nullptr && context != nullptr)
        markDirty(getTarget(context));
}

}  // namespace

wxImage ScreenPicture(wxFrame& frame, wxWindow& window)
{
    window.Refresh();
    testgui::Settle(frame);
    const wxPoint at = window.ClientToScreen(wxPoint(0, 0)) - frame.ClientToScreen(wxPoint(0, 0));
    const wxSize size = window.GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return wxImage();
    wxBitmap shot(size.x, size.y, 24);
    {
        wxClientDC client(&frame);
        MarkSurfaceChanged(client);
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, size.x, size.y, &client, at.x, at.y);
    }
    return shot.ConvertToImage();
}

int DifferentPixels(const wxImage& a, const wxImage& b)
{
    if (a.GetSize() != b.GetSize())
        return a.GetWidth() * a.GetHeight();
    int different = 0;
    const unsigned char* p = a.GetData();
    const unsigned char* q = b.GetData();
    for (int i = 0; i < a.GetWidth() * a.GetHeight() * 3; i += 3) {
        if (p[i] != q[i] || p[i + 1] != q[i + 1] || p[i + 2] != q[i + 2])
            ++different;
    }
    return different;
}

int ColouredPixels(const wxImage& picture)
{
    int coloured = 0;
    const unsigned char* p = picture.GetData();
    for (int i = 0; i < picture.GetWidth() * picture.GetHeight() * 3; i += 3) {
        if (p[i] != p[i + 1] || p[i + 1] != p[i + 2])
            ++coloured;
    }
    return coloured;
}

}  // namespace programtest
