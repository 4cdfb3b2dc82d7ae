/*
 * Builds each button bitmap from its compiled-in XPM data and passes it through SetGreyMask, so
 * the three public functions differ only in their picture.
 */
#include "gui/widgets/WidgetBitmaps.h"

#include "gui/WindowHelpers.h"

#include "resources/bitmaps/close.xpm"
#include "resources/bitmaps/expand.xpm"
#include "resources/bitmaps/shrink.xpm"

namespace widget_bitmaps {
namespace {

wxBitmap Masked(const char* const* xpm)
{
    wxBitmap bitmap(xpm);
    SetGreyMask(bitmap);
    return bitmap;
}

}  // namespace

wxBitmap Shrink() { return Masked(shrink_xpm); }
wxBitmap Expand() { return Masked(expand_xpm); }
wxBitmap Close() { return Masked(close_xpm); }

}  // namespace widget_bitmaps
