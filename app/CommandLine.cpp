#include "app/CommandLine.h"

#include <algorithm>

namespace {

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
