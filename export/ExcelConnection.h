#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

class OutputFile;
struct PickFieldChoice;
struct PickListJob;

// A value for one worksheet cell: text, integer, real or the truth value.
using CellValue = std::variant<std::string, int32_t, double, bool>;

// What an export asks of a spreadsheet program: cells by row and column as
// the spreadsheet counts them (from 1), and the cell where writing starts.
class SpreadsheetAutomation {
public:
    virtual ~SpreadsheetAutomation() = default;
    virtual void SetCell(int row, int column, const CellValue& value) = 0;
    virtual void GetActiveCell(int& row, int& column) = 0;
};

// ExcelConnection: the spreadsheet of this platform, an .xlsx workbook of
// one worksheet written with libxlsxwriter. No spreadsheet program is
// driven: the file is written when the connection closes, and the caller
// opens it with the desktop's program. Writing starts in A1.
//
// State: 0 not connected (the file cannot be created), 2 a new workbook.
class ExcelConnection : public SpreadsheetAutomation {
public:
    explicit ExcelConnection(std::filesystem::path workbook);
    ~ExcelConnection() override;
    ExcelConnection(const ExcelConnection&) = delete;
    ExcelConnection& operator=(const ExcelConnection&) = delete;

    int GetState() const { return state_; }
    void SetCell(int row, int column, const CellValue& value) override;
    void GetActiveCell(int& row, int& column) override;
    // Writes the workbook whole under its name (OutputFile: a folder, a
    // device or a named pipe there is not replaced, a link is replaced and
    // not followed); false when it could not be written, with the reason in
    // Error(). Further cells are ignored.
    bool Close();
    // Why the workbook cannot be or was not written; empty otherwise.
    const std::string& Error() const { return error_; }

private:
    struct Workbook;
    std::filesystem::path path_;
    Workbook* workbook_ = nullptr;  // owned; freed by Close
    std::unique_ptr<OutputFile> output_;
    std::string error_;
    int state_ = 0;
};

// The Excel pick list: for each spot in sorted order, one row from the
// active cell on, the ticked fields each followed by its extra empty
// columns; cutter x and y rounded to one decimal; pI and MW written only
// where the command gel's calibration has the axis (their columns count
// either way). No header row. False when a picked mark could not be stored
// (the rows before it stay).
bool WriteExcelPickList(SpreadsheetAutomation& sheet, PickListJob& job, const PickFieldChoice& choice);
