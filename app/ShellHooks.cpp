#include "app/ShellHooks.h"

#include "app/MainFrame.h"
#include "app/gui/MessageBox.h"
#include "core/Core.h"
#include "core/DatabaseManager.h"

namespace {

int programExitCode = 0;

constexpr int kBatchCannotRunExitCode = 2;

int ReportBatchUnavailable(Core&, const std::string& file)
{
    ShowMessageBox("Cannot run the batch file \"" + wxString::FromUTF8(file) +
                       "\": this build of Tessarune has no batch interpreter.",
                   kProductName, wxOK | wxICON_ERROR);
    SetProgramExitCode(kBatchCannotRunExitCode);
    return -1;  // nothing ran and no one waits: end the program
}

}  // namespace

ShellHooks DefaultShellHooks()
{
    ShellHooks hooks;
    hooks.openDatabase = [](Core& core, const ConnectionOptions& options) {
        GetCommandLineConnection() = {options.database, options.login, options.password};
        core.OpenDatabase(true);
        return core.Database() != nullptr && core.Database()->IsOpen();
    };
    hooks.commitPending = [](Core& core) {
        if (DatabaseManager* database = core.Database())
            database->CommitIfPending();
    };
    hooks.runBatchFile = ReportBatchUnavailable;
    hooks.connectToDatabase = [](MainFrame&) { ShowStatusText("Not connected to a database"); };
    return hooks;
}

void SetProgramExitCode(int code) { programExitCode = code; }

int ProgramExitCode() { return programExitCode; }
