#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;
class wxWindow;

// Device-context drawing shared by the views and charts: arrows, raised
// boxes and text blocks.

// A line from (x1, y1) to (x2, y2) with a filled head 10 pixels long and
// 10/3 pixels wide on each side, in the context's pen and brush.
void DrawArrow(wxDC& dc, int x1, int y1, int x2, int y2);
// A rectangle in the brush colour with light top and left edges
// (LightenColour 0.7) and dark bottom and right edges (ScaleColour 0.7).
void DrawRaisedRect(wxDC& dc, int x, int y, int width, int height);
// The lines of `text` (split at "\n") stacked upwards from the bottom of
// the rectangle, all starting at rect.x + (rect.width - widest) / divisor
// (2 centres the block).
void DrawMultilineText(wxDC& dc, const wxRect& rect, const wxString& text, int divisor);
// Draws the text ending at x; returns y + the text's height.
int DrawTextRightAligned(wxDC& dc, const wxString& text, int x, int y);
// The text itself when narrower than `width`, else shortened from the end
// with " ..." appended; "Somthing went wrong ..." when not even " ..." fits
// (the text that stored layouts and users know, spelling included).
wxString FitTextToWidth(wxDC& dc, const wxString& text, int width);
// A swatch of two colours divided by the anti-diagonal: the second colour
// above it, the first below; all first colour when the second is null.
wxBitmap MakeColourSwatch(int width, int height, const wxColour& first, const wxColour& second);
// Gives the control the program's 10-point bold Swiss font; returns it.
wxWindow* ApplyBoldFont(wxWindow* control);
