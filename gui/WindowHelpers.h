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
