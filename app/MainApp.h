#pragma once

#include <wx/app.h>

// The application object. Its start-up does not call wxApp::OnInit, whose
// command-line parser would refuse the program's own options ("-login").
class MainApp : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    // Reports on stderr: a failed check must not stop an unattended run with
    // a dialog.
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override;
};

wxDECLARE_APP(MainApp);
