/*
 * Turns typed text into numbers without throwing on malformed input. EvaluateValueExpression picks
 * a rule from the first characters, reads any number through ReadNumber and limits the result at
 * the end. ParseIntBetween works separately, cutting out the text between two delimiters and
 * checking it before conversion.
 */
#include "core/helpers/RangeText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace {

struct NumberRead {
    double value = 0.0;
    bool complete = false;  // the whole text was the number
};

// The longest numeric beginning, in the C locale whatever the user's.
NumberRead ReadNumber(const std::string& text)
{
    NumberRead read;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars accepts a leading minus but no plus, so the plus is skipped here.
    if (begin != end && *begin == '+')
        ++begin;
    const auto [stop, error] = std::from_chars(begin, end, read.value);
    // Covers both text without a number and a number too large for a double; either reads as 0.
    if (error != std::errc()) {
        read.value = 0.0;
        return read;
    }
    read.complete = stop == end;
    return read;
}

}  // namespace

double EvaluateValueExpression(const std::string& text, double minimum, double maximum, double current)
{
    if (text.empty())
        return current;
    double result = 0.0;
    if (text[0] == '>') {
        result = maximum;
    } else if (text[0] == '<') {
        // An operator needs at least one character after the '=', so "*=" alone falls through to
        // the plain number and reads as 0.
        result = minimum;
    } else if (text.size() > 2 && text[1] == '=') {
        const NumberRead number = ReadNumber(text.substr(2));
        // With current value 10, "*=2" gives 20, but "*=2x" gives 2.
        if (!number.complete) {
            result = number.value;
        } else {
            switch (text[0]) {
            case '*': result = current * number.value; break;
            case '+': result = current + number.value; break;
            case '-': result = current - number.value; break;
            case '/': result = number.value == 0 ? current : current / number.value; break;
            default: result = number.value; break;
            }
        }
    } else {
        result = ReadNumber(text).value;
    }
    return std::max(std::min(result, maximum), minimum);
}

int ParseIntBetween(const std::string& text, char open, char close)
{
    const std::size_t start = text.find(open);
    if (start == std::string::npos)
        return -1;
    // Starting past the first delimiter lets `open` and `close` be the same character.
    const std::size_t end = text.find(close, start + 1);
    if (end == std::string::npos)
        return -1;
    const std::string inner = text.substr(start + 1, end - start - 1);
    std::size_t digits = inner.size() > 0 && (inner[0] == '-' || inner[0] == '+') ? 1 : 0;
    if (digits == inner.size() || inner.size() > 10)
        return -1;
    for (std::size_t i = digits; i < inner.size(); ++i) {
        // The cast matters because std::isdigit is undefined for negative char values.
        if (std::isdigit(static_cast<unsigned char>(inner[i])) == 0)
            return -1;
    }
    const long value = std::strtol(inner.c_str(), nullptr, 10);
    return value < -2147483647L || value > 2147483647L ? -1 : static_cast<int>(value);
}
