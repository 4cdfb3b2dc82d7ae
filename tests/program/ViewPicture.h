#pragma once

// What a view shows on the screen, read back from the main window as a
// person would see it.
#include <wx/image.h>

class wxFrame;
class wxWindow;

namespace programtest {

// The window's client area as the screen shows it after it was repainted.
wxImage ScreenPicture(wxFrame& frame, wxWindow& window);
// Pixels that differ; all of them when the sizes differ.
int DifferentPixels(const wxImage& a, const wxImage& b);
// Pixels whose red, green and blue are not all alike.
int ColouredPixels(const wxImage& picture);

}  // namespace programtest
