/*
 * Expands the command table into rows and answers questions about it: the row or handler of a
 * number, whether a rule enables or refuses a command, the lines of the menu bar and the problems
 * of a table. The rows are compile-time constants, so the lookups share no changing state.
 * MenuFromTable and CommandTableProblems walk the rows in table order and compare each with the
 * one before, so the order in commands.def decides the layout of the menus.
 */
#include "framework/commands.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

namespace {

// The macros are defined again for the rows below with no #undef here, so commands.def has to
// undefine them itself.
constexpr int kCommandNumbers[] = {
#define VOSK_COMMAND(name, number, menu, text, handler, rule) number,
#define VOSK_FRAMEWORK_COMMAND VOSK_COMMAND
#define VOSK_POPUP(name, number, menu, text, rule) number,
#include "framework/commands.def"
};
static_assert(NumbersDistinct(kCommandNumbers), "framework/commands.def gives a command number twice");

constexpr CommandRow kCommandRows[] = {
#define VOSK_COMMAND(name, number, menu, text, handler, rule) {#name, number, menu, text, CommandRule::rule, false},
#define VOSK_FRAMEWORK_COMMAND VOSK_COMMAND
#define VOSK_POPUP(name, number, menu, text, rule) {#name, number, menu, text, CommandRule::rule, true},
#include "framework/commands.def"
};

// "menu>submenu" in its two parts.
std::pair<std::string, std::string> SplitMenu(const char* path) {
    // Only the first '>' cuts: "File>Export" gives "File" and "Export", while "File" gives "File"
    // and an empty submenu. A null path counts as empty.
    const std::string whole = path ? path : "";
    const auto cut = whole.find('>');
    if (cut == std::string::npos) return {whole, std::string()};
    return {whole.substr(0, cut), whole.substr(cut + 1)};
}

}  // namespace

std::span<const CommandRow> CommandTable() {
    return kCommandRows;
}

const CommandRow* FindCommand(int number) {
    for (const CommandRow& row : kCommandRows)
        if (row.number == number) return &row;
    return nullptr;
}

bool IsQuickViewCommand(int command) {
    return std::find(std::begin(kQuickViewCommands), std::end(kQuickViewCommands), command) != std::end(kQuickViewCommands);
}

CommandHandler FindHandler(std::span<const CommandBinding> bindings, int number) {
    for (const CommandBinding& b : bindings)
        if (b.number == number) return b.handler;
    return nullptr;
}

// A bool result becomes 1 or 0. With a window open, a ByActiveWindow item gets 1 in the Windows
// pass and 0 in the ActiveWindow pass, so it is grey until the window enables it; a WithWindow
// item gets 1 and then -1, which keeps the first answer.
int RuleState(CommandRule rule, MenuPass pass, const MenuState& state) {
    const bool windows = pass == MenuPass::Windows;
    switch (rule) {
        case CommandRule::Always: return 1;
        case CommandRule::WithWindow: return windows ? state.anyOpen : -1;
        case CommandRule::ByActiveWindow: return windows && state.anyOpen;
        case CommandRule::OnlyByActiveWindow:
        case CommandRule::NotBuilt: return 0;
        case CommandRule::ByInputWindow: return windows && state.anyOpen ? -1 : 0;
        case CommandRule::WhenIdle: return state.idle;
        case CommandRule::VariableLookups: return state.lookups;
        case CommandRule::FunctionList: return state.functions;
        case CommandRule::UnitWindows: return windows ? state.anyOpen : state.unitWindows;
        case CommandRule::None:
        case CommandRule::NotInMenu: break;
    }
    return -1;
}

// Only the three rules named here can refuse; a command of another rule passes even where
// RuleState greys its item.
bool RuleAllows(CommandRule rule, const MenuState& state) {
    switch (rule) {
        case CommandRule::WhenIdle: return state.idle;
        case CommandRule::VariableLookups: return state.lookups;
        case CommandRule::FunctionList: return state.functions;
        default: return true;
    }
}

CommandMenu MenuFromTable(std::span<const CommandRow> rows) {
    CommandMenu menu;
    // A deque keeps the titles where they are while more are added.
    auto names = std::make_shared<std::deque<std::string>>();
    std::string top, sub;
    bool first = true;
    for (const CommandRow& row : rows) {
        if (!row.menu || !*row.menu) continue;
        const auto [t, s] = SplitMenu(row.menu);
        if (first || t != top) {
            menu.lines.push_back({0, 0, names->emplace_back(t).c_str()});
            top = t;
            // Without this, a submenu named like the last one of the previous menu would get no
            // line of its own.
            sub.clear();
            first = false;
        }
        if (s != sub) {
            if (!s.empty()) menu.lines.push_back({1, 0, names->emplace_back(s).c_str()});
            sub = s;
        }
        menu.lines.push_back({s.empty() ? 1 : 2, row.number, row.text, row.popup});
    }
    menu.names = std::move(names);
    return menu;
}

std::vector<std::string> CommandTableProblems(std::span<const CommandRow> rows,
                                              std::span<const std::span<const CommandBinding>> bindings) {
    std::vector<std::string> problems;
    std::map<int, std::string> numbers;
    // The menus and submenus met so far, and the one being filled.
    std::set<std::string> menusDone, submenusDone;
    std::string top, sub;
    for (const CommandRow& row : rows) {
        const std::string name = row.name ? row.name : "?";
        if (const auto [it, added] = numbers.emplace(row.number, name); !added)
            problems.push_back(name + " repeats the number " + std::to_string(row.number) + " of " + it->second);
        const bool inMenu = row.menu && *row.menu;
        if (!row.popup) {
            int handlers = 0;
            // Counts the binding lists that know the number: a number bound twice within one list
            // counts once, because FindHandler stops at the first match.
            for (const std::span<const CommandBinding> b : bindings)
                if (FindHandler(b, row.number)) ++handlers;
            if (handlers == 0 && inMenu) problems.push_back(name + " has no handler");
            if (handlers > 1) problems.push_back(name + " has more than one handler");
        }
        if (row.rule == CommandRule::None || (inMenu && row.rule == CommandRule::NotInMenu))
            problems.push_back(name + " has no enabling rule");
        // Rows off the menu bar leave top and sub alone, so one standing between two items of a
        // menu does not split it.
        if (!inMenu) continue;
        const auto [t, s] = SplitMenu(row.menu);
        if (t != top) {
            if (!top.empty()) menusDone.insert(top);
            // With rows in File, Edit, File, the step to Edit closes File and the third row is
            // reported; File rows right after it are not, as top is File again.
            if (menusDone.count(t)) problems.push_back(name + " is in the menu " + t + " apart from its other items");
            if (!sub.empty()) submenusDone.insert(top + ">" + sub);
            top = t;
            sub.clear();
        }
        if (s != sub) {
            if (!sub.empty()) submenusDone.insert(top + ">" + sub);
            if (!s.empty() && submenusDone.count(t + ">" + s))
                problems.push_back(name + " is in the submenu " + s + " apart from its other items");
            sub = s;
        }
    }
    return problems;
}
