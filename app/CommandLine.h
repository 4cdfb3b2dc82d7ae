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

// Why the connection options cannot be used, empty when they can: a value
// that is not UTF-8 text (the database layer, the server and the settings
// keep every text as UTF-8), named by its option but never shown.
std::string UnusableConnectionOption(const ConnectionOptions& options);

// True when an argument after the program file asks for the usage text:
// "--help" or "-h" (never the value of an option, since values do not begin
// with '-').
bool AsksForUsage(const std::vector<std::string>& args);

// The usage text: the options, the batch form and the batch commands.
std::string UsageText();

// Why the arguments hold an option the program does not know, empty when
// they do not: the first argument that remains after TakeConnectionOptions,
// begins with '-' and is not a connection option left without its value
// (those are ignored), named as "unknown option '-x'". One that stands
// right after "-password" was meant as the password, which is never shown.
std::string UnknownOption(const std::vector<std::string>& args);

// The process arguments reach the program as the bytes the system passed:
// a batch file name or an option value in any encoding, whatever the
// locale. wxWidgets converts its copy through the locale's character set,
// which turns a UTF-8 name into another name under the C locale (cron) and
// drops a name that is not text at all; and GTK takes its own options out
// of that copy. So the toolkit is handed a stand-in for every argument
// that is not plain ASCII (ASCII survives every conversion), and the
// arguments it leaves are turned back into the original bytes.
//
// The arguments for the toolkit: ASCII ones as they are, any other (and
// one that would read as a stand-in) as the stand-in of its position; a
// program file that is not ASCII as "tessarune". (A toolkit option's own
// value that is not ASCII, such as "--class Käse", reaches GTK as its
// stand-in.)
std::vector<std::string> ArgumentsForToolkit(const std::vector<std::string>& process);
// The arguments the program works with: those the toolkit left of
// ArgumentsForToolkit(process), in order, with the original bytes; the
// program file always first.
std::vector<std::string> ArgumentsAfterToolkit(const std::vector<std::string>& process,
                                               const std::vector<std::string>& left);

// The process arguments as main received them, kept for the application's
// start-up; empty until RememberProcessArguments.
void RememberProcessArguments(int argc, char** argv);
const std::vector<std::string>& ProcessArguments();
