#pragma once

class wxAcceleratorEntry;
class wxFrame;
class wxKeyEvent;
class wxMenuBar;
class wxMenuItem;

// The keys of a frame's menus ahead of the window that has the focus.
//
// wxGTK gives a key press to the focused window first and lets the menus'
// accelerators have it only when that window leaves it; and a window that
// wxWidgets draws itself hands every printable key it leaves to the input
// method, which takes it as typed text. So a gel view's canvas, which keeps
// every key it does not use, and any such window, which leaves "S" to the
// input method, kept the menus from their keys. Here a menu key means the
// same wherever the focus is: the menus have it first, unless the focus
// keeps it: a text field (typing stays typing), a window on the way from the
// focus up to the frame whose accelerator table names the key (a gel view's
// Escape, Delete and navigation keys), or one whose char hook takes it.
//
// A key reaches its menu item only while the item and the menus above it are
// enabled; a check item toggles first, as on a click, and the command leaves
// the item's menu as a click's does.
void GiveMenuKeysPriority(wxFrame& frame);

// The enabled menu item of the bar (its menus enabled too) whose accelerator
// the key press is, or null.
wxMenuItem* FindMenuItemForKey(wxMenuBar& bar, const wxKeyEvent& key);

// Whether the key press is the accelerator. Ctrl and Alt must be as the
// accelerator says; Shift too, except for a symbol that is typed with it
// (the "*" of a menu is Shift+8 on most keyboards). wxGTK reports such a key
// as the key it is on ('8') and keeps the GDK key value of what it typed as
// the raw key code, which is ASCII for ASCII characters.
bool IsMenuKey(const wxAcceleratorEntry& accelerator, const wxKeyEvent& key);
