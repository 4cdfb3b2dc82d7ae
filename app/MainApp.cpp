#include "app/MainApp.h"

#include "app/MainFrame.h"
#include "app/Startup.h"
#include "core/helpers/ExecutableFolder.h"
#include "core/helpers/StoredPassword.h"
#include "analysis/GelImageAnalysisServices.h"
#include "metadata/ResolveConflictsDialog.h"
#include "model/metadata/MetadataServices.h"
#include "results/ResultsWindows.h"
#include "model/results/ColumnValueServices.h"
#include "model/results/ResultsBatchRoutines.h"
#include "scanfile/ScanFileImport.h"
#include "viewer/GelViewWindows.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Set until start-up has finished: a close asked for meanwhile must wait, as
// the start-up still works on the main frame.
bool startingUp = true;
bool closeAfterStartup = false;

// SIGTERM and SIGINT close the main window as Exit does, so the geometry is
// stored; wxWidgets calls this from the event loop, not from the signal.
void CloseOnSignal(int)
{
    if (startingUp) {
        closeAfterStartup = true;
        return;
    }
    if (auto* frame = dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow()))
        frame->RequestClose();
    else
        wxTheApp->ExitMainLoop();
}

}  // namespace

bool MainApp::OnInit()
{
    // Files that travel with the program are looked for beside it.
    if (argc > 0)
        SetExecutablePath(argv[0].utf8_string());
    // The core reads scanner files through readers the scan-file layer
    // registers; without them such gels would fail to load.
    RegisterScanFileReaders();
    // Loaded gels are brought into their standard form by the analysis
    // layer's image statistics.
    RegisterGelImageAnalysis();
    // A batch file's EXPORT writes the results table of the results layer.
    InstallResultsBatchRoutines();
    // Superspot estimation averages a group's intensities the way the
    // results table does.
    RegisterColumnValueServices();
    // Descriptions, superspot texts, packages and the experiment search keep
    // their annotations through the metadata layer; key imports ask through
    // its conflict dialog.
    InstallMetadataServices();
    InstallMetadataWindows();
    // Gel views open their 3-D view, histogram and calibration editor
    // through hooks the viewer fills.
    InstallGelViewWindows();
    InstallResultsWindows();

    StartupParameters parameters;
    for (int i = 0; i < argc; ++i)
        parameters.args.push_back(argv[i].utf8_string());
    parameters.splashMilliseconds = SplashMillisecondsFromEnvironment(parameters.splashMilliseconds);
    parameters.passwordCipher = [](const std::string& plain) { return EncryptStoredPassword(plain); };

    SetSignalHandler(SIGTERM, CloseOnSignal);
    SetSignalHandler(SIGINT, CloseOnSignal);

    MainFrame* frame = StartApplication(std::move(parameters));
    SetTopWindow(frame);
    startingUp = false;
    if (closeAfterStartup)
        frame->CallAfter([frame] { frame->RequestClose(); });
    return true;
}

int MainApp::OnRun()
{
    const int loopResult = wxApp::OnRun();
    return ProgramExitCode() != 0 ? ProgramExitCode() : loopResult;
}

void MainApp::OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                              const wxChar* msg)
{
    std::fprintf(stderr, "tessarune: check failed: %s in %s (%s:%d) %s\n", wxString(cond).utf8_str().data(),
                 wxString(func).utf8_str().data(), wxString(file).utf8_str().data(), line,
                 wxString(msg).utf8_str().data());
}

int MainApp::OnExit()
{
    StopApplication();
    return 0;
}
