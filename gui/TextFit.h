#pragma once

#include <wx/string.h>

class wxFont;
class wxTextCtrl;
class wxWindow;

// Widths that show a text whole in the theme's fonts. The classic layouts
// give fields and columns fixed pixel widths, which GTK's larger fonts and
// paddings cut ("1000.C", "SuperSpot-I"); these keep the classic width as
// the least one and grow it to what the text needs.

// Pixels beside a column's text: the header's padding and sort mark, or a
// cell's margins.
inline constexpr int kColumnTextPadding = 16;

// The width of `text` in `font` (the window's own font when null) and
// `padding`, at least `minimum`.
int WidthToShow(const wxWindow& window, const wxString& text, int minimum, int padding = kColumnTextPadding,
                const wxFont* font = nullptr);

// The height of a grid's column label row that shows one line of `font`
// (the grid's label font when null) whole, at least `minimum`: the theme's
// bold label font is taller than the classic 20-pixel row.
int LabelHeightToShow(const wxWindow& window, int minimum, const wxFont* font = nullptr);

// Gives the field an initial width that shows `widest` whole with the
// theme's entry padding, at least `minimum`; its height stays the theme's.
void WidenToShow(wxTextCtrl& field, const wxString& widest, int minimum);
