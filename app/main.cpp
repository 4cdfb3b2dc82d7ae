#include "app/CommandLine.h"
#include "app/MainApp.h"
#include "app/ShellHooks.h"

#include <cstdio>
#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(MainApp);

// The program's arguments are kept as the bytes the system passed; the
// toolkit sees them through stand-ins it cannot garble (CommandLine.h).
int main(int argc, char** argv)
{
    RememberProcessArguments(argc, argv);
    // Asked before the toolkit starts: the usage needs no display and opens
    // no window.
    if (AsksForUsage(ProcessArguments())) {
        std::fputs(UsageText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    std::vector<std::string> toolkit = ArgumentsForToolkit(ProcessArguments());
    std::vector<char*> pointers;
    pointers.reserve(toolkit.size() + 1);
    for (std::string& argument : toolkit)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    int count = static_cast<int>(toolkit.size());
    const int result = wxEntry(count, pointers.data());
    // A start that ended before the event loop (an argument that cannot be
    // used) has its own exit status.
    return ProgramExitCode() != 0 ? ProgramExitCode() : result;
}
