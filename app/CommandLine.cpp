#include "app/CommandLine.h"

#include "core/helpers/Utf8.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

namespace {

// ESC opens a stand-in: no one types it into a command line by chance, and
// it is ASCII, which every locale converts unchanged.
constexpr std::string_view kStandInPrefix = "\x1B" "tessarune-argument-";

bool IsAscii(const std::string& text)
{
    // Without the cast a byte such as 0xC3 is negative where char is signed and would pass as
    // below 0x80. Empty text counts as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = DecodeUtf8Char(text, at);
        if (!c.valid)
            return false;
        // A valid character has to report a length of at least 1, or this loop would never end.
        at += c.length;
    }
    return true;
}

std::vector<std::string>& Remembered()
{
    static std::vector<std::string> arguments;
    return arguments;
}

// Returns the value of `option` and removes both from `args`; nullopt (and
// `args` unchanged) when the option is absent or takes no value.
std::optional<std::string> TakeOption(std::vector<std::string>& args, const std::string& option)
{
    // An empty list has no program file to skip, and begin() + 1 would lie beyond its end.
    if (args.empty())
        return std::nullopt;
    const auto at = std::find(args.begin() + 1, args.end(), option);
    // The order of the tests matters: `at + 1` is formed only once `at` is known to be an entry,
    // and read only once it is known to be one itself.
    if (at == args.end() || at + 1 == args.end() || (at + 1)->starts_with('-'))
        return std::nullopt;
    // Copied before the erase, which destroys the entry.
    std::string value = *(at + 1);
    args.erase(at, at + 2);
    return value;
}

}  // namespace

ConnectionOptions TakeConnectionOptions(std::vector<std::string>& args)
{
    ConnectionOptions options;
    // Each call sees the list the one before it left. From "-password -login bob xyz" the login
    // "bob" goes first, which puts "xyz" right behind "-password", and the next call takes it as
    // the password.
    if (auto v = TakeOption(args, "-login"))
        options.login = *v;
    if (auto v = TakeOption(args, "-password"))
        options.password = *v;
    if (auto v = TakeOption(args, "-database"))
        options.database = *v;
    return options;
}

std::optional<std::string> FindBatchFile(const std::vector<std::string>& args)
{
    // "tessarune -database lab run.txt" is down to two entries once the options are taken, so
    // "run.txt" is the batch file. An empty second entry still counts as a name.
    if (args.size() != 2 || args[1].starts_with('-'))
        return std::nullopt;
    return args[1];
}

bool AsksForUsage(const std::vector<std::string>& args)
{
    // The size test keeps begin() + 1 within the list when it is empty.
    return args.size() > 1 &&
           std::any_of(args.begin() + 1, args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

std::string UsageText()
{
    // The option names are plain text here; a change in TakeConnectionOptions or AsksForUsage has
    // to be repeated by hand.
    return "Usage: tessarune [-database NAME] [-login NAME] [-password PASSWORD] [BATCHFILE]\n"
           "       tessarune --help\n"
           "\n"
           "Without a batch file the program opens its window on the database set up\n"
           "under Options > Database Settings.\n"
           "\n"
           "Options:\n"
           "  -database NAME      use this database instead of the one set up\n"
           "  -login NAME         log in to the database as NAME\n"
           "  -password PASSWORD  the database password; the environment variable\n"
           "                      TESSARUNE_DB_PASSWORD keeps it out of the process list\n"
           "  -h, --help          print this text and end\n"
           "\n"
           "Batch form: tessarune [options] BATCHFILE\n"
           "runs the commands of BATCHFILE, one per line, with no one at the screen and\n"
           "writes the protocol BATCHFILE.out beside it. Lines beginning with '#' are\n"
           "comments; command words may be written in any case. Commands:\n"
           "  NEW NAME          create the experiment NAME and make it the current one\n"
           "  OPEN NAME         open the experiment NAME of the top folder\n"
           "  GROUP NAME        add the gel group NAME to the current experiment\n"
           "  GEL PATH          add gels to the current group: one image file, every file\n"
           "                    of a folder (PATH ends with '/') or a pattern (/scans/*.tif)\n"
           "  PROCESS           run the remaining work-flow steps of the current experiment\n"
           "  EXPORT FILE       write the current experiment's results table: FILE ending\n"
           "                    in .htm gives spreadsheet HTML, .gdt the GeneData files,\n"
           "                    any other name comma-separated text\n"
           "  CLEARSPOTS        delete the spots of every gel of the current experiment\n"
           "  CLEARMATCHMATRIX  delete the pair matches of the current experiment\n"
           "  DELETE NAME       delete the experiment NAME of the top folder\n"
           "  QUIT              end the program when the batch has run\n"
           "\n"
           "Exit status: 0 when every line ran, 1 when a line failed or the batch stopped,\n"
           "2 when no database could be reached or an argument cannot be used.\n";
}

// "--help" would be reported as unknown too, so AsksForUsage has to be asked first.
std::string UnknownOption(const std::vector<std::string>& args)
{
    // A copy, because taking the options erases entries; the values taken from it are dropped.
    std::vector<std::string> rest = args;
    TakeConnectionOptions(rest);
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const std::string& argument = rest[i];
        if (!argument.starts_with('-') || argument == "-login" || argument == "-password" || argument == "-database")
            continue;
        // For "-password -abc" TakeOption refuses "-abc" as a value, so it is still here, and the
        // message below would print it.
        if (rest[i - 1] == "-password")
            return "a password cannot begin with '-' (TESSARUNE_DB_PASSWORD can hold any)";
        return "unknown option '" + argument + "'";
    }
    return {};
}

std::string UnusableConnectionOption(const ConnectionOptions& options)
{
    // Pointers to the caller's fields, so no value is copied. The first bad one in this order is
    // reported; an empty value passes.
    const std::pair<const char*, const std::string*> values[] = {
        {"-login", &options.login}, {"-password", &options.password}, {"-database", &options.database}};
    for (const auto& [option, value] : values)
        if (!IsUtf8(*value))
            return std::string("the value of ") + option + " is not UTF-8 text";
    return {};
}

std::vector<std::string> ArgumentsForToolkit(const std::vector<std::string>& process)
{
    std::vector<std::string> toolkit;
    toolkit.reserve(process.size());
    for (std::size_t i = 0; i < process.size(); ++i) {
        const std::string& argument = process[i];
        // {"tessarune", "-login", "Käse"} keeps its first two entries, and the third becomes the
        // prefix followed by 2, its index in `process`.
        if (IsAscii(argument) && !argument.starts_with(kStandInPrefix))
            toolkit.push_back(argument);
        else if (i == 0)
            toolkit.emplace_back("tessarune");
        else
            toolkit.push_back(std::string(kStandInPrefix) + std::to_string(i));
    }
    return toolkit;
}

std::vector<std::string> ArgumentsAfterToolkit(const std::vector<std::string>& process,
                                               const std::vector<std::string>& left)
{
    std::vector<std::string> arguments;
    if (process.empty())
        return left;
    // Not left[0], which may be the substitute name "tessarune".
    arguments.push_back(process.front());
    for (std::size_t i = 1; i < left.size(); ++i) {
        const std::string& argument = left[i];
        std::size_t index = 0;
        if (argument.starts_with(kStandInPrefix)) {
            const char* digits = argument.data() + kStandInPrefix.size();
            const char* end = argument.data() + argument.size();
            const auto [stop, error] = std::from_chars(digits, end, index);
            // The digits must fill the rest of the argument and give an index from 1 up to the
            // last entry. With three process arguments, 2 is restored, while 0, 3 and "2x" stay as
            // they are.
            if (error == std::errc() && stop == end && index > 0 && index < process.size()) {
                arguments.push_back(process[index]);
                continue;
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

void RememberProcessArguments(int argc, char** argv)
{
    // Copies the strings and replaces whatever an earlier call stored.
    Remembered().assign(argv, argv + argc);
}

const std::vector<std::string>& ProcessArguments()
{
    return Remembered();
}
