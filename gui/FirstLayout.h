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
// notebook below it the room they get: the notebook's client size less its
// tab row and the frame around a page (as GTK measures them, a hidden
// notebook as if shown). That lays the pages out in turn, down to the last
// nested notebook. A page must not be given more: wxGTK keeps the size given
// to a page as the size its widget asks for, and GTK would allocate the
// notebook, and the page, below it (a notebook that is a page of another
// one, as the zoom view's book of gel views, makes the outer one too small
// at once). A page that scrolls keeps its own size; its children are laid
// out at the page's room or at their smallest size where that is more.
// Each page laid out, and `window` where it is a page itself, then follows
// its notebook's room (FollowNotebookRoom).
void LayOutAtSize(wxWindow& window, const wxSize& size);

// Lets the page of a notebook (a page of a wxWidgets notebook, or a child
// frame of the MDI client window) take the room its notebook gives it at
// every allocation: the size wxWidgets gave it last stops being the size
// its widget asks for. Kept, that size would stay the page's smallest size
// in GTK's eyes after the notebook shrank (another sash place, the chart
// book shown below the zoom view, a smaller window), and GTK would lay the
// notebook out below it at every allocation: a critical per page turn, and
// a notebook whose tab row is left out. The page asks for what it holds
// needs; GTK allocates it the notebook's room, whose size event lays it out.
void FollowNotebookRoom(wxWindow& page);

// A page added to a notebook that has its size already: the page laid out
// at the room it gets (as above) before GTK allocates it.
void LayOutNewPage(wxBookCtrlBase& book, wxWindow& page);

// The room a page of `notebook` gets (as above): a notebook of wxWidgets,
// or a window that is GTK's notebook with its children as pages (wxGTK's
// MDI client window, whose child frames are its pages).
wxSize NotebookPageRoom(wxWindow& notebook);
