// Table exports: the comma-separated and HTML forms with their quoting and
// escaping, the selection filter, the two-file match export, the choice of
// form by extension, and files that cannot be written.
#include "model/results/CellColour.h"
#include "model/results/ColumnCatalogue.h"
#include "model/results/SuperSpotGridTable.h"
#include "model/results/TableCellSource.h"
#include "model/results/TableExport.h"
#include "core/base/MapConfigStore.h"

#include "tests/model/results/ResultsTableFixture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/RecordingCore.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class TableSource : public TableCellSource {
public:
    explicit TableSource(SuperSpotGridTable& table) : table_(table) {}
    SuperSpotGridTable& GetTable() override { return table_; }

private:
    SuperSpotGridTable& table_;
};

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class TableExportTest : public ResultsTableFixture {
protected:
    void SetUp() override
    {
        MakeTwoGroups();
        RegisterColumnCatalogue(table_);
        table_.Refresh();
    }

    // Exports to a file of that name in the temporary folder; its text.
    std::string Export(const std::string& name)
    {
        EXPECT_TRUE(ExportGridTable((dir_ / name).string(), source_));
        return ReadFile(dir_ / name);
    }

    RecordingCore core_;
    testenv::TempDir dir_;
    SuperSpotGridTable table_{&comparison_};
    TableSource source_{table_};
};

TEST_F(TableExportTest, CommaSeparatedFormHasTheLabelsAndCellTexts)
{
    const std::vector<std::string> lines = Lines(Export("results.csv"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "No.,ID,I.1.1,I.1.2,Fac.1,Avg.1,I.2.1,I.2.2,Fac.2,Avg.2");
    EXPECT_EQ(lines[1], "1,57,100.000,400.000,N.A.,200.000,200.000,800.000,2.0000,400.000");
    EXPECT_EQ(lines[2], "2,12,100.000,100.000,N.A.,100.000,N.A.,50.000,0.5000,50.000");
}

// Rows of equal keys (many "N.A." rows) came out in a new order after every
// filter change or reopen, which start from another superspot order: two
// exports of one table with one sort differed.
TEST_F(TableExportTest, TwoExportsOfTheSameSortedTableAreByteIdentical)
{
    // "Fac.1" is "N.A." in every row (the control group is its own
    // reference): every key ties.
    const TableColumn* factor = table_.FindColumn(column_id::kRegulationFactor);
    ASSERT_NE(factor, nullptr);
    const struct {
        const char* name;
        std::function<bool(const SuperSpot&, const SuperSpot&)> order;
    } starts[] = {
        {"ascending ids", [](const SuperSpot& a, const SuperSpot& b) { return a.DatabaseId() < b.DatabaseId(); }},
        {"descending ids", [](const SuperSpot& a, const SuperSpot& b) { return a.DatabaseId() > b.DatabaseId(); }},
        {"30 first", [](const SuperSpot& a, const SuperSpot& b) {
             return (a.DatabaseId() == 30) > (b.DatabaseId() == 30) ||
                    ((a.DatabaseId() == 30) == (b.DatabaseId() == 30) && a.DatabaseId() > b.DatabaseId());
         }},
    };
    std::vector<std::string> exports;
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        multiMatch_.SortSuperSpots(start.order);
        table_.Refresh();
        for (const int direction : {1, -1}) {
            table_.SortRows(factor, 0, -1, direction);
            exports.push_back(Export("sorted.csv"));
            EXPECT_EQ(exports.back(), exports.front());
        }
    }
    const std::vector<std::string> lines = Lines(exports.front());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].substr(0, 4), "1,8,") << "ties go by superspot id:\n" << exports.front();
    EXPECT_EQ(lines[2].substr(0, 5), "2,12,");
    EXPECT_EQ(lines[4].substr(0, 5), "4,57,");
}

TEST_F(TableExportTest, CellTextsAreQuotedAndEscapedAsEachFormNeeds)
{
    table_.SetColumnVisible(column_id::kName, true);
    table_.UpdateColumnCount();
    struct Row {
        const char* name;
        const char* text;
        const char* csv;
        const char* html;
    };
    const Row rows[] = {
        {"comma", "a,b", "\"a,b\"", "a,b"},
        {"double quote", "say \"hi\"", "\"say \"\"hi\"\"\"", "say &#34;hi&#34;"},
        {"markup", "<b>&", "<b>&", "&#60;b&#62;&#38;"},
        {"beyond ASCII", "\xC3\xA4", "\xC3\xA4", "&#228;"},
        {"plain", "Albumin", "Albumin", "Albumin"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        multiMatch_.SuperSpotAt(0)->SetTexts(row.text, "", "");
        const std::vector<std::string> csv = Lines(Export("quoted.csv"));
        EXPECT_EQ(csv[1].substr(0, csv[1].find(",100.000")), std::string("1,57,") + row.csv);
        const std::string html = Export("quoted.htm");
        EXPECT_NE(html.find(std::string("<td>") + row.html + "</td>\n"), std::string::npos);
    }
}

// Texts from outside used to reach the comma-separated form as they were:
// a name beginning with '=' became a formula in the spreadsheet that opened
// it. Text cells that start like a formula get an apostrophe, and control
// characters a quoted field cannot carry become blanks; number cells stay as
// they are.
TEST_F(TableExportTest, TextCellsCannotRunAsFormulasAndNumbersKeepTheirSign)
{
    table_.SetColumnVisible(column_id::kName, true);
    table_.UpdateColumnCount();
    struct Row {
        const char* name;
        std::string text;
        const char* csv;
    };
    const Row rows[] = {
        {"equals", "=1+2", "'=1+2"},
        {"formula with a comma", "=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"plus", "+41 61", "'+41 61"},
        {"minus", "-5", "'-5"},
        {"at", "@SUM(A1)", "'@SUM(A1)"},
        {"tab first", "\tx", "'\tx"},
        {"control characters", std::string("a\x01\x1B\x7F", 4) + std::string(1, '\0') + "b", "a    b"},
        {"line break kept in quotes", "a\nb", "\"a\nb\""},
        {"minus inside", "a-b", "a-b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        multiMatch_.SuperSpotAt(0)->SetTexts(row.text, "", "");
        const std::string csv = Export("guarded.csv");
        const std::size_t first = csv.find('\n') + 1;
        EXPECT_EQ(csv.substr(first, csv.find(",100.000,400.000", first) - first), std::string("1,57,") + row.csv)
            << csv;
        EXPECT_NE(csv.find(",100.000,400.000,N.A.,200.000,200.000,800.000,2.0000,400.000\n", first),
                  std::string::npos)
            << "the number cells of the row stay as they were";
    }
}

// The match export is tab-separated without quoting: a tab or a line break
// in a gel name used to add fields and lines of its own.
TEST_F(TableExportTest, GelNamesInTheMatchExportCannotAddFieldsOrLines)
{
    GelAt(0).SetFilePath("/gels/c\t1\r\nX\tY.tif");
    EXPECT_TRUE(ExportGridTable((dir_ / "x.gdt").string(), source_));
    const std::vector<std::string> spots = Lines(ReadFile(dir_ / "x.gdt"));
    ASSERT_GE(spots.size(), 2u);
    EXPECT_EQ(spots[1], "c 1  X Y\t1\t570.00\t20.00\t100.000");
    const std::vector<std::string> matches = Lines(ReadFile(dir_ / "x_match.gdt"));
    ASSERT_FALSE(matches.empty());
    EXPECT_EQ(matches[0], "c 1  X Y\tc2\tt1\tt2");
    EXPECT_EQ(matches.size(), 5u);
}

TEST_F(TableExportTest, HtmlFormHasTheSpreadsheetHeadAndColouredHeaders)
{
    // A gel name with markup is escaped in the header too.
    GelAt(0).SetFilePath("/gels/c<1>&.tif");
    const std::string html = Export("results.html");
    EXPECT_EQ(html.rfind("<html xmlns:x='urn:schemas-microsoft-com:office:excel'>\n\n<head>\n", 0), 0u);
    EXPECT_NE(html.find("{mso-displayed-decimal-separator:'\\.';\n"), std::string::npos);
    EXPECT_NE(html.find("\t <x:Name></x:Name>\n"), std::string::npos) << "no experiment: empty worksheet name";
    // One column line for the row numbers and one per table column.
    size_t columnLines = 0;
    for (size_t at = html.find(" <col width=64 span=1 align=right>\n"); at != std::string::npos;
         at = html.find(" <col width=64 span=1 align=right>\n", at + 1))
        ++columnLines;
    EXPECT_EQ(columnLines, static_cast<size_t>(table_.GetNumberCols()) + 1);
    EXPECT_NE(html.find(" <tr valign=\"bottom\">\n  <td>No.</td>\n  <td><b>ID</b></td>\n"), std::string::npos);
    EXPECT_NE(html.find("  <td title=\"c&#60;1&#62;&#38;\" bgcolor=\"#DC0000\"><i>Control</i><br/>c&#60;1&#62;&#38;"
                        "<br/><b>I.1.1</b></td>\n"),
              std::string::npos);
    EXPECT_NE(html.find("  <td title=\"c2\" bgcolor=\"#DC0000\"><i>Control</i><br/>&nbsp;<br/><b>Fac.1</b></td>\n"),
              std::string::npos);
    const std::string tint = FormatHtmlColour(MakeShadedColour(kControlColour));
    EXPECT_NE(html.find(" <tr>\n  <td>1</td>\n<td>57</td>\n<td bgcolor=\"" + tint + "\">100.000</td>\n"),
              std::string::npos);
    EXPECT_TRUE(html.ends_with("</table>\n\n</body>\n\n</html>\n"));
}

TEST_F(TableExportTest, OnlyWhollySelectedSuperspotsAreExportedWhenThereAreAny)
{
    ComparedSuperSpot(*multiMatch_.SuperSpotAt(2), comparison_).SelectSpots(true);  // superspot 30, row 3
    EXPECT_TRUE(HasWhollySelectedRow(source_));
    const std::vector<std::string> csv = Lines(Export("selected.csv"));
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[1].substr(0, 5), "3,30,");

    EXPECT_TRUE(ExportGridTable((dir_ / "x.gdt").string(), source_));
    const std::vector<std::string> matches = {"c1\tc2\tt1\tt2", "", "", "X\tX\t2\t3", ""};
    EXPECT_EQ(Lines(ReadFile(dir_ / "x_match.gdt")), matches) << "excluded rows leave empty lines";
}

TEST_F(TableExportTest, MatchExportWritesTheSpotsPerGelAndTheIdsPerSuperspot)
{
    EXPECT_TRUE(ExportGridTable((dir_ / "x.gdt").string(), source_));
    const std::vector<std::string> spots = Lines(ReadFile(dir_ / "x.gdt"));
    ASSERT_GE(spots.size(), 4u);
    EXPECT_EQ(spots[0], "GelName\tSpotID\tX\tY\tIntensity");
    EXPECT_EQ(spots[1], "c1\t1\t570.00\t20.00\t100.000");
    EXPECT_EQ(spots[2], "c1\t2\t120.00\t20.00\t100.000");
    EXPECT_EQ(spots[3], "c1\t3\t80.00\t20.00\t100.000");
    EXPECT_EQ(spots[4], "") << "an empty line after each gel's block";
    // Line k + 1 of the match file belongs to table row k.
    EXPECT_EQ(Lines(ReadFile(dir_ / "x_match.gdt")),
              (std::vector<std::string>{"c1\tc2\tt1\tt2", "1\t1\t1\t1", "2\t2\tX\t2", "X\tX\t2\t3", "3\t3\t3\t4"}));
}

TEST_F(TableExportTest, MatchExportOfABareFileNameWritesBothFilesInTheWorkingFolder)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
    const bool written = ExportGridTable("bare.gdt", source_);
    std::filesystem::current_path(before);
    EXPECT_TRUE(written);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "bare.gdt"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "bare_match.gdt"));
}

TEST_F(TableExportTest, MatchExportAsksBeforeReplacingAFileAndARefusalWritesNothing)
{
    dir_.WriteFile("old_match.gdt", "keep");
    core_.QueueAnswer(false);
    EXPECT_FALSE(ExportGridTable((dir_ / "old.gdt").string(), source_));
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "File '" + (dir_ / "old_match.gdt").string() + "' exits! Delete file?");
    EXPECT_TRUE(core_.askCalls[0].question);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "old.gdt"));
    EXPECT_EQ(ReadFile(dir_ / "old_match.gdt"), "keep");

    core_.QueueAnswer(true);
    EXPECT_TRUE(ExportGridTable((dir_ / "old.gdt").string(), source_));
    EXPECT_NE(ReadFile(dir_ / "old_match.gdt"), "keep");
}

TEST_F(TableExportTest, AFileThatCannotBeOpenedIsReported)
{
    for (const char* name : {"results.csv", "results.htm", "results.gdt"}) {
        SCOPED_TRACE(name);
        core_.askCalls.clear();
        const std::filesystem::path path = dir_ / "missing-folder" / name;
        EXPECT_FALSE(ExportGridTable(path.string(), source_));
        ASSERT_EQ(core_.askCalls.size(), 1u);
        EXPECT_EQ(core_.askCalls[0].text,
                  "Cannot open file\n(cannot create a file beside '" + path.string() + "': No such file or directory)");
        EXPECT_FALSE(core_.askCalls[0].question);
    }
}

// An EXPORT onto a device node (run as root) replaced the device with a
// regular file of the table, and one onto a named pipe replaced the pipe;
// nothing was said. Neither is replaced now, in any form: the export fails
// with the reason, and the thing under the name is what it was.
TEST_F(TableExportTest, AnExportOntoAPipeADeviceASocketOrAFolderFailsAndLeavesItAsItWas)
{
    using testenv::NonRegularFile;
    struct Row {
        const char* name;     // the path given
        const char* planted;  // the name that holds the special file
        const char* told;     // the head of the message
    };
    const Row rows[] = {
        {"results.csv", "results.csv", "Cannot open file\n("},
        {"results.htm", "results.htm", "Cannot open file\n("},
        {"x.gdt", "x.gdt", "Cannot write file\n("},
        {"y.gdt", "y_match.gdt", "Cannot write file\n("},
    };
    for (const NonRegularFile kind : testenv::AllNonRegularFiles()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(testenv::NonRegularFileName(kind)) + " as " + row.planted);
            const testenv::TempDir dir;
            const std::filesystem::path planted = dir / row.planted;
            if (const std::string why = testenv::PlantNonRegularFile(kind, planted); !why.empty()) {
                std::cerr << "skipped " << testenv::NonRegularFileName(kind) << ": " << why << "\n";
                continue;
            }
            core_.askCalls.clear();
            EXPECT_FALSE(ExportGridTable((dir / row.name).string(), source_));
            ASSERT_EQ(core_.askCalls.size(), 1u);
            EXPECT_EQ(core_.askCalls[0].text,
                      row.told + ("cannot write '" + planted.string() + "': not a regular file)"));
            EXPECT_FALSE(core_.askCalls[0].question);
            EXPECT_TRUE(testenv::IsStillNonRegularFile(kind, planted));
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
                left.push_back(entry.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{row.planted}) << "nothing else was written";
        }
    }
    // The next export to a free name works as in a clean run.
    EXPECT_NE(Export("after.csv"), "");
}

// The exports never checked their writes: on a full disk the table was cut
// short and reported as written.
TEST_F(TableExportTest, AnExportOntoAFullDiskIsReportedAndLeavesNoFileUnderItsName)
{
    // The spots file of the match export, written whole elsewhere: a disk
    // with a little more room takes it and fails on the second file.
    ASSERT_TRUE(ExportGridTable((dir_ / "whole.gdt").string(), source_));
    const uint64_t spotsFile = std::filesystem::file_size(dir_ / "whole.gdt");
    using testenv::FullDiskKind;
    struct Row {
        const char* name;
        FullDiskKind kind;
        uint64_t freeBytes;
        std::vector<std::string> left;  // the files under their names afterwards
    };
    const Row rows[] = {
        {"results.csv", FullDiskKind::Tmpfs, 0, {}},
        {"results.csv", FullDiskKind::WriteSeam, 0, {}},
        {"results.csv", FullDiskKind::WriteSeam, 100, {}},
        {"results.htm", FullDiskKind::Tmpfs, 0, {}},
        {"results.htm", FullDiskKind::WriteSeam, 1000, {}},
        {"x.gdt", FullDiskKind::Tmpfs, 0, {}},
        {"x.gdt", FullDiskKind::WriteSeam, 10, {}},
        // The spots file is whole and stays; the match file is not there.
        {"x.gdt", FullDiskKind::WriteSeam, spotsFile + 10, {"x.gdt"}},
    };
    for (const Row& row : rows) {
        testenv::FullDisk disk(row.kind, row.freeBytes);
        SCOPED_TRACE(std::string(row.name) + ", " + disk.Describe());
        if (!disk.CanRun())
            continue;
        core_.askCalls.clear();
        EXPECT_FALSE(ExportGridTable((disk.Folder() / row.name).string(), source_));
        ASSERT_EQ(core_.askCalls.size(), 1u);
        EXPECT_EQ(core_.askCalls[0].text.rfind("Cannot write file\n(cannot write '", 0), 0u) << core_.askCalls[0].text;
        EXPECT_NE(core_.askCalls[0].text.find("No space left on device"), std::string::npos);
        EXPECT_TRUE(core_.askCalls[0].warning);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(disk.Folder()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, row.left) << "no file cut short, no temporary file";
        for (const std::string& name : row.left)
            EXPECT_EQ(ReadFile(disk.Folder() / name), ReadFile(dir_ / "whole.gdt"));
    }
}

TEST(TableExportFormat, TheFirstThreeCharactersOfTheExtensionChooseTheForm)
{
    struct Row {
        const char* path;
        const char* key;
    };
    const Row rows[] = {
        {"a.htm", "htm"},       {"a.html", "htm"},      {"a.HTML", "HTM"},  {"dir/x.gdt", "gdt"},
        {"a.csv", "csv"},       {"a.b.txt", "txt"},     {"noext", "noe"},   {"dir.v2/file", "fil"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(ExportFormatKey(row.path), row.key);
    }
}

// The save dialog fell back to HTML every time, and a typed extension chose
// the form against the chosen filter.
TEST(TableExportFormat, TheTypedExtensionAndTheChosenFilterAgree)
{
    struct Row {
        const char* name;
        const char* path;
        int filter;
        const char* written;
        TableExportType type;
    };
    const Row rows[] = {
        {"no extension takes the filter's", "/d/t", 1, "/d/t.csv", TableExportType::Csv},
        {"no extension, html filter", "/d/t", 0, "/d/t.htm", TableExportType::Html},
        {"no extension, gene data filter", "/d/t", 2, "/d/t.gdt", TableExportType::GeneData},
        {"a typed csv wins over the html filter", "/d/t.csv", 0, "/d/t.csv", TableExportType::Csv},
        {"a typed htm wins over the csv filter", "/d/t.htm", 1, "/d/t.htm", TableExportType::Html},
        {"html is html", "/d/t.html", 2, "/d/t.html", TableExportType::Html},
        {"a typed gdt wins", "/d/t.gdt", 1, "/d/t.gdt", TableExportType::GeneData},
        {"an unknown extension gets the filter's", "/d/t.txt", 0, "/d/t.txt.htm", TableExportType::Html},
        {"capitals are not the writer's extension", "/d/t.HTM", 1, "/d/t.HTM.csv", TableExportType::Csv},
        {"a dot in the folder is no extension", "/d.v2/t", 2, "/d.v2/t.gdt", TableExportType::GeneData},
        {"a filter out of range is the first", "/d/t", 7, "/d/t.htm", TableExportType::Html},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TableExportTarget target = ResolveTableExportTarget(row.path, row.filter);
        EXPECT_EQ(target.path, row.written);
        EXPECT_EQ(target.type, row.type);
        // The writer reads the same form from the name.
        const std::string key = ExportFormatKey(target.path);
        EXPECT_EQ(key == "htm" ? TableExportType::Html : key == "gdt" ? TableExportType::GeneData : TableExportType::Csv,
                  row.type);
    }
}

TEST(TableExportFormat, TheLastTypeUsedIsOfferedAgain)
{
    MapConfigStore config;
    const ScopedConfigStore scope(config);
    EXPECT_EQ(LastTableExportType(), TableExportType::Html) << "before any use";
    ASSERT_TRUE(RememberTableExportType(TableExportType::Csv));
    EXPECT_EQ(LastTableExportType(), TableExportType::Csv);
    ASSERT_TRUE(RememberTableExportType(TableExportType::GeneData));
    EXPECT_EQ(LastTableExportType(), TableExportType::GeneData);
    ASSERT_TRUE(config.WriteLong("Export table type", 9));
    EXPECT_EQ(LastTableExportType(), TableExportType::Html) << "a damaged setting";
}

}  // namespace
