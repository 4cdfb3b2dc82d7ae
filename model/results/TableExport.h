#pragma once

#include <string>

class TableCellSource;

// Writes the superspot table of a results hub to a file in the form the
// file's extension chooses: the first three characters after the file
// name's last '.' (the whole name without one), compared case-sensitively:
// "gdt" the match export, "htm" a spreadsheet-readable HTML table (so
// ".html" too), anything else comma-separated text.
//
// What is written is what the table shows: its row order, its visible
// columns, its cell texts and labels (and, for HTML, the cell colours).
// When any superspot of the table is wholly selected only the wholly
// selected ones are written; otherwise every row. Rows keep their table
// numbers, so gaps show where rows were left out.
//
// A file that cannot be opened is reported to the user as "Cannot open
// file"; the result is then false. Each file is written under a temporary
// name beside it and appears under its name only when whole: a write that
// fails (a full disk) is reported as "Cannot write file" with the reason,
// leaves nothing under the name, and the result is false.
bool ExportGridTable(const std::string& path, TableCellSource& source);

// The match export: `path` lists every exported superspot's spot on each
// compared gel, gel by gel; the "<name>_match.<ext>" file beside it lists,
// per table row, the spot id of the superspot on each gel ("X" for none),
// line k + 1 belonging to table row k. Either file existing already is
// deleted only when the user agrees; a refusal writes nothing.
bool ExportMatchTables(const std::string& path, TableCellSource& source);

// True when the file does not exist, or when the user agreed to delete it
// (and it was deleted). False, with the reason told, when a folder, a
// device or a named pipe stands there: that is never deleted or replaced.
bool ConfirmFileOverwrite(const std::string& path);

// True when at least one superspot of the table is wholly selected.
bool HasWhollySelectedRow(TableCellSource& source);

// The extension key of a path: at most three characters after the file
// name's last '.', or the first three of the name without one.
std::string ExportFormatKey(const std::string& path);

// The table types of the save dialog, in the order of its filters.
enum class TableExportType { Html = 0, Csv = 1, GeneData = 2 };

// What a table export writes, given the name and filter the save dialog
// returned: a name ending in one of the types' extensions (".htm" or
// ".html", ".csv", ".gdt", as written) keeps it, and its type becomes the
// type; any other name gets the chosen type's extension appended, so the
// extension never decides a form against the chosen filter without showing
// it. A filter index out of range counts as the first type.
struct TableExportTarget {
    std::string path;
    TableExportType type = TableExportType::Html;
};
TableExportTarget ResolveTableExportTarget(const std::string& path, int filterIndex);

// The type the save dialog offers first: the last one used (the setting
// "Export table type"), the first type before any use. Remembering answers
// whether the setting could be kept.
TableExportType LastTableExportType();
[[nodiscard]] bool RememberTableExportType(TableExportType type);
