#pragma once

// The program as a person drives it, in this process: the program's own
// start-up (its services, settings, database, main frame and GuiServices),
// the experiment a batch file made (the real program, run once per test
// executable and engine) opened through File > Open, and input sent only
// the way GTK delivers a person's input: menu items activated through their
// GTK widgets (so the event object is the wxMenu, as on a click), states
// read back from the real menu items after the frame's idle update, tools
// clicked through the GTK tool bar, accelerators run through the frame's
// GTK accelerator groups, popup menus built by the windows' own code and
// chosen from as the popup would. Nothing here fills a CommandContext or
// calls a command handler.
//
// Every test gets its own copy of the batch experiment (the account folder
// restored from the cache, on MariaDB a copied database), so tests may
// change it freely. The main window has the size mainWindowSize_ names
// (the settings the program starts with say so). The toolkit's criticals
// and warnings are counted from before the start to after the end: a call
// on a widget or window that no longer exists fails the test, a widget
// laid out below its minimum size does where failOnSizing_ says so; the
// others are listed.
#include "tests/core/database/DatabaseTestSupport.h"
#include "tests/program/ProgramStates.h"
#include "tests/support/GtkLogWatch.h"
#include "tests/support/GuiTestSupport.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/weakref.h>
#include <wx/window.h>

class DatabaseManager;
class ExperimentFrame;
class SuperSpot;
class GelPanel;
class GelView;
class MainFrame;
class OperationHistoryDialog;
class SettingCheckBox;
class wxMenu;
class wxMenuItem;
class wxWindow;
struct SqlParam;

namespace programtest {

// The first window of the type below `window`, depth first, or null.
template <typename Window>
Window* Descendant(wxWindow& window)
{
    for (wxWindow* child : window.GetChildren()) {
        if (auto* found = dynamic_cast<Window*>(child))
            return found;
        if (Window* inner = Descendant<Window>(*child))
            return inner;
    }
    return nullptr;
}

// The box of the setting labelled `name` or stored under the key `name` on
// a settings page below `window`, or null.
SettingCheckBox* FindSettingCheckBox(wxWindow& window, const std::string& name);

// The name of the experiment the batch file makes.
inline constexpr const char* kBatchExperiment = "batch run";
// The name of the MFA experiment the program makes (State::Mfa).
inline constexpr const char* kMfaExperiment = "mfa run";
// Its groups, three generated gels each.
inline constexpr const char* kControlGroup = "control";
inline constexpr const char* kTreatedGroup = "treated";
inline constexpr int kGelsPerGroup = 3;

// What a person sees of a menu item or tool.
struct ItemState {
    bool exists = false;
    bool enabled = false;    // the item itself
    bool reachable = false;  // enabled, and every submenu above it too
    bool checked = false;
};

// A popup menu as the window's own code built it, and what was chosen.
struct PopupSeen {
    bool shown = false;
    wxWindow* window = nullptr;
    std::vector<int> ids;            // every item, submenus included, in order
    std::vector<int> enabledIds;     // those enabled when it showed
    std::vector<std::string> labels; // of `ids`
    std::vector<int> checkedIds;     // check items that showed a check
    bool chosen = false;             // the wanted item was there and enabled
};

class ProgramGui : public GuiTest, public ::testing::WithParamInterface<dbtest::Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // The main window's size in the settings the program starts with (set
    // before SetUp): it fits the test display, whose screenshots then show
    // all of it.
    wxSize mainWindowSize_{1024, 740};
    // Whether a widget laid out below its minimum size fails the test.
    bool failOnSizing_ = false;

public:
    // Public: the command table's rows drive the program through them.

    // ---- start-up and the experiment -------------------------------------
    // Starts the program as its start-up does, on this test's copy of the
    // batch experiment's database.
    void StartProgram();
    MainFrame& Frame() { return *frame_; }
    bool FrameAlive() const { return frame_ != nullptr; }
    DatabaseManager& Database();
    // File > Open: the experiment manager (answered through the modal hook:
    // the experiment's row selected, Load clicked) opens it; waits until its
    // window is shown as the maximize timer leaves it. Null (and the test
    // failed) when no window came up. With `lockedQuestion` the open is
    // expected to ask whether to go on with an experiment another user
    // holds: the question is recorded there and answered Yes.
    ExperimentFrame* OpenBatchExperiment(std::string* lockedQuestion = nullptr);
    // The active experiment window, or null.
    ExperimentFrame* Window();
    // Every experiment window, in the main window's order.
    std::vector<ExperimentFrame*> Windows();

    // ---- input ----------------------------------------------------------
    // Lets the frame's idle update run (menu and tool states follow it).
    void RunIdle();
    // Runs the event loop until `done` holds; fails the test (and returns
    // false) when it never does. A guard against a hang, not a timing.
    bool WaitUntil(const std::function<bool()>& done, const std::string& what);

    ItemState MenuItem(int id);
    // Clicks the menu item: true when it was sent (the item and every menu
    // above it enabled); a disabled item cannot be clicked, and nothing is
    // sent then.
    bool ChooseMenuItem(int id);
    ItemState Tool(int id);
    bool ClickTool(int id);
    // Presses the key ("Y", "Ctrl+O", "Del", "*" ...) on the main window:
    // the accelerators of its menus get it; true when a menu item has it
    // (wxWidgets lets GTK run every item's accelerator and then drops the
    // command of a disabled item, so only the effect tells).
    bool PressKey(const std::string& key);
    // Sets up the popup answer: the next popup menu that a window's own
    // code shows is recorded in `seen`, and `choose` (0 for none) is sent as
    // its click sends it when it is there and enabled.
    void AnswerNextPopup(int choose, PopupSeen& seen);

    // ---- states ---------------------------------------------------------
    // Moves the current work-flow step back or forward to an already
    // reached step with the step bar's arrows.
    void GoToStep(int stepId);
    int CurrentStep();
    // Clicks the gel panel (group g, gel i), with Ctrl for a further one.
    void ClickGelPanel(int group, int gel, bool ctrl = false);
    // The gel panel (group g, gel i) of the active window; null (and the test
    // failed) when there is none.
    void FindGelPanel(int group, int gel, GelPanel*& panel);
    // A person's clicks on the gel panel (group g, gel i) with the mouse: the
    // pointer on its thumbnail, the left button pressed and released through
    // the X server (gtkinput::Click), Ctrl held for `ctrl`; `clicks` 2 is a
    // double click. The panel must be in view.
    void MouseClickGelPanel(int group, int gel, bool ctrl = false, int clicks = 1);
    // Ctrl-clicks every selected gel panel, so that none is selected.
    void ClearGelPanelSelection();
    // The Experiment page with the experiment panel (the zoom view's
    // "Overview" tab), no gel panel selected: no gel is selected.
    void ShowPanelsWithNoGelSelected();
    // The gel view of the zoom view that shows on the screen, or null.
    GelView* ShownGelView();
    // Edit > Deselect All Spots, then a left click on a spot of a superspot
    // in the shown gel view: that superspot is the one selected. Null (and
    // the test failed) when no such spot could be clicked.
    SuperSpot* SelectOneSuperSpot();
    // Clicks the 3-D tool of the view's tool row and waits until its 3-D
    // view has risen in the canvas's place.
    void Raise3DView(GelView& view);
    // Three left clicks on the view's canvas (or `corners` of them, 1 to
    // 3), then a right click: how a person draws a crop polygon after Crop
    // Polygon > Create.
    void DrawPolygon(GelView& view, int corners = 3);
    // Browse > Take to Zoom View (or the Browse command `command`) with the
    // panels clicked, shows the "Tab" page: one view of each gel.
    void TakeGelsToZoomView(const std::vector<std::pair<int, int>>& gels, int command = 0);

    // Gets from the start (no experiment open) to the state as a person
    // does; a state this engine cannot reach (read-only on the one-user
    // SQLite file) skips the test.
    void EnterState(State state);
    // Clicks every gel panel (Ctrl from the second on), then Browse >
    // Include in Analysis.
    void IncludeEveryGel();
    // Ticks "Create average gel images" on the Average Gels settings page
    // as a click on the box does (the box was not ticked); the "Settings"
    // page stays shown.
    void TickCreateAverageGels();
    // File > New Experiment... of the type MFA, then Edit > Image Loading
    // Wizard... with the MFA gel files (MfaGelFolder): an MFA experiment of
    // kMfaSets sets at Experiment Building, in its window.
    void CreateMfaExperiment(const std::string& name = kMfaExperiment);
    // File > Spot Picker > Load Picker Image... for the selected gel, its
    // open dialog answered with `file`: the Spot Picker page shows it.
    void LoadPickerImage(const std::filesystem::path& file);
    // Ends the program and starts it again on a fresh copy of the batch
    // experiment.
    void RestartProgram();
    // Ends the program; the account and its database stay as they are, and
    // StartProgram starts it again on them.
    void StopProgram();
    // Runs the program file (a process of its own, as a person or cron runs
    // it) on this test's account and database with a batch file of the
    // lines `batch`; its exit status. The program in this process must have
    // ended first (the file database has one user). `protocol` gets the
    // batch's protocol.
    int RunBatch(const std::string& batch, std::string* protocol = nullptr);
    // Tools > Operation History / Undo...: the modeless dialog.
    OperationHistoryDialog* OpenOperationHistory();
    // In the operation history: selects the row of the latest operation of
    // the type and clicks View.
    void ViewStateBefore(const std::string& type);
    // Options > Delete Operation History...: the operation's row selected,
    // Delete, its question answered Yes and its report OK.
    void DeleteHistoryBefore(int operation);
    // In the operation history shown: Undo of the state viewed, its question
    // answered Yes; the history window is closed afterwards when it stays.
    void UndoShownState();
    // The Pair-Matches page, and a click on the matrix cell of the first two
    // gels: their pair match window.
    void ShowPairMatch();

    // ---- the database ---------------------------------------------------
    int Count(const std::string& sql);
    int Operations(const std::string& type);

    // Saves a screenshot of the main window as <name>.png (test output).
    void Screenshot(const std::string& name);

    dbtest::Engine Engine() const { return GetParam(); }
    // MariaDB: the name of this test's copy of the database.
    const std::string& DatabaseCopyName() const { return databaseName_; }

private:
    void RestoreAccount();
    void CheckGtkLog();
    // Process-wide state of one program run that a later start in this
    // process must not meet.
    void ForgetProgramCaches();

    std::unique_ptr<testgui::GtkLogWatch> gtkLog_;
    int mouseClicks_ = 0;  // MouseClickGelPanel's
    wxWeakRef<MainFrame> frame_;
    std::string databaseName_;  // MariaDB: this test's copy
    // MariaDB: another user's connection that holds the experiment's lock.
    std::shared_ptr<void> otherUser_;
    // Environment variables set for the test, with the values to restore.
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
    void SetVariable(const std::string& name, const std::string& value);
};

}  // namespace programtest

#define TQ_PROGRAM_ENGINES(Suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                          \
                             ::testing::Values(::dbtest::Engine::SQLite, ::dbtest::Engine::MariaDB), \
                             ::dbtest::EngineParamName())
