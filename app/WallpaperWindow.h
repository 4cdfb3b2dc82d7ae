#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/window.h>

// The wallpaper of the experiment area. On GTK the experiment windows are
// notebook tabs that fill the whole area, so the wallpaper shows in their
// place while none is open.
//
// "BackgroundMode": 0 plain background, 1 the wallpaper in grey, any other
// value the wallpaper in colour (the default, 2). The picture is scaled up,
// never down, so that it covers the whole window.
class WallpaperWindow : public wxWindow {
public:
    explicit WallpaperWindow(wxWindow* parent);

    // Reads "BackgroundMode" and prepares the picture.
    void LoadBackground();
    bool IsPlain() const { return plain_; }
    const wxBitmap& Picture() const { return picture_; }

private:
    void OnPaint(wxPaintEvent& event);

    wxBitmap picture_;
    bool plain_ = false;
};

// Each pixel's red, green and blue become their integer mean.
void MakeGrey(wxImage& image);

// The scale that makes a picture cover a window: the larger of the width and
// height ratios, and 1 when that is not above 1 (never shrunk). A picture of
// size 0 gives 1.
double WallpaperScale(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight);
