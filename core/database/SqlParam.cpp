/*
 * Measures texts and formats numbers for SQL.
 */
#include "core/database/SqlParam.h"

#include <charconv>
#include <cmath>

std::size_t Utf8Length(const std::string& text)
{
    // Continuation bytes have the form 10xxxxxx: "é" is C3 A9, where only C3 counts, giving 1.
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string SqlNumber(double value)
{
    if (!std::isfinite(value))
        return "NULL";
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("NULL");
}
