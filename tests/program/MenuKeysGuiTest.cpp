// The keys of the main window's menus and the gel view's own keys, pressed
// as GTK delivers a key press: to the widget that has the keyboard focus,
// put there by a click as a person does (a gel view, an image view, the spot
// table) or on a gel panel; the menus get the key through the program's own
// key handling, not by asking their accelerator groups.
#include "app/MainFrame.h"
#include "app/MenuTable.h"
#include "compare/MatchMatrixFrame.h"
#include "compare/PairMatchWindow.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/MultiMatch.h"
#include "results/SpotTableCtrl.h"
#include "gui/settings/SettingsPanel.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"
#include "viewer/ImageView.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/GelPanel.h"
#include "workspace/GelPanelList.h"
#include "workspace/GroupContainer.h"
#include "workspace/GroupPanel.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewPage.h"
#include "workspace/ZoomViewPanel.h"

#include "core/image/RasterSource.h"

#include "gui/CommandIds.h"
#include "tests/program/GtkInput.h"
#include "tests/program/ProgramHarness.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include <wx/accel.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

namespace programtest {
namespace {

// A key of a menu item, read from the menu table's labels.
struct MenuKey {
    int id;
    std::string key;  // as the label writes it ("Ctrl+O", "Esc", "*")
};

std::vector<MenuKey> MenuKeys()
{
    std::vector<MenuKey> keys;
    for (const MenuSpec& menu : MainMenus()) {
        for (const MenuRow& row : menu.rows) {
            const std::string label = row.label;
            if (const auto tab = label.find('\t'); tab != std::string::npos)
                keys.push_back({row.id, label.substr(tab + 1)});
        }
    }
    return keys;
}

// The menu commands that reach the main window, held there: the test looks
// at where a key goes, and the commands (Exit, the modal dialogs) would only
// end the run or wait. Pushed on the frame, it sees a command before the
// frame and its windows handle it.
class CommandCatcher : public wxEvtHandler {
public:
    explicit CommandCatcher(wxWindow& frame, std::set<int> ids) : frame_(frame), ids_(std::move(ids))
    {
        frame_.PushEventHandler(this);
    }
    ~CommandCatcher() override { frame_.RemoveEventHandler(this); }

    struct Seen {
        int id;
        bool fromMenu;  // sent by a menu item (its accelerator), not passed on by a window
    };
    std::vector<Seen> seen;

    bool ProcessEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_MENU && ids_.count(event.GetId()) != 0) {
            seen.push_back({event.GetId(), wxDynamicCast(event.GetEventObject(), wxMenu) != nullptr});
            return true;
        }
        return wxEvtHandler::ProcessEvent(event);
    }

private:
    wxWindow& frame_;
    std::set<int> ids_;
};

class MenuKeysGui : public ProgramGui {
public:
    // Presses the key ("S", "Ctrl+O", "Esc") on the main window as GTK
    // delivers it; the focus decides where it goes.
    void PressKeyInFocus(const std::string& key)
    {
        wxAcceleratorEntry entry;
        ASSERT_TRUE(entry.FromString("\t" + wxString::FromUTF8(key))) << "not a key: " << key;
        PressKeyInFocus(entry.GetKeyCode(), entry.GetFlags());
    }
    void PressKeyInFocus(int keyCode, int flags)
    {
        ASSERT_TRUE(gtkinput::PressKey(Frame(), gtkinput::KeyvalOf(keyCode), gtkinput::ModifiersOf(flags)))
            << "no key of the keyboard map types the key " << keyCode;
        RunIdle();
    }

    // A click in the middle of the shown gel view's picture; the view
    // takes the keyboard focus.
    wxWindow* ClickShownGelView()
    {
        GelView* view = ShownGelView();
        EXPECT_NE(view, nullptr) << "no gel view shows";
        if (view == nullptr)
            return nullptr;
        ImageCanvas& canvas = view->GetCanvas();
        const wxSize size = canvas.GetClientSize();
        gtkinput::Click(canvas, size.x / 2, size.y / 2);
        RunIdle();
        return &canvas;
    }

    GelComparison* Selection()
    {
        MultiMatch* match = Window() != nullptr ? Window()->GetActiveMatch() : nullptr;
        return match != nullptr ? &match->Comparison() : nullptr;
    }
};

// Where the focus is, and how it gets there.
struct FocusPlace {
    const char* name;
    State state;
    // Puts the focus there; the window that should have it.
    std::function<wxWindow*(MenuKeysGui&)> focus;
    // Keys that must find their item enabled with the focus there.
    std::vector<std::string> mustReach;
    // A key the window keeps as its own (its menu command does not come),
    // and what the window does with it.
    struct Kept {
        std::string key;
        // Presses the key through `press` and checks what it did.
        std::function<void(MenuKeysGui&, const std::function<void()>& press)> check;
    };
    std::vector<Kept> keeps = {};
};

wxWindow* GelViewWithSelection(MenuKeysGui& program)
{
    wxWindow* canvas = program.ClickShownGelView();
    // The click selected the spot under it (or none): Edit > Select All
    // Spots selects them all again, so that the keys of the selection find
    // their items enabled.
    EXPECT_TRUE(program.ChooseMenuItem(cmd::kSelectAllSpots)) << "Select All Spots is disabled";
    program.RunIdle();
    return canvas;
}

wxWindow* ImageViewOfPairMatch(MenuKeysGui& program)
{
    MatchMatrixFrame* page = program.Window()->GetPairMatchesPage();
    PairMatchWindow* pair = page != nullptr ? page->GetPairMatchWindow() : nullptr;
    EXPECT_NE(pair, nullptr) << "no pair-match window";
    if (pair == nullptr)
        return nullptr;
    for (size_t i = 0; i < pair->GetPageCount(); ++i) {
        auto* view = dynamic_cast<ImageView*>(pair->GetPage(i));
        if (view == nullptr || dynamic_cast<GelView*>(view) != nullptr)
            continue;
        // The tab clicked, then the picture.
        pair->SetSelection(i);
        testgui::Settle(program.Frame());
        ImageCanvas& canvas = view->GetCanvas();
        const wxSize size = canvas.GetClientSize();
        gtkinput::Click(canvas, size.x / 2, size.y / 2);
        program.RunIdle();
        return &canvas;
    }
    ADD_FAILURE() << "the pair-match window has no image page";
    return nullptr;
}

wxWindow* SpotTable(MenuKeysGui& program)
{
    SpotTableCtrl& table = program.Window()->GetOverviewPage()->GetChartBook().GetSpotTable();
    EXPECT_TRUE(table.IsShownOnScreen()) << "the spot table does not show";
    EXPECT_GT(table.GetNumberRows(), 1) << "the spot table is empty";
    // A click on the first superspot's row label: it selects the row and
    // opens no cell editor.
    wxWindow& labels = *table.GetGridRowLabelWindow();
    const wxRect row = table.CellToRect(1, 0);
    gtkinput::Click(labels, table.GetRowLabelSize() / 2, row.y + row.height / 2);
    program.RunIdle();
    return table.GetGridWindow();
}

wxWindow* GelPanelOfOverview(MenuKeysGui& program)
{
    ExperimentFrame* window = program.Window();
    window->GetZoomView()->GetInnerNotebook().SetSelection(0);
    program.RunIdle();
    GroupContainer& groups = window->GetZoomView()->GetExperimentPanel().GetGroupContainer();
    GelPanel& panel = *groups.GetGroupPanel(0)->GetGelList().GetGelPanel(0);
    // A click selects the gel but leaves the focus where it was; Tab
    // brings it to the panel.
    panel.SetFocus();
    program.RunIdle();
    return &panel;
}

TEST_P(MenuKeysGui, EveryMenuKeyReachesItsCommandWhateverWindowHasTheFocus)
{
    ASSERT_TRUE(gtkinput::Available());
    const std::vector<FocusPlace> places = {
        {"a gel view at Spot Editing", State::Step103Selection, GelViewWithSelection,
         {"S", "O", "H", "Ctrl+S", "Ctrl+T", "Ctrl+F", "Ctrl+O", "Ins", "Del", "Esc", "*", "Alt-X"}},
        {"a gel view at Analysis", State::Step111, [](MenuKeysGui& p) { return p.ClickShownGelView(); },
         {"S", "O", "H", "Y", "Q", "R", "K", "Shift+Alt+V"}},
        {"a gel view at Spot Detection", State::Step102, [](MenuKeysGui& p) { return p.ClickShownGelView(); },
         {"S", "J", "H", "Ctrl+T"}},
        {"an image view of the pair-match window", State::Step105, ImageViewOfPairMatch,
         {"S", "Ctrl+S", "Ctrl+T", "Ctrl+O", "Ctrl+R", "Ctrl+W", "V", "G"}},
        {"the spot table", State::Step111, SpotTable, {"S", "O", "Ctrl+S", "Ctrl+F", "Y", "Q", "*", "Esc"},
         {{"Esc", [](MenuKeysGui& p, const std::function<void()>& press) {
               ASSERT_TRUE(p.Selection() != nullptr && p.Selection()->HasSelection()) << "nothing to clear";
               press();
               EXPECT_FALSE(p.Selection()->HasSelection()) << "the table's Escape left the selection";
           }}}},
        {"a gel panel", State::Step103Selection, GelPanelOfOverview, {"S", "O", "Ctrl+S", "Ctrl+O", "Ins", "*"}},
    };
    const std::vector<MenuKey> keys = MenuKeys();
    ASSERT_GE(keys.size(), 30u) << "the menu table lost its keys";
    std::set<int> ids;
    for (const MenuKey& key : keys)
        ids.insert(key.id);
    std::map<std::string, int> reached;  // key -> places where its command came

    bool first = true;
    for (const FocusPlace& place : places) {
        SCOPED_TRACE(place.name);
        if (!first)
            RestartProgram();
        first = false;
        EnterState(place.state);
        if (IsSkipped())
            return;
        ASSERT_FALSE(HasFatalFailure());
        testgui::Settle(Frame());
        wxWindow* focus = place.focus(*this);
        ASSERT_NE(focus, nullptr);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(gtkinput::HasKeyboardFocus(*focus)) << "the focus is not there";

        CommandCatcher catcher(Frame(), ids);
        for (const MenuKey& key : keys) {
            SCOPED_TRACE(key.key);
            RunIdle();
            const bool enabled = MenuItem(key.id).reachable;
            const bool must = std::find(place.mustReach.begin(), place.mustReach.end(), key.key) !=
                              place.mustReach.end();
            EXPECT_TRUE(enabled || !must) << "its item " << key.id << " is disabled here";
            const auto kept = std::find_if(place.keeps.begin(), place.keeps.end(),
                                           [&key](const FocusPlace::Kept& k) { return k.key == key.key; });
            catcher.seen.clear();
            if (kept != place.keeps.end()) {
                kept->check(*this, [&] { PressKeyInFocus(key.key); });
                EXPECT_TRUE(catcher.seen.empty()) << "the window did not keep its key";
                continue;
            }
            PressKeyInFocus(key.key);
            ASSERT_FALSE(HasFatalFailure());
            if (enabled) {
                // Once, and nothing else: a window that keeps the key as its
                // own passes on the same command (a gel view's Escape).
                EXPECT_EQ(catcher.seen.size(), 1u) << "the command of item " << key.id << " did not come once";
                if (catcher.seen.size() == 1 && catcher.seen[0].id == key.id)
                    ++reached[key.key];
            } else {
                for (const CommandCatcher::Seen& seen : catcher.seen)
                    EXPECT_FALSE(seen.fromMenu) << "the disabled item " << key.id << " sent " << seen.id;
            }
            EXPECT_TRUE(gtkinput::HasKeyboardFocus(*focus)) << "the key moved the focus";
        }
    }
    for (const MenuKey& key : keys)
        EXPECT_GT(reached[key.key], 0) << key.key << " (item " << key.id << ") never reached its command";
}

// The gel view's own keys and the image view's navigation keys, with the
// focus in the view after a click into it; each step's check compares the
// view set after the key with before it.
TEST_P(MenuKeysGui, TheGelViewsOwnKeysWorkWithTheFocusInTheView)
{
    ASSERT_TRUE(gtkinput::Available());
    EnterState(State::Step103Selection);
    ASSERT_FALSE(HasFatalFailure());
    testgui::Settle(Frame());
    wxWindow* canvasWindow = GelViewWithSelection(*this);
    ASSERT_NE(canvasWindow, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(gtkinput::HasKeyboardFocus(*canvasWindow)) << "the click left the focus elsewhere";
    GelView& view = *ShownGelView();
    ImageCanvas& canvas = view.GetCanvas();
    GelViewSet& views = Window()->GetZoomView()->GetViewSet();
    GelComparison* selection = Selection();
    ASSERT_NE(selection, nullptr);
    ASSERT_TRUE(selection->HasSelection());

    RasterSource& source = *canvas.GetSource();
    const wxSize client = canvas.GetClientSize();
    const double fit = std::min(static_cast<double>(client.x) / source.GetWidth(),
                                static_cast<double>(client.y) / source.GetHeight());
    wxPoint centre;  // the canvas's centre before the key
    struct Step {
        int keyCode;
        int flags;
        const char* what;
        std::function<void()> check;
    };
    const auto zoomIs = [&views](double zoom) {
        return [&views, zoom] { EXPECT_NEAR(views.GetZoom(), zoom, 1e-9); };
    };
    const std::vector<Step> steps = {
        {WXK_HOME, wxACCEL_NORMAL, "original size", zoomIs(1.0)},
        {WXK_NUMPAD_ADD, wxACCEL_NORMAL, "zoom in by 1.5", zoomIs(1.5)},
        {WXK_NUMPAD_SUBTRACT, wxACCEL_NORMAL, "zoom out by 2/3", zoomIs(1.0)},
        {WXK_BACK, wxACCEL_NORMAL, "the previous view", zoomIs(1.5)},
        {WXK_SPACE, wxACCEL_NORMAL, "the next view", zoomIs(1.0)},
        {WXK_NUMPAD_ADD, wxACCEL_NORMAL, "zoom in again", zoomIs(1.5)},
        {WXK_UP, wxACCEL_NORMAL, "100 pixels up", [&] { EXPECT_EQ(views.GetCentreY(), centre.y - 100); }},
        {WXK_LEFT, wxACCEL_SHIFT, "10 pixels left", [&] { EXPECT_EQ(views.GetCentreX(), centre.x - 10); }},
        {'A', wxACCEL_NORMAL, "a bookmark of this view", [&] { EXPECT_TRUE(views.IsBookmarkInUse(0)); }},
        {WXK_HOME, wxACCEL_NORMAL, "original size", zoomIs(1.0)},
        {'1', wxACCEL_NORMAL, "back to the first bookmark", zoomIs(1.5)},
        {'F', wxACCEL_NORMAL, "fit to the window", zoomIs(fit)},
        {'M', wxACCEL_NORMAL, "the magnifier on", [&] { EXPECT_TRUE(views.IsMagnifierOn()); }},
        {'M', wxACCEL_NORMAL, "the magnifier off", [&] { EXPECT_FALSE(views.IsMagnifierOn()); }},
        {'D', wxACCEL_CTRL, "tool and scroll bars off",
         [&] { EXPECT_FALSE(views.AreToolbarsShown() || views.AreScrollbarsShown()); }},
        {'D', wxACCEL_CTRL, "tool and scroll bars on",
         [&] { EXPECT_TRUE(views.AreToolbarsShown() && views.AreScrollbarsShown()); }},
        {WXK_ESCAPE, wxACCEL_NORMAL, "no spot selected", [&] { EXPECT_FALSE(selection->HasSelection()); }},
        {WXK_NUMPAD_MULTIPLY, wxACCEL_NORMAL, "the selection inverted", [&] { EXPECT_TRUE(selection->HasSelection()); }},
        {'W', wxACCEL_NORMAL, "the 3-D view", [&] { EXPECT_TRUE(view.Is3DShown()); }},
    };
    ASSERT_TRUE(views.AreToolbarsShown() && views.AreScrollbarsShown());
    ASSERT_FALSE(views.IsMagnifierOn());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        centre = canvas.GetCentre();
        PressKeyInFocus(step.keyCode, step.flags);
        ASSERT_FALSE(HasFatalFailure());
        step.check();
        if (step.keyCode != 'W') {
            EXPECT_TRUE(gtkinput::HasKeyboardFocus(canvas)) << "the key moved the focus";
        }
    }
    Screenshot("program-gel-view-3d-by-key");
}

// A text field of the experiment window keeps the keys that type: "S"
// goes into the field, not to "Show Spots"; a key that types nothing there
// (Ctrl+O) still reaches its menu item.
TEST_P(MenuKeysGui, APlainKeyTypedInATextFieldOfTheWindowIsText)
{
    ASSERT_TRUE(gtkinput::Available());
    EnterState(State::Step103);
    ASSERT_FALSE(HasFatalFailure());
    ExperimentFrame& window = *Window();
    window.GetNotebook().SelectPageOf(window.GetSettingsPage());
    testgui::Settle(Frame());
    wxTextCtrl* field = nullptr;
    std::function<void(wxWindow&)> find = [&](wxWindow& parent) {
        for (wxWindow* child : parent.GetChildren()) {
            if (field == nullptr && dynamic_cast<wxTextCtrl*>(child) && child->IsShownOnScreen() &&
                child->IsEnabled())
                field = static_cast<wxTextCtrl*>(child);
            find(*child);
        }
    };
    find(*window.GetSettingsPage());
    ASSERT_NE(field, nullptr) << "the settings page shows no text field";
    gtkinput::Click(*field, 4, field->GetClientSize().y / 2);
    RunIdle();
    ASSERT_TRUE(gtkinput::HasKeyboardFocus(*field)) << "the click left the focus elsewhere";

    std::set<int> ids;
    for (const MenuKey& key : MenuKeys())
        ids.insert(key.id);
    CommandCatcher catcher(Frame(), ids);
    PressKeyInFocus("S");
    EXPECT_TRUE(catcher.seen.empty()) << "the typed S went to the menu";
    EXPECT_NE(field->GetValue().Lower().Find('s'), wxNOT_FOUND) << "the field holds " << field->GetValue();
    // Taken back, so that the field holds no unreadable number when it
    // loses the focus.
    PressKeyInFocus(WXK_BACK, wxACCEL_NORMAL);
    EXPECT_EQ(field->GetValue().Lower().Find('s'), wxNOT_FOUND) << "the field holds " << field->GetValue();
    ASSERT_TRUE(MenuItem(cmd::kOpenExperiment).reachable);
    PressKeyInFocus("Ctrl+O");
    ASSERT_EQ(catcher.seen.size(), 1u) << "Ctrl+O did not reach Open Experiment...";
    EXPECT_EQ(catcher.seen[0].id, cmd::kOpenExperiment);
}

TQ_PROGRAM_ENGINES(MenuKeysGui);

}  // namespace
}  // namespace programtest
