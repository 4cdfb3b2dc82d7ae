#pragma once

#include <wx/bitmap.h>

// The small button bitmaps of folding and closing windows, with the grey
// (192, 192, 192) already made transparent. They are built on each call (a
// few hundred bytes) so that none outlives the GUI library at process exit.
namespace widget_bitmaps {

wxBitmap Shrink();  // "B_SHRINK": the section or panel is open; folds it
wxBitmap Expand();  // "B_EXPAND": it is folded; opens it
wxBitmap Close();   // "B_CLOSE"

}  // namespace widget_bitmaps
