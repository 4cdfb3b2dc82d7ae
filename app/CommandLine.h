#pragma once

#include <optional>
#include <string>
#include <vector>

// The connection options of the command line: "-login", "-password" and
// "-database", each with the value that follows it.
struct ConnectionOptions {
    std::string database;
    std::string login;
    std::string password;
};

// Takes the options out of `args` (program file first). Each option is looked
// up once (first occurrence, exact and case-sensitive); it takes the next
// entry as its value unless there is none or it begins with '-' (an empty
// entry is a value). An option with a value is removed together with it; one
// without stays in the list.
ConnectionOptions TakeConnectionOptions(std::vector<std::string>& args);

// The batch file the remaining arguments name: exactly one entry after the
// program file, and not an option left without its value ("-login" at the
// end, "-password" before another option), which names no file.
std::optional<std::string> FindBatchFile(const std::vector<std::string>& args);
