#include "app/MainFrame.h"

#include <wx/menu.h>

MainFrame::MainFrame()
    : wxFrame(nullptr, wxID_ANY, "Tessarune", wxPoint(30, 50), wxSize(964, 600))
{
    auto* file = new wxMenu();
    file->Append(wxID_EXIT, "E&xit\tAlt+F4");
    auto* bar = new wxMenuBar();
    bar->Append(file, "&File");
    SetMenuBar(bar);
    CreateStatusBar();
    SetStatusText("Ready");
    Bind(wxEVT_MENU, &MainFrame::OnExit, this, wxID_EXIT);
}

void MainFrame::OnExit(wxCommandEvent&)
{
    Close(true);
}
