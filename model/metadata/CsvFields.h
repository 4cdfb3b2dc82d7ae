#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

// The field syntax of every metadata text: fields separated by ";", records
// ended by a line end, fields in double quotes. A double quote switches
// quoted mode, in which ";" and line ends belong to the field and two double
// quotes stand for one; quoted mode can open and close anywhere in a field.
// NUL characters are dropped. Outside quotes a carriage return directly
// before a line feed belongs to the line end.

// Set by ReadCsvField when the field it returned was ended by a line end;
// cleared at the start of every field. Process-wide, so field reading is not
// reentrant (user-interface thread only).
bool& CsvRecordEnded();

// Reads the next field into `field` (emptied first). True when a ";" or a
// line end ended it; false when the stream ended first (what was read stays
// in `field`) or was already at its end.
bool ReadCsvField(std::istream& in, std::string& field);

// `text` in double quotes with every double quote doubled; nothing else is
// escaped.
std::string QuoteCsvField(std::string_view text);
// Writes the quoted field and ";".
std::ostream& WriteCsvField(std::ostream& out, std::string_view text);
// Appends the quoted field and ";".
void AppendCsvField(std::string& text, std::string_view field);
