#pragma once

// The table of the program's commands, checked by CommandTableGuiTest over
// the batch experiment in each of the states below: for every row, whether
// its menu item (or tool) is enabled as the person sees it, and, in the
// state the row names for it, what clicking it does.
//
// How to add rows: write a file CommandRows<Something>.cpp with
//
//     #include "tests/program/CommandTable.h"
//     TQ_COMMAND_ROWS(Something)
//     {
//         using namespace programtest::rows;
//         return {
//             Menu(1234, "Label", kWindow).Opens("Dialog title"),
//             ...
//         };
//     }
//
// and add it to program_command_row_sources in tests/program/CMakeLists.txt.
// A popup item is a row Popup(id, "name", enabled, opener): the opener does
// what opens the popup (RightClickShownGelView, or a right click of your
// own), and the harness takes the menu the window built (AnswerNextPopup).
// The rows register themselves; nothing else needs to change. A row names
// the command's input (menu item, tool, popup item), the states in which it
// is enabled, and the effect checked in one state where it is enabled (the
// first state of `enabled` unless EffectIn says another). A row without an
// effect fails: every enabled command must do something. A command that the
// program leaves disabled on purpose (an absent client) has no effect and
// an empty `enabled`, with the reason in `note`.
#include "tests/program/ProgramStates.h"

#include <functional>
#include <string>
#include <vector>

namespace programtest {

class ProgramGui;

enum class Input { Menu, Tool, Key, Popup };

// What the harness lends a row's effect: the running program in the state.
struct EffectContext {
    ProgramGui& program;
    State state;
};

struct CommandRow {
    std::string name;
    int id = 0;
    Input input = Input::Menu;
    std::string key;      // Input::Key: the key as pressed ("Y", "Ctrl+R")
    // Input::Popup: what a person does to open the popup menu (a right
    // click on a window); the window's own code builds the menu.
    std::function<void(EffectContext&)> openPopup;
    States enabled;       // where a person finds it enabled
    State effectState = State::NoExperiment;
    bool effectStateSet = false;
    // Sets up what the command will meet (dialog answers), sends it through
    // `send`, and checks what it did; empty when the row has none.
    std::function<void(EffectContext&, const std::function<void()>& send)> effect;
    // Changes the experiment so that later rows would meet another one: it
    // runs after the others of its state, each in a fresh copy.
    bool destructive = false;
    // A submenu entry: it opens its submenu and has no effect of its own.
    bool submenu = false;
    // Its enable rule asks for a selected gel: with none selected it is
    // disabled in every state (CommandTableGui checks it).
    bool needsGel = false;
    std::string note;

    // ---- building -------------------------------------------------------
    CommandRow& EffectIn(State state);
    CommandRow& Destructive();
    CommandRow& NeedsGel();
    CommandRow& Note(std::string text);
    // The command opens a modal dialog whose description (title, or "title:
    // message" of a message box) contains `text`; it is answered `answer`.
    CommandRow& Opens(std::string text, int answer = 5101 /* wxID_CANCEL */);
    // The command writes `count` operations of the journal type `type`.
    CommandRow& Writes(std::string type, int count = 1);
    // Anything else: `check` runs after the command.
    CommandRow& Does(std::function<void(EffectContext&, const std::function<void()>& send)> check);
};

using RowList = std::vector<CommandRow>;

namespace rows {
// A menu item, a tool of the main tool bar, a key of a menu's accelerator.
CommandRow Menu(int id, std::string name, States enabled);
CommandRow Tool(int id, std::string name, States enabled);
CommandRow Key(int id, std::string key, std::string name, States enabled);
CommandRow Submenu(int id, std::string name, States enabled);
// An item of a popup menu that `open` brings up.
CommandRow Popup(int id, std::string name, States enabled, std::function<void(EffectContext&)> open);
// A right click (press and release) low at the left of the gel view that
// shows in the zoom view.
void RightClickShownGelView(EffectContext& context);

inline constexpr States kNone{};
inline constexpr States kAll{kAllStates};
// Every state with an experiment window.
inline constexpr States kWindow = Without(kAll, State::NoExperiment);
// A window whose experiment can be changed.
inline constexpr States kWritable = Without(kWindow, State::ReadOnly | State::HistoryView);
}  // namespace rows

// The registry the row files fill.
void RegisterRows(const char* group, RowList (*make)());
std::vector<std::pair<std::string, RowList (*)()>>& RegisteredRows();

}  // namespace programtest

#define TQ_COMMAND_ROWS(group)                                                                    \
    static ::programtest::RowList group##Rows();                                                 \
    static const bool group##Registered = (::programtest::RegisterRows(#group, &group##Rows), true); \
    static ::programtest::RowList group##Rows()
