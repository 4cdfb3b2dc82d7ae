#include "app/ShellHooks.h"

#include "app/DatabaseCommands.h"
#include "app/GuiServices.h"
#include "app/MainFrame.h"
#include "gui/Unattended.h"
#include "core/exchange/BatchProcessor.h"
#include "core/exchange/BatchStop.h"
#include "core/exchange/UnfinishedImports.h"
#include "core/experiment/Core.h"
#include "core/database/DatabaseManager.h"
#include "export/ProteinScapeClient.h"

namespace {

int programExitCode = 0;

int RunBatch(Core& core, const std::string& file, const std::vector<std::string>& startMessages)
{
    BatchProcessor processor(core);
    for (const std::string& message : startMessages)
        processor.AddMessage(message);
    // Whatever the run would have shown a person goes into its protocol, under
    // the command that caused it (and to stderr, as in any unattended run).
    const UnattendedRun protocolMessages([&processor](const std::string& text) { processor.AddMessage(text); });
    const int result = processor.RunFile(file);
    // A run stopped by a signal ends the program, with the status a shell
    // gives a process the signal ended.
    if (BatchStop::Signal() != 0) {
        SetProgramExitCode(BatchStop::ExitStatus());
        return -1;
    }
    // A batch file or protocol that could not be opened ran nothing that was
    // asked for; a run that stopped on an unknown command, on an error or on
    // Cancel has failed lines; a protocol that could not be written whole
    // (its disk full) leaves no account of the run. No one may be at the
    // screen of such a run (a scheduler may have started it), so it ends by
    // itself with the failure's status instead of waiting forever.
    bool failed = result == 0 || processor.FailedLines() > 0 || !processor.ProtocolWritten();
    // With the server gone nothing more can be done.
    if (const DatabaseManager* database = core.Database(); database != nullptr && database->ConnectionLost())
        failed = true;
    if (failed) {
        SetProgramExitCode(kExitBatchLineFailed);
        return -1;
    }
    // A batch that ran every line ends after QUIT; without one the window
    // stays for the user to go on with what the batch made.
    return result;
}

void WriteUnstartedProtocol(Core& core, const std::string& file, const std::vector<std::string>& reasons)
{
    BatchProcessor processor(core);
    for (const std::string& reason : reasons)
        processor.AddMessage(reason);
    // The run ends non-zero for its reasons, protocol or not.
    static_cast<void>(processor.WriteProtocolOfUnstartedRun(file));
}

}  // namespace

ShellHooks DefaultShellHooks()
{
    ShellHooks hooks;
    hooks.openDatabase = [](Core& core, const ConnectionOptions& options) {
        GetCommandLineConnection() = {options.database, options.login, options.password};
        static_cast<void>(core.OpenDatabase(true));  // the next line checks the connection
        const bool opened = core.Database() != nullptr && core.Database()->IsOpen();
        if (opened)
            TellUnfinishedImports(core);
        return opened;
    };
    hooks.commitPending = [](Core& core) {
        DatabaseManager* database = core.Database();
        if (database == nullptr)
            return;
        // Operations taken back while the database still refused to write
        // are taken back once it takes writes again (never inside running
        // work: the journal waits for it to end).
        if (database->HasPendingDiscards() && !database->WorkHeld())
            static_cast<void>(core.TakeBackPendingOperations());  // one still refused is tried at the next tick
        static_cast<void>(database->CommitIfPending());  // a refused commit is reported by the manager
    };
    hooks.runBatchFile = RunBatch;
    hooks.proteinScapeAvailable = IsProteinScapeAvailable;
    hooks.imageToolAvailable = IsBrukerImageToolAvailable;
    hooks.reportUnstartedBatch = WriteUnstartedProtocol;
    hooks.connectToDatabase = [](MainFrame& frame) {
        Core* core = frame.Services();
        if (core != nullptr)
            ConnectToDatabase(&frame, *core);
        if (core == nullptr || core->Database() == nullptr || !core->Database()->IsOpen())
            ShowStatusText("Not connected to a database");
    };
    return hooks;
}

void SetProgramExitCode(int code) { programExitCode = code; }

int ProgramExitCode() { return programExitCode; }
