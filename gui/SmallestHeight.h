#pragma once

class wxBookCtrlBase;
class wxWindow;

// The smallest height a window can be laid out at without any control in
// it getting less than GTK's minimum for it (below that GTK logs criticals
// and warnings, and leaves parts out: a notebook's tab row, a tool bar's
// tools, a scroll bar's slider).
//
// wxWidgets places its windows at the sizes it computes and GTK takes them
// as given; what GTK needs of a control is its own measure, which a size
// given by wxWidgets hides. The height is worked out along the layout that
// places the window's children: a notebook adds its tab row and frame to
// its tallest page, a splitter its sash and border to its panes, a sizer
// sums or stacks its items with their borders; a window with scroll bars
// needs only what its scroll bars need (its contents scroll); any other
// control its minimum size (as given, else its best size). A window's own
// minimum size set by the program does not count where a sizer lays out
// its children: the height is what the contents need, not a preference.
int SmallestHeight(const wxWindow& window);

// The height GTK's notebook adds to a page: its tab row and the frame
// around the page. Measured on a notebook of GTK's own with the same tab
// side and border, whose tab is as tall as the tallest tab of `book`;
// wxWidgets' estimate where GTK cannot be asked.
int NotebookChromeHeight(const wxBookCtrlBase& book);
