#pragma once

#include <string>
#include <string_view>
#include <vector>

// The environment a child process of the program starts with (the report's
// transformer, the desktop's opener of addresses and files): this process's
// own, less the variables that hold its secrets. The database password may
// come from TESSARUNE_DB_PASSWORD so that it need not stand on a command
// line; a child has no use for it, and what a child is given it may pass
// on, write into a log or show.

// True for a "NAME=value" entry (or a bare name) whose variable a child must
// not see.
bool IsSecretEnvironmentEntry(std::string_view entry);

// "NAME=value" entries of the current environment, in its order, without the
// secret ones.
std::vector<std::string> ChildProcessEnvironment();
