// The notebooks of the experiment window as a person turns their pages with
// every gel of the batch experiment in view: GTK lays each page out in the
// room its notebook really gets, whenever that room changes (another page,
// the chart book appearing below the zoom view, the window rebuilt by the
// operation history's View and Return, gel views taken in at once), so it
// logs neither a critical nor a warning, and the "Tab" page keeps the tabs
// of its gels.
#include "gui/CommandIds.h"
#include "app/MainFrame.h"
#include "app/OperationHistoryDialog.h"
#include "core/database/DatabaseManager.h"
#include "results/AnalysisSetFrame.h"
#include "viewer/LabelPropertiesDialog.h"
#include "viewer/GelTableBook.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewPage.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/CommandRowHelpers.h"
#include "tests/program/ProgramHarness.h"
#include "tests/support/GtkLogWatch.h"

#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>

#include <wx/bookctrl.h>
#include <wx/button.h>

namespace programtest {
namespace {

// The zoom view's "Tab" page, after "Overview" and "Grid".
constexpr int kTabPage = 2;

// The toolkit's own domain: what it logs there is a fault of a window.
bool FromTheToolkit(const testgui::GtkLogEntry& entry) { return entry.domain == "Gtk"; }

// Whether GTK shows the tab of page `page` of the notebook: its label is on
// the screen (mapped) and was given room. A notebook allocated below its
// smallest size leaves its tab row out.
bool TabShown(wxWindow& notebook, int page)
{
    using NthPage = void* (*)(void*, int);
    using TabLabel = void* (*)(void*, void*);
    using WidgetInt = int (*)(void*);
    static const auto nthPage = reinterpret_cast<NthPage>(dlsym(RTLD_DEFAULT, "gtk_notebook_get_nth_page"));
    static const auto tabLabel = reinterpret_cast<TabLabel>(dlsym(RTLD_DEFAULT, "gtk_notebook_get_tab_label"));
    static const auto mapped = reinterpret_cast<WidgetInt>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    static const auto width = reinterpret_cast<WidgetInt>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    static const auto height = reinterpret_cast<WidgetInt>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
    if (nthPage == nullptr || tabLabel == nullptr || mapped == nullptr || width == nullptr || height == nullptr ||
        notebook.GetHandle() == nullptr)
        return false;
    void* child = nthPage(notebook.GetHandle(), page);
    void* label = child != nullptr ? tabLabel(notebook.GetHandle(), child) : nullptr;
    return label != nullptr && mapped(label) != 0 && width(label) > 1 && height(label) > 1;
}

// The notebooks below `window` that are not inside another one below it.
void OutermostBooks(wxWindow& window, std::vector<wxBookCtrlBase*>& books)
{
    for (wxWindow* child : window.GetChildren()) {
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(child))
            books.push_back(book);
        else
            OutermostBooks(*child, books);
    }
}

class NotebookLayoutGui : public ProgramGui {
protected:
    // Every gel of the batch experiment, group by group.
    static std::vector<std::pair<int, int>> EveryGel()
    {
        std::vector<std::pair<int, int>> gels;
        for (int group = 0; group < 2; ++group) {
            for (int gel = 0; gel < kGelsPerGroup; ++gel)
                gels.emplace_back(group, gel);
        }
        return gels;
    }

    // Browse > Take to Zoom View and Table with every gel clicked at once;
    // the zoom view's "Tab" page, and the chart book's spot table where the
    // charts show.
    void TakeEveryGelToZoomViewAndTable()
    {
        TakeGelsToZoomView(EveryGel(), cmd::kTakeToZoomViewAndTable);
        ASSERT_FALSE(HasFatalFailure());
        ExperimentFrame* window = Window();
        ASSERT_NE(window, nullptr);
        window->GetZoomView()->SelectNotebookPage(kTabPage);
        OverviewChartBook& charts = window->GetOverviewPage()->GetChartBook();
        for (size_t page = 0; page < charts.GetPageCount(); ++page) {
            if (charts.GetPageText(page) == "Spot Table")
                charts.SetSelection(page);
        }
        RunIdle();
        testgui::Settle(Frame());
    }

    // Turns to every page of the notebook, and in each to every page of
    // the notebooks on it, one after the other; the page shown before is
    // shown again at the end.
    void TurnEveryPage(wxBookCtrlBase& book)
    {
        const int shown = book.GetSelection();
        for (size_t page = 0; page < book.GetPageCount(); ++page) {
            book.SetSelection(page);
            RunIdle();
            testgui::Settle(Frame());
            std::vector<wxBookCtrlBase*> inner;
            OutermostBooks(*book.GetPage(page), inner);
            for (wxBookCtrlBase* nested : inner)
                TurnEveryPage(*nested);
        }
        if (shown >= 0)
            book.SetSelection(static_cast<size_t>(shown));
        RunIdle();
        testgui::Settle(Frame());
    }

    // Every page of the experiment window, the chart book's among them.
    void TurnEveryPageOfTheWindow()
    {
        ExperimentFrame* window = Window();
        ASSERT_NE(window, nullptr);
        TurnEveryPage(window->GetNotebook());
        window->GetNotebook().SelectPageOf(window->GetOverviewPage());
        window->GetZoomView()->SelectNotebookPage(kTabPage);
        RunIdle();
        testgui::Settle(Frame());
    }

    // The operation history's Return, after a View.
    void ClickReturn()
    {
        auto* history = rows::ShownWindow<OperationHistoryDialog>();
        ASSERT_NE(history, nullptr);
        ASSERT_TRUE(history->ReturnButton()->IsEnabled()) << "Return is disabled";
        testgui::Click(*history->ReturnButton());
        RunIdle();
        ASSERT_EQ(Database().HistoryOperation(), 0) << "Return did not end the history view";
    }

    // The "Tab" page is shown with a tab for each of the six gels.
    void ExpectTheTabPageShowsEveryGelTab(const std::string& when)
    {
        SCOPED_TRACE(when);
        ExperimentFrame* window = Window();
        ASSERT_NE(window, nullptr);
        ZoomViewPanel& zoom = *window->GetZoomView();
        ASSERT_EQ(zoom.GetInnerNotebook().GetSelection(), kTabPage);
        GelTableBook* book = zoom.GetTableBook();
        ASSERT_NE(book, nullptr) << "no Tab page";
        EXPECT_TRUE(book->IsShownOnScreen()) << "the Tab page's book is not on the screen";
        // Its tabs run along its bottom: a book larger than the room it
        // is shown in has them cut off.
        const wxRect shown = book->GetScreenRect();
        for (wxWindow* around = book->GetParent(); around != nullptr && !around->IsTopLevel();
             around = around->GetParent()) {
            const wxRect room = around->GetScreenRect();
            EXPECT_TRUE(room.Contains(shown))
                << "the Tab page's book (" << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height
                << ") reaches out of " << around->GetClassInfo()->GetClassName() << " (" << room.x << "," << room.y
                << " " << room.width << "x" << room.height << ")";
        }
        ASSERT_EQ(book->GetPageCount(), EveryGel().size()) << "the Tab page has not one tab per gel";
        for (int page = 0; page < static_cast<int>(book->GetPageCount()); ++page) {
            EXPECT_TRUE(TabShown(*book, page)) << "the tab of " << testgui::DisplayedTabText(*book, page)
                                               << " (page " << page << ") is not shown";
            EXPECT_FALSE(testgui::DisplayedTabText(*book, page).empty()) << "page " << page << " has no gel name";
        }
    }

    // Nothing the toolkit logged while `log` lived.
    static void ExpectNothingLogged(const testgui::GtkLogWatch& log)
    {
        std::size_t complaints = 0;
        for (const testgui::GtkLogEntry& entry : log.Entries())
            complaints += FromTheToolkit(entry) ? 1 : 0;
        EXPECT_EQ(complaints, 0u) << "GTK logged criticals or warnings:\n"
                                  << log.Summary() << testgui::DescribeUndersizedWindows();
    }
};

// Analysis, the tenth step, with the six gels in the analysis (the chart
// book below the zoom view), all six taken at once into the zoom view and the table, the
// "Tab" page and the spot table shown: every page of the window and of the
// chart book is turned to, and the operation history's View and Return
// rebuild the window, each time turning every page again.
TEST_P(NotebookLayoutGui, TurningEveryPageAtTheAnalysisStepLogsNothingAndKeepsTheGelTabs)
{
    ASSERT_TRUE(testgui::GtkLogWatch::Available());
    testgui::GtkLogWatch log;
    ASSERT_NE(OpenBatchExperiment(), nullptr);
    GoToStep(111);
    IncludeEveryGel();
    TakeEveryGelToZoomViewAndTable();
    ASSERT_FALSE(HasFatalFailure());
    ExpectTheTabPageShowsEveryGelTab("six gels taken at once");
    Screenshot("notebook-layout-step10-tab-page");

    TurnEveryPageOfTheWindow();
    ASSERT_FALSE(HasFatalFailure());
    ExpectTheTabPageShowsEveryGelTab("every page turned");

    ViewStateBefore("NORMALIZE_SPOTS");
    ASSERT_FALSE(HasFatalFailure());
    TurnEveryPageOfTheWindow();
    ClickReturn();
    ASSERT_FALSE(HasFatalFailure());
    TurnEveryPageOfTheWindow();
    ExpectTheTabPageShowsEveryGelTab("after View and Return");
    Screenshot("notebook-layout-step10-tab-page-after-return");
    ExpectNothingLogged(log);
}

// An experiment closed with gel views in its zoom view, its gels all out of
// the analysis, opened again: Browse > Take to Zoom View and Table with the
// six gels, then the "Tab" page, which shows a tab for each; turning every
// page keeps them.
TEST_P(NotebookLayoutGui, ReopenedWithGelViewsTheTabPageKeepsItsGelTabs)
{
    ASSERT_TRUE(testgui::GtkLogWatch::Available());
    testgui::GtkLogWatch log;
    ASSERT_NE(OpenBatchExperiment(), nullptr);
    TakeGelsToZoomView({{0, 0}, {1, 0}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ChooseMenuItem(cmd::kCloseExperiment)) << "File > Close Experiment is disabled";
    RunIdle();
    ASSERT_NE(OpenBatchExperiment(), nullptr);
    testgui::Settle(Frame());
    ASSERT_FALSE(Window()->GetZoomView()->GetViewSet().GetViews().empty()) << "the zoom view came back empty";

    TakeEveryGelToZoomViewAndTable();
    ASSERT_FALSE(HasFatalFailure());
    ExpectTheTabPageShowsEveryGelTab("reopened, six gels taken");
    Screenshot("notebook-layout-reopened-tab-page");
    TurnEveryPageOfTheWindow();
    ASSERT_FALSE(HasFatalFailure());
    ExpectTheTabPageShowsEveryGelTab("reopened, every page turned");
    ExpectNothingLogged(log);
}

// Every gel in the analysis: Tools > Analysis Sets... with a new set, its
// "Range Conditions" page and back, and View > Label Properties... with
// each of its pages and each page of the "Border" page's colour notebook.
TEST_P(NotebookLayoutGui, TheNotebooksOfTheAnalysisSetsAndLabelPropertiesWindowsLogNothing)
{
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(testgui::GtkLogWatch::Available());
    testgui::GtkLogWatch log;
    ASSERT_TRUE(ChooseMenuItem(cmd::kAnalysisSets)) << "Tools > Analysis Sets... is disabled";
    auto* sets = rows::ShownWindow<AnalysisSetFrame>();
    ASSERT_NE(sets, nullptr) << "the menu opened no analysis-sets window";
    testgui::Settle(*sets);
    EXPECT_TRUE(rows::ChooseWindowMenuItem(*sets, analysis_set_commands::kNewSet)) << "New > Analysis Set is disabled";
    TurnEveryPage(sets->Notebook());
    testgui::Settle(*sets);
    sets->Close(true);
    RunIdle();

    bool shown = false;
    testgui::ExpectModal(testgui::RunModalThen([this, &shown](wxDialog& dialog) {
        shown = dynamic_cast<LabelPropertiesDialog*>(&dialog) != nullptr;
        testgui::Settle(dialog);
        std::vector<wxBookCtrlBase*> books;
        OutermostBooks(dialog, books);
        for (wxBookCtrlBase* book : books)
            TurnEveryPage(*book);
        testgui::Settle(dialog);
        dialog.EndModal(wxID_CANCEL);
    }));
    ASSERT_TRUE(ChooseMenuItem(cmd::kLabelProperties)) << "View > Label Properties... is disabled";
    RunIdle();
    EXPECT_TRUE(shown) << "no Spot Label Properties dialog";
    ExpectNothingLogged(log);
}

TQ_PROGRAM_ENGINES(NotebookLayoutGui);

}  // namespace
}  // namespace programtest
