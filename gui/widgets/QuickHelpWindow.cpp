/*
 * Shows an HTML text resource in a scrolling view and prints that same resource, through the
 * shared print dialog path, when the print command arrives.
 */
#include "gui/widgets/QuickHelpWindow.h"

#include "gui/widgets/Printing.h"
#include "gui/widgets/TextResource.h"

QuickHelpWindow::QuickHelpWindow(wxWindow* parent, wxWindowID id)
    : wxHtmlWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO | wxBORDER_SUNKEN,
                   "htmlWindow")
{
    // Point sizes of the seven HTML font size steps.
    static const int sizes[7] = {8, 13, 15, 16, 18, 22, 30};
    SetFonts(wxString(), wxString(), sizes);
    const auto page = LoadTextResource(kResourceName);
    SetPage(page ? wxString::FromUTF8(*page) : wxString());
    // Menu commands travel from child to parent, so one raised in a parent must be passed to this
    // window explicitly.
    Bind(wxEVT_MENU, &QuickHelpWindow::OnPrint, this, kPrintCommand);
}

void QuickHelpWindow::OnPrint(wxCommandEvent&)
{
    PrintHtmlResource(this, kPrintHeader, kProductWebAddress, kResourceName);
}
