#pragma once

class wxWindow;

// Makes `window` hand the mouse events it leaves unhandled to `target` (a
// caption button's presses reach its panel, which may start a drag): the
// window's own handlers come first, then the target's. Command events reach
// the parents anyway, and size or paint events stay with the window. The
// link ends when either window is destroyed.
void ForwardEventsTo(wxWindow& window, wxWindow& target);
