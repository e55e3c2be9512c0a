/*
 * Lets the user look up a built-in function, fill in its arguments and paste the finished call
 * into the input window. RunFunctionPickDialog shows the lookup, where a category refills the list
 * of names; closing it with a name chosen opens the wizard, and the wizard's call comes back
 * through pasted. On request the wizard has its arguments compiled on the interpreter's side. The
 * lists hold the index in the sorted functions plus one, so that 0 stands for no choice, and
 * type-ahead searches by the same comparison that sorted them.
 */
#include "textwindows/funcwizard.h"

#include <algorithm>
#include <cstring>

#include "app/interpreter.h"
#include "textwindows/keyboard.h"
#include "app/shell.h"
#include "textwindows/textwin.h"
#include "core/errors.h"
#include "core/uicallbacks.h"
#include "eval/builtins.h"
#include "framework/dialogbuilder.h"
#include "language/compiler.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/win.h"

// The order is tied to the category bits of the function help: entry 0 filters nothing and entry n
// stands for bit n - 1. "Matrix" is entry 3 and so selects mask 4; a name inserted in the middle
// would shift the meaning of those after it.
const char* const kFunctionCategoryNames[kFunctionCategoryCount] = {
    "All",
    "Common Mathematical",
    "Trigonometric",
    "Matrix",
    "Probability (Density/CDF)",
    "Random Number Generation",
    "String/Label",
    "Date/Entry Number",
    "Financial",
    "Complex Numbers/Matrices",
    "Equation/Regression Lists",
    "Model",
    "Polynomial",
    "Utility",
    "Bayesian Methods",
};

namespace {

// Null becomes an empty string, so that the comparison can read the result without a test.
const char* SkipPercent(const char* name) {
    return name && name[0] == '%' ? name + 1 : (name ? name : "");
}

constexpr std::size_t kCallLimit = 255;
constexpr int kMaxArguments = 5;

}  // namespace

// A leading percent sign does not count, so "%ABS" and "ABS" are equal; capitals and small letters
// differ. Bytes compare as unsigned, which puts those above 127 after the ASCII letters, and a
// name that is the start of another comes first.
int CompareFunctionNames(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(SkipPercent(a));
    const auto* y = reinterpret_cast<const unsigned char*>(SkipPercent(b));
    for (; *x && *x == *y; ++x, ++y) {}
    return static_cast<int>(*x) - static_cast<int>(*y);
}

std::vector<FunctionEntry> SortedFunctions() {
    std::vector<FunctionEntry> functions;
    const BuiltinRecord* records = BuiltinTable();
    const FunctionHelp* help = FunctionHelpTable();
    const int helpRows = FunctionHelpCount();
    for (int i = 0; i < BuiltinCount(); ++i) {
        FunctionEntry f;
        // Keeps the row in BuiltinTable, which sorting would otherwise lose.
        f.record = i;
        f.name = records[i].name;
        f.signature = records[i].signature;
        // The help of the same record; a record the help does not know yet shows none.
        if (i < helpRows && std::strcmp(help[i].name, records[i].name) == 0) f.help = &help[i];
        functions.push_back(f);
    }
    // Stable, so that names differing only by the percent sign stay in table order.
    std::stable_sort(functions.begin(), functions.end(), [](const FunctionEntry& a, const FunctionEntry& b) {
        return CompareFunctionNames(a.name, b.name) < 0;
    });
    return functions;
}

// Returns indexes into functions in rising order, which keeps the names sorted for TypeAheadLine.
// A function without help has no category bits and so appears only when nothing is filtered.
std::vector<std::size_t> FunctionsOfCategory(const std::vector<FunctionEntry>& functions, int category) {
    // A category outside 1 to 32 means no filter; the test also keeps the shift within the 32
    // bits.
    const std::uint32_t filter = category <= 0 || category >= 33 ? 0 : 1u << (category - 1);
    std::vector<std::size_t> lines;
    for (std::size_t i = 0; i < functions.size(); ++i) {
        const std::uint32_t mask = functions[i].help ? functions[i].help->categories : 0;
        if (filter == 0 || (mask & filter) != 0) lines.push_back(i);
    }
    return lines;
}

// A binary search for the first name not below the typed text, so lines must follow the sorted
// order. For ABS, COS and %SIN, "D" gives 2. Text past the last name gives lines.size(), which the
// caller has to bring back into range.
std::size_t TypeAheadLine(const std::vector<FunctionEntry>& functions, const std::vector<std::size_t>& lines,
                          const char* typed) {
    const auto at = std::lower_bound(lines.begin(), lines.end(), typed, [&](std::size_t line, const char* key) {
        return CompareFunctionNames(functions[line].name, key) < 0;
    });
    return static_cast<std::size_t>(at - lines.begin());
}

// Cuts at commas and keeps blanks. An empty name ends the list, so "x,,y" gives only "x"; names
// after the fifth are dropped.
std::vector<std::string> FunctionArgumentNames(const char* arguments) {
    std::vector<std::string> names;
    const std::string text = arguments ? arguments : "";
    std::size_t at = 0;
    while (at < text.size() && static_cast<int>(names.size()) < kMaxArguments) {
        std::size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        if (end == at) break;
        names.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

std::string FunctionCallText(const char* name, const std::vector<std::string>& arguments) {
    std::string call = name ? name : "";
    call += '(';
    // An empty argument keeps its comma, so the later ones stay in position: "x", "" and "2" for F
    // give "F(x,,2)".
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) call += ',';
        call += arguments[i];
    }
    call += ')';
    if (call.size() > kCallLimit) call.resize(kCallLimit);
    return call;
}

// The result has exactly count entries, so the caller can index it by argument. Classes are read
// from between the parentheses, parted by blanks; an unknown letter, or an argument beyond the
// signature, keeps 0. "F(R I)" with a count of 3 gives real, integer and 0.
std::vector<TypeCode> FunctionArgumentTypes(const char* signature, std::size_t count) {
    std::vector<TypeCode> types(count, 0);
    if (!signature) return types;
    const char* open = std::strchr(signature, '(');
    if (!open) return types;
    std::string inner(open + 1);
    // Left in place, the parenthesis would stick to the last class, and "I)" matches none.
    if (!inner.empty() && inner.back() == ')') inner.pop_back();
    std::size_t k = 0, at = 0;
    while (k < count && at < inner.size()) {
        std::size_t end = inner.find(' ', at);
        if (end == std::string::npos) end = inner.size();
        const std::string cls = inner.substr(at, end - at);
        TypeCode t = 0;
        if (cls == "I") t = kTypeInteger;
        else if (cls == "R") t = kTypeReal;
        else if (cls == "C") t = kTypeComplex;
        else if (cls == "S" || cls == "B") t = kTypeString;  // a label takes a text as well
        else if (cls == "M") t = kTypeModel;
        else if (cls == "P") t = kTypeParmset;
        types[k++] = t;
        at = end + 1;
    }
    return types;
}

namespace {

// The compiler's complaints about the argument being checked (interpreter thread).
thread_local std::string argumentComplaint;

// The callback receives nothing but the line, so the text is gathered in the thread's variable.
// Several lines are joined with one line feed between them.
void CollectArgumentComplaint(const char* line) {
    if (!line) return;
    if (!argumentComplaint.empty() && argumentComplaint.back() != '\n') argumentComplaint += '\n';
    argumentComplaint += line;
}

// Carries one argument into the captureless function below and the outcome back. The text belongs
// to the caller's vector, which outlives the check.
struct ArgumentCheck {
    TypeCode type;
    const char* text;
    bool compiled;
};

}  // namespace

// Stops at the first argument that fails and returns its index, with the complaint in message; -1
// and an empty message mean that none failed. The wizard calls it on the interpreter's side.
int CheckFunctionArguments(const char* signature, const std::vector<std::string>& arguments, std::string& message) {
    const std::vector<TypeCode> types = FunctionArgumentTypes(signature, arguments.size());
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        ArgumentCheck check{types[k], arguments[k].c_str(), false};
        // Cleared for each argument, so that a complaint about an earlier one is not shown for
        // this one.
        argumentComplaint.clear();
        const bool ran = RunInDialogErrorMode(
            [](void* context) {
                auto& c = *static_cast<ArgumentCheck*>(context);
                CompileResult r;
                // Success without any code also counts as a failure. Only the outcome is kept, and
                // the code is not run here.
                c.compiled = CompileExpressionText(c.type, c.text, &r) && r.code;
            },
            &check, CollectArgumentComplaint);
        if (ran && check.compiled) continue;
        message = argumentComplaint.empty() ? "Syntax error" : argumentComplaint;
        argumentComplaint.clear();
        return static_cast<int>(k);
    }
    message.clear();
    return -1;
}

// ---- the lookup ----

std::string FunctionCategoryList::FormatItem(std::uint64_t value) {
    // Values count from 1, so 1 shows "All"; 0 or a value past the end shows an empty text.
    return value >= 1 && value <= kFunctionCategoryCount ? kFunctionCategoryNames[value - 1] : "";
}

std::string FunctionNameList::FormatItem(std::uint64_t value) {
    return value >= 1 && value <= functions_.size() ? functions_[value - 1].name : "";
}

int FunctionNameList::HandleKey(int message, int key, int isKeyDown) {
    if (message == plat::kMsgChar) {
        // The comparison minds case, so small letters are raised before they join the typed text.
        const int c = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
        if ((c == plat::kKeyBack || (c >= 32 && c <= 159)) && typeAhead.AddKey(c)) {
            if (typeAhead.Length() > 0 && entries) {
                // Taken from the entries now shown, whose values are one more than the index in
                // functions_.
                std::vector<std::size_t> lines;
                for (std::int64_t i = 0; i < entries->count; ++i)
                    lines.push_back(entries->entries[static_cast<std::size_t>(i)].value - 1);
                const std::size_t at = TypeAheadLine(functions_, lines, typeAhead.Text());
                // Text beyond the last name selects the last line.
                if (!lines.empty()) SetCurrent(static_cast<std::int64_t>(std::min(at, lines.size() - 1)), 1);
            }
            // OnItemEvent reads 2 here as a double click and closes the lookup; typing must not
            // leave an old 2 behind.
            activation = 0;
            return 1;
        }
        // A character that is not taken ends the typed text, so the next letter starts a new
        // search.
        typeAhead.Clear();
        return 0;
    }
    return DialogSelectList::HandleKey(message, key, isKeyDown);
}

dlg::DialogTable LookupDialogTable(const char* caption, const char* accept, const char* nameLabel) {
    using dlg::Kind;
    using dlg::Place;
    return dlg::DialogTable(
        caption, {{1, Kind::Button, accept, "accept"},
                  {4, Kind::List, "Category", "categories", dlg::Width(135), dlg::Height(80)},
                  dlg::NextColumn(),
                  {6, Kind::List, nameLabel, "names", dlg::Width(135), dlg::Height(80)},
                  // The call and the description of the name picked, across both lists.
                  {7, Kind::Label, "", "call", Place::Below, dlg::Width(280)},
                  {8, Kind::Label, "", "description", Place::Below, dlg::Width(280), dlg::Height(40)}});
}

plat::DialogTemplate LookupDialogTemplate(const char* caption, const char* accept, const char* nameLabel) {
    return LookupDialogTable(caption, accept, nameLabel).Template();
}

const dlg::DialogTable& FunctionPickTable() {
    static const dlg::DialogTable t = LookupDialogTable("Function Lookup", "OK", "Function Name");
    return t;
}

FunctionPickDialogClass::FunctionPickDialogClass()
    : EDialog(FunctionPickTable()),
      functions_(SortedFunctions()),
      categoryList_(&categories_),
      nameList_(&names_, functions_) {
    // Starts at 1 because FirstSelected values below 1 are treated as no choice.
    for (std::uint64_t c = 1; c <= kFunctionCategoryCount; ++c) categories_.AddUnique(c);
}

// Clearing the counts also drops the old selection, so ChosenFunction gives null until a name is
// picked again. The list is reset only when the new entries are complete.
void FunctionPickDialogClass::FillNames(int category) {
    const std::vector<std::size_t> lines = FunctionsOfCategory(functions_, category);
    // Room is made first, since the loop below writes the entries by index.
    names_.Reserve(static_cast<std::int64_t>(lines.size()), false);
    names_.count = 0;
    names_.selectedCount = 0;
    for (const std::size_t line : lines) names_.entries[static_cast<std::size_t>(names_.count++)] = {line + 1, 0};
    nameList_.ResetContents();
    nameList_.InvalidateView(0);
}

const FunctionEntry* FunctionPickDialogClass::ChosenFunction() {
    const std::uint64_t value = names_.FirstSelected();
    return value >= 1 && value <= functions_.size() ? &functions_[value - 1] : nullptr;
}

void FunctionPickDialogClass::OnInit() {
    AttachSelectList(4, &categoryList_);
    AttachSelectList(6, &nameList_);
    categoryList_.ResetContents();
    // Category 0 filters nothing, so the full list is there before a category is picked.
    FillNames(0);
    SetItemText(7, "");
    SetItemText(8, "");
    FocusItem(4);
}

int FunctionPickDialogClass::OnItemEvent(int item, int, int) {
    if (item == 4) {
        const std::uint64_t category = categories_.FirstSelected();
        // From the list's value to the index of the category: "Matrix" is value 4 and category 3.
        // Without a selection the names are unfiltered.
        FillNames(category >= 1 ? static_cast<int>(category - 1) : 0);
        // Both texts described a name that the refill has just deselected.
        SetItemText(7, "");
        SetItemText(8, "");
        return 1;
    }
    if (item == 6) {
        const FunctionEntry* f = ChosenFunction();
        if (!f) return 1;
        // A function without help shows empty parentheses and no description.
        SetItemText(7, std::string(f->name) + "(" + (f->help ? f->help->arguments : "") + ")");
        SetItemText(8, f->help ? f->help->description : "");
        // A double click (or Return) on a name opens the wizard at once.
        return nameList_.activation == 2 ? 0 : 1;
    }
    return 1;
}

void FunctionPickDialogClass::OnClose() {
    const FunctionEntry* f = ChosenFunction();
    if (!f) return;
    int arguments = 0;
    // Sets arguments as well, so it must run before the wizard is constructed; the template stays
    // alive until the wizard has finished.
    const plat::DialogTemplate t = FunctionWizardTemplate(*f, arguments);
    FunctionDialogClass wizard(*f, t, arguments);
    // Any result but 1, the number of Paste, leaves pasted empty.
    if (wizard.RunModal() == 1) pasted = wizard.call;
}

// ---- the wizard ----

plat::DialogTemplate FunctionWizardTemplate(const FunctionEntry& function, int& arguments) {
    // The order of the items fixes their numbers: buttons 1 to 3, the function's name 4, then
    // label 5 + 2k and field 6 + 2k for argument k. The second argument thus has label 7 and field
    // 8. An item added before them would shift the numbers that FunctionDialogClass computes.
    DialogBuilder builder;
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "Paste");
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "Cancel");
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "Syntax Check");
    builder.AddItem(kDlgStatic, 0, 0, function.name);
    const std::vector<std::string> names = FunctionArgumentNames(function.help ? function.help->arguments : "");
    std::vector<int> labels;
    for (std::size_t k = 0; k < names.size(); ++k) {
        builder.AddItem(kDlgStatic, kPlaceGap, 0, names[k].c_str());
        builder.AddItemWithData(kDlgEdit, kPlaceSameRow, 30, 1);
        labels.push_back(5 + 2 * static_cast<int>(k));
    }
    // The zero ends the list for AlignRow; a list holding nothing else means there are no
    // arguments to align.
    labels.push_back(0);
    if (labels.size() > 1) builder.AlignRow(labels.data());
    builder.Layout();
    DialogBox box;
    arguments = static_cast<int>(names.size());
    return builder.BuildTemplate(box, "Function Wizard");
}

// Four fixed items and two for each argument: three arguments make 10.
FunctionDialogClass::FunctionDialogClass(const FunctionEntry& function, const plat::DialogTemplate& built,
                                         int arguments)
    : EDialog(arguments * 2 + 4, nullptr, &built), function_(function), arguments_(arguments) {}

void FunctionDialogClass::OnInit() {
    if (arguments_ > 0) FocusItem(6);
}

std::vector<std::string> FunctionDialogClass::Arguments() const {
    std::vector<std::string> texts;
    for (int k = 0; k < arguments_; ++k) texts.push_back(ItemText(6 + 2 * k, 255));
    return texts;
}

int FunctionDialogClass::OnItemEvent(int item, int, int code) {
    // checking_ turns away a second click that arrives while the first check is still waited for.
    if (item != 3 || code != plat::kNotifyClicked || checking_) return 1;
    // The compiler runs on the interpreter's side; its complaint comes here.
    checking_ = true;
    // Read before the interpreter is involved, so that the check works on copies and not on the
    // dialog's fields. It may use these locals by reference because the call waits for it.
    const std::vector<std::string> texts = Arguments();
    std::string message;
    int failed = -1;
    RunOnInterpreterAndWait([&] { failed = CheckFunctionArguments(function_.signature, texts, message); });
    checking_ = false;
    if (failed >= 0) {
        UICallbacks().Alert(message.c_str());
        // The field of the argument that failed: index 1 is item 8. Its text is selected, ready to
        // be typed over.
        const int field = 6 + 2 * failed;
        if (window) window->SelectAllText(ItemToControlId(field));
        FocusItem(field);
    }
    return 1;
}

void FunctionDialogClass::OnClose() {
    // The caller reads this text after RunModal, so it is put together here from the fields as the
    // dialog closes.
    call = FunctionCallText(function_.name, Arguments());
}

bool FunctionWizardOffered() {
    return ReadyMode.load() == 1 && TheTextWindowsState().inputWindow.load() != nullptr && !TheLineFeeder().Running();
}

std::string RunFunctionPickDialog() {
    FunctionPickDialogClass lookup;
    // The result is not needed: pasted is empty unless the wizard ended with Paste. The input
    // window is looked up after the dialogs, and the text is returned even if there is none.
    lookup.RunModal();
    // The command is offered only while an input window is there and free.
    if (!lookup.pasted.empty())
        if (VoskTextDocument* input = TheTextWindowsState().inputWindow.load()) input->InsertText(lookup.pasted);
    return lookup.pasted;
}
