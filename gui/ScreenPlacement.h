#pragma once

#include <wx/gdicmn.h>

class wxWindow;

// Keeping windows that are placed at a point (a click, a remembered
// position) on the screen. Rectangles and points are in screen pixels.

// The top-left corner for a window of `size` that is to stand at `wanted`,
// moved just enough to lie inside `area`: left or up when it would run over
// the right or lower edge, right or down when it would start before the left
// or upper edge. A window larger than the area starts at the area's left or
// upper edge.
wxPoint KeepInside(const wxRect& area, const wxSize& size, const wxPoint& wanted);

// The usable area (without the desktop's panels) of the display that holds
// `point`, or of the first display when none does.
wxRect DisplayAreaAt(const wxPoint& point);

// Moves a top-level window so that its top-left corner is at `wanted`, kept
// inside the display there (KeepInside with the larger of the window's size
// and its best size, which it takes when shown); a later growth over an edge
// of the screen moves it back inside.
void MoveOnScreen(wxWindow& window, const wxPoint& wanted);

// The largest height a top-level window may have on the display that holds
// `point`: the usable height less a margin for the window's frame.
int UsableHeightAt(const wxPoint& point);
