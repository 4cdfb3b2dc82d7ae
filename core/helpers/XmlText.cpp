/*
 * Escapes text for XML and writes report values to a stream. Escaping works on strings and comes
 * first; StreamWriteText then writes the result and, in line-break mode, inserts its own markup,
 * which escaping afterwards would destroy. The mode is one flag for the process, not one for each
 * stream, so whoever turns it on has to reset it.
 */
#include "core/helpers/XmlText.h"

#include "core/helpers/Utf8.h"

#include <atomic>
#include <cstdio>

namespace {

bool IsXmlPlain(char32_t c)
{
    return (c >= 41 && c <= 59) || c == 61 || (c >= 63 && c <= 126);
}

// The Char production of XML 1.0: no reader accepts the other code points,
// not even as character references.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Process-wide: the report writers set it around the texts that may hold
// line breaks, and the report's worker thread only runs child processes.
std::atomic<bool> g_lineBreakMode{false};

}  // namespace

void XmlEscapeChars(std::string_view text, std::string& output)
{
    for (size_t pos = 0; pos < text.size();) {
        // The character is cut out and decoded again by AppendCharacterReferences; a lone byte
        // stays malformed when cut out by itself, so it is written as its value.
        const Utf8Char c = DecodeUtf8Char(text, pos);
        // A lone byte stands for a Latin-1 character, which XML allows.
        if (!c.valid || IsXmlChar(c.value))
            AppendCharacterReferences(text.substr(pos, c.length), IsXmlPlain, output);
        pos += c.length;
    }
}

std::string XmlEscape(std::string_view text)
{
    std::string out;
    XmlEscapeChars(text, out);
    return out;
}

std::ostream& StreamSetTextMode(std::ostream& stream, TextModeToken token)
{
    g_lineBreakMode = token == TextModeToken::LineBreak;
    return stream;
}

std::ostream& StreamWriteText(std::ostream& stream, std::string_view text)
{
    if (!g_lineBreakMode)
        return stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        // Writes the piece before the break. For CR LF the piece between the two is empty and only
        // the line feed gives a "<br/>".
        stream.write(text.data() + start, static_cast<std::streamsize>(i - start));
        if (text[i] == '\n')
            stream << "<br/>";
        start = i + 1;
    }
    return stream.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
}

// ---- Report writers: numbers, truth values, colours, multi-line texts ----


std::string XmlEscapeMultiline(std::string_view text)
{
    std::string out;
    std::size_t start = 0;
    bool inBreak = false;
    // The extra step at the end counts as no break, so after a trailing break start becomes the
    // size and the last piece is empty. With "a\r\n\nb" the first break byte writes "a" and one
    // line feed, the next two are skipped, and "b" follows after the loop.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool isBreak = i < text.size() && (text[i] == '\r' || text[i] == '\n');
        if (isBreak && !inBreak) {
            XmlEscapeChars(text.substr(start, i - start), out);
            out += '\n';
        }
        if (!isBreak && inBreak)
            start = i;
        inBreak = isBreak;
    }
    if (!inBreak)
        XmlEscapeChars(text.substr(start), out);
    return out;
}

std::ostream& StreamWriteInt(std::ostream& stream, long long value) { return stream << std::to_string(value); }

std::ostream& StreamWriteBool(std::ostream& stream, bool value) { return stream << (value ? "TRUE" : "FALSE"); }

std::ostream& StreamWriteFloat(std::ostream& stream, double value)
{
    char buffer[64];
    // "%g" keeps six significant digits, so 1234567 gives "1.23457e+06"; a precision set on the
    // stream has no effect.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return stream << buffer;
}

std::string FormatHexByte(unsigned value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // Only the low eight bits count: 0x1AB also gives "AB".
    return {kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

std::ostream& StreamWriteColour(std::ostream& stream, unsigned char red, unsigned char green, unsigned char blue)
{
    return stream << '#' << FormatHexByte(red) << FormatHexByte(green) << FormatHexByte(blue);
}

std::ostream& StreamWriteMultilineText(std::ostream& stream, std::string_view text)
{
    // The mode must be on before the write for the kept line feeds to become "<br/>". Afterwards
    // it is off, even if the caller had turned it on before.
    StreamSetTextMode(stream, TextModeToken::LineBreak);
    StreamWriteText(stream, XmlEscapeMultiline(text));
    return StreamSetTextMode(stream, TextModeToken::Reset);
}
