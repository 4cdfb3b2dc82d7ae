#pragma once

#include <string>
#include <string_view>

// The folder of the path by which the program was started (argument 0 of its
// command line), where files that travel with the program are looked for.
// The application stores the path once at start; the process keeps one copy.

// Stores the start path; the application calls it with argv[0].
void SetExecutablePath(std::string_view argv0);

// The text before the last '/' of the stored path; "/" when that separator is
// the first character; the empty text for a path without '/' (started through
// PATH) or when nothing was stored.
std::string GetExecutableFolder();

// The same rule applied to any path; GetExecutableFolder uses it.
std::string ExecutableFolderOf(std::string_view path);

// The folder of the program file (from /proc/self/exe), without a trailing
// separator; "." when it cannot be found.
std::string GetProgramFolder();

// The folder of the program named at the start of a command line: a quoted
// or unquoted name, separated by '/', '\\' or ':' (a drive prefix such as
// "D:" stays whole). "." for an empty line or a bare file name.
std::string ProgramFolderFromCommandLine(std::string_view commandLine);
