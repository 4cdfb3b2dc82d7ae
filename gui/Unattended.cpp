/*
 * Keeps the nested runs as a linked list through outer_, with current at the innermost.
 */
#include "gui/Unattended.h"

#include <cstdio>

namespace {

UnattendedRun* current = nullptr;

}  // namespace

// Runs must end in reverse order of their creation, because the destructor puts back the outer_
// saved here.
UnattendedRun::UnattendedRun(Sink sink) : sink_(std::move(sink)), outer_(current) { current = this; }

UnattendedRun::~UnattendedRun() { current = outer_; }

bool IsUnattended() { return current != nullptr; }

void ReportUnattended(const std::string& caption, const std::string& message)
{
    const std::string text = caption.empty() ? message : caption + ": " + message;
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    // An empty sink drops the text; it is not passed on to the outer run.
    if (current && current->sink_)
        current->sink_(text);
}
