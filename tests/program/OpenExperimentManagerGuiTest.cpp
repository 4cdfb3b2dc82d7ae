// The experiment manager (File > Open Experiment..., Ctrl+O) on an
// experiment that is open in a window of the program: Delete is refused
// with the window named and deletes once the window is closed, leaving no
// current row of the experiment; Rename retitles the window, and an undo
// of the rename brings the old title back; Load shows the open window
// instead of making a second one. And the operation history after
// Options > Delete Operation History: View and Undo only where the state
// is whole.
#include "app/MainFrame.h"
#include "app/OperationHistoryDialog.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/journal/HistoryPurgeMarks.h"
#include "gui/CommandIds.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentManagerDialog.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/ExperimentSearchList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/ManagerRules.h"
#include "workspace/NewExperimentDialog.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/GtkInput.h"
#include "tests/program/ProgramHarness.h"

#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

namespace programtest {
namespace {

// The tables that keep an experiment's rows under its own id.
constexpr const char* kExperimentTables[] = {"tqt_object_info", "tqt_spots", "tqt_spot_superspots",
                                             "tqt_superspot_sets", "tqt_analysis_sets"};

class OpenExperimentManagerGui : public ProgramGui {
protected:
    // Ctrl+O, as the user presses it; `act` runs in the manager once its
    // first search has filled the list, and ends it (Load or Cancel).
    void InManager(const std::function<void(ExperimentManagerDialog&)>& act)
    {
        bool shown = false;
        testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& dialog) {
            auto* manager = dynamic_cast<ExperimentManagerDialog*>(&dialog);
            if (manager == nullptr) {
                ADD_FAILURE() << testgui::DescribeDialog(dialog);
                dialog.EndModal(wxID_CANCEL);
                return;
            }
            shown = true;
            manager->CallAfter([manager, &act] {
                act(*manager);
                if (manager->IsModal())
                    testgui::Click(*manager->FindWindow(ExperimentManagerDialog::kCancelId));
            });
        }));
        EXPECT_TRUE(PressKey("Ctrl+O")) << "Ctrl+O reached no menu item";
        EXPECT_TRUE(shown) << "Ctrl+O opened no experiment manager";
        RunIdle();
    }

    static int RowOf(ExperimentSearchList& list, const std::string& name)
    {
        for (int row = 0; row < list.RowCount(); ++row) {
            if (list.NameOf(row) == name)
                return row;
        }
        return -1;
    }

    // Selects the rows of the names, as clicks with Ctrl do; false (and the
    // test failed) when one is not listed.
    static bool SelectRows(ExperimentManagerDialog& manager, const std::vector<std::string>& names)
    {
        ExperimentSearchList& list = *manager.List();
        for (const int row : list.SelectedRows())
            list.SetItemState(row, 0, wxLIST_STATE_SELECTED);
        for (const std::string& name : names) {
            const int row = RowOf(list, name);
            if (row < 0) {
                ADD_FAILURE() << "the manager does not list \"" << name << "\"";
                return false;
            }
            testgui::SelectListRow(list, row);
        }
        return true;
    }

    // Ctrl+O, the experiment's row, Delete, its message box answered
    // `answer` (its text in `told`); whether the manager lists the
    // experiment afterwards.
    bool DeleteInManager(const std::string& name, int answer, std::string& told)
    {
        bool listed = true;
        InManager([&](ExperimentManagerDialog& manager) {
            if (!SelectRows(manager, {name}))
                return;
            testgui::AnswerNextModal(answer, &told);
            EXPECT_TRUE(gtkinput::ClickTool(*manager.Tools(), ExperimentManagerDialog::kDeleteId));
            testgui::ProcessPendingEvents();
            listed = RowOf(*manager.List(), name) >= 0;
            testgui::Settle(manager);
            testgui::SaveScreenshot(manager, answer == wxID_OK ? "experiment-manager-open-experiment-kept"
                                                               : "experiment-manager-closed-experiment-deleted");
        });
        return listed;
    }

    // The text of the main window's tab that shows the window.
    std::string TabTextOf(ExperimentFrame& window)
    {
        auto* tabs = dynamic_cast<wxNotebook*>(Frame().GetClientWindow());
        if (tabs == nullptr)
            return window.GetTitle().utf8_string();
        for (size_t page = 0; page < tabs->GetPageCount(); ++page) {
            if (tabs->GetPage(page) == &window)
                return testgui::DisplayedTabText(*tabs, static_cast<int>(page));
        }
        return {};
    }

    // The experiment's rows that are current, in every table that keeps
    // them under its id.
    int CurrentRowsOf(int experimentId)
    {
        int rows = 0;
        for (const char* table : kExperimentTables)
            rows += Count(std::string("SELECT COUNT(*) FROM ") + table +
                          " WHERE valid_to IS NULL AND exper_id = " + std::to_string(experimentId));
        return rows;
    }

    // Set Group Name from the first group panel's popup, answered `name`.
    void RenameFirstGroup(ExperimentFrame& window, const std::string& name)
    {
        wxNotebook& inner = window.GetZoomView()->GetInnerNotebook();
        inner.SetSelection(0);
        RunIdle();
        GroupContainer& groups = window.GetZoomView()->GetExperimentPanel().GetGroupContainer();
        ASSERT_GT(groups.GetCount(), 0);
        GroupPanel& group = *groups.GetGroupPanel(0);
        PopupSeen seen;
        AnswerNextPopup(cmd::kSetGroupName, seen);
        testgui::ExpectModal([&name](wxDialog& dialog) {
            dynamic_cast<wxTextEntryDialog&>(dialog).SetValue(wxString::FromUTF8(name));
            return static_cast<int>(wxID_OK);
        });
        testgui::SendMouse(group, wxEVT_MOTION, 30, 8);
        testgui::SendMouse(group, wxEVT_RIGHT_DOWN, 30, 8);
        testgui::SendMouse(group, wxEVT_RIGHT_UP, 30, 8);
        RunIdle();
        ASSERT_TRUE(seen.chosen) << "the group panel's popup offered no Set Group Name";
    }
};

// Regression: the manager deleted an experiment open in a window without a
// word; the window stayed, and its edits and its close wrote current rows
// of the deleted experiment.
TEST_P(OpenExperimentManagerGui, DeleteOfAnExperimentOpenInAWindowIsRefusedNamingTheWindowUntilItIsClosed)
{
    ExperimentFrame* window = OpenBatchExperiment();
    ASSERT_NE(window, nullptr);
    const int experimentId = window->GetExperiment().DatabaseId();
    const std::string title = window->GetTitle().utf8_string();
    const int deletes = Operations("DELETE_EXPERIMENT");

    std::string told;
    EXPECT_TRUE(DeleteInManager(kBatchExperiment, wxID_OK, told)) << "the manager no longer lists the open experiment";
    EXPECT_EQ(told, "Tessarune: " + OpenExperimentsNotDeletedMessage({{kBatchExperiment, title}}));
    EXPECT_EQ(Operations("DELETE_EXPERIMENT"), deletes);
    ASSERT_EQ(Window(), window) << "the refusal closed or replaced the window";

    // The window goes on with a live experiment: what it writes, its close
    // included, belongs to a stored experiment.
    const std::string groupRenames =
        "SELECT COUNT(*) FROM tqt_operations WHERE oper_type = 'MODIFY_GROUP_NAME' AND exper_id = " +
        std::to_string(experimentId);
    const int renamesBefore = Count(groupRenames);
    RenameFirstGroup(*window, "renamed control");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Count(groupRenames), renamesBefore + 1);
    ASSERT_TRUE(ChooseMenuItem(cmd::kCloseExperiment)) << "File > Close Experiment is disabled";
    RunIdle();
    ASSERT_EQ(Window(), nullptr) << "the window did not close";
    EXPECT_GT(CurrentRowsOf(experimentId), 0);

    // With the window closed the same Delete deletes it, and nothing of it
    // stays current.
    std::string asked;
    EXPECT_FALSE(DeleteInManager(kBatchExperiment, wxID_YES, asked)) << "the deleted experiment is still listed";
    EXPECT_EQ(asked, std::string("Tessarune: ") + DeleteQuestion({kBatchExperiment}));
    EXPECT_EQ(Operations("DELETE_EXPERIMENT"), deletes + 1);
    EXPECT_EQ(CurrentRowsOf(experimentId), 0) << "rows of the deleted experiment are still current";
}

// Regression: a rename in the manager (or an undo that brought the old name
// back) left the old name on the window's tab and on its experiment panel.
TEST_P(OpenExperimentManagerGui, RenameOfAnOpenExperimentRetitlesItsWindowAndItsUndoBringsTheOldTitleBack)
{
    ExperimentFrame* window = OpenBatchExperiment();
    ASSERT_NE(window, nullptr);
    const std::string renamed = "renamed run";
    InManager([&](ExperimentManagerDialog& manager) {
        if (!SelectRows(manager, {kBatchExperiment}))
            return;
        ExperimentSearchList& list = *manager.List();
        EXPECT_TRUE(gtkinput::ClickTool(*manager.Tools(), ExperimentManagerDialog::kRenameId));
        testgui::ProcessPendingEvents();
        wxTextCtrl* editor = list.GetEditControl();
        if (editor == nullptr) {
            ADD_FAILURE() << "Rename opened no editor on the row";
            return;
        }
        editor->SetValue(wxString::FromUTF8(renamed));
        // Enter in the editor.
        list.EndEditLabel(false);
        testgui::ProcessPendingEvents();
        EXPECT_GE(RowOf(list, renamed), 0) << "the list does not show the new name";
    });
    EXPECT_EQ(Operations("RENAME_EXPERIMENT"), 1);
    ASSERT_EQ(Window(), window);
    EXPECT_EQ(window->GetExperiment().Name(), renamed);
    EXPECT_EQ(TabTextOf(*window), renamed);
    EXPECT_EQ(window->GetZoomView()->GetExperimentPanel().GetTitle().utf8_string(), renamed);
    window->GetZoomView()->GetInnerNotebook().SetSelection(0);
    Screenshot("experiment-window-renamed-in-manager");

    // The state before the rename, viewed, shows the old name; its undo
    // keeps it.
    ViewStateBefore("RENAME_EXPERIMENT");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(TabTextOf(*window), std::string(kBatchExperiment) + " (read only)");
    UndoShownState();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Window(), window);
    EXPECT_EQ(window->GetExperiment().Name(), kBatchExperiment);
    EXPECT_EQ(TabTextOf(*window), kBatchExperiment);
    EXPECT_EQ(window->GetZoomView()->GetExperimentPanel().GetTitle().utf8_string(), kBatchExperiment);
    Screenshot("experiment-window-rename-undone");
}

// Regression: Load of an experiment already open made a second, writable
// window on it; each wrote over what the other stored.
TEST_P(OpenExperimentManagerGui, LoadOfAnOpenExperimentShowsItsWindowInsteadOfASecondOne)
{
    ExperimentFrame* first = OpenBatchExperiment();
    ASSERT_NE(first, nullptr);
    // A second experiment, made and opened in the manager: its window is the
    // active one.
    const std::string copy = std::string("Copy of ") + kBatchExperiment;
    InManager([&](ExperimentManagerDialog& manager) {
        if (!SelectRows(manager, {kBatchExperiment}))
            return;
        testgui::AnswerNextModal(YesNoCheckDialog::kYes);
        EXPECT_TRUE(gtkinput::ClickTool(*manager.Tools(), ExperimentManagerDialog::kDuplicateId));
        testgui::ProcessPendingEvents();
        if (SelectRows(manager, {copy}))
            testgui::Click(*manager.FindWindow(ExperimentManagerDialog::kLoadId));
    });
    ASSERT_TRUE(WaitUntil([this] { return Windows().size() == 2; }, "the copy's window"));
    ASSERT_NE(Window(), first);
    ExperimentFrame* second = Window();

    // Load of the first, alone and with the copy: the two windows stay the
    // only ones, and the first comes to the front.
    for (const std::vector<std::string>& rows :
         {std::vector<std::string>{kBatchExperiment}, std::vector<std::string>{kBatchExperiment, copy}}) {
        SCOPED_TRACE(rows.size() == 1 ? "the open experiment alone" : "with the other open one");
        InManager([&](ExperimentManagerDialog& manager) {
            if (SelectRows(manager, rows))
                testgui::Click(*manager.FindWindow(ExperimentManagerDialog::kLoadId));
        });
        RunIdle();
        EXPECT_EQ(Windows().size(), 2u) << "a second window of an open experiment";
        EXPECT_EQ(Window(), rows.size() == 1 ? first : second);
        if (rows.size() == 1)
            Screenshot("experiment-window-shown-again-by-load");
        int objects = 0;
        for (ExperimentFrame* window : Windows())
            objects += window->GetExperiment().DatabaseId() == first->GetExperiment().DatabaseId() ? 1 : 0;
        EXPECT_EQ(objects, 1);
    }
}

// Regression: after Options > Delete Operation History the history still
// offered View and Undo before the purge; the undo gave a state without its
// purged rows (the step mark among them).
TEST_P(OpenExperimentManagerGui, AfterAPurgeTheHistoryOffersViewAndUndoOnlyWhereTheStateIsWhole)
{
    ExperimentFrame* window = OpenBatchExperiment();
    ASSERT_NE(window, nullptr);
    const int experimentId = window->GetExperiment().DatabaseId();
    const int step = CurrentStep();
    // An operation that ends rows, then the close that stores the window's
    // state: the purge is chosen at the close.
    RenameFirstGroup(*window, "renamed control");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ChooseMenuItem(cmd::kCloseExperiment)) << "File > Close Experiment is disabled";
    RunIdle();
    ASSERT_EQ(Window(), nullptr);
    const int chosen = Count("SELECT MAX(id) FROM tqt_operations WHERE exper_id = " + std::to_string(experimentId));
    const int renameOperation = Count("SELECT MAX(id) FROM tqt_operations WHERE oper_type = 'MODIFY_GROUP_NAME'");
    ASSERT_LT(renameOperation, chosen);

    DeleteHistoryBefore(chosen);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(HistoryPurgeMarks(Database()).OldestWholeState(experimentId), chosen);

    window = OpenBatchExperiment();
    ASSERT_NE(window, nullptr);
    OperationHistoryDialog* history = OpenOperationHistory();
    ASSERT_NE(history, nullptr);
    OperationHistoryList& list = *history->List();
    ASSERT_GT(list.Rows().Count(), 2u);
    // Every row before the chosen one is greyed, the others are not.
    for (std::size_t row = 0; row < list.Rows().Count(); ++row) {
        const int operation = list.Rows().IdAt(row);
        SCOPED_TRACE("operation " + std::to_string(operation));
        EXPECT_EQ(list.StateBeforeIsWhole(static_cast<long>(row)), operation >= chosen);
        const wxItemAttr* attr = list.OnGetItemAttr(static_cast<long>(row));
        EXPECT_EQ(attr != nullptr && attr->HasTextColour(), operation < chosen);
    }
    const struct {
        const char* name;
        int operation;
        bool whole;
    } rows[] = {
        {"the group rename, before the purge", renameOperation, false},
        {"the close the purge was chosen at", chosen, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const long at = list.Rows().RowOf(row.operation);
        ASSERT_GE(at, 0);
        testgui::SelectListRow(list, at);
        RunIdle();
        EXPECT_EQ(history->ViewButton()->IsEnabled(), row.whole);
        EXPECT_FALSE(history->UndoButton()->IsEnabled());
        const std::string changes = history->ChangeText()->GetValue().utf8_string();
        EXPECT_EQ(changes.rfind(PurgedStateText(row.operation), 0) == 0, !row.whole) << changes;
        if (!row.whole) {
            list.EnsureVisible(at);
            testgui::Settle(*history);
            testgui::SaveScreenshot(*history, "operation-history-purged-rows");
        }
    }
    // The whole state is viewed and undone: the experiment keeps its step.
    testgui::Click(*history->ViewButton());
    RunIdle();
    ASSERT_EQ(Database().HistoryOperation(), chosen);
    UndoShownState();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(CurrentStep(), step) << "the undo lost the step mark";
    EXPECT_EQ(Window()->GetExperiment().Item(0)->Name(), "renamed control");
}

TQ_PROGRAM_ENGINES(OpenExperimentManagerGui);

}  // namespace
}  // namespace programtest
