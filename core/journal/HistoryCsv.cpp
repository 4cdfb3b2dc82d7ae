/*
 * Writes the operation history as semicolon-separated lines, passing each quoted text through
 * SanitizeCsvText before it is joined into a line.
 */
#include "core/journal/HistoryCsv.h"

#include "core/journal/OperationHistoryRows.h"

#include <ostream>

std::string SanitizeCsvText(std::string_view text)
{
    std::string out;
    // The extra character leaves room for the leading apostrophe; every other replacement keeps
    // the length.
    out.reserve(text.size() + 1);
    for (const char c : text) {
        switch (c) {
        case '"': out += '\''; break;
        case '\r':
        case '\n':
        case '\t': out += ' '; break;
        case ';': out += ','; break;
        default: out += c; break;
        }
    }
    // Tests the cleaned text, so "=A1;B1" has become "=A1,B1" by now and leaves as "'=A1,B1".
    if (!out.empty() && (out[0] == '=' || out[0] == '+' || out[0] == '-' || out[0] == '@'))
        out.insert(out.begin(), '\'');
    return out;
}

std::string OperationCsvLine(int id, const OperationRecord& record, std::string_view experimentName)
{
    std::string line = std::to_string(id);
    for (const std::string* text : {&record.dateTime, &record.userName, &record.typeName})
        line += ";\"" + SanitizeCsvText(*text) + "\"";
    // Id 0 means no experiment: the id field holds one space, the name stays empty and
    // experimentName is ignored.
    if (record.experimentId == 0)
        line += "; ;\"\"\n";
    else
        line += ";" + std::to_string(record.experimentId) + ";\"" + SanitizeCsvText(experimentName) + "\"\n";
    return line;
}

void WriteOperationHistoryCsv(std::ostream& out, OperationHistoryRows& rows)
{
    for (std::size_t row = 0; row < rows.Count(); ++row) {
        const OperationRecord& record = rows.RecordAt(row);
        out << OperationCsvLine(rows.IdAt(row), record, rows.ExperimentNameAt(row));
    }
}
