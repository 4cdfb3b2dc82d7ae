#pragma once

#include <wx/string.h>
#include <wx/textdlg.h>

class wxMDIParentFrame;
class wxWindow;

// The product name, caption of every message box.
inline constexpr const char* kProductName = "Tessarune";

// The main window that owns dialogs. Set once by the main frame's services;
// held weakly, so that it reads as null once the frame is gone.
void SetMainWindow(wxMDIParentFrame* frame);
wxMDIParentFrame* GetMainWindow();

// Picks the owner of a dialog. Null: the main window's active experiment
// window, else the main window, else null. The main window: its active
// experiment window when there is one. Any other window: its experiment
// window when it lies in one, else its top-most ancestor below the main
// window (itself when it has no parent).
wxWindow* GetDialogParent(wxWindow* window);

// The one message box of the program: the GUI library's standard box at the
// default position with `style` (wxOK, wxYES_NO, wxCANCEL, icons,
// wxNO_DEFAULT) and returns wxOK, wxYES, wxNO or wxCANCEL. A null parent is
// replaced by GetDialogParent(nullptr). During an unattended run nothing is
// shown: the text is reported and the answer is Cancel when offered, else No,
// else OK; a question's report ends with a line "Answered: " and that answer.
int ShowMessageBox(const wxString& message, const wxString& caption = kProductName, long style = wxOK,
                   wxWindow* parent = nullptr);

// False for null; true when the window and all its ancestors are shown.
bool IsShownWithParents(const wxWindow* window);

// A text-entry dialog without parent, captioned with the product name, whose
// whole default text is selected so that typing replaces it.
class TextInputDialog : public wxTextEntryDialog {
public:
    TextInputDialog(const wxString& message, const wxString& defaultText);
};
