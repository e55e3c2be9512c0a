/*
 * Builds regression instructions from dialog fields and inserts them as command text. Shared
 * wizard helpers fill series lists, check ranges, names and expressions, and add what they read to
 * WizardParameters and WizardOptions. A regressor list keeps series and lags as rows and converts
 * between those rows and the text of an edit field, which a second, modal dialog can edit by
 * picking. The regression dialog ties these together: OnInit fills the fields from the remembered
 * choices and the last regression, Validate parses the fields into the lists, and OnClose composes
 * the instructions from those lists, so it relies on Validate having read them.
 */
#include "app/regwizard.h"

#include <QComboBox>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/lagdialog.h"
#include "core/datelabels.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "core/uicallbacks.h"
#include "language/compiler.h"
#include "language/symbols.h"
#include "framework/scrolllist.h"
#include "platform/gui/dialogwindow.h"
#include "regression/i_instruments.h"
#include "regression/regresults.h"

// The series preselected by FillSeriesList when there is more than one to choose from.
// AddSeriesParameter sets it when asked to remember; the pointer is borrowed and may be null.
SERIES* LastWizardSeries = nullptr;

namespace {

void Alert(const char* text) { UICallbacks().Alert(text); }

// An empty string counts as blank too, since all_of over no characters is true; line breaks do
// not.
bool Blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}

// The name a list shows and a card reads: the constant series by its word.
std::string DisplayName(const SERIES* s) {
    if (s->number == kSeriesConstant) return "CONSTANT";
    char buffer[64];
    return s->LabelText(buffer, sizeof buffer);
}

// The format must take exactly one double. Output beyond 63 characters is cut, which the "%lg"
// used by the dialogs does not reach.
std::string Formatted(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The lines an expression's compile error prints, collected for one alert.
std::string compileComplaint;
// Inserts a line break only where the collected text does not end in one, so "A" then "B" gives
// two lines and "A\n" then "B" gives the same.
void CollectCompileComplaint(const char* line) {
    if (!compileComplaint.empty() && compileComplaint.back() != '\n') compileComplaint += '\n';
    compileComplaint += line;
}

}  // namespace

// ---- the wizard base ----

int WizardDialogClass::ComboIndex(int item) const {
    // The const_cast is there because ItemToControlId is called on a non-const dialog. No window,
    // or a control that is not a combo box, reads as -1, the same as no selection.
    auto* combo = window ? qobject_cast<QComboBox*>(window->Control(const_cast<WizardDialogClass*>(this)->ItemToControlId(item))) : nullptr;
    return combo ? combo->currentIndex() : -1;
}

// An index past the last entry becomes -1, so a remembered choice that this list does not offer
// leaves nothing selected. An editable combo box may still hold typed text at -1, hence the
// explicit clearing for a negative index.
void WizardDialogClass::SetComboIndex(int item, int index) {
    if (auto* combo = window ? qobject_cast<QComboBox*>(window->Control(ItemToControlId(item))) : nullptr) {
        combo->setCurrentIndex(index < combo->count() ? index : -1);
        if (combo->isEditable() && index < 0) combo->setEditText(QString());
    }
}

// Entries are added in NthUserSeries order from 0, so in a combo box that starts empty the
// position is the user-series position. SelectedSeries depends on that.
void WizardDialogClass::FillSeriesNames(int item) {
    for (Entry n = 0; SERIES* s = NthUserSeries(n); ++n) AddComboEntry(item, DisplayName(s));
    SetComboIndex(item, -1);
}

// The blank first entry stands for "no series" and shifts each series one place down: user series
// 0 is at position 1. SelectedSeries therefore does not fit a list filled here; the dialog reads
// such fields by their text.
void WizardDialogClass::FillOptionalSeries(int item) {
    AddComboEntry(item, "");
    for (Entry n = 0; SERIES* s = NthUserSeries(n); ++n) AddComboEntry(item, DisplayName(s));
    SetComboIndex(item, 0);
}

// Returns whether a series was preselected. A single user series is chosen outright, even when
// LastWizardSeries names nothing; with several, the remembered one is looked up.
int WizardDialogClass::FillSeriesList(int item) {
    FillSeriesNames(item);
    Entry count = 0;
    while (NthUserSeries(count)) ++count;
    // Positions are user-series positions both ways: a freed or hidden series earlier in
    // the table moves no preselection (the Series window does not exist yet).
    const Entry position = count == 1 ? 0 : LastWizardSeries ? UserSeriesIndex(LastWizardSeries) : -1;
    SetComboIndex(item, static_cast<int>(position));
    return position >= 0;
}

// Takes the combo position as the user-series position, which holds for lists filled by
// FillSeriesNames or FillSeriesList. Null means nothing is selected.
SERIES* WizardDialogClass::SelectedSeries(int item) const {
    const int p = ComboIndex(item);
    return p >= 0 ? NthUserSeries(p) : nullptr;
}

int WizardDialogClass::RequireSeries(int item) {
    if (SelectedSeries(item)) return 1;
    Alert("Please Select a Series");
    FocusItem(item);
    return 0;
}

// Adds nothing when no series is selected, so a caller that needs the parameter calls
// RequireSeries first. With remember false, the preselection for later dialogs stays as it was.
void WizardDialogClass::AddSeriesParameter(int item, bool remember) {
    SERIES* s = SelectedSeries(item);
    if (!s) return;
    WizardParameters->Add(DisplayName(s).c_str());
    if (remember) LastWizardSeries = s;
}

// Takes the items of the spin buttons; the edit field of each is the item just before it. Returns
// 0 after a complaint, with the dialog left as it is for correction.
int WizardDialogClass::CheckRangeFields(int startSpin, int endSpin) {
    const CalendarInfo& calendar = TheWorkspace().calendar;
    std::int64_t start = kNoDate, end = kNoDate;
    if (GetDateField(startSpin - 1, calendar, 1, kNoDate, &start, 0) < 0) return 0;
    // The start just read goes into the check of the end, so the start field has to be read first.
    if (GetDateField(endSpin - 1, calendar, start, kNoDate, &end, 0) < 0) return 0;
    // A blank end is acceptable only when the workspace has a default length to supply it. A start
    // alone does not help: with no default, start filled and end blank still brings the alert.
    if (end == kNoDate && Blank(ItemText(endSpin - 1, 19)) && TheWorkspace().defaultLength.load() == kNotGiven) {
        Alert("You need to include an entry range.\nNo previous instruction has set one");
        if (window) window->SelectAllText(ItemToControlId(endSpin - 1));
        FocusItem(endSpin - 1);
        return 0;
    }
    return 1;
}

// Uses startSpinItem and endSpinItem, which the dialog must set in OnInit. A field that does not
// yield a date counts as not given; complaints about bad entries belong to CheckRangeFields, run
// earlier.
void WizardDialogClass::ReadRangeParameters() {
    const CalendarInfo& calendar = TheWorkspace().calendar;
    std::int64_t start = kNoDate, end = kNoDate;
    if (GetDateField(startSpinItem - 1, calendar, 1, kNoDate, &start, 0) != 0) start = kNoDate;
    if (GetDateField(endSpinItem - 1, calendar, kNoDate, kNoDate, &end, 0) != 0) end = kNoDate;
    AddRangeParameters(start, end);
}

// Two missing dates become the single parameter "/", while one missing date becomes "*" in its own
// place. So a start with no end adds two parameters, the formatted date and "*", and the position
// of the end is kept.
void WizardDialogClass::AddRangeParameters(std::int64_t start, std::int64_t end) {
    if (start == kNoDate && end == kNoDate) {
        WizardParameters->Add("/");
        return;
    }
    char buffer[256];
    for (const std::int64_t e : {start, end})
        WizardParameters->Add(e == kNoDate ? "*" : FormatEntryDate(e, TheWorkspace().calendar, buffer, 1));
}

// Picks the limits for one click of a spin button: the defined range of the series in seriesItem
// if there is one, otherwise the default range, and at least a first entry of 1. A seriesItem of 0
// or less means the dialog has no series to take a range from.
void WizardDialogClass::SpinRangeField(int spinItem, int step) {
    Entry first = kNotGiven, last = kNotGiven;
    if (seriesItem > 0) {
        if (SERIES* s = SelectedSeries(seriesItem)) SeriesDefinedRange(s, first, last);
    }
    // A series with no data, or a range that runs backwards, is dropped as a whole, so that the
    // defaults do not get combined with half of it.
    if (first == kNotGiven || last == kNotGiven || first > last) {
        first = kNotGiven;
        last = kNotGiven;
        ApplyRangeDefaultsPair(first, last);
    }
    if (first == kNotGiven) first = 1;
    const bool isStart = spinItem == startSpinItem;
    // The value the field starts from: the first entry for the start field and the last for the
    // end field. With no known last entry, the end field starts from the first as well.
    const std::int64_t from = isStart || last == kNotGiven ? first : last;
    CheckDateField(spinItem - 1, step, TheWorkspace().calendar, first, last == kNotGiven ? kNoDate : last, from);
}

// Accepts a name that is unused, has no value yet, or already belongs to an object of the wanted
// type, so an existing equation can be named again. A name held by another type is refused, with
// the text selected for retyping.
int WizardDialogClass::CheckNewNameOfType(int item, TypeCode type, int required) {
    std::string name;
    const int got = GetNameField(item, name, required);
    if (got < 0) return 0;
    if (got == 1 || name.empty()) return 1;
    const SymbolEntry* e = LookupSymbol(name.c_str());
    if (!e || !e->value || e->type == type) return 1;
    char text[160];
    std::snprintf(text, sizeof text, "%s is already in use as a %s", name.c_str(), SymbolKindText(*e).c_str());
    Alert(text);
    if (window) window->SelectAllText(ItemToControlId(item));
    FocusItem(item);
    return 0;
}

// Compiles the text as a real-valued expression without running it. Returns 1 for a blank field or
// an expression that compiles, and 0 after an alert with the compiler's own lines, or "Syntax
// error" when it printed none.
int WizardDialogClass::CheckExpressionField(int item) {
    const std::string text = ItemText(item, 255);
    if (Blank(text)) return 1;
    // The callback captures nothing and gets only a context pointer, so the text and the outcome
    // travel through this local struct. compiled starts false and stays so if the compile is
    // broken off before the assignment.
    struct Check {
        const char* text;
        bool compiled;
    } check{text.c_str(), false};
    // The buffer is shared by each check in the program run, so it must be empty before compiling
    // or an earlier message would show up in this alert.
    compileComplaint.clear();
    const bool ran = RunInDialogErrorMode(
        [](void* context) {
            auto& c = *static_cast<Check*>(context);
            CompileResult r;
            c.compiled = CompileExpressionText(kTypeReal, c.text, &r) && r.code;
        },
        &check, CollectCompileComplaint);
    if (ran && check.compiled) return 1;
    Alert(compileComplaint.empty() ? "Syntax error" : compileComplaint.c_str());
    compileComplaint.clear();
    FocusItem(item);
    return 0;
}

// Returns 1 when an option was added and 0 when the field is blank. For example, the text a"b'c is
// added between single quotes as a"b''c, while text without a double quote keeps its apostrophes
// unchanged.
int WizardDialogClass::AddQuotedOption(int item, const char* name) {
    const std::string text = ItemText(item, 255);
    if (Blank(text)) return 0;
    // A text with a double quote goes between single quotes, any apostrophe in it doubled
    // as the command language reads it.
    if (text.find('"') == std::string::npos) {
        WizardOptions->AddFormatted("%s=\"%s\"", name, text.c_str());
        return 1;
    }
    std::string quoted;
    for (const char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    WizardOptions->AddFormatted("%s='%s'", name, quoted.c_str());
    return 1;
}

SERIES* LookupSeriesName(const char* name) {
    // The constant series is found by its word before the symbol table is asked, matching the name
    // DisplayName writes. The comparison is case-sensitive; ParseText passes names already in
    // upper case.
    if (name && std::strcmp(name, "CONSTANT") == 0) return SeriesByNumber(kSeriesConstant);
    const SymbolEntry* e = name && *name ? LookupSymbol(name) : nullptr;
    char text[160];
    if (!e || !e->value) {
        std::snprintf(text, sizeof text, "Identifier %s Isn't Recognizable", name ? name : "");
        Alert(text);
        return nullptr;
    }
    // The cast relies on this type test: only for this type code is the symbol's value taken as a
    // SERIES. Null is returned after each alert, so callers need not complain again.
    if (e->type == kTypeSeriesReal) return static_cast<SERIES*>(e->value);
    std::snprintf(text, sizeof text, "%s is a(n) %s, not a SERIES", name, SymbolKindText(*e).c_str());
    Alert(text);
    return nullptr;
}

// ---- regressor lists ----

void RegressItemList::AddTerm(SERIES* series, std::int64_t lag) {
    std::int64_t row = -1;
    for (const Term& t : terms_) {
        if (t.row < 0 || t.series != series) continue;
        if (t.lag == lag) return;
        if (row < 0) row = t.row;
    }
    terms_.push_back({series, lag, row >= 0 ? row : rows_});
    Renumber();
}

// Appends pairs to the list, giving each run of the same series one row: (X,1), (X,2), (Y,0)
// loaded into an empty list take rows 0, 0 and 1. A series that returns after another one gets a
// separate row, and repeated pairs are not filtered as in AddTerm.
void RegressItemList::LoadTerms(const std::vector<std::pair<SERIES*, std::int64_t>>& pairs) {
    // Starts one before the first free row, because the first pair always advances it.
    std::int64_t row = rows_ - 1;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (k == 0 || pairs[k].first != pairs[k - 1].first) ++row;
        terms_.push_back({pairs[k].first, pairs[k].second, row});
    }
    Renumber();
}

// Restores the rule that the rows in use run from 0 to rows_ - 1 without gaps, and sets rows_.
// With rows 0, 2 and 3 in use, it finds 1 unused, moves 2 and 3 down to 1 and 2, and ends with
// rows_ at 3.
void RegressItemList::Renumber() {
    std::int64_t n = 0;
    for (;;) {
        const bool used = std::any_of(terms_.begin(), terms_.end(), [n](const Term& t) { return t.row == n; });
        if (used) {
            ++n;
            continue;
        }
        // An unused number with nothing above it is the end of the list; otherwise it is a gap,
        // and the higher rows move down by one before the same number is tried again.
        const bool above = std::any_of(terms_.begin(), terms_.end(), [n](const Term& t) { return t.row > n; });
        if (!above) break;
        for (Term& t : terms_)
            if (t.row > n) --t.row;
    }
    rows_ = n;
}

// Marks the terms with row -1 instead of erasing them; code that walks terms_ has to pass over
// such entries. Later rows move down by one, so row numbers held by a caller are out of date after
// this call.
void RegressItemList::RemoveRow(std::int64_t row) {
    for (Term& t : terms_)
        if (t.row == row) t.row = -1;
    Renumber();
}

void RegressItemList::Clear() {
    terms_.clear();
    rows_ = 0;
}

namespace {

// Letters, digits and "%" may stand anywhere in a name, "_" and "$" only after the first
// character.
bool NameCharacter(unsigned char c, bool first) {
    return lexical::IsLetterOrDigit(c) || c == '%' || (!first && (c == '_' || c == '$'));
}

// Writes the lags from a to b in their shortest form: 2 to 2 gives "2", 2 to 3 gives "2 3", and 2
// to 5 gives "2 to 5". Expects a not to exceed b.
void AppendRun(std::string& out, std::int64_t a, std::int64_t b) {
    char buffer[64];
    if (b > a + 1) std::snprintf(buffer, sizeof buffer, "%lld to %lld", static_cast<long long>(a), static_cast<long long>(b));
    else if (a == b) std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(a));
    else std::snprintf(buffer, sizeof buffer, "%lld %lld", static_cast<long long>(a), static_cast<long long>(b));
    out += buffer;
}

}  // namespace

// Replaces the list with the series named in the text, each with an optional lag list in braces.
// On failure it returns 0 with errorPosition as an index into the text; the list then holds just
// the terms read before the error.
int RegressItemList::ParseText(const std::string& text, int& errorPosition) {
    Clear();
    errorPosition = 0;
    std::size_t i = 0;
    const auto separator = [](char c) { return c == '\t' || c == ' ' || c == '\n' || c == '\r'; };
    while (i < text.size()) {
        if (separator(text[i])) {
            ++i;
            continue;
        }
        std::string name;
        const std::size_t nameStart = i;
        while (i < text.size() && NameCharacter(static_cast<unsigned char>(text[i]), i == nameStart)) {
            // Names are kept to 31 characters in upper case, but the loop still moves past the
            // rest, so the tail of a long name is not read as another name.
            if (name.size() < 31) name += lexical::UpperChar(text[i]);
            ++i;
        }
        // A character that can neither separate nor begin a name leaves the name empty. The lookup
        // then fails and ends the parse, which also keeps the outer loop from standing still on
        // that character.
        SERIES* series = LookupSeriesName(name.c_str());
        if (!series) {
            errorPosition = static_cast<int>(nameStart);
            return 0;
        }
        // The brace must follow the name directly. In "X {1}" the series gets lag 0, and the brace
        // is then met as the start of a name and refused.
        if (i >= text.size() || text[i] != '{') {
            AddTerm(series, 0);
            continue;
        }
        const std::size_t close = text.find('}', i);
        if (close == std::string::npos) {
            Alert("{ is Never Closed");
            errorPosition = static_cast<int>(i);
            return 0;
        }
        std::vector<std::int64_t> lags;
        int lagError = 0;
        if (!ParseLagList(text.substr(i + 1, close - i - 1).c_str(), lags, lagError)) {
            // Turns an offset within the braces into one within the whole text, the 1 being the
            // brace itself. In "X{1 Z}" the brace is at 1, so an error at offset 2 of the lag text
            // gives 4, the place of Z.
            errorPosition = static_cast<int>(i) + lagError + 1;
            return 0;
        }
        for (const std::int64_t lag : ExpandLags(lags)) AddTerm(series, lag);
        i = close + 1;
    }
    return 1;
}

// Builds the text that ParseText reads back, joining consecutive lags into runs a to b. Lags 0, 1,
// 2 and 5 give "X{0 to 2 5}", and a lone lag 0 gives just "X". Lags appear in the order they were
// added, unsorted, and a row without terms gives an empty string.
std::string RegressItemList::FormatRow(std::int64_t row) const {
    std::string out;
    bool first = true, brace = false;
    std::int64_t a = 0, b = 0;
    for (const Term& t : terms_) {
        if (t.row != row) continue;
        if (first) {
            out = DisplayName(t.series);
            a = b = t.lag;
            first = false;
        }
        // The brace opens at the first lag other than 0, so a series without lags is shown by name
        // alone. A lag 0 met earlier is not lost: it is still held in a and b and is written with
        // the first run.
        if (t.lag != 0 && !brace) {
            out += "{";
            brace = true;
        }
        if ((t.lag == 0 && a == 0) || t.lag == b) continue;
        if (t.lag == b + 1) {
            b = t.lag;
            continue;
        }
        AppendRun(out, a, b);
        out += " ";
        a = b = t.lag;
    }
    // The loop writes a run only when the next lag breaks it, so the last run is still pending
    // here.
    if (brace) {
        AppendRun(out, a, b);
        out += "}";
    }
    return out;
}

void RegressItemList::RowTexts(StringArray& out) const {
    for (std::int64_t r = 0; r < rows_; ++r) out.Add(FormatRow(r).c_str());
}

// Makes the list agree with what is typed in the field. On an error it puts the caret at the
// failing position, with nothing selected, and returns 0; the lookup or parse has already stopped
// there.
int ReadRegressorField(EDialog& dialog, int item, RegressItemList& list) {
    int position = 0;
    if (list.ParseText(dialog.ItemText(item, 3999), position)) return 1;
    if (dialog.window) dialog.window->SetTextSelection(dialog.ItemToControlId(item), position, 0);
    dialog.FocusItem(item);
    return 0;
}

void WriteRegressorField(EDialog& dialog, int item, const RegressItemList& list) {
    std::string text;
    for (std::int64_t r = 0; r < list.Rows(); ++r) {
        const std::string row = list.FormatRow(r) + " ";
        // Keeps the text within the 3999 characters that ReadRegressorField asks for. A row that
        // does not fit is left out whole, so the field never ends in half a name or an open brace.
        if (text.size() + row.size() > 3999) break;
        text += row;
    }
    dialog.SetItemText(item, text);
}

// ---- "Select Regressors" ----

namespace {

// The rows of a regressor list (values: row + 1) and the available series (values: the
// series), shown by their texts.
class RegressorRowList : public DialogSelectList {
public:
    RegressorRowList(EList* entries, const RegressItemList& list)
        : DialogSelectList(kListSelection | kListEscapeToOwner, entries), list_(list) {}
    // Values are row + 1 so that 0 can stand for no entry; code that reads them back subtracts 1.
    std::string FormatItem(std::uint64_t value) override { return value ? list_.FormatRow(static_cast<std::int64_t>(value) - 1) : ""; }

private:
    const RegressItemList& list_;
};

class SeriesNameList : public DialogSelectList {
public:
    explicit SeriesNameList(EList* entries) : DialogSelectList(kListSelection | kListEscapeToOwner, entries) {}
    // The value is the series pointer itself, so the entries are good only while the series exist.
    std::string FormatItem(std::uint64_t value) override {
        return value ? DisplayName(reinterpret_cast<const SERIES*>(value)) : "";
    }
};

// Control numbers here are the item number plus 1000, except for the buttons 1 and 2; the dialog
// class uses the item numbers, such as 4 for 1004. Built on first use and kept, since the dialog
// is given its address.
const plat::DialogTemplate& RegressorsTemplate() {
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Select Regressors", 260, 170,
        {DialogItem(kItemDefaultButton, plat::kClassButton, 70, 150, 50, 14, 1, "OK"),
         DialogItem(kItemButton, plat::kClassButton, 140, 150, 50, 14, 2, "Cancel"),
         DialogItem(kItemStatic, plat::kClassStatic, 10, 6, 90, 8, 1003, "Variables"),
         DialogClassItem(kItemList, plat::kClassDialogList, 10, 16, 90, 125, 1004),
         DialogItem(kItemStatic, plat::kClassStatic, 160, 6, 90, 8, 1005, "Available Series"),
         DialogClassItem(kItemList, plat::kClassDialogList, 160, 16, 90, 125, 1006),
         DialogItem(kItemButton, plat::kClassButton, 105, 30, 50, 14, 1007, "<< Add <<"),
         DialogItem(kItemButton, plat::kClassButton, 105, 50, 50, 14, 1008, "<< Add Lags <<"),
         DialogItem(kItemButton, plat::kClassButton, 105, 70, 50, 14, 1009, ">> Remove >>")});
    return t;
}

// Edits the caller's list directly, term by term, while it is open. OK and Cancel therefore do not
// differ in what the list holds; EditRegressorField makes the difference by writing the field only
// after OK.
class RegressorsDialogClass : public EDialog {
public:
    explicit RegressorsDialogClass(RegressItemList& list)
        : EDialog(9, nullptr, &RegressorsTemplate()), list_(list), rowList_(&rows_, list), seriesList_(&series_) {
        // The constant goes first, when there is one, as NthUserSeries is walked for the others.
        // Collecting them beforehand gives the number of entries to reserve.
        std::vector<SERIES*> all;
        if (SERIES* constant = SeriesByNumber(kSeriesConstant)) all.push_back(constant);
        for (Entry n = 0; SERIES* s = NthUserSeries(n); ++n) all.push_back(s);
        series_.Reserve(static_cast<std::int64_t>(all.size()), false);
        for (SERIES* s : all) series_.entries[static_cast<std::size_t>(series_.count++)] = {reinterpret_cast<std::uint64_t>(s), 0};
        FillRows();
    }
    void OnInit() override {
        // The lists are attached to their controls before their contents are reset, and the
        // entries themselves were already filled by the constructor.
        AttachSelectList(4, &rowList_);
        AttachSelectList(6, &seriesList_);
        rowList_.ResetContents();
        seriesList_.ResetContents();
        FocusItem(6);
    }
    int OnItemEvent(int item, int message, int) override {
        if (message != plat::kMsgCommand) return 1;
        if (item == 7 || item == 8) {
            std::vector<SERIES*> picked;
            for (std::int64_t i = 0; i < series_.count; ++i)
                if (series_.entries[static_cast<std::size_t>(i)].flags & kItemSelected)
                    picked.push_back(reinterpret_cast<SERIES*>(series_.entries[static_cast<std::size_t>(i)].value));
            if (picked.empty()) {
                Alert("Select a series first");
                FocusItem(6);
                return 1;
            }
            // Plain Add uses lag 0 alone. Add Lags replaces it with the lags chosen in the other
            // dialog, and cancelling that one leaves the list untouched.
            std::vector<std::int64_t> lags{0};
            if (item == 8) {
                lags.clear();
                const std::string title = picked.size() > 1 ? "Selected Series" : DisplayName(picked.front());
                if (!RunPickLagsDialog(title.c_str(), lags)) return 1;
                lags = ExpandLags(lags);
            }
            // Each picked series gets each lag; AddTerm drops pairs that are already present, so
            // adding the same selection twice changes nothing.
            for (SERIES* s : picked)
                for (const std::int64_t lag : lags) list_.AddTerm(s, lag);
            Changed();
        } else if (item == 9) {
            // The row numbers are gathered before removing any, because each removal renumbers the
            // list and Changed rebuilds the entries being read here.
            std::vector<std::int64_t> dropped;
            for (std::int64_t i = 0; i < rows_.count; ++i)
                if (rows_.entries[static_cast<std::size_t>(i)].flags & kItemSelected)
                    dropped.push_back(static_cast<std::int64_t>(rows_.entries[static_cast<std::size_t>(i)].value) - 1);
            if (dropped.empty()) {
                Alert("Select variable to drop");
                FocusItem(4);
                return 1;
            }
            // From the last, so that the rows still to drop keep their numbers.
            for (auto r = dropped.rbegin(); r != dropped.rend(); ++r) list_.RemoveRow(*r);
            Changed();
        }
        return 1;
    }

private:
    // Rebuilds the entries from the list with no selection, since row numbers may have moved and
    // an old selection would point at other rows.
    void FillRows() {
        rows_.Reserve(list_.Rows(), false);
        rows_.count = 0;
        rows_.selectedCount = 0;
        for (std::int64_t r = 0; r < list_.Rows(); ++r)
            rows_.entries[static_cast<std::size_t>(rows_.count++)] = {static_cast<std::uint64_t>(r + 1), 0};
    }
    // The entries must be refilled before the control is reset, or it would show rows that no
    // longer match the list.
    void Changed() {
        FillRows();
        rowList_.ResetContents();
    }
    // The entry lists are declared before the two select lists because members are constructed in
    // this order and the select lists are given their addresses.
    RegressItemList& list_;
    EList rows_, series_;
    RegressorRowList rowList_;
    SeriesNameList seriesList_;
};

}  // namespace

// Turns a lag list with range marks into single lags: {1, kLagTo, 4, 6} gives 1, 2, 3, 4, 6. A
// range whose end is below its start gives nothing, and a mark with no end after it is skipped.
std::vector<std::int64_t> ExpandLags(const std::vector<std::int64_t>& lags) {
    std::vector<std::int64_t> out;
    for (std::size_t k = 0; k < lags.size(); ++k) {
        if (k + 2 < lags.size() && lags[k + 1] == kLagTo) {
            for (std::int64_t l = lags[k]; l <= lags[k + 2]; ++l) out.push_back(l);
            // Steps over the mark and the end of the range, which the inner loop has already
            // written.
            k += 2;
        } else if (lags[k] != kLagTo) {
            out.push_back(lags[k]);
        }
    }
    return out;
}

// Returns 1 only when the picks were accepted and written to the field. The typed text is parsed
// first, so the dialog opens on what the user sees. After a cancel the list may keep changes the
// field does not show; the next read of the field clears and rebuilds it.
int EditRegressorField(EDialog& dialog, int item, RegressItemList& list) {
    if (!ReadRegressorField(dialog, item, list)) return 0;
    RegressorsDialogClass pick(list);
    if (pick.RunModal() != 1) return 0;
    WriteRegressorField(dialog, item, list);
    return 1;
}

// ---- Statistics > Linear Regressions ----

namespace {

// The numbers must match the dialog template. Each spin button comes right after its edit field,
// which the range helpers count on, and most of the numbers skipped here belong to captions.
enum RegressionItem {
    kClear = 3, kDependent = 5, kMethod = 7, kStart = 10, kStartSpin = 11, kEnd = 12, kEndSpin = 13,
    kSmpl = 15, kSpread = 17, kRegressors = 19, kRegressorsPick = 20, kInstruments = 22, kInstrumentsPick = 23,
    kRobust = 24, kLags = 26, kLagWindow = 28, kAr1Method = 30, kRho = 32, kEstimator = 34, kQuantile = 36,
    kSelection = 38, kEnter = 40, kStay = 42, kResiduals = 44, kShowOutput = 45, kShowVcv = 46, kDefine = 48
};

// Follows the order of the entries filled into the method box, whose index is used as this value.
// The first three share the LINREG instruction, so tests such as m <= kGmm depend on their being
// first.
enum Method { kLeastSquares, kTwoStage, kGmm, kAr1, kAr1Iv, kRobustRegression, kStepwise };

// Choices carried from one opening of the dialog to the next while the program runs. OnInit reads
// them and OnClose stores them; the settings of a group of controls are stored only when the
// chosen method uses that group.
struct RegressionChoices {
    int method = 0, ar1Method = 0, estimator = 0, selection = 0, lagWindow = 0;
    int robust = 0, vcv = 0, showOutput = 1;
    double lags = 0, enter = 0.2, stay = 0.2, rho = 0.5, quantile = 0.5;
};
RegressionChoices remembered;

constexpr std::uint32_t kDropList = 0x50210003;
constexpr std::uint32_t kUpDown = 0x50000030;

constexpr auto& Item = NumberedDialogItem;

class RegressionDialogClass : public WizardDialogClass {
public:
    RegressionDialogClass() : WizardDialogClass(48, nullptr, &RegressionDialogTemplate()) {}

    // Fills the lists before setting their indexes, since SetComboIndex refuses an index the box
    // does not have yet.
    void OnInit() override {
        FillSeriesList(kDependent);
        FillComboBox(kMethod, "Least Squares\nTwo Stage Least Squares\nGMM (IV with Optimal Weights)\nAR(1) Regression\n"
                              "AR(1)-Instrumental Variables\nRobust Regression\nStepwise Regression");
        SetComboIndex(kMethod, remembered.method);
        FillOptionalSeries(kSmpl);
        FillOptionalSeries(kSpread);
        FillSeriesNames(kResiduals);
        FillComboBox(kLagWindow, "Truncated (Flat)\nNewey-West(Bartlett)\nParzen\nQuadratic Spectral");
        // This entry, index 4, exists only for panel data. If it was remembered and the calendar
        // has since changed, the box has four entries and SetComboIndex leaves it without a
        // selection.
        if (TheWorkspace().calendar.panelKind == kPanelIndividuals) AddComboEntry(kLagWindow, "Panel Clustered");
        SetComboIndex(kLagWindow, remembered.lagWindow);
        SetCheck(kRobust, remembered.robust);
        SetCheck(kShowVcv, remembered.vcv);
        SetCheck(kShowOutput, remembered.showOutput);
        FillComboBox(kAr1Method, "Grid Search(Hildreth-Lu)\nIterated (CORC/Fair)\nML-Iterated\nML-Grid Search\n"
                                 "Iterated (Prais-Winsten)\nUser Input");
        SetComboIndex(kAr1Method, remembered.ar1Method);
        FillComboBox(kEstimator, "LAD (Least Absolute Deviations)\nQuantile Regression");
        SetComboIndex(kEstimator, remembered.estimator);
        FillComboBox(kSelection, "Stepwise (Forward & Backward)\nForward\nBackward");
        SetComboIndex(kSelection, remembered.selection);
        // The range helpers of the base class find their fields through these three, so they must
        // be set before a spin button is used or ReadRangeParameters is called.
        startSpinItem = kStartSpin;
        endSpinItem = kEndSpin;
        seriesItem = kDependent;
        SetItemText(kLags, Formatted("%lg", remembered.lags));
        SetItemText(kEnter, Formatted("%lg", remembered.enter));
        SetItemText(kStay, Formatted("%lg", remembered.stay));
        SetItemText(kRho, Formatted("%lg", remembered.rho));
        SetItemText(kQuantile, Formatted("%lg", remembered.quantile));
        const RegResults& last = LastRegression();
        // Starts from the regressors of the last regression when its result is marked testable and
        // has terms. Its dependent variable then replaces the preselection made by FillSeriesList.
        if ((last.flags & kResultTestable) && last.terms) {
            std::vector<std::pair<SERIES*, std::int64_t>> pairs;
            for (std::int64_t k = 0; k < last.regressors; ++k) pairs.emplace_back(last.terms[k].series, last.terms[k].lag);
            regressors_.LoadTerms(pairs);
            if (last.dependent) SetComboIndex(kDependent, static_cast<int>(UserSeriesIndex(last.dependent)));
        }
        WriteRegressorField(*this, kRegressors, regressors_);
        if (InstrumentCount() > 0) {
            std::vector<std::pair<SERIES*, std::int64_t>> pairs;
            for (std::int64_t k = 0; k < InstrumentCount(); ++k)
                pairs.emplace_back(InstrumentTerms()[k].series, InstrumentTerms()[k].lag);
            instruments_.LoadTerms(pairs);
            WriteRegressorField(*this, kInstruments, instruments_);
        }
        FocusItem(kDependent);
        // Comes last because it reads the method, the other boxes and the robust check set above.
        UpdateControls();
    }

    // Shows the controls of the chosen method and enables those that matter. The groups share the
    // same area of the dialog, so showing one without hiding the others would draw them over each
    // other. To be called after each change of a box or check it reads.
    void UpdateControls() {
        const int m = ComboIndex(kMethod);
        const auto show = [this](int from, int to, bool on) {
            for (int i = from; i <= to; ++i) ShowItem(i, on);
        };
        show(24, 28, m <= kGmm);
        show(29, 32, m == kAr1 || m == kAr1Iv);
        show(33, 36, m == kRobustRegression);
        show(37, 42, m == kStepwise);
        const bool iv = m == kTwoStage || m == kGmm || m == kAr1Iv;
        for (int i = 21; i <= 23; ++i) EnableItem(i, iv);
        if (m <= kGmm) {
            // GMM holds the robust check on and locks it, which keeps the lag and window fields
            // open for its weights. The check stays on when another method is chosen afterwards,
            // but can then be changed.
            if (m == kGmm) SetCheck(kRobust, 1);
            EnableItem(kRobust, m != kGmm);
            const bool robust = IsChecked(kRobust) != 0;
            EnableItem(kLags, robust);
            EnableItem(kLagWindow, robust);
        }
        // Entry 5 is "User Input", the one AR1 method that takes a typed value.
        if (m == kAr1 || m == kAr1Iv) EnableItem(kRho, ComboIndex(kAr1Method) == 5);
        if (m == kRobustRegression) EnableItem(kQuantile, ComboIndex(kEstimator) == 1);
        if (m == kStepwise) {
            // Forward selection (1) never removes a variable and so has no level to stay; backward
            // (2) adds none and has no level to enter.
            EnableItem(kStay, ComboIndex(kSelection) != 1);
            EnableItem(kEnter, ComboIndex(kSelection) != 2);
        }
    }

    // The lists are cleared along with their fields so that both agree, and the controls are
    // updated last because the method has gone back to least squares. The remembered choices are
    // not touched here.
    void ClearSettings() {
        SetComboIndex(kMethod, 0);
        SetCheck(kRobust, 0);
        SetCheck(kShowOutput, 1);
        SetComboIndex(kDependent, -1);
        SetComboIndex(kResiduals, -1);
        SetComboIndex(kSmpl, 0);
        SetComboIndex(kSpread, 0);
        SetItemText(kSmpl, "");
        SetItemText(kSpread, "");
        regressors_.Clear();
        instruments_.Clear();
        SetItemText(kRegressors, "");
        SetItemText(kInstruments, "");
        UpdateControls();
    }

    int OnItemEvent(int item, int message, int code) override {
        // Spin clicks arrive as notifications whose code is the step to move by, so they are
        // handled before the items that react to any message.
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) {
            SpinRangeField(item, code);
            return 1;
        }
        switch (item) {
            case kClear: ClearSettings(); break;
            case kRegressorsPick: EditRegressorField(*this, kRegressors, regressors_); break;
            case kInstrumentsPick: EditRegressorField(*this, kInstruments, instruments_); break;
            // This check also decides whether the lag fields are enabled, unlike the two output
            // checks below, which are simply toggled.
            case kRobust:
                ToggleCheck(kRobust);
                UpdateControls();
                break;
            case kMethod:
            case kAr1Method:
            case kEstimator:
            case kSelection: UpdateControls(); break;
            case kShowOutput:
            case kShowVcv: ToggleCheck(item); break;
            default: break;
        }
        return 1;
    }

    // Stops at the first bad field and returns 0. It also does work OnClose needs: parsing the
    // regressor and instrument fields replaces whatever the lists held, including picks from a
    // cancelled dialog. Instruments are read only for the methods that use them.
    int Validate() override {
        const int m = ComboIndex(kMethod);
        if (!RequireSeries(kDependent)) return 0;
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (!ReadRegressorField(*this, kRegressors, regressors_)) return 0;
        if ((m == kTwoStage || m == kGmm || m == kAr1Iv) && !ReadRegressorField(*this, kInstruments, instruments_)) return 0;
        double value = 0;
        if (IsChecked(kRobust) && m <= kGmm && GetRealField(kLags, &value, 0, 1e300, 0) < 0) return 0;
        if (!CheckNewNameOfType(kDefine, kTypeEquation, 0)) return 0;
        if (!CheckNewName(kResiduals, 0)) return 0;
        if (m == kAr1 || m == kAr1Iv) {
            const int ar1 = ComboIndex(kAr1Method);
            if (ar1 == 5 && GetRealField(kRho, &value, -1, 1, 1) < 0) return 0;
            // Entries 2 to 4 are the two maximum likelihood methods and Prais-Winsten, which are
            // not offered with instruments.
            if (m == kAr1Iv && ar1 >= 2 && ar1 <= 4) {
                Alert("With IV, you can't use a maximum likelihood or Prais-Winsten AR1 method");
                FocusItem(kAr1Method);
                return 0;
            }
        }
        if (m == kRobustRegression && ComboIndex(kEstimator) == 1 && GetRealField(kQuantile, &value, 0, 1, 1) < 0)
            return 0;
        if (m == kStepwise) {
            const int selection = ComboIndex(kSelection);
            double stay = 0, enter = 0;
            if (selection != 1 && GetRealField(kStay, &stay, 0, 1, 1) < 0) return 0;
            if (selection != 2 && GetRealField(kEnter, &enter, 0, 1, 1) < 0) return 0;
            // Only two-way stepwise uses both levels. With 0.2 to enter and 0.1 to stay, a
            // variable with significance 0.15 would enter and then at once fail to stay. Equal
            // levels, as in the defaults, pass.
            if (selection == 0 && stay < enter) {
                Alert("Sig Level to Stay must be >= Sig Level to Enter");
                FocusItem(kEnter);
                return 0;
            }
        }
        if (!CheckExpressionField(kSmpl)) return 0;
        return CheckExpressionField(kSpread);
    }

    // Writes up to three instructions in order: INSTRUMENTS if the method needs it, the regression
    // itself, and the "#" line with its regressors. Along the way it stores the choices for the
    // next opening.
    void OnClose() override {
        NewWizardArrays();
        const int m = ComboIndex(kMethod);
        remembered.method = m;
        const char* name = m == kAr1 || m == kAr1Iv ? "AR1" : m == kRobustRegression ? "RREG" : m == kStepwise ? "STWISE" : "LINREG";
        BeginInsertion();
        // The reference remains good to the end of the method because only WizardParameters is
        // replaced below, not WizardOptions.
        StringArray& options = *WizardOptions;
        if (m == kTwoStage || m == kGmm || m == kAr1Iv) {
            instruments_.RowTexts(*WizardParameters);
            // Must be inserted ahead of the regression, whose INST option refers to the instrument
            // list set by this instruction.
            ComposeInstruction("INSTRUMENTS", nullptr, WizardParameters.get());
            options.Add("INST");
        }
        if (m == kGmm) options.Add("OPTIMALWEIGHTS");
        const std::string smpl = ItemText(kSmpl, 255), spread = ItemText(kSpread, 255);
        if (!Blank(smpl)) options.Add(("SMPL=" + smpl).c_str());
        if (!Blank(spread)) options.Add(("SPREAD=" + spread).c_str());
        double value = 0;
        if (m == kAr1 || m == kAr1Iv) {
            remembered.ar1Method = ComboIndex(kAr1Method);
            static const char* const kAr1Options[] = {"METHOD=HILU", "METHOD=CORC", "METHOD=MAXL", "METHOD=SEARCH",
                                                      "METHOD=PW"};
            // The table follows the first five entries of the box. "User Input" has no METHOD and
            // is expressed by the RHO option alone.
            if (remembered.ar1Method >= 0 && remembered.ar1Method < 5) options.Add(kAr1Options[remembered.ar1Method]);
            if (remembered.ar1Method == 5 && GetRealField(kRho, &value, -1, 1, 1) == 0) {
                remembered.rho = value;
                options.AddFormatted("RHO=%lg", value);
            }
        } else if (m == kRobustRegression) {
            remembered.estimator = ComboIndex(kEstimator);
            // The first estimator, LAD, adds no option; only quantile regression needs its method
            // and quantile written out.
            if (remembered.estimator == 1 && GetRealField(kQuantile, &value, 0, 1, 1) == 0) {
                remembered.quantile = value;
                options.Add("METHOD=QUANTILE");
                options.AddFormatted("QUANTILE=%lg", value);
            }
        } else if (m == kStepwise) {
            const int selection = remembered.selection = ComboIndex(kSelection);
            options.Add(selection == 1 ? "METHOD=FORWARD" : selection == 2 ? "METHOD=BACKWARD" : "METHOD=STEPWISE");
            if (selection != 1 && GetRealField(kStay, &value, 0, 1, 1) == 0) {
                remembered.stay = value;
                options.AddFormatted("SLSTAY=%lg", value);
            }
            if (selection != 2 && GetRealField(kEnter, &value, 0, 1, 1) == 0) {
                remembered.enter = value;
                options.AddFormatted("SLENTER=%lg", value);
            }
        } else {
            remembered.robust = IsChecked(kRobust);
            if (remembered.robust) {
                // GMM already has OPTIMALWEIGHTS in place of ROBUST, but still takes the lag and
                // window options below.
                if (m != kGmm) options.Add("ROBUST");
                const int window = remembered.lagWindow = ComboIndex(kLagWindow);
                double lags = 0;
                if (GetRealField(kLags, &lags, 0, 1e300, 0) != 0) lags = 0;
                remembered.lags = lags;
                // Panel clustering is written without a lag count. The other windows matter only
                // with lags above 0: 4 lags and window 1 add LAGS=4 and LWINDOW=NEWEY, while 0
                // lags add neither.
                if (window == 4) {
                    options.Add("LWINDOW=PANEL");
                } else if (lags > 0) {
                    options.AddFormatted("LAGS=%lg", lags);
                    // Index 0, the flat window, has no option of its own; the test on the next
                    // line keeps its null entry from being used.
                    static const char* const kWindows[] = {nullptr, "LWINDOW=NEWEY", "LWINDOW=PARZEN", "LWINDOW=QUADRATIC"};
                    if (window >= 1 && window <= 3) options.Add(kWindows[window]);
                }
            }
        }
        remembered.showOutput = IsChecked(kShowOutput);
        if (!remembered.showOutput) options.Add("NOPRINT");
        remembered.vcv = IsChecked(kShowVcv);
        if (remembered.vcv) options.Add("VCV");
        std::string define;
        if (GetNameField(kDefine, define, 0) == 0 && !define.empty()) options.Add(("DEFINE=" + define).c_str());
        // A fresh array, since the old one may still hold the rows written for INSTRUMENTS.
        WizardParameters = std::make_unique<StringArray>();
        AddSeriesParameter(kDependent, false);
        // The range is added even when both fields are blank, because the residual series comes
        // after it by position and "/" holds its place.
        ReadRangeParameters();
        std::string residuals;
        if (GetNameField(kResiduals, residuals, 0) == 0 && !residuals.empty()) WizardParameters->Add(residuals.c_str());
        ComposeInstruction(name, &options, WizardParameters.get());
        WizardParameters = std::make_unique<StringArray>();
        regressors_.RowTexts(*WizardParameters);
        // The regressor line belongs to the instruction just composed and must follow it directly,
        // with nothing inserted between.
        ComposeInstruction("#", nullptr, WizardParameters.get());
        EndInsertion();
    }

private:
    RegressItemList regressors_;
    RegressItemList instruments_;
};

}  // namespace

// The groups for the different methods overlap at the right, from 74 down, and rely on
// UpdateControls to show one at a time. Item takes plain item numbers, whereas the spin buttons,
// made with DialogClassItem, need the 1000 added by hand. Items 1 to 48 must agree with the count
// given to the dialog's constructor.
const plat::DialogTemplate& RegressionDialogTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Univariate Linear Regressions", 330, 240,
        {Item(kItemDefaultButton, kClassButton, 200, 218, 50, 14, 1, "OK"),
         Item(kItemButton, kClassButton, 260, 218, 50, 14, 2, "Cancel"),
         Item(kItemButton, kClassButton, 10, 218, 60, 14, kClear, "Clear Settings"),
         Item(kItemStatic, kClassStatic, 10, 8, 120, 8, 4, "Dependent Variable"),
         Item(kDropList, kClassComboBox, 10, 18, 120, 100, kDependent, ""),
         Item(kItemStatic, kClassStatic, 10, 36, 120, 8, 6, "Method"),
         Item(kDropList, kClassComboBox, 10, 46, 145, 100, kMethod, ""),
         Item(kItemStatic, kClassStatic, 10, 64, 145, 8, 8, "Sample Start and End"),
         Item(kItemStatic, kClassStatic, 10, 73, 145, 8, 9, "(Leave Blank for Full Range)"),
         Item(kItemEdit, kClassEdit, 10, 84, 60, 12, kStart, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 71, 84, 9, 12, kStartSpin + 1000),
         Item(kItemEdit, kClassEdit, 85, 84, 60, 12, kEnd, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 146, 84, 9, 12, kEndSpin + 1000),
         Item(kItemStatic, kClassStatic, 10, 102, 120, 8, 14, "SMPL Series"),
         Item(kItemCombo, kClassComboBox, 10, 112, 145, 100, kSmpl, ""),
         Item(kItemStatic, kClassStatic, 10, 130, 120, 8, 16, "Spread Series"),
         Item(kItemCombo, kClassComboBox, 10, 140, 145, 100, kSpread, ""),
         Item(kItemStatic, kClassStatic, 170, 8, 130, 8, 18, "Explanatory Variables"),
         Item(kItemEdit, kClassEdit, 170, 18, 130, 14, kRegressors, ""),
         Item(kItemButton, kClassButton, 304, 18, 16, 14, kRegressorsPick, "..."),
         Item(kItemStatic, kClassStatic, 170, 40, 130, 8, 21, "Instruments"),
         Item(kItemEdit, kClassEdit, 170, 50, 130, 14, kInstruments, ""),
         Item(kItemButton, kClassButton, 304, 50, 16, 14, kInstrumentsPick, "..."),
         Item(kItemCheckBox, kClassButton, 170, 74, 150, 10, kRobust, "Robust (HAC) Standard Errors"),
         Item(kItemStatic, kClassStatic, 170, 90, 65, 8, 25, "Lags/Bandwidth"),
         Item(kItemEdit, kClassEdit, 240, 88, 50, 12, kLags, ""),
         Item(kItemStatic, kClassStatic, 170, 104, 100, 8, 27, "Lag Window Type"),
         Item(kDropList, kClassComboBox, 170, 114, 150, 100, kLagWindow, ""),
         Item(kItemStatic, kClassStatic, 170, 74, 100, 8, 29, "AR1 Method"),
         Item(kDropList, kClassComboBox, 170, 84, 150, 100, kAr1Method, ""),
         Item(kItemStatic, kClassStatic, 170, 104, 65, 8, 31, "Input Value"),
         Item(kItemEdit, kClassEdit, 240, 102, 50, 12, kRho, ""),
         Item(kItemStatic, kClassStatic, 170, 74, 100, 8, 33, "Estimator"),
         Item(kDropList, kClassComboBox, 170, 84, 150, 100, kEstimator, ""),
         Item(kItemStatic, kClassStatic, 170, 104, 65, 8, 35, "Quantile"),
         Item(kItemEdit, kClassEdit, 240, 102, 50, 12, kQuantile, ""),
         Item(kItemStatic, kClassStatic, 170, 74, 100, 8, 37, "Selection Method"),
         Item(kDropList, kClassComboBox, 170, 84, 150, 100, kSelection, ""),
         Item(kItemStatic, kClassStatic, 170, 104, 65, 8, 39, "Sig Level to Enter"),
         Item(kItemEdit, kClassEdit, 240, 102, 50, 12, kEnter, ""),
         Item(kItemStatic, kClassStatic, 170, 120, 65, 8, 41, "Sig Level to Stay"),
         Item(kItemEdit, kClassEdit, 240, 118, 50, 12, kStay, ""),
         Item(kItemStatic, kClassStatic, 10, 160, 120, 8, 43, "Residuals To"),
         Item(kItemCombo, kClassComboBox, 10, 170, 145, 100, kResiduals, ""),
         Item(kItemCheckBox, kClassButton, 170, 160, 150, 10, kShowOutput, "Show Standard Output"),
         Item(kItemCheckBox, kClassButton, 170, 174, 150, 10, kShowVcv, "Show VCV of Coefficients"),
         Item(kItemStatic, kClassStatic, 170, 192, 65, 8, 47, "Define Equation"),
         Item(kItemEdit, kClassEdit, 240, 190, 80, 12, kDefine, "")});
    return t;
}

// The result of RunModal is not needed, as OnClose does the inserting. The dialog and its two
// regressor lists end here; what carries over is kept in remembered.
void RunRegressionDialog() {
    RegressionDialogClass dialog;
    dialog.RunModal();
}
