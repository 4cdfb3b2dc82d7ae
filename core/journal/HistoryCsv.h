#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

class OperationHistoryRows;
struct OperationRecord;

// The operation history's export "operations.csv": one line per operation,
// no header,
//   id;"date";"user";"operation";experiment-id;"experiment name"
// and for an operation of no experiment
//   id;"date";"user";"operation"; ;""
// Every quoted text is cleaned first (SanitizeCsvText), so that a text can
// neither end its field or line nor be taken for a formula by a spreadsheet.

// A double quote becomes an apostrophe; carriage return, line feed and tab
// each become a space; ';' becomes ','. A text that then begins with '=',
// '+', '-' or '@' (what a spreadsheet reads as the start of a formula) gets
// an apostrophe in front.
std::string SanitizeCsvText(std::string_view text);

// One line of the export, "\n" included.
std::string OperationCsvLine(int id, const OperationRecord& record, std::string_view experimentName);

// Writes the line of every row in row order, reading the records and names
// that are not read yet.
void WriteOperationHistoryCsv(std::ostream& out, OperationHistoryRows& rows);
