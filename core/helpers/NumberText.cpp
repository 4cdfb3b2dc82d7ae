/*
 * Formats through std::to_chars, which ignores the locale and writes no terminating zero.
 */
#include "core/helpers/NumberText.h"

#include <charconv>

std::string FormatG(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}
