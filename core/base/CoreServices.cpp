#include "core/base/CoreServices.h"

#include "core/base/OutOfMemoryEnding.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

constinit CoreServices* currentServices = nullptr;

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

CoreServices::CoreServices()
{
    currentServices = this;
    std::set_new_handler(&HandleAllocationFailure);
}

CoreServices::~CoreServices()
{
    WithdrawServices();
}

void CoreServices::WithdrawServices()
{
    if (currentServices == this)
        currentServices = nullptr;
}

CoreServices* GetCoreServices()
{
    return currentServices;
}

void ShowStatusText(const std::string& text)
{
    CoreServices* services = GetCoreServices();
    if (services == nullptr)
        return;
    services->SetStatusText(text == " " ? std::string("Ready") : text);
}

std::string OutOfMemoryText(std::size_t size)
{
    char text[96];
    return std::string(FormatOutOfMemoryText(size, text));
}

int OnOutOfMemory(std::size_t size)
{
    CoreServices* services = GetCoreServices();
    if (services == nullptr)
        return 0;
    if (outOfMemoryShown.exchange(true))
        return 0;
    services->Ask(OutOfMemoryText(size), true, false);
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
