#pragma once

#include <wx/gdicmn.h>

class wxBookCtrlBase;
class wxWindow;

// Laying out a window that GTK has not yet allocated, so that its first
// allocation meets no child below the child's minimum size.
//
// wxGTK allocates every child at the size wxWidgets last gave it, and sends
// the parent's size event (which lays the children out anew) only after
// that. A window tree built at the default sizes (20 x 20, or squeezed by a
// layout at that size) therefore meets its first allocation with notebooks,
// tool bars and scroll bars far below their minimum: GTK logs a critical or
// a warning for each. Notebook pages are worse still: only the notebook's
// allocation sizes them, so their children wait one allocation longer.
//
// LayOutAtSize gives `window` the size `size` at once (its size event lays
// out its children, theirs their own), and then gives the pages of every
// notebook below it the notebook's client size, which lays the pages out
// in turn, down to the last nested notebook. Sizes may be larger than the
// toolkit gives later (a page is smaller by its notebook's tabs): a child
// allocated too large is only clipped until the next layout, one too small
// is a fault.
void LayOutAtSize(wxWindow& window, const wxSize& size);

// A page added to a notebook that has its size already: the page laid out
// at the notebook's client size (as above) before GTK allocates it.
void LayOutNewPage(wxBookCtrlBase& book, wxWindow& page);
