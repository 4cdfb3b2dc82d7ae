/*
 * Reads a file in blocks of 8 KiB and gives up as soon as the limit is passed.
 */
#include "gui/widgets/TextFiles.h"

#include <fstream>
#include <system_error>

std::optional<std::string> ReadTextFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text;
    char buffer[8192];
    // The last, short read fails but still delivers bytes; without the gcount test the end of the
    // file would be lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > maxBytes)
            return std::nullopt;
    }
    if (in.bad())
        return std::nullopt;
    return text;
}
