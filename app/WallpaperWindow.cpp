/*
 * Fills its window with a plain background or a wallpaper picture. LoadBackground reads the mode
 * and stores the picture, grey or coloured, and OnPaint only scales and draws what is stored, so a
 * changed setting shows after LoadBackground runs again.
 */
#include "app/WallpaperWindow.h"

#include "app/Artwork.h"

#include <algorithm>

#include <wx/confbase.h>
#include <wx/dcbuffer.h>

WallpaperWindow::WallpaperWindow(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, "wallpaper")
{
    // The paint covers the whole area, so no erase is needed.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &WallpaperWindow::OnPaint, this);
    LoadBackground();
}

void WallpaperWindow::LoadBackground()
{
    // Get(false) returns null rather than creating a configuration, and mode then keeps 2, the
    // coloured picture.
    long mode = 2;
    if (const wxConfigBase* config = wxConfigBase::Get(false))
        config->Read("/BackgroundMode", &mode, 2L);
    plain_ = mode == 0;
    picture_ = wxNullBitmap;
    if (!plain_) {
        wxImage image = artwork::WallpaperPicture().ConvertToImage();
        if (mode == 1)
            MakeGrey(image);
        picture_ = wxBitmap(image, 24);
    }
    Refresh();
}

void WallpaperWindow::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // Clearing first gives plain mode, or a missing picture, a defined background.
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (plain_ || !picture_.IsOk())
        return;
    const wxSize client = GetClientSize();
    const double scale = WallpaperScale(client.x, client.y, picture_.GetWidth(), picture_.GetHeight());
    dc.SetUserScale(scale, scale);
    dc.DrawBitmap(picture_, 0, 0, false);
}

void MakeGrey(wxImage& image)
{
    unsigned char* rgb = image.GetData();
    const std::size_t pixels = static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight());
    for (std::size_t i = 0; i < pixels; ++i) {
        unsigned char* p = rgb + 3 * i;
        // The sum is an int, so it cannot overflow a byte: 10, 20 and 40 give 70 / 3 = 23.
        const auto mean = static_cast<unsigned char>((p[0] + p[1] + p[2]) / 3);
        p[0] = p[1] = p[2] = mean;
    }
}

double WallpaperScale(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return 1.0;
    // A 1200 x 600 window and an 800 x 600 picture give max(1.5, 1.0) = 1.5, and the lower 300
    // scaled rows fall outside the window.
    const double s = std::max(static_cast<double>(windowWidth) / pictureWidth,
                              static_cast<double>(windowHeight) / pictureHeight);
    return s > 1.0 ? s : 1.0;
}
