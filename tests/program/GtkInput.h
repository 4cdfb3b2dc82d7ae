#pragma once

#include <wx/gdicmn.h>
#include <string>

class wxMenu;
class wxMenuItem;
class wxPoint;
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

// Sends the top-level window the delete event that a click on its title
// bar's close box makes the window manager send: GTK hands it to the
// window's "delete-event" handlers, as for the real one.
void CloseByWindowManager(wxWindow& topLevel);
// Emits "clicked" on the button's GTK widget, what a click on it does.
void ClickButton(wxWindow& button);

// Whether the tool's GTK item takes input.
bool IsToolSensitive(wxToolBar& toolBar, int id);
// Where GTK placed the tool's item, in the tool bar's coordinates; empty
// when there is no such tool.
wxRect ToolRect(wxToolBar& toolBar, int id);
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
// click its double click (press, double press, release). Returns once GTK
// has handed the clicks on; false when the server has no test extension.
bool Click(unsigned modifiers, int clicks);

// ---- the mouse, through the X server ----------------------------------------
// The pointer is the X server's own (XTEST): it moves, and its buttons go down
// and up, as a person's mouse does, so the server sends the events to the
// window under the pointer or to the one that holds a grab, and GDK turns
// them into the events GTK hands to the widgets. A press or a release returns
// once GTK has handed its event on (GDK holds the server's events back while
// it draws a frame, so that the server has sent one does not mean GTK has
// it); a move returns when the server has sent its events, which wait in
// GDK's queue until the caller lets the event loop run.

// True when the X server takes such input.
bool PointerAvailable();
// Moves the pointer to the screen point.
void MovePointer(const wxPoint& screen);
// Presses or releases mouse button 1 (left), 2 (middle) or 3 (right) where
// the pointer is.
void PressButton(int button = 1);
void ReleaseButton(int button = 1);

// Moves the pointer to the screen point and clicks there with the button:
// each step's events are delivered (DeliverQueuedEvents) before the next.
void ClickAt(const wxPoint& screen, int button = 1);

// Lets GTK hand out the events waiting in its queue, and wxWidgets process
// what they caused. Outside a modal dialog no event loop runs in a test, and
// GTK's queue is read only while one is active: one is made active for the
// call then.
void DeliverQueuedEvents();

// ---- keys ---------------------------------------------------------------------
// A key press and release (a GDK key value and modifier mask), as GDK
// delivers a key to the top-level window that has the keyboard: GTK hands it
// to the window's focused widget first and to the window's accelerators and
// mnemonics after.
void PressKeyIn(wxWindow& topLevel, unsigned keyval, unsigned modifiers = 0);
// Types the printable ASCII text into the top-level window, key by key.
void TypeIn(wxWindow& topLevel, const std::string& text);

}  // namespace gtkinput
