#pragma once

#include <ostream>
#include <string>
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

// Control characters in names written into files of other programs.
// `text` with every control character (bytes 0x00-0x1F and 0x7F) replaced by
// a blank: for formats whose fields have no quoting (tab-separated tables,
// the pick lists of spot cutters, INI-like files), where a line break or a
// tab would end the field or the line and let a name write fields, lines or
// sections of its own. With `keepLineBreaksAndTabs` tab, line feed and
// carriage return stay (for a quoted field of comma-separated text, which
// can carry them). Bytes of UTF-8 sequences are never touched.
std::string ReplaceControlCharacters(std::string_view text, bool keepLineBreaksAndTabs = false);

// True when a spreadsheet that opens a comma-separated file would read a
// cell of this text as a formula: it begins with '=', '+', '-' or '@' (or a
// tab or carriage return, which some of them skip first).
bool StartsLikeAFormula(std::string_view text);

// A text cell for comma-separated output that a spreadsheet shows as the
// text it is: one that StartsLikeAFormula gets an apostrophe in front
// ("=cmd()" becomes "'=cmd()"); any other is returned unchanged. Only for
// cells that hold text: a number cell keeps its sign.
std::string GuardSpreadsheetText(std::string_view text);
