#pragma once

#include "gui/CommandIds.h"

#include <wx/html/htmlwin.h>

// The "Quick Help" page of the experiment window: the program's help page
// (the text resource "T_QHELP") in an HTML view. The menu command cmd::kPrint
// prints it.
class QuickHelpWindow : public wxHtmlWindow {
public:
    static constexpr int kPrintCommand = cmd::kPrint;
    static constexpr const char* kResourceName = "T_QHELP";
    static constexpr const char* kPrintHeader = "Tessarune 4.0.0.16 ";
    static constexpr const char* kProductWebAddress = "https://tessarune.example.org/";

    QuickHelpWindow(wxWindow* parent, wxWindowID id);

private:
    void OnPrint(wxCommandEvent& event);
};
