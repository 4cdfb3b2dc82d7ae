// The notebooks of the experiment window as a person turns their pages with
// every gel of the batch experiment in view: GTK lays each page out in the
// room its notebook really gets, whenever that room changes (another page,
// the chart book appearing below the zoom view, the window rebuilt by the
// operation history's View and Return, gel views taken in at once, the
// window opened again, the overview's sash dragged as far up as it goes),
// so it logs neither a critical nor a warning, and the "Tab" page keeps the
// tabs of its gels. The analysis-sets window's "Select Analysis Set" dialog
// opens without a word from GTK too.
#include "gui/CommandIds.h"
#include "app/MainFrame.h"
#include "app/OperationHistoryDialog.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "gui/SmallestHeight.h"
#include "model/results/AnalysisSetCommandStates.h"
#include "model/results/AnalysisSetList.h"
#include "results/AnalysisSetFrame.h"
#include "results/AnalysisSetTreeCtrl.h"
#include "viewer/LabelPropertiesDialog.h"
#include "viewer/GelTableBook.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewPage.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/CommandRowHelpers.h"
#include "tests/program/GtkInput.h"
#include "tests/program/ProgramHarness.h"
#include "tests/support/GtkLogWatch.h"

#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>

namespace programtest {
namespace {

// The zoom view's "Tab" page, after "Overview" and "Grid".
constexpr int kTabPage = 2;
// How far below the top of the overview page the sash is dragged: the gel
// panels would keep about this much.
constexpr int kSmallZoomView = 60;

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

    // Analysis, the tenth step, with every gel in the analysis (the chart
    // book below the zoom view), all six taken into the zoom view and the
    // table at once, the "Tab" page shown.
    void EnterAnalysisWithEveryGelOnTheTabPage()
    {
        EnterState(State::Step111);
        ASSERT_FALSE(HasFatalFailure());
        TakeEveryGelToZoomViewAndTable();
    }

    // File > Close Experiment, then File > Open of it again; the zoom
    // view's "Tab" page shown.
    void CloseAndOpenAgain()
    {
        ASSERT_TRUE(ChooseMenuItem(cmd::kCloseExperiment)) << "File > Close Experiment is disabled";
        RunIdle();
        ASSERT_NE(OpenBatchExperiment(), nullptr);
        ShowTheTabPage();
    }

    void ShowTheTabPage()
    {
        testgui::Settle(Frame());
        Window()->GetZoomView()->SelectNotebookPage(kTabPage);
        RunIdle();
        testgui::Settle(Frame());
    }

    // The overview page's sash dragged with the mouse, as a person drags
    // it, to `y` pixels below the top of the page.
    void DragOverviewSashTo(int y)
    {
        ASSERT_TRUE(gtkinput::PointerAvailable()) << "the X server takes no synthetic pointer input (XTEST)";
        OverviewPage& page = *Window()->GetOverviewPage();
        ASSERT_TRUE(page.IsSplit()) << "no chart book below the zoom view";
        // Where GTK has placed the page by now.
        gtkinput::DeliverQueuedEvents();
        testgui::Settle(Frame());
        const wxPoint top = page.GetScreenPosition();
        const int x = top.x + page.GetClientSize().x / 2;
        const wxPoint grip(x, top.y + page.GetSashPosition() + page.GetSashSize() / 2);
        gtkinput::MovePointer(grip);
        gtkinput::DeliverQueuedEvents();
        gtkinput::PressButton();
        gtkinput::DeliverQueuedEvents();
        // In steps, as a hand moves.
        for (int at = grip.y; at > top.y + y; at -= 20) {
            gtkinput::MovePointer(wxPoint(x, at));
            gtkinput::DeliverQueuedEvents();
        }
        gtkinput::MovePointer(wxPoint(x, top.y + y));
        gtkinput::DeliverQueuedEvents();
        gtkinput::ReleaseButton();
        gtkinput::DeliverQueuedEvents();
        RunIdle();
        testgui::Settle(Frame());
    }

    // The zoom view and the chart book each keep at least the height their
    // contents need.
    void ExpectBothPanesKeepTheirRoom(const std::string& when)
    {
        SCOPED_TRACE(when);
        OverviewPage& page = *Window()->GetOverviewPage();
        ZoomViewPanel& zoom = page.GetZoomView();
        OverviewChartBook& charts = page.GetChartBook();
        EXPECT_GE(zoom.GetSize().y, SmallestHeight(zoom)) << "the zoom view got less than its tabs and views need";
        EXPECT_GE(charts.GetSize().y, SmallestHeight(charts)) << "the chart book got less than its tabs and table need";
    }

    int AverageGels()
    {
        Experiment& experiment = Window()->GetExperiment();
        int averages = 0;
        for (int g = 0; g < experiment.GetCount(); ++g)
            for (int i = 0; i < experiment.Item(g)->GetCount(); ++i)
                averages += experiment.Item(g)->Item(i)->IsAverageGel() ? 1 : 0;
        return averages;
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

// Every gel in the analysis (the chart book below the zoom view), all six
// taken into the zoom view and the table, the "Tab" page shown: the
// experiment closed and opened again, and once more after the program
// ended and started again, shows its gel tabs each time and GTK logs
// nothing, neither while the window is made nor while it is laid out.
TEST_P(NotebookLayoutGui, EveryOpeningOfAnExperimentWithGelTabsLogsNothing)
{
    EnterAnalysisWithEveryGelOnTheTabPage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(testgui::GtkLogWatch::Available());
    testgui::GtkLogWatch log;
    for (int opening = 1; opening <= 2; ++opening) {
        CloseAndOpenAgain();
        ASSERT_FALSE(HasFatalFailure());
        ExpectTheTabPageShowsEveryGelTab("opened again, time " + std::to_string(opening));
        ExpectBothPanesKeepTheirRoom("opened again, time " + std::to_string(opening));
    }
    StopProgram();
    StartProgram();
    ASSERT_NE(OpenBatchExperiment(), nullptr);
    ShowTheTabPage();
    ExpectTheTabPageShowsEveryGelTab("the first opening after a new start");
    Screenshot("notebook-layout-opened-again-tab-page");
    ExpectNothingLogged(log);
}

// The overview's sash dragged up until the gel panels would keep 60
// pixels: it stops where the zoom view keeps its tabs and a gel view's
// tool bar and scroll bars. Average gels made with the gel panels in that
// room, every page turned (the six gels' "Grid" scrolls rather than squeeze
// them), and the window opened again with that sash: GTK logs nothing.
TEST_P(NotebookLayoutGui, ASmallOverviewPaneKeepsWhatTheZoomViewNeedsAndLogsNothing)
{
    EnterAnalysisWithEveryGelOnTheTabPage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(testgui::GtkLogWatch::Available());
    testgui::GtkLogWatch log;
    const int before = Window()->GetOverviewPage()->GetSashPosition();
    DragOverviewSashTo(kSmallZoomView);
    ASSERT_FALSE(HasFatalFailure());
    const int dragged = Window()->GetOverviewPage()->GetSashPosition();
    EXPECT_LT(dragged, before) << "the drag did not move the sash";
    EXPECT_GT(dragged, kSmallZoomView) << "the zoom view was given less than it needs";
    ExpectBothPanesKeepTheirRoom("the sash dragged up");
    ExpectTheTabPageShowsEveryGelTab("the sash dragged up");
    Screenshot("notebook-layout-small-overview-pane");

    // The average gels come as gel panels on the zoom view's "Overview".
    GoToStep(110);
    TickCreateAverageGels();
    ASSERT_FALSE(HasFatalFailure());
    Window()->GetNotebook().SelectPageOf(Window()->GetOverviewPage());
    Window()->GetZoomView()->SelectNotebookPage(0);
    RunIdle();
    GoToStep(111);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(AverageGels(), 2) << "one average gel per group";
    testgui::Settle(Frame());
    ExpectBothPanesKeepTheirRoom("average gels made");
    Screenshot("notebook-layout-small-overview-pane-average-gels");
    TurnEveryPageOfTheWindow();
    ASSERT_FALSE(HasFatalFailure());

    CloseAndOpenAgain();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_LT(Window()->GetOverviewPage()->GetSashPosition(), before) << "the dragged sash was not kept";
    ExpectBothPanesKeepTheirRoom("opened again with the sash up");
    ExpectTheTabPageShowsEveryGelTab("opened again with the sash up");
    ExpectNothingLogged(log);
}

// Tools > Analysis Sets..., New > Analysis Set, New > Set Operation > AND,
// then a right click on the red "?" of the new operation and its popup's
// "Choose Analysis Set...": the "Select Analysis Set" dialog shows the sets
// that may be picked, in a list with room for its scroll bar, and GTK logs
// nothing. Without another set the list is empty and nothing is selected.
TEST_P(NotebookLayoutGui, TheSelectAnalysisSetDialogLogsNothing)
{
    namespace c = analysis_set_commands;
    struct Row {
        const char* name;
        int plainSets;  // sets made before the operation
    };
    const Row rows[] = {{"no other set", 0}, {"one other set", 1}};
    EnterState(State::Step111);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(gtkinput::PointerAvailable()) << "the X server takes no synthetic pointer input (XTEST)";
    ASSERT_TRUE(testgui::GtkLogWatch::Available());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testgui::GtkLogWatch log;
        ASSERT_TRUE(ChooseMenuItem(cmd::kAnalysisSets)) << "Tools > Analysis Sets... is disabled";
        auto* sets = rows::ShownWindow<AnalysisSetFrame>();
        ASSERT_NE(sets, nullptr) << "the menu opened no analysis-sets window";
        testgui::Settle(*sets);
        const int before = sets->List().SetCount();
        for (int i = 0; i <= row.plainSets; ++i)
            ASSERT_TRUE(rows::ChooseWindowMenuItem(*sets, c::kNewSet)) << "New > Analysis Set is disabled";
        ASSERT_TRUE(rows::ChooseWindowMenuItem(*sets, c::kNewAnd)) << "New > Set Operation > AND is disabled";
        testgui::Settle(*sets);
        // The first operand of the new operation: the red "?".
        AnalysisSetTreeCtrl& tree = sets->Tree();
        wxTreeItemIdValue cookie;
        wxTreeItemId last = tree.GetLastChild(tree.GetRootItem());
        wxTreeItemId operand;
        for (wxTreeItemId child = tree.GetFirstChild(last, cookie); child.IsOk() && !operand.IsOk();
             child = tree.GetNextChild(last, cookie)) {
            wxTreeItemIdValue inner;
            if (tree.KindOf(child) == AnalysisSetTreeCtrl::Kind::Operation)
                operand = tree.GetFirstChild(child, inner);
        }
        ASSERT_TRUE(operand.IsOk()) << "the new operation shows no operand";
        EXPECT_EQ(tree.GetItemText(operand), "?");
        tree.EnsureVisible(operand);
        testgui::Settle(*sets);
        wxRect item;
        ASSERT_TRUE(tree.GetBoundingRect(operand, item, true));

        PopupSeen popup;
        AnswerNextPopup(c::kChooseOperand, popup);
        bool shown = false;
        testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
            shown = true;
            testgui::Settle(dialog);
            EXPECT_EQ(dialog.GetTitle(), "Select Analysis Set");
            wxListBox* list = nullptr;
            for (wxWindow* child : dialog.GetChildren())
                list = list != nullptr ? list : dynamic_cast<wxListBox*>(child);
            EXPECT_NE(list, nullptr) << "no list of sets";
            if (list != nullptr) {
                EXPECT_EQ(static_cast<int>(list->GetCount()), before + row.plainSets);
                EXPECT_GE(list->GetSize().y, SmallestHeight(*list)) << "the list is shorter than its scroll bars";
            }
            testgui::SaveScreenshot(dialog, std::string("select-analysis-set-") + (row.plainSets > 0 ? "one-set" : "empty"));
            dialog.EndModal(wxID_CANCEL);
        }));
        // The right button on the item, through the X server.
        gtkinput::ClickAt(tree.ClientToScreen(item.GetPosition() + item.GetSize() / 2), 3);
        RunIdle();
        EXPECT_TRUE(popup.shown) << "the right click showed no popup";
        EXPECT_TRUE(popup.chosen) << "the popup has no enabled \"Choose Analysis Set...\"";
        EXPECT_TRUE(shown) << "no \"Select Analysis Set\" dialog";
        EXPECT_EQ(tree.GetItemText(operand), "?") << "Cancel picked a set";
        sets->Close(true);
        RunIdle();
        ExpectNothingLogged(log);
    }
}

TQ_PROGRAM_ENGINES(NotebookLayoutGui);

}  // namespace
}  // namespace programtest
