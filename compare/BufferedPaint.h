#pragma once

#include <functional>

class wxBitmap;
class wxDC;
class wxWindow;

// Paints a window of the comparison views without flicker: `draw` paints
// the whole client area into `buffer` (remade only when the client size
// changed, cleared to the window's background first), which is then copied
// to the window in one block. Call it from the window's paint handler.
void PaintBuffered(wxWindow& window, wxBitmap& buffer, const std::function<void(wxDC&)>& draw);
