/*
 * Reads and writes quoted fields one at a time. The reader goes character by character with one
 * flag for quoted mode and reports a record's end through the shared flag behind CsvRecordEnded,
 * so a caller must look at that before reading the next field. What the writers produce reads back
 * as the same field, except for NUL characters.
 */
#include "model/metadata/CsvFields.h"

bool& CsvRecordEnded()
{
    static bool ended = false;
    return ended;
}

bool ReadCsvField(std::istream& in, std::string& field)
{
    using Traits = std::istream::traits_type;
    bool& ended = CsvRecordEnded();
    ended = false;
    field.clear();
    if (!in || in.peek() == Traits::eof())
        return false;
    bool quoted = false;
    for (;;) {
        const int c = in.get();
        if (c == Traits::eof())
            return false;
        if (c == 0)
            continue;
        if (c == '"') {
            const int next = in.get();
            if (next == Traits::eof())
                return false;
            // Only inside quotes does a pair stand for one quote: "a""b" gives a"b, while a bare
            // "" opens and closes and adds nothing.
            if (quoted && next == '"') {
                field += '"';
                continue;
            }
            quoted = !quoted;
            // The character looked at goes back, since it may be a separator or another quote.
            in.unget();
            continue;
        }
        if (!quoted) {
            if (c == '\n') {
                ended = true;
                return true;
            }
            if (c == '\r' && in.peek() == '\n') {
                in.get();
                ended = true;
                return true;
            }
            if (c == ';')
                return true;
        }
        field += static_cast<char>(c);
    }
}

std::string QuoteCsvField(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::ostream& WriteCsvField(std::ostream& out, std::string_view text) { return out << QuoteCsvField(text) << ';'; }

void AppendCsvField(std::string& text, std::string_view field)
{
    text += QuoteCsvField(field);
    text += ';';
}
