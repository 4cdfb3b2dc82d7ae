#pragma once

#include <wx/gdicmn.h>

class wxMenu;
class wxMenuItem;
class wxToolBar;
class wxWindow;

// What a person's input does inside GTK, reached through the toolkit's own
// functions (looked up in the loaded GTK and GLib libraries, as the build has
// no GTK headers): the signal a click on a menu item or a tool emits, the
// accelerator lookup a key press runs on a top-level window, the widget state
// that decides whether either can happen. wxWidgets sees the same callbacks
// as from a real click or key, with the same event objects.
namespace gtkinput {

// True when every GTK and GLib function used here was found.
bool Available();

// Whether the item's GTK widget takes input (what the person sees as an
// enabled item).
bool IsSensitive(const wxMenuItem& item);
// The check state the GTK widget shows; false for a plain item.
bool IsActive(const wxMenuItem& item);

// Emits "activate" on the item's GTK widget, which is what a click on it (or
// Return on it) does; a check item toggles first, as on a click.
void Activate(wxMenuItem& item);

// Runs the accelerators of the top-level window's accelerator groups for the
// key (a GDK key value) and modifier mask, as GTK does for a key press that
// the focused widget did not take; false when no enabled accelerator took it.
bool ActivateAccelerator(wxWindow& topLevel, unsigned keyval, unsigned modifiers);

// The GDK key value and modifier mask of a wxWidgets accelerator key code and
// flags (wxACCEL_*), as wxGTK turns a menu label's accelerator into a GTK one.
unsigned KeyvalOf(int keyCode);
unsigned ModifiersOf(int accelFlags);

// Presses and releases the key (a GDK key value, with a GDK modifier mask) on
// the top-level window as the X server's key event reaches GTK: the window's
// focused widget has it first, the accelerators of the window's menus get it
// when that widget leaves it. Shift is added where the keyboard map types
// the key value with it ("*" on most maps). False when no key of the map
// types the key value.
bool PressKey(wxWindow& topLevel, unsigned keyval, unsigned modifiers);

// Presses and releases the left mouse button at the client point of the
// window, as GTK gets a click from the X server: the window's own mouse
// handling runs, and where it leaves the click, GTK's and wxWidgets' (which
// give a window the focus on a click).
void Click(wxWindow& window, int x, int y);

// Whether the keyboard focus of the window's top-level window is the
// window's widget or a widget inside it (what GTK sends key presses to).
bool HasKeyboardFocus(wxWindow& window);

// Ends a dialog whose window is a GTK dialog (the file and folder
// choosers) with the response of its accept button, as a click on it does;
// it must be running modally.
void Accept(wxWindow& dialog);

// Whether the tool's GTK item takes input.
bool IsToolSensitive(wxToolBar& toolBar, int id);
// Emits "clicked" on the tool's GTK item (a toggle tool toggles on it); false
// when the tool bar has no such tool.
bool ClickTool(wxToolBar& toolBar, int id);

// The mouse as a person moves and clicks it. GTK lays its windows out and
// handles queued events only while an event loop runs: the caller runs one
// between the calls.
//
// Moves the pointer to `at`, a point in the client area of `window`.
bool MovePointer(wxWindow& window, const wxPoint& at);
// Whether the window under the pointer, the one GDK gives a click there
// (the deepest, once laid out), is `window` or one of its children.
bool IsUnderPointer(wxWindow& window);
// Clicks the left button where the pointer is, `clicks` times in a row,
// through the X server's test extension, with the modifier keys of the GDK
// mask `modifiers` (ModifiersOf) held: the server makes the button and key
// events a person's mouse and keyboard make, and GDK makes of a quick second
// click its double click (press, double press, release). False when the
// server has no test extension.
bool Click(unsigned modifiers, int clicks);

}  // namespace gtkinput
