/*
 * Rewrites or checks text before it serves as a folder name, file name or shell argument; the
 * functions share no state.
 */
#include "export/ReportNames.h"

std::string SafeReportFolderName(std::string_view name)
{
    std::string safe(name);
    for (char& c : safe) {
        if (c == '/' || c == '\0')
            c = '_';
    }
    if (safe.empty() || safe == "." || safe == "..")
        return "_";
    return safe;
}

bool IsPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::string ShellQuote(std::string_view text)
{
    std::string quoted = "'";
    for (const char c : text) {
        // Ends the quoted part, adds an escaped quote and reopens: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}
