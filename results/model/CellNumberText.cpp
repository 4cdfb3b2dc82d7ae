/*
 * Appends one number to a cell's text in a printf-style format. ParseFormat recognises "%ld" and
 * the one-digit "%.Nf" forms, which the two AppendCellNumber overloads write with std::to_chars.
 * Other formats go through snprintf in AppendPrintf.
 */
#include "results/model/CellNumberText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace {

struct FixedFormat {
    bool integer = false;  // "%ld"
    int precision = -1;    // "%.Nf": N; -1 when neither form
    bool percent = false;  // "%.Nf%%"
};

FixedFormat ParseFormat(const std::string& format)
{
    FixedFormat f;
    if (format == "%ld") {
        f.integer = true;
        return f;
    }
    if (format.size() < 4 || format[0] != '%' || format[1] != '.' || format[2] < '0' || format[2] > '9' ||
        format[3] != 'f')
        return f;
    // What follows the f decides: nothing or "%%" is accepted, other text leaves precision at -1
    // and so sends the caller to snprintf. "%.2f%%" gives precision 2 and percent true.
    const std::string_view rest = std::string_view(format).substr(4);
    if (rest.empty() || rest == "%%") {
        f.precision = format[2] - '0';
        f.percent = !rest.empty();
    }
    return f;
}

template <class T>
void AppendPrintf(const std::string& format, T value, std::string& out)
{
    char text[512];  // "%.3f" of a huge value needs room
    const int n = std::snprintf(text, sizeof text, format.c_str(), value);
    // snprintf returns the length it wanted, or a negative value on error. The clamp limits that
    // to the 0 to 511 characters really in the buffer.
    out.append(text, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1)));
}

}  // namespace

void AppendCellNumber(const std::string& format, long value, std::string& out)
{
    if (!ParseFormat(format).integer) {
        AppendPrintf(format, value, out);
        return;
    }
    // A 64-bit long needs at most 20 characters with its sign, so the result's error code is not
    // checked.
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void AppendCellNumber(const std::string& format, double value, std::string& out)
{
    const FixedFormat f = ParseFormat(format);
    if (f.precision >= 0) {
        char text[512];
        const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, f.precision);
        if (result.ec == std::errc()) {
            out.append(text, result.ptr);
            if (f.percent)
                out += '%';
            return;
        }
    }
    AppendPrintf(format, value, out);
}
