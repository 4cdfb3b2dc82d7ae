/*
 * Prepares cell text for table exports: quoted for separated values, as character references for
 * HTML, with control characters blanked, or with an apostrophe before a formula-like start. The
 * two writers put bytes on the caller's stream and leave checking its state to the caller, while
 * the string functions work on copies. A cell that needs both the apostrophe and quoting goes
 * through GuardSpreadsheetText first and its result through WriteQuotedField.
 */
#include "core/helpers/TextOutput.h"

#include "core/helpers/Utf8.h"

#include <string>

namespace {

bool IsHtmlPlain(char32_t c)
{
    return c == 32 || (c >= 40 && c <= 59) || (c >= 63 && c <= 90) || (c >= 97 && c <= 126);
}

void WriteBytes(std::ostream& out, std::string_view text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

void WriteQuotedField(std::ostream& out, std::string_view text, char separator)
{
    const bool quote = text.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos;
    if (!quote) {
        WriteBytes(out, text);
        return;
    }
    out.put('"');
    for (size_t start = 0;;) {
        const size_t q = text.find('"', start);
        if (q == std::string_view::npos) {
            WriteBytes(out, text.substr(start));
            break;
        }
        // The piece includes the quote that was found and the put after it adds the second: a"b
        // goes out as a"" and then b.
        WriteBytes(out, text.substr(start, q + 1 - start));
        out.put('"');
        start = q + 1;
    }
    out.put('"');
}

void WriteHtmlText(std::ostream& out, std::string_view text)
{
    std::string escaped;
    AppendCharacterReferences(text, IsHtmlPlain, escaped);
    WriteBytes(out, escaped);
}

std::string ReplaceControlCharacters(std::string_view text, bool keepLineBreaksAndTabs)
{
    std::string out(text);
    for (char& c : out) {
        // A plain char may be signed, and bytes of UTF-8 sequences would then compare below 0x20
        // and be blanked.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F)
            continue;
        if (keepLineBreaksAndTabs && (c == '\t' || c == '\n' || c == '\r'))
            continue;
        c = ' ';
    }
    return out;
}

bool StartsLikeAFormula(std::string_view text)
{
    if (text.empty())
        return false;
    switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

std::string GuardSpreadsheetText(std::string_view text)
{
    if (!StartsLikeAFormula(text))
        return std::string(text);
    return "'" + std::string(text);
}
