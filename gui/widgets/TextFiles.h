#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Small text files read whole, and walking their lines.

// The file's bytes; nullopt when it is no regular file, cannot be read, or
// holds more than `maxBytes` (files under /proc report no size, so the
// limit is checked while reading).
std::optional<std::string> ReadTextFile(const std::filesystem::path& path, std::size_t maxBytes);

// Calls visit(line) for each line of `text`, without the '\n'.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        visit(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}
