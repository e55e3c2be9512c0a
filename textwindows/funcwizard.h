// The function lookup ("Function Lookup": a category, a function of it, its syntax and
// description) and the function wizard it opens ("Function Wizard": a field per
// argument, a syntax check, and Paste, which inserts the call at the caret of the input
// window). The check compiles each argument on the interpreter's thread; nothing runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/dialogtable.h"
#include "framework/scrolllist.h"
#include "language/types.h"

// The help of a built-in function record: its category mask (bit k - 1 for category k),
// a one-line description and the argument names separated by commas.
struct FunctionHelp {
    const char* name;
    std::uint32_t categories;
    const char* description;
    const char* arguments;
};
// One row per record of the built-in table, in the table's order.
const FunctionHelp* FunctionHelpTable();
int FunctionHelpCount();

// The categories in the order shown; number 0 ("All") filters nothing.
inline constexpr int kFunctionCategoryCount = 15;
extern const char* const kFunctionCategoryNames[kFunctionCategoryCount];

// A function of the lookup: its record in the built-in table.
struct FunctionEntry {
    int record = 0;
    const char* name = "";
    const char* signature = nullptr;  // null: any arguments
    const FunctionHelp* help = nullptr;
};

// Compares two names byte by byte after one leading "%" of each, so that %LABEL sorts
// among the L's.
int CompareFunctionNames(const char* a, const char* b);
// Every built-in record, sorted by name (records of one name in table order).
std::vector<FunctionEntry> SortedFunctions();
// The positions in the sorted functions of those of a category (0: all), in order.
std::vector<std::size_t> FunctionsOfCategory(const std::vector<FunctionEntry>& functions, int category);
// Where typed letters lead in a filtered list: the first line whose name sorts at or after
// them (a leading "%" ignored on both sides); the line count when none does.
std::size_t TypeAheadLine(const std::vector<FunctionEntry>& functions, const std::vector<std::size_t>& lines,
                          const char* typed);

// The argument names of an argument text: cut at its commas, ending at the first empty
// piece; at most five.
std::vector<std::string> FunctionArgumentNames(const char* arguments);
// The call: the name, "(", the arguments joined by ",", ")"; at most 255 characters.
std::string FunctionCallText(const char* name, const std::vector<std::string>& arguments);
// The type each argument is compiled as: the class of the signature's argument when it
// names one type (0, any type, for arrays, series, lists and functions that take any
// arguments).
std::vector<TypeCode> FunctionArgumentTypes(const char* signature, std::size_t count);
// Compiles the arguments as expressions of their types (interpreter thread): the index of
// the first that does not compile, with the compiler's message; -1 when all compile.
int CheckFunctionArguments(const char* signature, const std::vector<std::string>& arguments, std::string& message);

// The lookup's lists.
class FunctionCategoryList : public DialogSelectList {
public:
    explicit FunctionCategoryList(EList* list) : DialogSelectList(kListEscapeToOwner, list) {}
    std::string FormatItem(std::uint64_t value) override;
};

class FunctionNameList : public DialogSelectList {
public:
    FunctionNameList(EList* list, const std::vector<FunctionEntry>& functions)
        : DialogSelectList(kListDoubleClicks | kListEscapeToOwner, list), functions_(functions) {}
    // Entries hold a position in the sorted functions, plus one.
    std::string FormatItem(std::uint64_t value) override;
    // Typed letters move to the name that sorts at or after them.
    int HandleKey(int message, int key, int isKeyDown) override;

private:
    const std::vector<FunctionEntry>& functions_;
};

class FunctionPickDialogClass : public EDialog {
public:
    FunctionPickDialogClass();
    void OnInit() override;
    int OnItemEvent(int item, int message, int code) override;
    void OnClose() override;

    // Shows the functions of a category in the name list.
    void FillNames(int category);
    // The function of the selected line of the name list, or null.
    const FunctionEntry* ChosenFunction();
    const std::vector<FunctionEntry>& Functions() const { return functions_; }
    // What the wizard pasted (empty when it was cancelled or not opened).
    std::string pasted;

private:
    std::vector<FunctionEntry> functions_;
    EList categories_, names_;
    FunctionCategoryList categoryList_;
    FunctionNameList nameList_;
};

class FunctionDialogClass : public EDialog {
public:
    FunctionDialogClass(const FunctionEntry& function, const plat::DialogTemplate& built, int arguments);
    void OnInit() override;
    int OnItemEvent(int item, int message, int code) override;
    void OnClose() override;
    // The arguments as typed.
    std::vector<std::string> Arguments() const;
    std::string call;

private:
    const FunctionEntry& function_;
    int arguments_;
    bool checking_ = false;
};

// The wizard's template for a function, with its number of argument fields.
plat::DialogTemplate FunctionWizardTemplate(const FunctionEntry& function, int& arguments);
// The table of the lookup.
const dlg::DialogTable& FunctionPickTable();
// The lookups' table: two lists (category, names) and two lines about the name picked.
dlg::DialogTable LookupDialogTable(const char* caption, const char* accept, const char* nameLabel);
// Its template, for a lookup that works its items by number.
plat::DialogTemplate LookupDialogTemplate(const char* caption, const char* accept, const char* nameLabel);

// Whether the command is offered: in ready mode, with an input window that runs no lines.
bool FunctionWizardOffered();
// The menu command: the lookup, then the wizard; the call is inserted at the caret of
// the input window. Returns what was pasted.
std::string RunFunctionPickDialog();
