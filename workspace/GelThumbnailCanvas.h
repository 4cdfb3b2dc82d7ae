#pragma once

#include <wx/window.h>

class Gel;

// GelThumbnailCanvas: the gel's 180-pixel-wide thumbnail with its spot
// counts written over it ("%d spots detected" and "%d active", or "%d
// spots" for an average gel), dark text with a light shadow. A gel whose
// image cannot be read shows a blank area of the thumbnail's width.
class GelThumbnailCanvas : public wxWindow {
public:
    GelThumbnailCanvas(wxWindow* parent, Gel& gel);

    // The thumbnail's size, or the blank area's when there is none.
    wxSize ThumbnailSize() const;
    void ForgetGel() { gel_ = nullptr; }

private:
    void OnPaint(wxPaintEvent& event);

    Gel* gel_;
};
