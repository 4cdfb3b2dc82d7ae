/*
 * Turns the limits into text lines and reads such lines back. One table pairs each integer field's
 * written name with its member, so Format and Parse walk the same list and stay in step; the
 * noise, the only float, is handled apart on both sides. Parse cuts the text into lines and hands
 * what follows the prefix to ParseLine, which matches a name through TakeValue and converts
 * through ReadNumber. No error is reported: a line that matches no field or holds an unusable
 * number is passed over.
 */
#include "analysis/DerivedDetectionParameters.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr std::string_view kHeading = "----- Spot-Detector Derived Parameters -----";
constexpr std::string_view kPrefix = "DPAR ";

// The names as the lines write them, padded so that the "=" signs line up.
constexpr std::string_view kNoise = "Noise";
// Each row sets exactly one of the two member pointers and leaves the other null; Format and
// ParseLine test wide first. An integer field needs a row here to be written and read.
struct IntegerField {
    std::string_view name;
    int32_t DerivedDetectionParameters::* wide;
    uint16_t DerivedDetectionParameters::* gray;
};
constexpr IntegerField kIntegerFields[] = {
    {"PxlCntrLmt", &DerivedDetectionParameters::PxlCntrLmt, nullptr},
    {"HstgLow", nullptr, &DerivedDetectionParameters::HstgLow},
    {"HstgHigh", nullptr, &DerivedDetectionParameters::HstgHigh},
    {"StrtLmt", nullptr, &DerivedDetectionParameters::StrtLmt},
    {"CrtrCntrLmt", nullptr, &DerivedDetectionParameters::CrtrCntrLmt},
    {"CrtrRghnLmt", nullptr, &DerivedDetectionParameters::CrtrRghnLmt},
    {"CrtrMinLmt", nullptr, &DerivedDetectionParameters::CrtrMinLmt},
    {"CrtrBrdrLmt", nullptr, &DerivedDetectionParameters::CrtrBrdrLmt},
    {"CrtrBrdrCntrLmt", nullptr, &DerivedDetectionParameters::CrtrBrdrCntrLmt},
};
constexpr std::size_t kNameWidth = 16;  // "CrtrBrdrCntrLmt" and one blank

void AppendLine(std::string& out, std::string_view name, const char* value)
{
    out += kPrefix;
    out += name;
    // The subtraction is unsigned, so a name longer than kNameWidth would wrap to a huge count.
    // "HstgLow" has 7 characters and gets 9 blanks.
    out.append(kNameWidth - name.size(), ' ');
    out += "= ";
    out += value;
    out += '\n';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// After the name: blanks, "=", blanks; returns the number's text, or nothing
// when the line does not have that shape.
bool TakeValue(std::string_view rest, std::string_view name, std::string_view& value)
{
    if (rest.substr(0, name.size()) != name)
        return false;
    std::size_t i = name.size();
    while (i < rest.size() && IsBlank(rest[i]))
        ++i;
    // Only blanks may stand between the name and "=", so a longer name that merely starts with
    // this one is refused here.
    if (i == rest.size() || rest[i] != '=')
        return false;
    ++i;
    while (i < rest.size() && IsBlank(rest[i]))
        ++i;
    value = rest.substr(i);
    if (!value.empty() && value.front() == '+')  // from_chars takes no sign of its own
        value.remove_prefix(1);
    return true;
}

template <class Number>
bool ReadNumber(std::string_view text, Number& out)
{
    Number v{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end == text.data())
        return false;
    // Reached only after a successful conversion, so a failure leaves the caller's value alone.
    // Text after the digits is ignored: "12 x" gives 12.
    out = v;
    return true;
}

void ParseLine(DerivedDetectionParameters& record, std::string_view rest)
{
    std::string_view value;
    if (TakeValue(rest, kNoise, value)) {
        float noise = 0.0f;
        if (ReadNumber(value, noise) && std::isfinite(noise))
            record.Noise = noise;
        return;
    }
    for (const IntegerField& field : kIntegerFields) {
        if (!TakeValue(rest, field.name, value))
            continue;
        // Read in 64 bits so that the range tests see the true number: 70000 for a grey field
        // parses, fails the 65535 test and is dropped rather than cut to 16 bits.
        int64_t number = 0;
        if (!ReadNumber(value, number))
            return;
        if (field.wide && number >= std::numeric_limits<int32_t>::min() &&
            number <= std::numeric_limits<int32_t>::max())
            record.*field.wide = static_cast<int32_t>(number);
        else if (field.gray && number >= 0 && number <= 65535)
            record.*field.gray = static_cast<uint16_t>(number);
        return;
    }
}

}  // namespace

std::string DerivedDetectionParameters::Format() const
{
    std::string out;
    out += kHeading;
    out += '\n';
    // %.2f of the largest float has 39 digits before the point.
    char value[64];
    std::snprintf(value, sizeof value, "%.2f", static_cast<double>(Noise));
    AppendLine(out, kNoise, value);
    for (const IntegerField& field : kIntegerFields) {
        const long number = field.wide ? static_cast<long>(this->*field.wide) : static_cast<long>(this->*field.gray);
        std::snprintf(value, sizeof value, "%ld", number);
        AppendLine(out, field.name, value);
    }
    out += '\n';
    return out;
}

void DerivedDetectionParameters::Parse(std::string_view text)
{
    Clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        const std::string_view line = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
        if (line.substr(0, kPrefix.size()) == kPrefix)
            ParseLine(*this, line.substr(kPrefix.size()));
        if (end == std::string_view::npos)
            break;
        // Steps over one line-end character; in a "\r\n" pair the second one yields an empty line,
        // which lacks the prefix and is skipped.
        pos = end + 1;
    }
}
