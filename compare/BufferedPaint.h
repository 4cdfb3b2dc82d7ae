#pragma once

#include <functional>

class OffscreenBitmap;
class wxBitmap;
class wxDC;
class wxWindow;

// Paints a window of the comparison views without flicker: `draw` paints
// the whole client area into `buffer` (remade only when the client size
// changed, cleared to the window's background first), which is then copied
// to the window in one block. Call it from the window's paint handler.
void PaintBuffered(wxWindow& window, wxBitmap& buffer, const std::function<void(wxDC&)>& draw);

// The pixel words of a picture drawn with a device context (for tests and
// exports that read pixels); `words` keeps its size otherwise.
void ReadPictureWords(const wxBitmap& picture, OffscreenBitmap& words);
