// The program's commands, from the one table of framework/commands.def: their names
// (Cmd::Save, Cmd::LinearRegressions, ...), the rows the menu bar is built from, the
// enabling rules, and the check that holds the table together.
#pragma once
#include <cstddef>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/gui/frame.h"

namespace Cmd {
// A command's number by its name; the numbers stay those the menus always carried.
enum : int {
#define VOSK_COMMAND(name, number, menu, text, handler, rule) name = number,
#define VOSK_FRAMEWORK_COMMAND VOSK_COMMAND
#define VOSK_POPUP(name, number, menu, text, rule) name = number,
#include "framework/commands.def"
};
}  // namespace Cmd

// The View menu's quick views of the active window's series, in menu order.
inline constexpr int kQuickViewCommands[] = {Cmd::TimeSeriesGraph,  Cmd::Histogram,        Cmd::BoxPlot,
                                             Cmd::Autocorrelations, Cmd::Statistics,       Cmd::CovarianceMatrix,
                                             Cmd::DataTable};
bool IsQuickViewCommand(int command);

// The Edit menu's rewrites of the selected lines of a text window.
inline constexpr int kLineCommands[] = {Cmd::ToLowerCase,    Cmd::FormatComments, Cmd::CommentOutLines,
                                        Cmd::UncommentLines, Cmd::IndentLines,    Cmd::UnindentLines};

// When a command's item is enabled. The menus are brought up to date in two passes: when
// the set of open windows changed (MenuPass::Windows), and then, with a window active,
// before that window sets its own items (MenuPass::ActiveWindow).
enum class CommandRule {
    None,                // no rule: the table's check refuses it
    Always,              // enabled in every state
    WithWindow,          // while any window is open; the active window may grey it
    ByActiveWindow,      // grey until the active window gives it (while windows are open
                         // and none is active it follows whether one is open)
    OnlyByActiveWindow,  // grey unless the active window gives it
    ByInputWindow,       // given by the text window in ready mode; grey with no window
    WhenIdle,            // while an input window exists and no run goes on (the wizards);
                         // refused otherwise, also from keys and the toolbar
    VariableLookups,     // while the variable lookups are offered; refused otherwise
    FunctionList,        // while the function list is offered; refused otherwise
    UnitWindows,         // while a report window or a window bound to a unit is open
    NotBuilt,            // grey: its window or service does not exist
    NotInMenu,           // no menu-bar item: the context menu that shows it enables it
};

enum class MenuPass { Windows, ActiveWindow };

// What the rules look at.
struct MenuState {
    bool anyOpen = false;       // a window is open
    bool idle = false;          // an input window exists and the interpreter waits for lines
    bool lookups = false;       // the variable lookups are offered
    bool functions = false;     // the function list is offered
    bool unitWindows = false;   // a report window or a window bound to a unit is open
};

// The state a rule gives an item in a pass: 1 enabled, 0 grey, -1 left as it is.
int RuleState(CommandRule rule, MenuPass pass, const MenuState& state);
// False when a rule refuses its command in this state (an item grey for it, reached by a key).
bool RuleAllows(CommandRule rule, const MenuState& state);

// One row of the table.
struct CommandRow {
    const char* name;
    int number;
    const char* menu;  // "menu" or "menu>submenu"; "" for none
    const char* text;
    CommandRule rule;
    bool popup;        // a submenu filled at run time
};

// The rows of framework/commands.def, in table order.
std::span<const CommandRow> CommandTable();
// The row of a command number, or null.
const CommandRow* FindCommand(int number);

// A command's handler: true when the command was handled.
using CommandHandler = bool (*)(int command);
struct CommandBinding {
    int number;
    CommandHandler handler;
};
// The handler of a number among the bindings, or null.
CommandHandler FindHandler(std::span<const CommandBinding> bindings, int number);
// The framework's handlers: the rows of VOSK_FRAMEWORK_COMMAND.
std::span<const CommandBinding> FrameworkCommandBindings();

// Calls a handler written as it is declared (with or without the command number, with any
// result): only a handler taking the number and answering bool says whether it acted.
template <class F>
bool CallCommand(F&& handler, int command) {
    if constexpr (std::is_invocable_v<F, int>) {
        if constexpr (std::is_same_v<std::invoke_result_t<F, int>, bool>) {
            return handler(command);
        } else {
            handler(command);
            return true;
        }
    } else {
        handler();
        return true;
    }
}

// A row's binding, for the expansion of the table where its handlers are declared:
//   #define VOSK_COMMAND VOSK_COMMAND_BINDING
//   #include "framework/commands.def"
#define VOSK_COMMAND_BINDING(name, number, menu, text, handler, rule) \
    {number, [](int command) { return CallCommand(handler, command); }},

// The menu bar's lines from table rows: a menu line where the menu changes, a submenu line
// where the submenu does, then the item or the run-time submenu. The texts stay valid for
// the life of the result.
struct CommandMenu {
    std::vector<plat::MenuLine> lines;
    std::shared_ptr<const std::deque<std::string>> names;  // the titles the lines point to
};
CommandMenu MenuFromTable(std::span<const CommandRow> rows);

// What is wrong with a table: a row on the menu bar without a handler among the bindings
// or without a rule, a number given twice, a menu or submenu split in two places. Empty
// for a sound table.
std::vector<std::string> CommandTableProblems(std::span<const CommandRow> rows,
                                              std::span<const std::span<const CommandBinding>> bindings);

// True when no number is given twice; checked on the table when it is compiled.
template <std::size_t N>
constexpr bool NumbersDistinct(const int (&numbers)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (numbers[i] == numbers[j]) return false;
    return true;
}
