#include "core/helpers/ExecutableFolder.h"

#include <mutex>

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
    return ExecutableFolderOf(g_executablePath);
}

std::string ExecutableFolderOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}
