/*
 * Runs the real main frame with a temporary home folder, a database opener that always succeeds
 * and a fake experiment window that records what it is asked to do. A typical test calls Start,
 * then OpenWindow, changes the workflow or experiment, calls UpdateCommandStates so that menus and
 * tools follow, and then sends a command and reads the recorded lists. The step bar tests paint
 * their own bar into an image and compare pixels. The last two tests need no application and check
 * the popup's placement and glass effect on plain values.
 */
#include "app/CommandEnable.h"
#include "gui/CommandIds.h"
#include "app/ExperimentCommandTarget.h"
#include "app/GuiServices.h"
#include "app/MainFrame.h"
#include "app/MenuTable.h"
#include "app/Startup.h"
#include "app/StepRunner.h"
#include "app/StepToolSet.h"
#include "app/ToolIcons.h"
#include "app/WorkflowStepBar.h"
#include "core/experiment/Experiment.h"

#include "tests/app/ScopedEnv.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include <wx/config.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

namespace {

// An experiment window that records what the frame asks of it.
class FakeExperimentWindow : public wxMDIChildFrame, public ExperimentCommandTarget {
public:
    // The view is created with this window as parent, so wxWidgets destroys it along with the
    // window and nothing here deletes it.
    explicit FakeExperimentWindow(wxMDIParentFrame* parent)
        : wxMDIChildFrame(parent, wxID_ANY, "Experiment"), experiment(GetCore()), view(new wxWindow(this, wxID_ANY))
    {
        experiment.GetWorkflow().BuildStandardSteps();
        // Records each command that reaches the view. A bound handler that does not call Skip()
        // consumes the event, so by default it ends here.
        view->Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
            viewCommands.push_back(event.GetId());
            // A view passes some commands back up to the frame.
            if (sendBack) {
                // Marks the event as handled, then gives the same event object to the parent. That
                // is the round trip in which the frame could hand the command to the view a second
                // time.
                event.Skip(false);
                GetParent()->GetEventHandler()->ProcessEvent(event);
            }
        });
    }

    Experiment& GetExperiment() override { return experiment; }
    // Reports one view, which is selected, so commands that need exactly one view are available; a
    // test can change the number of gels through the field.
    void FillContext(CommandContext& context) const override
    {
        context.gels = gels;
        context.selectedViews = 1;
        context.views = 1;
    }
    bool RunCommand(int id) override
    {
        commands.push_back(id);
        return true;
    }
    // The step is recorded before the result is decided, so a failing step also appears in the
    // list.
    bool RunStepOperation(int stepId) override
    {
        steps.push_back(stepId);
        return failStep != stepId;
    }
    wxWindow* SelectedView() const override { return view; }
    void RefreshViews() override { ++refreshes; }
    // Closes without force, so a close handler may still refuse.
    void CloseWindow() override { Close(false); }

    Experiment experiment;
    wxWindow* view;
    int gels = 1;
    // Id of the step whose operation reports failure. The step ids used here start at 101, so the
    // default 0 lets every operation succeed.
    int failStep = 0;
    bool sendBack = false;
    std::vector<int> commands;
    std::vector<int> steps;
    std::vector<int> viewCommands;
    int refreshes = 0;
};

class MenusGui : public GuiTest {
protected:
    // The windows go first, while the application they belong to is still running; the base class
    // cleans up last.
    void TearDown() override
    {
        testgui::DestroyTopLevelWindows();
        StopApplication();
        GuiTest::TearDown();
    }

    // Starts the application and keeps its frame. Settings have to be passed in here, because they
    // are written to disk before startup reads them; an empty string writes no file, which leaves
    // the program's defaults in force.
    MainFrame* Start(std::string settings = "")
    {
        if (!settings.empty())
            dir.WriteFile("config/Marvello/Tessarune.conf", settings);
        StartupParameters parameters;
        parameters.args = {"/usr/bin/tessarune"};
        parameters.splashMilliseconds = 0;
        // Returns its input unchanged, so the tests need no real cipher.
        parameters.passwordCipher = [](const std::string& p) { return p; };
        // Reports success without connecting, so startup goes on without a database server.
        parameters.hooks.openDatabase = [](Core&, const ConnectionOptions&) { return true; };
        frame = StartApplication(std::move(parameters));
        // Lets the events queued during startup run, so the test begins with a settled frame.
        testgui::ProcessPendingEvents();
        return frame.get();
    }

    // Needs Start first, since the frame is the parent. The new window belongs to that parent and
    // must not be deleted by the test.
    FakeExperimentWindow* OpenWindow()
    {
        auto* window = new FakeExperimentWindow(frame.get());
        window->Show();
        window->Activate();
        // The activation has to be processed before the states are updated, so that the enable
        // rules see this window as the active one.
        testgui::ProcessPendingEvents();
        frame->UpdateCommandStates();
        return window;
    }

    // Declared ahead of the three environment variables because their values are built from its
    // path. Members are initialised in order of declaration.
    testenv::TempDir dir;
    ScopedEnv home{"HOME", dir.Path().string()};
    ScopedEnv xdg{"XDG_CONFIG_HOME", (dir / "config").string()};
    ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
    // A weak reference turns null when the frame is destroyed, so it does not dangle after a test
    // closes its windows.
    wxWeakRef<MainFrame> frame;
};

wxItemKind KindOf(MenuKind kind)
{
    switch (kind) {
    case MenuKind::Check: return wxITEM_CHECK;
    case MenuKind::Radio: return wxITEM_RADIO;
    case MenuKind::Separator: return wxITEM_SEPARATOR;
    // Plain items end up here. A submenu would too, but the caller deals with submenus before it
    // asks for a kind.
    default: return wxITEM_NORMAL;
    }
}

TEST_F(MenusGui, TheBuiltMenusAreTheTable)
{
    Start();
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), MainMenus().size());
    // Ids that are ticked after a start without a settings file; every other checkable item must
    // be off.
    const std::set<int> checked = {1959, 1961, 1958, 1953, 1977, 1979};
    for (std::size_t m = 0; m < MainMenus().size(); ++m) {
        const MenuSpec& spec = MainMenus()[m];
        SCOPED_TRACE(spec.title);
        EXPECT_EQ(bar->GetMenuLabel(m), spec.title);
        // Walk the built menus depth first beside the table rows.
        std::vector<std::pair<wxMenu*, std::size_t>> stack{{bar->GetMenu(m), 0}};
        for (const MenuRow& row : spec.rows) {
            SCOPED_TRACE(row.label);
            // The stack holds one entry per open level, so a row of level n needs n + 1 entries.
            // When a level 2 row is followed by one of level 0, two entries are popped and the
            // walk resumes in the top menu where it left off.
            while (static_cast<int>(stack.size()) > row.level + 1)
                stack.pop_back();
            // Bound by reference, so that advancing the position is kept in the stack for the next
            // row of the same menu.
            auto& [menu, position] = stack.back();
            ASSERT_LT(position, menu->GetMenuItemCount());
            wxMenuItem* item = menu->FindItemByPosition(position++);
            if (row.kind == MenuKind::Separator) {
                EXPECT_TRUE(item->IsSeparator());
                continue;
            }
            EXPECT_EQ(item->GetId(), row.id);
            // GetItemLabel returns the raw label with its ampersand and the accelerator after the
            // tab, which is how the table stores it.
            EXPECT_EQ(item->GetItemLabel(), row.label);
            EXPECT_EQ(item->GetHelp(), row.help);
            if (row.kind == MenuKind::Submenu) {
                ASSERT_NE(item->GetSubMenu(), nullptr);
                // Pushing may move the vector's storage and invalidate the two references above,
                // so the loop goes on at once without using them again.
                stack.push_back({item->GetSubMenu(), 0});
                continue;
            }
            EXPECT_EQ(item->GetKind(), KindOf(row.kind));
            if (item->IsCheckable()) {
                EXPECT_EQ(item->IsChecked(), checked.count(row.id) == 1);
            }
        }
        // The menus still on the stack must be used up; an item added after the last table row
        // would leave the position short of the count.
        for (auto& [menu, position] : stack)
            EXPECT_EQ(position, menu->GetMenuItemCount()) << "items beyond the table";
    }
}

TEST_F(MenusGui, WithoutTheClientsTheirItemsStayDisabled)
{
    Start();
    wxMenuBar* bar = frame->GetMenuBar();
    for (int id : {1927, 1935, 1906}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(bar->IsEnabled(id));
    }
    // Startup alone could have disabled the items, so the enable rules are run once and 1935 is
    // asked again.
    frame->UpdateCommandStates();
    EXPECT_FALSE(bar->IsEnabled(1935)) << "no rule turns it on";
}

TEST_F(MenusGui, BackgroundModeAndMatrixModeSetTheirChecks)
{
    // Mode 5 lies outside the known range and falls back to item 1977. Matrix mode 0 clears 1979,
    // which is ticked by default.
    Start("BackgroundMode=5\nMatchMatrixMode=0\n");
    wxMenuBar* bar = frame->GetMenuBar();
    EXPECT_TRUE(bar->IsChecked(1977));
    EXPECT_FALSE(bar->IsChecked(1979));
    testgui::SendMenuCommand(*frame, 1976);
    // Starts at a value no menu item stands for, so a setting that was never written fails the
    // comparison.
    long mode = -1;
    wxConfigBase::Get()->Read("/BackgroundMode", &mode);
    EXPECT_EQ(mode, 1);
}

TEST_F(MenusGui, TheToolbarShowsTheToolsOfTheCurrentStep)
{
    Start();
    wxToolBar* tools = frame->ToolBar();
    EXPECT_EQ(tools->GetToolsCount(), 3u) << "no experiment: the fixed tools";
    // 134 + 39 pixels a tool for the longest step (8 tools), or more where
    // the theme draws its tools wider.
    const int width = frame->StepTools()->GetWidth();
    // The least width for eight tools: 134 + 8 * 39 = 446.
    EXPECT_GE(width, 446);
    EXPECT_FALSE(frame->StepBar()->IsShown());

    FakeExperimentWindow* window = OpenWindow();
    EXPECT_TRUE(frame->StepBar()->IsShown());
    // The bar must point at the window's own workflow, not at a copy, or later step changes would
    // not show in it.
    EXPECT_EQ(frame->StepBar()->GetWorkflow(), &window->experiment.GetWorkflow());
    struct Row {
        int step;
        std::size_t tools;
    };
    // Each count is the three fixed tools plus those of the step: 3 + 8 = 11 for 103, 3 + 0 for
    // 106, 3 + 3 = 6 for 102 and 3 + 2 = 5 for 111.
    for (const Row& row : {Row{103, 11}, Row{106, 3}, Row{102, 6}, Row{111, 5}}) {
        SCOPED_TRACE(row.step);
        Workflow& workflow = window->experiment.GetWorkflow();
        // A step that the current list lacks is reached by building the other list in the same
        // workflow object.
        if (workflow.IndexOfStep(row.step) < 0)
            workflow.BuildMfaSteps();
        ASSERT_GE(workflow.SetStepById(row.step), 0);
        frame->UpdateCommandStates();
        EXPECT_EQ(tools->GetToolsCount(), row.tools);
        // One width for every step, so the step bar stays where it is, and
        // room for every tool of the step.
        EXPECT_EQ(tools->GetMinSize().x, frame->StepTools()->GetWidth());
        EXPECT_GE(tools->GetMinSize().x, width);
        EXPECT_GE(tools->GetMinSize().x, tools->GetBestSize().x);
    }
}

// The tools show the desktop theme's icons (letters in boxes stood where
// the program had no pictures); the letters remain for a desktop without a
// theme. The toolbar of the spot editing step goes to the test output.
TEST_F(MenusGui, TheToolsShowTheIconThemesPicturesWithLettersOnlyAsFallback)
{
    const std::vector<std::string> names = {"I_NEW",  "I_OPEN", "I_HISTORY", "I_ZOOMVIEW", "I_DETECT",
                                            "I_PARWIZ", "I_SELECT", "I_DRAW", "I_GROW", "I_SHRINK",
                                            "I_SPLIT", "I_MERGE", "I_DELETE", "I_ANSETS"};
    // The themed pictures are demanded only where the theme is installed. Elsewhere ToolIcon must
    // still give a bitmap of the right size.
    const bool themed = std::filesystem::exists("/usr/share/icons/Adwaita/index.theme");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(artwork::ThemeIconNames(name).empty());
        const wxBitmap icon = artwork::ToolIcon(name);
        ASSERT_TRUE(icon.IsOk());
        EXPECT_EQ(icon.GetSize(), wxSize(32, 32));
        if (themed) {
            const wxBitmap fromTheme = artwork::ThemedToolIcon(name);
            ASSERT_TRUE(fromTheme.IsOk()) << "the Adwaita theme is installed (tools/setup)";
            EXPECT_EQ(fromTheme.GetSize(), wxSize(32, 32));
        }
    }
    // A name without a themed picture gives an invalid bitmap, and ToolIcon then has to supply one
    // of the usual size, so the toolbar layout does not depend on the name.
    EXPECT_FALSE(artwork::ThemedToolIcon("I_UNKNOWN").IsOk());
    EXPECT_EQ(artwork::ToolIcon("I_UNKNOWN").GetSize(), wxSize(32, 32));
    EXPECT_EQ(artwork::LetterToolIcon("I_NEW").GetSize(), wxSize(32, 32));

    Start();
    FakeExperimentWindow* window = OpenWindow();
    ASSERT_GE(window->experiment.GetWorkflow().SetStepById(103), 0);
    frame->UpdateCommandStates();
    // The tools as the toolbar holds them, drawn side by side: a picture of
    // the screen would depend on what the X server shows at that moment.
    wxToolBar* tools = frame->ToolBar();
    ASSERT_EQ(tools->GetToolsCount(), 11u);
    // Each tool takes 40 pixels, a 32 pixel icon and a gap of 8. The last icon starts at 8 + 10 *
    // 40 = 408 and ends at 440, which leaves a margin of 8 in the 448 pixel strip.
    wxBitmap strip(11 * 40 + 8, 44, 24);
    {
        // The inner block ends the device context before the strip is saved; a bitmap should not
        // be used elsewhere while it is selected into a memory DC.
        wxMemoryDC dc(strip);
        dc.SetBackground(wxBrush(tools->GetBackgroundColour()));
        dc.Clear();
        for (int i = 0; i < 11; ++i) {
            const wxToolBarToolBase* tool = tools->GetToolByPos(i);
            if (tool != nullptr && !tool->IsSeparator())
                dc.DrawBitmap(tool->GetNormalBitmap(), 8 + i * 40, 6, true);
        }
    }
    // The picture is written only on request: an unset or empty variable skips it, and the null
    // test has to come before the first character is read.
    if (const char* folder = std::getenv("TESSARUNE_TEST_OUTPUT"); folder != nullptr && *folder != '\0') {
        std::filesystem::create_directories(folder);
        const std::string file = (std::filesystem::path(folder) / "main-toolbar-spot-editing.png").string();
        EXPECT_TRUE(strip.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG));
    }
}

TEST_F(MenusGui, StepToolSetWidthCountsTheLongestRun)
{
    Start();
    wxToolBar* tools = frame->ToolBar();
    // The theme's measure: the fixed tools as drawn, and as much again per
    // tool of the run; the least is 134 + 39 pixels a tool.
    ASSERT_EQ(tools->GetToolsCount(), 3u);
    // Measured while the toolbar holds just the fixed tools, before the set gets any of its own.
    const int fixed = tools->GetBestSize().x;
    // Whole-number division, so the share per tool is rounded down; the expected width below
    // relies on the same rounding.
    const int perTool = fixed / 3;
    StepToolSet set(tools);
    // Without step tools there is no run to add, so only the fixed part counts, and it is never
    // below 134.
    EXPECT_EQ(set.GetWidth(), std::max(134, fixed));
    // Step 102 has the longest run with three tools. They share the id 20102, so the width must
    // count added tools, not distinct ids.
    for (int step : {101, 102, 102, 102, 103})
        set.AddTool(20000 + step, step, "T", artwork::ToolIcon("I_NEW"), "tip", wxITEM_NORMAL);
    // The least width is now 134 + 3 * 39 = 251. The single tools of steps 101 and 103 add
    // nothing, as only one step's tools show at a time.
    EXPECT_EQ(set.GetWidth(), std::max(251, fixed + 3 * perTool));
}

TEST_F(MenusGui, AReadOnlyExperimentDisablesItsCommandsAndTheirAcceleratorsDoNothing)
{
    Start();
    FakeExperimentWindow* window = OpenWindow();
    window->experiment.GetWorkflow().SetStepById(102);
    frame->UpdateCommandStates();
    wxMenuBar* bar = frame->GetMenuBar();
    // Establishes that the command is available first, so that its being disabled below can only
    // come from the read-only flag.
    EXPECT_TRUE(bar->IsEnabled(12369)) << "detect spots in step 102";

    window->experiment.SetReadOnly(true);
    // Setting the flag does not touch the menus by itself; the test updates the states before it
    // looks at them.
    frame->UpdateCommandStates();
    for (int id : {12369, 12370, 12355, 12415, 12442, 12443, 12436}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(bar->IsEnabled(id));
    }
    // Sends the command straight to the frame, as an accelerator would, so the frame has to check
    // the state itself and cannot rely on the greyed menu item.
    testgui::SendMenuCommand(*frame, 12369);
    EXPECT_TRUE(window->commands.empty()) << "a disabled command's accelerator does nothing";
}

TEST_F(MenusGui, CommandsWithoutAnExperimentDoNothing)
{
    Start();
    // Neither command has a target here. The frame must cope with having no active experiment
    // window.
    testgui::SendMenuCommand(*frame, 12369);
    testgui::SendMenuCommand(*frame, 1943);
    EXPECT_FALSE(frame->StepBar()->IsShown());
}

TEST_F(MenusGui, DetectSpotsRunsUnderTheStatusDialogAndRefreshesTheViews)
{
    Start();
    FakeExperimentWindow* window = OpenWindow();
    window->experiment.GetWorkflow().SetStepById(102);
    frame->UpdateCommandStates();
    testgui::SendMenuCommand(*frame, 12369);
    EXPECT_EQ(window->commands, std::vector<int>{12369});
    // One refresh for the whole command, made by the frame, since the fake's RunCommand does not
    // refresh anything.
    EXPECT_EQ(window->refreshes, 1);

    std::string seen;
    // The answer has to be arranged before the command is sent, because a modal dialog would
    // otherwise wait for a user. The dialog's title and text are stored in the string.
    testgui::AnswerNextModal(wxID_NO, &seen);
    testgui::SendMenuCommand(*frame, 12370);
    EXPECT_EQ(seen, "Tessarune: Are you sure you want to clear spots in selected gels?");
    EXPECT_EQ(window->commands, std::vector<int>{12369}) << "No leaves the spots";
}

TEST_F(MenusGui, ACommandOfOneViewIsPassedOnOnceOnly)
{
    Start();
    FakeExperimentWindow* window = OpenWindow();
    window->sendBack = true;
    testgui::SendMenuCommand(*frame, 1916);
    // The command goes to the selected view, whose handler sends it back up. If the frame
    // forwarded it again, the two would call each other without end; a second entry in the list
    // would show the start of that.
    EXPECT_EQ(window->viewCommands, std::vector<int>{1916}) << "sent back up, it is not passed on again";
    EXPECT_TRUE(window->commands.empty());
}

TEST_F(MenusGui, OnlyOneSpotToolIsOn)
{
    Start();
    FakeExperimentWindow* window = OpenWindow();
    window->experiment.GetWorkflow().SetStepById(103);
    frame->UpdateCommandStates();
    wxToolBar* tools = frame->ToolBar();
    // ToggleTool changes the state without sending an event, so two tools can be on at once. The
    // command that follows has to leave just its own tool pressed.
    tools->ToggleTool(12445, true);
    tools->ToggleTool(12447, true);
    testgui::SendMenuCommand(*frame, 12447);
    // The spot tools have consecutive ids, 12445 to 12451, and each is compared with the expected
    // state, on or off.
    for (int id = 12445; id <= 12451; ++id)
        EXPECT_EQ(tools->GetToolState(id), id == 12447) << id;
}

TEST_F(MenusGui, TheStepBarRunsThePassesUpToTheChosenStep)
{
    Start();
    FakeExperimentWindow* window = OpenWindow();
    Workflow& workflow = window->experiment.GetWorkflow();
    workflow.SetReachedIndex(1, true);  // 102, spot detection

    // The bar chose index 3 while the experiment stands at 1.
    MoveViewedStep(workflow, 3);
    // The bar reports a choice as a button event. It carries no step; the frame finds the target
    // in the workflow's viewed step, so MoveViewedStep has to come first.
    wxCommandEvent event(wxEVT_BUTTON, cmd::kStepBar);
    frame->GetEventHandler()->ProcessEvent(event);
    // An operation belongs to leaving its step: going from index 1 to 3 passes 1 and 2, and the
    // operation of index 3 is not run yet.
    EXPECT_EQ(window->steps, std::vector<int>{102}) << "step 103 has no operation of its own";
    EXPECT_EQ(workflow.ReachedIndex(), 3);
    EXPECT_EQ(workflow.CurrentIndex(), 3);
    EXPECT_TRUE(frame->StepBar()->IsAnimating());

    // A failing step stops the run where it is.
    window->steps.clear();
    // Index 3 is the first step to be left on the way to 5, so its failure means that index 4 is
    // not tried and the reached index stays put.
    window->failStep = workflow.Step(3).id;
    MoveViewedStep(workflow, 5);
    frame->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(window->steps, std::vector<int>{workflow.Step(3).id});
    EXPECT_EQ(workflow.ReachedIndex(), 3);

    // Going back to a reached step runs nothing.
    window->steps.clear();
    // Index 2 lies below the reached index 3, so only the current step changes.
    MoveViewedStep(workflow, 2);
    frame->GetEventHandler()->ProcessEvent(event);
    EXPECT_TRUE(window->steps.empty());
    EXPECT_EQ(workflow.CurrentIndex(), 2);
}

// The bar painted offscreen: arrows in their colour, the title clipped
// before the forward arrow.
TEST_F(MenusGui, TheStepBarPaintsItsArrowsAndClipsTheTitle)
{
    Start();
    // A bar of the test's own, apart from the frame's. It is a local object, so it is destroyed,
    // and leaves its parent, before TearDown destroys the panel.
    WorkflowStepBar bar(frame->TopPanel(), wxID_ANY);
    bar.SetSize(300, 35);
    Workflow workflow;
    workflow.SaveIndices();  // empties the standard list
    workflow.AddStep(101, "Short", "first", "Go", false);
    // Eighty wide letters cannot fit in 300 pixels, so the title has to be clipped.
    workflow.AddStep(102, std::string(80, 'W'), "a long one", "Go", false);
    workflow.AddStep(103, "", "", "Go", false);
    // The middle of three steps has a neighbour on either side, so both arrows are drawn.
    workflow.SetReachedIndex(1, true);
    bar.SetWorkflow(&workflow);
    const wxImage painted = bar.Render().ConvertToImage();
    if (const char* out = std::getenv("MENUS_DEBUG"))
        painted.SaveFile(out, wxBITMAP_TYPE_PNG);
    ASSERT_EQ(painted.GetWidth(), 300);
    const auto colourAt = [&](const wxImage& image, int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    EXPECT_EQ(colourAt(painted, 12, 16), wxColour(155, 171, 134)) << "inside the back arrow";
    EXPECT_EQ(colourAt(painted, 300 - 17 + 3, 16), wxColour(155, 171, 134)) << "inside the forward arrow";

    // The same bar at the last, untitled step: the long title must not
    // change a pixel at x >= W - 18 apart from the arrow.
    Workflow plain;
    // Also three steps standing at index 1, but with blank texts. Both images then have the same
    // arrows and background, and what differs between them is the text.
    plain.SaveIndices();
    plain.AddStep(101, "", "", "", false);
    plain.AddStep(102, "", "", "", false);
    plain.AddStep(103, "", "", "", false);
    plain.SetReachedIndex(1, true);
    bar.SetWorkflow(&plain);
    const wxImage empty = bar.Render().ConvertToImage();
    int differences = 0;
    for (int y = 0; y < 35; ++y) {
        // The strip of the forward arrow, x from 282 to 299. One title pixel in it would count as
        // a difference.
        for (int x = 300 - 18; x < 300; ++x)
            differences += colourAt(painted, x, y) != colourAt(empty, x, y);
    }
    EXPECT_EQ(differences, 0);
    int titlePixels = 0;
    for (int y = 0; y < 35; ++y) {
        // The part between the arrows, x from 21 to 281. Without this count, a bar that drew no
        // title at all would pass the clipping check.
        for (int x = 21; x < 300 - 18; ++x)
            titlePixels += colourAt(painted, x, y) != colourAt(empty, x, y);
    }
    EXPECT_GT(titlePixels, 100) << "the title was drawn";
}

TEST_F(MenusGui, ToggleToolbarsHidesAndShowsTheToolbarRow)
{
    // Without an experiment window the frame's tool row hides and shows;
    // with one the command goes to its view set (it once became a mere
    // refresh there).
    for (const bool withWindow : {false, true}) {
        SCOPED_TRACE(withWindow ? "an experiment window is open" : "no experiment window");
        // Started anew for each round, so every round also has to close its windows and stop the
        // application itself. TearDown then repeats both calls after the last round.
        Start();
        if (withWindow)
            OpenWindow();
        wxWindow* row = frame->TopPanel();
        // Forces a layout, so that the height and position read next are final.
        frame->SendSizeEvent();
        testgui::ProcessPendingEvents();
        const int shownHeight = row->GetSize().y;
        ASSERT_TRUE(row->IsShown());
        ASSERT_GT(shownHeight, 0);
        // Where the window below the row starts: the experiment windows'
        // area or the wallpaper, whichever the frame shows.
        const auto belowTop = [&] {
            // Takes the first visible sizer item other than the row. The layout is read anew at
            // each call, so the same function serves before and after the command.
            for (wxSizerItem* item : frame->GetSizer()->GetChildren())
                if (item->IsShown() && item->GetWindow() != row)
                    return item->GetPosition().y;
            return -1;
        };
        const int clientTop = belowTop();

        testgui::SendMenuCommand(*frame, cmd::kToggleToolbars);
        testgui::ProcessPendingEvents();
        if (withWindow) {
            // The experiment window's view set takes the command: its gel
            // views' toolbars flip (the program-level gel view tests look at
            // them), the frame's row stays.
            EXPECT_TRUE(row->IsShown());
            EXPECT_EQ(belowTop(), clientTop);
            testgui::DestroyTopLevelWindows();
            StopApplication();
            continue;
        }
        EXPECT_FALSE(row->IsShown());
        // IsShownOnScreen also looks at the parents, so the toolbar counts as hidden when only the
        // row around it is.
        EXPECT_FALSE(frame->ToolBar()->IsShownOnScreen());
        EXPECT_LT(belowTop(), clientTop) << "the row's height went to the windows below";

        testgui::SendMenuCommand(*frame, cmd::kToggleToolbars);
        testgui::ProcessPendingEvents();
        EXPECT_TRUE(row->IsShown());
        // The second command has to restore the exact height and position, not merely make the row
        // visible.
        EXPECT_EQ(row->GetSize().y, shownHeight);
        EXPECT_EQ(belowTop(), clientTop);
        testgui::DestroyTopLevelWindows();
        StopApplication();
    }
}

TEST_F(MenusGui, TheStepBarsDescriptionStaysBelowTheTitlesDescenders)
{
    Start();
    WorkflowStepBar bar(frame->TopPanel(), wxID_ANY);
    bar.SetSize(350, 35);
    Workflow workflow;
    bar.SetWorkflow(&workflow);
    // Demands the exact colour, so blended pixels at the edges of letters are not counted for
    // either text.
    const auto isColour = [](const wxImage& image, int x, int y, const wxColour& colour) {
        return image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
               image.GetBlue(x, y) == colour.Blue();
    };
    // Every step of the standard list: titles with "p", "g" and "y".
    for (int step = 0; step < workflow.StepCount(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step + 1));
        workflow.SetReachedIndex(step, true);
        // Jumps to the final picture; in the middle of an animation the text could stand
        // elsewhere.
        bar.FinishAnimation();
        const wxImage painted = bar.Render().ConvertToImage();
        // Both start values mean "nothing found": -1 lies above the image and the height lies
        // below it. The two assertions after the scan rely on this, since without them a missing
        // text would pass the comparison.
        int lowestTitleRow = -1;
        int highestDescriptionRow = painted.GetHeight();
        for (int y = 0; y < painted.GetHeight(); ++y) {
            // Leaves out both ends of the bar because the arrows have the same colour as the
            // title's shadow and would be taken for title rows.
            for (int x = 21; x < painted.GetWidth() - 18; ++x) {
                // The title's face colour and its shadow's.
                if (isColour(painted, x, y, wxColour(30, 60, 110)) || isColour(painted, x, y, wxColour(155, 171, 134)))
                    lowestTitleRow = std::max(lowestTitleRow, y);
                if (isColour(painted, x, y, wxColour(80, 80, 80)))
                    highestDescriptionRow = std::min(highestDescriptionRow, y);
            }
        }
        ASSERT_GE(lowestTitleRow, 0) << "no title drawn";
        ASSERT_LT(highestDescriptionRow, painted.GetHeight()) << "no description drawn";
        EXPECT_LT(lowestTitleRow, highestDescriptionRow) << "the description runs into the title";
        // Pictures of the first and fourth step only, named step 1 and step 4.
        if (step == 0 || step == 3) {
            if (const char* out = std::getenv("TESSARUNE_TEST_OUTPUT"); out && *out) {
                std::filesystem::create_directories(out);
                const std::string file =
                    (std::filesystem::path(out) / ("step-bar-step" + std::to_string(step + 1) + ".png")).string();
                EXPECT_TRUE(painted.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG));
            }
        }
    }
}

TEST_F(MenusGui, TheStepBarAnimatesIn25Ticks)
{
    Start();
    WorkflowStepBar bar(frame->TopPanel(), wxID_ANY);
    Workflow workflow;
    workflow.BuildStandardSteps();
    bar.SetWorkflow(&workflow);
    // Settles the bar on the first step, so that the move to index 1 gives the animation a known
    // start.
    bar.FinishAnimation();
    workflow.SetReachedIndex(1, true);
    bar.StartAnimation();
    EXPECT_EQ(bar.FramesLeft(), 24);
    int ticks = 0;
    // The limit of 100 makes an animation that never ends fail the count below instead of hanging
    // the test.
    while (bar.IsAnimating() && ticks < 100) {
        bar.AnimationTick();
        ++ticks;
    }
    // One more than the frames left at the start: the counter runs from 24 down to 0 and the tick
    // at 0 still belongs to the animation.
    EXPECT_EQ(ticks, 25);
    bar.StartAnimation();
    EXPECT_FALSE(bar.IsAnimating()) << "the shown step is the current one";
}

// Needs only the toolkit, not a running application, so it has no Start or TearDown of its own.
class StepHistoryPopupGui : public GuiTest {};

TEST_F(StepHistoryPopupGui, PositionStaysWithinFivePixelsOfTheBar)
{
    struct Row {
        const char* name;
        int clientX;
        int expectedLeft;  // relative to the bar's left end at screen x 1000
    };
    // Popup 200 wide over a bar 300 wide.
    for (const Row& row : {Row{"centred", 150, 50}, Row{"near the left end", 20, -5},
                           Row{"near the right end", 290, 105}}) {
        SCOPED_TRACE(row.name);
        // The bar's left end is the screen position minus the client position, 1000 here. The
        // popup is centred on the pointer, 150 - 100 = 50, and then limited: 20 - 100 = -80
        // becomes -5, and 290 - 100 = 190 becomes 300 + 5 - 200 = 105.
        const wxPoint at = HistoryPopupPosition({1000 + row.clientX, 500}, {row.clientX, 10}, 200, 300);
        EXPECT_EQ(at.x - 1000, row.expectedLeft);
        EXPECT_EQ(at.y, 495);
    }
}

TEST_F(StepHistoryPopupGui, GlassGivesTheFrameItsColours)
{
    wxImage image(60, 40);
    // An even grey, so that any other value afterwards is the work of the effect, which changes
    // the image in place.
    image.SetRGB(wxRect(0, 0, 60, 40), 200, 200, 200);
    ApplyGlassEffect(image);
    EXPECT_EQ(wxColour(image.GetRed(10, 0), image.GetGreen(10, 0), image.GetBlue(10, 0)), wxColour(0, 40, 0));
    // Just inside the border the grey is halved from 200 to 100, while row 35 near the bottom
    // keeps its value.
    EXPECT_EQ(wxColour(image.GetRed(10, 1), image.GetGreen(10, 1), image.GetBlue(10, 1)), wxColour(100, 100, 100));
    EXPECT_EQ(wxColour(image.GetRed(10, 35), image.GetGreen(10, 35), image.GetBlue(10, 35)),
              wxColour(200, 200, 200));
    // The shadow beside the body is darker than the untouched corner.
    EXPECT_LT(image.GetRed(58, 20), 200);
    EXPECT_EQ(image.GetRed(59, 0), 200);
}

}  // namespace
