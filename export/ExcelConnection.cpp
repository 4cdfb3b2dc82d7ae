/*
 * Writes cells into a new workbook with libxlsxwriter, and lays out a pick list as rows of cells.
 * The constructor makes a temporary file and opens the book on it, SetCell fills the sheet, and
 * Close lets the library write the file and then commits it under the wanted name. Failures leave
 * their text in error_, and while state_ is 0 SetCell does nothing. WriteExcelPickList works only
 * through SpreadsheetAutomation and leaves closing to its caller.
 */
#include "export/ExcelConnection.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/gel/GelInfo.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "export/PickList.h"
#include "export/PickListFields.h"
#include "core/base/OutputFile.h"

#include <xlsxwriter.h>

#include <memory>

// Both pointers belong to libxlsxwriter: the sheet is part of the book, and workbook_close frees
// them together.
struct ExcelConnection::Workbook {
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
};

ExcelConnection::ExcelConnection(std::filesystem::path workbook) : path_(std::move(workbook))
{
    // libxlsxwriter writes the file only when it closes; the temporary file
    // beside the name is made now, so that a name that cannot be written is
    // known before any spot is marked picked. libxlsxwriter writes into that
    // file (ours, made exclusively), never into what stands under the name:
    // opening a named pipe there would wait for ever, and a device or a
    // link's target would be written through.
    output_ = std::make_unique<OutputFile>(path_.string());
    if (!output_->IsOpen()) {
        error_ = output_->Error();
        output_.reset();
        return;
    }
    lxw_workbook* book = workbook_new(output_->TemporaryPath().c_str());
    if (book == nullptr) {
        error_ = "cannot write '" + path_.string() + "'";
        output_.reset();
        return;
    }
    workbook_ = new Workbook{book, workbook_add_worksheet(book, nullptr)};
    state_ = workbook_->sheet != nullptr ? 2 : 0;
}

// An object that was not closed still writes and commits its workbook here, but the result is
// lost. Call Close first to learn of a failure.
ExcelConnection::~ExcelConnection()
{
    Close();
}

void ExcelConnection::SetCell(int row, int column, const CellValue& value)
{
    // Row and column count from 1. The check comes before the subtraction because the library's
    // types are unsigned: row 0 would turn into a huge index.
    if (state_ == 0 || workbook_ == nullptr || row < 1 || column < 1)
        return;
    const auto r = static_cast<lxw_row_t>(row - 1);
    const auto c = static_cast<lxw_col_t>(column - 1);
    lxw_worksheet* sheet = workbook_->sheet;
    if (const auto* text = std::get_if<std::string>(&value)) {
        // An empty text leaves the cell untouched instead of storing an empty string.
        if (!text->empty())
            worksheet_write_string(sheet, r, c, text->c_str(), nullptr);
    } else if (const auto* integer = std::get_if<int32_t>(&value)) {
        // The library stores numbers as double, which holds every int32_t exactly.
        worksheet_write_number(sheet, r, c, *integer, nullptr);
    } else if (const auto* real = std::get_if<double>(&value)) {
        worksheet_write_number(sheet, r, c, *real, nullptr);
    } else if (const auto* truth = std::get_if<bool>(&value)) {
        worksheet_write_boolean(sheet, r, c, *truth ? 1 : 0, nullptr);
    }
}

void ExcelConnection::GetActiveCell(int& row, int& column)
{
    // A new workbook has no selection to ask for, so output starts at the top left cell.
    row = 1;
    column = 1;
}

bool ExcelConnection::Close()
{
    // Makes a second call harmless: it repeats the outcome, true after a successful close and
    // false after a failed one.
    if (workbook_ == nullptr)
        return state_ != 0;
    // Frees the book even when it reports an error, so the pointer is dropped before the result is
    // looked at.
    const lxw_error result = workbook_close(workbook_->book);
    delete workbook_;
    workbook_ = nullptr;
    // Held in a local from here on, so that the OutputFile is gone on each way out of the
    // function.
    std::unique_ptr<OutputFile> output = std::move(output_);
    if (result != LXW_NO_ERROR) {
        // What stood under the name stays; the temporary file goes.
        state_ = 0;
        error_ = "cannot write '" + path_.string() + "': " + lxw_strerror(result);
        return false;
    }
    // Must follow workbook_close, as the temporary file has its content only then.
    if (!output->Commit(error_)) {
        state_ = 0;
        return false;
    }
    return true;
}

// Writes one row for each spot, without a heading row. It ends with false at the first spot that
// has no cutter position; rows set before that stay in the sheet.
bool WriteExcelPickList(SpreadsheetAutomation& sheet, PickListJob& job, const PickFieldChoice& choice)
{
    namespace f = pick_field;
    // Columns in worksheet order.
    static constexpr int kOrder[] = {f::kOriginalFilePath, f::kGelFilePath, f::kExperimentId, f::kSuperSpotId,
                                     f::kSuperSpotName,    f::kSpotId,      f::kX,            f::kY,
                                     f::kIntensity,        f::kIsoelectricPoint, f::kMolecularWeight};
    // The job must have a gel; the pointer is not checked.
    Gel& gel = *job.commandGel;
    // Sorts the job's own list, so the new order remains after the return.
    SortPickSpots(job.spots, choice.sortField, choice.sortDescending);
    const std::string filePath = gel.GetFilePath();
    const std::string originalPath = gel.Info().SourcePath();
    // An experiment id of 0 stands for a gel without an experiment.
    const int32_t experimentId = gel.GetExperiment() != nullptr ? gel.GetExperiment()->DatabaseId() : 0;
    const bool hasPi = HasIsoelectricAxis(gel);
    const bool hasMw = HasMwAxis(gel);
    int row = 1;
    int firstColumn = 1;
    sheet.GetActiveCell(row, firstColumn);
    // Rounds to one decimal by adding a half and cutting: 12.36 gives 124.1, then 124, then 12.4,
    // while 12.34 gives 123.9, then 123, then 12.3.
    const auto oneDecimal = [](float v) { return static_cast<double>(static_cast<int64_t>(v * 10.0 + 0.5)) * 0.1; };
    for (Spot* spot : job.spots) {
        float x = 0.0f;
        float y = 0.0f;
        if (!GetCutterPosition(job, *spot, x, y))
            return false;
        const SuperSpot* superSpot = spot->GetSuperSpot();
        int column = firstColumn;
        for (const int field : kOrder) {
            const auto index = static_cast<std::size_t>(field);
            // A field that is not ticked takes no column, so the later ones move left.
            if (!choice.ticked[index])
                continue;
            switch (field) {
            case f::kOriginalFilePath: sheet.SetCell(row, column, originalPath); break;
            case f::kGelFilePath: sheet.SetCell(row, column, filePath); break;
            case f::kExperimentId: sheet.SetCell(row, column, experimentId); break;
            case f::kSuperSpotId:
                // A spot without a super spot passes an empty text but still uses up its column.
                sheet.SetCell(row, column, superSpot != nullptr ? SuperSpot::FormatId(superSpot, spot) : std::string());
                break;
            case f::kSuperSpotName:
                sheet.SetCell(row, column, superSpot != nullptr ? superSpot->Name() : std::string());
                break;
            case f::kSpotId: sheet.SetCell(row, column, spot->id); break;
            case f::kX: sheet.SetCell(row, column, oneDecimal(x)); break;
            case f::kY: sheet.SetCell(row, column, oneDecimal(y)); break;
            case f::kIntensity: sheet.SetCell(row, column, static_cast<double>(spot->GetNormalizedIntensity())); break;
            case f::kIsoelectricPoint:
                // Without this axis the cell is not set, yet the column below still advances, so
                // the fields that follow stay aligned.
                if (hasPi)
                    sheet.SetCell(row, column, IsoelectricPointAt(gel, spot->x, spot->y));
                break;
            case f::kMolecularWeight:
                if (hasMw)
                    sheet.SetCell(row, column, MolecularWeightAt(gel, spot->x, spot->y));
                break;
            default: break;
            }
            // Leaves the chosen number of blank columns after the field: from column 3 with 2
            // extra, the next field goes to column 6.
            column += choice.extraColumns[index] + 1;
        }
        ++row;
    }
    return true;
}
