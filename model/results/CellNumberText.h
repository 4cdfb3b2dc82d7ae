#pragma once

#include <string>

// The text of a number cell: what snprintf writes for the column's printf
// format, appended to `out`. The formats of the column catalogue ("%ld",
// "%.Nf" and "%.Nf%%" with N a single digit) are formed with std::to_chars,
// which rounds exactly as printf does and needs neither a locale nor a
// temporary string (an export forms a million cells); the decimal separator
// is always a point. Any other format goes through snprintf.
void AppendCellNumber(const std::string& format, long value, std::string& out);
void AppendCellNumber(const std::string& format, double value, std::string& out);

// CellNumberFormat: one column's printf format, read once, for an export
// that forms the column's cell in every row. Append writes exactly what
// AppendCellNumber writes for the same format and value.
class CellNumberFormat {
public:
    explicit CellNumberFormat(std::string format);

    void Append(long value, std::string& out) const;
    void Append(double value, std::string& out) const;
    // True when the texts of non-negative reals (`real`) or integers are
    // formed of digits, a point and a percent sign only: the fixed forms.
    bool FormsDigitsOnly(bool real) const;

private:
    std::string format_;
    bool integer_ = false;  // "%ld"
    int precision_ = -1;    // N of "%.Nf" and "%.Nf%%"; -1 for neither
    bool percent_ = false;  // "%.Nf%%"
};
