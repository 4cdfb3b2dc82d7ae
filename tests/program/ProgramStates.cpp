// The states of the batch experiment, reached as a person reaches them:
// File > Open, the step bar's arrows, clicks on gel panels, menu commands,
// the operation history's buttons and a click on the match matrix.
#include "tests/program/ProgramHarness.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/OperationHistoryDialog.h"
#include "app/Startup.h"
#include "gui/WindowHelpers.h"
#include "compare/MatchMatrixCanvas.h"
#include "compare/MatchMatrixFrame.h"
#include "compare/MatchMatrixPanel.h"
#include "compare/PairMatchWindow.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DatabaseManagerMySQL.h"
#include "core/database/odbc/OdbcConnection.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/journal/OperationHistoryRows.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/BatchExperiment.h"
#include "tests/support/TestEnv.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>

namespace programtest {

const char* StateName(State state)
{
    switch (state) {
    case State::NoExperiment: return "no experiment";
    case State::Step101: return "step 101";
    case State::Step103: return "step 103";
    case State::Step103Selection: return "step 103 with a spot selection";
    case State::Step111: return "step 111";
    case State::ReadOnly: return "read-only";
    case State::HistoryView: return "history view";
    case State::PairMatch: return "pair match shown";
    }
    return "?";
}

std::vector<State> AllStates()
{
    return {State::NoExperiment, State::Step101,  State::Step103,     State::Step103Selection,
            State::Step111,      State::ReadOnly, State::HistoryView, State::PairMatch};
}

namespace {

constexpr int kSelectAllSpots = 1981;
constexpr int kIncludeInAnalysis = 1945;

}  // namespace

void ProgramGui::EnterState(State state)
{
    SCOPED_TRACE(StateName(state));
    if (state == State::NoExperiment)
        return;
    if (state == State::ReadOnly) {
        if (Engine() == dbtest::Engine::SQLite)
            GTEST_SKIP() << "the SQLite file has one user: no one else can hold an experiment";
        // Another user has the experiment open: the lock is taken on a
        // connection of its own, and the open asks whether to go on.
        const std::string name = kBatchExperiment;
        const int id = ExperimentStore(Database()).FindExperimentByName(&name, 0);
        ASSERT_NE(id, 0);
        std::shared_ptr<odbc::Connection> other = odbc::SystemDriverManager().NewConnection();
        ASSERT_TRUE(other->Open(dbtest::MariaDbConnectionFor(DatabaseCopyName())));
        other->ResetStatement();
        ASSERT_TRUE(odbc::Succeeded(
            other->ExecDirect("SELECT GET_LOCK('" + DatabaseManagerMySQL::LockName(DatabaseCopyName(), id) + "', 0)")));
        otherUser_ = other;
        std::string asked;
        ASSERT_NE(OpenBatchExperiment(&asked), nullptr);
        EXPECT_NE(asked.find("locked"), std::string::npos) << asked;
        ASSERT_TRUE(Window()->GetExperiment().IsReadOnly());
    } else {
        ASSERT_NE(OpenBatchExperiment(), nullptr);
    }
    switch (state) {
    case State::Step101:
        GoToStep(101);
        TakeGelsToZoomView({{0, 0}});
        break;
    case State::Step103:
    case State::Step103Selection:
        GoToStep(103);
        TakeGelsToZoomView({{0, 0}});
        if (state == State::Step103Selection) {
            ASSERT_TRUE(ChooseMenuItem(kSelectAllSpots)) << "Edit > Select All Spots is disabled";
        }
        break;
    case State::Step111:
    case State::ReadOnly:
    case State::HistoryView:
        IncludeEveryGel();
        TakeGelsToZoomView({{0, 0}});
        ASSERT_TRUE(ChooseMenuItem(kSelectAllSpots)) << "Edit > Select All Spots is disabled";
        if (state == State::HistoryView)
            ViewStateBefore("NORMALIZE_SPOTS");
        break;
    case State::PairMatch:
        IncludeEveryGel();
        ShowPairMatch();
        break;
    default: break;
    }
    RunIdle();
}

void ProgramGui::IncludeEveryGel()
{
    ExperimentFrame* window = Window();
    ASSERT_NE(window, nullptr);
    window->GetZoomView()->GetInnerNotebook().SetSelection(0);
    RunIdle();
    for (int group = 0; group < 2; ++group) {
        for (int gel = 0; gel < kGelsPerGroup; ++gel)
            ClickGelPanel(group, gel, group + gel > 0);
    }
    ASSERT_TRUE(ChooseMenuItem(kIncludeInAnalysis)) << "Browse > Include in Analysis is disabled";
}

void ProgramGui::RestartProgram()
{
    SetPopupPresenter({});
    if (frame_) {
        frame_->Close(true);
        testgui::ProcessPendingEvents();
    }
    testgui::DestroyTopLevelWindows();
    StopApplication();
    ForgetProgramCaches();
    otherUser_.reset();
    if (!databaseName_.empty())
        DropDatabaseCopy(databaseName_);
    databaseName_.clear();
    RestoreAccount();
    if (HasFatalFailure())
        return;
    StartProgram();
}

OperationHistoryDialog* ProgramGui::OpenOperationHistory()
{
    if (!ChooseMenuItem(cmd::kOperationHistory)) {
        ADD_FAILURE() << "Tools > Operation History / Undo... is disabled";
        return nullptr;
    }
    for (wxWindow* top : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<OperationHistoryDialog*>(top); dialog && !dialog->IsBeingDeleted())
            return dialog;
    }
    ADD_FAILURE() << "no operation history window";
    return nullptr;
}

void ProgramGui::ViewStateBefore(const std::string& type)
{
    OperationHistoryDialog* history = OpenOperationHistory();
    ASSERT_NE(history, nullptr);
    OperationHistoryList& list = *history->List();
    long row = -1;
    for (long i = list.GetItemCount() - 1; i >= 0 && row < 0; --i) {
        for (int column = 0; column < list.GetColumnCount(); ++column) {
            if (list.GetItemText(i, column) == wxString::FromUTF8(type))
                row = i;
        }
    }
    ASSERT_GE(row, 0) << "no " << type << " row in the operation history";
    testgui::SelectListRow(list, row);
    testgui::Click(*history->ViewButton());
    RunIdle();
    ASSERT_NE(Database().HistoryOperation(), 0) << "the history view did not start";
}

void ProgramGui::ShowPairMatch()
{
    ExperimentFrame* window = Window();
    ASSERT_NE(window, nullptr);
    wxNotebook& pages = window->GetNotebook();
    for (size_t i = 0; i < pages.GetPageCount(); ++i) {
        if (pages.GetPageText(i) == "Pair-Matches")
            pages.SetSelection(i);
    }
    RunIdle();
    MatchMatrixFrame* matrix = window->GetPairMatchesPage();
    ASSERT_NE(matrix, nullptr);
    testgui::Settle(*window);
    MatchMatrixCanvas& canvas = matrix->GetMatrixPanel()->GetCanvas();
    const MatchMatrixGeometry& grid = canvas.Geometry();
    // The pointer over a cell says in the status line whether the pair has
    // a match ("Vectors: ..."); the first such cell is clicked.
    for (int row = 1; row <= grid.rows && matrix->GetPairMatchWindow() == nullptr; ++row) {
        for (int column = 1; column <= grid.columns; ++column) {
            if (column == row)
                continue;
            const int x = grid.CellLeft(column) + grid.cellWidth / 2;
            const int y = grid.CellTop(row) + grid.cellHeight / 2;
            testgui::SendMouse(canvas, wxEVT_MOTION, x, y);
            if (!Frame().GetStatusBar()->GetStatusText(0).StartsWith("Vectors:"))
                continue;
            testgui::SendMouse(canvas, wxEVT_LEFT_DOWN, x, y);
            testgui::SendMouse(canvas, wxEVT_LEFT_UP, x, y);
            RunIdle();
            break;
        }
    }
    ASSERT_NE(matrix->GetPairMatchWindow(), nullptr) << "no pair match window after a click on a matrix cell";
}

}  // namespace programtest
