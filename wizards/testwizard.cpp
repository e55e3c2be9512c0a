/*
 * Turns choices about the last regression's coefficients into a TEST or RESTRICT instruction
 * followed by its "#" card lines. The launcher takes the wizard context, checks that coefficients
 * exist, runs a radio chooser and then one of two dialogs. Each dialog builds a Composed value
 * from its list or table when it closes, and that value is either inserted into the input window
 * or rendered into a plain string. Both routes start from the same composing functions, so the
 * text functions show what the dialogs write. Coefficients are counted from 1 in the cards but
 * from 0 in the vectors and table columns.
 */
#include "wizards/testwizard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/missing.h"
#include "wizards/wizardcontext.h"
#include "core/uicallbacks.h"
#include "framework/dialog.h"
#include "framework/dialogbuilder.h"
#include "framework/dialogtable.h"
#include "framework/fields.h"
#include "framework/scrolllist.h"
#include "framework/uicallbacks.h"
#include "platform/gui/dialogwindow.h"
#include "regression/regresults.h"
#include "wizards/wizardtext.h"

namespace {

void Alert(const char* text) { UICallbacks().Alert(text); }

// An empty string counts as blank too, since all_of holds for an empty range. Tabs do not count as
// blank.
bool Blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' '; });
}

// The title option, after the wizard's other option: the text as typed between single
// quotes, an apostrophe in it doubled as the command language reads it.
void AddTitleOption(InstructionText& options, const std::string& title) {
    // A blank title adds no option at all. Otherwise a title typed as Bob's test becomes 'Bob''s
    // test', so the apostrophe does not end the quoted text early.
    if (Blank(title)) return;
    std::string quoted;
    for (const char c : title) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    options.Value("TITLE", "'" + quoted + "'");
}

// The missing-value text is tried first, so that a cell can be set back to missing; only then is
// the text read as an unbounded number. The two parsers signal success differently, one with 1 and
// the other with 0.
bool ParseCellValue(const std::string& text, double& value) {
    return ParseMissingText(text.c_str(), &value) == 1 || ParseNumberText(text.c_str(), &value, kNoBound, kNoBound, 1) == 0;
}

// In the general table a missing cell means a zero coefficient, so it neither makes a row count as
// filled nor reaches a card.
double ZeroIfMissing(double x) { return IsValidValue(x) ? x : 0.0; }

// Composes the instruction and its cards into the input window.
void Insert(const InstructionText& options, const std::vector<StringArray>& cards,
            const StringArray* parameters = nullptr) {
    WizardText text;
    // The insertion object lives until the function returns, so the instruction and all its cards
    // are written within its lifetime. It is declared after the text it refers to and is therefore
    // destroyed before it.
    WizardInsertion insertion(text);
    text.ComposeInstruction(options, parameters);
    for (const StringArray& card : cards) text.ComposeInstruction("#", nullptr, &card);
}


// Renders the texts of a card and a wizard's text through the composer, for the text
// functions (the tests' golden texts) and the dialogs alike.
struct Composed {
    // Holds one instruction before it is written: the options, the parameters and one StringArray
    // for each "#" line. The flag withParameters decides whether the composer gets the parameters
    // or a null pointer, so a builder that fills them must also set it.
    explicit Composed(const char* name) : options(name) {}
    InstructionText options;
    StringArray parameters;
    bool withParameters = false;
    std::vector<StringArray> cards;
};

std::string Render(const Composed& c);

void InsertComposed(const Composed& c) { Insert(c.options, c.cards, c.withParameters ? &c.parameters : nullptr); }

// Picked holds coefficient numbers counted from 1, and they all go on a single card. Picking 2 and
// 3 gives TEST with ZEROS on and one card listing 2 and 3.
Composed ExclusionComposed(const std::vector<std::int64_t>& picked, const std::string& title) {
    Composed c("TEST");
    c.options.Switch("ZEROS");
    AddTitleOption(c.options, title);
    c.cards.emplace_back();
    for (const std::int64_t k : picked) c.cards.back().AddFormatted("%lld", static_cast<long long>(k));
    return c;
}

// Writes two parallel cards, coefficient numbers on the first and tested values on the second.
// Missing entries are skipped on both, which keeps the cards aligned: values of missing, 1.5 and 0
// give 2 3 on the first card and 1.5 0 on the second. Zero is a real test value here, unlike in
// the restriction table.
Composed TestValuesComposed(const std::vector<double>& values, const std::string& title) {
    Composed c("TEST");
    c.options.SwitchOff("ZEROS");
    AddTitleOption(c.options, title);
    c.cards.resize(2);
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (!IsValidValue(values[k])) continue;
        c.cards[0].AddFormatted("%zu", k + 1);
        c.cards[1].AddFormatted("%lg", values[k]);
    }
    return c;
}

// Each restriction becomes a pair of cards: the numbers of its nonzero coefficients, then those
// coefficients with the right-hand side after them. With three coefficients, the row 1, 0, -1, 0
// gives the cards 1 3 and 1 -1 0. The last column is the right-hand side, so n is one less than
// the column count.
Composed RestrictionsComposed(const LastRegressRestrict& t, const std::string& title) {
    Composed c("RESTRICT");
    AddTitleOption(c.options, title);
    const std::int64_t n = t.columns - 1;
    std::int64_t m = 0;
    // Counts the restrictions from the top and stops at the first row without a nonzero
    // coefficient, so m is the length of the filled block at the start. The right-hand side is not
    // looked at, and a row holding only that value ends the count.
    for (; m < t.rows; ++m) {
        bool empty = true;
        for (std::int64_t k = 0; k < n; ++k)
            if (ZeroIfMissing(t.values[static_cast<std::size_t>(m * t.columns + k)]) != 0.0) empty = false;
        if (empty) break;
    }
    c.withParameters = true;
    // The count has to equal the number of card pairs that the loop below adds, which is why both
    // use m.
    c.parameters.AddFormatted("%lld", static_cast<long long>(m));
    for (std::int64_t r = 0; r < m; ++r) {
        StringArray numbers, values;
        for (std::int64_t k = 0; k < n; ++k) {
            const double x = ZeroIfMissing(t.values[static_cast<std::size_t>(r * t.columns + k)]);
            if (x == 0.0) continue;
            numbers.AddFormatted("%lld", static_cast<long long>(k + 1));
            values.AddFormatted("%lg", x);
        }
        // The right-hand side is written even when it is zero, so the second card has one entry
        // more than the first.
        values.AddFormatted("%lg", ZeroIfMissing(t.values[static_cast<std::size_t>(r * t.columns + n)]));
        c.cards.push_back(numbers);
        c.cards.push_back(values);
    }
    return c;
}

// A target that only collects the text.
class TextCollector : public InsertionTarget {
public:
    std::string text;
    void FlushOutput() override {}
    void BeginUndoGroup(const char*) override {}
    void EndUndoGroup(const char*) override {}
    bool HasSelection() override { return false; }
    // Caret, selection end and text length all report the end of the collected text, and nothing
    // is ever selected. The composer therefore sees a target to which it can only append.
    std::int64_t SelectionEnd() override { return static_cast<std::int64_t>(text.size()); }
    std::int64_t Caret() override { return static_cast<std::int64_t>(text.size()); }
    std::int64_t TextLength() override { return static_cast<std::int64_t>(text.size()); }
    std::int64_t ColumnOf(std::int64_t) override { return 0; }
    std::int64_t NextLineStart(std::int64_t) override { return -1; }
    void SetCaret(std::int64_t) override {}
    void SelectRange(std::int64_t, std::int64_t) override {}
    void InsertText(const std::string& t) override { text += t; }
    short BufferOut() override { return 0; }
    void SetBufferOut(short) override {}
    bool RunSelectedLines() override { return false; }
};

// Uses the same sequence as Insert, the instruction first and then one "#" line for each card, but
// sends it to a collector. A change to the order in one must be made in the other, or the rendered
// text no longer matches what the dialogs insert.
std::string Render(const Composed& c) {
    TextCollector collector;
    WizardText text;
    text.target = &collector;
    text.ComposeInstruction(c.options, c.withParameters ? &c.parameters : nullptr);
    for (const StringArray& card : c.cards) text.ComposeInstruction("#", nullptr, &card);
    return collector.text;
}

// ---- the dialogs ----

enum { kListOrTable = 4, kTitle = 6 };

// The exclusion list ("regressors") or the restriction table ("restrictions") over the
// title field.
const dlg::DialogTable& ExclusionTable() {
    static const dlg::DialogTable t(
        "Exclusion Test", {{kListOrTable, dlg::Kind::List, "Select Regressors to test", "regressors", dlg::Width(120),
                            dlg::Height(120)},
                           {kTitle, dlg::Kind::Edit, "Optional Title", "title", dlg::Width(180)}});
    return t;
}

// One layout serves both the single row of test values and the general restrictions; the attached
// table object supplies the rows and columns.
const dlg::DialogTable& ConstantTable() {
    static const dlg::DialogTable t(
        "General Restrictions", {{kListOrTable, dlg::Kind::Table, "Set Restrictions", "restrictions", dlg::Width(190),
                                  dlg::Height(120)},
                                 {kTitle, dlg::Kind::Edit, "Optional Title", "title", dlg::Width(190)}});
    return t;
}

// Shows coefficient names for list entries whose values count from 1, so value 1 is labels_[0]; a
// value outside the range gives an empty text. The labels are held by reference, so their owner
// must outlive the list.
class LabelList : public DialogSelectList {
public:
    LabelList(EList* list, const std::vector<std::string>& labels)
        : DialogSelectList(kListSelection | kListEscapeToOwner, list), labels_(labels) {}
    std::string FormatItem(std::uint64_t value) override {
        return value >= 1 && value <= labels_.size() ? labels_[value - 1] : "";
    }

private:
    const std::vector<std::string>& labels_;
};

class ExclusionDialogClass : public EDialog {
public:
    explicit ExclusionDialogClass(std::vector<std::string> labels)
        : EDialog(ExclusionTable()), labels_(std::move(labels)), list_(&entries_, labels_) {
        // Room is reserved first because the loop writes entries by index while raising the count.
        // The stored value is k + 1, the number that later goes on the card.
        entries_.Reserve(static_cast<std::int64_t>(labels_.size()), false);
        for (std::size_t k = 0; k < labels_.size(); ++k) entries_.entries[static_cast<std::size_t>(entries_.count++)] = {k + 1, 0};
    }
    void OnInit() override {
        AttachSelectList(kListOrTable, &list_);
        list_.ResetContents();
        FocusItem(kListOrTable);
    }
    // Returning 0 keeps the dialog open, so OnClose can rely on at least one selected entry after
    // OK.
    int Validate() override {
        if (entries_.selectedCount > 0) return 1;
        Alert("No Regressors Selected");
        return 0;
    }
    // Collects the flagged entries in list order, so the card's numbers rise whatever order they
    // were clicked in.
    void OnClose() override {
        std::vector<std::int64_t> picked;
        for (std::int64_t i = 0; i < entries_.count; ++i)
            if (entries_.entries[static_cast<std::size_t>(i)].flags & kItemSelected)
                picked.push_back(static_cast<std::int64_t>(entries_.entries[static_cast<std::size_t>(i)].value));
        InsertComposed(ExclusionComposed(picked, ItemText(kTitle, 255)));
    }

private:
    // The member order matters: list_ is constructed from labels_ and entries_, so both must be
    // declared before it.
    std::vector<std::string> labels_;
    EList entries_;
    LabelList list_;
};

// Runs the table dialog for both remaining kinds. Mode 0 edits one row of test values and writes
// TEST; any other mode edits the full restriction table and writes RESTRICT.
class ConstantRestrictionDialogClass : public EDialog {
public:
    ConstantRestrictionDialogClass(int mode, std::vector<std::string> labels)
        : EDialog(ConstantTable()), mode_(mode), table_(mode, std::move(labels)) {}
    void OnInit() override {
        AttachTable(kListOrTable, &table_);
        table_.NotifyEditor();
        table_.StartEditing();
        // Editing opens in the first cell, so typing can start at once.
        table_.EditCell(0, 0, 1);
        FocusItem(kListOrTable);
    }
    int Validate() override {
        // What was typed into the open cell counts, confirmed by Return or not; a text
        // that is no number keeps the dialog open.
        if (!table_.EndEdit()) return 0;
        // Only test values need at least one entry that is not missing; that table starts out all
        // missing, so an untouched one is refused. The general table starts at zeros and is
        // accepted as it stands.
        if (mode_) return 1;
        if (std::any_of(table_.values.begin(), table_.values.end(), [](double x) { return IsValidValue(x); })) return 1;
        Alert("No Test Values Provided");
        // EndEdit has closed the cell by now, so the same cell is opened again for the user to go
        // on.
        table_.EditCell(table_.editRow, table_.editColumn, 1);
        return 0;
    }
    void OnClose() override {
        const std::string title = ItemText(kTitle, 255);
        InsertComposed(mode_ ? RestrictionsComposed(table_, title) : TestValuesComposed(table_.values, title));
    }
    LastRegressRestrict& Table() { return table_; }

private:
    int mode_;
    LastRegressRestrict table_;
};

class RestrictionDialogClass : public EDialog {
public:
    explicit RestrictionDialogClass(const plat::DialogTemplate& built) : EDialog(6, nullptr, &built) {}
    void OnInit() override {
        kind = 0;
        SetRadioGroup(4, 3, 0);
    }
    int OnItemEvent(int item, int, int) override {
        // Items 4 to 6 are the three radio buttons, which the launcher adds as the fourth to sixth
        // items after the two buttons and the caption. Item 5 therefore gives kind 1. The launcher
        // reads kind after the dialog has closed.
        if (item >= 4 && item <= 6) {
            kind = item - 4;
            SetRadioGroup(4, 3, kind);
        }
        return 1;
    }
    int kind = 0;
};

}  // namespace

// With three labels the general table is 3 by 4 and filled with zeros, while the test table is 1
// by 3 and filled with missing values. The size is taken from the member labels, because names has
// already been moved from.
LastRegressRestrict::LastRegressRestrict(int generalMode, std::vector<std::string> names)
    : general(generalMode), labels(std::move(names)) {
    const auto n = static_cast<std::int64_t>(labels.size());
    rows = general ? n : 1;
    columns = general ? n + 1 : n;
    values.assign(static_cast<std::size_t>(rows * columns), general ? 0.0 : MissingValue);
}

void LastRegressRestrict::GetDimensions(std::int64_t& r, std::int64_t& c) {
    r = rows;
    c = columns;
}

// Numbers and NA are both padded to 15 characters, so 0.5 shows as 0.500000 with seven spaces
// before it.
int LastRegressRestrict::GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) {
    const double x = Value(row, column);
    char buffer[64];
    if (IsValidValue(x)) std::snprintf(buffer, sizeof buffer, "%15lf", x);
    else std::snprintf(buffer, sizeof buffer, "%15s", "NA");
    text = buffer;
    format.alignment = 2;
    format.spanEnd = kSpanNone;
    return kCellOrdinary;
}

// The column after the last label exists only in general mode and holds the right-hand side, hence
// the equals sign.
int LastRegressRestrict::GetColumnLabel(std::int64_t column, std::string& text, int& alignment) {
    text = column < static_cast<std::int64_t>(labels.size()) ? labels[static_cast<std::size_t>(column)] : "=";
    alignment = 1;
    return kCellLabelColours;
}

int LastRegressRestrict::GetRowLabel(std::int64_t row, std::string& text, int& alignment) {
    text = general ? "Restr " + std::to_string(row + 1) : "Test Value";
    alignment = 0;
    return kCellLabelColours;
}

// One character wider than the 15-character cell text.
int LastRegressRestrict::ColumnWidth(std::int64_t) { return TextWidth(16, 'O'); }

int LastRegressRestrict::RowLabelWidth() { return TextWidth(15, '0'); }

int LastRegressRestrict::ValidateText(const std::string& text) {
    double x = 0;
    if (ParseCellValue(text, x)) return 1;
    RejectBadNumber();
    return 0;
}

// Parses the text again, because validation passes on no value, and leaves the cell unchanged if
// that fails. The redraw request follows the store so that the new value is shown.
void LastRegressRestrict::StoreText(const std::string& text) {
    double x = 0;
    if (!ParseCellValue(text, x)) return;
    Value(editRow, editColumn) = x;
    InvalidateCell(editRow, editColumn);
}

std::string ExclusionText(const std::vector<std::int64_t>& picked, const std::string& title) {
    return Render(ExclusionComposed(picked, title));
}
std::string TestValuesText(const std::vector<double>& values, const std::string& title) {
    return Render(TestValuesComposed(values, title));
}
std::string RestrictionsText(const LastRegressRestrict& table, const std::string& title) {
    return Render(RestrictionsComposed(table, title));
}

void RunRegressionTestsWizard() {
    const WizardContext context = TakeWizardContext();
    // Without coefficients there would be nothing to list or restrict, so the wizard stops before
    // building any dialog.
    if (!(context.lastFlags & kResultCoefficients)) {
        Alert("No Regression to Use or Regression Isn't Correct Form");
        return;
    }
    DialogBuilder builder;
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "OK");
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "Cancel");
    builder.AddItem(kDlgStatic, 0, 0, "What type of restriction?");
    builder.AddItem(kDlgRadio, kPlaceGap, 0, "Exclusion Restrictions");
    builder.AddItem(kDlgRadio, 0, 0, "Other Constant Restrictions");
    builder.AddItem(kDlgRadio, 0, 0, "General Linear Restrictions");
    builder.Layout();
    DialogBox box;
    const plat::DialogTemplate built = builder.BuildTemplate(box, "Regression Restrictions");
    RestrictionDialogClass chooser(built);
    if (chooser.RunModal() != 1) return;
    // A reference into the local context, which lives until the wizard returns; each dialog takes
    // its own copy.
    const std::vector<std::string>& labels = context.labels;
    if (chooser.kind == 0) {
        ExclusionDialogClass dialog(labels);
        dialog.RunModal();
    } else {
        // Kind 1 becomes mode 0, the test values, and kind 2 becomes mode 1, the general
        // restrictions.
        ConstantRestrictionDialogClass dialog(chooser.kind == 1 ? 0 : 1, labels);
        dialog.RunModal();
    }
}
