/*
 * Finds folders from three sources: the start path stored by SetExecutablePath, the running
 * process's own link, and a command line given as text. Only the stored path is shared state, and
 * both its writer and its reader hold g_mutex. Until it is set, GetExecutableFolder returns the
 * empty text.
 */
#include "core/helpers/ExecutableFolder.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

std::mutex g_mutex;
std::string g_executablePath;

}  // namespace

void SetExecutablePath(std::string_view argv0)
{
    const std::lock_guard lock(g_mutex);
    g_executablePath = argv0;
}

std::string GetExecutableFolder()
{
    const std::lock_guard lock(g_mutex);
    // The view into the stored path is used only under the lock; the caller gets its own copy.
    return ExecutableFolderOf(g_executablePath);
}

std::string ExecutableFolderOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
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
    // Inside quotes a space belongs to the name; without them it ends the name.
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
