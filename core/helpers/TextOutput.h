#pragma once

#include <ostream>
#include <string_view>

// Writers that put one cell of a table export into an open output stream.

// One cell of a separated-values table. When `text` holds the separator, a
// double quote, a carriage return or a line feed, it is written in double
// quotes with every inner double quote doubled; otherwise it is written
// unchanged. Nothing else is written (no separator, no line end).
void WriteQuotedField(std::ostream& out, std::string_view text, char separator);

// Text for an HTML page. Space, '(' to ';', '?' to 'Z' and 'a' to '~' pass
// unchanged; every other character is written as "&#N;" with its decimal
// code point: control characters, '!' to '\'' (so '"' and '&'), '<', '=',
// '>', '[' to '`', and everything beyond ASCII. Characters go by code point
// over UTF-8 ("é" becomes "&#233;"); a byte that is not part of well-formed
// UTF-8 is written as its own value (a lone 0xE9 also gives "&#233;").
void WriteHtmlText(std::ostream& out, std::string_view text);
