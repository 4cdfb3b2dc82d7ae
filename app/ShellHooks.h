#pragma once

#include "app/CommandLine.h"

#include <functional>
#include <string>
#include <vector>

class Core;
class MainFrame;

// What the main frame asks of the layers wired in at start-up: the database
// (opened once the frame shows, committed by the 500 ms timer), the batch
// interpreter and the database connection command. Tests give their own.
struct ShellHooks {
    // Opens the database from the saved settings, the command-line values
    // taking precedence; true when it is open.
    std::function<bool(Core&, const ConnectionOptions&)> openDatabase;
    // Commits when a statement ran since the last commit.
    std::function<void(Core&)> commitPending;
    // Runs a batch file; -1 when the file ended with its quit command.
    // `startMessages` are what the connection told before (they follow the
    // protocol's head).
    std::function<int(Core&, const std::string& file, const std::vector<std::string>& startMessages)> runBatchFile;
    // A batch file that cannot run because no database was reached: writes
    // its protocol with the head and the reasons.
    std::function<void(Core&, const std::string& file, const std::vector<std::string>& reasons)>
        reportUnstartedBatch;
    // "Connect to Database...", queued when the database did not open.
    std::function<void(MainFrame&)> connectToDatabase;
    // Whether the ProteinScape client and the picker image tool are
    // installed; unset means no (this platform has neither).
    std::function<bool()> proteinScapeAvailable;
    std::function<bool()> imageToolAvailable;
};

// The hooks of this build: the database of the settings, opened with the
// command-line values first (the database layer also takes the password from
// TESSARUNE_DB_PASSWORD), and the core's batch interpreter, whose messages go
// into the batch protocol. A batch run with a failed line (or whose file or
// protocol could not be opened) ends the program when it is done (its
// result is -1); one that ran every line ends it after QUIT only.
ShellHooks DefaultShellHooks();

// The exit code the program ends with (0 unless something set another).
// A batch run ends with kExitBatchLineFailed when any line failed (an
// unknown command, a command that failed, Cancel) or when its file or
// protocol could not be opened, and with kExitNoDatabase when it could not
// start because no database was reached; a command line whose arguments
// cannot be used ends the start with kExitUnusableArgument (the reason on
// stderr). Terminate in the database error dialog ends with
// DatabaseManager::kTerminateExitCode (3). A batch run stopped by SIGTERM or
// SIGINT ends with BatchStop::ExitStatus (143 or 130).
inline constexpr int kExitBatchLineFailed = 1;
inline constexpr int kExitNoDatabase = 2;
inline constexpr int kExitUnusableArgument = 2;
void SetProgramExitCode(int code);
int ProgramExitCode();
