#pragma once

#include <ostream>
#include <string>
#include <string_view>

// Text for the XML documents the program writes (experiment export, report
// data files).

// Appends `text` to `output` with every character other than ')' to ';', '='
// and '?' to '~' (code points 41-59, 61 and 63-126) written as a decimal
// character reference: "<a b>" becomes "&#60;a&#32;b&#62;". Escaping goes by
// code point over UTF-8, so "é" (C3 A9) becomes "&#233;"; a byte that is not
// part of well-formed UTF-8 is written as its own value. Characters that XML
// 1.0 forbids (control characters other than tab, line feed and carriage
// return; U+FFFE, U+FFFF) are dropped. Safe inside element content and in
// attribute values under either quote.
void XmlEscapeChars(std::string_view text, std::string& output);

// A copy of `text` escaped as XmlEscapeChars does.
std::string XmlEscape(std::string_view text);

// Tokens of StreamSetTextMode.
enum class TextModeToken {
    LineBreak,   // from now on StreamWriteText writes line feeds as "<br/>"
    Reset,       // clears every mode
};

// Sets the text mode shared by every report writer of the process (one
// report is written at a time). Returns `stream` so that calls chain.
std::ostream& StreamSetTextMode(std::ostream& stream, TextModeToken token);

// Writes `text` to `stream`. While the line-break mode is on, each line feed
// becomes "<br/>" and carriage returns are dropped; otherwise the text is
// written unchanged. The text is not escaped. Returns `stream`.
std::ostream& StreamWriteText(std::ostream& stream, std::string_view text);

// ---- Report writers: numbers, truth values, colours, multi-line texts ----

// A copy of `text` escaped as XmlEscapeChars does, except that line breaks
// stay: each run of carriage returns and line feeds becomes one line feed
// (which the line-break mode writes as "<br/>").
std::string XmlEscapeMultiline(std::string_view text);
// The decimal digits of `value`, "-" first when negative.
std::ostream& StreamWriteInt(std::ostream& stream, long long value);
// "TRUE" or "FALSE".
std::ostream& StreamWriteBool(std::ostream& stream, bool value);
// The value widened to double and formatted as "%g" (0.5 gives "0.5", 2.0
// gives "2").
std::ostream& StreamWriteFloat(std::ostream& stream, double value);
// Two upper-case hexadecimal digits (171 gives "AB").
std::string FormatHexByte(unsigned value);
// "#RRGGBB" (255, 128, 0 gives "#FF8000").
std::ostream& StreamWriteColour(std::ostream& stream, unsigned char red, unsigned char green, unsigned char blue);
// A text as a multi-line element body: the line-break mode on, the text
// escaped with its line breaks kept, the mode reset.
std::ostream& StreamWriteMultilineText(std::ostream& stream, std::string_view text);
