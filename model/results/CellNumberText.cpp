#include "model/results/CellNumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <utility>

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
    const std::string_view rest = std::string_view(format).substr(4);
    if (rest.empty() || rest == "%%") {
        f.precision = format[2] - '0';
        f.percent = !rest.empty();
    }
    return f;
}

// The fixed text of a small non-negative value whose scaled fraction is
// clearly away from one half, where rounding the scaled double gives the
// digit printf gives from the exact binary value, written at `at` (at most
// 12 characters); its end, or null for anything else (to_chars decides
// those). Below 2^31 after scaling the product's error is under 2^-22, far
// inside the margin.
char* FormFixedQuickly(double value, int precision, char* at)
{
    static constexpr double kScales[] = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (std::signbit(value) || !(value >= 0.0) || precision > 9)
        return nullptr;
    const double scaled = value * kScales[precision];
    if (!(scaled < 2147483647.0))
        return nullptr;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1e-6)
        return nullptr;
    const auto digits = static_cast<unsigned long>(whole) + (fraction > 0.5 ? 1UL : 0UL);
    char text[16];
    char* end = std::to_chars(text, text + sizeof text, digits).ptr;
    const auto length = static_cast<int>(end - text);
    if (precision == 0)
        return std::copy(text, end, at);
    const auto p = static_cast<std::ptrdiff_t>(precision);
    if (length > precision) {
        at = std::copy(text, end - p, at);
        *at++ = '.';
        return std::copy(end - p, end, at);
    }
    *at++ = '0';
    *at++ = '.';
    at = std::fill_n(at, precision - length, '0');
    return std::copy(text, end, at);
}

template <class T>
void AppendPrintf(const std::string& format, T value, std::string& out)
{
    char text[512];  // "%.3f" of a huge value needs room
    const int n = std::snprintf(text, sizeof text, format.c_str(), value);
    out.append(text, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1)));
}

void AppendInteger(const std::string& format, const FixedFormat& f, long value, std::string& out)
{
    if (!f.integer) {
        AppendPrintf(format, value, out);
        return;
    }
    char text[24];
    out.append(text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text));
}

// Each text is formed whole and appended once: a cell is a handful of
// characters, and every append pays its own checks.
void AppendReal(const std::string& format, const FixedFormat& f, double value, std::string& out)
{
    if (f.precision < 0) {
        AppendPrintf(format, value, out);
        return;
    }
    char quick[16];
    if (char* end = FormFixedQuickly(value, f.precision, quick)) {
        if (f.percent)
            *end++ = '%';
        out.append(quick, static_cast<std::size_t>(end - quick));
        return;
    }
    char text[512];
    auto result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, f.precision);
    if (result.ec != std::errc()) {
        AppendPrintf(format, value, out);
        return;
    }
    if (f.percent)
        *result.ptr++ = '%';
    out.append(text, static_cast<std::size_t>(result.ptr - text));
}

}  // namespace

void AppendCellNumber(const std::string& format, long value, std::string& out)
{
    AppendInteger(format, ParseFormat(format), value, out);
}

void AppendCellNumber(const std::string& format, double value, std::string& out)
{
    AppendReal(format, ParseFormat(format), value, out);
}

CellNumberFormat::CellNumberFormat(std::string format) : format_(std::move(format))
{
    const FixedFormat f = ParseFormat(format_);
    integer_ = f.integer;
    precision_ = f.precision;
    percent_ = f.percent;
}

bool CellNumberFormat::FormsDigitsOnly(bool real) const
{
    return real ? precision_ >= 0 : integer_;
}

void CellNumberFormat::Append(long value, std::string& out) const
{
    AppendInteger(format_, FixedFormat{integer_, precision_, percent_}, value, out);
}

void CellNumberFormat::Append(double value, std::string& out) const
{
    AppendReal(format_, FixedFormat{integer_, precision_, percent_}, value, out);
}
