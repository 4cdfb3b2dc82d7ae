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
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = DecodeUtf8Char(text, at);
        if (!c.valid)
            return false;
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
    if (args.empty())
        return std::nullopt;
    const auto at = std::find(args.begin() + 1, args.end(), option);
    if (at == args.end() || at + 1 == args.end() || (at + 1)->starts_with('-'))
        return std::nullopt;
    std::string value = *(at + 1);
    args.erase(at, at + 2);
    return value;
}

}  // namespace

ConnectionOptions TakeConnectionOptions(std::vector<std::string>& args)
{
    ConnectionOptions options;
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
    if (args.size() != 2 || args[1].starts_with('-'))
        return std::nullopt;
    return args[1];
}

std::string UnusableConnectionOption(const ConnectionOptions& options)
{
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
    arguments.push_back(process.front());
    for (std::size_t i = 1; i < left.size(); ++i) {
        const std::string& argument = left[i];
        std::size_t index = 0;
        if (argument.starts_with(kStandInPrefix)) {
            const char* digits = argument.data() + kStandInPrefix.size();
            const char* end = argument.data() + argument.size();
            const auto [stop, error] = std::from_chars(digits, end, index);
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
    Remembered().assign(argv, argv + argc);
}

const std::vector<std::string>& ProcessArguments()
{
    return Remembered();
}
