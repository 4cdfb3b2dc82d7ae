#pragma once

#include <cstddef>
#include <string>

class DatabaseManager;

// CoreServices: what the session offers the model, and all that most of the
// model needs of the kernel object: the four user-interface operations and
// the database manager.
//
// Model code never opens a window but calls the user-interface operations,
// which the shell implements (tests use a recording double). The kernel
// object `Core` implements this interface; code that needs no experiment
// list reaches the session through this header alone, and the process
// reaches the current one through GetCoreServices().
//
// Constructing one makes it the current services and installs the
// out-of-memory handler; destroying it (or WithdrawServices) clears the
// current-services pointer.
class CoreServices {
public:
    virtual ~CoreServices();

    CoreServices(const CoreServices&) = delete;
    CoreServices& operator=(const CoreServices&) = delete;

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

    // The database manager: null until one is opened.
    virtual DatabaseManager* Database() const = 0;

protected:
    CoreServices();

    // Stops being the current services. A derived class whose destructor
    // still runs work that might call out (closing what it owns) calls this
    // first: its user-interface operations no longer exist by then.
    void WithdrawServices();
};

// The current services, or null when none exist.
CoreServices* GetCoreServices();

// Shows a text in the status line through the current services; a single
// blank " " shows "Ready". Nothing without services.
void ShowStatusText(const std::string& text);

// "Not enough memory (<size>). Application will be terminated!"
std::string OutOfMemoryText(std::size_t size);

// Tells the user once per process that memory ran out: the first call shows
// OutOfMemoryText(size) as a warning through the current services; later
// calls show nothing. Returns 0 (nothing was freed). Nothing is shown without
// services.
int OnOutOfMemory(std::size_t size);

// What the allocation-failure handler does after telling the user. The
// default ends the process with a failure exit code; tests install one that
// throws. The handler must not return to the allocator, which would retry
// and call it again forever.
using OutOfMemoryExit = void (*)();
OutOfMemoryExit SetOutOfMemoryExit(OutOfMemoryExit exit);

// Makes the next OnOutOfMemory show its text again (for tests).
void ResetOutOfMemoryNotice();

