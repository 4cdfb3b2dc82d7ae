#pragma once

#include "core/experiment/Experiment.h"
#include "core/base/ObjectList.h"
#include "core/base/ProgressScope.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class DatabaseManager;

// The core's list of experiments: owning, deletes through Experiment's
// virtual destructor, no access hook.
using ExperimentList = ObjectArrayList<Experiment>;

// Core: the one kernel object of the application.
//
// It owns every Experiment object that exists (open in a window or
// temporary) and is the model's only road to the user: model code never opens
// a window but calls the four user-interface operations below, which the shell
// implements (tests use a recording double). The process reaches the one
// core through GetCore().
//
// Constructing a core makes it the current one and installs the out-of-memory
// handler; destroying it deletes the experiments still in the list, last
// first, and clears the current-core pointer.
class Core {
public:
    Core();
    virtual ~Core();

    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Shows a text in the status line of the main window.
    virtual void SetStatusText(const std::string& text) = 0;
    // Shows a message. With `question` a question with Yes and No (No the
    // default); otherwise a warning when `warning` is set, else information.
    // False only when the user answered No.
    virtual bool Ask(const std::string& text, bool warning, bool question) = 0;
    // The work-flow step of the current experiment changed: redraw the step
    // bar.
    virtual void RefreshStepBar() = 0;
    // A gel image file was not found at `path`: asks for its folder, which
    // comes back in `path`. -1 when cancelled, otherwise whether the new
    // location is to be stored.
    virtual int AskGelFolder(std::string& path) = 0;

    ExperimentList& Experiments() { return experiments_; }

    // Creates an empty experiment of this core, appends it to the list and
    // returns it. Touches no database.
    Experiment* NewExperiment();
    // Creates and stores a new experiment under one CREATE_EXPERIMENT
    // operation (row, name, images folder, lock) and files it in the folder
    // (0 top level); with a profile id then applies that settings profile.
    // Null, with no experiment left in the list, when the database refused
    // (the user was told).
    Experiment* CreateExperiment(const std::string& name, int folderId, int profileId, bool builtFromOthers);
    // A new experiment of that stored id, opened under its lock or, after
    // the user agreed, write-protected; still empty (it loads on first use).
    // Null, with no experiment left in the list, when it cannot be opened.
    Experiment* OpenExperiment(int experimentId);

    // The database manager: null until the first OpenDatabase, replaced by
    // every later one. The destructor deletes it after the experiments, whose
    // destructors release their locks through it.
    DatabaseManager* Database() const { return database_.get(); }
    // (Re)creates the database manager of the configured engine and opens
    // it; false when it is not connected and the user should be offered
    // "Connect to Database...".
    [[nodiscard]] bool OpenDatabase(bool connect);
    // Replaces the database manager by one made and opened elsewhere (null
    // closes the current one), as a test does with an engine double.
    void SetDatabase(std::unique_ptr<DatabaseManager> database);

    // Operations: the OperationManager member joins here with the operation
    // journal.

private:
    std::unique_ptr<DatabaseManager> database_;  // declared first: it goes last
    ExperimentList experiments_{true};
};

// The current core, or null when none exists.
Core* GetCore();

// Shows a text in the status line through the current core; a single blank
// " " shows "Ready". Nothing without a core.
void ShowStatusText(const std::string& text);

// "Not enough memory (<size>). Application will be terminated!"
std::string OutOfMemoryText(std::size_t size);

// Tells the user once per process that memory ran out: the first call shows
// OutOfMemoryText(size) as a warning through the current core; later calls
// show nothing. Returns 0 (nothing was freed). Nothing is shown without a
// core.
int OnOutOfMemory(std::size_t size);

// What the allocation-failure handler does after telling the user. The
// default ends the process with a failure exit code; tests install one that
// throws. The handler must not return to the allocator, which would retry
// and call it again forever.
using OutOfMemoryExit = void (*)();
OutOfMemoryExit SetOutOfMemoryExit(OutOfMemoryExit exit);

// Makes the next OnOutOfMemory show its text again (for tests).
void ResetOutOfMemoryNotice();

// The folder of the program file (from /proc/self/exe), without a trailing
// separator; "." when it cannot be found.
std::string GetProgramFolder();

// The folder of the program named at the start of a command line: a quoted
// or unquoted name, separated by '/', '\\' or ':' (a drive prefix such as
// "D:" stays whole). "." for an empty line or a bare file name.
std::string ProgramFolderFromCommandLine(std::string_view commandLine);
