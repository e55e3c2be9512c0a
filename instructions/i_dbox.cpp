// DBOX: dialogs of the program's own. ACTION=DEFINE opens a new dialog (with its TITLE),
// each DBOX with ACTION=MODIFY (the default) adds one item, and ACTION=RUN shows it; the
// dialog under construction lives from DEFINE (or the first MODIFY or RUN) to the end of
// its RUN, and a workspace reset forgets it.
//
// Items: static texts, check boxes, radio buttons (a button with a target starts a group,
// the buttons without one that follow it join it), text boxes (with a spin button after
// them), drop-down lists, combo boxes, lists of one or several selected entries, and
// matrix tables that edit a real array or select its rows or cells. While the dialog runs,
// check boxes, radio groups, lists and tables store into their variables after every
// change, so that the DISABLE expressions of the items can look at them; text boxes are
// read and checked (OPTIONAL, VERIFY, ERRORS) when OK is pressed.
//
// A batch run shows no dialog: the answer is the next line of the ANSWERS unit's file,
// one field an answerable item in item order (check box 0 or 1, radio group and drop-down
// list the choice from 1, list the entries from 1 joined by "+", text box its value, "*"
// for what the item shows at the start); a line whose text boxes are refused is followed
// by the next one. Without a line the dialog is taken as OK pressed unchanged.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/datelabels.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"
#include "core/missing.h"
#include "core/state.h"
#include "core/typeinfo.h"
#include "core/uicallbacks.h"
#include "core/workspace.h"
#include "eval/evaluator.h"
#include "instructions/dboxhooks.h"
#include "instructions/tablelabels.h"
#include "instructions/dialogsupport.h"
#include "instructions/registration.h"
#include "language/compiler.h"
#include "language/interp.h"
#include "language/params.h"
#include "language/view.h"
#include "sources/category/numformat.h"
#include "sources/formatio/printf.h"

namespace {

// Choice options yield the number of their word, counted from 1, so the last field 2 makes MODIFY
// the default of ACTION. SPECIAL and MSELECT default to 0, meaning no word was given. The order of
// the words matters: InstrDbox and AddItem compare with these numbers, and BuildTable casts that
// of MSELECT straight to DBoxTableMode.
constexpr OptionDescriptor kDboxOptions[] = {
    {"ACTION", OptionKind::Choice, 0, "DEFINE MODIFY RUN", 2},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"DEFAULT", OptionKind::Integer, 0, nullptr, 0},
    {"VERIFY", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"DISABLE", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"STEXT", OptionKind::Text, 0, nullptr, 0},
    {"CHECKBOX", OptionKind::Text, 0, nullptr, 0},
    {"RADIO", OptionKind::Text, 0, nullptr, 0},
    {"SPECIAL", OptionKind::Choice, 0, "SAME GAP NEWLINE", 0},
    {"SCROLLBOX", OptionKind::Switch, 0, nullptr, 0},
    {"POPUP", OptionKind::Switch, 0, nullptr, 0},
    {"COMBOBOX", OptionKind::Switch, 0, nullptr, 0},
    {"EDITTEXT", OptionKind::Switch, 0, nullptr, 0},
    {"SERIES", OptionKind::Switch, 0, nullptr, 0},
    {"STRINGS", OptionKind::Expression, 0, nullptr, 0},
    {"LIST", OptionKind::Expression, 0, nullptr, 0},
    {"REGRESSORS", OptionKind::Switch, 0, nullptr, 0},
    {"INITIALIZE", OptionKind::Switch, 0, nullptr, 0},
    {"WIDTH", OptionKind::Integer, 0, nullptr, 0},
    {"HEIGHT", OptionKind::Integer, 0, nullptr, 0},
    {"OPTIONAL", OptionKind::Switch, 0, nullptr, 0},
    {"STATUS", OptionKind::Object, kTypeInteger, nullptr, 0},
    {"DYNAMIC", OptionKind::Switch, 0, nullptr, 0},
    {"SPINBUTTON", OptionKind::Switch, 0, nullptr, 0},
    {"LOWER", OptionKind::Integer, 0, nullptr, kNoSpinBound},
    {"UPPER", OptionKind::Integer, 0, nullptr, kNoSpinBound},
    {"DATE", OptionKind::Switch, 0, nullptr, 0},
    {"MATRIX", OptionKind::Switch, 0, nullptr, 0},
    {"MSELECT", OptionKind::Choice, 0, "ROW ONE BYROW BYCOL", 0},
    {"HLABELS", OptionKind::Expression, 0, nullptr, 0},
    {"VLABELS", OptionKind::Expression, 0, nullptr, 0},
    {"PICTURE", OptionKind::Text, 0, nullptr, 0},
    {"SELECT", OptionKind::Object, kTypeVectorInteger, nullptr, 0},
    {"FOCUS", OptionKind::Switch, 0, nullptr, 0},
    {"ERRORS", OptionKind::Text, 0, nullptr, 0},
};
// The positions are looked up by name at compile time, so rows of the table can be moved or added
// without touching the code that reads the options.
constexpr auto kAction = OptionIndex(kDboxOptions, "ACTION");
constexpr auto kTitle = OptionIndex(kDboxOptions, "TITLE");
constexpr auto kDefault = OptionIndex(kDboxOptions, "DEFAULT");
constexpr auto kVerify = OptionIndex(kDboxOptions, "VERIFY");
constexpr auto kDisable = OptionIndex(kDboxOptions, "DISABLE");
constexpr auto kStatic = OptionIndex(kDboxOptions, "STEXT");
constexpr auto kCheck = OptionIndex(kDboxOptions, "CHECKBOX");
constexpr auto kRadio = OptionIndex(kDboxOptions, "RADIO");
constexpr auto kSpecial = OptionIndex(kDboxOptions, "SPECIAL");
constexpr auto kScroll = OptionIndex(kDboxOptions, "SCROLLBOX");
constexpr auto kPopup = OptionIndex(kDboxOptions, "POPUP");
constexpr auto kCombo = OptionIndex(kDboxOptions, "COMBOBOX");
constexpr auto kEdit = OptionIndex(kDboxOptions, "EDITTEXT");
constexpr auto kSeries = OptionIndex(kDboxOptions, "SERIES");
constexpr auto kStrings = OptionIndex(kDboxOptions, "STRINGS");
constexpr auto kList = OptionIndex(kDboxOptions, "LIST");
constexpr auto kRegressors = OptionIndex(kDboxOptions, "REGRESSORS");
constexpr auto kInitialize = OptionIndex(kDboxOptions, "INITIALIZE");
constexpr auto kWidth = OptionIndex(kDboxOptions, "WIDTH");
constexpr auto kHeight = OptionIndex(kDboxOptions, "HEIGHT");
constexpr auto kOptional = OptionIndex(kDboxOptions, "OPTIONAL");
constexpr auto kStatus = OptionIndex(kDboxOptions, "STATUS");
constexpr auto kDynamic = OptionIndex(kDboxOptions, "DYNAMIC");
constexpr auto kSpin = OptionIndex(kDboxOptions, "SPINBUTTON");
constexpr auto kLower = OptionIndex(kDboxOptions, "LOWER");
constexpr auto kUpper = OptionIndex(kDboxOptions, "UPPER");
constexpr auto kDate = OptionIndex(kDboxOptions, "DATE");
constexpr auto kMatrix = OptionIndex(kDboxOptions, "MATRIX");
constexpr auto kSelectMode = OptionIndex(kDboxOptions, "MSELECT");
constexpr auto kColumnLabels = OptionIndex(kDboxOptions, "HLABELS");
constexpr auto kRowLabels = OptionIndex(kDboxOptions, "VLABELS");
constexpr auto kPicture = OptionIndex(kDboxOptions, "PICTURE");
constexpr auto kSelection = OptionIndex(kDboxOptions, "SELECT");
constexpr auto kFocus = OptionIndex(kDboxOptions, "FOCUS");
constexpr auto kErrors = OptionIndex(kDboxOptions, "ERRORS");
// Fills the last option place of the list AddItem hands to SelectionEntries, for which DBOX has no
// option of its own.
constexpr auto kNoLimit = NoOption(OptionKind::Integer);

// The variable an item stores into: a scalar variable (its parameter slot, which holds
// the address of its storage) or an array.
struct Target {
    // When set, slot and type are valid and array is null; TargetOf fills one side or the other.
    bool scalar = false;
    Slot slot{};
    TypeCode type = 0;  // the scalar's type (INTEGER, REAL, COMPLEX, LABEL, STRING)
    MATRIX* array = nullptr;
    // False for an item without a variable, which is allowed for everything but a matrix table;
    // for a radio button it also decides whether the button starts a group.
    bool Given() const { return scalar || array; }
};

// One item with what the interpreter keeps of it.
struct Item {
    // The part the dialog window gets: RUN copies it into the DBoxDialog, while the other fields
    // stay on the interpreter's side.
    DBoxItem shown;
    Target target;
    // This and verify are permanent copies owned by the item and freed by the destructor of
    // Dialog. Item itself frees nothing, so moving one into the vector leaves a single owner.
    ExpressionCode* disable = nullptr;
    ExpressionCode* verify = nullptr;
    // Filled only when there is a VERIFY expression; left empty, a refused value gets the general
    // complaint instead.
    std::string errorText;
    bool optional = false;
    // Tells a DEFAULT of 0 from no DEFAULT at all, which FormRadioGroups needs to find the first
    // member that gives one.
    bool defaultGiven = false;
    int defaultValue = 0;
    MATRIX* selection = nullptr;  // a selecting table's SELECT vector
};

// Owns the copied expressions of its items. Copying is switched off because two dialogs holding
// the same code pointers would both free them.
struct Dialog {
    std::string title = "User Dialog";
    std::vector<Item> items;
    Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    ~Dialog() {
        for (Item& item : items) {
            FreeCodeCopy(item.disable);
            FreeCodeCopy(item.verify);
        }
    }
};

// The dialog under construction: a workspace reset forgets it.
struct DialogBeingBuilt {
    std::unique_ptr<Dialog> dialog;
};
// Returns a reference to the workspace's own pointer, so that InstrDbox can fill, empty or move
// from it in place. The pointer is null while no dialog is under construction.
std::unique_ptr<Dialog>& Building() {
    return TheWorkspace().stores.Get<DialogBeingBuilt>().dialog;
}

// Asks only for a store that was already made; with none there is nothing to forget. Dropping the
// dialog also frees the expression copies of its items.
void ForgetDialog() {
    if (DialogBeingBuilt* b = TheWorkspace().stores.IfMade<DialogBeingBuilt>()) b->dialog.reset();
}

// A view of one scalar variable, for the stores of InstructionView.
class ScalarView {
public:
    // Builds an instruction with this variable as its only parameter. Parameters count from 1, so
    // the slot goes to index 1, the number the callers then pass to StoreValueIntoVariable.
    explicit ScalarView(const Slot& slot) {
        p_.parameterCount = 1;
        p_.parameters[1] = slot;
    }
    InstructionView View() const { return InstructionView(p_); }

private:
    ParsedInstruction p_;
};

// Does nothing for an array or a missing target, so StoreStates can call it for items without a
// variable. The bits of the number are copied into the first word and announced as REAL, whatever
// the type of the variable.
void StoreNumber(const Target& t, double value) {
    if (!t.scalar) return;
    const ScalarView v(t.slot);
    Word words[2] = {};
    std::memcpy(&words[0], &value, sizeof value);
    v.View().StoreValueIntoVariable(1, kTypeReal, words);
}

// The target of the instruction's parameter: a scalar variable, an array, or none.
Target TargetOf(const InstructionView& p) {
    Target t;
    if (!p.ParameterGiven(1)) return t;
    // A type other than 0 means the parameter is a scalar variable; with 0 it is looked up as an
    // array below.
    if (const TypeCode type = p.VariableType(1)) {
        t.scalar = true;
        // The slot is copied because the item outlives this instruction: values are stored through
        // it only when a later RUN shows the dialog.
        t.slot = CurrentInstruction().parameters[1];
        t.type = type;
        return t;
    }
    t.array = p.ParameterObject<MATRIX>(1);
    return t;
}

bool IsIntegerScalar(const Target& t) {
    return t.scalar && t.type == kTypeInteger;
}

// An item without a variable passes, since it can still be shown; an array or a scalar of another
// type is an error.
void RequireIntegerOrNone(const Target& t) {
    if (t.Given() && !IsIntegerScalar(t)) RaiseErrorHere(Msg::FieldMustBeIntegerVariable);
}

// The text a text box shows of its variable (INITIALIZE): a date label for an entry when
// the box shows dates.
std::string ShownValue(const Target& t, bool date) {
    // Arrays and missing targets have no single value to show, so the box opens empty.
    if (!t.scalar) return {};
    const void* address = reinterpret_cast<const void*>(t.slot.value);
    if (!address) return {};
    char text[256] = {};
    switch (t.type) {
        case kTypeInteger: {
            std::int64_t n = 0;
            std::memcpy(&n, address, sizeof n);
            if (date) {
                char label[kDateLabelBytes];
                return FormatEntryDate(n, TheWorkspace().calendar, label, 1);
            }
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
            break;
        }
        case kTypeReal: {
            double x = 0;
            std::memcpy(&x, address, sizeof x);
            // A missing value leaves the text empty, so the box opens blank instead of showing the
            // internal number that marks it.
            if (IsValidValue(x)) std::snprintf(text, sizeof text, "%lg", x);
            break;
        }
        case kTypeLabel: {
            // A label is a field of 16 bytes padded at the end, so it is taken by length and then
            // trimmed: "GDP" followed by 13 blanks shows as "GDP".
            std::string label(static_cast<const char*>(address), 16);
            while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
            return label;
        }
        case kTypeString: return std::string(static_cast<const StringStorage*>(address)->text).substr(0, 255);
        // Other types, COMPLEX among them, show nothing.
        default: break;
    }
    return text;
}

}  // namespace

// Gives either no labels at all or exactly the number needed, never a part of them, so a caller
// has only to test for empty. The option's expression is evaluated here, once; a result that is no
// array of strings raises an error.
std::vector<std::string> TableLabels(const InstructionView& p, CodeOption k, std::int64_t needed) {
    std::vector<std::string> labels;
    if (!p.OptionGiven(k)) return labels;
    TypeCode type = 0;
    Word value[2] = {};
    MATRIX* strings = EvaluateCodeOnce(p.OptionCode(k), type, value) ? ArrayValue(type, static_cast<std::int64_t>(value[0])) : nullptr;
    if (!strings || strings->elementType != kTypeString) RaiseErrorHere(Msg::TableLabelsMustBeVector);
    // An array without dimensions counts as 0 entries and so takes the warning path whenever a
    // label is needed.
    const std::int64_t have = strings->IsDimensioned() ? MATRIX::ElementCount(strings) : 0;
    // Too few strings are no error: a warning names the wanted and the present size, and the table
    // goes without labels. Surplus strings are ignored.
    if (have < needed) {
        ReportWarning(Msg::ArrayShouldHaveDimensions, static_cast<long>(needed), 1L, static_cast<long>(have), 1L);
        return labels;
    }
    for (std::int64_t i = 1; i <= needed; ++i) {
        const auto* e = static_cast<const StringStorage*>(MATRIX::VectorElement(strings, i));
        std::string text = e ? e->text : "";
        while (!text.empty()) {
            // The cast matters: where char is signed, the bytes 0xA0 and 0xFE would be negative
            // and never equal the constants below.
            const unsigned char c = static_cast<unsigned char>(text.back());
            if (c != ' ' && c != '\t' && c != 0xA0 && c != 0xFE) break;
            text.pop_back();
        }
        // The cut to 39 bytes comes after the trimming, so trailing blanks do not use up the
        // length.
        if (text.size() > 39) text.resize(39);
        labels.push_back(text);
    }
    return labels;
}

namespace {

// The matrix table of a MATRIX item over a real array.
void BuildTable(const InstructionView& p, Item& item) {
    MATRIX* m = item.target.array;
    // Tested before the array itself, so that a missing parameter gets a different message from
    // one of the wrong type.
    if (!p.ParameterGiven(1)) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    // The two shapes refused here are symmetric and packed ones; the table works on a full grid of
    // rows times columns.
    if (!m || m->elementType != kTypeReal || m->shape == kShapeSymmetric || m->shape == kShapePackedLower)
        RaiseErrorHere(Msg::ArgumentMustBeRealArray);
    if (!m->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, m->Name());
    DBoxTable& t = item.shown.table;
    t.rows = m->rows;
    t.columns = m->shape == kShapeVector ? 1 : m->columns;
    const std::int64_t n = MATRIX::ElementCount(m);
    const auto* values = static_cast<const double*>(m->data);
    t.values.assign(values, values + n);
    // Pads with missing values, or cuts, so that the values number exactly rows times columns
    // whatever count the array reported.
    t.values.resize(static_cast<std::size_t>(t.rows * t.columns), MissingValue);
    t.mode = static_cast<DBoxTableMode>(p.OptionInteger(kSelectMode));
    t.columnLabels = TableLabels(p, kColumnLabels, t.columns);
    t.rowLabels = TableLabels(p, kRowLabels, t.rows);
    // The picture's print format; a picture that is no picture (or longer than 255
    // characters) leaves the default.
    if (const char* picture = p.GivenText(kPicture); picture && std::strlen(picture) < 256) {
        // The picture is copied because the conversion writes the print format over it in the same
        // buffer; the format is taken over only when the conversion succeeds.
        char format[256];
        std::snprintf(format, sizeof format, "%s", picture);
        if (PictureToNumberFormat(format)) t.format = format;
    }
    // Skips the first character of the format to reach the field width. A format of %12.3f gives
    // cells 12 wide, %3.0f is raised to the minimum of 5, and a format with no digit there also
    // gets 5.
    const char* digits = t.format.c_str() + 1;
    t.cellWidth = std::isdigit(static_cast<unsigned char>(*digits)) ? std::max(5, std::atoi(digits)) : 5;
    // An editing table writes back into its array and has no use for SELECT, so its selection
    // stays null.
    if (t.mode != DBoxTableMode::Edit) {
        // The option's type makes it an integer vector.
        item.selection = p.ExistingObject<MATRIX>(kSelection);
    }
    // The selection it starts with.
    if (item.selection && p.Switch(kInitialize) && item.selection->IsDimensioned()) {
        const std::int64_t count = MATRIX::ElementCount(item.selection);
        // Reads an entry as an integer from an integer or a real vector. An absent element or a
        // missing value becomes 0, which select then rejects because rows and columns count from 1
        // here.
        const auto at = [&](std::int64_t i) {
            const void* e = MATRIX::VectorElement(item.selection, i);
            if (!e) return std::int64_t{0};
            if (item.selection->elementType == kTypeInteger) return *static_cast<const std::int64_t*>(e);
            const double x = *static_cast<const double*>(e);
            return IsValidValue(x) ? static_cast<std::int64_t>(x) : std::int64_t{0};
        };
        // Turns a cell counted from 1 into one counted from 0 and drops those outside the table,
        // so stale contents of SELECT cannot mark a cell that does not exist.
        const auto select = [&](std::int64_t row, std::int64_t column) {
            if (row >= 1 && row <= t.rows && column >= 1 && column <= t.columns) t.initial.emplace_back(row - 1, column - 1);
        };
        switch (t.mode) {
            case DBoxTableMode::ByRow:
                // Entry i holds the column selected in row i. For a table of 3 rows and 3 columns,
                // SELECT = (2,0,3) marks the cells (0,1) and (2,2) counted from 0; row 2 stays
                // without a selection.
                for (std::int64_t i = 1; i <= count; ++i) select(i, at(i));
                break;
            case DBoxTableMode::ByColumn:
                // The mirror case: entry j holds the row selected in column j.
                for (std::int64_t j = 1; j <= count; ++j) select(at(j), j);
                break;
            case DBoxTableMode::One:
                // One cell takes two entries, row and then column; a shorter vector selects
                // nothing.
                if (count >= 2) select(at(1), at(2));
                break;
            case DBoxTableMode::Rows:
                // Whole rows have no column, so 1 is passed merely to pass the range check;
                // StartingStates drops it again.
                for (std::int64_t i = 1; i <= count; ++i) select(at(i), 1);
                break;
            default: break;
        }
    }
    const std::int64_t width = p.OptionInteger(kWidth);
    const std::int64_t height = p.OptionInteger(kHeight);
    // Without WIDTH the size follows the columns: 3 columns give 15 * 3 + 5 = 50, and from 5
    // columns on it is 60. A given width is limited to 250.
    item.shown.width = static_cast<int>(width > 0 ? std::min<std::int64_t>(width, 250) : t.columns >= 5 ? 60 : 15 * t.columns + 5);
    // Without HEIGHT a table of 10 rows gets 12 lines, and from 18 rows on it stays at 20. A given
    // height is limited to 100.
    item.shown.height = static_cast<int>(height > 0 ? std::min<std::int64_t>(height, 100) : t.rows >= 18 ? 20 : t.rows + 2);
}

std::size_t LongestEntry(const std::vector<SelectionRecord>& entries) {
    std::size_t longest = 0;
    for (const SelectionRecord& r : entries) longest = std::max(longest, std::strlen(r.text));
    return longest;
}

// Clamps while the number still has 64 bits, so a huge option value ends at the limit instead of
// wrapping in the conversion to int.
int Bounded(std::int64_t n, int low, int high) {
    return static_cast<int>(std::clamp<std::int64_t>(n, low, high));
}

// MODIFY: the item the options describe, added to the dialog (none when no option names
// an item).
void AddItem(const InstructionView& p, Dialog& dialog) {
    // The item is built apart and joins the dialog only at a push_back, so an option error raised
    // on the way leaves the earlier items as they were.
    Item item;
    DBoxItem& shown = item.shown;
    const std::int64_t place = p.OptionInteger(kSpecial);
    shown.place = place == 1 ? DBoxPlace::SameRow : place == 2 ? DBoxPlace::Gap : DBoxPlace::NewRow;
    shown.focus = p.Switch(kFocus);
    // A width or height of 0 stands for none given, and the branches below then choose one that
    // suits the item.
    const int width = Bounded(p.OptionInteger(kWidth), 0, 250);
    const int height = Bounded(p.OptionInteger(kHeight), 0, 100);
    shown.width = width;
    // A function rather than a value, so that the list options are worked out only for the kinds
    // that have entries.
    const auto entries = [&] { return SelectionEntries(p, {kSeries, kStrings, kList, kRegressors, kNoLimit, "DBOX"}); };
    // The kinds are tried in a fixed order and the first match wins, so STEXT beats any other item
    // option. A static text returns before the target is read; a variable, DEFAULT or DISABLE
    // given with it has no effect.
    if (const char* text = p.OptionText(kStatic); p.OptionGiven(kStatic)) {
        shown.kind = DBoxKind::Static;
        shown.text = text ? text : "";
        dialog.items.push_back(std::move(item));
        return;
    }
    item.target = TargetOf(p);
    if (p.OptionGiven(kCheck)) {
        shown.kind = DBoxKind::CheckBox;
        shown.text = p.OptionString(kCheck);
        RequireIntegerOrNone(item.target);
    } else if (p.OptionGiven(kRadio)) {
        shown.kind = DBoxKind::Radio;
        shown.text = p.OptionString(kRadio);
        RequireIntegerOrNone(item.target);
    } else if (p.Switch(kEdit)) {
        shown.kind = DBoxKind::TextBox;
        // A text box takes any scalar variable, or none; only arrays are refused.
        if (item.target.array) RaiseErrorHere(Msg::TextBoxOrComboBoxNeeds);
        shown.width = width ? width : 30;
        shown.date = p.Switch(kDate);
        // The date form is used only for an integer variable, since a date is shown from an entry
        // number; other types show their plain value.
        if (p.Switch(kInitialize)) shown.initialText = ShownValue(item.target, shown.date && item.target.type == kTypeInteger);
    } else if (p.Switch(kPopup) || p.Switch(kCombo)) {
        const bool popup = p.Switch(kPopup);
        shown.kind = popup ? DBoxKind::DropList : DBoxKind::Combo;
        // The two differ in what they store: a drop-down list stores the number of an entry and
        // needs an integer, a combo box stores its text through ReadValue and takes any scalar.
        if (popup) RequireIntegerOrNone(item.target);
        else if (item.target.array) RaiseErrorHere(Msg::TextBoxOrComboBoxNeeds);
        shown.entries = entries();
        shown.width = width ? width : static_cast<int>(std::min<std::size_t>(LongestEntry(shown.entries) + 4, 250));
        // One line more than there are entries, up to 20: 5 entries give 6, and an empty list
        // gives 1.
        shown.height = Bounded(static_cast<std::int64_t>(shown.entries.size()) + 1, 1, 20);
        if (popup) {
            const std::int64_t def = p.OptionInteger(kDefault);
            // DEFAULT counts from 1 and the selection from 0. With 5 entries, DEFAULT=3 gives 2,
            // while no DEFAULT or DEFAULT=9 gives 0, the first entry.
            shown.selected = def >= 1 && def <= static_cast<std::int64_t>(shown.entries.size()) ? static_cast<int>(def - 1) : 0;
        } else if (p.Switch(kInitialize)) {
            shown.initialText = ShownValue(item.target, false);
        }
    } else if (p.Switch(kScroll) || p.Switch(kDynamic)) {
        shown.kind = DBoxKind::List;
        const Target& t = item.target;
        // The shape of the target alone can ask for a list with several selected entries: an
        // integer vector does so even without DYNAMIC.
        const bool vector = t.array && t.array->elementType == kTypeInteger && t.array->shape == kShapeVector;
        if (t.Given() && !IsIntegerScalar(t) && !vector) RaiseErrorHere(Msg::FieldMustBeIntegerVariable);
        // With DYNAMIC and an integer scalar several entries can be marked, but StoreStates keeps
        // only the first of them.
        shown.several = p.Switch(kDynamic) || vector;
        shown.entries = entries();
        shown.width = width ? width : static_cast<int>(std::min<std::size_t>(LongestEntry(shown.entries) + 4, 250));
        shown.height = height ? height : Bounded(static_cast<std::int64_t>(shown.entries.size()), 1, 20);
    } else if (p.Switch(kMatrix)) {
        shown.kind = DBoxKind::Table;
        BuildTable(p, item);
    } else if (p.Switch(kSpin)) {
        shown.kind = DBoxKind::Spin;
        // A spin button is placed against the item before it, whatever SPECIAL says, and never
        // takes the focus.
        shown.place = DBoxPlace::Adjoin;
        shown.focus = false;
        shown.width = 2;
        shown.low = p.OptionInteger(kLower);
        shown.high = p.OptionInteger(kUpper);
        if (dialog.items.empty() || dialog.items.back().shown.kind != DBoxKind::TextBox)
            OutputPrintf("SPINBUTTON must follow TEXTBOX item\n");
        // Added here with an early return, because DEFAULT, DISABLE and VERIFY, handled below, do
        // not apply to a spin button.
        dialog.items.push_back(std::move(item));
        return;
    } else {
        return;
    }
    item.defaultGiven = p.OptionGiven(kDefault);
    // The clamp keeps the conversion to int in range, and also the subtraction of 1 that
    // FormRadioGroups does later.
    item.defaultValue = static_cast<int>(std::clamp<std::int64_t>(p.OptionInteger(kDefault), -1000000, 1000000));
    if (shown.kind == DBoxKind::CheckBox) shown.checked = item.defaultValue != 0 ? 1 : 0;
    if (shown.kind != DBoxKind::Table) {
        // A copy is needed because the expression is evaluated while the dialog runs, long after
        // this instruction has ended. Matrix tables get none, so they are never disabled.
        item.disable = CopyCodePermanent(p.GivenCode(kDisable));
        shown.disabling = item.disable != nullptr;
    }
    if (shown.kind == DBoxKind::TextBox || shown.kind == DBoxKind::Combo) {
        // VERIFY, OPTIONAL and ERRORS concern only the boxes whose text is read at OK; for other
        // items they are ignored.
        item.verify = CopyCodePermanent(p.GivenCode(kVerify));
        item.optional = p.Switch(kOptional);
        if (item.verify && p.GivenText(kErrors)) item.errorText = std::string(p.GivenText(kErrors)).substr(0, 255);
    }
    dialog.items.push_back(std::move(item));
}

// The radio groups: a button with a target (or the first of all) starts a group; the
// buttons directly after it without one join it. The marked choice is the DEFAULT of the
// first member that gives one (from 1), else the first button.
void FormRadioGroups(Dialog& dialog) {
    // Works on the finished list, since the extent of a group is known only when its followers
    // are. It must run before StartingStates and StoreStates, which rely on groupFirst and choice.
    std::vector<Item>& items = dialog.items;
    for (std::size_t i = 0; i < items.size();) {
        if (items[i].shown.kind != DBoxKind::Radio) {
            ++i;
            continue;
        }
        // The scan starts behind button i, so the first button opens a group even without a
        // target. Any other item in between ends it. With buttons at 2, 3 and 4 and targets on 2
        // and 4, the groups are 2 to 3 and 4 alone.
        std::size_t end = i + 1;
        while (end < items.size() && items[end].shown.kind == DBoxKind::Radio && !items[end].target.Given()) ++end;
        const int size = static_cast<int>(end - i);
        int choice = 0;
        for (std::size_t k = i; k < end; ++k)
            if (items[k].defaultGiven) {
                // The number counts within the group, no matter which member gives it. In a group
                // of 2, DEFAULT=2 gives 1, and DEFAULT=5 is held at 1 as well.
                choice = std::clamp(items[k].defaultValue - 1, 0, size - 1);
                break;
            }
        for (std::size_t k = i; k < end; ++k) {
            items[k].shown.groupFirst = static_cast<int>(i);
            items[k].shown.groupSize = size;
        }
        // Only the first button carries the choice; the others find it through groupFirst.
        items[i].shown.choice = choice;
        i = end;
    }
}

// Stores a list of integers into an integer (or real) vector, dimensioned to their count.
void StoreIntegerVector(MATRIX* vector, const std::vector<std::int64_t>& values) {
    if (!vector) return;
    // Dimensioned anew at every store, so the length of the vector tells how many entries are
    // selected. This has to come before the elements are looked up.
    DimensionArray(vector, static_cast<std::int64_t>(values.size()), 1);
    for (std::size_t k = 0; k < values.size(); ++k)
        if (void* e = MATRIX::VectorElement(vector, static_cast<std::int64_t>(k) + 1)) {
            if (vector->elementType == kTypeInteger) *static_cast<std::int64_t*>(e) = values[k];
            else *static_cast<double*>(e) = static_cast<double>(values[k]);
        }
}

// A table's read-back: the values into the array, or the selection into SELECT.
void StoreTable(const Item& item, const DBoxItemState& state) {
    const DBoxTable& t = item.shown.table;
    if (t.mode == DBoxTableMode::Edit) {
        MATRIX* m = item.target.array;
        // The array is looked at again because the program may have changed its dimensions since
        // the item was added. If it now holds more elements than the dialog returned, nothing is
        // copied, as the copy would read past the end of the values.
        if (m && m->IsDimensioned() && MATRIX::ElementCount(m) <= static_cast<std::int64_t>(state.values.size()))
            std::memcpy(m->data, state.values.data(), static_cast<std::size_t>(MATRIX::ElementCount(m)) * sizeof(double));
        return;
    }
    if (!item.selection) return;
    std::vector<std::int64_t> out;
    // The layout depends on the mode: for whole rows one number a row, otherwise pairs of row and
    // column one after the other, all counted from 0.
    const std::vector<std::int64_t>& picks = state.picks;
    switch (t.mode) {
        case DBoxTableMode::Rows:
            for (const std::int64_t row : picks) out.push_back(row + 1);
            // SELECT lists the rows in ascending order, whatever order the picks come in.
            std::sort(out.begin(), out.end());
            break;
        case DBoxTableMode::ByRow:
        case DBoxTableMode::ByColumn: {
            // A row (column) without a selected cell gets 0.
            const bool byRow = t.mode == DBoxTableMode::ByRow;
            // Sized to all rows or columns up front, so every line has its entry even when nothing
            // is selected in it.
            out.assign(static_cast<std::size_t>(byRow ? t.rows : t.columns), 0);
            // Steps over complete pairs only; a single number left at the end is ignored.
            for (std::size_t k = 0; k + 1 < picks.size(); k += 2) {
                const std::int64_t line = byRow ? picks[k] : picks[k + 1];
                const std::int64_t other = byRow ? picks[k + 1] : picks[k];
                // The first pick of a line wins, since a filled entry is no longer 0. By row in a
                // table of 3 rows, the picks 0,1,2,2 give (2,0,3).
                if (line >= 0 && line < static_cast<std::int64_t>(out.size()) && out[static_cast<std::size_t>(line)] == 0)
                    out[static_cast<std::size_t>(line)] = other + 1;
            }
            break;
        }
        default:
            // A single cell: the pick 1,2 is stored as (2,3), and no selection as (0,0), so SELECT
            // has two entries either way.
            out = picks.size() >= 2 ? std::vector<std::int64_t>{picks[0] + 1, picks[1] + 1} : std::vector<std::int64_t>{0, 0};
            break;
    }
    StoreIntegerVector(item.selection, out);
}

// What the items show now goes to their variables (text boxes excepted).
void StoreStates(const Dialog& dialog, const std::vector<DBoxItemState>& states) {
    // The bound on both lengths lets a shorter list of states through; the items beyond it keep
    // the values of their variables.
    for (std::size_t i = 0; i < dialog.items.size() && i < states.size(); ++i) {
        const Item& item = dialog.items[i];
        const DBoxItemState& s = states[i];
        switch (item.shown.kind) {
            case DBoxKind::CheckBox: StoreNumber(item.target, s.value ? 1 : 0); break;
            case DBoxKind::Radio:
                // One store a group, made by its first button, as the others have no target. The
                // choice counts from 0 and the variable from 1.
                if (item.shown.groupFirst == static_cast<int>(i)) StoreNumber(item.target, s.value + 1);
                break;
            case DBoxKind::DropList: {
                const auto& e = item.shown.entries;
                // The value that belongs to the entry is stored, which need not be its place in
                // the list. No selection, shown by -1, gives 0.
                StoreNumber(item.target, s.value >= 0 && s.value < static_cast<int>(e.size())
                                             ? static_cast<double>(e[static_cast<std::size_t>(s.value)].value)
                                             : 0.0);
                break;
            }
            case DBoxKind::List: {
                const auto& e = item.shown.entries;
                std::vector<std::int64_t> values;
                for (const std::int64_t k : s.picks)
                    if (k >= 0 && k < static_cast<std::int64_t>(e.size())) values.push_back(e[static_cast<std::size_t>(k)].value);
                // A vector receives all selected entries, down to none; a scalar receives the
                // first, or 0 when nothing is selected.
                if (item.target.array) StoreIntegerVector(item.target.array, values);
                else StoreNumber(item.target, values.empty() ? 0.0 : static_cast<double>(values.front()));
                break;
            }
            case DBoxKind::Table: StoreTable(item, s); break;
            default: break;
        }
    }
}

// Which items are disabled now: those whose DISABLE expression is non-zero.
std::vector<int> DisabledItems(const Dialog& dialog) {
    std::vector<int> disabled(dialog.items.size(), 0);
    for (std::size_t i = 0; i < dialog.items.size(); ++i) {
        // An item without a DISABLE expression stays enabled.
        if (!dialog.items[i].disable) continue;
        TypeCode type = 0;
        Word value[2] = {};
        // Stays 0 when the evaluation fails or gives no real number, so a broken expression leaves
        // its item usable. A missing value counts as not disabled too.
        double x = 0;
        if (EvaluateCodeOnce(dialog.items[i].disable, type, value) && type == kTypeReal) std::memcpy(&x, &value[0], sizeof x);
        disabled[i] = IsValidValue(x) && x != 0 ? 1 : 0;
    }
    return disabled;
}

// The empty value of an OPTIONAL text box left empty.
void StoreEmptyValue(const Target& t) {
    // Writes straight into the storage of the variable, with no conversion, so each type needs its
    // own form of empty: the missing value for REAL, 16 blanks for LABEL, zero bytes for COMPLEX
    // and INTEGER.
    void* address = reinterpret_cast<void*>(t.slot.value);
    if (!t.scalar || !address) return;
    switch (t.type) {
        case kTypeReal: std::memcpy(address, &MissingValue, sizeof MissingValue); break;
        case kTypeLabel: std::memset(address, ' ', 16); break;
        case kTypeString: static_cast<StringStorage*>(address)->text[0] = '\0'; break;
        case kTypeComplex: std::memset(address, 0, 2 * sizeof(double)); break;
        default: std::memset(address, 0, sizeof(std::int64_t)); break;
    }
}

// Reads the text of a text or combo box into its variable; complaints go to complain.
struct ReadAttempt {
    // Packs the arguments and the outcome of ReadValue into one object, because the functions that
    // run it under error control pass on a single untyped pointer.
    const Item* item;
    std::string text;
    // CollectComplaint when a window is open, PrintComplaint in a batch run.
    void (*complain)(const char*);
    // Becomes true only at the very end of ReadValue, so any early way out counts as a refusal.
    bool taken;
};

// A text for a STRING or LABEL variable that is taken as it is typed (an entry of a combo
// box, a few words): one that is no text expression, which begins with a quote, "(" or
// "&", or with a name followed by "(".
bool IsPlainText(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return true;
    const char c = text[first];
    // These characters can open a text expression, so such a text is left to the compiler.
    if (c == '"' || c == '\'' || c == '(' || c == '&') return false;
    // Measures the name at the start. "New York" stops at a blank and is plain text; "left(a,3)"
    // stops at a bracket and is an expression. A text that starts with no name character, such as
    // "-x", is plain.
    std::size_t end = first;
    while (end < text.size() && lexical::IsNameChar(static_cast<unsigned char>(text[end]))) ++end;
    return end == first || end >= text.size() || text[end] != '(';
}

// Turns the typed text into a value by one of three routes (date, plain text, compiled
// expression), stores it and then applies VERIFY. The order is fixed, since VERIFY can only judge
// the value by looking at the variable.
void ReadValue(void* context) {
    auto& a = *static_cast<ReadAttempt*>(context);
    const Item& item = *a.item;
    const Target& t = item.target;
    a.taken = false;
    // A text of blanks and tabs counts as empty.
    if (a.text.find_first_not_of(" \t") == std::string::npos) {
        if (!item.optional) {
            a.complain("Value must be provided");
            return;
        }
        // An accepted empty value still goes on to VERIFY below, so that expression has to allow
        // for it.
        StoreEmptyValue(t);
    } else if (t.scalar) {
        std::int64_t entry = 0;
        TypeCode type = 0;
        Word value[2] = {};
        // Declared outside the branches because value may point into its characters, which must
        // stay alive until the store further down.
        std::string text;
        // A text that is no date is not refused here; it falls through to the compiler, so an
        // entry number can be typed into a date box as well.
        if (item.shown.date && t.type == kTypeInteger && DateTextEntry(a.text.c_str(), TheWorkspace().calendar, entry)) {
            type = kTypeInteger;
            value[0] = static_cast<Word>(entry);
        } else if ((t.type == kTypeLabel || t.type == kTypeString) && IsPlainText(a.text)) {
            text = a.text.substr(a.text.find_first_not_of(" \t"));
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
            type = kTypeString;
            value[0] = reinterpret_cast<Word>(text.c_str());
        } else {
            CompileResult r;
            const bool texts = t.type == kTypeLabel || t.type == kTypeString;
            // A LABEL variable is compiled for as a STRING, and the store then fits the text to
            // the variable.
            const TypeCode want = texts ? kTypeString : t.type;
            if (!CompileExpressionText(want, a.text.c_str(), &r, texts ? CompileContext::Text : CompileContext::General) ||
                !r.code)
                return;
            // Leaves with taken still false, so the box is refused without a complaint from this
            // function.
            if (!EvaluateCodeOnce(r.code, type, value)) return;
        }
        const ScalarView v(t.slot);
        // The last test of the value itself: a result the variable cannot take is refused with the
        // general complaint.
        if (!v.View().StoreValueIntoVariable(1, type, value)) {
            a.complain("Illegal Value");
            return;
        }
    }
    if (item.verify) {
        TypeCode type = 0;
        Word value[2] = {};
        // Stays 0 when VERIFY fails to evaluate or gives no real number, so a doubtful check
        // refuses the value. DISABLE treats the same case as harmless.
        double ok = 0;
        if (EvaluateCodeOnce(item.verify, type, value) && type == kTypeReal) std::memcpy(&ok, &value[0], sizeof ok);
        if (!(IsValidValue(ok) && ok != 0)) {
            a.complain(item.errorText.empty() ? "Illegal Value" : item.errorText.c_str());
            return;
        }
    }
    a.taken = true;
}

// The argument of StoreAndRefresh; disabled is its result, with one number an item.
struct StoreAttempt {
    const Dialog* dialog;
    const std::vector<DBoxItemState>* states;
    std::vector<int> disabled;
};

// The variables are stored first because the DISABLE expressions read them; the other way round
// they would judge the state before the change.
void StoreAndRefresh(void* context) {
    auto& a = *static_cast<StoreAttempt*>(context);
    StoreStates(*a.dialog, *a.states);
    a.disabled = DisabledItems(*a.dialog);
}

// The running dialog's side in the interpreter.
class Session : public DBoxSession {
public:
    // Keeps a reference only, so the dialog must outlive the session. In InstrDbox both are
    // locals, and the dialog is declared first.
    explicit Session(const Dialog& dialog) : dialog_(dialog) {}
    std::vector<int> Store(const std::vector<DBoxItemState>& states) override {
        StoreAttempt a{&dialog_, &states, {}};
        RunShowingComplaints(StoreAndRefresh, &a);
        // If an error broke off the run, the list may still be empty. Filling it with 0 gives the
        // window one number an item and leaves those items enabled.
        a.disabled.resize(dialog_.items.size(), 0);
        return a.disabled;
    }
    bool ReadText(int item, const std::string& text) override {
        // A number that belongs to no item is accepted, so it cannot keep the dialog from closing.
        if (item < 0 || item >= static_cast<int>(dialog_.items.size())) return true;
        ReadAttempt a{&dialog_.items[static_cast<std::size_t>(item)], text.substr(0, 255), CollectComplaint, false};
        // Both tests are needed: the run can be cut short by an error, or end normally with the
        // value refused.
        return RunShowingComplaints(ReadValue, &a) && a.taken;
    }

private:
    const Dialog& dialog_;
};

// The states the items show when the dialog opens.
std::vector<DBoxItemState> StartingStates(const Dialog& dialog) {
    std::vector<DBoxItemState> states(dialog.items.size());
    for (std::size_t i = 0; i < dialog.items.size(); ++i) {
        const DBoxItem& shown = dialog.items[i].shown;
        DBoxItemState& s = states[i];
        switch (shown.kind) {
            case DBoxKind::CheckBox: s.value = shown.checked; break;
            case DBoxKind::Radio: s.value = shown.choice; break;
            // An empty list starts with -1, no selection, which StoreStates turns into 0.
            case DBoxKind::DropList: s.value = shown.entries.empty() ? -1 : shown.selected; break;
            case DBoxKind::List:
                // A list for one entry opens on its first; a list for several opens with none
                // marked.
                if (!shown.several && !shown.entries.empty()) s.picks = {0};
                break;
            case DBoxKind::Table:
                s.values = shown.table.values;
                for (const auto& [row, column] : shown.table.initial) {
                    // Follows the layout StoreTable reads back: only the row when whole rows are
                    // selected, else row and column. An unchanged table thus returns the selection
                    // it started with.
                    if (shown.table.mode == DBoxTableMode::Rows) {
                        s.picks.push_back(row);
                    } else {
                        s.picks.push_back(row);
                        s.picks.push_back(column);
                    }
                }
                break;
            default: break;
        }
    }
    return states;
}

void PrintComplaint(const char* text) {
    OutputPrintf("%s\n", text);
}

// The entries an answer field names: numbers from 1 joined by "+".
std::vector<std::int64_t> NamedEntries(const std::string& field, std::size_t count) {
    // Picks keep the order typed and numbers outside the list are dropped: with 6 entries, "2+5+9"
    // gives 1 and 4. Reading stops at the first thing that is neither a number nor "+".
    std::vector<std::int64_t> picks;
    const char* at = field.c_str();
    while (*at) {
        char* end = nullptr;
        const long long n = std::strtoll(at, &end, 10);
        if (end == at) break;
        if (n >= 1 && static_cast<std::size_t>(n) <= count) picks.push_back(n - 1);
        at = *end == '+' ? end + 1 : end;
        if (*end != '+') break;
    }
    return picks;
}

// One scripted answer (or none: the dialog as it opens) taken as OK: true when every text
// box accepts its value.
bool TakeAnswer(const Dialog& dialog, const std::string* line) {
    std::vector<DBoxItemState> states = StartingStates(dialog);
    std::vector<std::string> texts(dialog.items.size());
    // The boxes start with what they would show, so "*" and a field missing at the end of the line
    // both leave that text to be read.
    for (std::size_t i = 0; i < dialog.items.size(); ++i) texts[i] = dialog.items[i].shown.initialText;
    if (line) {
        const std::vector<std::string> fields = AnswerFields(*line);
        // Moves on only for items that answer. Static texts, tables, spin buttons and the later
        // buttons of a group use up no field: for a static text, a check box, two grouped buttons
        // and a text box, "1,2,abc" would fill items 1, 2 and 4, if the fields are split at
        // commas.
        std::size_t next = 0;
        for (std::size_t i = 0; i < dialog.items.size() && next < fields.size(); ++i) {
            const DBoxItem& shown = dialog.items[i].shown;
            const bool answers = shown.kind == DBoxKind::CheckBox || shown.kind == DBoxKind::TextBox ||
                                 shown.kind == DBoxKind::Combo || shown.kind == DBoxKind::DropList ||
                                 shown.kind == DBoxKind::List ||
                                 (shown.kind == DBoxKind::Radio && shown.groupFirst == static_cast<int>(i));
            if (!answers) continue;
            const std::string& field = fields[next++];
            if (field == "*") continue;
            // A field that is no number gives 0, which clears a check box but leaves a radio group
            // or drop-down list at its starting choice.
            const long n = std::strtol(field.c_str(), nullptr, 10);
            switch (shown.kind) {
                case DBoxKind::CheckBox: states[i].value = n != 0 ? 1 : 0; break;
                case DBoxKind::Radio:
                    if (n >= 1 && n <= shown.groupSize) states[i].value = static_cast<int>(n - 1);
                    break;
                case DBoxKind::DropList:
                    if (n >= 1 && n <= static_cast<long>(shown.entries.size())) states[i].value = static_cast<int>(n - 1);
                    break;
                case DBoxKind::List: {
                    states[i].picks = NamedEntries(field, shown.entries.size());
                    // A list for a single entry keeps the first one named.
                    if (!shown.several && states[i].picks.size() > 1) states[i].picks.resize(1);
                    break;
                }
                default: texts[i] = field; break;
            }
        }
    }
    StoreAttempt store{&dialog, &states, {}};
    // Stores the other items before any text is read, since it yields the disabled list and the
    // VERIFY expressions may look at those variables. An error here refuses the whole answer.
    if (!RunInDialogErrorMode(StoreAndRefresh, &store, nullptr)) return false;
    for (std::size_t i = 0; i < dialog.items.size(); ++i) {
        const DBoxKind kind = dialog.items[i].shown.kind;
        if (kind != DBoxKind::TextBox && kind != DBoxKind::Combo) continue;
        // A disabled box is neither read nor checked, so its variable keeps its value and a
        // missing text is no complaint.
        if (store.disabled.size() > i && store.disabled[i]) continue;
        ReadAttempt a{&dialog.items[i], texts[i], PrintComplaint, false};
        // The first refused box ends the attempt. Values stored until then stay in their
        // variables, and the next answer line starts from the opening states again.
        if (!RunInDialogErrorMode(ReadValue, &a, nullptr) || !a.taken) return false;
    }
    return true;
}

// Returns the status, 1 for an accepted dialog and 0 for a refused one. Each refused line is used
// up, and the next is tried until one is accepted or the lines run out.
int RunInBatch(const Dialog& dialog) {
    std::string line;
    bool scripted = false;
    while (ScriptedAnswer(line)) {
        scripted = true;
        if (TakeAnswer(dialog, &line)) return 1;
    }
    // Lines were there but all were refused. Falling back to the unchanged dialog is only for a
    // run that had no line at all.
    if (scripted) return 0;
    return TakeAnswer(dialog, nullptr) ? 1 : 0;
}

void InstrDbox() {
    const InstructionView p;
    const std::int64_t action = p.OptionInteger(kAction);
    std::unique_ptr<Dialog>& building = Building();
    // A new DEFINE discards a dialog that was never run, together with its items.
    if (action == 1) building.reset();
    if (!building) {
        // Reached by DEFINE, but also by a first MODIFY or RUN without one; the dialog then keeps
        // the title it is created with.
        building = std::make_unique<Dialog>();
        if (action == 1 && p.GivenText(kTitle)) building->title = std::string(p.GivenText(kTitle)).substr(0, 255);
        if (action == 1) return;
    }
    if (action == 2) {
        AddItem(p, *building);
        return;
    }
    // RUN: the dialog goes whatever happens now.
    const std::unique_ptr<Dialog> dialog = std::move(building);
    // Needed by both ways of running, the window and the batch answer, so it comes before the
    // choice between them.
    FormRadioGroups(*dialog);
    int status = 0;
    // A window needs both a dialog function that has been installed and a run that may ask;
    // otherwise the answers file or the defaults decide.
    if (InstructionDialogs().dbox && AskInDialogs()) {
        Session session(*dialog);
        DBoxDialog shown;
        shown.title = dialog->title;
        shown.calendar = TheWorkspace().calendar;
        // The window works on copies of the items and reaches the variables and expressions
        // through the session, which lives on this stack frame and so only for the call below.
        shown.session = &session;
        for (const Item& item : dialog->items) shown.items.push_back(item.shown);
        status = InstructionDialogs().dbox(shown);
    } else {
        status = RunInBatch(*dialog);
    }
    // Set last, after the variables have been stored, with the result of the window or of the
    // batch run.
    p.SetOptionVariable(kStatus, status);
}

// Every parameter gets the same form, since scalars and arrays are both allowed here; which of
// them suits the item is checked in AddItem.
ParameterForm DboxParameterForm(int) {
    return ParameterForm::AnyTarget;
}

}  // namespace

void RegisterDboxParameterForms() {
    SetParameterForms(InstructionCode("DBOX"), DboxParameterForm, kTypeInteger);
    // Ties the unfinished dialog to the reset of menus, so its items cannot outlive the variables
    // they point to after such a reset.
    RegisterWorkspaceReset(kResetMenus, ForgetDialog);
}

std::span<const InstructionRecord> DboxInstructionRecords() {
    // Static storage is required: the returned span only points to the records, and a plain local
    // array would be gone after the return.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("DBOX", kDboxOptions, "DBOX(ACTION=DEFINE/MODIFY/RUN,options) variable", InstrDbox),
    };
    return kRecords;
}
