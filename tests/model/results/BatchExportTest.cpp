// The batch file's EXPORT end to end on every engine: generated gels written
// as TIFF files, a batch of NEW, GROUP, GEL, PROCESS and EXPORT run through
// the interpreter with the program's routines, and the table files read
// back: the comma-separated file with a CSV parser, the HTML file as nested
// elements, and the two match files against the table's rows.

#include "analysis/GelImageAnalysisServices.h"
#include "core/exchange/BatchProcessor.h"
#include "core/exchange/BatchRoutines.h"
#include "core/analysisset/AnalysisSet.h"
#include "core/experiment/ExperimentStore.h"
#include "core/operation/OperationManager.h"
#include "model/metadata/MetadataRegistry.h"
#include "model/metadata/MetadataServices.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/ResultsBatchRoutines.h"
#include "scanfile/ScanFileImport.h"
#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/GelTiff.h"
#include "tests/support/RecordingProgressScope.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TiffWriter.h"
#include "tests/model/results/TwoGroupGels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Row = std::vector<std::string>;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// RFC 4180 records: fields separated by ',', a field in double quotes may
// hold commas, line ends and doubled quotes. False on an unclosed quote.
bool ParseCsv(const std::string& text, std::vector<Row>& rows)
{
    Row row;
    std::string field;
    bool quoted = false;
    bool fieldStarted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
            fieldStarted = true;
        } else if (c == '\n') {
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (fieldStarted)
        rows.push_back(row);
    return !quoted;
}

// Whether every element that must be closed is closed in order: a stack of
// open tags; void elements, comments and conditional comments are skipped.
// `table` receives the number of <tr> elements.
bool HtmlNests(const std::string& html, int& tableRows, std::string& problem)
{
    static const std::vector<std::string> kVoid = {"meta", "col", "br", "x:selected/"};
    std::vector<std::string> open;
    tableRows = 0;
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        if (html.compare(at, 4, "<!--") == 0) {
            const std::size_t end = html.find("-->", at);
            if (end == std::string::npos)
                return problem = "unclosed comment", false;
            at = end;
            continue;
        }
        if (html.compare(at, 2, "<!") == 0) {
            at = html.find('>', at);
            if (at == std::string::npos)
                return problem = "unclosed declaration", false;
            continue;
        }
        const std::size_t end = html.find('>', at);
        if (end == std::string::npos)
            return problem = "unclosed tag at " + std::to_string(at), false;
        std::string tag = html.substr(at + 1, end - at - 1);
        tag = tag.substr(0, tag.find_first_of(" \t\n"));
        std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!tag.empty() && tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1))
                return problem = "</" + tag.substr(1) + "> closes " + (open.empty() ? "nothing" : open.back()), false;
            open.pop_back();
        } else if (std::find(kVoid.begin(), kVoid.end(), tag) == kVoid.end() && tag.back() != '/') {
            open.push_back(tag);
            tableRows += tag == "tr" ? 1 : 0;
        }
        at = end;
    }
    if (!open.empty())
        return problem = "<" + open.back() + "> is never closed", false;
    return true;
}

class BatchExportTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        previous_ = GetBatchRoutines();
        restore_ = true;
        // What the program registers at start-up.
        RegisterScanFileReaders();
        RegisterGelImageAnalysis();
        InstallResultsBatchRoutines();
        gels_ = scratch_->Dir() / "gels";
        out_ = scratch_->Dir() / "out";
        fs::create_directories(gels_ / "control");
        fs::create_directories(gels_ / "treated");
        fs::create_directories(out_);
        WriteGels();
    }
    // A suite skipped in SetUp (no MariaDB server) took nothing to give
    // back; restoring its empty routines left the next suite without
    // PROCESS.
    void TearDown() override
    {
        if (restore_)
            SetBatchRoutines(previous_);
    }

    void WriteGels() { WriteTwoGroupGels(gels_); }

    int Run(const std::string& text)
    {
        const fs::path batch = out_ / "run.txt";
        std::ofstream(batch) << text;
        BatchProcessor processor(core_);
        const int result = processor.RunFile(batch.string());
        failedLines_ = processor.FailedLines();
        return result;
    }

    int failedLines_ = 0;

    BatchRoutines previous_;
    bool restore_ = false;
    fs::path gels_;
    fs::path out_;
};

TEST_P(BatchExportTest, ABatchOfGeneratedGelsWritesTheResultsTableInEveryForm)
{
    const std::string batch = "NEW exported\n"
                              "GROUP Control\n"
                              "GEL " + (gels_ / "control").string() + "/\n"
                              "GROUP Treated\n"
                              "GEL " + (gels_ / "treated").string() + "/*.tif\n"
                              "PROCESS\n"
                              "EXPORT " + (out_ / "results.csv").string() + "\n"
                              "EXPORT " + (out_ / "results.htm").string() + "\n"
                              "EXPORT " + (out_ / "x.gdt").string() + "\n"
                              "QUIT\n";
    EXPECT_EQ(Run(batch), -1);
    for (const RecordingCore::AskCall& call : core_.askCalls)
        ADD_FAILURE() << "the batch said: " << call.text;

    // The comma-separated table: a header "No.,ID,..." and one record of as
    // many fields per superspot.
    std::vector<Row> csv;
    ASSERT_TRUE(ParseCsv(ReadText(out_ / "results.csv"), csv));
    ASSERT_GE(csv.size(), 2u) << "no superspot rows";
    const Row& header = csv[0];
    ASSERT_GE(header.size(), 3u);
    EXPECT_EQ(header[0], "No.");
    EXPECT_EQ(header[1], "ID");
    // Every column shown: 5 superspot texts, 3 numbers, 10 spot columns per
    // gel, 8 group columns per group.
    EXPECT_EQ(header.size(), 1u + 8u + 4u * 10u + 2u * 8u);
    EXPECT_NE(std::find(header.begin(), header.end(), "I.2.1"), header.end());
    EXPECT_NE(std::find(header.begin(), header.end(), "Fac.2"), header.end());
    for (std::size_t r = 1; r < csv.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(csv[r].size(), header.size());
        EXPECT_EQ(csv[r][0], std::to_string(r));
    }
    const std::size_t superSpots = csv.size() - 1;

    // The HTML table: well nested, a header row and one row per superspot.
    const std::string html = ReadText(out_ / "results.htm");
    int tableRows = 0;
    std::string problem;
    EXPECT_TRUE(HtmlNests(html, tableRows, problem)) << problem;
    EXPECT_EQ(static_cast<std::size_t>(tableRows), superSpots + 1);
    EXPECT_NE(html.find("<x:Name>exported</x:Name>"), std::string::npos);

    // The match export: spots per gel, and per table row the spot ids on
    // each gel, as the table's "Spot ID" columns show them.
    const std::vector<std::string> spots = Lines(ReadText(out_ / "x.gdt"));
    ASSERT_FALSE(spots.empty());
    EXPECT_EQ(spots[0], "GelName\tSpotID\tX\tY\tIntensity");
    const std::vector<std::string> matches = Lines(ReadText(out_ / "x_match.gdt"));
    ASSERT_EQ(matches.size(), superSpots + 1);
    // The gels of a group in the order the folder gave them, groups in order.
    std::vector<std::string> gelNames = SplitTabs(matches[0]);
    ASSERT_EQ(gelNames.size(), 4u);
    std::sort(gelNames.begin(), gelNames.begin() + 2);
    std::sort(gelNames.begin() + 2, gelNames.end());
    EXPECT_EQ(gelNames, (std::vector<std::string>{"c1", "c2", "t1", "t2"}));
    std::vector<std::size_t> spotIdColumns;
    for (std::size_t c = 0; c < header.size(); ++c) {
        if (header[c].rfind("Spot ID.", 0) == 0)
            spotIdColumns.push_back(c);
    }
    ASSERT_EQ(spotIdColumns.size(), 4u);
    for (std::size_t k = 1; k <= superSpots; ++k) {
        SCOPED_TRACE("table row " + std::to_string(k));
        Row ids;
        for (const std::size_t c : spotIdColumns)
            ids.push_back(csv[k][c]);
        EXPECT_EQ(SplitTabs(matches[k]), ids);
    }
}

TEST_P(BatchExportTest, AnExportToAFolderThatDoesNotExistSaysCannotOpenFile)
{
    const std::string batch = "NEW unwritable\n"
                              "EXPORT " + (out_ / "missing" / "results.csv").string() + "\n"
                              "QUIT\n";
    EXPECT_EQ(Run(batch), -1);
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, "Cannot open file\n(cannot create a file beside '" +
                                          (out_ / "missing" / "results.csv").string() +
                                          "': No such file or directory)");
    EXPECT_FALSE(fs::exists(out_ / "missing"));
}

// Run as root, an EXPORT onto a device node replaced the device with a
// regular file of the table, and one onto a named pipe replaced the pipe;
// no message, the lines counted as done. Each line fails now with its
// reason, what stood there stays, and the line after them works.
TEST_P(BatchExportTest, AnExportOntoAPipeOrADeviceFailsItsLineAndLeavesItAsItWas)
{
    std::string batch = "NEW special\n";
    std::vector<std::pair<testenv::NonRegularFile, fs::path>> planted;
    for (const testenv::NonRegularFile kind : testenv::AllNonRegularFiles()) {
        const fs::path path = out_ / ("table " + std::to_string(planted.size()) + ".csv");
        if (const std::string why = testenv::PlantNonRegularFile(kind, path); !why.empty()) {
            std::cerr << "skipped " << testenv::NonRegularFileName(kind) << ": " << why << "\n";
            continue;
        }
        planted.emplace_back(kind, path);
        batch += "EXPORT " + path.string() + "\n";
    }
    batch += "EXPORT " + (out_ / "after.csv").string() + "\nQUIT\n";
    EXPECT_EQ(Run(batch), -1);
    EXPECT_EQ(failedLines_, static_cast<int>(planted.size()));
    ASSERT_EQ(core_.askCalls.size(), planted.size());
    for (std::size_t i = 0; i < planted.size(); ++i) {
        const auto& [kind, path] = planted[i];
        SCOPED_TRACE(testenv::NonRegularFileName(kind));
        EXPECT_EQ(core_.askCalls[i].text,
                  "Cannot open file\n(cannot write '" + path.string() + "': not a regular file)");
        EXPECT_TRUE(testenv::IsStillNonRegularFile(kind, path));
    }
    EXPECT_TRUE(fs::is_regular_file(out_ / "after.csv")) << "the line after them wrote its table";
}

// An EXPORT onto a full disk wrote part of the table and its line counted
// as run: the batch ended with exit status 0.
TEST_P(BatchExportTest, AnExportOntoAFullDiskFailsItsLineAndLeavesNoTable)
{
    using testenv::FullDiskKind;
    testenv::ForEachFullDisk({{FullDiskKind::Tmpfs, 0}, {FullDiskKind::WriteSeam, 10}},
                             [&](const testenv::FullDisk& disk, int row) {
        core_.askCalls.clear();
        const fs::path table = disk.Folder() / "results.csv";
        EXPECT_EQ(Run("NEW full" + std::to_string(row) + "\nEXPORT " + table.string() + "\nQUIT\n"), -1);
        EXPECT_EQ(failedLines_, 1);
        ASSERT_EQ(core_.askCalls.size(), 1u);
        EXPECT_EQ(core_.askCalls[0].text.rfind("Cannot write file\n(", 0), 0u) << core_.askCalls[0].text;
        EXPECT_NE(core_.askCalls[0].text.find("No space left on device"), std::string::npos);
        EXPECT_TRUE(fs::is_empty(disk.Folder())) << "no table cut short, no temporary file";
    });
}

// Regression: one full-disk moment during an EXPORT gave 42 messages under
// its line: each of the seven "Description" keys that the export's first
// use of metadata creates had two refused commits, and what each wrote after
// its refusal failed its foreign keys. The first refusal ends the round:
// one message, the line fails, nothing of the keys is stored, and the next
// EXPORT with room makes them and writes its table.
TEST_P(BatchExportTest, ADiskFullDuringAnExportGivesOneMessageAndFailsItsLine)
{
    ASSERT_EQ(Run("NEW refused export\nGROUP Control\nGEL " + (gels_ / "control").string() +
                  "/\nGROUP Treated\nGEL " + (gels_ / "treated").string() + "/*.tif\nPROCESS\nQUIT\n"),
              -1);
    ASSERT_EQ(failedLines_, 0);
    fakeodbc::Script& faults = ReopenWithFaults();
    // The metadata layer as the program installs it, its keys not made yet.
    struct Metadata {
        explicit Metadata(Core& core)
        {
            InstallMetadataServices();
            ClearMetadataCaches();
            SetMetadataCore(&core);
        }
        ~Metadata()
        {
            ClearMetadataCaches();
            SetMetadataCore(nullptr);
            UninstallMetadataServices();
        }
        Metadata(const Metadata&) = delete;
        Metadata& operator=(const Metadata&) = delete;
    } metadata(core_);
    ASSERT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type = 'MD_KEY'"), 0);

    bool full = false;
    // The run's status dialog, watched: the test acts on the line the run
    // shows, at the moment it shows it.
    RecordingProgressScope dialog;
    dialog.onText = [&](const std::string& text) {
        // The disk fills as the EXPORT line begins and stays full to its
        // end: every commit meets it, and the engine ends the transaction
        // first, as SQLite does.
        if (text.rfind("EXPORT ", 0) == 0 && !full) {
            // Each fault counts only the commits no fault before it
            // refused: a hundred faults of the first commit refuse the next
            // hundred.
            for (int k = 1; k <= 100; ++k)
                faults.FailCommitEndingTransaction(1);
            full = true;
        } else if (text.rfind("QUIT", 0) == 0) {
            faults.commitFaults.clear();
        }
    };
    ui_.errors.clear();
    core_.askCalls.clear();
    const std::string lines = "OPEN refused export\nEXPORT " + (out_ / "refused.csv").string() + "\nQUIT\n";
    EXPECT_EQ(Run(lines), -1);
    EXPECT_TRUE(full);
    EXPECT_EQ(failedLines_, 1);
    ASSERT_EQ(ui_.errors.size(), 1u) << "one refusal, one message";
    EXPECT_NE(ui_.errors[0].details.find("database or disk is full"), std::string::npos) << ui_.errors[0].details;
    for (const RecordingCore::AskCall& call : core_.askCalls)
        ADD_FAILURE() << "a second message under the line: " << call.text;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info WHERE object_type IN ('MD_KEY', 'MD_VALUE')"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations WHERE oper_type = 'MD_KEY_CREATION'"), 0);

    // With room, the next run's EXPORT makes the keys and writes its table.
    ui_.errors.clear();
    EXPECT_EQ(Run("OPEN refused export\nEXPORT " + (out_ / "room.csv").string() + "\nQUIT\n"), -1);
    EXPECT_EQ(failedLines_, 0);
    EXPECT_TRUE(ui_.errors.empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations WHERE oper_type = 'MD_KEY_CREATION'"), 7);
    std::vector<Row> csv;
    ASSERT_TRUE(ParseCsv(ReadText(out_ / "room.csv"), csv));
    EXPECT_GE(csv.size(), 2u);
}

// GEL lines whose image cannot be loaded used to store gels that point at
// nothing. Each is told with its reason (which the program's unattended run
// writes into the protocol under the line), no gel is added, and the batch
// goes on: PROCESS and EXPORT run on the gels that loaded.
TEST_P(BatchExportTest, GelFilesThatCannotBeLoadedAreLeftOutWithTheirReasonsAndTheRunGoesOn)
{
    const fs::path bad = scratch_->Dir() / "bad";
    fs::create_directories(bad);
    const std::string missing = (bad / "missing.tif").string();
    const std::string unreadable = (bad / "unreadable.tif").string();
    const std::string lzw = (bad / "lzw.tif").string();
    // A file without read permission; the superuser (whom permissions do not
    // stop) gets a folder of that name instead, which no reader can read.
    const bool superuser = geteuid() == 0;
    if (superuser)
        fs::create_directories(unreadable);
    else
        fs::copy_file(gels_ / "control" / "c1.tif", unreadable);
    fs::permissions(unreadable, fs::perms::none);
    {
        std::vector<uint32_t> values(40u * 30u, 1000u);
        testscan::TiffWriter tiff;
        tiff.Image(40, 30, 16, 1, values).Short(262, {1}).Short(259, {5});  // LZW
        const std::string bytes = tiff.Bytes();
        std::ofstream(lzw, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string batch = "NEW partly loaded\n"
                              "GROUP Control\n"
                              "GEL " + missing + "\n"
                              "GEL " + unreadable + "\n"
                              "GEL " + lzw + "\n"
                              "GEL " + (gels_ / "control" / "c1.tif").string() + "\n"
                              "GEL " + (gels_ / "control" / "c2.tif").string() + "\n"
                              "PROCESS\n"
                              "EXPORT " + (out_ / "partly.csv").string() + "\n"
                              "QUIT\n";

    EXPECT_EQ(Run(batch), -1);
    fs::permissions(unreadable, fs::perms::owner_all);

    std::vector<std::string> told;
    for (const RecordingCore::AskCall& call : core_.askCalls)
        told.push_back(call.text);
    const std::string unreadableReason = superuser ? "The path names a folder, not a file."
                                                   : "The file cannot be read: Permission denied.";
    EXPECT_EQ(told, (std::vector<std::string>{
                        "The TIFF image '" + missing + "' cannot be loaded.\nThe file does not exist.",
                        "The TIFF image '" + unreadable + "' cannot be loaded.\n" + unreadableReason,
                        // Compressed files load: one that does not decode is damaged.
                        "The TIFF image '" + lzw +
                            "' cannot be loaded.\nThe file is damaged: its contents do not make a TIFF image.",
                    }));
    EXPECT_EQ(failedLines_, 3);

    const std::string name = "partly loaded";
    const int id = ExperimentStore(Db()).FindExperimentByName(&name, 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_gels WHERE exper_id = ?", {SqlParam::Int(id)}), 2);
    EXPECT_GT(Count("SELECT COUNT(*) FROM tqt_spots WHERE exper_id = ? AND valid_to IS NULL", {SqlParam::Int(id)}), 0);
    std::vector<Row> csv;
    ASSERT_TRUE(ParseCsv(ReadText(out_ / "partly.csv"), csv));
    EXPECT_GE(csv.size(), 2u) << "no superspot rows";

    const std::vector<std::string> protocol = Lines(ReadText(out_ / "run.txt.out"));
    for (const std::string& line : {"GEL " + missing, "GEL " + lzw, std::string("PROCESS "), "EXPORT " + (out_ / "partly.csv").string()}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(std::any_of(protocol.begin(), protocol.end(),
                                [&](const std::string& l) { return l.find("] " + line) != std::string::npos; }));
    }
    EXPECT_EQ(protocol.back().rfind("Total processing time: ", 0), 0u);
    EXPECT_EQ(ReadText(out_ / "run.txt.out").back(), '\n');
}

// The first threshold of the regulation factors window on a processed
// experiment: one ADD_FACTOR_LIMIT, and two bands whose members are exactly
// the superspots whose "Fac." cell of some group lies in the band.
TEST_P(BatchExportTest, AFirstFactorThresholdMakesTwoBandsOfTheSuperSpotsFactors)
{
    const std::string batch = "NEW banded\n"
                              "GROUP Control\n"
                              "GEL " + (gels_ / "control").string() + "/\n"
                              "GROUP Treated\n"
                              "GEL " + (gels_ / "treated").string() + "/*.tif\n"
                              "PROCESS\n"
                              "QUIT\n";
    ASSERT_EQ(Run(batch), -1);
    const std::string name = "banded";
    const int id = ExperimentStore(Db()).FindExperimentByName(&name, 0);
    ASSERT_GT(id, 0);
    Experiment* experiment = core_.OpenExperiment(id);
    ASSERT_NE(experiment, nullptr);
    GelComparison& comparison = experiment->GetMultiMatch().Comparison();
    for (int g = 0; g < experiment->GetCount(); ++g) {
        GelGroup* group = experiment->Item(g);
        for (int i = 0; i < group->GetCount(); ++i)
            comparison.AddGel(group->Item(i));
    }
    AnalysisSetList list(comparison);
    const SuperSpotGridTable& table = list.Table();
    ASSERT_EQ(table.GetGroupCount(), 2);
    ASSERT_GT(table.GetRowCount(), 4);

    ASSERT_TRUE(OperationManager::AddFactorLimit(list.Sets(), 1.5));
    EXPECT_EQ(OperationsOfType("ADD_FACTOR_LIMIT").size(), 1u);
    const std::vector<AnalysisSet*> bands = list.AutoFactorSets();
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0]->Name(), "fac 0.000 - 1.500");
    EXPECT_EQ(bands[1]->Name(), "fac 1.500 - INF");

    const TableColumn* factor = table.FindColumn(12355);
    ASSERT_NE(factor, nullptr);
    int inLower = 0;
    int inUpper = 0;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        const std::optional<ComparedSuperSpot> superSpot = table.GetRowSuperSpot(row);
        ASSERT_TRUE(superSpot.has_value());
        for (AnalysisSet* band : bands) {
            bool expected = false;
            std::string cells;
            for (int g = 0; g < table.GetGroupCount(); ++g) {
                if (table.GetReferenceGroup(g) == g)
                    continue;
                const double value = table.GetCellValue(row, *factor, g, -1, nullptr).real;
                cells += " " + std::to_string(value);
                if (value >= 0 && value >= band->GetLowerFactorLimit() && value <= band->GetUpperFactorLimit())
                    expected = true;
            }
            std::vector<uint8_t> perGroup(2, 0);
            EXPECT_EQ(list.IsMember(band, *superSpot, perGroup), expected)
                << band->Name() << ", row " << row << ", Fac." << cells;
            if (expected)
                ++(band == bands[0] ? inLower : inUpper);
        }
    }
    // The treated gels' first spots are twice as strong (after the
    // normalization about 2 against about 1 for the others): both bands
    // hold something.
    EXPECT_GT(inLower, 0);
    EXPECT_GT(inUpper, 0);
}

TQ_INSTANTIATE_ENGINES(BatchExportTest);

}  // namespace
