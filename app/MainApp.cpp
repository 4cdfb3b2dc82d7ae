#include "app/MainApp.h"

#include "app/CommandLine.h"
#include "app/MainFrame.h"
#include "app/ShellHooks.h"
#include "app/Startup.h"
#include "app/ProgramServices.h"
#include "core/exchange/BatchStop.h"
#include "core/helpers/ExecutableFolder.h"
#include "core/helpers/StoredPassword.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Set until start-up has finished: a close asked for meanwhile must wait, as
// the start-up still works on the main frame.
bool startingUp = true;
bool closeAfterStartup = false;

// SIGTERM and SIGINT close the main window as Exit does, so the geometry is
// stored; wxWidgets calls this from the event loop, not from the signal.
// During start-up the batch run of the command line counts as stopped too
// (the signal came before the run took the signals over): it runs none of
// its lines.
void CloseOnSignal(int signal)
{
    if (startingUp) {
        closeAfterStartup = true;
        BatchStop::Request(signal);
        return;
    }
    if (auto* frame = dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow()))
        frame->RequestClose();
    else
        wxTheApp->ExitMainLoop();
}

// The arguments the program works with: the bytes main received, less the
// toolkit's own options; wxWidgets' converted copy only when main did not
// keep them.
std::vector<std::string> ProgramArguments(const wxCmdLineArgsArray& toolkitArgs, int count)
{
    std::vector<std::string> left;
    for (int i = 0; i < count; ++i)
        left.push_back(toolkitArgs[i].utf8_string());
    if (ProcessArguments().empty())
        return left;
    return ArgumentsAfterToolkit(ProcessArguments(), left);
}

}  // namespace

bool MainApp::OnInit()
{
    StartupParameters parameters;
    parameters.args = ProgramArguments(argv, argc);
    // An option the program does not know is most often a typing error; the
    // toolkit has taken its own options out of the arguments by now.
    if (const std::string unknown = UnknownOption(parameters.args); !unknown.empty()) {
        std::fprintf(stderr, "tessarune: %s\n\n%s", unknown.c_str(), UsageText().c_str());
        SetProgramExitCode(kExitUnusableArgument);
        return false;
    }
    // A value that cannot be used would otherwise reach the database as
    // another text; an unattended run must not wait for anyone either.
    std::vector<std::string> options = parameters.args;
    if (const std::string problem = UnusableConnectionOption(TakeConnectionOptions(options)); !problem.empty()) {
        std::fprintf(stderr, "tessarune: %s\n", problem.c_str());
        SetProgramExitCode(kExitUnusableArgument);
        return false;
    }

    // Files that travel with the program are looked for beside it.
    if (!parameters.args.empty())
        SetExecutablePath(parameters.args.front());
    InstallProgramServices();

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
