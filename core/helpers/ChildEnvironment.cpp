/*
 * Copies this process's environment for a child, leaving out the variables on a short list of
 * names.
 */
#include "core/helpers/ChildEnvironment.h"

#include <array>

extern char** environ;

namespace {

// Names compared exactly, as the environment does.
constexpr std::array<std::string_view, 1> kSecretNames = {"TESSARUNE_DB_PASSWORD"};

}  // namespace

bool IsSecretEnvironmentEntry(std::string_view entry)
{
    // Without a '=' substr takes the whole entry, which is how a bare name is matched.
    const std::string_view name = entry.substr(0, entry.find('='));
    for (const std::string_view secret : kSecretNames) {
        if (name == secret)
            return true;
    }
    return false;
}

std::vector<std::string> ChildProcessEnvironment()
{
    std::vector<std::string> entries;
    // The array ends with a null pointer, and environ itself can be null after clearenv.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!IsSecretEnvironmentEntry(*entry))
            entries.emplace_back(*entry);
    }
    return entries;
}
