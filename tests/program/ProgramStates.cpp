// The states of the batch experiment, reached as a person reaches them:
// File > Open, the step bar's arrows, clicks on gel panels, menu commands,
// the operation history's buttons and a click on the match matrix.
#include "tests/program/ProgramHarness.h"

#include "gui/CommandIds.h"
#include "app/MainFrame.h"
#include "app/DeleteOperationHistoryDialog.h"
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
#include "core/experiment/GelGroup.h"
#include "core/journal/OperationHistoryRows.h"
#include "core/settings/SettingDefinition.h"
#include "export/PickerImagePanel.h"
#include "gui/settings/SettingControls.h"
#include "gui/settings/SettingsPanel.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentManagerDialog.h"
#include "workspace/NewExperimentDialog.h"
#include "workspace/ZoomViewPanel.h"

#include "tests/program/BatchExperiment.h"
#include "tests/support/TestEnv.h"

#include <fstream>
#include <sstream>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/wizard.h>

namespace programtest {

// Returns string literals, so the pointer stays valid for the whole run; EnterState puts the text
// into the trace of each failure. The switch has no default, which lets a compiler warn when an
// enumerator has no name here. "?" is left for values that match no single state, such as two bits
// combined.
const char* StateName(State state)
{
    switch (state) {
    case State::NoExperiment: return "no experiment";
    case State::Step101: return "step 101";
    case State::Step103: return "step 103";
    case State::Step103Selection: return "step 103 with one superspot selected";
    case State::Step111: return "step 111";
    case State::ReadOnly: return "read-only";
    case State::HistoryView: return "history view";
    case State::PairMatch: return "pair match shown";
    case State::Step102: return "step 102";
    case State::Step104: return "step 104";
    case State::Step105: return "step 105 with a pair match shown";
    case State::Step110: return "step 110";
    case State::Mfa: return "MFA experiment";
    case State::Picker: return "picker image shown";
    }
    return "?";
}

// The list is kept by hand and is not in bit order. A new state needs an entry here, a name in
// StateName, a path in EnterState and a wider kAllStates, whose 0x3fff covers just the 14 bits 0
// to 13.
std::vector<State> AllStates()
{
    return {State::NoExperiment, State::Step101, State::Step102,     State::Step103,   State::Step103Selection,
            State::Step104,      State::Step105, State::Step110,     State::Step111,   State::ReadOnly,
            State::HistoryView,  State::PairMatch, State::Mfa,       State::Picker};
}

namespace {

// The type "MFA" of the new-experiment dialog.
constexpr int kMfaExperimentType = 1;
// "tif" among the wizard's image types.
constexpr int kTiffType = 2;

}  // namespace

// Both dialog answers are registered before the menu command, because the dialogs run while that
// command is being handled. A failed ASSERT leaves this function alone, so a caller has to look at
// HasFatalFailure() before it uses the experiment.
void ProgramGui::CreateMfaExperiment(const std::string& name)
{
    // File > New Experiment...: the manager, in its new-experiment mode, asks
    // for the name and the type.
    testgui::ExpectModal([](wxDialog& dialog) {
        EXPECT_NE(dynamic_cast<ExperimentManagerDialog*>(&dialog), nullptr) << testgui::DescribeDialog(dialog);
        return static_cast<int>(wxID_NONE);
    });
    testgui::ExpectModal([name](wxDialog& dialog) {
        auto* fresh = dynamic_cast<NewExperimentDialog*>(&dialog);
        EXPECT_NE(fresh, nullptr) << testgui::DescribeDialog(dialog);
        // EXPECT records the failure but lets the lambda run on, and ASSERT cannot be used in a
        // function that returns a value. Cancelling here ends an unexpected dialog instead of
        // reaching through a null pointer.
        if (fresh == nullptr)
            return static_cast<int>(wxID_CANCEL);
        fresh->NameField()->SetValue(wxString::FromUTF8(name));
        fresh->TypeBox()->SetSelection(kMfaExperimentType);
        return static_cast<int>(wxID_OK);
    });
    ASSERT_TRUE(ChooseMenuItem(cmd::kNewExperiment)) << "File > New Experiment... is disabled";
    // The window counts as ready once its client window is shown too. FrameAlive() is asked on
    // each round, before Frame() is touched.
    ASSERT_TRUE(WaitUntil(
        [this] {
            wxWindow* client = FrameAlive() ? Frame().GetClientWindow() : nullptr;
            return Window() != nullptr && client != nullptr && client->IsShown();
        },
        "the new experiment's window"));
    ASSERT_TRUE(Window()->GetExperiment().IsMfaMode()) << "the new experiment is no MFA experiment";

    // Edit > Image Loading Wizard...: the folder of the sets' TIFF files;
    // the default patterns Cy2, Cy3 and Cy5 name the set's three groups, and
    // the Cy2 group is the pooled standard.
    const std::string folder = MfaGelFolder().string();
    testgui::ExpectModal(testgui::RunModalThen([folder](wxDialog& dialog) {
        auto& wizard = dynamic_cast<wxWizard&>(dialog);
        // The pending events are handled after each click, so that the page change is done before
        // the next GetCurrentPage().
        const auto next = [&wizard] {
            testgui::Click(*wizard.FindWindow(wxID_FORWARD));
            testgui::ProcessPendingEvents();
        };
        wxWizardPage* page = wizard.GetCurrentPage();
        ASSERT_NE(page, nullptr);
        Descendant<wxTextCtrl>(*page)->SetValue(wxString::FromUTF8(folder));
        Descendant<wxChoice>(*page)->SetSelection(kTiffType);
        next();
        // The page is fetched anew because next() has moved on; `page` still points to the folder
        // page. Row 0 is the first pattern, Cy2, and its "Yes" makes that group the pooled
        // standard.
        Descendant<wxGrid>(*wizard.GetCurrentPage())->SetCellValue(0, 2, "Yes");
        next();
        next();  // Finish
    }));
    ASSERT_TRUE(ChooseMenuItem(cmd::kImageLoadingWizard)) << "Edit > Image Loading Wizard... is disabled";
    RunIdle();
    // The gels are summed over all groups. Each set brings three images, one per dye, so two sets
    // must give 6.
    int gels = 0;
    Experiment& experiment = Window()->GetExperiment();
    for (int g = 0; g < experiment.GetCount(); ++g)
        gels += experiment.Item(g)->GetCount();
    ASSERT_EQ(gels, 3 * kMfaSets) << "the wizard did not add the MFA gels";
}

// The chooser is replaced only while the command runs. The title it was asked with is kept, which
// also shows that the command really came to ask for a file.
void ProgramGui::LoadPickerImage(const std::filesystem::path& file)
{
    // The open dialog of "Load Picker Image..." answered with the file.
    std::string asked;
    PickerImagePanel::PathChooser previous = PickerImagePanel::SetPathChooser(
        [&asked, file](const std::string& title, const std::string&, const std::string&) {
            asked = title;
            return file.string();
        });
    const bool sent = ChooseMenuItem(cmd::kLoadPickerImage);
    // The former chooser goes back before any ASSERT can return. The temporary one holds a
    // reference to the local `asked` and must not outlive this call.
    PickerImagePanel::SetPathChooser(std::move(previous));
    ASSERT_TRUE(sent) << "File > Spot Picker > Load Picker Image... is disabled";
    EXPECT_EQ(asked, "Select picker image file");
    RunIdle();
    ExperimentFrame* window = Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->GetSpotPickerPage() != nullptr && window->GetSpotPickerPage()->HasPickerImage())
        << "no picker image after Load Picker Image...";
}

// NoExperiment and Mfa are finished before the batch experiment is opened; the other states open
// it first and then take their own steps in the switch. A failure inside a helper ends that helper
// only, so tests check HasFatalFailure() after this call.
void ProgramGui::EnterState(State state)
{
    SCOPED_TRACE(StateName(state));
    if (state == State::NoExperiment)
        return;
    if (state == State::Mfa) {
        CreateMfaExperiment();
        if (HasFatalFailure())
            return;
        TakeGelsToZoomView({{0, 0}});
        RunIdle();
        return;
    }
    if (state == State::ReadOnly) {
        // GTEST_SKIP returns from this function only; a test body that calls it goes on unless it
        // asks IsSkipped() itself.
        if (Engine() == dbtest::Engine::SQLite)
            GTEST_SKIP() << "the SQLite file has one user: no one else can hold an experiment";
        // Another user has the experiment open: the lock is taken on a
        // connection of its own, and the open asks whether to go on.
        const std::string name = kBatchExperiment;
        const int id = ExperimentStore(Database()).FindExperimentByName(&name, 0);
        ASSERT_NE(id, 0);
        // A named lock of the server belongs to the session that took it, and the same session
        // could take it again. Only a second connection can therefore stand for another user. The
        // timeout of 0 makes GET_LOCK answer at once instead of waiting.
        std::shared_ptr<odbc::Connection> other = odbc::SystemDriverManager().NewConnection();
        ASSERT_TRUE(other->Open(dbtest::MariaDbConnectionFor(DatabaseCopyName())));
        other->ResetStatement();
        ASSERT_TRUE(odbc::Succeeded(
            other->ExecDirect("SELECT GET_LOCK('" + DatabaseManagerMySQL::LockName(DatabaseCopyName(), id) + "', 0)")));
        // The member keeps the connection open after this function returns. Closing it would end
        // the session and release the lock, and the experiment would no longer be held by someone
        // else.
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
    case State::Step102:
    case State::Step104:
    case State::Step110:
        // 110 is the fallback of this choice, so another case label added to this group needs its
        // own number here.
        GoToStep(state == State::Step102 ? 102 : state == State::Step104 ? 104 : 110);
        TakeGelsToZoomView({{0, 0}});
        break;
    case State::Step105:
        GoToStep(105);
        ShowPairMatch();
        break;
    case State::Picker:
        // The picker image of ctl1, chosen on the experiment panel; the zoom
        // view stays empty.
        IncludeEveryGel();
        // IncludeEveryGel leaves all the gel panels selected. The selection is cleared and one
        // panel clicked, so that ctl1 is the only gel the picker command finds.
        ClearGelPanelSelection();
        ClickGelPanel(0, 0);
        LoadPickerImage(BatchGelFile(Engine(), "ctl1.tif"));
        break;
    case State::Step103:
    case State::Step103Selection:
        GoToStep(103);
        TakeGelsToZoomView({{0, 0}});
        if (state == State::Step103Selection) {
            // One superspot among many, so that inverting the selection,
            // selecting all and deselecting all each leave another one.
            ASSERT_NE(SelectOneSuperSpot(), nullptr);
        }
        break;
    // The three states share their steps: ReadOnly differs by how the experiment was opened above,
    // HistoryView by the extra step at the end.
    case State::Step111:
    case State::ReadOnly:
    case State::HistoryView:
        IncludeEveryGel();
        TakeGelsToZoomView({{0, 0}});
        ASSERT_TRUE(ChooseMenuItem(cmd::kSelectAllSpots)) << "Edit > Select All Spots is disabled";
        if (state == State::HistoryView)
            ViewStateBefore("NORMALIZE_SPOTS");
        break;
    case State::PairMatch:
        IncludeEveryGel();
        ShowPairMatch();
        break;
    // NoExperiment and Mfa have already returned, so no state of the enum relies on this branch.
    default: break;
    }
    RunIdle();
}

// Leaves every gel panel of both groups selected, which later steps have to reckon with.
void ProgramGui::IncludeEveryGel()
{
    ExperimentFrame* window = Window();
    ASSERT_NE(window, nullptr);
    window->GetZoomView()->GetInnerNotebook().SetSelection(0);
    RunIdle();
    for (int group = 0; group < 2; ++group) {
        // The last argument is false for the first panel alone: group 0, gel 0 gives 0, while
        // group 0, gel 1 and group 1, gel 0 both give 1. The first click starts the selection and
        // the others add to it.
        for (int gel = 0; gel < kGelsPerGroup; ++gel)
            ClickGelPanel(group, gel, group + gel > 0);
    }
    ASSERT_TRUE(ChooseMenuItem(cmd::kIncludeInAnalysis)) << "Browse > Include in Analysis is disabled";
}

namespace {

// The settings page of the average gels (its tab id).
constexpr int kAverageGelsSettingsPage = 13;

// Searches the window tree depth first and returns the first box whose setting has this key, or
// null. The key is compared, not the label, so the wording on the page may change.
SettingCheckBox* FindCheckBox(wxWindow& window, const std::string& key)
{
    for (wxWindow* child : window.GetChildren()) {
        if (auto* box = dynamic_cast<SettingCheckBox*>(child); box != nullptr && key == box->Definition().Key())
            return box;
        if (SettingCheckBox* inner = FindCheckBox(*child, key))
            return inner;
    }
    return nullptr;
}

}  // namespace

// Works only while the setting is off: a box that is already ticked fails the test, so a second
// call on the same settings does too.
void ProgramGui::TickCreateAverageGels()
{
    ExperimentFrame* window = Window();
    ASSERT_NE(window, nullptr);
    SettingsPanel* settings = window->GetSettingsPage();
    ASSERT_NE(settings, nullptr);
    window->GetNotebook().SelectPageOf(settings);
    ASSERT_TRUE(settings->SelectPage(kAverageGelsSettingsPage));
    RunIdle();
    SettingCheckBox* box = FindCheckBox(*settings, "MS_ENABLE_AVERAGE");
    ASSERT_NE(box, nullptr) << "no \"Create average gel images\" on the settings";
    ASSERT_FALSE(box->GetValue());
    // What a click on the box does: the tick, then its event.
    box->SetValue(true);
    // Setting a wxCheckBox from code sends no event, so the handlers would not learn of the tick
    // without this one. The int of 1 is what the event reports as checked.
    wxCommandEvent clicked(wxEVT_CHECKBOX, box->GetId());
    clicked.SetEventObject(box);
    clicked.SetInt(1);
    box->GetEventHandler()->ProcessEvent(clicked);
    RunIdle();
}

// The order matters: the frame closes while the application still runs, remaining windows go next,
// and the caches are dropped last. It can also be called when there is no frame.
void ProgramGui::StopProgram()
{
    SetPopupPresenter({});
    if (frame_) {
        // The forced close cannot be vetoed. wxWidgets destroys a frame later, from the event
        // loop, so the pending events are handled right after it.
        frame_->Close(true);
        testgui::ProcessPendingEvents();
    }
    testgui::DestroyTopLevelWindows();
    StopApplication();
    ForgetProgramCaches();
}

// Runs the real executable as a process of its own on a batch file and returns its exit status.
// The protocol is optional; a null pointer skips reading it.
int ProgramGui::RunBatch(const std::string& batch, std::string* protocol)
{
    EXPECT_FALSE(FrameAlive()) << "the program in this process still runs";
    const std::filesystem::path file = Account().root / "run.txt";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // program starts to read it.
    std::ofstream(file) << batch;
    std::vector<std::string> arguments = {TQ_PROGRAM_FILE};
    if (Engine() == dbtest::Engine::MariaDB) {
        arguments.push_back("-login");
        arguments.push_back(testenv::MariaDbConnectionValue("UID"));
    }
    arguments.push_back(file.string());
    // The environment of this test (its account, the database password) as
    // it is; only the splash screen is left out.
    const int status = RunProgram(arguments, {{"TESSARUNE_SPLASH_MS", "0"}});
    if (protocol != nullptr) {
        // Binary mode keeps the line ends as the program wrote them. If there is no output file,
        // the protocol becomes empty and the status is still returned.
        std::ifstream in(file.string() + ".out", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        *protocol = text.str();
    }
    return status;
}

// Everything that may hold the database is closed before the copy is dropped: first the program,
// then the other user's connection. The name is cleared so that the same copy is not dropped
// twice.
void ProgramGui::RestartProgram()
{
    StopProgram();
    otherUser_.reset();
    if (!databaseName_.empty())
        DropDatabaseCopy(databaseName_);
    databaseName_.clear();
    RestoreAccount();
    // Without this check the program would start on an account that was not restored.
    if (HasFatalFailure())
        return;
    StartProgram();
}

namespace {

// The operation history window, or null.
OperationHistoryDialog* HistoryWindow()
{
    for (wxWindow* top : wxTopLevelWindows) {
        // A destroyed top-level window stays in wxTopLevelWindows until the event loop deletes it,
        // so one that is already going away must not be returned.
        if (auto* dialog = dynamic_cast<OperationHistoryDialog*>(top); dialog && !dialog->IsBeingDeleted())
            return dialog;
    }
    return nullptr;
}

}  // namespace

// Reports its failure with ADD_FAILURE because it returns a pointer; callers have to check for
// null.
OperationHistoryDialog* ProgramGui::OpenOperationHistory()
{
    if (!ChooseMenuItem(cmd::kOperationHistory)) {
        ADD_FAILURE() << "Tools > Operation History / Undo... is disabled";
        return nullptr;
    }
    if (OperationHistoryDialog* dialog = HistoryWindow())
        return dialog;
    ADD_FAILURE() << "no operation history window";
    return nullptr;
}

void ProgramGui::ViewStateBefore(const std::string& type)
{
    OperationHistoryDialog* history = OpenOperationHistory();
    ASSERT_NE(history, nullptr);
    OperationHistoryList& list = *history->List();
    long row = -1;
    // Searches from the end and stops at the first hit: with the type in rows 1 and 3, row 3 is
    // chosen. A cell must equal the type as a whole, in whichever column it stands.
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

// The dialog is worked from inside its own modal loop, and `purged` carries the outcome out of the
// lambda.
void ProgramGui::DeleteHistoryBefore(int operation)
{
    bool purged = false;
    testgui::ExpectModal(testgui::RunModalThen([&](wxDialog& modal) {
        auto* dialog = dynamic_cast<DeleteOperationHistoryDialog*>(&modal);
        // A dialog of another type also ends up with -1, so `dialog` is not null once the check
        // below has passed.
        const long row = dialog != nullptr ? dialog->List()->Rows().RowOf(operation) : -1;
        if (row < 0) {
            ADD_FAILURE() << "no row of operation " << operation << " in " << testgui::DescribeDialog(modal);
            // The dialog has to be ended here, or its modal loop would keep the menu command from
            // returning.
            modal.EndModal(wxID_CANCEL);
            return;
        }
        testgui::SelectListRow(*dialog->List(), row);
        // Both answers are queued before the click, in the order the boxes appear: first the
        // question, then the message.
        testgui::AnswerNextModal(wxID_YES);
        testgui::AnswerNextModal(wxID_OK);
        testgui::Click(*dialog->DeleteButton());
        purged = true;
    }));
    ASSERT_TRUE(ChooseMenuItem(cmd::kDeleteOperationHistory)) << "Options > Delete Operation History... is disabled";
    ASSERT_TRUE(purged) << "the dialog did not purge";
}

// Needs the history window to be open already, as ViewStateBefore leaves it; this function does
// not open one.
void ProgramGui::UndoShownState()
{
    OperationHistoryDialog* history = HistoryWindow();
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(history->UndoButton()->IsEnabled()) << "Undo is disabled";
    testgui::AnswerNextModal(wxID_YES);
    testgui::Click(*history->UndoButton());
    RunIdle();
    // The window is looked up again because the undo may have closed it, which would leave
    // `history` dangling.
    if (OperationHistoryDialog* still = HistoryWindow())
        still->Close(true);
    RunIdle();
}

// Leaves the Pair-Matches page in front with a pair match window open, and fails if no cell of the
// matrix yields one.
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
    // The click positions below come from the canvas geometry, so the layout has to be settled
    // before they are computed.
    testgui::Settle(*window);
    MatchMatrixCanvas& canvas = matrix->GetMatrixPanel()->GetCanvas();
    const MatchMatrixGeometry& grid = canvas.Geometry();
    // The pointer over a cell says in the status line whether the pair has
    // a match ("Vectors: ..."); the first such cell is clicked.
    for (int row = 1; row <= grid.rows && matrix->GetPairMatchWindow() == nullptr; ++row) {
        // Rows and columns count from 1. The break below leaves only this inner loop; the
        // condition of the outer one ends the search once the window exists, and otherwise the
        // next row is tried.
        for (int column = 1; column <= grid.columns; ++column) {
            if (column == row)
                continue;
            // Aims at the middle of the cell: a left edge at 40 and a width of 20 give x = 50.
            const int x = grid.CellLeft(column) + grid.cellWidth / 2;
            const int y = grid.CellTop(row) + grid.cellHeight / 2;
            // The motion has to come before the status line is read, since it is what makes the
            // text describe this cell.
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
