#include "model/results/TableExport.h"

#include "model/results/GroupStatistics.h"

#include "core/base/ConfigStore.h"
#include "core/base/CoreServices.h"
#include "core/base/OutputFile.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GelGroup.h"
#include "core/spot/Spot.h"
#include "core/multimatch/SuperSpot.h"
#include "core/helpers/TextOutput.h"
#include "model/results/CellColour.h"
#include "model/results/ColumnCellWriter.h"
#include "model/results/SuperSpotGridTable.h"
#include "model/results/TableCellSource.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The head of the HTML form: a spreadsheet program opens it as a worksheet
// named after the experiment (%s), with a point as decimal separator and a
// comma for thousands, whatever the reader's locale says.
constexpr const char* kHtmlHeadBefore =
    "<html xmlns:x='urn:schemas-microsoft-com:office:excel'>\n\n<head>\n<meta http-equiv=Content-Type "
    "content='text/html; charset=windows-1252'>\n<meta name=ProgId content=Excel.Sheet>\n<style>\n<!--table\n\t{"
    "mso-displayed-decimal-separator:'\\.';\n\tmso-displayed-thousand-separator:'\\,';}\n-->\n</style>\n<!--[if "
    "gte mso 9]><xml>\n <x:ExcelWorkbook>\n  <x:ExcelWorksheets>\n   <x:ExcelWorksheet>\n\t <x:Name>";
constexpr const char* kHtmlHeadAfter =
    "</x:Name>\n    <x:WorksheetOptions>\n     <x:Selected/>\n    </x:WorksheetOptions>\n   "
    "</x:ExcelWorksheet>\n  </x:ExcelWorksheets>\n </x:ExcelWorkbook>\n</xml><![endif]-->\n</head>\n\n<body>\n"
    "<table>\n <col width=64 span=1 align=right>\n";
constexpr const char* kColumnLine = " <col width=64 span=1 align=right>\n";

void TellUser(const std::string& text, bool warning = false)
{
    if (CoreServices* core = GetCoreServices())
        core->Ask(text, warning, false);
}

// The file is written under a temporary name beside the path and appears
// under it only when whole. Why it cannot be opened (a missing folder, a
// device or a named pipe under the name) stands under the message.
bool OpenForWriting(OutputFile& file)
{
    if (file.IsOpen())
        return true;
    TellUser("Cannot open file\n(" + file.Error() + ")");
    return false;
}

// Puts the file under its name; a failed write (a full disk) is told and
// leaves nothing there.
bool CommitWritten(OutputFile& file)
{
    if (file.Commit())
        return true;
    TellUser("Cannot write file\n(" + file.Error() + ")", true);
    return false;
}

// Which rows an export writes: every row, or only the wholly selected
// superspots when there is any.
class RowFilter {
public:
    explicit RowFilter(TableCellSource& source)
        : table_(source.GetTable()), selectedOnly_(HasWhollySelectedRow(source))
    {
    }

    // The superspot of grid row r (1 .. N) when the row is exported.
    SuperSpot* Exported(int row) const
    {
        SuperSpot* superSpot = table_.GetRowSuperSpotPointer(row - 1);
        if (superSpot == nullptr)
            return nullptr;
        if (selectedOnly_ && !ComparedSuperSpot(*superSpot, *table_.GetComparison()).AreAllSpotsSelected())
            return nullptr;
        return superSpot;
    }

private:
    const SuperSpotGridTable& table_;
    bool selectedOnly_;
};

std::string HtmlText(std::string_view text)
{
    std::ostringstream out;
    WriteHtmlText(out, text);
    return out.str();
}

std::string ExperimentName(const SuperSpotGridTable& table)
{
    const Experiment* experiment = table.GetComparison() != nullptr ? table.GetComparison()->GetExperiment() : nullptr;
    return experiment != nullptr ? experiment->Name() : std::string();
}

// One header cell of the HTML form. Names and labels are escaped like cell
// texts, so that a '<' or '&' in a gel or group name cannot break the table.
void WriteHtmlHeaderCell(std::ostream& out, TableCellSource& source, int col, const RgbColour& colour,
                         const std::string& label)
{
    if (colour == kWhiteColour) {
        out << "  <td><b>" << HtmlText(label) << "</b></td>\n";
        return;
    }
    const CellInfo info = source.GetCellInfo(0, col);
    std::string gelName;
    std::string text;
    if (info.gel == nullptr) {
        text = "<b>" + HtmlText(label) + "</b>";
    } else {
        gelName = info.gel->GetName();
        const GelGroup* group = info.gel->Group();
        const bool groupColumn = info.column != nullptr && info.column->kind == ColumnKind::Group;
        text = "<i>" + HtmlText(group != nullptr ? group->Name() : std::string()) + "</i><br/>" +
               (groupColumn ? std::string("&nbsp;") : HtmlText(gelName)) + "<br/><b>" + HtmlText(label) + "</b>";
    }
    out << "  <td title=\"" << HtmlText(gelName) << "\" bgcolor=\"" << FormatHtmlColour(colour) << "\">" << text
        << "</td>\n";
}

// Appends one field of comma-separated text, quoted as WriteQuotedField
// quotes it.
// One pass over the cell: find_first_of scans the text once per special
// character, and a million cells feel it.
bool NeedsQuotes(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

// A text cell as it goes into comma-separated output: control characters
// that a quoted field cannot carry become blanks (tabs and line breaks stay,
// inside the quotes), and a text that starts like a formula gets an
// apostrophe, so that a spreadsheet shows it instead of running it.
std::string SafeTextCell(std::string_view text)
{
    return GuardSpreadsheetText(ReplaceControlCharacters(text, true));
}

// True when the text cell is not written as it was formed.
bool NeedsRewrite(std::string_view text)
{
    if (StartsLikeAFormula(text))
        return true;
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == ',' || c == '"' || u < 0x20 || u == 0x7F;
    });
}

void AppendQuotedField(std::string& out, std::string_view text)
{
    if (!NeedsQuotes(text)) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
}

// A writer for each column of the table, in grid order.
std::vector<ColumnCellWriter> ColumnWriters(const SuperSpotGridTable& table)
{
    std::vector<ColumnCellWriter> writers;
    writers.reserve(static_cast<size_t>(table.GetNumberCols()));
    for (int col = 0; col < table.GetNumberCols(); ++col)
        writers.emplace_back(table, table.LocateCell(0, col));
    return writers;
}

// Asks the processor to bring each spot's record into the cache.
void PrefetchSpots(const std::vector<Spot*>& spots)
{
    for (const Spot* spot : spots) {
        if (spot != nullptr) {
            const char* bytes = reinterpret_cast<const char*>(spot);
            __builtin_prefetch(bytes);
            __builtin_prefetch(bytes + sizeof(Spot) - 1);
        }
    }
}

// The comma-separated form. Cells are formed into one buffer that goes to
// the file in large blocks; each column is located and prepared once, and
// only the spots of the row are looked up per row.
void WriteCsvTable(std::ostream& file, TableCellSource& source)
{
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    SuperSpotGridTable& table = source.GetTable();
    const int columns = table.GetNumberCols();
    const RowFilter filter(source);
    std::string buffer = "No.";
    buffer.reserve(kBlock + 4096);
    const std::vector<ColumnCellWriter> writers = ColumnWriters(table);
    // Which columns' texts must be looked at for quoting: only texts can
    // hold a separator.
    std::vector<char> mayNeedQuotes;
    mayNeedQuotes.reserve(writers.size());
    for (int col = 0; col < columns; ++col) {
        // Labels go unquoted: a gel or group name in one must not end the
        // header line nor run as a formula.
        buffer += ',';
        buffer += GuardSpreadsheetText(ReplaceControlCharacters(table.GetColLabelValue(col)));
        mayNeedQuotes.push_back(writers[static_cast<size_t>(col)].FormsPlainText() ? 0 : 1);
    }
    buffer += '\n';
    std::string cell;
    // Every spot of a row is looked up once; the group columns read their
    // runs of this array. The next row's spots are looked up before this
    // row's cells are formed and fetched meanwhile: after a sort the rows
    // visit the spots in no order in memory, and a cache miss on each spot
    // costs more than forming its cells.
    std::vector<Spot*> rowSpots;
    std::vector<Spot*> nextSpots;
    int nextRow = 0;
    SuperSpot* next = nullptr;
    const auto lookAhead = [&](int from) {
        for (nextRow = from; nextRow <= table.GetRowCount(); ++nextRow) {
            next = filter.Exported(nextRow);
            if (next != nullptr) {
                table.FillRowSpots(*next, nextSpots);
                PrefetchSpots(nextSpots);
                return;
            }
        }
        next = nullptr;
    };
    lookAhead(1);
    while (next != nullptr) {
        const int row = nextRow;
        SuperSpot* superSpot = next;
        rowSpots.swap(nextSpots);
        lookAhead(row + 1);
        buffer += table.GetRowLabelValue(row);
        const RowCells rowCells{superSpot, rowSpots};
        for (std::size_t col = 0; col < writers.size(); ++col) {
            // The cell is formed in place and quoted afterwards in the rare
            // case that it needs it.
            buffer += ',';
            const std::size_t start = buffer.size();
            writers[col].Append(rowCells, buffer);
            if (mayNeedQuotes[col] == 0)
                continue;
            const std::string_view formed = std::string_view(buffer).substr(start);
            // Numbers keep their sign: only cells of text columns are guarded.
            if (writers[col].FormsText() ? NeedsRewrite(formed) : NeedsQuotes(formed)) {
                cell.assign(buffer, start);
                buffer.resize(start);
                AppendQuotedField(buffer, writers[col].FormsText() ? SafeTextCell(cell) : cell);
            }
        }
        buffer += '\n';
        if (buffer.size() >= kBlock) {
            file.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    file.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

bool WriteTable(const std::string& path, TableCellSource& source, bool html)
{
    OutputFile output(path);
    if (!OpenForWriting(output))
        return false;
    std::ostream& file = output.Stream();
    // The cells of one superspot's group ask the two-sample tests of the
    // same pair one after another.
    const results::LogSampleReuse sharedSamples;
    if (!html) {
        WriteCsvTable(file, source);
        return CommitWritten(output);
    }
    SuperSpotGridTable& table = source.GetTable();
    const int columns = table.GetNumberCols();
    const RowFilter filter(source);

    // Colours depend on the column only: the plain one for the header, the
    // tint for data rows.
    std::vector<RgbColour> headerColours;
    std::vector<RgbColour> dataColours;
    for (int col = 0; col < columns; ++col) {
        headerColours.push_back(source.GetColumnColour(false, col));
        dataColours.push_back(source.GetColumnColour(true, col));
    }
    file << kHtmlHeadBefore << HtmlText(ExperimentName(table)) << kHtmlHeadAfter;
    for (int col = 0; col < columns; ++col)
        file << kColumnLine;
    file << " <tr valign=\"bottom\">\n  <td>No.</td>\n";
    for (int col = 0; col < columns; ++col)
        WriteHtmlHeaderCell(file, source, col, headerColours[static_cast<size_t>(col)], table.GetColLabelValue(col));
    file << " </tr>\n";

    // Cells are formed as in the comma-separated form, by column writers
    // over the row's spots.
    const std::vector<ColumnCellWriter> writers = ColumnWriters(table);
    std::vector<Spot*> rowSpots;
    std::string text;
    for (int row = 1; row <= table.GetRowCount(); ++row) {
        SuperSpot* superSpot = filter.Exported(row);
        if (superSpot == nullptr)
            continue;
        table.FillRowSpots(*superSpot, rowSpots);
        const RowCells rowCells{superSpot, rowSpots};
        file << " <tr>\n  <td>" << table.GetRowLabelValue(row) << "</td>\n";
        for (int col = 0; col < columns; ++col) {
            text.clear();
            writers[static_cast<size_t>(col)].Append(rowCells, text);
            const RgbColour& colour = dataColours[static_cast<size_t>(col)];
            if (colour == kWhiteColour)
                file << "<td>";
            else
                file << "<td bgcolor=\"" << FormatHtmlColour(colour) << "\">";
            WriteHtmlText(file, text);
            file << "</td>\n";
        }
        file << " </tr>\n";
    }
    file << "</table>\n\n</body>\n\n</html>\n";
    return CommitWritten(output);
}

// A name in a tab-separated file, which has no quoting: a tab or a line
// break would end the field or the line, so every control character becomes
// a blank.
std::string TabSeparatedText(const std::string& text)
{
    return ReplaceControlCharacters(text);
}

std::string MatchFilePath(const std::string& path)
{
    const fs::path first(path);
    std::string extension = first.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    const std::string name = first.stem().string() + "_match." + extension;
    // A bare file name keeps the second file beside the first, in the
    // working folder.
    return first.has_parent_path() ? (first.parent_path() / name).string() : name;
}

}  // namespace

std::string ExportFormatKey(const std::string& path)
{
    const std::string name = fs::path(path).filename().string();
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(dot + 1)).substr(0, 3);
}

TableExportTarget ResolveTableExportTarget(const std::string& path, int filterIndex)
{
    struct Known {
        const char* extension;
        TableExportType type;
    };
    static constexpr Known kKnown[] = {{".htm", TableExportType::Html},
                                       {".html", TableExportType::Html},
                                       {".csv", TableExportType::Csv},
                                       {".gdt", TableExportType::GeneData}};
    const std::string extension = fs::path(path).extension().string();
    for (const Known& known : kKnown)
        if (extension == known.extension)
            return {path, known.type};
    static constexpr const char* kAppended[] = {".htm", ".csv", ".gdt"};
    const int index = filterIndex >= 0 && filterIndex <= 2 ? filterIndex : 0;
    return {path + kAppended[index], static_cast<TableExportType>(index)};
}

namespace {

constexpr const char* kLastTypeKey = "Export table type";

}  // namespace

TableExportType LastTableExportType()
{
    const long stored = GetConfigStore().ReadLong(kLastTypeKey, 0);
    return stored >= 0 && stored <= 2 ? static_cast<TableExportType>(stored) : TableExportType::Html;
}

bool RememberTableExportType(TableExportType type)
{
    return GetConfigStore().WriteLong(kLastTypeKey, static_cast<long>(type));
}

bool HasWhollySelectedRow(TableCellSource& source)
{
    const SuperSpotGridTable& table = source.GetTable();
    for (int index = 0; index < table.GetRowCount(); ++index) {
        const std::optional<ComparedSuperSpot> superSpot = table.GetRowSuperSpot(index);
        if (superSpot.has_value() && superSpot->AreAllSpotsSelected())
            return true;
    }
    return false;
}

bool ConfirmFileOverwrite(const std::string& path)
{
    // A folder, a device or a named pipe is neither deleted nor replaced,
    // whatever the answer would be.
    if (const std::string refusal = ReplacementRefusal(path); !refusal.empty()) {
        TellUser("Cannot write file\n(" + refusal + ")", true);
        return false;
    }
    std::error_code error;
    if (!fs::exists(path, error))
        return true;
    CoreServices* core = GetCoreServices();
    // Without anyone to ask, the answer that changes nothing.
    if (core == nullptr || !core->Ask("File '" + path + "' exits! Delete file?", false, true))
        return false;
    fs::remove(path, error);
    return true;
}

bool ExportGridTable(const std::string& path, TableCellSource& source)
{
    const std::string key = ExportFormatKey(path);
    if (key == "gdt")
        return ExportMatchTables(path, source);
    return WriteTable(path, source, key == "htm");
}

bool ExportMatchTables(const std::string& path, TableCellSource& source)
{
    const std::string matchPath = MatchFilePath(path);
    if (!ConfirmFileOverwrite(path) || !ConfirmFileOverwrite(matchPath))
        return false;
    SuperSpotGridTable& table = source.GetTable();
    GelComparison* comparison = table.GetComparison();
    const int gels = comparison != nullptr ? comparison->GelCount() : 0;
    const RowFilter filter(source);

    // Each file appears under its name when whole: a failure of the second
    // leaves the first, as one that cannot be opened does.
    OutputFile spotsFile(path);
    if (!OpenForWriting(spotsFile))
        return false;
    std::ostream& spots = spotsFile.Stream();
    spots << "GelName\tSpotID\tX\tY\tIntensity\n";
    char line[512];
    for (int g = 0; g < gels; ++g) {
        Gel* gel = comparison->GelAt(g);
        const std::string name = TabSeparatedText(gel != nullptr ? gel->GetName() : std::string());
        for (int row = 1; row <= table.GetRowCount(); ++row) {
            SuperSpot* superSpot = filter.Exported(row);
            const Spot* spot = superSpot != nullptr ? superSpot->GetSpotOnGel(gel) : nullptr;
            if (spot == nullptr)
                continue;
            std::snprintf(line, sizeof line, "\t%d\t%.2f\t%.2f\t%.3f\n", spot->id, static_cast<double>(spot->x),
                          static_cast<double>(spot->y), static_cast<double>(spot->GetNormalizedIntensity()));
            spots << name << line;
        }
        spots << '\n';
    }
    if (!CommitWritten(spotsFile))
        return false;

    OutputFile matchesFile(matchPath);
    if (!OpenForWriting(matchesFile))
        return false;
    std::ostream& matches = matchesFile.Stream();
    for (int g = 0; g < gels; ++g) {
        Gel* gel = comparison->GelAt(g);
        matches << (g > 0 ? "\t" : "") << TabSeparatedText(gel != nullptr ? gel->GetName() : std::string());
    }
    matches << '\n';
    for (int row = 1; row <= table.GetRowCount(); ++row) {
        if (const SuperSpot* superSpot = filter.Exported(row)) {
            for (int g = 0; g < gels; ++g) {
                const Spot* spot = superSpot->GetSpotOnGel(comparison->GelAt(g));
                matches << (g > 0 ? "\t" : "") << (spot != nullptr ? std::to_string(spot->id) : std::string("X"));
            }
        }
        matches << '\n';
    }
    return CommitWritten(matchesFile);
}
