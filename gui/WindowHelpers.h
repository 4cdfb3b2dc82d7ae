#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

class wxMenu;
class wxWindow;

// Opens an http:// or https:// address with the desktop's browser. Any other
// target (files, other schemes) is refused with false: addresses come from
// settings and data, and must not start programs.
bool ShellOpen(const std::string& address);

// Opens a file that the program itself has just written (a report page in its
// private temporary folder) with the desktop's default program. Only an
// existing regular file given by its absolute path is opened.
bool OpenGeneratedFile(const std::filesystem::path& file);

// Replaces the program that ShellOpen and OpenGeneratedFile start (tests
// record the address instead); returns the previous launcher. The default
// starts xdg-open with the address or path as its one argument.
using UrlLauncher = std::function<bool(const std::string& address)>;
UrlLauncher SetUrlLauncher(UrlLauncher launcher);

// Shows `menu` as a popup at `point` (client coordinates of `window`); returns
// when the user has chosen or dismissed it. The menu's items are updated
// first and its command goes to `window`.
bool PopupMenuAt(wxWindow& window, wxMenu& menu, const wxPoint& point);

// Replaces what PopupMenuAt does with the menu (the program-level tests take
// the menu the window built, and choose from it as the popup would, instead
// of tracking it modally); returns the previous presenter. An empty one
// restores the popup.
using PopupPresenter = std::function<bool(wxWindow& window, wxMenu& menu, const wxPoint& point)>;
PopupPresenter SetPopupPresenter(PopupPresenter presenter);

// Asks for one or more files to open with the standard file chooser (its
// style adds to multiple selection); the chosen paths in UTF-8, empty when
// the user cancelled.
std::vector<std::string> ChooseFilesToOpen(wxWindow* parent, const std::string& title, const std::string& wildcard,
                                           long extraStyle = 0);
// Asks for one existing file to open with the standard file chooser; its
// path in UTF-8, empty when the user cancelled. Where a chooser was set
// (SetFilesToOpenChooser) it answers instead, with its first file.
std::string ChooseFileToOpen(wxWindow* parent, const std::string& title, const std::string& wildcard);
// What ChooseFilesToOpen shows instead of the standard file chooser (tests
// answer it; GTK's chooser gives no file back until its list has loaded);
// empty for the standard chooser. Returns the one set before.
using FilesToOpenChooser =
    std::function<std::vector<std::string>(const std::string& title, const std::string& wildcard)>;
FilesToOpenChooser SetFilesToOpenChooser(FilesToOpenChooser chooser);

// Repaints the window's invalid area now.
void UpdateWindowNow(wxWindow& window);

// Destroys every top-level window named "autohide_dialog" (deferred: it
// disappears at once and is deleted when the event loop idles).
void HideAutohideDialogs();

// Gives the window the standard bold font; returns it.
wxWindow* SetStandardFont(wxWindow* window);

// Makes the colour (192, 192, 192) transparent in the bitmap; returns it.
wxBitmap& SetGreyMask(wxBitmap& bitmap);

// Binds the menu command or button `id` of `window` to a close request that
// the window's close handler may refuse.
void BindCloseWindowCommand(wxWindow& window, int id);

// Whether no command runs now: no modal dialog is open (GTK's own message
// boxes included, whose loop wxWidgets does not see), no long work yields
// (no progress scope lives) and, where the program's main loop runs, it is
// the loop that runs. Only then may a timer or idle event change what a
// command could still be holding (close the program, read an experiment
// again, commit). Modal dialogs are watched from the first call on, or from
// WatchModalDialogs.
bool IsBetweenCommands();
// Starts watching modal dialogs (once; later calls do nothing). The main
// window calls it when it is made, before any dialog can open.
void WatchModalDialogs();
