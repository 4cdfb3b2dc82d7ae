// What a person must be able to do with the batch experiment opened in the
// program, each through the program's own input: the analysis tool windows
// by key, menu and tool, the table written to a file, the HTML report made
// with the real transformer, spots deactivated and brought back by the
// operation history's Undo; and the experiment window as it looks at the
// steps 101, 103 and 111 with a spot selection.
#include "app/MainFrame.h"
#include "app/OperationHistoryDialog.h"
#include "compare/RegulationFactorsFrame.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/SearchTerms.h"
#include "export/HtmlReportGenerator.h"
#include "export/ReportFolderChooser.h"
#include "gui/CommandIds.h"
#include "gui/WindowHelpers.h"
#include "results/AnalysisSetFrame.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentManagerDialog.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/ExperimentSearchList.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/CommandRowHelpers.h"
#include "tests/program/GtkInput.h"
#include "tests/program/ProgramHarness.h"
#include "tests/support/TestEnv.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/notebook.h>

namespace programtest {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using rows::AcceptChooser;

class MustShowGui : public ProgramGui {
protected:
    void TearDown() override
    {
        SetUrlLauncher(launcher_);
        ProgramGui::TearDown();
    }

    // The addresses the program gave the desktop to open (nothing opens).
    std::vector<std::string> opened_;
    UrlLauncher launcher_ = SetUrlLauncher([this](const std::string& address) {
        opened_.push_back(address);
        return true;
    });
    testenv::TempDir files_;
};

TEST_P(MustShowGui, AtTheAnalysisStepYOpensSpotExpressionsAndTheMenuAndToolOpenAnalysisSets)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(CurrentStep(), 111);
    ASSERT_TRUE(MenuItem(cmd::kSpotExpressions).reachable)
        << "Tools > Spot Expressions... is disabled at the analysis step";
    EXPECT_TRUE(PressKey("Y"));
    RegulationFactorsFrame* factors = rows::ShownWindow<RegulationFactorsFrame>();
    ASSERT_NE(factors, nullptr) << "Y opened no regulation factors window";
    Screenshot("program-spot-expressions");
    factors->Close(true);
    RunIdle();

    ASSERT_TRUE(ChooseMenuItem(cmd::kAnalysisSets)) << "Tools > Analysis Sets... is disabled";
    AnalysisSetFrame* sets = rows::ShownWindow<AnalysisSetFrame>();
    ASSERT_NE(sets, nullptr) << "the menu opened no analysis-sets window";
    Screenshot("program-analysis-sets");
    sets->Close(true);
    RunIdle();
    ASSERT_EQ(rows::ShownWindow<AnalysisSetFrame>(), nullptr);

    ASSERT_TRUE(ClickTool(cmd::kAnalysisSets)) << "the step bar's Analysis Sets tool is not there";
    EXPECT_NE(rows::ShownWindow<AnalysisSetFrame>(), nullptr) << "the tool opened no analysis-sets window";
}

TEST_P(MustShowGui, ExportTableToFileWritesTheTable)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path table = files_ / "spots.csv";
    std::string title;
    // The chooser shows; the file is typed in and accepted as a person
    // does, so GTK gives the path back.
    AcceptChooser([&](wxDialog& dialog) {
        auto& chooser = dynamic_cast<wxFileDialog&>(dialog);
        title = chooser.GetMessage().utf8_string();
        chooser.SetFilterIndex(1);  // CSV
        chooser.SetPath(wxString::FromUTF8(table.string()));
    });
    ASSERT_TRUE(ChooseMenuItem(cmd::kExportTableToFile)) << "File > Table > Export Table to File... is disabled";
    EXPECT_EQ(title, "Save results in file...");
    ASSERT_TRUE(fs::exists(table)) << "no table written";
    const std::string text = ReadText(table);
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    EXPECT_GE(lines, 10u) << "a header and a row per superspot:\n" << text;
}

TEST_P(MustShowGui, GenerateHtmlReportMakesTheReportWithTheRealTransformer)
{
    if (!fs::exists(HtmlReportGenerator::kDefaultTransformer))
        GTEST_SKIP() << "no " << HtmlReportGenerator::kDefaultTransformer;
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path reports = files_ / "reports";
    fs::create_directories(reports);
    // The report folder through the report's folder chooser of tests: GTK's
    // folder chooser gives no folder back until its file list has loaded
    // and a row is clicked, which nothing here can wait for.
    std::string asked;
    const ReportFolderChooserFunction previous =
        SetReportFolderChooser([&](wxWindow*, const std::string& message, const std::string&) {
            asked = message;
            return std::optional<std::string>(reports.string());
        });
    const bool sent = ChooseMenuItem(cmd::kGenerateHtmlReport);
    SetReportFolderChooser(previous);
    ASSERT_TRUE(sent) << "File > Table > Generate HTML Report... is disabled";
    RunIdle();
    EXPECT_NE(asked.find("HTML-Report"), std::string::npos) << asked;
    const fs::path report = reports / kBatchExperiment;
    for (const char* page : {"toc.htm", "statistics.htm", "analysissets.htm", "settings.htm", "details_1.htm"})
        EXPECT_TRUE(fs::exists(report / page)) << "no " << page << " in " << report;
    ASSERT_EQ(opened_.size(), 1u) << "the report is opened once made";
    EXPECT_EQ(opened_.front(), (report / "toc.htm").string());
    EXPECT_NE(ReadText(report / "toc.htm").find(kTreatedGroup), std::string::npos) << "the groups are listed";
}

TEST_P(MustShowGui, DeactivatedSpotsComeBackThroughTheOperationHistorysUndo)
{
    EnterState(State::Step103Selection);
    ASSERT_FALSE(HasFatalFailure());
    // Every superspot, so that the deactivation asks first.
    ASSERT_TRUE(ChooseMenuItem(cmd::kSelectAllSpots)) << "Edit > Select All Spots is disabled";
    const std::string inactive = "SELECT COUNT(*) FROM tqt_spots WHERE valid_to IS NULL AND actv = 0";
    const int before = Count(inactive);
    const int operations = Operations("DEACTIVATE_SPOTS");
    std::string asked;
    testgui::AnswerNextModal(wxID_YES, &asked);
    ASSERT_TRUE(ChooseMenuItem(cmd::kDeactivateSelectedSpots)) << "Edit > Deactivate Selected Spots is disabled";
    EXPECT_NE(asked.find("Are you sure you want to deactivate selected spots?"), std::string::npos) << asked;
    EXPECT_EQ(Operations("DEACTIVATE_SPOTS"), operations + 1) << "one operation";
    const int deactivated = Count(inactive);
    EXPECT_GT(deactivated, before);

    // The history: the deactivation's row, View (the state before it), Undo.
    ViewStateBefore("DEACTIVATE_SPOTS");
    ASSERT_FALSE(HasFatalFailure());
    OperationHistoryDialog* history = rows::ShownWindow<OperationHistoryDialog>();
    ASSERT_NE(history, nullptr);
    const int restored = Operations("RESTORE_DATA");
    testgui::AnswerNextModal(wxID_YES, &asked);
    testgui::Click(*history->UndoButton());
    RunIdle();
    EXPECT_NE(asked.find("restore the state of the selected experiment"), std::string::npos) << asked;
    EXPECT_EQ(Database().HistoryOperation(), 0) << "the undo ends the history view";
    EXPECT_EQ(Operations("RESTORE_DATA"), restored + 1);
    EXPECT_EQ(Count(inactive), before) << "the spots are active again";
    Screenshot("program-deactivated-spots-undone");
}

TEST_P(MustShowGui, TheExperimentWindowAtSteps101And103And111WithASelection)
{
    EnterState(State::Step101);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ChooseMenuItem(cmd::kSelectAllSpots)) << "Edit > Select All Spots is disabled";
    Screenshot("experiment-window-step101-selection");
    RestartProgram();
    EnterState(State::Step103Selection);
    ASSERT_FALSE(HasFatalFailure());
    Screenshot("experiment-window-step103-selection");
    RestartProgram();
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    Screenshot("experiment-window-step111-selection");
}

// A gel of the analysis deleted (back in the first step, where gels are
// deleted), then what refreshes the statistics and charts: the experiment
// panel's Show/Hide Experiment ID, the way forward to the analysis step, the
// analysis tool windows. Under the sanitizers any page that kept the gel
// fails here.
TEST_P(MustShowGui, DeletingAnIncludedGelLeavesEveryRefreshClean)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    GoToStep(101);
    ASSERT_FALSE(HasFatalFailure());
    ExperimentFrame* window = Window();
    ASSERT_NE(window, nullptr);
    window->GetZoomView()->GetInnerNotebook().SetSelection(0);
    RunIdle();
    ClearGelPanelSelection();
    ClickGelPanel(0, 0);
    const int removed = Operations("REMOVE_GELS");
    std::string asked;
    testgui::AnswerNextModal(wxID_YES, &asked);
    ASSERT_TRUE(ChooseMenuItem(cmd::kDeleteGelImages)) << "Edit > Delete Gel Images is disabled";
    EXPECT_NE(asked.find("Are you sure you want to delete selected gels?"), std::string::npos) << asked;
    EXPECT_EQ(Operations("REMOVE_GELS"), removed + 1);

    const auto showHideIds = [&] {
        ExperimentPanel& panel = Window()->GetZoomView()->GetExperimentPanel();
        PopupSeen seen;
        AnswerNextPopup(1010, seen);
        testgui::SendMouse(panel, wxEVT_MOTION, 30, 8);
        testgui::SendMouse(panel, wxEVT_RIGHT_DOWN, 30, 8);
        testgui::SendMouse(panel, wxEVT_RIGHT_UP, 30, 8);
        SetPopupPresenter({});
        RunIdle();
        EXPECT_TRUE(seen.chosen) << "Show/Hide Experiment ID was not in the experiment panel's popup";
    };
    showHideIds();
    showHideIds();
    // Without a spot selection the way forward normalizes as usual, without
    // asking.
    ASSERT_TRUE(ChooseMenuItem(cmd::kDeselectAllSpots)) << "Edit > Deselect All Spots is disabled";
    GoToStep(111);
    ASSERT_FALSE(HasFatalFailure());
    showHideIds();
    ASSERT_TRUE(PressKey("Y"));
    RegulationFactorsFrame* factors = rows::ShownWindow<RegulationFactorsFrame>();
    ASSERT_NE(factors, nullptr) << "Y opened no regulation factors window";
    factors->Close(true);
    RunIdle();
    ASSERT_TRUE(ChooseMenuItem(cmd::kAnalysisSets)) << "Tools > Analysis Sets... is disabled";
    EXPECT_NE(rows::ShownWindow<AnalysisSetFrame>(), nullptr);
    showHideIds();
    Screenshot("program-deleted-included-gel-step111");
}

// File > Open Experiment..., then the manager's search box at its limit:
// 100 words of 500 characters typed and Search clicked list the batch
// experiment, whose name holds the last word, and no database error.
TEST_P(MustShowGui, TheManagersSearchAtItsLimitListsTheExperimentOfItsLastWord)
{
    EnterState(State::NoExperiment);
    ASSERT_FALSE(HasFatalFailure());
    std::string typed;
    for (std::size_t i = 1; i < kMostSearchTerms; ++i)
        typed += std::string(kLongestSearchTerm, static_cast<char>('a' + i % 26)) + " ";
    typed += "BATCH";
    std::vector<std::string> listed;
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
        auto& manager = dynamic_cast<ExperimentManagerDialog&>(dialog);
        // After the manager's first search, which it queues to itself.
        manager.CallAfter([&manager, &listed, &typed] {
            manager.SearchBox()->SetValue(wxString::FromUTF8(typed));
            testgui::Click(*manager.FindWindow(ExperimentManagerDialog::kSearchId));
            const ExperimentSearchList& list = *manager.List();
            for (int row = 0; row < list.RowCount(); ++row)
                listed.push_back(list.NameOf(row));
            testgui::SaveScreenshot(manager, "experiment-manager-search-at-limit");
            testgui::Click(*manager.FindWindow(ExperimentManagerDialog::kCancelId));
        });
    }));
    ASSERT_TRUE(ChooseMenuItem(cmd::kOpenExperiment)) << "File > Open Experiment... is disabled";
    EXPECT_EQ(listed, std::vector<std::string>{kBatchExperiment});
    EXPECT_TRUE(SearchTextRefusal(typed).empty()) << "the text is at the limit, not beyond it";
}

TQ_PROGRAM_ENGINES(MustShowGui);

}  // namespace
}  // namespace programtest
