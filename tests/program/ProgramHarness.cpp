/*
 * Runs the whole program inside the test process and drives it through its GTK widgets. A test
 * starts from a restored account folder, environment variables and a written settings file, then
 * the application is started and its main frame kept as a weak reference that the helpers read.
 * Input helpers run the idle update first, act on the real widget and run it again, so states read
 * afterwards are current. Higher steps, such as opening the experiment or selecting gels, are
 * built from those helpers. Teardown undoes the set-up: program, caches, log watch, database copy,
 * environment.
 */
#include "tests/program/ProgramHarness.h"

#include "gui/CommandIds.h"
#include "app/ExperimentCommandTarget.h"
#include "app/GuiServices.h"
#include "app/MainFrame.h"
#include "app/ProgramServices.h"
#include "app/Startup.h"
#include "app/WorkflowStepBar.h"
#include "core/base/MapConfigStore.h"
#include "core/database/DatabaseManager.h"
#include "core/database/odbc/OdbcConnection.h"
#include "core/experiment/CalibrationTemplate.h"
#include "core/experiment/CropTemplate.h"
#include "core/experiment/Experiment.h"
#include "core/multimatch/GelComparison.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "core/journal/Workflow.h"
#include "core/helpers/StoredPassword.h"
#include "gui/WindowHelpers.h"
#include "model/metadata/MetadataRegistry.h"
#include "gui/settings/SettingControls.h"
#include "core/settings/SettingDefinition.h"
#include "gui/widgets/ComponentPanel.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentManagerDialog.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/ExperimentSearchList.h"
#include "workspace/GelPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GelThumbnailCanvas.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/OverviewPage.h"
#include "workspace/ZoomViewPanel.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"
#include "viewer/View3DWindow.h"
#include "viewer/ZoomToolbar.h"

#include "tests/program/BatchExperiment.h"
#include "tests/program/GtkInput.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

namespace programtest {

namespace {

namespace fs = std::filesystem;

// Counts the 5 ms sleeps in WaitUntil and not the time spent handling events, so it allows 24000
// tries and the real wait can last longer than two minutes.
constexpr int kWaitLimitMs = 120000;

// The menu item, the menu it is in, and whether every menu above it is
// enabled.
struct FoundItem {
    // Null when the menu bar has no item with the id; pathEnabled then keeps its false.
    wxMenuItem* item = nullptr;
    bool pathEnabled = false;
};

// Finds the item with its direct menu, then climbs from that menu to the bar and combines the
// enabled state of each level. The item's own state is left to the caller.
FoundItem FindMenuItem(wxMenuBar& bar, int id)
{
    FoundItem found;
    wxMenu* menu = nullptr;
    found.item = bar.FindItem(id, &menu);
    if (found.item == nullptr)
        return found;
    bool enabled = true;
    // For an item in a submenu of a top menu this makes two passes: the first checks the entry
    // that opens the submenu, the second finds no parent and checks the top menu in the bar.
    for (wxMenu* inner = menu; inner != nullptr; inner = inner->GetParent()) {
        wxMenu* parent = inner->GetParent();
        if (parent == nullptr) {
            // A top menu is not opened by a wxMenuItem, so its state can be asked of the bar
            // alone, which knows it by position.
            for (size_t pos = 0; pos < bar.GetMenuCount(); ++pos) {
                if (bar.GetMenu(pos) == inner)
                    enabled = enabled && bar.IsEnabledTop(pos);
            }
            break;
        }
        // A menu does not know the item that opens it, so the parent's items are searched for the
        // one whose submenu this is.
        for (wxMenuItem* candidate : parent->GetMenuItems()) {
            if (candidate->GetSubMenu() == inner)
                enabled = enabled && gtkinput::IsSensitive(*candidate);
        }
    }
    found.pathEnabled = enabled;
    return found;
}

// The items of the menu and its submenus; an item counts as enabled when
// it and the submenus above it are.
void CollectPopupItems(wxMenu& menu, PopupSeen& seen, bool reachable = true)
{
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        // Ids and labels are appended together, so the same index in both names the same item. A
        // submenu's entry comes before the items inside it.
        seen.ids.push_back(item->GetId());
        seen.labels.push_back(item->GetItemLabelText().utf8_string());
        if (reachable && item->IsEnabled())
            seen.enabledIds.push_back(item->GetId());
        if (item->IsCheckable() && item->IsChecked())
            seen.checkedIds.push_back(item->GetId());
        // A disabled entry passes false down: its inner items still appear in ids and labels, but
        // none of them in enabledIds, even where an inner item is enabled by itself.
        if (wxMenu* sub = item->GetSubMenu())
            CollectPopupItems(*sub, seen, reachable && item->IsEnabled());
    }
}

}  // namespace

// ---- fixture ----------------------------------------------------------------

void ProgramGui::SetUp()
{
    GuiTest::SetUp();
    // A failed ASSERT leaves just the function it stands in, so a fatal failure in a called set-up
    // step has to be asked for here, or the set-up would go on without it.
    if (HasFatalFailure())
        return;
    TQ_REQUIRE_ENGINE(Engine());
    ASSERT_TRUE(gtkinput::Available()) << "GTK functions not found in the loaded libraries";
    ASSERT_TRUE(testgui::GtkLogWatch::Available()) << "GLib's log functions not found";
    // Created before StartProgram so that messages from the program's own start are caught too.
    gtkLog_ = std::make_unique<testgui::GtkLogWatch>();
    const BatchExperimentCache& cache = BatchExperimentFor(Engine());
    ASSERT_TRUE(cache.error.empty()) << cache.error;
    RestoreAccount();
    if (HasFatalFailure())
        return;
    // A panel dragged with the mouse drops nothing: the platform's drag
    // would wait for a real mouse. (A click starts no drag; tests that press
    // through the X server may put the platform's drag back.)
    ComponentPanel::SetDragRunner([](ComponentPanel&, const wxString&, const wxPoint& press) {
        // Reports a drag that ended without a drop, at the point where the button was pressed.
        return ComponentPanel::DragOutcome{wxDragNone, press};
    });
    StartProgram();
}

// GoogleTest calls this even when SetUp stopped early, so the frame, the log watch and the
// database name are each checked before use. The order matters: the program ends first, then its
// caches go, then the log is judged, and the environment it ran in is restored near the end.
void ProgramGui::TearDown()
{
    // A presenter set by AnswerNextPopup that met no popup would still be installed, holding a
    // reference to a PopupSeen of the finished test.
    SetPopupPresenter({});
    if (frame_) {
        // The forced close cannot be vetoed by the frame; the events run afterwards let the
        // deferred destruction take place.
        frame_->Close(true);
        testgui::ProcessPendingEvents();
    }
    testgui::DestroyTopLevelWindows();
    StopApplication();
    ForgetProgramCaches();
    otherUser_.reset();
    ComponentPanel::SetDragRunner({});
    // Comes after the shutdown so that GTK messages caused by destroying the windows count as
    // well.
    CheckGtkLog();
    // The copy is dropped after the program has stopped and otherUser_ has been released, so
    // neither is still using it. The name is empty when no copy was made.
    if (!databaseName_.empty())
        DropDatabaseCopy(databaseName_);
    // Goes backwards because a variable may be recorded more than once. If HOME was set twice, the
    // second entry holds the first test value and the first entry the real one, which therefore
    // must be put back last.
    for (auto it = savedEnvironment_.rbegin(); it != savedEnvironment_.rend(); ++it) {
        // A variable that did not exist before is removed again, which differs from setting it to
        // an empty text.
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
    savedEnvironment_.clear();
    GuiTest::TearDown();
}

void ProgramGui::ForgetProgramCaches()
{
    // The metadata keys are read once per connection and reach the database
    // through the core they were given: the next program start in this
    // process has a core and a connection of its own.
    SetMetadataCore(nullptr);
    GetMetadataRegistry().Clear();
    // The copied crop polygons and calibrations belong to one run.
    ClearCropTemplates();
    ClearCalibrationTemplates();
}

void ProgramGui::CheckGtkLog()
{
    // Null when SetUp returned before the watch was created.
    if (!gtkLog_)
        return;
    const testgui::GtkLogWatch& log = *gtkLog_;
    // The checks here are EXPECTs, so a failure still lets the summary be printed and the watch be
    // released below.
    EXPECT_TRUE(log.CallsOnDestroyedWidgets().empty())
        << "a GTK call on a destroyed or unrealised widget:\n" << log.Summary();
    if (failOnSizing_) {
        EXPECT_TRUE(log.SizingMessages().empty()) << "a widget laid out below its minimum size:\n" << log.Summary();
    }
    // Printed for a passing test too, so messages that fail nothing can still be seen in the
    // output.
    if (!log.Entries().empty())
        std::printf("[ GTK log  ] %zu critical(s), %zu warning(s):\n%s", log.Criticals(), log.Warnings(),
                    log.Summary().c_str());
    gtkLog_.reset();
}

// Replaces the account folders with the cached ones, points the environment at them and writes the
// settings file. It has to run before StartProgram, which reads all of this.
void ProgramGui::RestoreAccount()
{
    const BatchExperimentCache& cache = BatchExperimentFor(Engine());
    const AccountFolders& account = Account();
    std::error_code error;
    fs::remove_all(account.data, error);
    fs::remove_all(account.config, error);
    fs::create_directories(account.config / "Marvello");
    // Errors of the two removals are not checked by themselves: the copy has no overwrite option,
    // so a file left behind makes it fail, and the assertion after it reports that.
    fs::copy(cache.data, account.data, fs::copy_options::recursive, error);
    ASSERT_FALSE(error) << "cannot restore " << account.data << ": " << error.message();
    SetVariable("HOME", account.home.string());
    SetVariable("XDG_CONFIG_HOME", account.config.string());
    SetVariable("XDG_DATA_HOME", account.data.string());
    // With the default size this gives the lines width=1024 and height=740, a window at the top
    // left corner and not maximized.
    std::string settings = "xPos=0\nyPos=0\nwidth=" + std::to_string(mainWindowSize_.x) +
                           "\nheight=" + std::to_string(mainWindowSize_.y) + "\nMaximized=0\n";
    if (Engine() == dbtest::Engine::MariaDB) {
        // The name is kept in the member because TearDown needs it to drop the copy.
        databaseName_ = CopyDatabase(cache.database);
        ASSERT_FALSE(databaseName_.empty()) << "cannot copy the batch experiment's database";
        settings += "DB type=3\nDB Server=" + dbtest::MariaDbConnectionFor(databaseName_) + "\n";
        // The password is handed over in the environment and is not part of this function's own
        // settings lines.
        SetVariable("TESSARUNE_DB_PASSWORD", testenv::MariaDbConnectionValue("PWD"));
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the program can read it.
    std::ofstream(account.config / "Marvello" / "Tessarune.conf") << settings;
}

void ProgramGui::SetVariable(const std::string& name, const std::string& value)
{
    const char* old = std::getenv(name.c_str());
    // The old value is copied into a string before setenv runs, since setenv may invalidate the
    // pointer getenv returned. An empty optional records that the variable was not set.
    savedEnvironment_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
}

void ProgramGui::StartProgram()
{
    InstallProgramServices();
    StartupParameters parameters;
    // The first argument stands for the program's name, as in argv.
    parameters.args = {"tessarune"};
    if (Engine() == dbtest::Engine::MariaDB) {
        parameters.args.push_back("-login");
        parameters.args.push_back(testenv::MariaDbConnectionValue("UID"));
    }
    parameters.splashMilliseconds = 0;
    parameters.passwordCipher = [](const std::string& plain) { return EncryptStoredPassword(plain); };
    // frame_ is a weak reference: it turns null by itself when the frame is destroyed, which is
    // what FrameAlive and the null checks in the other methods rely on.
    frame_ = StartApplication(std::move(parameters));
    ASSERT_TRUE(frame_);
    testgui::ProcessPendingEvents();
    ASSERT_TRUE(frame_->DatabaseOpened()) << "the program did not open its database";
    RunIdle();
}

// Needs a started program: the frame and its services are used without a check.
DatabaseManager& ProgramGui::Database() { return *frame_->Services()->Database(); }

ExperimentFrame* ProgramGui::Window()
{
    if (!frame_)
        return nullptr;
    return dynamic_cast<ExperimentFrame*>(frame_->ActiveExperimentWindow());
}

std::vector<ExperimentFrame*> ProgramGui::Windows()
{
    std::vector<ExperimentFrame*> windows;
    if (!frame_ || frame_->GetClientWindow() == nullptr)
        return windows;
    for (wxWindow* child : frame_->GetClientWindow()->GetChildren()) {
        // A closed window can stay among the children until its deferred destruction, so windows
        // already being deleted are left out.
        if (auto* window = dynamic_cast<ExperimentFrame*>(child); window && !window->IsBeingDeleted())
            windows.push_back(window);
    }
    return windows;
}

// The answers to the dialogs are set up before the menu item is chosen, because a modal dialog
// holds up ChooseMenuItem until it has ended. The handler may refer to the local found for the
// same reason: this function is still running.
ExperimentFrame* ProgramGui::OpenBatchExperiment(std::string* lockedQuestion)
{
    bool found = false;
    testgui::ExpectModal(testgui::RunModalThen([&found](wxDialog& dialog) {
        auto& manager = dynamic_cast<ExperimentManagerDialog&>(dialog);
        // After the manager's first search, which it queues to itself.
        manager.CallAfter([&manager, &found] {
            ExperimentSearchList& list = *manager.List();
            for (int row = 0; row < list.RowCount(); ++row) {
                if (list.NameOf(row) == kBatchExperiment) {
                    // The search goes on after a match, so if several rows had the name the last
                    // one would stay selected.
                    testgui::SelectListRow(list, row);
                    found = true;
                }
            }
            // Cancel is clicked when the experiment is not listed, so the dialog ends and the
            // expectation below can report it, where otherwise the test would hang in the modal
            // loop.
            testgui::Click(*manager.FindWindow(found ? ExperimentManagerDialog::kLoadId
                                                     : ExperimentManagerDialog::kCancelId));
        });
    }));
    if (lockedQuestion != nullptr)
        testgui::AnswerNextModal(wxID_YES, lockedQuestion);
    EXPECT_TRUE(ChooseMenuItem(cmd::kOpenExperiment)) << "File > Open Experiment... is disabled";
    EXPECT_TRUE(found) << "the manager does not list \"" << kBatchExperiment << "\"";
    // Having the window is not enough: the client area that holds it must be shown too before
    // input can be sent to it.
    WaitUntil(
        [this] {
            wxWindow* client = frame_ ? frame_->GetClientWindow() : nullptr;
            return Window() != nullptr && client != nullptr && client->IsShown();
        },
        "the experiment window to show");
    RunIdle();
    return Window();
}

// ---- input -------------------------------------------------------------------

void ProgramGui::RunIdle()
{
    // Pending events come first, since what they change is then reflected by the idle update. The
    // update is called directly because a test need not have an event loop running that would
    // become idle.
    testgui::ProcessPendingEvents();
    if (wxTheApp)
        wxTheApp->ProcessIdle();
}

bool ProgramGui::WaitUntil(const std::function<bool()>& done, const std::string& what)
{
    // The condition is checked before the first sleep, so one that already holds costs no wait. It
    // is called on every pass and may therefore do work itself, as the pointer condition in
    // MouseClickGelPanel does.
    for (int waited = 0; waited < kWaitLimitMs; waited += 5) {
        testgui::ProcessPendingEvents();
        if (done())
            return true;
        wxMilliSleep(5);
    }
    ADD_FAILURE() << "waited in vain for " << what;
    return false;
}

ItemState ProgramGui::MenuItem(int id)
{
    RunIdle();
    ItemState state;
    wxMenuBar* bar = frame_ ? frame_->GetMenuBar() : nullptr;
    if (bar == nullptr)
        return state;
    const FoundItem found = FindMenuItem(*bar, id);
    if (found.item == nullptr)
        return state;
    state.exists = true;
    state.enabled = gtkinput::IsSensitive(*found.item);
    // The two can differ when one side was changed without the other; the state reported is the
    // one GTK shows.
    EXPECT_EQ(state.enabled, found.item->IsEnabled()) << "menu item " << id << ": GTK and wxWidgets disagree";
    // An enabled item inside a disabled submenu gives enabled true and reachable false.
    state.reachable = state.enabled && found.pathEnabled;
    state.checked = found.item->IsCheckable() && gtkinput::IsActive(*found.item);
    return state;
}

bool ProgramGui::ChooseMenuItem(int id)
{
    RunIdle();
    wxMenuBar* bar = frame_ ? frame_->GetMenuBar() : nullptr;
    if (bar == nullptr)
        return false;
    const FoundItem found = FindMenuItem(*bar, id);
    // Activating the widget from code is not stopped by a disabled menu above it, so the whole
    // path is checked first, as a person could not get to such an item.
    if (found.item == nullptr || !found.pathEnabled || !gtkinput::IsSensitive(*found.item))
        return false;
    gtkinput::Activate(*found.item);
    RunIdle();
    return true;
}

ItemState ProgramGui::Tool(int id)
{
    RunIdle();
    ItemState state;
    wxToolBar* tools = frame_ ? frame_->ToolBar() : nullptr;
    if (tools == nullptr || tools->FindById(id) == nullptr)
        return state;
    state.exists = true;
    state.enabled = gtkinput::IsToolSensitive(*tools, id);
    // A tool has no menus above it; here reachable means that the tool bar itself is visible on
    // the screen.
    state.reachable = state.enabled && tools->IsShownOnScreen();
    state.checked = tools->GetToolState(id);
    return state;
}

bool ProgramGui::ClickTool(int id)
{
    const ItemState state = Tool(id);
    if (!state.reachable)
        return false;
    const bool sent = gtkinput::ClickTool(*frame_->ToolBar(), id);
    RunIdle();
    return sent;
}

bool ProgramGui::PressKey(const std::string& key)
{
    RunIdle();
    wxAcceleratorEntry entry;
    // wxWidgets parses the text after a tab, as in a menu label. "Ctrl+O" is passed as a tab
    // followed by "Ctrl+O" and yields the Ctrl flag and the key code of O, which are then
    // translated to GTK's values.
    if (!frame_ || !entry.FromString("\t" + wxString::FromUTF8(key))) {
        ADD_FAILURE() << "not a key: " << key;
        return false;
    }
    const bool taken = gtkinput::ActivateAccelerator(*frame_, gtkinput::KeyvalOf(entry.GetKeyCode()),
                                                     gtkinput::ModifiersOf(entry.GetFlags()));
    RunIdle();
    return taken;
}

// The presenter keeps a reference to seen, so that object must live until the popup has shown or
// the presenter has been replaced.
void ProgramGui::AnswerNextPopup(int choose, PopupSeen& seen)
{
    SetPopupPresenter([choose, &seen](wxWindow& window, wxMenu& menu, const wxPoint&) {
        // Once: a popup opened by what the chosen command does is not this one.
        SetPopupPresenter({});
        seen = PopupSeen{};
        seen.shown = true;
        seen.window = &window;
        // What wxWidgets does before it shows a popup: the menu belongs to
        // the window, and its items are updated.
        menu.SetInvokingWindow(&window);
        menu.UpdateUI();
        CollectPopupItems(menu, seen);
        wxMenu* owner = nullptr;
        wxMenuItem* item = choose != 0 ? menu.FindItem(choose, &owner) : nullptr;
        // FindItem also finds disabled items, so the id must be among those collected as enabled,
        // which takes the submenus above it into account.
        const bool reachable = std::find(seen.enabledIds.begin(), seen.enabledIds.end(), choose) != seen.enabledIds.end();
        if (item != nullptr && reachable) {
            seen.chosen = true;
            gtkinput::Activate(*item);
        }
        // Cleared after the activation, so the command still finds its window while it is handled.
        menu.SetInvokingWindow(nullptr);
        return true;
    });
}

// ---- states ------------------------------------------------------------------

int ProgramGui::CurrentStep()
{
    ExperimentFrame* window = Window();
    if (window == nullptr)
        return 0;
    const Workflow& workflow = window->GetExperiment().GetWorkflow();
    // Gives 0 for a work flow without steps, as for no window, and does not ask for a current step
    // that does not exist.
    return workflow.StepCount() > 0 ? workflow.GetCurrentStep().id : 0;
}

void ProgramGui::GoToStep(int stepId)
{
    RunIdle();
    WorkflowStepBar* bar = frame_->StepBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsShownOnScreen()) << "no step bar";
    ExperimentFrame* window = Window();
    ASSERT_NE(window, nullptr);
    const Workflow& workflow = window->GetExperiment().GetWorkflow();
    const int target = workflow.IndexOfStep(stepId);
    ASSERT_GE(target, 0) << "no step " << stepId;
    // The index is read anew on each pass through the reference to the work flow. From index 4 to
    // target 2 it takes two clicks on the left arrow. The limit of 20 ends the loop when a click
    // moves nothing, and the last assertion then fails.
    for (int guard = 0; guard < 20 && workflow.CurrentIndex() != target; ++guard) {
        const bool forward = target > workflow.CurrentIndex();
        const wxSize size = bar->GetClientSize();
        // The arrows are hit 6 pixels from either edge: on a bar 400 wide, x is 394 for forward
        // and 6 for back.
        const int x = forward ? size.x - 6 : 6;
        testgui::SendMouse(*bar, wxEVT_MOTION, x, size.y / 2);
        testgui::SendMouse(*bar, wxEVT_LEFT_DOWN, x, size.y / 2);
        testgui::SendMouse(*bar, wxEVT_LEFT_UP, x, size.y / 2);
        RunIdle();
    }
    ASSERT_EQ(CurrentStep(), stepId);
}

// Hands the panel back through a parameter because ASSERT macros need a function that returns
// void. It is set to null first, so callers can tell a failed search by it.
void ProgramGui::FindGelPanel(int group, int gel, GelPanel*& panel)
{
    panel = nullptr;
    ExperimentFrame* window = Window();
    ASSERT_NE(window, nullptr);
    GroupContainer& groups = window->GetZoomView()->GetExperimentPanel().GetGroupContainer();
    ASSERT_LT(group, groups.GetCount());
    GelPanelList& gels = groups.GetGroupPanel(group)->GetGelList();
    ASSERT_LT(gel, gels.GetCount());
    panel = gels.GetGelPanel(gel);
}

// Hands made-up press and release events straight to the panel's handler, so the panel needs
// neither the real pointer nor a place on the screen. MouseClickGelPanel is the way through the X
// server.
void ProgramGui::ClickGelPanel(int group, int gel, bool ctrl)
{
    GelPanel* found = nullptr;
    FindGelPanel(group, gel, found);
    if (found == nullptr)
        return;
    GelPanel& panel = *found;
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(wxPoint(20, 30));
    press.SetEventObject(&panel);
    press.SetLeftDown(true);
    press.SetControlDown(ctrl);
    panel.GetEventHandler()->ProcessEvent(press);
    wxMouseEvent release(wxEVT_LEFT_UP);
    release.SetPosition(wxPoint(20, 30));
    release.SetEventObject(&panel);
    release.SetControlDown(ctrl);
    panel.GetEventHandler()->ProcessEvent(release);
    RunIdle();
}

void ProgramGui::MouseClickGelPanel(int group, int gel, bool ctrl, int clicks)
{
    GelPanel* found = nullptr;
    FindGelPanel(group, gel, found);
    if (found == nullptr)
        return;
    GelPanel& panel = *found;
    ASSERT_TRUE(panel.IsShownOnScreen()) << "gel panel " << group << "/" << gel << " is not shown";
    wxWindow& thumbnail = *panel.GetThumbnail();
    // GTK lays its windows out and hands queued input on only from a running
    // event loop.
    std::unique_ptr<wxEventLoop> loop;
    // Declared after the loop so that it is destroyed before it: the activator puts the former
    // active loop back while this one still exists.
    std::unique_ptr<wxEventLoopActivator> active;
    if (wxEventLoopBase::GetActive() == nullptr) {
        loop = std::make_unique<wxEventLoop>();
        active = std::make_unique<wxEventLoopActivator>(loop.get());
    }
    // Until GTK has laid the panels out, the thumbnail's place on the screen
    // is not yet where wxWidgets puts it: the pointer follows it there.
    // One click after another goes 10 pixels beside the last: GDK makes a
    // double click of two quick clicks at one place.
    const int beside = (mouseClicks_++ % 2) * 10;
    const auto pointerOnThumbnail = [&thumbnail, beside] {
        const wxSize size = thumbnail.GetClientSize();
        return gtkinput::MovePointer(thumbnail, wxPoint(size.x / 2 + beside, size.y / 2)) &&
               gtkinput::IsUnderPointer(thumbnail);
    };
    // The pointer is moved again on each try, because the layout may shift the thumbnail between
    // two tries.
    ASSERT_TRUE(WaitUntil(pointerOnThumbnail, "the pointer over the thumbnail of gel panel " +
                                                  std::to_string(group) + "/" + std::to_string(gel)));
    const unsigned modifiers = ctrl ? gtkinput::ModifiersOf(wxACCEL_CTRL) : 0;
    ASSERT_TRUE(gtkinput::Click(modifiers, clicks)) << "the X server has no test extension";
    RunIdle();
}

void ProgramGui::ClearGelPanelSelection()
{
    ExperimentFrame* window = Window();
    ASSERT_NE(window, nullptr);
    GroupContainer& groups = window->GetZoomView()->GetExperimentPanel().GetGroupContainer();
    for (int group = 0; group < groups.GetCount(); ++group) {
        GelPanelList& gels = groups.GetGroupPanel(group)->GetGelList();
        for (int gel = 0; gel < gels.GetCount(); ++gel) {
            // A Ctrl-click toggles a panel, so it is sent to selected panels alone; on another it
            // would add to the selection.
            if (gels.GetGelPanel(gel)->HasSelection())
                ClickGelPanel(group, gel, true);
        }
    }
}

void ProgramGui::ShowPanelsWithNoGelSelected()
{
    ExperimentFrame* window = Window();
    ASSERT_NE(window, nullptr);
    window->GetNotebook().SelectPageOf(window->GetOverviewPage());
    window->GetZoomView()->GetInnerNotebook().SetSelection(0);
    RunIdle();
    ClearGelPanelSelection();
    RunIdle();
    ASSERT_TRUE(window->SelectedGels().empty()) << "gels are still selected";
}

GelView* ProgramGui::ShownGelView()
{
    ExperimentFrame* window = Window();
    if (window == nullptr)
        return nullptr;
    for (ViewSetMember* member : window->GetZoomView()->GetViewSet().GetViews()) {
        // Members that are no image view or another kind of view give null here and are passed
        // over.
        auto* view = dynamic_cast<GelView*>(member->AsImageView());
        if (view != nullptr && view->IsShownOnScreen())
            return view;
    }
    return nullptr;
}

SuperSpot* ProgramGui::SelectOneSuperSpot()
{
    GelView* view = ShownGelView();
    ExperimentFrame* window = Window();
    if (view == nullptr || view->GetGel() == nullptr || window == nullptr) {
        ADD_FAILURE() << "no gel view shows";
        return nullptr;
    }
    if (!ChooseMenuItem(cmd::kDeselectAllSpots)) {
        ADD_FAILURE() << "Edit > Deselect All Spots is disabled";
        return nullptr;
    }
    testgui::Settle(Frame());  // where the view painted last
    // The middle of the canvas, searched on a grid, away from its edges.
    ImageCanvas& canvas = view->GetCanvas();
    const wxSize size = canvas.GetClientSize();
    // On a canvas of 800 by 600 this tries x from 200 up to 599 and y from 150 up to 449, in steps
    // of 3 pixels. A spot smaller than the step can be missed.
    for (int y = size.y / 4; y < size.y * 3 / 4; y += 3) {
        for (int x = size.x / 4; x < size.x * 3 / 4; x += 3) {
            const wxPoint image = canvas.ClientToImage(x, y);
            const Spot* spot = view->GetGel()->Spots().FindSpotAt(image.x, image.y, true);
            if (spot == nullptr || spot->GetSuperSpot() == nullptr)
                continue;
            // The spot was looked up in image coordinates, but the mouse events take the canvas
            // position x, y.
            testgui::SendMouse(canvas, wxEVT_MOTION, x, y);
            testgui::SendMouse(canvas, wxEVT_LEFT_DOWN, x, y);
            testgui::SendMouse(canvas, wxEVT_LEFT_UP, x, y);
            RunIdle();
            GelComparison* selection = window->GetActiveSelection();
            SuperSpot* selected = selection != nullptr ? selection->GetSingleSelectedSuperSpot() : nullptr;
            if (selected == nullptr)
                ADD_FAILURE() << "the click on a spot of a superspot selected no single superspot";
            // The first fitting spot decides: if clicking it selects no single superspot, the
            // failure is recorded and null returned without trying another.
            return selected;
        }
    }
    ADD_FAILURE() << "no spot of a superspot shows in the gel view";
    return nullptr;
}

void ProgramGui::Raise3DView(GelView& view)
{
    ASSERT_NE(view.GetToolbar(), nullptr) << "the view has no tool row";
    ASSERT_TRUE(gtkinput::ClickTool(view.GetToolbar()->GetToolBar(), gel_view_commands::kToggle3D));
    RunIdle();
    ASSERT_TRUE(WaitUntil(
        [&view] {
            // Being shown is not enough, as the relief still rises for a while; the wait ends when
            // the raising has finished.
            const auto* relief = dynamic_cast<const View3DWindow*>(view.GetAlternativeWindow());
            return view.Is3DShown() && relief != nullptr && !relief->IsRaising();
        },
        "the 3-D view raised"));
}

SettingCheckBox* FindSettingCheckBox(wxWindow& window, const std::string& name)
{
    for (wxWindow* child : window.GetChildren()) {
        if (auto* box = dynamic_cast<SettingCheckBox*>(child); box != nullptr) {
            const SettingDefinition& setting = box->Definition();
            // The key may be null, and comparing a string with a null pointer is undefined, so it
            // is tested first.
            if (name == setting.Label() || (setting.Key() != nullptr && name == setting.Key()))
                return box;
        }
        if (SettingCheckBox* inner = FindSettingCheckBox(*child, name))
            return inner;
    }
    return nullptr;
}

void ProgramGui::DrawPolygon(GelView& view, int corners)
{
    ImageCanvas& canvas = view.GetCanvas();
    const wxSize size = canvas.GetClientSize();
    // On a canvas of 1000 by 500 the corners are (200, 100), (800, 100) and (500, 400), a triangle
    // well inside the edges.
    const wxPoint points[] = {{size.x / 5, size.y / 5}, {size.x * 4 / 5, size.y / 5}, {size.x / 2, size.y * 4 / 5}};
    // Keeps the index within the three points: 0 becomes 1 and 5 becomes 3.
    const int clicks = std::clamp(corners, 1, 3);
    for (int i = 0; i < clicks; ++i) {
        const wxPoint& at = points[i];
        testgui::SendMouse(canvas, wxEVT_MOTION, at.x, at.y);
        testgui::SendMouse(canvas, wxEVT_LEFT_DOWN, at.x, at.y);
        testgui::SendMouse(canvas, wxEVT_LEFT_UP, at.x, at.y);
    }
    const wxPoint& last = points[clicks - 1];
    testgui::SendMouse(canvas, wxEVT_RIGHT_DOWN, last.x, last.y);
    testgui::SendMouse(canvas, wxEVT_RIGHT_UP, last.x, last.y);
    RunIdle();
}

void ProgramGui::TakeGelsToZoomView(const std::vector<std::pair<int, int>>& gels, int command)
{
    ExperimentFrame* window = Window();
    ASSERT_NE(window, nullptr);
    window->GetZoomView()->GetInnerNotebook().SetSelection(0);
    RunIdle();
    ClearGelPanelSelection();
    bool first = true;
    for (const auto& [group, gel] : gels) {
        // The first click is plain and the later ones hold Ctrl, so each further gel joins the
        // selection and does not replace it.
        ClickGelPanel(group, gel, !first);
        first = false;
    }
    const int chosen = command != 0 ? command : cmd::kTakeToZoomView;
    ASSERT_TRUE(ChooseMenuItem(chosen)) << "the Browse command " << chosen << " is disabled";
    RunIdle();
}

// ---- the database ------------------------------------------------------------

int ProgramGui::Count(const std::string& sql)
{
    // Stays -1 when the query fails to set it, which cannot be mistaken for a count of 0.
    int n = -1;
    EXPECT_TRUE(Database().QueryValue(sql, {}, n)) << sql;
    return n;
}

int ProgramGui::Operations(const std::string& type)
{
    int n = -1;
    EXPECT_TRUE(Database().QueryValue("SELECT COUNT(*) FROM tqt_operations WHERE oper_type = ?",
                                      {SqlParam::Text(type)}, n));
    return n;
}

void ProgramGui::Screenshot(const std::string& name)
{
    if (!frame_)
        return;
    // The step bar slides its texts on a timer, which only GTK's own events
    // deliver in a test: the picture shows where the texts come to rest.
    const auto sliding = [this] { return frame_->StepBar() != nullptr && frame_->StepBar()->IsAnimating(); };
    // If the texts do not settle in time the failure is recorded, but the picture is still taken.
    if (sliding())
        WaitUntil(
            [&] {
                gtkinput::DeliverQueuedEvents();
                return !sliding();
            },
            "the step bar's texts to settle");
    testgui::Settle(*frame_);
    testgui::SaveScreenshot(*frame_, name);
}

}  // namespace programtest
