#pragma once

#include <wx/frame.h>

// The program's main window. For now it carries the menu bar and status line
// that every later window hangs from.
class MainFrame : public wxFrame {
public:
    MainFrame();

private:
    void OnExit(wxCommandEvent& event);
};
