#pragma once

#include <string>
#include <string_view>

// Names that the HTML report turns into paths and script lines.

// One safe folder name for a report from an experiment name (or a name the
// user typed): every '/' and NUL becomes '_', and "", "." and ".." become
// "_", so the report folder always lies directly inside the chosen folder.
std::string SafeReportFolderName(std::string_view name);

// True when `name` is a plain file name: not empty, not "." or "..", no '/'
// (a registered report image is copied only under such a name).
bool IsPlainFileName(std::string_view name);

// The text single-quoted for a POSIX shell: ' becomes '\''.
std::string ShellQuote(std::string_view text);
