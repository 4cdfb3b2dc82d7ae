#pragma once

#include <wx/bitmap.h>
#include <wx/window.h>

// The maker's logo at the right end of the toolbar row; a click opens the
// maker's web site. Its background colour is transparent, so the toolbar
// row shows through.
class LogoWindow : public wxWindow {
public:
    static constexpr const char* kMakerSite = "https://marvello.example.org/";

    LogoWindow(wxWindow* parent, wxWindowID id);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    wxBitmap picture_;
};
