/*
 * Carries a wizard dialog from its opening choices to the text of an instruction: combo boxes are
 * filled from the context snapshot, typed fields are checked, and the values are then appended to
 * WizardParameters or written as options. The check methods report a bad field by an alert, put
 * the focus there and return 0, while most of the readers and writers after them stay silent, so
 * the checks belong first. Dialogs share the last remembered series and the collected compile
 * messages through TheWizardState(). The range code relies on a numbering rule: a spin's edit
 * field is the item just before it.
 */
#include "wizards/wizardbase.h"

#include <QComboBox>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/datelabels.h"
#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/model.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "core/uicallbacks.h"
#include "core/workspace.h"
#include "framework/fields.h"
#include "language/compiler.h"
#include "language/symbols.h"
#include "platform/gui/dialogwindow.h"

SeriesWindowSelectionFn SeriesWindowSelection = nullptr;

namespace {

void Alert(const char* text) { UICallbacks().Alert(text); }

// The workspace reset forgets the remembered series.
void ForgetWizardSeries() { TheWizardState().lastSeries = nullptr; }
// The comma expression makes the registration run during static initialization; the bool exists
// just to give that call a place at namespace scope.
const bool forgetRegistered = (RegisterWorkspaceReset(kResetSubsystems, ForgetWizardSeries), true);

// The lines an expression's compile error prints, collected for one alert.
void CollectCompileComplaint(const char* line) {
    std::string& compileComplaint = TheWizardState().compileComplaint;
    // Puts a line break between two messages unless the earlier one already ends in one, so the
    // alert shows them on separate lines without blank ones.
    if (!compileComplaint.empty() && compileComplaint.back() != '\n') compileComplaint += '\n';
    compileComplaint += line;
}

// The blanks AddPrefixedOption trims: space, tab, and the bytes 0xA0 and 0xFE.
bool OptionBlank(unsigned char c) { return c == ' ' || c == '\t' || c == 0xA0 || c == 0xFE; }

}  // namespace

std::vector<SERIES*> SelectedSeriesOfWindow() {
    return SeriesWindowSelection ? SeriesWindowSelection() : std::vector<SERIES*>{};
}

std::string WizardSeriesName(const SERIES* s) {
    if (s->number == kSeriesConstant) return "CONSTANT";
    char buffer[64];
    return s->LabelText(buffer, sizeof buffer);
}

// A line break is not a blank here: a multi-line field holding just "\n" counts as filled. An
// empty text passes, since all_of is true for an empty range.
bool BlankText(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}

// snprintf cuts the result at 63 characters, so a long format or a huge value printed in full by
// %f comes back shortened rather than overrunning the buffer.
std::string FormattedNumber(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The -1 covers three cases alike: no window yet, a control that is not a combo box, and a combo
// box with nothing selected.
int WizardDialogClass::ComboIndex(int item) const {
    auto* combo = window ? qobject_cast<QComboBox*>(window->Control(const_cast<WizardDialogClass*>(this)->ItemToControlId(item))) : nullptr;
    return combo ? combo->currentIndex() : -1;
}

void WizardDialogClass::SetComboIndex(int item, int index) {
    if (auto* combo = window ? qobject_cast<QComboBox*>(window->Control(ItemToControlId(item))) : nullptr) {
        // A position at or past the end selects nothing. With 3 entries, 2 selects the last and 3
        // becomes -1.
        combo->setCurrentIndex(index < combo->count() ? index : -1);
        if (combo->isEditable() && index < 0) combo->setEditText(QString());
    }
}

void WizardDialogClass::RefillComboBox(int item, const char* text) {
    if (auto* combo = window ? qobject_cast<QComboBox*>(window->Control(ItemToControlId(item))) : nullptr) combo->clear();
    FillComboBox(item, text);
    // Qt selects the first entry added to an empty combo box by itself, so the selection has to be
    // taken away after filling.
    SetComboIndex(item, -1);
}

// Entries go in the order of context.series, so a position in the box is also an index into that
// list. SelectedSeries and AddSeriesParameter depend on this; sorting or skipping entries here
// would make them pick the wrong series.
void WizardDialogClass::FillSeriesNames(int item) {
    for (const WizardContext::Listed& listed : context.series) AddComboEntry(item, listed.name);
    SetComboIndex(item, -1);
}

// The empty entry shifts the names by one: position 0 is "none" and position k + 1 is
// context.series[k]. SelectedSeries takes the position as the index unshifted, so it does not fit
// a box filled here.
void WizardDialogClass::FillOptionalSeries(int item) {
    AddComboEntry(item, "");
    for (const WizardContext::Listed& listed : context.series) AddComboEntry(item, listed.name);
    SetComboIndex(item, 0);
}

int WizardDialogClass::FillSeriesList(int item) {
    FillSeriesNames(item);
    const auto count = static_cast<Entry>(context.series.size());
    // Positions are user-series positions both ways: a freed or hidden series earlier in
    // the table moves no preselection.
    Entry position = -1;
    if (count == 1) {
        position = 0;
    } else {
        const std::vector<SERIES*> selected = SelectedSeriesOfWindow();
        // A selection in the Series window settles the matter even if its first series is not in
        // this list; the remembered series is looked at just when that selection is empty.
        if (!selected.empty()) position = context.SeriesIndex(selected.front());
        else if (TheWizardState().lastSeries) position = context.SeriesIndex(TheWizardState().lastSeries);
    }
    SetComboIndex(item, static_cast<int>(position));
    return position >= 0;
}

SERIES* WizardDialogClass::SelectedSeries(int item) const {
    // With nothing selected, ComboIndex passes -1 on, and the null comes from SeriesAt.
    const WizardContext::Listed* listed = context.SeriesAt(ComboIndex(item));
    return listed ? listed->series : nullptr;
}

int WizardDialogClass::RequireSeries(int item) {
    if (SelectedSeries(item)) return 1;
    Alert("Please Select a Series");
    FocusItem(item);
    return 0;
}

// Adds nothing and gives no alert when no series is selected, which would shift the parameters
// after it; RequireSeries is the check to run beforehand. The remembered pointer feeds
// FillSeriesList in a later wizard and is cleared by the workspace reset.
void WizardDialogClass::AddSeriesParameter(int item, bool remember) {
    const WizardContext::Listed* listed = context.SeriesAt(ComboIndex(item));
    if (!listed) return;
    WizardParameters->Add(listed->name.c_str());
    if (remember) TheWizardState().lastSeries = listed->series;
}

// The entry is set to kNoDate at once and gets a value just after the last check, so a caller sees
// no half-checked date. A blank field is a success, and the caller tells it apart by kNoDate.
int WizardDialogClass::ReadStartField(int item, std::int64_t& entry) {
    const std::string text = ItemText(item, 19);
    entry = kNoDate;
    if (BlankText(text)) return 0;
    // Shared failure path: the whole text is selected so that typing replaces it, and the -1
    // becomes the method's own result.
    const auto complain = [&](const char* message) {
        Alert(message);
        if (window) window->SelectAllText(ItemToControlId(item));
        FocusItem(item);
        return -1;
    };
    const CalendarInfo& calendar = context.calendar;
    const std::size_t slashes = text.find("//");
    if (slashes != std::string::npos) {
        // Two words joined by "//": individual//date on a panel, date//position on a
        // several-a-day calendar; the number word must be a whole number.
        if (calendar.panelKind != kPanelIndividuals && calendar.panelKind != kPanelPerDay) return complain("Illegal Date");
        // The digits stand on different sides: in "3//1990:1" on a panel of individuals the 3 is
        // checked, in "1990:1:5//3" on a several-a-day calendar the last 3. A blank inside the
        // number word fails, as does an empty word.
        const std::string number = calendar.panelKind == kPanelIndividuals ? text.substr(0, slashes) : text.substr(slashes + 2);
        if (number.empty() || !std::all_of(number.begin(), number.end(), [](unsigned char c) { return lexical::IsDigit(c); }))
            return complain("Illegal Date");
    }
    // A separator with nothing after it, a trailing blank included, is no date.
    const unsigned char last = static_cast<unsigned char>(text.back());
    std::int64_t e = 0;
    if (!std::isalnum(last) || !DateTextEntry(text.c_str(), calendar, e)) return complain("Illegal Date");
    // Entries count from 1, so a date that reads well but lies before the calendar's first entry
    // ends here with its own message.
    if (e < 1) return complain("Date Too Small");
    entry = e;
    return 0;
}

// The start is read first because its entry goes into the reading of the end field. Each failing
// reader stops the check at once, so the user meets one problem at a time.
int WizardDialogClass::CheckRangeFields(int startSpin, int endSpin) {
    const CalendarInfo& calendar = context.calendar;
    std::int64_t start = kNoDate, end = kNoDate;
    if (ReadStartField(startSpin - 1, start) < 0) return 0;
    if (GetDateField(endSpin - 1, calendar, start, kNoDate, &end, 0) < 0) return 0;
    // Without a default length, a blank end leaves the range undetermined even when a start was
    // typed: start 5 with no end is refused. A blank start with an end given passes and is later
    // written as "*".
    if (end == kNoDate && BlankText(ItemText(endSpin - 1, 19)) && context.defaultLength == kNotGiven) {
        Alert("You need to include an entry range.\nNo previous instruction has set one");
        if (window) window->SelectAllText(ItemToControlId(endSpin - 1));
        FocusItem(endSpin - 1);
        return 0;
    }
    return 1;
}

// Rereads the fields after CheckRangeFields has passed them. Text that cannot be read is treated
// here as not given, without the start field's own alert, so calling this unchecked could quietly
// turn a mistyped start into "*" or "/".
void WizardDialogClass::ReadRangeParameters() {
    const CalendarInfo& calendar = context.calendar;
    std::int64_t start = kNoDate, end = kNoDate;
    if (!BlankText(ItemText(startSpinItem - 1, 19)) && !DateTextEntry(ItemText(startSpinItem - 1, 19).c_str(), calendar, start))
        start = kNoDate;
    if (GetDateField(endSpinItem - 1, calendar, kNoDate, kNoDate, &end, 0) != 0) end = kNoDate;
    AddRangeParameters(start, end);
}

void WizardDialogClass::AddRangeParameters(std::int64_t start, std::int64_t end) {
    // A full range is one parameter, "/", while any other range is two. With a start and no end
    // the result is the start date followed by "*", which keeps the end in its place.
    if (start == kNoDate && end == kNoDate) {
        WizardParameters->Add("/");
        return;
    }
    char buffer[256];
    for (const std::int64_t e : {start, end})
        WizardParameters->Add(e == kNoDate ? "*" : FormatEntryDate(e, context.calendar, buffer, 1));
}

// Works in two stages: the switch picks a range by kind, then the lines after it fill in what the
// case left at kNoDate. A last still at kNoDate on return means no upper bound, whereas first
// comes back set.
void WizardDialogClass::DefaultSpinRange(int kind, std::int64_t& first, std::int64_t& last, bool isStart,
                                         std::int64_t& startEntry, std::int64_t otherFirst, std::int64_t otherLast) const {
    first = last = startEntry = kNoDate;
    const bool smpl = context.sampleInForce;
    const auto defaultRange = [&] {
        first = context.defaultStart;
        last = context.defaultEnd;
    };
    switch (kind) {
        case kSpinSeriesRange:
            // The order of preference is the selected series' own range, then the SMPL range when
            // no series is selected, then the default range. A dialog that leaves seriesItem at 0
            // goes straight to the default range, even with a SMPL in force.
            if (seriesItem > 0) {
                if (const WizardContext::Listed* s = context.SeriesAt(ComboIndex(seriesItem))) {
                    const Entry a = s->first, b = s->last;
                    // A series without data falls back on the default range.
                    if (a != kNotGiven && b != kNotGiven && a <= b) {
                        first = a;
                        last = b;
                    } else {
                        defaultRange();
                    }
                } else if (smpl) {
                    first = context.sampleStart;
                    last = context.sampleEnd;
                } else {
                    defaultRange();
                }
            } else {
                defaultRange();
            }
            break;
        case kSpinOpenEnded:
            defaultRange();
            if (first == kNoDate) first = 1;
            if (last == kNoDate) last = 1;
            // The starting entry has to be taken before the upper bound is dropped. With a default
            // range of 1 to 120 the end spin starts at 120 and can then step past it.
            startEntry = isStart ? first : last;
            last = kNoDate;
            break;
        case kSpinAfterOther:
            // Both branches leave last at kNoDate, so the spin is open upwards. Without a SMPL,
            // another range ending at 100 makes this spin start at 101, while stepping back to 1
            // remains possible.
            if (smpl) {
                startEntry = isStart ? context.sampleStart : context.sampleEnd;
                first = 1;
            } else if (otherLast != kNoDate) {
                startEntry = otherLast + 1;
                first = 1;
            } else {
                defaultRange();
            }
            break;
        case kSpinSmplOrOther:
            // Unlike the kind before it, this one takes over both ends as bounds, so the spin
            // stays within the SMPL or the other range.
            if (smpl) {
                first = context.sampleStart;
                last = context.sampleEnd;
            } else if (otherLast != kNoDate) {
                first = otherFirst;
                last = otherLast;
            } else {
                defaultRange();
            }
            break;
        default: defaultRange(); break;
    }
    if (first == kNoDate && last != kNoDate) {
        // A copied range without its start is completed as the default range is.
        first = context.defaultStart;
    }
    // Applies where the case chose no starting entry. For a range of 10 to 50 the start spin
    // begins at 10 and the end spin at 50; an end spin without an upper bound begins at the lower
    // one, or at 1 if that is missing too.
    if (startEntry == kNoDate) startEntry = isStart || last == kNoDate ? (first == kNoDate ? 1 : first) : last;
    if (first == kNoDate) first = 1;
}

void WizardDialogClass::SpinRangeField(int spinItem, int step, int kind, std::int64_t otherFirst, std::int64_t otherLast) {
    std::int64_t first = kNoDate, last = kNoDate, from = kNoDate;
    // A spin other than startSpinItem is treated as an end spin. This includes the start spin of a
    // second range, which therefore begins at the upper bound where there is one.
    DefaultSpinRange(kind, first, last, spinItem == startSpinItem, from, otherFirst, otherLast);
    CheckDateField(spinItem - 1, step, context.calendar, first, last, from);
}

int WizardDialogClass::CheckNewNameOfType(int item, TypeCode type, int required, bool* isNew) {
    if (isNew) *isNew = false;
    std::string name;
    const int got = GetNameField(item, name, required);
    if (got < 0) return 0;
    if (got == 1 || name.empty()) return 1;
    const SymbolEntry* e = LookupSymbol(name.c_str());
    // A symbol entry without a value counts as new, since a name can be in the table with no
    // variable behind it. For an empty or rejected name isNew stays false.
    if (isNew) *isNew = !e || !e->value;
    // An existing variable of the wanted type passes, so a result may go into a series that is
    // already there; a variable of another type is refused with its kind named.
    if (!e || !e->value || e->type == type) return 1;
    char text[160];
    std::snprintf(text, sizeof text, "%s is already in use as a %s", name.c_str(), SymbolKindText(*e).c_str());
    Alert(text);
    if (window) window->SelectAllText(ItemToControlId(item));
    FocusItem(item);
    return 0;
}

// Compiles the text just to learn whether it is valid; the result is dropped. Only the first limit
// characters are read and judged. On failure the messages caught by CollectCompileComplaint appear
// in one alert.
int WizardDialogClass::CheckCompiledField(int item, TypeCode type, std::size_t limit) {
    const std::string text = ItemText(item, limit);
    // The callback is a plain function pointer and cannot capture, so its input and its answer
    // travel through this struct. The text it points to is the local string above, which lives
    // until the run is over.
    struct Check {
        const char* text;
        TypeCode type;
        bool compiled;
    } check{text.c_str(), type, false};
    std::string& compileComplaint = TheWizardState().compileComplaint;
    // Cleared before the run so that messages of an earlier check do not appear in this alert.
    compileComplaint.clear();
    const bool ran = RunInDialogErrorMode(
        [](void* context) {
            auto& c = *static_cast<Check*>(context);
            CompileResult r;
            c.compiled = CompileExpressionText(c.type, c.text, &r) && r.code;
        },
        &check, CollectCompileComplaint);
    // Both flags are needed: ran is false when the run itself did not complete, and compiled is
    // false when the text was rejected or gave no code.
    if (ran && check.compiled) return 1;
    Alert(compileComplaint.empty() ? "Syntax error" : compileComplaint.c_str());
    compileComplaint.clear();
    FocusItem(item);
    return 0;
}

int WizardDialogClass::CheckExpressionField(int item) {
    if (BlankText(ItemText(item, 255))) return 1;
    return CheckCompiledField(item, kTypeReal, 255);
}

int WizardDialogClass::CheckRequiredExpression(int item, TypeCode type) {
    if (BlankText(ItemText(item, 500))) {
        Alert("This field must not be empty");
        FocusItem(item);
        return 0;
    }
    return CheckCompiledField(item, type, 500);
}

int WizardDialogClass::AddQuotedOption(InstructionText& text, int item, const char* name) {
    const std::string typed = ItemText(item, 255);
    if (BlankText(typed)) return 0;
    // A text with a double quote goes between single quotes, any apostrophe in it doubled
    // as the command language reads it.
    if (typed.find('"') == std::string::npos) {
        // An apostrophe needs no doubling between double quotes: it's is written as "it's".
        text.Value(name, "\"" + typed + "\"");
        return 1;
    }
    std::string quoted;
    // Traced: the text say "it's" becomes 'say "it''s"', with the double quotes left as they are
    // and the one apostrophe written twice.
    for (const char c : typed) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    text.Value(name, "'" + quoted + "'");
    return 1;
}

int WizardDialogClass::AddNameOption(InstructionText& text, int item, const char* name) {
    std::string typed;
    if (GetNameField(item, typed, 0) != 0 || typed.empty()) return 0;
    text.Value(name, typed);
    return 1;
}

// Trims by moving two offsets towards each other, so a value of blanks alone ends with a == b and
// writes nothing.
int WizardDialogClass::AddPrefixedOption(InstructionText& text, const std::string& value, const char* name) {
    std::size_t a = 0, b = value.size();
    while (a < b && OptionBlank(static_cast<unsigned char>(value[a]))) ++a;
    while (b > a && OptionBlank(static_cast<unsigned char>(value[b - 1]))) --b;
    if (a == b) return 0;
    // The option, "=" and the value are cut at 255 characters together.
    const std::size_t room = std::strlen(name) + 1 < 255 ? 255 - std::strlen(name) - 1 : 0;
    // For the name TITLE the room is 255 - 5 - 1 = 249 characters; a longer value loses its end
    // without a message. The cut is measured from the first character that is not a blank.
    text.Value(name, std::string_view(value).substr(a, std::min(b - a, room)));
    return 1;
}

// Runs of separators give no empty pieces: "1,, 2" split at " ," gives "1" at offset 0 and "2" at
// offset 4. A text of separators alone gives an empty list.
std::vector<std::pair<std::size_t, std::string>> SplitText(const std::string& text, const char* separators) {
    std::vector<std::pair<std::size_t, std::string>> pieces;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t from = text.find_first_not_of(separators, i);
        if (from == std::string::npos) break;
        // The last piece has no separator after it; min turns the npos of that search into the
        // text's length, which also ends the loop.
        i = std::min(text.find_first_of(separators, from), text.size());
        pieces.emplace_back(from, text.substr(from, i - from));
    }
    return pieces;
}

// Numbers read before a bad one stay in the list when 0 is returned, so the values are usable just
// after a 1. An empty field is a success with an empty list; a caller that needs numbers has to
// test for that.
int WizardDialogClass::ReadNumberListField(std::vector<double>& values, int item) {
    values.clear();
    for (const auto& [from, piece] : SplitText(ItemText(item, 5000), " \t,;\n\r")) {
        double x = 0;
        if (ParseNumberText(piece.c_str(), &x, kNoBound, kNoBound, 1) != 0) {
            // The selection has length 0, which puts the caret in front of the bad number without
            // marking it; the offset is the one SplitText recorded.
            if (window) window->SetTextSelection(ItemToControlId(item), static_cast<int>(from), 0);
            Alert("Ill-Formatted Number. Note: you can't use expressions here");
            FocusItem(item);
            return 0;
        }
        values.push_back(x);
    }
    return 1;
}

std::string WizardDialogClass::JoinTexts(const StringArray& texts) {
    std::string out;
    for (std::size_t k = 0; k < texts.Count(); ++k) {
        out += texts.At(k);
        out += ' ';
    }
    return out;
}

SERIES* LookupSeriesName(const char* name) {
    // Tested before the symbol lookup, so this exact spelling in capitals gives series 0 whatever
    // the table holds under that name.
    if (name && std::strcmp(name, "CONSTANT") == 0) return SeriesByNumber(kSeriesConstant);
    const SymbolEntry* e = name && *name ? LookupSymbol(name) : nullptr;
    char text[160];
    // A null or empty name also ends here, with an empty place in the message.
    if (!e || !e->value) {
        std::snprintf(text, sizeof text, "Identifier %s Isn't Recognizable", name ? name : "");
        Alert(text);
        return nullptr;
    }
    if (e->type == kTypeSeriesReal) return static_cast<SERIES*>(e->value);
    std::snprintf(text, sizeof text, "%s is a(n) %s, not a SERIES", name, SymbolKindText(*e).c_str());
    Alert(text);
    return nullptr;
}

EQUATION* NthEquation(std::int64_t n) {
    if (n < 1 || n > EquationTableSize()) return nullptr;
    return EquationByNumber(n);
}

// Gathers all model variables on every call, leaving out system symbols and those without a value.
// The number therefore belongs to the present workspace: creating or removing a model can shift
// the numbers of those after it in name order.
MODEL* NthModel(std::int64_t n, std::string* name) {
    if (n < 0) return nullptr;
    std::vector<const SymbolEntry*> models;
    const EHashTable& table = GlobalSymbols();
    for (int slot = 0; slot < table.SlotCount(); ++slot)
        for (const SymbolEntry* e = table.Slot(slot); e; e = e->next)
            if (e->type == kTypeModel && e->value && !e->system) models.push_back(e);
    if (n >= static_cast<std::int64_t>(models.size())) return nullptr;
    // The hash table hands out its entries in slot order, which says nothing to a user; sorting by
    // name makes n predictable.
    std::sort(models.begin(), models.end(), [](const SymbolEntry* a, const SymbolEntry* b) { return std::strcmp(a->name, b->name) < 0; });
    const SymbolEntry* e = models[static_cast<std::size_t>(n)];
    if (name) {
        name->assign(e->name, strnlen(e->name, sizeof e->name));
        // Cuts trailing blanks. For a name of blanks alone the search gives npos, and npos + 1
        // wraps to 0, so the whole text is erased.
        name->erase(name->find_last_not_of(' ') + 1);
    }
    return static_cast<MODEL*>(e->value);
}

// The numbering has to match the rule that a spin follows its field: for labelItem 10 the labels
// are 10 and 11, the fields 12 and 14, and their spins 13 and 15.
std::vector<plat::DialogItemTemplate> RangeTemplateItems(int x, int y, int labelItem) {
    constexpr std::uint32_t kUpDown = 0x50000030;
    const int start = labelItem + 2;
    return {NumberedDialogItem(kItemStatic, plat::kClassStatic, x, y, 140, 8, labelItem, "Sample Start and End"),
            NumberedDialogItem(kItemStatic, plat::kClassStatic, x, y + 9, 140, 8, labelItem + 1,
                               "(Leave Blank for Full Range)"),
            NumberedDialogItem(kItemEdit, plat::kClassEdit, x, y + 20, 55, 12, start, ""),
            DialogClassItem(kUpDown, "msctls_updown32", x + 56, y + 20, 9, 12, ItemControlId(start + 1)),
            NumberedDialogItem(kItemEdit, plat::kClassEdit, x + 70, y + 20, 55, 12, start + 2, ""),
            DialogClassItem(kUpDown, "msctls_updown32", x + 126, y + 20, 9, 12, ItemControlId(start + 3))};
}

// Looks the spins up by the names RangeGroup gives them by default. The seriesItem stays 0 here,
// so until a wizard sets it the spins step within the default range.
WizardDialogClass::WizardDialogClass(const dlg::DialogTable& table) : EDialog(table) {
    startSpinItem = table.ItemOf("startSpin");
    endSpinItem = table.ItemOf("endSpin");
}

int WizardDialogClass::OnItemEvent(int item, int message, int code) {
    // The item > 0 test matters because both spin items are 0 in a dialog without a sample range.
    // The code of the notification is passed on as the step.
    if (message == plat::kMsgNotify && item > 0 && (item == startSpinItem || item == endSpinItem))
        SpinRangeField(item, code, rangeSpinKind);
    return 1;
}

dlg::DialogFragment RangeGroup(int labelItem, const char* title, const char* note, const char* startName,
                               const char* endName) {
    using dlg::Kind;
    const int start = labelItem + 2;
    // With "start" and "end" these become the "startSpin" and "endSpin" the constructor looks for.
    // A second range under other names is not found there, so the base's OnItemEvent does not step
    // it and the dialog has to call SpinRangeField itself.
    const std::string startSpin = std::string(startName) + "Spin", endSpin = std::string(endName) + "Spin";
    return {{{labelItem, Kind::Label, title},
             {labelItem + 1, Kind::Label, note},
             {start, Kind::Edit, "", startName},
             {start + 1, Kind::Spin, "", startSpin.c_str()},
             {start + 2, Kind::Edit, "", endName, dlg::Place::Beside},
             {start + 3, Kind::Spin, "", endSpin.c_str()}}};
}

dlg::DialogFragment SmplSpreadGroup(int labelItem) {
    using dlg::Kind;
    return {{{labelItem + 1, Kind::Combo, "SMPL Series", "smpl"}, {labelItem + 3, Kind::Combo, "Spread Series", "spread"}}};
}

dlg::DialogFragment RobustGroup(int checkItem, std::vector<dlg::Rule> checkRules) {
    using dlg::Kind;
    // One rule shared by both rows below: they are enabled while the check box has the value 1.
    // For checkItem 20 those rows are items 22 and 24.
    const dlg::Rule whenRobust = dlg::EnableWhen(checkItem, {1});
    dlg::DialogRow check(checkItem, Kind::Check, "Robust (HAC) Standard Errors", "robust");
    check.rules = std::move(checkRules);
    return {{check,
             {checkItem + 2, Kind::Edit, "Lags/Bandwidth", "lags", dlg::Place::LabelBeside, whenRobust},
             {checkItem + 4, Kind::Drop, "Lag Window Type", "lagWindow", whenRobust}}};
}

dlg::DialogFragment PickField(int fieldItem, const char* label, const char* name, int width) {
    // The button's name is derived from the field's, so renaming a field also changes the name
    // under which its button is looked up.
    const std::string pick = std::string(name) + "Pick";
    return {{{fieldItem, dlg::Kind::Edit, label, name, dlg::Width(width)},
             {fieldItem + 1, dlg::Kind::Button, "...", pick.c_str(), dlg::Place::Beside}}};
}

dlg::DialogFragment RegressorsField(int fieldItem) {
    return PickField(fieldItem, "Explanatory Variables", "regressors");
}

dlg::DialogFragment OutputChecks(int firstItem) {
    return {{{firstItem, dlg::Kind::Check, "Show Standard Output", "showOutput"},
             {firstItem + 1, dlg::Kind::Check, "Show VCV of Coefficients", "showVcv"}}};
}

dlg::DialogFragment ClearButton(int item) {
    return {{{item, dlg::Kind::Button, "Clear Settings", "clear", dlg::Place::ButtonRow}}};
}

dlg::DialogFragment ResidualsField(int fieldItem) {
    return {{{fieldItem, dlg::Kind::Combo, "Residuals To", "residuals"}}};
}

dlg::DialogFragment DefineField(int fieldItem, const char* label) {
    return {{{fieldItem, dlg::Kind::Edit, label, "define", dlg::Place::LabelBeside}}};
}

std::vector<plat::DialogItemTemplate> JoinTemplateItems(
    std::initializer_list<std::vector<plat::DialogItemTemplate>> parts) {
    std::vector<plat::DialogItemTemplate> items;
    for (const auto& part : parts) items.insert(items.end(), part.begin(), part.end());
    return items;
}
