#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ExperimentCommandTarget;
class ExperimentWindow;
class MainFrame;
class wxCommandEvent;
struct CommandContext;

// The main window's commands as one table: every item of its eight menus,
// every tool of its tool row and the commands that pop-up menus and the
// operation history send up to it. A row says what the person sees (label,
// accelerator, kind, help, its menu and tool places), when it is enabled (a
// named rule of app/CommandEnable.cpp), what its selection must hold beyond
// that rule, the question asked first, how the work is wrapped, and the one
// handler that does it. The menu bar, the tool row, the enable pass, the
// dispatch (MainFrame::OnCommand) and the program-level test's list of
// commands all read this table; nothing else answers a command id.
enum class MenuKind { Item, Check, Radio, Submenu, Separator };
enum class ToolKind { Normal, Radio };

// Where a command runs: the frame's own commands run with or without an
// experiment window and without the enable check of the dispatch; a window
// command needs the active experiment window, is checked against its rule
// again (a disabled item's accelerator may still fire) and ends with the
// common end (step bar and views repainted).
enum class CommandScope { Frame, Window };

// What the selection must hold beyond the enable rule; when it does not, the
// command does nothing.
enum class CommandNeed {
    None,
    OneView,  // exactly one selected view
    OneGel,   // exactly one selected gel
};

enum class CommandWrap {
    None,
    StatusDialog,  // runs under a status dialog with Cancel
    Busy,          // runs under the busy cursor
};

enum class QuestionWhen {
    Always,
    TwoOrMoreSuperSpots,  // only when two or more superspots are selected
};

// What a handler gets: the frame, the command as it came, the context the
// dispatch built, and the active experiment window (null without one).
struct CommandCall {
    MainFrame& frame;
    wxCommandEvent& event;
    const CommandContext& context;
    ExperimentCommandTarget* target = nullptr;

    int Id() const;
    // The active window as the program's experiment window, or null (a test
    // double of the window is none).
    ExperimentWindow* Window() const;
};

using EnableRule = bool (*)(const CommandContext&);
// The frame's part of a command.
using CommandHandler = bool (*)(CommandCall&);
// The experiment window's part of a command: what the window's RunCommand
// does for the id.
using WindowWork = bool (*)(ExperimentWindow&, int id);
// Why the command must not run now (shown as a message instead), or empty.
using CommandRefusal = std::string (*)(ExperimentWindow&);

// The places of a tool: the fixed part of the tool row and the work-flow
// steps 101 to 111 whose step tools include it.
using ToolPlaces = std::uint16_t;
inline constexpr ToolPlaces kFixedTool = 1u;
constexpr ToolPlaces InStep(int stepId) { return static_cast<ToolPlaces>(1u << (stepId - 100)); }

// A client program the item depends on; without it the item stays disabled
// for the whole run.
enum class CommandClient { None, ProteinScape, ImageTool };

struct CommandRow {
    int id = 0;  // 0 for a separator
    const char* label = "";
    const char* accelerator = "";  // as the menu shows it after a tab
    MenuKind kind = MenuKind::Item;
    const char* help = "";
    const char* menu = nullptr;  // the menu's title; null for a command of no menu
    int level = 0;               // 0 for the menu's own entries, 1 in a submenu ...
    bool checkedAtStart = false;
    CommandClient client = CommandClient::None;
    // The item is unchecked while its rule disables it.
    bool uncheckWhenDisabled = false;

    EnableRule enable = nullptr;  // null: no rule, the item keeps its state
    CommandScope scope = CommandScope::Window;
    CommandNeed need = CommandNeed::None;
    CommandWrap wrap = CommandWrap::None;
    const char* question = nullptr;  // Yes/No, No the default
    QuestionWhen askWhen = QuestionWhen::Always;
    CommandRefusal refusal = nullptr;
    CommandHandler handler = nullptr;
    WindowWork work = nullptr;

    // A tool of the tool row.
    ToolPlaces tools = 0;
    int toolSlot = 0;  // its place among the tools of a step (or the fixed ones)
    const char* toolLabel = "";
    const char* toolIcon = "";
    const char* toolHelp = "";
    ToolKind toolKind = ToolKind::Normal;

    // ---- building (app/CommandTable.cpp) ---------------------------------
    CommandRow& Key(const char* keys);
    CommandRow& Help(const char* text);
    CommandRow& Rule(EnableRule rule);
    CommandRow& Needs(CommandNeed what);
    CommandRow& Wrap(CommandWrap how);
    CommandRow& Asks(const char* text, QuestionWhen when = QuestionWhen::Always);
    CommandRow& Refuses(CommandRefusal why);
    CommandRow& Frame(CommandHandler run);
    CommandRow& Runs(CommandHandler run);
    // The window does the work: the handler passes the command to its
    // RunCommand, which runs `what`.
    CommandRow& Works(WindowWork what);
    CommandRow& Checked();
    CommandRow& Client(CommandClient needed);
    CommandRow& UncheckedWhenDisabled();
    CommandRow& Tool(ToolPlaces places, int slot, const char* label, const char* icon, const char* shortHelp,
                     ToolKind kind = ToolKind::Normal);
};

// Every row, separators included, the menus' rows in menu order.
const std::vector<CommandRow>& CommandTable();
// The row of command `id`, or null.
const CommandRow* FindCommand(int id);
// The label with its accelerator after a tab, as the menu item carries it.
std::string MenuText(const CommandRow& row);
// The work-flow step ids, first to last, that may have step tools.
inline constexpr int kFirstStep = 101;  // workflow_steps::kExperimentBuilding
inline constexpr int kLastStep = 111;   // workflow_steps::kAnalysis
