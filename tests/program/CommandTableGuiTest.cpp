// Every command of the main window's menus and tool bar, in every state of
// the batch experiment: enabled as the rows say (read from the real menu
// items and tools after the idle update), and each row's effect checked in
// its state by clicking it (or pressing its key) as a person does. The rows
// live in CommandRows*.cpp; CommandTable.h says how to add some.
#include "tests/program/CommandTable.h"

#include "app/CommandEnable.h"
#include "app/CommandTable.h"
#include "app/MenuTable.h"
#include "gui/CommandIds.h"
#include "gui/WindowHelpers.h"
#include "tests/program/ProgramHarness.h"

#include <map>
#include <set>
#include <sstream>

namespace programtest {
namespace {

std::vector<CommandRow> AllRows()
{
    std::vector<CommandRow> all;
    for (const auto& [group, make] : RegisteredRows()) {
        for (CommandRow& row : make()) {
            row.name = group + ": " + row.name;
            all.push_back(std::move(row));
        }
    }
    return all;
}

class CommandTableGui : public ProgramGui {
protected:
    // On a 1280 x 1024 screen, where no widget may be laid out below its
    // minimum. (The test display is smaller: the screenshots show its part
    // of the window.)
    CommandTableGui()
    {
        mainWindowSize_ = wxSize(1280, 1024);
        failOnSizing_ = true;
    }

    State state_ = State::NoExperiment;

    // Sends the row's command as its input does; false when a person could
    // not (a disabled item or tool).
    bool Send(const CommandRow& row)
    {
        switch (row.input) {
        case Input::Menu: return ChooseMenuItem(row.id);
        case Input::Tool: return ClickTool(row.id);
        case Input::Key: return PressKey(row.key);
        case Input::Popup: {
            PopupSeen seen;
            AnswerNextPopup(row.id, seen);
            EffectContext context{*this, state_};
            row.openPopup(context);
            SetPopupPresenter({});
            if (!seen.chosen) {
                std::string items;
                for (std::size_t i = 0; i < seen.labels.size(); ++i)
                    items += " " + std::to_string(seen.ids[i]) + " " + seen.labels[i];
                ADD_FAILURE() << (seen.shown ? "the popup had:" + items : std::string("no popup showed"));
            }
            return seen.chosen;
        }
        }
        return false;
    }

    ItemState StateOf(const CommandRow& row)
    {
        if (row.input == Input::Popup) {
            PopupSeen seen;
            AnswerNextPopup(0, seen);
            EffectContext context{*this, state_};
            row.openPopup(context);
            SetPopupPresenter({});
            ItemState state;
            for (int id : seen.ids)
                state.exists = state.exists || id == row.id;
            for (int id : seen.enabledIds)
                state.enabled = state.enabled || id == row.id;
            state.reachable = state.enabled;
            return state;
        }
        return row.input == Input::Tool ? Tool(row.id) : MenuItem(row.id);
    }

    void CheckEnabled(State state, const std::vector<CommandRow>& rows)
    {
        for (const CommandRow& row : rows) {
            if (row.input == Input::Key)
                continue;  // the key of a menu item: its menu row says
            SCOPED_TRACE(row.name);
            const ItemState seen = StateOf(row);
            if (row.input == Input::Menu) {
                EXPECT_TRUE(seen.exists) << "no menu item " << row.id;
            }
            EXPECT_EQ(seen.reachable, Has(row.enabled, state))
                << row.id << " in the state \"" << StateName(state) << "\"";
        }
    }

    // The commands whose rule asks for a gel, with no gel selected: each is
    // disabled as the person sees it.
    void CheckDisabledWithoutGel(State state, const std::vector<CommandRow>& rows)
    {
        SCOPED_TRACE("no gel selected");
        ShowPanelsWithNoGelSelected();
        if (HasFatalFailure())
            return;
        for (const CommandRow& row : rows) {
            if (!row.needsGel)
                continue;
            SCOPED_TRACE(row.name);
            EXPECT_FALSE(StateOf(row).reachable)
                << row.id << " is enabled with no gel selected in the state \"" << StateName(state) << "\"";
        }
    }

    void RunEffect(State state, const CommandRow& row)
    {
        SCOPED_TRACE(row.name);
        EffectContext context{*this, state};
        bool sent = false;
        row.effect(context, [&] {
            sent = Send(row);
            EXPECT_TRUE(sent) << "could not send " << row.id << " in the state \"" << StateName(state) << "\"";
            RunIdle();
        });
        EXPECT_TRUE(sent) << "the effect never sent the command";
        RunIdle();
    }

    void RunState(State state)
    {
        const std::vector<CommandRow> rows = AllRows();
        state_ = state;
        EnterState(state);
        if (HasFatalFailure() || IsSkipped())
            return;
        Screenshot(std::string("program-commands-") + StateName(state));
        CheckEnabled(state, rows);

        std::vector<const CommandRow*> mine;
        std::vector<const CommandRow*> destructive;
        for (const CommandRow& row : rows) {
            if (!row.effect || row.effectState != state)
                continue;
            if (!Has(row.enabled, state)) {
                ADD_FAILURE() << row.name << ": its effect is checked in a state where it is disabled";
                continue;
            }
            (row.destructive ? destructive : mine).push_back(&row);
        }
        for (const CommandRow* row : mine) {
            RunEffect(state, *row);
            if (HasFatalFailure())
                return;
        }
        if (state != State::NoExperiment && Window() != nullptr) {
            CheckDisabledWithoutGel(state, rows);
            if (HasFatalFailure())
                return;
        }
        for (const CommandRow* row : destructive) {
            RestartProgram();
            EnterState(state);
            if (HasFatalFailure())
                return;
            RunEffect(state, *row);
        }
    }
};

// The table's own consistency, without the program: every command id of the
// menus and every tool has a row, and every row that can be enabled says
// what it does.
TEST(CommandTable, EveryMenuItemAndToolHasARowWithAnEffect)
{
    const std::vector<CommandRow> rows = AllRows();
    std::set<int> menuRows;
    std::set<int> toolRows;
    for (const CommandRow& row : rows) {
        if (row.input == Input::Popup)
            continue;
        (row.input == Input::Tool ? toolRows : menuRows).insert(row.id);
        if (!Empty(row.enabled) && !row.effect && !row.submenu)
            ADD_FAILURE() << row.name << ": enabled somewhere, but no effect is checked";
        if (Empty(row.enabled) && row.note.empty())
            ADD_FAILURE() << row.name << ": never enabled, and no note says why";
    }
    std::ostringstream missing;
    for (const MenuSpec& menu : MainMenus()) {
        for (const MenuRow& item : menu.rows) {
            if (item.kind != MenuKind::Separator && menuRows.count(item.id) == 0)
                missing << " " << item.id << " (" << item.label << ")";
        }
    }
    for (const ToolRow& tool : FixedTools())
        if (toolRows.count(tool.id) == 0)
            missing << " tool " << tool.id << " (" << tool.label << ")";
    for (const ToolRow& tool : StepTools())
        if (toolRows.count(tool.id) == 0)
            missing << " tool " << tool.id << " (" << tool.label << ")";
    EXPECT_TRUE(missing.str().empty()) << "commands without a row:" << missing.str();
}

// Whether the enable rule of `id` asks for a selected gel: it enables the
// command in some context with a gel and in none without one. The contexts
// are the ones a person can meet: every step, no, one or two gels, no or one
// selected view, with and without a window, everything else favourable.
bool RuleAsksForAGel(int id)
{
    const ::CommandRow* row = FindCommand(id);
    if (row == nullptr || row->enable == nullptr)
        return false;
    bool withGel = false;
    for (int step = kFirstStep; step <= kLastStep; ++step) {
        for (int gels : {0, 1, 2}) {
            for (int views : {0, 1}) {
                for (bool window : {false, true}) {
                    CommandContext c;
                    c.databaseOpen = true;
                    c.dataSourceRegistered = true;
                    c.imageToolAvailable = true;
                    c.windowActive = window;
                    c.currentStepId = step;
                    c.operationAllowed = [](int) { return true; };
                    c.gels = gels;
                    c.selectedViews = views;
                    c.views = views;
                    c.hasSelection = c.selectionNotEmpty = c.hasCurrentComponent = true;
                    c.statisticsRows = 1;
                    c.experimentPageShown = c.pickerPageShown = true;
                    c.selectedSuperSpots = 1;
                    c.hasMatch = c.hasCurrentPairMatch = true;
                    c.cropClipboardFilled = c.calibrationClipboardCalibrated = true;
                    c.gelAllowsSpotEditing = c.gelHasCropPolygon = c.gelCalibrated = true;
                    c.mfaExperiment = true;
                    if (!row->enable(c))
                        continue;
                    if (gels == 0)
                        return false;
                    withGel = true;
                }
            }
        }
    }
    return withGel;
}

// The commands whose enable rule asks for a selected gel (read from the
// rules) are marked so in their rows, and the check without a gel covers
// each of them.
TEST(CommandTable, EveryCommandThatNeedsAGelIsMarked)
{
    std::set<int> gelRules;
    for (const ::CommandRow& command : CommandTable()) {
        if (command.kind != MenuKind::Separator && (command.menu != nullptr || command.tools != 0) &&
            RuleAsksForAGel(command.id))
            gelRules.insert(command.id);
    }
    ASSERT_GT(gelRules.size(), 20u) << "the rules were not read";
    std::set<int> marked;
    for (const CommandRow& row : AllRows()) {
        if (row.input == Input::Popup || row.input == Input::Key)
            continue;
        if (row.needsGel)
            marked.insert(row.id);
        else if (gelRules.count(row.id) != 0)
            ADD_FAILURE() << row.name << ": its rule asks for a gel, but the row is not marked NeedsGel";
    }
    for (int id : gelRules) {
        EXPECT_EQ(marked.count(id), 1u) << id << " has no row marked NeedsGel";
    }
    for (int id : marked) {
        EXPECT_EQ(gelRules.count(id), 1u) << id << " is marked NeedsGel, but its rule does not ask for a gel";
    }
}

TEST_P(CommandTableGui, NoExperiment) { RunState(State::NoExperiment); }
TEST_P(CommandTableGui, Step101) { RunState(State::Step101); }
TEST_P(CommandTableGui, Step103) { RunState(State::Step103); }
TEST_P(CommandTableGui, Step103WithASpotSelection) { RunState(State::Step103Selection); }
TEST_P(CommandTableGui, Step111) { RunState(State::Step111); }
TEST_P(CommandTableGui, ReadOnly) { RunState(State::ReadOnly); }
TEST_P(CommandTableGui, HistoryView) { RunState(State::HistoryView); }
TEST_P(CommandTableGui, PairMatchShown) { RunState(State::PairMatch); }
TEST_P(CommandTableGui, Step102) { RunState(State::Step102); }
TEST_P(CommandTableGui, Step104) { RunState(State::Step104); }
TEST_P(CommandTableGui, Step105WithAPairMatchShown) { RunState(State::Step105); }
TEST_P(CommandTableGui, Step110) { RunState(State::Step110); }
TEST_P(CommandTableGui, MfaExperiment) { RunState(State::Mfa); }
TEST_P(CommandTableGui, PickerImageShown) { RunState(State::Picker); }

TQ_PROGRAM_ENGINES(CommandTableGui);

}  // namespace
}  // namespace programtest
