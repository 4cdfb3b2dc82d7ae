// "Generate HTML Report..." from the main frame's menu on a batch-made
// experiment (two groups of three generated gels, processed), with
// Debian's Xalan: every page is written and parses, the detail pages link
// to each other, every superspot has its anchor on its page and the start
// page's image map one area per selected spot of the sample gel.
#include "app/ExperimentCommandTarget.h"
#include "app/GuiServices.h"
#include "app/MainFrame.h"
#include "app/Startup.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/GelGroup.h"
#include "core/multimatch/SuperSpot.h"
#include "export/HtmlReportGenerator.h"
#include "export/ReportFolderChooser.h"
#include "export/ReportSelection.h"
#include "gui/WindowHelpers.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/SuperSpotGridTable.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/app/ScopedEnv.h"
#include "tests/support/GelTiff.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewPage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include <sys/stat.h>
#include <sys/wait.h>
#include <wx/filedlg.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text of a page as Python's html.parser reads it (entities resolved,
// UTF-8), or nullopt when it does not parse.
std::optional<std::string> PageText(const fs::path& page, const fs::path& out)
{
    const std::string command =
        "python3 -c \"import sys, html.parser as H\n"
        "class P(H.HTMLParser):\n"
        "  def __init__(s): super().__init__(convert_charrefs=True); s.t = []\n"
        "  def handle_data(s, d): s.t.append(d)\n"
        "p = P(); p.feed(open(sys.argv[1], encoding='iso-8859-1').read()); p.close()\n"
        "open(sys.argv[2], 'w', encoding='utf-8').write(' '.join(' '.join(p.t).split()))\" '" +
        page.string() + "' '" + out.string() + "'";
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return ReadFile(out);
}

int Count(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class HtmlReportCommandGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        launcher_ = SetUrlLauncher([this](const std::string& address) {
            opened_.push_back(address);
            return true;
        });
    }

    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        StopApplication();
        SetUrlLauncher(launcher_);
        GuiTest::TearDown();
    }

    // One of six gels of the same sample: the same spots, its own noise.
    std::string WriteGel(const std::string& name, uint64_t seed)
    {
        synthgel::GelSpec spec;
        spec.rows = 260;
        spec.columns = 300;
        spec.background = 1500;
        spec.noiseSigma = 20;
        spec.seed = seed;
        synthgel::SpotRanges ranges;
        ranges.minAmplitude = 4000;
        ranges.maxAmplitude = 30000;
        ranges.margin = 25;
        spec.spots = synthgel::RandomSpots(16, spec.rows, spec.columns, 5, ranges);
        return dir_.WriteFile(name, synthgel::TiffBytes(synthgel::Render(spec).image)).string();
    }

    // The program started on a batch file that makes and processes the
    // experiment; its window opened.
    ExperimentFrame* StartOnProcessedExperiment()
    {
        std::string batch = "NEW report run\nGROUP A&B <\xC3\xA9>\n";
        for (int i = 1; i <= 3; ++i)
            batch += "GEL " + WriteGel("a" + std::to_string(i) + ".tif", static_cast<uint64_t>(i)) + "\n";
        batch += "GROUP other\n";
        for (int i = 1; i <= 3; ++i)
            batch += "GEL " + WriteGel("b" + std::to_string(i) + ".tif", static_cast<uint64_t>(10 + i)) + "\n";
        batch += "PROCESS\n";
        dir_.WriteFile("config/Marvello/Tessarune.conf", "HTMLREPORT_SPOTSPERDETAILSPAGE=3\n");
        StartupParameters parameters;
        parameters.args = {"/usr/bin/tessarune", dir_.WriteFile("made.txt", batch).string()};
        parameters.splashMilliseconds = 0;
        parameters.passwordCipher = [](const std::string& p) { return p; };
        frame_ = StartApplication(std::move(parameters));
        testgui::ProcessPendingEvents();
        if (!frame_)
            return nullptr;
        const std::string name = "report run";
        const int id = ExperimentStore(*frame_->Services()->Database()).FindExperimentByName(&name, 0);
        // The batch's experiment leaves the core (and its lock) as a batch
        // run that ends does.
        ExperimentList& open = frame_->Services()->Experiments();
        for (int i = open.GetCount() - 1; i >= 0; --i) {
            if (open.Item(i)->DatabaseId() == id)
                open.RemoveAt(i, true);
        }
        if (id == 0 || !frame_->OpenExperimentWindow(id))
            return nullptr;
        return dynamic_cast<ExperimentFrame*>(frame_->ActiveExperimentWindow());
    }

    testenv::TempDir dir_;
    ScopedEnv home_{"HOME", dir_.Path().string()};
    ScopedEnv xdg_{"XDG_CONFIG_HOME", (dir_ / "config").string()};
    ScopedEnv data_{"XDG_DATA_HOME", (dir_ / "data").string()};
    wxWeakRef<MainFrame> frame_;
    std::vector<std::string> opened_;

private:
    ProgramAnalysisServices analysis_;
    UrlLauncher launcher_;
};

TEST_F(HtmlReportCommandGui, TheReportAndTheTableExportWorkOnTheListTheSpotTableShows)
{
    ExperimentFrame* window = StartOnProcessedExperiment();
    ASSERT_NE(window, nullptr);
    auto* target = dynamic_cast<ExperimentCommandTarget*>(window);
    ASSERT_NE(target, nullptr);
    target->IncludeAllGelsInAnalysis();
    OverviewChartBook& book = window->GetOverviewPage()->GetChartBook();
    EXPECT_EQ(target->GetAnalysisSetList(), &book.GetAnalysisSetList());

    // "Export Table to File..." asks for the file of the table's export.
    // GTK's chooser, never shown here, confirms an empty path: nothing is
    // written (not a bare ".csv" in the working folder).
    std::string message;
    testgui::ExpectModal([&](wxDialog& dialog) {
        auto& chooser = dynamic_cast<wxFileDialog&>(dialog);
        message = chooser.GetMessage().utf8_string();
        EXPECT_EQ(chooser.GetWildcard(),
                  "Microsoft Excel HTML |*.htm|CSV (Comma delimited)|*.csv|GeneData CSV|*.gdt");
        EXPECT_TRUE(chooser.HasFlag(wxFD_SAVE));
        EXPECT_TRUE(chooser.HasFlag(wxFD_OVERWRITE_PROMPT));
        chooser.SetFilterIndex(1);
        return static_cast<int>(wxID_OK);
    });
    testgui::SendMenuCommand(*frame_, 1921);
    testgui::ProcessPendingEvents();
    EXPECT_EQ(message, "Save results in file...");
    for (const char* name : {".htm", ".csv", ".gdt"})
        EXPECT_FALSE(fs::exists(fs::current_path() / name)) << name;
}

TEST_F(HtmlReportCommandGui, SevenSelectedSuperSpotsGiveEveryPageWithLinksAnchorsAndTheImageMap)
{
    if (!fs::exists(HtmlReportGenerator::kDefaultTransformer))
        GTEST_SKIP() << "no " << HtmlReportGenerator::kDefaultTransformer;
    ExperimentFrame* window = StartOnProcessedExperiment();
    ASSERT_NE(window, nullptr);
    auto* target = dynamic_cast<ExperimentCommandTarget*>(window);
    ASSERT_NE(target, nullptr);
    // Every gel in the analysis, as the step bar leaves them at its end.
    target->IncludeAllGelsInAnalysis();
    AnalysisSetList* list = target->GetAnalysisSetList();
    ASSERT_NE(list, nullptr);
    SuperSpotGridTable& table = list->GetTable();
    ASSERT_GE(table.GetRowCount(), 7) << "the processed gels give superspots: "
                                      << list->Comparison().GelCount() << " gels compared, "
                                      << list->Comparison().GetSuperSpotCount() << " superspots";
    for (int row = 0; row < 7; ++row)
        table.GetRowSuperSpot(row)->SelectSpots(true);
    ASSERT_EQ(CountSelectedSuperSpotRows(table), 7);
    // A group annotation with a control character.
    ASSERT_TRUE(window->GetExperiment().Item(1)->SetAnnotation("first\x01 line"));

    const fs::path reports = dir_.Path() / "reports";
    fs::create_directories(reports);
    std::vector<std::string> asked;
    const ReportFolderChooserFunction previous =
        SetReportFolderChooser([&](wxWindow*, const std::string& message, const std::string&) {
            asked.push_back(message);
            return std::optional<std::string>(reports.string());
        });
    testgui::SendMenuCommand(*frame_, 1922);
    testgui::ProcessPendingEvents();
    SetReportFolderChooser(previous);
    ASSERT_EQ(asked.size(), 1u) << "only the report folder is asked for";
    EXPECT_EQ(asked.front(), "Please choose a directory for the HTML-Report.\nInside this directory a new directory "
                             "will be created using the experiment name.");

    const fs::path report = reports / "report run";
    ASSERT_EQ(opened_.size(), 1u) << "toc.htm is opened";
    EXPECT_EQ(opened_.front(), (report / "toc.htm").string());
    const fs::path text = dir_.Path() / "text.txt";
    std::map<std::string, std::string> pages;
    for (const char* page : {"toc.htm", "statistics.htm", "analysissets.htm", "settings.htm", "details_1.htm",
                             "details_2.htm", "details_3.htm"}) {
        SCOPED_TRACE(page);
        const std::optional<std::string> read = PageText(report / page, text);
        ASSERT_TRUE(read.has_value()) << "parses with html.parser";
        pages[page] = *read;
    }
    EXPECT_FALSE(fs::exists(report / "details_4.htm"));
    EXPECT_NE(pages["toc.htm"].find("A&B <\xC3\xA9>"), std::string::npos) << pages["toc.htm"];
    EXPECT_NE(pages["toc.htm"].find("first line"), std::string::npos) << "the control character is left out";

    const std::string first = ReadFile(report / "details_1.htm");
    const std::string last = ReadFile(report / "details_3.htm");
    EXPECT_NE(first.find("href=\"details_2.htm\""), std::string::npos);
    EXPECT_EQ(first.find("Previous page..."), std::string::npos);
    EXPECT_NE(last.find("href=\"details_2.htm\""), std::string::npos);
    EXPECT_EQ(last.find("Next page..."), std::string::npos);

    // Every superspot has its anchor on the page spot2page.xml names.
    const std::string spot2page = ReadFile(report / "xml" / "spot2page.xml");
    const std::regex entry("<spot name='([^']*)' page='([^']*)' />");
    int entries = 0;
    for (std::sregex_iterator it(spot2page.begin(), spot2page.end(), entry), end; it != end; ++it, ++entries) {
        const std::string page = ReadFile(report / (*it)[2].str());
        EXPECT_NE(page.find("name=\"spot_" + (*it)[1].str() + "\""), std::string::npos) << (*it)[0].str();
    }
    EXPECT_EQ(entries, 7);

    // One area per selected spot (of a superspot) of each group's sample gel.
    const std::string toc = ReadFile(report / "toc.htm");
    int expectedAreas = 0;
    for (int g = 0; g < window->GetExperiment().GetCount(); ++g) {
        Gel* sample = SelectSampleGel(*list, g);
        ASSERT_NE(sample, nullptr);
        for (int i = 0; i < sample->Spots().GetCount(); ++i)
            expectedAreas += sample->Spots()[i].selected && sample->Spots()[i].superSpotLink != 0 ? 1 : 0;
    }
    EXPECT_GT(expectedAreas, 0);
    EXPECT_EQ(Count(toc, "<area "), expectedAreas);
    EXPECT_TRUE(fs::is_regular_file(report / "img" / "gelgroup_0.png"));
    EXPECT_TRUE(fs::is_regular_file(report / "img" / "logo.png"));

    // For people to look at.
    if (const char* output = std::getenv("TESSARUNE_TEST_OUTPUT")) {
        std::error_code error;
        fs::copy(report, fs::path(output) / "html-report-sample", fs::copy_options::recursive, error);
    }
}

// "Generate HTML Report..." with the generator's picture folder a symbolic
// link to a folder of other files (the generator folder may be a shared
// one): every file of that folder went into the report and the logo into
// that folder. Now the user is told that the report lacks the generator's
// pictures and why; nothing of the linked folder is in the report and
// nothing new is in that folder. A named pipe or a plain file in its place
// made no report and showed no message; the same box names it now.
TEST_F(HtmlReportCommandGui, APictureFolderThatIsNoFolderOfItsOwnIsToldAndNothingGoesThroughIt)
{
    ExperimentFrame* window = StartOnProcessedExperiment();
    ASSERT_NE(window, nullptr);
    auto* target = dynamic_cast<ExperimentCommandTarget*>(window);
    ASSERT_NE(target, nullptr);
    target->IncludeAllGelsInAnalysis();
    SuperSpotGridTable& table = target->GetAnalysisSetList()->GetTable();
    ASSERT_GE(table.GetRowCount(), 1);
    table.GetRowSuperSpot(0)->SelectSpots(true);

    const fs::path shared = dir_.Path() / "shared";
    dir_.WriteFile("shared/private.png", "private");
    const fs::path generator = dir_.Path() / "data" / "Tessarune" / "xmltransform";
    fs::create_directories(generator);
    const fs::path pictures = generator / "img";
    struct Row {
        const char* name;
        std::function<void()> plant;
        const char* what;
        fs::file_type type;
    };
    const Row rows[] = {
        {"a link", [&] { fs::create_symlink(shared, pictures); }, "is a symbolic link, not a folder of its own",
         fs::file_type::symlink},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(pictures.c_str(), 0600), 0); }, "is a named pipe, not a folder",
         fs::file_type::fifo},
        {"a plain file", [&] { std::ofstream(pictures, std::ios::binary) << "not a folder"; },
         "is a file, not a folder", fs::file_type::regular},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(pictures);
        row.plant();
        const fs::path reports = dir_.Path() / "reports" / row.name;
        fs::create_directories(reports);
        const ReportFolderChooserFunction previous =
            SetReportFolderChooser([&](wxWindow*, const std::string&, const std::string&) {
                return std::optional<std::string>(reports.string());
            });
        std::string told;
        testgui::AnswerNextModal(wxID_OK, &told);
        testgui::SendMenuCommand(*frame_, 1922);
        testgui::ProcessPendingEvents();
        SetReportFolderChooser(previous);

        const fs::path report = reports / "report run";
        EXPECT_NE(told.find("the pictures of the report generator: its folder '" + pictures.string() + "' " +
                            row.what + "; nothing was copied from it or into it"),
                  std::string::npos)
            << told;
        EXPECT_EQ(fs::symlink_status(pictures).type(), row.type) << "what stands there stays as it was";
        EXPECT_FALSE(fs::exists(report / "img" / "private.png")) << "a file of the linked folder is in the report";
        EXPECT_FALSE(fs::exists(report / "img" / "logo.png"));
        EXPECT_TRUE(fs::is_regular_file(report / "img" / "gelgroup_0.png")) << "the report's own pictures are written";
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(shared))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"private.png"}) << "something was written into the linked folder";
        EXPECT_TRUE(opened_.empty()) << "an incomplete report is not opened as a whole one";
    }
}

}  // namespace
