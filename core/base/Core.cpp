#include "core/base/Core.h"

#include "core/base/OutOfMemoryEnding.h"
#include "core/database/DatabaseManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace {

constinit Core* currentCore = nullptr;

// Set before the text is built: showing it may allocate, and a failure there
// comes back into the handler, which must then not try again.
std::atomic<bool> outOfMemoryShown{false};

[[noreturn]] void ExitAfterOutOfMemory()
{
    std::fputs("tessarune error: out of memory, terminating\n", stderr);
    std::_Exit(EXIT_FAILURE);
}

constinit OutOfMemoryExit outOfMemoryExit = &ExitAfterOutOfMemory;

// Taken (and so cleared) by the first allocation failure that calls it.
std::atomic<OutOfMemoryEnding*> outOfMemoryEnding{nullptr};

// The text of OutOfMemoryText in a buffer of the caller's, without
// allocating.
std::string_view FormatOutOfMemoryText(std::size_t size, char (&text)[96])
{
    const int length = std::snprintf(text, sizeof text, "Not enough memory (%zu). Application will be terminated!", size);
    return {text, length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof text - 1)};
}

// The process's allocation-failure handler. The standard handler receives
// no size, so the message shows 0. Returning would make operator new retry
// and call the handler again, so it never returns normally.
void HandleAllocationFailure()
{
    // The ending goes first, while nothing else has been asked of the
    // exhausted heap: telling the user allocates, and a failure there comes
    // back here, where the notice is not shown again and the process ends.
    if (OutOfMemoryEnding* ending = outOfMemoryEnding.exchange(nullptr)) {
        char text[96];
        ending->EndForOutOfMemory(FormatOutOfMemoryText(0, text));
    }
    OnOutOfMemory(0);
    outOfMemoryExit();
    // An exit hook that came back (tests): fail this allocation.
    throw std::bad_alloc();
}

}  // namespace

Core::Core()
{
    currentCore = this;
    std::set_new_handler(&HandleAllocationFailure);
}

Core::~Core()
{
    // Cleared first: while the experiments go, the derived class's
    // user-interface operations no longer exist, so nothing may reach them
    // through GetCore() (ShowStatusText and OnOutOfMemory then do nothing).
    if (currentCore == this)
        currentCore = nullptr;
    experiments_.Clear();
}

Experiment* Core::NewExperiment()
{
    return experiments_.Adopt(std::make_unique<Experiment>(this));
}

Core* GetCore()
{
    return currentCore;
}

void ShowStatusText(const std::string& text)
{
    Core* core = GetCore();
    if (core == nullptr)
        return;
    core->SetStatusText(text == " " ? std::string("Ready") : text);
}

std::string OutOfMemoryText(std::size_t size)
{
    char text[96];
    return std::string(FormatOutOfMemoryText(size, text));
}

int OnOutOfMemory(std::size_t size)
{
    Core* core = GetCore();
    if (core == nullptr)
        return 0;
    if (outOfMemoryShown.exchange(true))
        return 0;
    core->Ask(OutOfMemoryText(size), true, false);
    return 0;
}

OutOfMemoryExit SetOutOfMemoryExit(OutOfMemoryExit exit)
{
    const OutOfMemoryExit previous = outOfMemoryExit;
    outOfMemoryExit = exit != nullptr ? exit : &ExitAfterOutOfMemory;
    return previous;
}

OutOfMemoryEnding* SetOutOfMemoryEnding(OutOfMemoryEnding* ending)
{
    return outOfMemoryEnding.exchange(ending);
}

void ResetOutOfMemoryNotice()
{
    outOfMemoryShown = false;
}

std::string GetProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path())
        return ".";
    return program.parent_path().string();
}

std::string ProgramFolderFromCommandLine(std::string_view commandLine)
{
    if (commandLine.empty())
        return ".";
    const bool quoted = commandLine.front() == '"' || commandLine.front() == '\'';
    const std::size_t start = quoted ? 1 : 0;

    // Position of the last separator seen; 0 also when there is none.
    std::size_t last = 0;
    bool found = false;
    for (std::size_t i = start; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c == '"' || c == '\'' || (!quoted && c == ' '))
            break;
        if (c == '/' || c == '\\' || c == ':') {
            last = i;
            found = true;
        }
    }
    // A drive prefix ("D:") keeps its colon.
    if (found && commandLine[last] == ':')
        ++last;
    if (last == 0)
        return ".";
    return std::string(commandLine.substr(start, last - start));
}
