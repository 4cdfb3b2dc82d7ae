/*
 * Formats a setting's number for its field and judges the text typed there, changing neither the
 * definition nor a window. EvaluateSettingText compares the raw text with the formatted live
 * value, then trims and parses it, and checks the maximum last; the first test that applies
 * decides the outcome.
 */
#include "gui/settings/SettingValueText.h"

#include "core/settings/SettingDefinition.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    // The result points into the caller's text, which must outlive it.
    return text.substr(first, last - first + 1);
}

// The whole text as a finite number, or false.
bool ParseNumber(std::string_view text, double& value)
{
    // from_chars takes no leading plus, so "+5" is read as "5".
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The number must use up the text: "12abc" and "1,5" stop early and are refused. from_chars
    // also reads "inf" and "nan", which the last test turns down.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

std::string Caption(const SettingDefinition& definition)
{
    return std::string("Invalid Parameter [") + definition.Label() + "]";
}

}  // namespace

std::string FormatGeneral(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::string FormatSettingValue(const SettingDefinition& definition)
{
    const double value = definition.GetLiveValue();
    const char* format = definition.Format();
    // Only exactly "%d" prints as an integer, with any fraction cut off; a null format prints as a
    // real.
    if (format != nullptr && std::strcmp(format, "%d") == 0)
        return std::to_string(static_cast<long long>(value));
    return FormatGeneral(value);
}

SettingTextOutcome EvaluateSettingText(const SettingDefinition& definition, const std::string& text)
{
    SettingTextOutcome outcome;
    // Compared as text, because the field shows a rounded value: a live 84.666664 appears as
    // "84.6667", and leaving the field must not store the rounded number.
    if (text == FormatSettingValue(definition))
        return outcome;
    const std::string_view trimmed = Trimmed(text);
    if (trimmed.empty()) {
        outcome.kind = SettingTextOutcome::Kind::Empty;
        return outcome;
    }
    const std::string current = FormatGeneral(definition.GetLiveValue());
    double value = 0;
    if (!ParseNumber(trimmed, value)) {
        outcome.kind = SettingTextOutcome::Kind::Unreadable;
        outcome.caption = Caption(definition);
        outcome.message = "Invalid number format '" + text + "'\nTessarune uses current value '" + current + "'";
        return outcome;
    }
    // The maximum itself is allowed: with a maximum of 100, "100" is stored and "100.5" is too
    // large.
    if (value > definition.Maximum()) {
        outcome.kind = SettingTextOutcome::Kind::TooLarge;
        outcome.caption = Caption(definition);
        outcome.message = "Your value is '" + text + "'\nMaximum value is '" + FormatGeneral(definition.Maximum()) +
                          "'\nTessarune uses current value '" + current + "'";
        return outcome;
    }
    outcome.kind = SettingTextOutcome::Kind::Store;
    outcome.value = value;
    return outcome;
}
